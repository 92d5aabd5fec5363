// The preview in a real terminal: tmux runs it, and the screen it shows is
// read back and measured.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iconv.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/version.h"
#include "harness.h"

namespace rostrum::e2e {
namespace {

// Runs rostrum-view on bulletins, some from the fixtures and some written by the test, and
// compares what it shows, its messages and its exit status. The first test reads the screen of a
// tmux pane; the others build their options with view() and capture the output through run(), or
// through a pseudo-terminal where colour depends on one. decode_utf8() and screen_rows() turn such
// text into rows of code points, so that a column number is an index into a row. Other locales are
// tested by replacing the environment that view() sets, and private_locale() compiles those the
// system may lack.
std::u32string decode_utf8(const std::string& text)
{
    std::u32string decoded;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The shift leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four. E2 95 92 gives 2, then 0x95, then 0x2552, a corner of the panel. The
        // input must be well-formed UTF-8, as nothing is validated here.
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        // The second condition keeps a sequence cut off by the end of the text from reading past
        // it.
        for (int k = 1; k < length && i + k < text.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        decoded.push_back(c);
        i += static_cast<std::size_t>(length);
    }
    return decoded;
}

std::vector<std::u32string> screen_rows(const std::string& screen)
{
    std::vector<std::u32string> rows;
    std::size_t start = 0;
    // Text after the last newline makes no row. A CR before the newline stays in the row, so a row
    // of the program's own CR LF output is one longer than what shows.
    for (std::size_t end; (end = screen.find('\n', start)) != std::string::npos; start = end + 1)
        rows.push_back(decode_utf8(screen.substr(start, end - start)));
    return rows;
}

// rostrum-view in a UTF-8 locale, with the given arguments.
Options view(std::vector<std::string> arguments)
{
    Options options;
    options.program = VIEW_PROGRAM;
    options.arguments = std::move(arguments);
    // LC_ALL outranks LC_CTYPE and LANG, so a test of another locale has to replace this entry;
    // adding LANG to it would change nothing.
    options.environment = {"LC_ALL=C.UTF-8"};
    return options;
}

// A tmux server of its own for a test, with one pane. Call start() first, then wait_for(), which
// polls the pane until the text is there. The destructor stops the server and so closes the pane.
class Tmux {
public:
    // The process id in the socket name keeps test processes that run side by side on separate
    // servers.
    Tmux() : socket_("rostrum-view-test-" + std::to_string(getpid())) {}
    ~Tmux() { output_of(tmux() + " kill-server 2>/dev/null"); }

