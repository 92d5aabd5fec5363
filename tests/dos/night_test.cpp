// ROSTRUM.COM under what a board's night gives it: the interpreter COMSPEC
// names, the keys a sysop presses at the prompt, a cursor hidden by the
// program before, the order in which it takes and gives back the system,
// the files an earlier night cut off left behind, and "ROSTRUM /?".
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cases/listing_cases.h"
#include "dos_board.h"

namespace rostrum::dos {
namespace {

using Names = std::vector<std::string>;

const std::string rostrum_com = "C:\\BIN\\ROSTRUM.COM";
const std::string listing_entry = std::string("LISTING=C:\\BIN\\LISTING.DAT") + '\0';

std::string sample_bulletin()
{
    return cases::expected_bulletin("MUD FLATS BBS", cases::sample_entries());
}

// ------------------------------------------------------------ the interpreter's name

struct InterpreterName {
    const char* what;
    std::string comspec;
    bool started;
};

TEST(DosInterpreterName, OnlyAProgramIsStarted)
{
    // Every file is the stand-in interpreter, so that one started by
    // mistake runs, and shows, instead of hanging the session.
    const InterpreterName names[] = {
        {"a batch file", "C:\\BIN\\SHELL.BAT", false},
        {"a text", "C:\\BIN\\SHELL.TXT", false},
        {"no extension", "C:\\BIN\\SHELL", false},
        {"an extension that only ends in COM", "C:\\BIN\\SHELL.XCOM", false},
        {"a name that ends in COM without a dot", "C:\\BIN\\SHELLCOM", false},
        {".COM", "C:\\BIN\\SHELL.COM", true},
        {".com in small letters", "c:\\bin\\shell.com", true},
        {".EXE", "C:\\BIN\\SHELL.EXE", true},
        {".ExE in mixed letters", "C:\\BIN\\SHELL.ExE", true},
        {"blanks after the name", "C:\\BIN\\SHELL.COM  ", true},
    };
    DosBoard board;
    board.lister_writes(cases::sample_listing());
    std::string shell = board.read("C:\\BIN\\FAKESHEL.COM");
    for (const char* file : {"SHELL.BAT", "SHELL.TXT", "SHELL", "SHELL.XCO", "SHELLCOM", "SHELL.COM", "SHELL.EXE"})
        board.write(std::string("C:\\BIN\\") + file, shell);
    std::vector<BoardRun> runs;
    for (std::size_t i = 0; i < std::size(names); ++i) {
        std::string n = std::to_string(i + 1);
        board.write("C:\\BIN\\ENV" + n + ".DAT", "COMSPEC=" + names[i].comspec + '\0' + listing_entry);
        std::filesystem::create_directories(board.host_path("C:\\R" + n));
        board.write("C:\\R" + n + "\\TOPTEN.TXT", "the listing of the night before\r\n");
        runs.push_back({"/EC:\\BIN\\ENV" + n + ".DAT"});
    }
    std::vector<BoardRunResult> results = board.run_each(runs);
    for (std::size_t i = 0; i < results.size(); ++i) {
        const InterpreterName& name = names[i];
        SCOPED_TRACE(std::string(name.what) + ": " + name.comspec);
        const LoaderLog& log = results[i].log;
        const std::string& output = results[i].output;
        const std::string& directory = results[i].directory;
        std::vector<std::string> starts = log.calls_of(0x4B);
        EXPECT_EQ(board.names(directory), Names{"TOPTEN.TXT"});
        EXPECT_TRUE(log.summary.restored());
        if (name.started) {
            ASSERT_EQ(starts.size(), 1u);
            EXPECT_TRUE(starts[0].ends_with(" " + name.comspec)) << starts[0];
            EXPECT_EQ(output, banner_line());
            EXPECT_EQ(board.read(directory + "\\TOPTEN.TXT"), sample_bulletin());
            EXPECT_EQ(log.summary.exit_code(), 0);
        } else {
            // As for a missing interpreter: the report alone, no banner, the
            // screen not cleared and the file as it was.
            EXPECT_TRUE(starts.empty()) << starts[0];
            EXPECT_TRUE(output.starts_with(report_start("Illegal function call"))) << output;
            EXPECT_EQ(output.size(), report_start("Illegal function call").size() + 11) << output;
            EXPECT_EQ(board.read(directory + "\\TOPTEN.TXT"), "the listing of the night before\r\n");
            EXPECT_EQ(log.summary.exit_code(), 1);
        }
    }
}

// ------------------------------------------------------------ the key at the prompt

struct KeyCase {
    const char* what;
    const char* key;        // scan code and character, as the loader types it
    const char* first;      // the answer to the read after the flush
    std::size_t more_reads; // reads of the rest of the key
};

TEST(DosKeyWait, TakesTheWholeKeyAndLeavesNothing)
{
    const KeyCase keys[] = {
        {"F1", "3B00", "0C00", 1},
        {"an arrow", "4800", "0C00", 1},
        {"a grey arrow of an enhanced keyboard", "48E0", nullptr, 1},
        {"E0h typed on its own", "00E0", "0CE0", 0},
        {"Enter", "1C0D", "0C0D", 0},
    };
    DosBoard board;
    board.lister_writes("");  // "Input past end of file" after the banner
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < std::size(keys); ++i)
        lines.push_back("C:\\BIN\\LOADER /LC:\\BIN\\K" + std::to_string(i + 1) + ".LOG /k4:" + keys[i].key + " " +
                        rostrum_com + " mud_flats_bbs");
    // Should a run wait for a second key, the session never ends.
    board.run(lines, 40);
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        const KeyCase& key = keys[i];
        SCOPED_TRACE(key.what);
        LoaderLog log = board.loader_log("C:\\BIN\\K" + std::to_string(i + 1) + ".LOG");
        std::vector<std::string> waits = log.calls_of(0x0C);
        ASSERT_EQ(waits.size(), 1u);
        if (key.first != nullptr) {
            EXPECT_TRUE(waits[0].ends_with(std::string("= ") + key.first + "  ")) << waits[0];
        }
        EXPECT_EQ(log.calls_of(0x07).size(), key.more_reads);
        EXPECT_EQ(log.summary["left"], "none") << "bytes left for the next program";
        EXPECT_EQ(log.summary.exit_code(), 1);
        EXPECT_TRUE(log.summary.restored());
    }
}

