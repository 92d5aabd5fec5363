// rostrum-view [--color=WHEN] [FILE]: shows a bulletin on the terminal the
// way the board shows it to callers: colour codes as colours, code page 437
// as the characters a PC screen shows, in the locale's character set.
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <string>
#include <string_view>
#include <strings.h>
#include <unistd.h>

#include "app/version.h"

namespace {

constexpr std::string_view usage =
    "Usage: rostrum-view [--color=WHEN] [FILE]\n"
    "Shows a bulletin the way the board's callers see it: its colour codes as\n"
    "colours and its code page 437 bytes as the characters a PC screen shows,\n"
    "in the character set of the locale. FILE \"-\", or none, is standard input.\n"
    "\n"
    "  --color=WHEN  colour: auto (the default: when standard output is a\n"
    "                terminal other than TERM=dumb and NO_COLOR is not\n"
    "                set), always or never;\n"
    "                without colour the colour codes are removed;\n"
    "                --color alone is --color=always\n"
    "  --help        show this help and exit\n"
    "  --version     show the version and exit\n"
    "\n"
    "Exit status: 0 when the bulletin was shown; 1 when it cannot be read, is\n"
    "empty, or the arguments are wrong.\n";

constexpr std::string_view version =
    "rostrum-view " ROSTRUM_VERSION "\n"
    "Copyright (c) 2026 The ROSTRUM authors\n"
    "License MIT: see the LICENSE file that comes with it.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

struct Colour {
    std::string_view code;
    std::string_view ansi;
};

constexpr Colour colours[] = {
    {"\\gy", "\x1b[0;37m"},  // grey
    {"\\rd", "\x1b[0;31m"},  // red
    {"\\gr", "\x1b[0;32m"},  // green
    {"\\cy", "\x1b[0;36m"},  // cyan
    {"\\dg", "\x1b[0;90m"},  // dark grey
};
constexpr std::string_view reset = "\x1b[0m";

// What a PC screen shows for the bytes below 0x20, and for 0x7F.
constexpr char32_t control_glyphs[32] = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};
constexpr char32_t delete_glyph = U'\u2302';

[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "rostrum-view: %s\n", message.c_str());
    std::exit(1);
}

[[noreturn]] void answer(std::string_view text)
{
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        fail(std::string("cannot write: ") + std::strerror(errno));
    std::exit(0);
}

[[noreturn]] void usage_error(const std::string& problem)
{
    fail(problem + "\nUsage: rostrum-view [--color=WHEN] [FILE]  (--help tells more)");
}

enum class ColourChoice { automatic, always, never };

struct Arguments {
    ColourChoice colour = ColourChoice::automatic;
    const char* path = nullptr;  // standard input when null
};

Arguments parse_arguments(int argc, char** argv)
{
    Arguments arguments;
    bool file_named = false;
    bool options_ended = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (!options_ended && argument == "--") {
            options_ended = true;
        } else if (!options_ended && argument == "--help") {
            answer(usage);
        } else if (!options_ended && argument == "--version") {
            answer(version);
        } else if (!options_ended && argument == "--color") {
            arguments.colour = ColourChoice::always;
        } else if (!options_ended && argument.starts_with("--color=")) {
            std::string_view when = argument.substr(8);
            if (when == "auto")
                arguments.colour = ColourChoice::automatic;
            else if (when == "always")
                arguments.colour = ColourChoice::always;
            else if (when == "never")
                arguments.colour = ColourChoice::never;
            else
                usage_error("--color takes auto, always or never, not \"" + std::string(when) + "\"");
        } else if (!options_ended && argument.size() > 1 && argument[0] == '-') {
            usage_error("unknown option " + std::string(argument));
        } else if (file_named) {
            usage_error("one file at most");
        } else {
            file_named = true;
            arguments.path = argument == "-" ? nullptr : argv[i];
        }
    }
    return arguments;
}

bool colour_wanted(ColourChoice choice)
{
    if (choice != ColourChoice::automatic)
        return choice == ColourChoice::always;
    const char* no_colour = std::getenv("NO_COLOR");
    const char* terminal = std::getenv("TERM");
    // A dumb terminal shows escape sequences as text.
    bool dumb = terminal != nullptr && std::string_view(terminal) == "dumb";
    return isatty(STDOUT_FILENO) == 1 && !dumb && (no_colour == nullptr || *no_colour == '\0');
}

std::string read_bulletin(const char* path)
{
    std::string name = path ? path : "standard input";
    std::FILE* file = path ? std::fopen(path, "rb") : stdin;
    if (file == nullptr)
        fail("cannot read " + name + ": " + std::strerror(errno));
    std::string content;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        content.append(buffer, n);
    if (std::ferror(file))
        fail("cannot read " + name + ": " + std::strerror(errno));
    if (path)
        std::fclose(file);
    if (content.empty())
        fail(name + " is empty");
    return content;
}

std::string utf8_of(char32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

char32_t code_point_of_utf8(std::string_view text)
{
    auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(text[i])); };
    if (text.size() == 1)
        return byte(0);
    if (text.size() == 2)
        return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
}

