// TOPTEN.COM on generated caller logs, against topten on Linux byte for
// byte; too little memory for the callers; the stack's limits; a read that
// fails partway.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "topten_board.h"

namespace rostrum::dos {
namespace {

void expect_same_as_linux(const ListerRun& run, int seconds = 90)
{
    DosBoard board;
    ListerResult dos = run_topten_com(board, run, seconds);
    ListerResult linux_run = run_topten_linux(run);
    EXPECT_EQ(linux_run.status, 0) << linux_run.errors;
    EXPECT_EQ(dos.status, linux_run.status);
    EXPECT_EQ(dos.output, linux_run.output);
    EXPECT_EQ(dos.errors, linux_run.errors);
}

TEST(DosTopten, ABusyBoardOverTwoYearsListsAsOnLinux)
{
    std::string log = busy_board(30000);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"c10", "240"}, {"c99", "0"}, {"c5", "7"}}) {
        SCOPED_TRACE(arguments[0] + " " + arguments[1]);
        expect_same_as_linux({arguments, {"TOPTEN_TODAY=2026-12-22"}, {{"CALLERS.LOG", log}}});
    }
}

// The DOS way to ask for the help, and the others: the same text as on
// Linux, each line ended by CR LF on the screen.
TEST(DosTopten, TheHelpAsDosProgramsGiveIt)
{
    ListerResult linux_help = run_topten_linux({{"--help"}, {}, {}});
    ASSERT_EQ(linux_help.status, 0);
    for (const char* asked : {"/?", "--help"}) {
        SCOPED_TRACE(asked);
        DosBoard board;
        ListerResult dos = run_topten_com(board, {{asked}, {}, {}});
        EXPECT_EQ(dos.status, 0);
        EXPECT_EQ(dos.output, linux_help.output);
        EXPECT_EQ(dos.errors, "");
    }
    // On the console each line ends in CR LF: one write of the help with
    // a CR more for each line (DOSBox's console would show LF alone as a
    // line end too; MS-DOS's does not).
    DosBoard board;
    std::filesystem::create_directories(board.host_path("C:\\TT"));
    std::filesystem::copy_file(TOPTEN_DOS_COM, board.host_path("C:\\TT\\TOPTEN.COM"));
    board.run({"C:\\BIN\\LOADER C:\\TT\\TOPTEN.COM /?"});
    const std::string& help = linux_help.output;
    auto lines = static_cast<std::size_t>(std::count(help.begin(), help.end(), '\n'));
    char expected[32];
    std::snprintf(expected, sizeof expected, "P 4000 0001 %04zX", help.size() + lines);
    std::vector<std::string> writes = board.loader_log().calls_of(0x40);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_TRUE(writes[0].starts_with(expected)) << writes[0] << " for " << expected;
}

// 10,000 callers of 30 bytes, each once: they rank in the memory a 640 KiB
// machine leaves (ties go to the later call, then to the name).
TEST(DosTopten, TenThousandDistinctCallersListAsOnLinux)
{
    expect_same_as_linux({{"c99", "0"}, {"TOPTEN_TODAY=2026-12-22"}, {{"CALLERS.LOG", distinct_callers(10000)}}});
}

// Far past 64 KiB and the DOS program's reading blocks: about 3 MiB.
TEST(DosTopten, ALogOfSeveralMiBListsAsOnLinux)
{
    std::string log = busy_board(110000);
    ASSERT_GT(log.size(), 3000000u);
    expect_same_as_linux({{"c10", "240"}, {"TOPTEN_TODAY=2026-12-22"}, {{"CALLERS.LOG", log}}}, 110);
}