// ------------------------------------------------------------ the cursor for the lister

std::string lister_cursor(const std::string& line)
{
    std::size_t at = line.find(" cur=");
    return at == std::string::npos ? "" : line.substr(at + 5, 4);
}

TEST(DosWhileTheListerRuns, TheCursorIsVisibleThoughTheRunStartedWithItHidden)
{
    struct Case {
        const char* what;
        const char* options;
        const char* lister_sees;
    };
    const Case starts[] = {
        // One session: each run sets its own text mode.
        {"hidden on a colour adapter", "/A3 /U2000", "0607"},
        {"hidden on a monochrome adapter", "/A7 /U2000", "0B0C"},
        {"hidden with a shape of its own", "/A3 /U2D0E", "0607"},
        {"visible in a shape of its own", "/A3 /U0507", "0507"},
    };
    DosBoard board;
    board.lister_writes(cases::sample_listing());
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < std::size(starts); ++i)
        lines.push_back("C:\\BIN\\LOADER /LC:\\BIN\\U" + std::to_string(i + 1) + ".LOG " + starts[i].options + " " +
                        rostrum_com + " mud_flats_bbs");
    board.run(lines);
    std::vector<std::string> seen;
    std::string listed = board.read("C:\\BIN\\LISTER.TXT");
    for (std::size_t at = 0, end; (end = listed.find("\r\n", at)) != std::string::npos; at = end + 2)
        seen.push_back(listed.substr(at, end - at));
    ASSERT_EQ(seen.size(), std::size(starts));
    for (std::size_t i = 0; i < std::size(starts); ++i) {
        SCOPED_TRACE(starts[i].what);
        EXPECT_EQ(lister_cursor(seen[i]), starts[i].lister_sees) << seen[i];
        // At the end the shape the run started with.
        LoaderSummary summary = board.loader_log("C:\\BIN\\U" + std::to_string(i + 1) + ".LOG").summary;
        const std::string& shape = summary["shape"];
        EXPECT_EQ(shape.substr(0, 4), shape.substr(5));
        EXPECT_EQ(summary.exit_code(), 0);
    }
}