// A plain stand-in for a box-drawing or shade character, for a character
// set that lacks it; 0 for any other character.
char box_drawing_stand_in(char32_t c)
{
    switch (c) {
    case U'\u2591': return '.';  // light shade
    case U'\u2592': return ':';  // medium shade
    case U'\u2593':              // dark shade
    case U'\u2588': return '#';  // full block
    case U'\u2580': return '^';  // upper half block
    case U'\u2584': return '_';  // lower half block
    case U'\u258C':              // left half block
    case U'\u2590': return '|';  // right half block
    case U'\u2550': return '=';  // double horizontal
    case U'\u2551': return '|';  // double vertical
    }
    if (c < U'\u2500' || c > U'\u257F')
        return 0;
    switch (c & 0xFF) {
    case 0x00: case 0x01: case 0x04: case 0x05: case 0x08: case 0x09:
    case 0x4C: case 0x4D: case 0x74: case 0x76: case 0x78: case 0x7A:
        return '-';  // horizontal lines
    case 0x02: case 0x03: case 0x06: case 0x07: case 0x0A: case 0x0B:
    case 0x4E: case 0x4F: case 0x75: case 0x77: case 0x79: case 0x7B:
        return '|';  // vertical lines
    }
    return '+';  // corners, tees and crossings
}

iconv_t open_converter(const std::string& to, const char* from)
{
    iconv_t converter = iconv_open(to.c_str(), from);
    if (converter == reinterpret_cast<iconv_t>(-1))
        fail("no converter from " + std::string(from) + " to " + to + ": " + std::strerror(errno));
    return converter;
}

// Converts one whole character; false when the converter has no
// equivalent for it.
bool convert(iconv_t converter, const std::string& character, std::string& out)
{
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(character.data());
    std::size_t in_left = character.size();
    char buffer[64];
    char* to = buffer;
    std::size_t to_left = sizeof buffer;
    if (iconv(converter, &in, &in_left, &to, &to_left) == static_cast<std::size_t>(-1) ||
        iconv(converter, nullptr, nullptr, &to, &to_left) == static_cast<std::size_t>(-1))
        return false;
    out.assign(buffer, static_cast<std::size_t>(to - buffer));
    return true;
}

// Code page 437 bytes as the characters a PC screen shows, in the locale's
// character set: what the set lacks becomes a plain stand-in for box
// drawing, else what the converter's transliteration gives.
class Screen {
public:
    Screen()
        : codeset_(nl_langinfo(CODESET)),
          utf8_(is_utf8(codeset_)),
          from_cp437_(open_converter("UTF-8", "CP437")),
          exact_(open_converter(codeset_, "UTF-8")),
          transliterating_(open_converter(codeset_ + "//TRANSLIT", "UTF-8"))
    {
        for (int byte = 0; byte < 256; ++byte)
            shown_[byte] = character_for(static_cast<unsigned char>(byte));
    }
    ~Screen()
    {
        iconv_close(from_cp437_);
        iconv_close(exact_);
        iconv_close(transliterating_);
    }

    // The bulletin's bytes from begin to end, text between its colour
    // codes; a CR ends a line only with the LF right after it.
    void append(std::string_view bulletin, std::size_t begin, std::size_t end, std::string& out) const
    {
        for (std::size_t i = begin; i < end; ++i) {
            char byte = bulletin[i];
            bool line_end = byte == '\n' ||
                            (byte == '\r' && i + 1 < bulletin.size() && bulletin[i + 1] == '\n');
            if (line_end)
                out += byte;
            else
                out += shown_[static_cast<unsigned char>(byte)];
        }
    }

private:
    std::string character_for(unsigned char byte)
    {
        std::string utf8;
        if (byte < 0x20)
            utf8 = utf8_of(control_glyphs[byte]);
        else if (byte == 0x7F)
            utf8 = utf8_of(delete_glyph);
        else if (!convert(from_cp437_, std::string(1, static_cast<char>(byte)), utf8))
            return "?";
        std::string out;
        if (convert(exact_, utf8, out) && no_control_in(out))
            return out;
        if (char stand_in = box_drawing_stand_in(code_point_of_utf8(utf8)))
            return std::string(1, stand_in);
        if (convert(transliterating_, utf8, out) && !out.empty() && no_control_in(out))
            return out;
        return "?";
    }

    static bool is_utf8(const std::string& codeset)
    {
        return strcasecmp(codeset.c_str(), "UTF-8") == 0 || strcasecmp(codeset.c_str(), "UTF8") == 0;
    }

    // Only the viewer's own sequences may reach the terminal. Many
    // terminals take a byte 0x80 to 0x9F as a C1 control (0x9B as the
    // start of a sequence, 0x9D of a window title) in any character set
    // but UTF-8, where the same controls are U+0080 to U+009F.
    bool no_control_in(const std::string& text) const
    {
        for (std::size_t i = 0; i < text.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            if (c < 0x20 || c == 0x7F)
                return false;
            if (!utf8_ && c >= 0x80 && c <= 0x9F)
                return false;
            if (utf8_ && c == 0xC2 && i + 1 < text.size() &&
                static_cast<unsigned char>(text[i + 1]) <= 0x9F)
                return false;
        }
        return true;
    }

    std::string codeset_;
    bool utf8_;
    iconv_t from_cp437_;
    iconv_t exact_;
    iconv_t transliterating_;
    std::string shown_[256];
};

}  // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    Arguments arguments = parse_arguments(argc, argv);
    bool in_colour = colour_wanted(arguments.colour);
    std::string bulletin = read_bulletin(arguments.path);

    Screen screen;
    std::string shown;
    std::size_t run_start = 0;
    for (std::size_t i = 0; i < bulletin.size(); ++i) {
        for (const Colour& colour : colours) {
            if (std::string_view(bulletin).substr(i, 3) == colour.code) {
                screen.append(bulletin, run_start, i, shown);
                if (in_colour)
                    shown += colour.ansi;
                i += 2;
                run_start = i + 1;
                break;
            }
        }
    }
    screen.append(bulletin, run_start, bulletin.size(), shown);
    if (in_colour)
        shown += reset;
    if (std::fwrite(shown.data(), 1, shown.size(), stdout) != shown.size() || std::fflush(stdout) != 0)
        fail(std::string("cannot write: ") + std::strerror(errno));
    return 0;
}
