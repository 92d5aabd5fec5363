// ROSTRUM.EXE on a console: wine's, drawn in tmux, read back from the
// console buffer by the tests' runner after the run, keys typed into the
// console input.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <unistd.h>

#include "cases/listing_cases.h"
#include "common/waiting.h"
#include "fault_calls.h"
#include "wine_board.h"

namespace rostrum::windows_tests {
namespace {

// The banner's row: the line without its CR LF.
const std::string banner = cases::banner_line().substr(0, cases::banner_line().size() - 2);

bool have_tmux()
{
    return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

// The rows with their call site masked, the blank rows at the bottom cut.
std::vector<std::string> shown(std::vector<std::string> rows)
{
    while (!rows.empty() && rows.back().empty())
        rows.pop_back();
    for (std::string& row : rows) {
        std::size_t at = row.find(" at address ");
        if (at != std::string::npos && row.size() >= at + 21)
            row.replace(at + 12, 9, "SSSS:OOOO");
    }
    return rows;
}

TEST(Console, ACompleteRunClearsTheScreenShowsTheBannerAndPutsTheCursorBack)
{
    if (!have_tmux())
        GTEST_SKIP() << "tmux is missing";
    WineBoard board;
    board.lister_writes(cases::sample_listing());
    Screen screen = board.run_on_console({});
    EXPECT_EQ(screen.status, 0);
    EXPECT_EQ(shown(screen.rows), std::vector<std::string>{banner}) << "nothing else is left";
    EXPECT_EQ(screen.cursor.substr(0, 21), "cursor 0,1 visible 1 ") << screen.cursor;
    EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
}

TEST(Console, AReportWaitsForAKeyAfterTheKeysTypedBeforeAndAShiftKeyAlone)
{
    if (!have_tmux())
        GTEST_SKIP() << "tmux is missing";
    // A key typed while the lister runs is thrown away; a shift key alone
    // is not a key; the next one ends the wait.
    WineBoard board;
    board.lister_holds();
    Screen screen = board.run_on_console({"-k", "lister:x", "-k", "prompt:^", "-k", "1000:y"});
    EXPECT_EQ(screen.status, 1);
    EXPECT_FALSE(screen.ended_early) << "the run waited for the last key";
    std::vector<std::string> expected = {
        banner, "", "Input past end of file in module ROSTRUM  at address SSSS:OOOO", "",
        "Hit any key to return to system"};
    EXPECT_EQ(shown(screen.rows), expected);
    EXPECT_EQ(screen.cursor.substr(0, 21), "cursor 0,5 visible 1 ") << screen.cursor;
}

TEST(Console, TheListerSeesTheCursorAndTheEndPutsBackTheShapeFound)
{
    if (!have_tmux())
        GTEST_SKIP() << "tmux is missing";
    WineBoard board;
    board.lister_writes(cases::sample_listing());
    Screen screen = board.run_on_console({"-h"});
    EXPECT_EQ(screen.status, 0);
    EXPECT_EQ(board.lister_cursor(), "visible 1 size 50");
    EXPECT_EQ(screen.cursor, "cursor 0,1 visible 0 size 50");
}

TEST(Console, TheFirstKeyEndsTheWait)
{
    if (!have_tmux())
        GTEST_SKIP() << "tmux is missing";
    WineBoard board;
    // A run that took no key would wait for ever: a long time for the end
    // costs nothing, and a loaded machine cannot outrun it.
    Screen screen = board.run_on_console({"-k", "prompt:x", "-k", "30000:"});
    EXPECT_EQ(screen.status, 1);
    EXPECT_TRUE(screen.ended_early) << "the run ended on the first key";
    EXPECT_EQ(screen.input_left, 0) << "the key's release is taken too";
}

TEST(Console, TheKeyWaitKeepsNoOtherRunOut)
{
    if (!have_tmux())
        GTEST_SKIP() << "tmux is missing";
    WineBoard board;
    Result second;
    Screen screen = board.run_on_console({}, {}, [&](const Terminal& terminal) {
        // The prompt comes just before the key wait lets the lock go.
        if (terminal.wait_for("Hit any key to return to system") &&
            test_files::eventually([&] { return !board.exists("ROSTRUM.LCK"); }, "the lock to go")) {
            WineRun other;
            other.name = "second";
            second = board.run(other);
        }
        terminal.send_keys("x");
    });
    EXPECT_EQ(screen.status, 1);
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.output.find(report_line("Input past end of file")), std::string::npos)
        << second.output;
}

TEST(Console, CtrlCTypedAtThePromptIsNoKey)
{
    // (Wine's console takes a Ctrl-C from the terminal only while a program
    // reads the console input, which the stand-in lister does not.)
    if (!have_tmux())
        GTEST_SKIP() << "tmux is missing";
    WineBoard board;
    bool prompt_shown = false, waited_after_ctrl_c = false;
    // The runner says when the program, past the pause and the flush before
    // the key wait, reads the console input.
    std::string reading = board.root() + "/reading";
    Screen screen = board.run_on_console(
        {"-k", "prompt:", "-t", WineBoard::windows_path(reading)}, {}, [&](const Terminal& terminal) {
        prompt_shown = terminal.wait_for("Hit any key to return to system") &&
                       test_files::eventually([&] { return access(reading.c_str(), F_OK) == 0; },
                                              "the program to read the console input");
        terminal.send_keys("C-c");
        // Nothing to wait for: the run must still be there a while later.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        waited_after_ctrl_c = !terminal.run_ended();
        terminal.send_keys("x");
    });
    EXPECT_TRUE(prompt_shown);
    EXPECT_TRUE(waited_after_ctrl_c) << "Ctrl-C neither ended the run nor its key wait";
    EXPECT_EQ(screen.status, 1);
    ASSERT_GE(screen.rows.size(), 3u);
    EXPECT_EQ(shown(screen.rows)[2], "Input past end of file in module ROSTRUM  at address SSSS:OOOO");
}

const std::string complaint = "topten: cannot read CALLERS.LOG: The system cannot find the file specified";

TEST(Console, AFailingListersComplaintStandsAfterTheBannerAboveTheReport)
{
    if (!have_tmux())
        GTEST_SKIP() << "tmux is missing";
    WineBoard board;
    board.lister_complains(complaint);
    Screen screen = board.run_on_console({"-k", "prompt:x"});
    EXPECT_EQ(screen.status, 1);
    std::vector<std::string> expected = {
        banner, complaint, "", "Input past end of file in module ROSTRUM  at address SSSS:OOOO", "",
        "Hit any key to return to system"};
    EXPECT_EQ(shown(screen.rows), expected);
    EXPECT_EQ(board.names(), std::vector<std::string>{"TOPTEN.TXT"});
}

TEST(Console, AGoodNightsComplaintFollowsTheBannerAndLeavesNoFile)
{
    if (!have_tmux())
        GTEST_SKIP() << "tmux is missing";
    WineBoard board;
    board.lister_writes(cases::sample_listing());
    board.lister_complains(complaint);
    Screen screen = board.run_on_console({});
    EXPECT_EQ(screen.status, 0);
    EXPECT_EQ(shown(screen.rows), (std::vector<std::string>{banner, complaint}));
    EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
    EXPECT_EQ(board.names(), std::vector<std::string>{"TOPTEN.TXT"});
}

// The calls, by name, of a run on the console of the tests' build.
std::vector<std::string> calls_on_the_console(const WineBoard& board)
{
    std::string list = board.root() + "/calls";
    WineRun run;
    run.program = ROSTRUM_FAULTS_EXE;
    run.environment = {"ROSTRUM_CALLS=" + WineBoard::windows_path(list)};
    Screen screen = board.run_on_console({}, run);
    EXPECT_EQ(screen.status, 0);
    return call_names(cases::read_file(list));
}

TEST(Console, ARunEndedWhileItKeepsTheComplaintLeavesAFileTheNextRunRemoves)
{
    if (!have_tmux())
        GTEST_SKIP() << "tmux is missing";
    // The complaint's file is made just before the lister starts and goes
    // after the banner, before the listing is opened, the next file opened
    // after the complaint's own.
    std::vector<std::string> calls;
    {
        WineBoard reference;
        reference.lister_writes(cases::sample_listing());
        reference.lister_complains(complaint);
        calls = calls_on_the_console(reference);
    }
    auto after = [&](std::size_t from, const char* name) {
        return static_cast<std::size_t>(std::find(calls.begin() + static_cast<long>(from), calls.end(), name) -
                                        calls.begin());
    };
    const std::size_t lister = after(0, "CreateProcessW");
    const std::size_t listing = after(after(lister, "CreateFileW") + 1, "CreateFileW");
    ASSERT_LT(listing, calls.size()) << "the lister, the complaint read again, the listing";
    for (std::size_t n = lister + 1; n <= listing + 1; ++n) {
        SCOPED_TRACE("ended before call " + std::to_string(n) + " " + calls[n - 1]);
        WineBoard board;
        board.lister_writes(cases::sample_listing());
        board.lister_complains(complaint);
        WineRun ended;
        ended.program = ROSTRUM_FAULTS_EXE;
        ended.environment = {"ROSTRUM_KILL=" + std::to_string(n)};
        Screen screen = board.run_on_console({}, ended);
        EXPECT_NE(screen.status, 0);
        ASSERT_TRUE(test_files::eventually([&] { return !board.exists("ROSTRUM.LCK"); }, "the lock to go"));
        if (n <= listing) {
            EXPECT_TRUE(board.exists("ROSTRUM0.TMP")) << "the complaint's file";
        }
        Result next = board.run();
        EXPECT_EQ(next.status, 0) << next.output << next.errors;
        EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
        EXPECT_EQ(board.names(), std::vector<std::string>{"TOPTEN.TXT"});
    }
}

}  // namespace
}  // namespace rostrum::windows_tests
