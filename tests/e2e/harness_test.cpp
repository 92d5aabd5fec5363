// The harness itself: what a run leaves running goes with its board, so
// that a failed test leaves no stand-in lister waiting behind it.
#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "common/processes.h"
#include "harness.h"

namespace rostrum::e2e {
namespace {

// Whether the process is still there and not a zombie.
bool running(pid_t process)
{
    std::string stat = test_files::read_file("/proc/" + std::to_string(process) + "/stat");
    std::size_t name_end = stat.rfind(") ");
    return name_end != std::string::npos && stat[name_end + 2] != 'Z' && stat[name_end + 2] != 'X';
}

TEST(Harness, AHeldListerGoesWithItsBoard)
{
    struct Case {
        const char* what;
        bool program_killed;  // the lister is left an orphan
    };
    for (const Case& c : {Case{"the program still waiting for it", false}, Case{"its program killed", true}}) {
        SCOPED_TRACE(c.what);
        if (c.program_killed && !test_processes::adopt_orphans()) {
            std::cout << "Not checked here, " << c.what << ": an orphaned lister cannot be adopted under "
                      << emulator() << ", and is left to its own bound\n";
            continue;
        }
        auto board = std::make_unique<Board>();
        board->lister("echo $$ > ../lister.pid; " + Board::held_until("../go"));
        pid_t program = start(*board, {});
        ASSERT_TRUE(eventually([&] { return !board->read("../lister.pid").empty(); }, "the lister to start"));
        pid_t lister = static_cast<pid_t>(std::stol(board->read("../lister.pid")));
        if (c.program_killed) {
            kill(program, SIGKILL);
            EXPECT_EQ(wait(*board, program).status, 128 + SIGKILL);
        }
        EXPECT_TRUE(running(lister));
        std::string root = board->directory() + "/..";
        board.reset();
        EXPECT_FALSE(running(lister)) << "the lister outlived its board";
        EXPECT_FALSE(running(program));
        struct stat status;
        EXPECT_NE(stat(root.c_str(), &status), 0) << "the board's directory is left";
    }
}

}  // namespace
}  // namespace rostrum::e2e