// ------------------------------------------------------------ the order of the calls

// The program's calls that set the Ctrl-Break checking, the vectors and its
// memory, commit and rename files and write the disk buffers, in order;
// a change of the Ctrl-Break setting with the setting it makes.
std::vector<std::string> ordered_calls(const LoaderLog& log)
{
    std::vector<std::string> calls;
    for (const std::string& line : log.lines) {
        if (!line.starts_with("P ") || line.size() < 22)
            continue;
        std::string function = line.substr(2, 2);
        std::string ax = line.substr(2, 4);
        if (ax == "3301")
            calls.push_back(ax + "/" + line.substr(19, 2));
        else if (function == "33" || function == "25" || function == "4A" || function == "68" ||
                 function == "56" || function == "0D")
            calls.push_back(ax);
    }
    return calls;
}

TEST(DosCallOrder, CtrlBreakOffBeforeEveryVectorAndMemoryCallTheFileCommittedTheBuffersWritten)
{
    struct Version {
        const char* options;
        bool commits;  // MS-DOS 3.30 and later
    };
    const Version versions[] = {{"/V2:A /Y", false}, {"/V3:0", false}, {"/V3:1E", true}, {"", true}};
    DosBoard board;
    board.lister_writes(cases::sample_listing());
    std::vector<BoardRun> runs;
    for (const Version& version : versions)
        runs.push_back({std::string("/B1 ") + version.options});
    std::vector<BoardRunResult> results = board.run_each(runs);
    const std::vector<std::string> handlers = {"2500", "2504", "2524"};
    for (std::size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(versions[i].options);
        std::vector<std::string> expected = {"3300", "3301/00"};
        expected.insert(expected.end(), handlers.begin(), handlers.end());
        // The lister gets the memory, the system's handlers and then the
        // user's setting; afterwards checking goes off first.
        expected.push_back("4A00");
        expected.insert(expected.end(), handlers.begin(), handlers.end());
        expected.insert(expected.end(), {"3301/01", "3300", "3301/00"});
        expected.insert(expected.end(), handlers.begin(), handlers.end());
        expected.push_back("4A00");
        if (versions[i].commits)
            expected.push_back("6800");
        expected.insert(expected.end(), {"5600", "5600", "0D00"});
        expected.insert(expected.end(), handlers.begin(), handlers.end());
        expected.push_back("3301/01");
        EXPECT_EQ(ordered_calls(results[i].log), expected);
        EXPECT_EQ(results[i].log.summary.exit_code(), 0);
        EXPECT_EQ(results[i].log.summary["brk"], "01:01");
        EXPECT_EQ(board.read(results[i].directory + "\\TOPTEN.TXT"), sample_bulletin());
    }
}

// ------------------------------------------------------------ the drive's free room

TEST(DosReplacement, ADriveThatCannotTellItsFreeRoomIsWrittenToAsBefore)
{
    DosBoard board;
    board.lister_writes(cases::sample_listing());
    // Function 36h answers FFFFh: no such drive, as far as it can tell.
    std::vector<BoardRunResult> results = board.run_each({{"/F36:1:FFFF"}});
    const LoaderLog& log = results[0].log;
    std::vector<std::string> asked = log.calls_of(0x36);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].ends_with("=CFFFF F")) << asked[0];
    EXPECT_EQ(log.summary.exit_code(), 0);
    EXPECT_EQ(results[0].output, banner_line());
    EXPECT_EQ(board.read(results[0].directory + "\\TOPTEN.TXT"), sample_bulletin());
}

// ------------------------------------------------------------ what an earlier night left