    // Runs the command in the pane, then says that it has ended.
    void start(const std::string& command)
    {
        // The command sits inside double quotes in a shell line, so it must hold none itself. The
        // sleep keeps the pane open after the command has ended; otherwise there would be no
        // screen left to capture.
        output_of(tmux() + " new-session -d -x 100 -y 30 \"" + command + "; echo " + ended + "; sleep 60\"");
    }
    inline static const std::string ended = "the-command-has-ended";
    std::string wait_for(const std::string& text)
    {
        std::string screen;
        // The lambda stores the screen on each poll, so the one returned is the very capture in
        // which the text was found.
        eventually([&] { return (screen = output_of(tmux() + " capture-pane -p")).find(text) != std::string::npos; },
                   "the preview to show " + text);
        return screen;
    }

private:
    // -L picks the private server, -f /dev/null keeps a user's configuration out, and -u has tmux
    // write UTF-8. Starting, capturing and stopping all go through this prefix, so they reach the
    // same server.
    std::string tmux() const { return "TERM=xterm tmux -u -f /dev/null -L " + socket_; }
    std::string socket_;
};

TEST(Preview, ShowsThePanelAsCallersSeeIt)
{
    if (output_of("command -v tmux").empty())
        GTEST_SKIP() << "tmux is not installed";
    Tmux tmux;
    tmux.start("LC_ALL=C.UTF-8 " + std::string(VIEW_PROGRAM) + " " + ROSTRUM_FIXTURES +
               "/bulletin_mud_flats.bin");
    // All of the panel, drawn: the preview has ended.
    std::string screen = tmux.wait_for(Tmux::ended);
    std::vector<std::u32string> rows = screen_rows(screen);
    // The loop below reads up to rows[12], so a shorter screen has to end the test here.
    ASSERT_GE(rows.size(), 13u) << screen;
    EXPECT_EQ(rows[0], U"MUD FLATS BBS Top Ten Callers:");  // the pane drops trailing blanks
    for (std::size_t line = 3; line <= 13; ++line) {
        const std::u32string& row = rows[line - 1];
        SCOPED_TRACE("line " + std::to_string(line));
        EXPECT_EQ(row.size(), 73u);
        EXPECT_EQ(row.find(U'\\'), std::u32string::npos);  // colour codes take no column
        if (line < 4 || line > 11 || row.size() < 73)
            continue;
        const char32_t* expected = line == 4 ? U"\u2552\u2564\u2555"
                                   : line == 11 ? U"\u2558\u2567\u255B"
                                                : U"\u2502\u2502\u2502";
        // Borders at columns 7, 38 and 69, counted from 0, leave two cells of 30 columns between
        // them.
        EXPECT_EQ((std::u32string{row[7], row[38], row[69]}), expected);
    }
    EXPECT_EQ(rows[5].substr(8, 30), U"     99    CALLER 01          ");
}

// A missing file gives one line of error with the system's reason and nothing on standard output.
TEST(Preview, RefusesAMissingFile)
{
    Board board;
    Result result = run(board, view({"TOPTEN.TXT"}));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, "rostrum-view: cannot read TOPTEN.TXT: No such file or directory\n");
}

TEST(Preview, AnEmptyBulletinIsAFailure)
{
    // What a failed night can leave.
    Board board;
    board.write("TOPTEN.TXT", "");
    struct Case {
        std::vector<std::string> arguments;
        std::string errors;
    };
    const Case cases[] = {
        {{"TOPTEN.TXT"}, "rostrum-view: TOPTEN.TXT is empty\n"},
        {{"-"}, "rostrum-view: standard input is empty\n"},
        {{}, "rostrum-view: standard input is empty\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errors);
        Options options = view(c.arguments);
        // Standard input is the empty file in all three cases, so the message shows which source
        // the program took: the file when it was named, standard input for "-" or for no argument.
        options.input = board.directory() + "/TOPTEN.TXT";
        Result result = run(board, options);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.errors, c.errors);
    }
}

TEST(Preview, Options)
{
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string output_starts;
        std::string errors_start;
    };
    // The usage follows the complaint on a line of its own, hence the newline in front.
    const std::string usage =
        "\nUsage: rostrum-view [--format=FORMAT] [--output=FILE | -o FILE] [--color=WHEN] [FILE]"
        "  (--help tells more)\n";
    // Standard input holds RED and the file called named holds NAMED, so the output tells which
    // one was read. After "--" the "-" still means standard input. The \rd is missing from the
    // expected text because the output is not a terminal.
    const Case cases[] = {
        {{"--help"}, 0,
         "Usage: rostrum-view [--format=FORMAT] [--output=FILE | -o FILE] [--color=WHEN] [FILE]\n", ""},
        {{"--version"}, 0,
         "rostrum-view " ROSTRUM_VERSION "\n"
         "Copyright (c) 2026 The ROSTRUM authors\n"
         "License MIT: see the LICENSE file that comes with it.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n",
         ""},
        {{"-"}, 0, "RED\r\n", ""},          // standard input
        {{}, 0, "RED\r\n", ""},             // standard input too
        {{"named"}, 0, "NAMED\r\n", ""},
        {{"--", "-"}, 0, "RED\r\n", ""},
        {{"--color=sometimes"}, 1, "",
         "rostrum-view: --color takes auto, always or never, not \"sometimes\"" + usage},
        {{"--colour"}, 1, "", "rostrum-view: unknown option --colour" + usage},
        {{"named", "-"}, 1, "", "rostrum-view: one file at most" + usage},
        {{"--format=text"}, 0, "RED\r\n", ""},
        {{"--format", "text", "named"}, 0, "NAMED\r\n", ""},
        {{"--format=pdf"}, 1, "",
         "rostrum-view: --format takes terminal, ansi, text, html or png, not \"pdf\"" + usage},
        {{"--format"}, 1, "", "rostrum-view: --format needs a value" + usage},
        {{"-o"}, 1, "", "rostrum-view: -o needs a value" + usage},
        {{"--output="}, 1, "", "rostrum-view: --output needs a file name" + usage},
    };
    for (const Case& c : cases) {
        std::string trace = "(none)";
        for (std::size_t i = 0; i < c.arguments.size(); ++i)
            trace = (i == 0 ? "" : trace + " ") + c.arguments[i];
        SCOPED_TRACE(trace);
        Board board;
        board.write("input", "\\rdRED\r\n");
        board.write("named", "NAMED\r\n");
        Options options = view(c.arguments);
        options.input = board.directory() + "/input";
        Result result = run(board, options);
        EXPECT_EQ(result.status, c.status);
        EXPECT_TRUE(result.output.starts_with(c.output_starts)) << result.output;
        // --help is the one case checked by its beginning alone. Bulletin text, recognised by its
        // CR LF, and the version notice must match whole, and a refused run must write nothing.
        if (c.status != 0 || c.arguments == std::vector<std::string>{"--version"} ||
            c.output_starts.ends_with("\r\n")) {
            EXPECT_EQ(result.output, c.output_starts);
        }
        // errors_start is compared whole, so a good run must leave standard error empty.
        EXPECT_EQ(result.errors, c.errors_start);
    }
}

