// What a run ended from outside leaves (Task Scheduler's time limit ends
// a program with TerminateProcess, and nothing of it runs after that): its
// temporary file beside TOPTEN.TXT, under the name every platform gives
// it, which the next run removes while it holds the lock. Nothing but a
// regular file of that name is touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

#include "cases/listing_cases.h"
#include "common/waiting.h"
#include "fault_calls.h"
#include "wine_board.h"

namespace rostrum::windows_tests {
namespace {

using Names = std::vector<std::string>;

const std::string bulletin = fixture("bulletin_mud_flats.bin");

TEST(StaleFiles, WhatEarlierRunsLeftIsRemovedAndNothingElse)
{
    WineBoard board;
    board.lister_writes(cases::sample_listing());
    board.write("ROSTRUM0.TMP", "half a bulletin");
    board.write("ROSTRUM9.TMP", "a complaint");
    ASSERT_EQ(mkdir((board.directory() + "/ROSTRUM4.TMP").c_str(), 0777), 0);
    const Names others = {"ROSTRUM.TMP", "rostrum5.tmp", "ROSTRUM10.TMP", "ROSTRUMX.TMP",
                          "ROSTRUM7.TXT", "rostrum-4242-0.tmp"};
    for (const std::string& name : others)
        board.write(name, "the sysop's");
    Result result = board.run();
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(board.read("TOPTEN.TXT"), bulletin);
    Names expected = others;
    expected.insert(expected.end(), {"ROSTRUM4.TMP", "TOPTEN.TXT"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(board.names(), expected);
    for (const std::string& name : others)
        EXPECT_EQ(board.read(name), "the sysop's") << name;
}

bool wait_until_gone(const WineBoard& board, const std::string& name)
{
    return test_files::eventually([&] { return !board.exists(name); }, name + " to go");
}

TEST(StaleFiles, ARunEndedAtAnyCallLeavesWhatTheNextRunRemoves)
{
    std::vector<std::string> calls = calls_of_a_complete_run();
    ASSERT_NE(std::find(calls.begin(), calls.end(), "FlushFileBuffers"), calls.end());
    for (std::size_t n = 1; n <= calls.size(); ++n) {
        SCOPED_TRACE("ended before call " + std::to_string(n) + " " + calls[n - 1]);
        WineBoard board;
        board.lister_writes(cases::sample_listing());
        WineRun ended;
        ended.program = ROSTRUM_FAULTS_EXE;
        ended.environment = {"ROSTRUM_KILL=" + std::to_string(n)};
        ended.name = "ended";
        Result result = board.run(ended);
        EXPECT_NE(result.status, 0);
        // The system deletes the lock file once the ended process is gone.
        ASSERT_TRUE(wait_until_gone(board, "ROSTRUM.LCK"));
        // Its temporary file, under its name, with the bulletin written.
        if (calls[n - 1] == "FlushFileBuffers") {
            EXPECT_EQ(board.names(), (Names{"ROSTRUM0.TMP", "TOPTEN.TXT"}));
            EXPECT_EQ(board.read("ROSTRUM0.TMP"), bulletin);
        }
        Result next = board.run();
        EXPECT_EQ(next.status, 0) << next.output << next.errors;
        EXPECT_EQ(board.read("TOPTEN.TXT"), bulletin);
        EXPECT_EQ(board.names(), Names{"TOPTEN.TXT"});
    }
}

}  // namespace
}  // namespace rostrum::windows_tests