TEST(DosReplacement, UnfinishedBulletinsOfEarlierRunsGoOldListingsStay)
{
    DosBoard board;
    board.lister_writes(cases::sample_listing());
    // Ten nights cut off while the bulletin was written, one while the old
    // listing stood aside.
    for (char digit = '0'; digit <= '9'; ++digit)
        board.write(std::string("C:\\BOARD\\TOPTEN.$N") + digit, "half a bullet");
    board.write("C:\\BOARD\\TOPTEN.$O0", "the only copy of a listing\r\n");
    board.run({"C:\\BIN\\LOADER " + rostrum_com + " mud_flats_bbs > C:\\BIN\\OUT.TXT"});
    LoaderLog log = board.loader_log();
    EXPECT_EQ(log.summary.exit_code(), 0);
    EXPECT_EQ(board.read("C:\\BOARD\\TOPTEN.TXT"), sample_bulletin());
    EXPECT_EQ(board.read("C:\\BOARD\\TOPTEN.$O0"), "the only copy of a listing\r\n");
    Names left = board.names("C:\\BOARD");
    Names expected = {"TOPTEN.$N1", "TOPTEN.$N2", "TOPTEN.$N3", "TOPTEN.$N4", "TOPTEN.$N5",
                      "TOPTEN.$N6", "TOPTEN.$N7", "TOPTEN.$N8", "TOPTEN.$N9", "TOPTEN.$O0", "TOPTEN.TXT"};
    EXPECT_EQ(left, expected);
    // The first unfinished one deleted and its name taken; the old listing
    // stood aside under the next free name.
    std::vector<std::string> deletes = log.calls_of(0x41);
    ASSERT_EQ(deletes.size(), 2u);
    EXPECT_NE(deletes[0].find("TOPTEN.$N0 ="), std::string::npos) << deletes[0];
    EXPECT_NE(deletes[1].find("TOPTEN.$O1 ="), std::string::npos) << deletes[1];
}

// ------------------------------------------------------------ ROSTRUM /?

TEST(DosUsage, SlashQuestionMarkAloneAnswersAndRunsNothing)
{
    struct Case {
        const char* what;
        std::string tail;
        bool usage;
    };
    const Case tails[] = {
        {"as DOS hands it over", " /?", true},
        {"blanks around it", "   /?   ", true},
        {"nothing between", "/?", true},
        // The whole tail area, with no room for a CR: what follows it in
        // memory (the program's first byte) is no part of the tail.
        {"blanks after it to the end of a full tail", " /?" + std::string(124, ' '), true},
        {"with more after it", " /? now", false},
        {"another switch", " /h", false},
    };
    DosBoard board;
    board.lister_writes(cases::sample_listing());
    std::vector<BoardRun> runs;
    for (std::size_t i = 0; i < std::size(tails); ++i) {
        std::string n = std::to_string(i + 1);
        board.write("C:\\BIN\\TAIL" + n + ".DAT", tails[i].tail);
        std::filesystem::create_directories(board.host_path("C:\\R" + n));
        board.write("C:\\R" + n + "\\TOPTEN.TXT", "the listing of the night before\r\n");
        runs.push_back({"/TC:\\BIN\\TAIL" + n + ".DAT"});
    }
    std::vector<BoardRunResult> results = board.run_each(runs, "");
    for (std::size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(tails[i].what);
        const LoaderLog& log = results[i].log;
        const std::string& output = results[i].output;
        std::string listing = board.read(results[i].directory + "\\TOPTEN.TXT");
        EXPECT_EQ(log.summary.exit_code(), 0);
        EXPECT_TRUE(log.summary.restored());
        if (!tails[i].usage) {
            EXPECT_EQ(output, banner_line());
            EXPECT_NE(listing, "the listing of the night before\r\n");
            continue;
        }
        EXPECT_TRUE(log.calls_of(0x4B).empty());
        EXPECT_TRUE(log.calls_of(0x3D).empty());
        EXPECT_EQ(listing, "the listing of the night before\r\n");
        // Lines of at most 80 columns, each ended by CR LF.
        EXPECT_TRUE(output.starts_with("Usage: ROSTRUM BOARD_NAME\r\n")) << output;
        EXPECT_TRUE(output.ends_with("\r\n")) << output;
        for (std::size_t at = 0, end; at < output.size(); at = end + 2) {
            end = output.find("\r\n", at);
            ASSERT_NE(end, std::string::npos);
            EXPECT_LE(end - at, 80u);
            EXPECT_EQ(output.substr(at, end - at).find_first_of("\r\n"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace rostrum::dos