// \rd, \gy and \dg are colour codes, while \xx is not one and has to appear as text. \dg stands
// right before the line end, with no text to colour.
const std::string coloured_input = "\\rdRED\\gyGREY\\xx\\dg\r\n";
// A code becomes one sequence with a reset, a foreground and a black background, such as 0;31;40
// for \rd. The closing reset comes after the CR LF.
const std::string in_colour = "\x1b[0;31;40mRED\x1b[0;37;40mGREY\\xx\x1b[0;90;40m\r\n\x1b[0m";
const std::string without_colour = "REDGREY\\xx\r\n";

TEST(Preview, ColourOnlyOnATerminalOrWhenAsked)
{
    struct Case {
        bool on_terminal;  // standard output a pseudo-terminal, else a file
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        std::string output;
    };
    // --color as always or never settles the matter. Without it colour needs a terminal, and even
    // there a non-empty NO_COLOR or TERM=dumb turns it off.
    const Case cases[] = {
        {false, {}, {}, without_colour},
        {false, {"--color=auto"}, {}, without_colour},
        {false, {"--color=never"}, {}, without_colour},
        {false, {"--color=always"}, {}, in_colour},
        {false, {"--color"}, {}, in_colour},
        {false, {"--color=never", "--color=always"}, {}, in_colour},  // the last one holds
        {false, {"--color=always"}, {"NO_COLOR=1"}, in_colour},      // asked for in so many words
        {true, {}, {}, in_colour},
        {true, {}, {"NO_COLOR="}, in_colour},  // set but empty: no wish
        {true, {}, {"NO_COLOR=1"}, without_colour},
        {true, {"--color=never"}, {}, without_colour},
        {true, {"--color=always"}, {"NO_COLOR=1"}, in_colour},
        {true, {}, {"TERM=dumb"}, without_colour},  // it would show the sequences as text
        {true, {"--color=always"}, {"TERM=dumb"}, in_colour},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.on_terminal ? "terminal " : "file ") +
                     (c.arguments.empty() ? "" : c.arguments.back() + " ") +
                     (c.environment.empty() ? "" : c.environment[0]));
        Board board;
        board.write("TOPTEN.TXT", coloured_input);
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back("TOPTEN.TXT");
        Options options = view(arguments);
        options.environment.insert(options.environment.end(), c.environment.begin(),
                                   c.environment.end());
        if (c.on_terminal) {
            // The type is given to the pseudo-terminal as well as to the environment; 5 is the
            // length of "TERM=".
            for (const std::string& entry : c.environment)
                if (entry.starts_with("TERM="))
                    options.terminal_type = entry.substr(5);
            Terminal terminal(board, options);
            EXPECT_EQ(terminal.finish(), 0);
            EXPECT_EQ(terminal.shown, c.output);
        } else {
            Result result = run(board, options);
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(result.output, c.output);
        }
    }
}

