// ROSTRUM.COM's complete run in DOSBox: the command tail, the interpreter,
// the screen and the banner, what the lister finds while it runs, and the
// bulletin taking TOPTEN.TXT's place.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cases/listing_cases.h"
#include "dos_board.h"

namespace rostrum::dos {
namespace {

using Names = std::vector<std::string>;

const std::string rostrum_com = "C:\\BIN\\ROSTRUM.COM";

// Gives the bytes TOPTEN.TXT must hold for this title. The entries are the sample's, so a test
// that compares with it first hands cases::sample_listing() to the lister.
std::string sample_bulletin(const std::string& title)
{
    return cases::expected_bulletin(title, cases::sample_entries());
}

// The fields of one line that the stand-in lister wrote to LISTER.TXT.
std::map<std::string, std::string> lister_fields(const std::string& line)
{
    // Splits the line at blanks into key=value words and drops a word without '='. "brk=0001 tail=
    // c10 240" gives brk "0001" and tail " c10 240".
    std::map<std::string, std::string> fields;
    std::size_t at = 0;
    while (at < line.size()) {
        // The tail has blanks of its own, so it takes the whole rest of the line and must be the
        // last field. Split like the others, " c10 240" would come out empty.
        if (line.compare(at, 5, "tail=") == 0) {
            fields["tail"] = line.substr(at + 5);
            break;
        }
        std::size_t end = line.find(' ', at);
        if (end == std::string::npos)
            end = line.size();
        std::string field = line.substr(at, end - at);
        std::size_t equals = field.find('=');
        if (equals != std::string::npos)
            fields[field.substr(0, equals)] = field.substr(equals + 1);
        at = end + 1;
    }
    return fields;
}

std::vector<std::string> lines_of(const std::string& text)
{
    // Keeps what stands before a CR LF: "a\r\n\r\nb" gives "a" and "", and "b" is dropped because
    // no line end follows it. An unfinished last line therefore lowers the count the caller
    // checks.
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

// Runs without the loader, so the batch file turns the exit code into marker files. IF ERRORLEVEL
// 1 holds for 1 and anything above, so the two lines separate code 0 from the rest. The bare name
// ROSTRUM is found through the PATH that run_dosbox sets.
TEST(DosCompleteRun, FromTheNightlyBatchFile)
{
    DosBoard board;
    board.lister_writes(cases::sample_listing());
    board.write("C:\\BIN\\NIGHTLY.BAT",
                "@ECHO OFF\r\n"
                "ROSTRUM MUD_FLATS_BBS\r\n"
                "IF ERRORLEVEL 1 ECHO failed>C:\\BIN\\FAILED.TXT\r\n"
                "IF NOT ERRORLEVEL 1 ECHO done>C:\\BIN\\DONE.TXT\r\n");
    board.run({"CALL C:\\BIN\\NIGHTLY.BAT"});
    EXPECT_EQ(board.read("C:\\BOARD\\TOPTEN.TXT"), sample_bulletin("MUD FLATS BBS"));
    // An exact list, so a work file left beside the bulletin fails the test.
    EXPECT_EQ(board.names("C:\\BOARD"), Names{"TOPTEN.TXT"});
    // DOSBox creates the file of a false IF's redirection, but empty.
    EXPECT_EQ(board.read("C:\\BIN\\FAILED.TXT"), "");
    EXPECT_EQ(board.read("C:\\BIN\\DONE.TXT"), "done\r\n");
}

TEST(DosCompleteRun, LeavesVectorsBreakSettingAndMemoryAsTheyWere)
{
    DosBoard board;
    board.lister_writes(cases::sample_listing());
    board.run({"C:\\BIN\\LOADER /B1 " + rostrum_com + " mud_flats_bbs"});
    LoaderLog log = board.loader_log();
    EXPECT_EQ(log.summary.exit_code(), 0);
    EXPECT_TRUE(log.summary.restored());
    // restored() compares the two halves with each other; this also pins them to 01, so a run that
    // began with the setting at 00 does not pass.
    EXPECT_EQ(log.summary["brk"], "01:01");
    // Two values of four digits with a colon between them, hence the cuts at 4 and 5. Without the
    // field the string is empty and substr(5) throws, which fails the test too.
    const std::string& free = log.summary["free"];
    EXPECT_EQ(free.substr(0, 4), free.substr(5)) << "largest free block before:after";
    EXPECT_EQ(board.read("C:\\BOARD\\TOPTEN.TXT"), sample_bulletin("MUD FLATS BBS"));
}

TEST(DosCompleteRun, OnDos210WhichDoesNotKeepTheStackAcrossTheLister)
{
    DosBoard board;
    board.lister_writes(cases::sample_listing());
    board.run({"C:\\BIN\\LOADER /V2:A /Y " + rostrum_com + " mud_flats_bbs > C:\\BIN\\OUT.TXT"});
    LoaderLog log = board.loader_log();
    EXPECT_EQ(log.summary.exit_code(), 0);
    EXPECT_TRUE(log.summary.restored());
    EXPECT_EQ(board.read("C:\\BIN\\OUT.TXT"), banner_line());
    EXPECT_EQ(board.read("C:\\BOARD\\TOPTEN.TXT"), sample_bulletin("MUD FLATS BBS"));
    EXPECT_EQ(board.names("C:\\BOARD"), Names{"TOPTEN.TXT"});
}

// ------------------------------------------------------------ the command tail

struct TailCase {
    const char* what;
    std::string tail;  // as the system hands it over, without the CR
    std::string title;
};

// Repeats a to z as often as needed, so letters(28) ends in "zab". capitals() steps through the
// alphabet in the same way and gives the upper-case form of this text for the same count.
std::string letters(std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += static_cast<char>('a' + i % 26);
    return text;
}

std::string capitals(std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += static_cast<char>('A' + i % 26);
    return text;
}

const TailCase tail_cases[] = {
    {"one blank, then the name", " mud_flats_bbs", "MUD FLATS BBS"},
    {"trailing blanks stay", "  Mud_Flats  ", "MUD FLATS  "},
    {"a NUL ends the tail", std::string(" ab\0cd", 6), "AB"},
    {"a tab is not skipped", " \tboard", "\tBOARD"},
    {"high bytes pass unchanged", " \x80\x84z\xFF", "\x80\x84Z\xFF"},
    {"blanks only", "    ", ""},
    {"126 bytes", letters(126), capitals(126)},
    // The whole tail area, with no room for its CR: read to its end and no
    // further; the title takes the first 126.
    {"127 bytes", letters(127), capitals(126)},
};

TEST(DosCommandTail, ExactTailsGiveTheBoardTitle)
{
    // One DOS session, a board directory per tail.
    DosBoard board;
    board.lister_writes(cases::sample_listing());
    std::vector<BoardRun> runs;
    for (const TailCase& tail_case : tail_cases) {
        // The number matches run_each's own count from 1, so TAIL1.DAT belongs to the run in
        // C:\R1. The tail travels in a file because the command given to std::system ends at a NUL
        // and could not carry one.
        std::string file = "C:\\BIN\\TAIL" + std::to_string(runs.size() + 1) + ".DAT";
        board.write(file, tail_case.tail);
        runs.push_back({"/T" + file});
    }
    // The empty second argument replaces the default tail " mud_flats_bbs", which leaves the /T
    // file to supply it.
    std::vector<BoardRunResult> results = board.run_each(runs, "");
    // Results come back in the order of the runs, and those were added in table order, so one
    // index serves both.
    for (std::size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(tail_cases[i].what);
        EXPECT_EQ(board.read(results[i].directory + "\\TOPTEN.TXT"), sample_bulletin(tail_cases[i].title));
        EXPECT_EQ(results[i].log.summary.exit_code(), 0);
    }
}

// ------------------------------------------------------------ the interpreter

const std::string listing_entry = std::string("LISTING=C:\\BIN\\LISTING.DAT") + '\0';
// A length byte, the text and a CR. 1D hex is 29, the characters from "/C" to ".TXT" without the
// CR; a change to the command has to change this byte as well.
const std::string lister_record = "\x1D/C topten c10 240 >TOPTEN.TXT\r";

// Runs ROSTRUM.COM with exactly this environment.
LoaderLog run_with_environment(const DosBoard& board, const std::string& environment)
{
    // The file replaces the environment as a whole, so the LISTING entry set by run_dosbox does
    // not count here and callers add listing_entry themselves, with a NUL after each entry.
    board.write("C:\\BIN\\ENV.DAT", environment);
    board.run({"C:\\BIN\\LOADER /EC:\\BIN\\ENV.DAT " + rostrum_com + " mud_flats_bbs > C:\\BIN\\OUT.TXT"});
    return board.loader_log();
}

// The path the program asked the system to load and execute.
std::string started(const LoaderLog& log)
{
    // calls_of matches the function number alone, so a 4Bh call with another subfunction would
    // count as a start too. Unless there is exactly one, the sentence returned shows the count in
    // the failed comparison.
    std::vector<std::string> starts = log.calls_of(0x4B);
    if (starts.size() != 1)
        return "started " + std::to_string(starts.size()) + " times";
    // Cuts the registers off by length without comparing them: 22 characters go, and the path is
    // what remains.
    return starts[0].substr(std::string("P 4B00 0000 0000 0000 ").size());
}

TEST(DosInterpreter, ReceivesTheListerCommandLineRecord)
{
    DosBoard board;
    board.lister_writes(cases::sample_listing());
    LoaderLog log = run_with_environment(
        board, std::string("COMSPEC=C:\\BIN\\FAKESHEL.COM") + '\0' + listing_entry);
    EXPECT_EQ(started(log), "C:\\BIN\\FAKESHEL.COM");
    // The whole record is compared, so a wrong length byte or a lost CR fails here even when the
    // command text is right.
    EXPECT_EQ(board.read("C:\\BIN\\SHELL.DAT"), lister_record);
    EXPECT_EQ(board.read("C:\\BOARD\\TOPTEN.TXT"), sample_bulletin("MUD FLATS BBS"));
    EXPECT_EQ(log.summary.exit_code(), 0);
}

// The longest name the program hands to the system is 127 bytes: a
// COMSPEC of that length goes to the system whole (DOSBox, whose names are
// shorter, refuses it then); one byte more is refused before anything is
// asked of the system.
TEST(DosInterpreter, AComspecOfTheLongestNameGoesToTheSystemOneByteMoreIsRefused)
{
    std::string dots;
    for (int i = 0; i < 54; ++i)
        dots += ".\\";
    const std::string longest = "C:\\BIN\\" + dots + "FAKESHEL.COM";
    ASSERT_EQ(longest.size(), 127u);
    DosBoard board;
    board.lister_writes(cases::sample_listing());
    LoaderLog log = run_with_environment(board, "COMSPEC=" + longest + '\0' + listing_entry);
    EXPECT_EQ(started(log), longest);

    const std::string longer = "C:\\BIN\\" + dots + "XFAKESHEL.COM";
    ASSERT_EQ(longer.size(), 128u);
    DosBoard other;
    other.lister_writes(cases::sample_listing());
    log = run_with_environment(other, "COMSPEC=" + longer + '\0' + listing_entry);
    EXPECT_TRUE(log.calls_of(0x4B).empty()) << started(log);
    std::string output = other.read("C:\\BIN\\OUT.TXT");
    EXPECT_TRUE(output.starts_with(report_start("Illegal function call"))) << output;
    EXPECT_EQ(other.names("C:\\BOARD"), Names{});
    EXPECT_EQ(log.summary.exit_code(), 1);
}

TEST(DosInterpreter, TheFirstEntryThatBeginsWithComspecCounts)
{
    DosBoard board;
    board.lister_writes(cases::sample_listing());
    // The first entry has the name inside it but not at its start, the second has it in lower
    // case, and the fourth comes after the match. No NOWHERE file exists, so choosing one of them
    // would also leave no SHELL.DAT.
    LoaderLog log = run_with_environment(
        board, std::string("XCOMSPEC=C:\\NOWHERE1.COM") + '\0' + "comspec=C:\\NOWHERE2.COM" + '\0' +
                   "COMSPEC=C:\\BIN\\FAKESHEL.COM" + '\0' + "COMSPEC=C:\\NOWHERE3.COM" + '\0' +
                   listing_entry);
    EXPECT_EQ(started(log), "C:\\BIN\\FAKESHEL.COM");
    EXPECT_EQ(board.read("C:\\BIN\\SHELL.DAT"), lister_record);
    EXPECT_EQ(log.summary.exit_code(), 0);
}

TEST(DosInterpreter, WithoutComspecTheRootsCommandComRuns)
{
    DosBoard board;
    board.lister_writes(cases::sample_listing());
    board.write("C:\\COMMAND.COM", board.read("C:\\BIN\\FAKESHEL.COM"));
    // An entry in lower case is not the interpreter's.
    LoaderLog log = run_with_environment(
        board, std::string("comspec=C:\\BIN\\NOWHERE.COM") + '\0' + listing_entry);
    EXPECT_EQ(started(log), "\\COMMAND.COM");
    EXPECT_EQ(board.read("C:\\BIN\\SHELL.DAT"), lister_record);
    EXPECT_EQ(board.read("C:\\BOARD\\TOPTEN.TXT"), sample_bulletin("MUD FLATS BBS"));
    EXPECT_EQ(log.summary.exit_code(), 0);
}

// With neither a COMSPEC entry nor a C:\COMMAND.COM the load itself fails. /D is passed here as in
// the other tests that read the screen afterwards.
TEST(DosInterpreter, NoneAtTheRootEndsTheRunBeforeTheScreenIsCleared)
{
    DosBoard board;
    board.lister_writes(cases::sample_listing());
    board.write("C:\\BIN\\ENV.DAT", listing_entry);
    board.run({"ECHO still on the screen",
               "C:\\BIN\\LOADER /D /EC:\\BIN\\ENV.DAT " + rostrum_com + " mud_flats_bbs > C:\\BIN\\OUT.TXT"});
    LoaderLog log = board.loader_log();
    EXPECT_EQ(started(log), "\\COMMAND.COM");
    std::string output = board.read("C:\\BIN\\OUT.TXT");
    EXPECT_TRUE(output.starts_with(report_start("Illegal function call"))) << output;
    // report_start ends before the call site. The 11 bytes more are the nine of "SSSS:OOOO" and
    // two for the line end, so nothing else may follow.
    EXPECT_EQ(output.size(), report_start("Illegal function call").size() + 11) << output;
    EXPECT_EQ(log.summary.exit_code(), 1);
    EXPECT_TRUE(log.summary.restored());
    // The interpreter carries out the redirection to TOPTEN.TXT, and since none ran there is not
    // even an empty file.
    EXPECT_EQ(board.names("C:\\BOARD"), Names{});
    // Not cleared, and no banner.
    Screen screen = board.screen();
    // The rows are joined without a separator, so a text is found wherever it stands, even across
    // the right edge.
    std::string shown;
    for (const std::string& row : screen.text)
        shown += row;
    EXPECT_NE(shown.find("still on the screen"), std::string::npos);
    EXPECT_EQ(shown.find("ROSTRUM v"), std::string::npos);
}

// /F4A:2:7 lets the first call of function 4Ah, which resizes a memory block, go through and fails
// the second with DOS error 7.
TEST(DosInterpreter, TheOutputGoesOnWhereTheInterpreterLeftTheCursor)
{
    DosBoard board;
    board.lister_writes(cases::sample_listing());
    // The interpreter writes two lines and leaves the cursor after them.
    board.write("C:\\BIN\\ENV.DAT", std::string("COMSPEC=C:\\BIN\\FAKESHEL.COM") + '\0' +
                                         "SAYS=the interpreter says\r\nit was here" + '\0' + listing_entry);
    // Taking the memory back after it fails: a short report, before the
    // screen is cleared.
    board.run({"C:\\BIN\\LOADER /D /EC:\\BIN\\ENV.DAT /F4A:2:7 " + rostrum_com + " mud_flats_bbs"});
    Screen screen = board.screen();
    // Rows are padded to the full width, so row_of pads its text as well and finds a row that
    // holds this text from column 0 and nothing else. It gives the first such row, or -1. The text
    // must not be longer than a row, or the subtraction wraps around.
    std::size_t width = static_cast<std::size_t>(screen.columns);
    auto row_of = [&](const std::string& text) {
        for (std::size_t row = 0; row < screen.text.size(); ++row)
            if (screen.text[row] == text + std::string(width - text.size(), ' '))
                return static_cast<int>(row);
        return -1;
    };
    int said = row_of("it was here");
    // At least 1, not 0: with said at 0 the next check would expect row -1, which is also row_of's
    // answer for a text that is not there.
    ASSERT_GE(said, 1);
    EXPECT_EQ(row_of("the interpreter says"), said - 1);
    EXPECT_EQ(row_of("DOS memory-arena error"), said + 1);
    EXPECT_EQ(screen.cursor_row, said + 2);
    EXPECT_EQ(screen.cursor_column, 0);
    EXPECT_EQ(board.loader_log().summary.exit_code(), 1);
}

TEST(DosInterpreter, ItsLastLineOnTheLastRowStaysOnTheScreen)
{
    DosBoard board;
    board.lister_writes(cases::sample_listing());
    // The interpreter's output scrolls the screen and ends on its last row,
    // outside the scrolling area.
    std::string says;
    // 30 line ends are more than the 25 rows, so the screen scrolls wherever the cursor stood
    // before.
    for (int i = 0; i < 30; ++i)
        says += "\r\n";
    board.write("C:\\BIN\\ENV.DAT", std::string("COMSPEC=C:\\BIN\\FAKESHEL.COM") + '\0' + "SAYS=" +
                                         says + "its last line" + '\0' + listing_entry);
    board.run({"C:\\BIN\\LOADER /D /EC:\\BIN\\ENV.DAT /F4A:2:7 " + rostrum_com + " mud_flats_bbs"});
    Screen screen = board.screen();
    ASSERT_EQ(screen.rows, 25);
    std::size_t width = static_cast<std::size_t>(screen.columns);
    auto row_of = [&](const std::string& text) {
        for (std::size_t row = 0; row < screen.text.size(); ++row)
            if (screen.text[row] == text + std::string(width - text.size(), ' '))
                return static_cast<int>(row);
        return -1;
    };
    int last = row_of("its last line");
    ASSERT_GE(last, 0);
    EXPECT_EQ(row_of("DOS memory-arena error"), last + 1);
    EXPECT_EQ(screen.cursor_row, last + 2);
    // Together with the line above this puts the interpreter's text on row 22 and the report on
    // row 23. The text began on row 24 and moved up twice, once for the line end before the report
    // and once for the one after it.
    EXPECT_EQ(screen.cursor_row, 24);
    EXPECT_EQ(screen.cursor_column, 0);
}

// A lister (here its interpreter) may leave the screen in another mode
// than it found: the size is read again after it, and the report and the
// prompt go below its last line, by the screen it left. (Taking the memory
// back fails there, so that the report comes before the screen is cleared.)
TEST(DosInterpreter, TheScreenItLeavesIsTheOneTheReportIsPlacedOn)
{
    struct Case {
        const char* what;
        std::string start;  // the loader's option for the screen the run starts on
        std::string mode;   // the one the interpreter leaves, as FAKESHEL.COM takes it
        int rows;
        int columns;
    };
    const Case cases[] = {
        {"50 rows after 25", "", "103", 50, 80},
        {"43 rows after 25", "", "203", 43, 80},
        {"80 columns after 40", "/A1 ", "3", 25, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DosBoard board;
        board.lister_writes(cases::sample_listing());
        // Thirty lines of sixty bytes, each its own, then a last line
        // without its end: the cursor stands below the 25 rows of the
        // first screen, or on the last row of the one it left.
        std::string says;
        auto line = [](int number) {
            std::string text = "line " + std::to_string(number) + " ";
            return text + std::string(60 - text.size(), static_cast<char>('a' + number % 26));
        };
        for (int number = 1; number <= 30; ++number)
            says += line(number) + "\r\n";
        says += line(31);
        board.write("C:\\BIN\\ENV.DAT", std::string("COMSPEC=C:\\BIN\\FAKESHEL.COM") + '\0' + "MODE=" +
                                             c.mode + '\0' + "SAYS=" + says + '\0' + listing_entry);
        board.run({"C:\\BIN\\LOADER /D /k4:1C0D " + c.start + "/EC:\\BIN\\ENV.DAT /F4A:2:8 /F4A:3:8 " +
                   rostrum_com + " mud_flats_bbs"});
        Screen screen = board.screen();
        ASSERT_EQ(screen.rows, c.rows);
        ASSERT_EQ(screen.columns, c.columns);
        auto row_of = [&](const std::string& text) {
            for (std::size_t row = 0; row < screen.text.size(); ++row)
                if (screen.text[row].starts_with(text) &&
                    screen.text[row].find_first_not_of(' ', text.size()) == std::string::npos)
                    return static_cast<int>(row);
            return -1;
        };
        int last = row_of(line(31));
        ASSERT_GE(last, 1) << "the interpreter's last line, whole";
        EXPECT_EQ(row_of(line(30)), last - 1) << "the line before it, whole";
        std::string report = screen.text[static_cast<std::size_t>(last + 1)];
        EXPECT_TRUE(report.starts_with("Out of memory in module ROSTRUM  at address ")) << report;
        EXPECT_EQ(row_of("Hit any key to return to system"), last + 3);
        EXPECT_EQ(screen.cursor_row, last + 4);
        EXPECT_EQ(screen.cursor_column, 0);
        EXPECT_EQ(board.loader_log().summary.exit_code(), 1);
    }
}

// ------------------------------------------------------------ screen and banner

void expect_blank_rows(const Screen& screen, int from)
{
    // `from` counts from 0 like the cursor rows, while the message counts from 1.
    for (int row = from; row < screen.rows; ++row)
        EXPECT_EQ(screen.text[static_cast<std::size_t>(row)], std::string(static_cast<std::size_t>(screen.columns), ' '))
            << "row " << row + 1;
}

// Every cell of the screen has attribute 07h, light grey on black.
bool plain_attributes(const Screen& screen)
{
    // An 80 by 25 screen needs 4000 bytes. Without this check a missing SCREEN.BIN would skip the
    // loop and pass.
    if (screen.cells.size() != static_cast<std::size_t>(2 * screen.rows * screen.columns))
        return false;
    // Character and attribute alternate, so the attributes are the odd bytes.
    for (std::size_t i = 1; i < screen.cells.size(); i += 2)
        if (screen.cells[i] != '\x07')
            return false;
    return true;
}

TEST(DosBanner, ToARedirectedOutputIsTheLineAloneAndTheScreenIsStillCleared)
{
    DosBoard board;
    board.lister_writes(cases::sample_listing());
    board.run({"C:\\BIN\\LOADER /W /D " + rostrum_com + " mud_flats_bbs > C:\\BIN\\OUT.TXT"});
    std::string output = board.read("C:\\BIN\\OUT.TXT");
    EXPECT_EQ(output, banner_line());
    // 76 characters of banner and the two bytes of the line end; the console tests cut the line at
    // 76 for this reason.
    EXPECT_EQ(output.size(), 78u);
    Screen screen = board.screen();
    ASSERT_EQ(screen.rows, 25);
    expect_blank_rows(screen, 0);
    EXPECT_TRUE(plain_attributes(screen));
    // The banner went to the file, so the cursor is still where the clear left it.
    EXPECT_EQ(screen.cursor_row, 0);
    EXPECT_EQ(screen.cursor_column, 0);
}

TEST(DosBanner, OnTheConsoleStandsOnRowOneWithTheCursorBelowIt)
{
    DosBoard board;
    board.lister_writes(cases::sample_listing());
    board.run({"C:\\BIN\\LOADER /W /D " + rostrum_com + " mud_flats_bbs"});
    Screen screen = board.screen();
    ASSERT_EQ(screen.columns, 80);
    ASSERT_EQ(screen.rows, 25);
    std::string banner = banner_line().substr(0, 76);
    EXPECT_EQ(screen.text[0], banner + "    ");
    expect_blank_rows(screen, 1);
    EXPECT_TRUE(plain_attributes(screen));
    EXPECT_EQ(screen.cursor_row, 1);
    EXPECT_EQ(screen.cursor_column, 0);
    LoaderSummary summary = board.loader_log().summary;
    std::string shape = summary["shape"];
    // The shape before and after the run, four hex digits each, must agree, and the screen dump
    // must show the same value.
    EXPECT_EQ(shape.substr(0, 4), shape.substr(5));
    EXPECT_EQ(screen.cursor_shape, std::stoi(shape.substr(0, 4), nullptr, 16));
    EXPECT_EQ(summary.exit_code(), 0);
}

TEST(DosBanner, WrapsAtTheRightEdgeOfAFortyColumnScreen)
{
    DosBoard board;
    board.lister_writes(cases::sample_listing());
    board.run({"C:\\BIN\\LOADER /A1 /W /D " + rostrum_com + " mud_flats_bbs"});
    Screen screen = board.screen();
    ASSERT_EQ(screen.columns, 40);
    ASSERT_EQ(screen.rows, 25);
    std::string banner = banner_line().substr(0, 76);
    // 40 characters fit on the first row; the other 36 and four blanks fill the second, which
    // leaves the cursor on row 2.
    EXPECT_EQ(screen.text[0], banner.substr(0, 40));
    EXPECT_EQ(screen.text[1], banner.substr(40) + "    ");
    expect_blank_rows(screen, 2);
    EXPECT_EQ(screen.cursor_row, 2);
    EXPECT_EQ(screen.cursor_column, 0);
    EXPECT_TRUE(plain_attributes(screen));
    EXPECT_EQ(board.read("C:\\BOARD\\TOPTEN.TXT"), sample_bulletin("MUD FLATS BBS"));
}

TEST(DosBanner, OnAFiftyRowScreenTheClearTakesEveryRow)
{
    DosBoard board;
    board.lister_writes(cases::sample_listing());
    board.run({"C:\\BIN\\LOADER /A103 /W /D " + rostrum_com + " mud_flats_bbs"});
    Screen screen = board.screen();
    ASSERT_EQ(screen.columns, 80);
    ASSERT_EQ(screen.rows, 50);
    EXPECT_EQ(screen.text[0], banner_line().substr(0, 76) + "    ");
    // Covers rows 1 to 49; a clear sized for 25 rows would not reach the lower half.
    expect_blank_rows(screen, 1);
    EXPECT_TRUE(plain_attributes(screen));
    EXPECT_EQ(screen.cursor_row, 1);
    EXPECT_EQ(screen.cursor_column, 0);
}

// ------------------------------------------------------------ while the lister runs

TEST(DosWhileTheListerRuns, ItHasTheMemoryTheSystemsHandlersAndTheUsersBreakSetting)
{
    DosBoard board;
    board.lister_writes(cases::sample_listing());
    // The same lister run by the loader through the interpreter alone, for
    // the memory the lister finds without ROSTRUM.
    board.write("C:\\BIN\\ALONE.DAT", " /C topten c10 240 >NUL");
    // Three runs of the lister, each adding a line to LISTER.TXT: directly, through the
    // interpreter, and under ROSTRUM. The second logs to ALONE.LOG, so LOADER.LOG below belongs to
    // ROSTRUM's run.
    board.run({"TOPTEN >NUL", "C:\\BIN\\LOADER /B1 /LC:\\BIN\\ALONE.LOG /TC:\\BIN\\ALONE.DAT Z:\\COMMAND.COM",
               "C:\\BIN\\LOADER /B1 " + rostrum_com + " mud_flats_bbs"});
    std::vector<std::string> seen = lines_of(board.read("C:\\BIN\\LISTER.TXT"));
    ASSERT_EQ(seen.size(), 3u);
    auto system = lister_fields(seen[0]);
    auto alone = lister_fields(seen[1]);
    auto under_rostrum = lister_fields(seen[2]);
    for (const char* vector : {"v00", "v04", "v24"})
        EXPECT_EQ(under_rostrum[vector], system[vector]) << vector;
    // The direct run had no /B1, so the setting is compared between the two loader runs and not
    // with `system`.
    EXPECT_EQ(alone["brk"], "0001");
    EXPECT_EQ(under_rostrum["brk"], "0001");
    EXPECT_EQ(under_rostrum["tail"], " c10 240");
    // The cursor shown, in its shape.
    EXPECT_EQ(under_rostrum["cur"], system["cur"]);
    // ROSTRUM keeps less than its one 64 KiB segment for itself.
    long free_alone = std::stol(alone["free"], nullptr, 16);
    long free_under_rostrum = std::stol(under_rostrum["free"], nullptr, 16);
    // Free memory is counted in paragraphs of 16 bytes, and 1000h of them make 64 KiB. If 9000h
    // are free alone, more than 8000h must be free under ROSTRUM.
    EXPECT_GT(free_under_rostrum, free_alone - 0x1000);
    LoaderSummary summary = board.loader_log().summary;
    EXPECT_EQ(summary.exit_code(), 0);
    EXPECT_TRUE(summary.restored());
    EXPECT_EQ(summary["brk"], "01:01");
}

// ------------------------------------------------------------ the replacement

// Hidden and system kept; the archive attribute always set, so that a
// backup program sees the new bulletin.
TEST(DosReplacement, KeepsTheListingsAttributesAndLeavesNoOtherFile)
{
    // Attributes before and after, in hex: 20 is archive, 04 system and 02 hidden. 06 becomes 26
    // because 20 is added to the two bits kept.
    const std::pair<const char*, const char*> kept[] = {{"26", "26"}, {"20", "20"}, {"00", "20"}, {"06", "26"}};
    for (const auto& [attributes, bulletin_attributes] : kept) {
        SCOPED_TRACE(attributes);
        // A new board per pass, so no TOPTEN.TXT with the attributes of the pass before is in the
        // way.
        DosBoard board;
        board.lister_writes(cases::sample_listing());
        board.run({"C:\\BIN\\LOADER /G" + std::string(attributes) + "=TOPTEN.TXT " + rostrum_com +
                   " mud_flats_bbs > C:\\BIN\\OUT.TXT"});
        LoaderSummary summary = board.loader_log().summary;
        EXPECT_EQ(summary["attr"], bulletin_attributes);
        EXPECT_EQ(summary.exit_code(), 0);
        EXPECT_EQ(board.read("C:\\BOARD\\TOPTEN.TXT"), sample_bulletin("MUD FLATS BBS"));
        EXPECT_EQ(board.names("C:\\BOARD"), Names{"TOPTEN.TXT"});
    }
}

TEST(DosReplacement, AListingGoneBeforeTheBulletinIsWrittenIsCreatedPlain)
{
    DosBoard board;
    board.lister_writes(cases::sample_listing());
    // Another program deletes TOPTEN.TXT after it was read, before the
    // bulletin's open checks it.
    board.run({"C:\\BIN\\LOADER /G26=TOPTEN.TXT /R3D:2:0=TOPTEN.TXT " + rostrum_com +
               " mud_flats_bbs > C:\\BIN\\OUT.TXT"});
    LoaderLog log = board.loader_log();
    EXPECT_EQ(log.summary.exit_code(), 0);
    // /G26 had made the listing hidden and system, but those bits went with the deleted file; the
    // new one has the archive bit alone.
    EXPECT_EQ(log.summary["attr"], "20");
    EXPECT_EQ(board.read("C:\\BOARD\\TOPTEN.TXT"), sample_bulletin("MUD FLATS BBS"));
    EXPECT_EQ(board.names("C:\\BOARD"), Names{"TOPTEN.TXT"});
}

}  // namespace
}  // namespace rostrum::dos
