// The harness itself: what a run under wine leaves running (a held
// stand-in lister, its interpreter, the program) goes with its board, so
// that a failed test leaves nothing waiting behind it for wine's server.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "cases/listing_cases.h"
#include "common/waiting.h"
#include "wine_board.h"

namespace rostrum::windows_tests {
namespace {

TEST(WineHarness, AHeldListerGoesWithItsBoard)
{
    struct Case {
        const char* what;
        bool program_killed;  // the lister and its interpreter are left orphans
    };
    for (const Case& c : {Case{"the program still waiting for it", false}, Case{"its program killed", true}}) {
        SCOPED_TRACE(c.what);
        auto board = std::make_unique<WineBoard>();
        board->lister_writes(cases::sample_listing());
        board->lister_holds();  // and never let go by the test
        WineRun run;
        pid_t program = board->start(run);
        ASSERT_TRUE(test_files::eventually([&] { return !board->lister_command_line().empty(); },
                                           "the held lister to start"));
        std::vector<pid_t> processes = processes_in(board->directory());
        EXPECT_GE(processes.size(), 2u) << "the program, its interpreter and the lister";
        if (c.program_killed) {
            kill(program, SIGKILL);
            EXPECT_EQ(board->wait(program, run).status, 128 + SIGKILL);
        }
        std::string root = board->root();
        board.reset();
        for (pid_t process : processes)
            EXPECT_TRUE(ended(process)) << "process " << process << " outlived its board";
        struct stat status;
        EXPECT_NE(stat(root.c_str(), &status), 0) << "the board's directory is left";
    }
}

}  // namespace
}  // namespace rostrum::windows_tests