TEST(Preview, TheCharacterSetFollowsTheLocale)
{
    // Box drawing, shades, a block, a guillemet, and the letters of a
    // caller's name that plain ASCII lacks: their bases, not "?".
    const std::string bytes = "\xD5\xCD\xD1\xB8\xB3\xB0\xB1\xB2\xDB\xAE \x90\x81\xA4\x91\xA5\xE1\r\n";
    const std::string utf8 =
        "\u2552\u2550\u2564\u2555\u2502\u2591\u2592\u2593\u2588\u00AB \u00C9\u00FC\u00F1\u00E6\u00D1\u00DF\r\n";
    const std::string ascii = "+=++|.:##<< EunaeNss\r\n";
    struct Case {
        std::vector<std::string> environment;
        std::string output;
    };
    // LC_ALL decides if it is set, then LC_CTYPE, then LANG; with none of them the C locale holds,
    // which like POSIX gives plain ASCII.
    const Case cases[] = {
        {{"LC_ALL=C.UTF-8"}, utf8},
        {{"LANG=C.UTF-8"}, utf8},
        {{"LC_CTYPE=C.UTF-8", "LANG=C"}, utf8},
        {{"LC_ALL=C"}, ascii},
        {{"LC_ALL=POSIX"}, ascii},
        {{"LC_ALL=C", "LANG=C.UTF-8"}, ascii},
        {{}, ascii},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment.empty() ? "(no locale)" : c.environment[0]);
        Board board;
        board.write("TOPTEN.TXT", bytes);
        Options options = view({"TOPTEN.TXT"});
        options.environment = c.environment;
        Result result = run(board, options);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.output, c.output);
    }
}

TEST(Preview, PlainAsciiKeepsThePanelsColumns)
{
    Board board;
    Options utf8 = view({std::string(ROSTRUM_FIXTURES) + "/bulletin_mud_flats.bin"});
    Options ascii = utf8;
    ascii.environment = {"LC_ALL=C"};
    Result wide = run(board, utf8);
    Result plain = run(board, ascii);
    ASSERT_EQ(wide.status, 0);
    ASSERT_EQ(plain.status, 0);
    // A byte from 0x80 up fails whether char is signed or not: as a negative number it is below
    // 0x20, as a positive one it is above 0x7E.
    for (char c : plain.output)
        EXPECT_TRUE((c >= 0x20 && c < 0x7F) || c == '\r' || c == '\n') << int(c);
    std::vector<std::u32string> wide_lines = screen_rows(wide.output);
    std::vector<std::u32string> plain_lines = screen_rows(plain.output);
    ASSERT_EQ(wide_lines.size(), 14u);
    ASSERT_EQ(plain_lines.size(), 14u);
    // Widths are compared in code points: in bytes the UTF-8 rows would be longer, at three bytes
    // for a box-drawing character. Both rows still hold their CR, so the sizes compare like with
    // like.
    for (std::size_t i = 0; i < 14; ++i)
        EXPECT_EQ(plain_lines[i].size(), wide_lines[i].size()) << "line " << i + 1;
    EXPECT_TRUE(plain.output.find("    ###+====") != std::string::npos) << plain.output;
    EXPECT_TRUE(plain.output.find("###|     99    CALLER 01          |") != std::string::npos);
}

