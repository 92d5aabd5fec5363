// Every fallible system call of a complete run failed in turn, with each of
// the errors that matter: the run ends with status 1 and a report, or
// completes where the failure may not stop it (the lock, the listing of what
// earlier runs left, a rename refused for a moment, which is tried again);
// TOPTEN.TXT is yesterday's bulletin, the whole listing or the whole new
// bulletin, as far as the run got, and no temporary file is left.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <chrono>
#include <thread>

#include "cases/listing_cases.h"
#include "common/waiting.h"
#include "fault_calls.h"
#include "wine_board.h"

namespace rostrum::windows_tests {
namespace {

const std::string banner_line = cases::banner_line();
const std::string yesterdays_bulletin = "yesterday's bulletin\r\n";

class FaultSweep : public ::testing::TestWithParam<unsigned> {};

TEST_P(FaultSweep, EveryCallFailedInTurnLeavesAWholeFileAndNoTemporaryOne)
{
    const unsigned error = GetParam();
    std::vector<std::string> calls = calls_of_a_complete_run();
    ASSERT_GE(calls.size(), 10u) << "the lock, the interpreter, the listing and the bulletin";
    ASSERT_EQ(calls.front(), "CreateFileW") << "the lock first";
    ASSERT_EQ(calls.back(), "MoveFileExW") << "the bulletin put in place last";
    const std::size_t lister_call = static_cast<std::size_t>(
        std::find(calls.begin(), calls.end(), "CreateProcessW") - calls.begin()) + 1;
    const std::string bulletin = fixture("bulletin_mud_flats.bin");
    auto goes_on = [&](std::size_t n) {
        const std::string& call = calls[n - 1];
        return n == 1 || call == "FindFirstFileW" ||
               (call == "MoveFileExW" && (error == 5 || error == 32));
    };

    for (std::size_t n = 1; n <= calls.size(); ++n) {
        SCOPED_TRACE("call " + std::to_string(n) + " " + calls[n - 1] + " failed with " +
                     std::to_string(error));
        WineBoard board;
        board.lister_writes(cases::sample_listing());
        board.write("TOPTEN.TXT", yesterdays_bulletin);
        WineRun run;
        run.program = ROSTRUM_FAULTS_EXE;
        run.environment = {"ROSTRUM_FAIL=" + std::to_string(n) + ":" + std::to_string(error)};
        Result result = board.run(run);
        std::string left = board.read("TOPTEN.TXT");
        EXPECT_EQ(board.names(), std::vector<std::string>{"TOPTEN.TXT"});
        if (result.status == 0) {
            EXPECT_TRUE(goes_on(n)) << "only a failure that may not stop the run lets it go on";
            EXPECT_EQ(left, bulletin);
            EXPECT_EQ(result.output, banner_line);
            continue;
        }
        EXPECT_FALSE(goes_on(n) && n != 1) << result.output;
        EXPECT_EQ(result.status, 1) << result.output;
        EXPECT_NE(result.output.find(" in module ROSTRUM  at address "), std::string::npos)
            << result.output;
        // The last call puts the bulletin in place: any failure leaves what
        // was there before, yesterday's bulletin until the lister has run,
        // then the lister's listing.
        bool lister_ran = n > lister_call;
        EXPECT_EQ(left, lister_ran ? cases::sample_listing() : yesterdays_bulletin);
        if (n == 1) {
            EXPECT_TRUE(error == 32 || error == 33) << "a lock held elsewhere, and only that, ends it";
            EXPECT_EQ(result.output.find(report_line("Permission denied")), 2u) << result.output;
            EXPECT_EQ(left, yesterdays_bulletin) << "before the lister";
        }
    }
}

// The board directory holds only TOPTEN.TXT: the lock file goes with the
// ended process's handles, a moment after it has ended.
bool only_topten_is_left(const WineBoard& board)
{
    auto nothing_else = [&] {
        std::vector<std::string> names = board.names();
        return std::all_of(names.begin(), names.end(), [](const std::string& name) { return name == "TOPTEN.TXT"; });
    };
    return test_files::eventually(nothing_else, "every file but TOPTEN.TXT to go from the board directory") &&
           board.names() == std::vector<std::string>{"TOPTEN.TXT"};
}

std::string names_in(const WineBoard& board)
{
    std::string names;
    for (const std::string& name : board.names())
        names += name + " ";
    return names;
}

// A run of the fault plan's build with a console event sent before one of
// its calls, on a board of its own.
struct EventRun {
    std::string what;
    std::unique_ptr<WineBoard> board = std::make_unique<WineBoard>();
    WineRun run;
    pid_t child = -1;
};

// Runs them all, a few at a time side by side, and checks each one's result
// as it ends.
void run_side_by_side(std::vector<EventRun>& runs, const std::function<void(EventRun&, const Result&)>& check)
{
    constexpr std::size_t at_once = 6;
    for (std::size_t first = 0; first < runs.size(); first += at_once) {
        std::size_t end = std::min(runs.size(), first + at_once);
        for (std::size_t i = first; i < end; ++i)
            runs[i].child = runs[i].board->start(runs[i].run);
        for (std::size_t i = first; i < end; ++i) {
            SCOPED_TRACE(runs[i].what);
            check(runs[i], runs[i].board->wait(runs[i].child, runs[i].run));
        }
    }
}

EventRun event_run(std::size_t call, const std::string& call_name, unsigned event)
{
    EventRun event_run;
    event_run.what = "event " + std::to_string(event) + " before call " + std::to_string(call) + " " + call_name;
    event_run.board->lister_writes(cases::sample_listing());
    event_run.run.program = ROSTRUM_FAULTS_EXE;
    event_run.run.environment = {"ROSTRUM_EVENT=" + std::to_string(call) + ":" + std::to_string(event)};
    event_run.run.name = "-" + std::to_string(call);
    return event_run;
}

// A close, logoff or shutdown of the console at any point after the lister
// has run: the process ends as the system ends it, the listing stays whole,
// and the temporary file goes, also while it is open for the bulletin.
TEST(ConsoleEvents, AnEndingEventAtAnyCallLeavesTheListingAndNoTemporaryFile)
{
    std::vector<std::string> calls = calls_of_a_complete_run();
    const std::size_t lister_call = static_cast<std::size_t>(
        std::find(calls.begin(), calls.end(), "CreateProcessW") - calls.begin()) + 1;
    ASSERT_LT(lister_call, calls.size());
    const unsigned status_of_an_ended_console = 0xC000013A & 0xFF;  // STATUS_CONTROL_C_EXIT
    std::vector<EventRun> runs;
    for (unsigned event : {2u, 5u, 6u}) {
        for (std::size_t n = lister_call + 1; n <= calls.size(); ++n) {
            if (event != 2 && calls[n - 1] != "WriteFile")
                continue;  // logoff and shutdown take the same path: once, mid-bulletin
            runs.push_back(event_run(n, calls[n - 1], event));
            runs.back().board->write("TOPTEN.TXT", yesterdays_bulletin);
        }
    }
    run_side_by_side(runs, [&](EventRun& run, const Result& result) {
        EXPECT_EQ(result.status, static_cast<int>(status_of_an_ended_console)) << result.output << result.errors;
        EXPECT_TRUE(only_topten_is_left(*run.board)) << names_in(*run.board);
        EXPECT_EQ(run.board->read("TOPTEN.TXT"), cases::sample_listing());
    });
}

// Ctrl-C and Ctrl-Break are the lister's business: at any call the run
// takes no notice and completes.
class IgnoredEvent : public ::testing::TestWithParam<unsigned> {};

TEST_P(IgnoredEvent, AtAnyCallTheRunCompletes)
{
    const unsigned event = GetParam();
    std::vector<std::string> calls = calls_of_a_complete_run();
    ASSERT_GE(calls.size(), 10u);
    const std::string bulletin = fixture("bulletin_mud_flats.bin");
    std::vector<EventRun> runs;
    for (std::size_t n = 1; n <= calls.size(); ++n)
        runs.push_back(event_run(n, calls[n - 1], event));
    run_side_by_side(runs, [&](EventRun& run, const Result& result) {
        EXPECT_EQ(result.status, 0) << result.output << result.errors;
        EXPECT_EQ(result.output, banner_line);
        EXPECT_EQ(run.board->read("TOPTEN.TXT"), bulletin);
        EXPECT_TRUE(only_topten_is_left(*run.board)) << names_in(*run.board);
    });
}

INSTANTIATE_TEST_SUITE_P(ConsoleEvents, IgnoredEvent, ::testing::Values(0u, 1u),
                         [](const auto& info) { return info.param == 0 ? "CtrlC" : "CtrlBreak"; });

INSTANTIATE_TEST_SUITE_P(Errors, FaultSweep, ::testing::Values(5u, 32u, 33u, 112u, 29u),
                         [](const auto& info) { return "Error" + std::to_string(info.param); });

}  // namespace
}  // namespace rostrum::windows_tests