// Lines that cannot be read amid calls, each reported where it stands;
// the callers left out named in TOPTEN.EXC here, or beside the log.
TEST(DosTopten, UnreadableLinesAndTheExclusionFilesPlacesAsOnLinux)
{
    std::string log = busy_board(5000);
    std::string mixed;
    std::mt19937 random(7);
    static const char* const bad[] = {"12/21/2026 Nora Vale\r\n", "2026-12-21\r\n", "2026-12-21 25:00 Otto\r\n",
                                      "2026-02-30 Peg\r\n", "2026-12-21 Sal\x01Tide\r\n", "\xC2\x9B" "2J Ben\r\n"};
    for (std::size_t at = 0; at < log.size();) {
        std::size_t end = log.find('\n', at) + 1;
        mixed += log.substr(at, end - at);
        if (random() % 50 == 0)
            mixed += bad[random() % 6];
        at = end;
    }
    mixed += std::string(1500, 'x') + "\r\n";
    const std::string excluded = "nora vale\r\n  OTTO BRISK \r\n";
    struct Case {
        const char* what;
        std::vector<std::string> environment;
        ListerFiles files;
    };
    const Case cases[] = {
        {"TOPTEN.EXC here", {}, {{"CALLERS.LOG", mixed}, {"TOPTEN.EXC", excluded}}},
        {"TOPTEN.EXC beside the log", {"TOPTEN_LOG=..\\BBS\\CALLERS.LOG"},
         {{"../BBS/CALLERS.LOG", mixed}, {"../BBS/TOPTEN.EXC", excluded}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> environment = c.environment;
        environment.push_back("TOPTEN_TODAY=2026-12-22");
        ListerRun run{{"c10", "240"}, environment, c.files};
        DosBoard board;
        ListerResult dos = run_topten_com(board, run);
        EXPECT_EQ(dos.status, 0) << dos.errors;
        EXPECT_EQ(dos.output.find("NORA VALE"), std::string::npos);
        EXPECT_EQ(dos.output.find("OTTO BRISK"), std::string::npos);
        // The Linux run names the log with slashes.
        for (std::string& setting : run.environment)
            for (char& ch : setting)
                ch = ch == '\\' ? '/' : ch;
        ListerResult linux_run = run_topten_linux(run);
        std::string errors = linux_run.errors;
        for (std::size_t at = 0; (at = errors.find("../BBS/", at)) != std::string::npos;)
            errors.replace(at, 7, "..\\BBS\\");
        EXPECT_EQ(dos.output, linux_run.output);
        EXPECT_EQ(dos.errors, errors);
        EXPECT_GE(std::count(errors.begin(), errors.end(), '\n'), 10) << errors;
    }
}

// The loader leaves too little memory for 10,000 callers, but enough for
// 2,000: the one run says so and lists nothing, the other lists.
TEST(DosTopten, TooLittleMemoryForTheCallersIsAFailure)
{
    struct Case {
        int callers;
        bool enough;
    };
    for (Case c : {Case{10000, false}, Case{2000, true}}) {
        SCOPED_TRACE(c.callers);
        ListerRun run{{"c10", "0"}, {"TOPTEN_TODAY=2026-12-22"}, {{"CALLERS.LOG", distinct_callers(c.callers)}},
                      "/M3800"};
        DosBoard board;
        ListerResult dos = run_topten_com(board, run);
        if (c.enough) {
            ListerResult linux_run = run_topten_linux(run);
            EXPECT_EQ(dos.status, 0) << dos.errors;
            EXPECT_EQ(dos.output, linux_run.output);
            EXPECT_EQ(dos.errors, "");
        } else {
            EXPECT_EQ(dos.status, 1);
            EXPECT_EQ(dos.output, "");
            EXPECT_EQ(dos.errors, "topten: out of memory\n");
        }
    }
}

// The deepest chain of calls topten makes: a declared format of 64 parts,
// the most it takes, 61 of them {NAME} and {*}, each matched a level below
// the one before. It fits the stack, and lists as on Linux.
TEST(DosTopten, TheDeepestFormatListsAsOnLinux)
{
    std::string format = "{D}{M}{YYYY}{NAME}";
    for (int i = 0; i < 60; ++i)
        format += "{*}";
    std::string words;
    for (int i = 0; i < 70; ++i)
        words += " w" + std::to_string(i);
    ListerRun run{{"c10", "240"}, {"TOPTEN_TODAY=2026-12-22"},
                  {{"CALLERS.LOG", "01122026Nora Vale" + words + "\r\n02122026Otto" + words + "\r\n"},
                   {"TOPTEN.CFG", "FORMAT=" + format + "\r\n"}}};
    DosBoard board;
    ListerResult dos = run_topten_com(board, run);
    ListerResult linux_run = run_topten_linux(run);
    EXPECT_EQ(linux_run.status, 0) << linux_run.errors;
    EXPECT_NE(linux_run.output.find("1.           1    OTTO W0 W1 W2"), std::string::npos) << linux_run.output;
    EXPECT_EQ(dos.status, linux_run.status);
    EXPECT_EQ(dos.output, linux_run.output);
    EXPECT_EQ(dos.errors, linux_run.errors);
}

// A stack that ran past its room: TOPTEN.COM built with 2 KB of stack
// above its guard (and room below for it to run over into, so that the run
// goes on to its check). Reading a log takes more: a message, exit code 1
// and no listing. Its version takes less, and is given.
TEST(DosTopten, AStackThatRanPastItsRoomGivesNoListing)
{
    const ListerFiles files = {{"CALLERS.LOG", busy_board(300)}};
    DosBoard board;
    ListerRun run{{"c10", "240"}, {"TOPTEN_TODAY=2026-12-22"}, files, "", TOPTEN_SMALL_STACK_COM};
    ListerResult small = run_topten_com(board, run);
    EXPECT_EQ(small.status, 1);
    EXPECT_EQ(small.output, "");
    EXPECT_EQ(small.errors, "topten: internal error: stack overflow\n");

    DosBoard version_board;
    ListerResult version = run_topten_com(version_board, {{"--version"}, {}, {}, "", TOPTEN_SMALL_STACK_COM});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.errors, "");
    EXPECT_EQ(version.output, run_topten_linux({{"--version"}, {}, {}}).output);

    // TOPTEN.COM itself has the room.
    DosBoard full_board;
    ListerResult full = run_topten_com(full_board, {{"c10", "240"}, {"TOPTEN_TODAY=2026-12-22"}, files});
    EXPECT_EQ(full.status, 0) << full.errors;
    EXPECT_EQ(full.output, run_topten_linux({{"c10", "240"}, {"TOPTEN_TODAY=2026-12-22"}, files}).output);
}

// The log's third read fails: refused with a disk's error, or through a
// critical error that the program's own handler takes (no "Abort, Retry,
// Fail?"). A message, exit code 1 and no listing.
TEST(DosTopten, AReadThatFailsPartwayIsAFailure)
{
    struct Case {
        const char* loader_option;
        std::string error;
    };
    const Case cases[] = {
        {"/F3F:3:1E=CALLERS.LOG", "topten: cannot read CALLERS.LOG: Input/output error\n"},
        {"/C3F:3:0C=CALLERS.LOG", "topten: cannot read CALLERS.LOG: Input/output error\n"},
        {"/C3F:3:02=CALLERS.LOG", "topten: cannot read CALLERS.LOG: No medium found\n"},
    };
    std::string log = busy_board(3000);
    ASSERT_GT(log.size(), 3 * 16384u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loader_option);
        DosBoard board;
        ListerResult dos =
            run_topten_com(board, {{"c10", "240"}, {"TOPTEN_TODAY=2026-12-22"}, {{"CALLERS.LOG", log}}, c.loader_option});
        EXPECT_EQ(dos.status, 1);
        EXPECT_EQ(dos.output, "");
        EXPECT_EQ(dos.errors, c.error);
        // The read did fail where it was meant to.
        EXPECT_EQ(board.loader_log("C:\\L\\LOADER.LOG").calls_of(0x3F).size(), 3u);
    }
}

}  // namespace
}  // namespace rostrum::dos