TEST(Preview, ControlBytesShowAsAPcScreenShowsThem)
{
    // A caller's name can carry any byte: none of them may reach the
    // terminal as a control byte.
    const std::u32string glyphs =
        U"\u263A\u263B\u2665\u2666\u2663\u2660\u2022\u25D8\u25CB\u25D9\u2642\u2640"
        U"\u266A\u266B\u263C\u25BA\u25C4\u2195\u203C\u00B6\u00A7\u25AC\u21A8\u2191"
        U"\u2193\u2192\u2190\u221F\u2194\u25B2\u25BC";
    ASSERT_EQ(glyphs.size(), 31u);
    Board board;
    // Goes through 0x01 to 0x1F, then jumps to 0x7F, after which 0x80 ends the loop. One board
    // serves all 32 bytes, its file written anew each time.
    for (int byte = 1; byte <= 0x7F; byte = byte == 0x1F ? 0x7F : byte + 1) {
        SCOPED_TRACE(byte);
        board.write("TOPTEN.TXT", std::string("A") + static_cast<char>(byte) + "B\r\n");
        Result wide = run(board, view({"TOPTEN.TXT"}));
        // glyphs starts at byte 0x01, hence the byte less one: 0x0D finds U+266A at index 12. A CR
        // is a line end only with an LF behind it, so the one before B has to show as that note.
        char32_t glyph = byte == 0x7F ? U'\u2302' : glyphs[static_cast<std::size_t>(byte - 1)];
        // LF is the exception: alone it still ends the line, and it comes out with no CR added.
        std::u32string expected = byte == '\n' ? U"A\nB\r\n" : U"A" + std::u32string(1, glyph) + U"B\r\n";
        EXPECT_EQ(wide.status, 0);
        EXPECT_TRUE(decode_utf8(wide.output) == expected) << wide.output;

        Options ascii = view({"TOPTEN.TXT"});
        ascii.environment = {"LC_ALL=C"};
        Result plain = run(board, ascii);
        EXPECT_EQ(plain.status, 0);
        std::string text = plain.output.substr(0, plain.output.size() - 2);
        if (byte == '\n')
            continue;
        EXPECT_TRUE(text.starts_with("A") && text.ends_with("B")) << plain.output;
        for (char c : text)
            EXPECT_TRUE(c >= 0x20 && c < 0x7F) << int(c);
    }
}

// A locale of the given character set, compiled into the board's own
// locale directory (LOCPATH); empty when localedef cannot make it.
std::vector<std::string> private_locale(const Board& board, const std::string& charset)
{
    std::string locales = board.directory() + "/../locales";
    std::string command = "mkdir -p '" + locales + "' && localedef -i C -f " + charset + " '" +
                          locales + "/C." + charset + "' >/dev/null 2>&1";
    // A missing localedef ends up here too, since the shell then returns a non-zero status.
    if (std::system(command.c_str()) != 0)
        return {};
    return {"LOCPATH=" + locales, "LC_ALL=C." + charset};
}

// Whether any byte of the text is a control to a terminal: C0 and DEL
// always, and the C1 range either as bytes (8-bit sets) or as U+0080 to
// U+009F (UTF-8). The bulletin's own CR LF is left out.
std::string controls_in(const std::string& text, bool utf8)
{
    std::string found;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // CR counts as a line end only before an LF, and LF only after a CR, so a lone one is
        // reported.
        bool line_end = (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ||
                        (c == '\n' && i > 0 && text[i - 1] == '\r');
        // In UTF-8, U+0080 to U+009F is 0xC2 followed by 0x80 to 0x9F. A byte of that range proves
        // nothing by itself there, as it can belong to another character: U+2552 is E2 95 92.
        bool c1 = utf8 ? c == 0xC2 && i + 1 < text.size() &&
                             static_cast<unsigned char>(text[i + 1]) <= 0x9F
                       : c >= 0x80 && c <= 0x9F;
        if ((c < 0x20 && !line_end) || c == 0x7F || c1) {
            char hex[8];
            // After 0xC2 the second byte equals the code point, so C2 9B is listed as \x9B, the
            // same as the raw byte in an 8-bit set.
            std::snprintf(hex, sizeof hex, "\\x%02X", utf8 && c1 ? text[i + 1] & 0xFF : c);
            found += hex;
        }
    }
    return found;
}

TEST(Preview, NoByteOfANameIsAControlInAnyCharacterSet)
{
    // Every byte but LF in one name: in KOI8-R, code page 437's letters
    // and signs land on 0x80 to 0x9F (the superscript two on 0x9C, the
    // integral's lower half on 0x9F), in CP1251 the bullet that shows 0x07
    // and the dashes of transliteration do.
    std::string name;
    // This makes 254 bytes: LF would split the name into two lines, and NUL has a test of its own.
    for (int byte = 1; byte <= 0xFF; ++byte)
        if (byte != '\n')
            name += static_cast<char>(byte);
    struct Case {
        std::string charset;  // compiled with localedef; UTF-8 from the system
        // Bytes of the bulletin and what they must show as in that set.
        std::vector<std::pair<std::string, std::string>> shown;
    };
    // In CP1251 the bullet for 0x07 would be 0x95, a C1 control, so it becomes "?". ISO-8859-1 has
    // the sharp s at 0xDF and the superscript two at 0xB2, both above that range, so they stay.
    const Case cases[] = {
        {"UTF-8", {{"\xFD", "\u00B2"}, {"\xC4", "\u2500"}}},
        // Double lines are above 0x9F in KOI8-R and stay; single lines
        // and shades, below it, become stand-ins.
        {"KOI8-R", {{"\xCD", "\xA0"}, {"\xBA", "\xA1"}, {"\xC4", "-"}, {"\xB3", "|"},
                    {"\xDA", "+"}, {"\xB0", "."}, {"\xDB", "#"}}},
        {"CP1251", {{"\x07", "?"}}},
        {"ISO-8859-1", {{"\xE1", "\xDF"}, {"\xFD", "\xB2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charset);
        Board board;
        std::vector<std::string> environment = {"LC_ALL=C.UTF-8"};
        if (c.charset != "UTF-8") {
            environment = private_locale(board, c.charset);
            // GTEST_SKIP leaves the whole test, not just this round, so the sets further down the
            // table are not tried either. UTF-8 comes first and needs no localedef.
            if (environment.empty())
                GTEST_SKIP() << "localedef cannot make a " << c.charset << " locale here";
        }
        Options options = view({"TOPTEN.TXT"});
        options.environment = environment;
        // Within the name, CR comes before 0x0E and the backslash before "]", so they form neither
        // a line end nor a colour code.
        board.write("TOPTEN.TXT", "\\cyEVE " + name + "\r\n");
        Result result = run(board, options);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.errors, "");
        EXPECT_TRUE(result.output.starts_with("EVE ") && result.output.ends_with("\r\n")) << result.output;
        EXPECT_EQ(controls_in(result.output, c.charset == "UTF-8"), "");
        for (const auto& [bytes, expected] : c.shown) {
            SCOPED_TRACE("byte " + std::to_string(static_cast<unsigned char>(bytes[0])));
            board.write("TOPTEN.TXT", "<" + bytes + ">\r\n");
            result = run(board, options);
            EXPECT_EQ(result.output, "<" + expected + ">\r\n");
        }
    }
}

TEST(Preview, ColourIsPaintedOnBlack)
{
    // On a light terminal the shades would wash out: every colour the
    // preview sets, the grey of the heading line before the first colour
    // code too, is on black, and the end puts the terminal back.
    Board board;
    Result result = run(board, view({"--color=always", std::string(ROSTRUM_FIXTURES) + "/bulletin_mud_flats.bin"}));
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.output.starts_with("\x1b[0;37;40mMUD FLATS BBS Top Ten Callers: \r\n")) << result.output;
    EXPECT_TRUE(result.output.ends_with("\r\n\x1b[0m")) << result.output;
    const std::vector<std::string> painted = {"\x1b[0;37;40m", "\x1b[0;31;40m", "\x1b[0;32;40m",
                                              "\x1b[0;36;40m", "\x1b[0;90;40m"};
    // at stops on an ESC and the sequence runs to the next "m"; the step by one then carries the
    // search on behind that ESC.
    for (std::size_t at = 0; (at = result.output.find('\x1b', at)) != std::string::npos; ++at) {
        std::size_t end = result.output.find('m', at);
        ASSERT_NE(end, std::string::npos);
        std::string sequence = result.output.substr(at, end + 1 - at);
        // The plain reset is accepted at the very end only: text after an earlier one would be
        // painted on the terminal's own background.
        bool known = std::find(painted.begin(), painted.end(), sequence) != painted.end() ||
                     (sequence == "\x1b[0m" && end + 1 == result.output.size());
        // substr(1) drops the ESC, so a failure message does not colour the terminal that prints
        // it.
        EXPECT_TRUE(known) << "at byte " << at << ": " << sequence.substr(1);
    }
}

TEST(Preview, EveryPrintableByteIsTheCharacterOfCodePage437)
{
    // The preview's table of what a PC screen shows (which the web page
    // uses too) against the system's own code page 437 converter.
    std::string bytes;
    // This gives 223 bytes in rising order, so the backslash is followed by "]" and starts no
    // colour code. 0x7F is left to the control-byte test, where it must show as U+2302.
    for (int byte = 0x20; byte <= 0xFF; ++byte)
        if (byte != 0x7F)
            bytes += static_cast<char>(byte);
    iconv_t converter = iconv_open("UTF-8", "CP437");
    ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1));
    // A character takes four bytes at most in UTF-8, so the buffer cannot run out.
    std::string expected(bytes.size() * 4, '\0');
    char* in = bytes.data();
    std::size_t in_left = bytes.size();
    char* out = expected.data();
    std::size_t out_left = expected.size();
    ASSERT_NE(iconv(converter, &in, &in_left, &out, &out_left), static_cast<std::size_t>(-1));
    iconv_close(converter);
    // iconv lowered out_left by what it wrote, so this cuts the string to the converted text.
    expected.resize(expected.size() - out_left);

    Board board;
    board.write("TOPTEN.TXT", bytes + "\r\n");
    Result result = run(board, view({"TOPTEN.TXT"}));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, expected + "\r\n");
}

TEST(Preview, ANulByteShowsAsABlank)
{
    Board board;
    // The length is needed: built from the literal alone, the string would end at the NUL and hold
    // just "A".
    board.write("TOPTEN.TXT", std::string("A\0B\r\n", 5));
    Result result = run(board, view({"TOPTEN.TXT"}));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "A B\r\n");
}

TEST(Preview, ACraftedNameCannotCommandTheTerminal)
{
    Board board;
    // A window title, a bell, a screen clear and a backspace.
    board.write("TOPTEN.TXT", "\\gyEVE\x1b]0;owned\x07\x1b[2J\x08\r\n");
    Result result = run(board, view({"--color=always", "TOPTEN.TXT"}));
    EXPECT_EQ(result.status, 0);
    // ESC, BEL and BS come out as U+2190, U+2022 and U+25D8, which leaves "]0;owned" and "[2J" as
    // plain text. The real sequences are the colour at the start and the reset at the end.
    EXPECT_EQ(result.output,
              "\x1b[0;37;40mEVE\u2190]0;owned\u2022\u2190[2J\u25D8\r\n\x1b[0m");
}

}  // namespace
}  // namespace rostrum::e2e
