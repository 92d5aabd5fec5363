// Starting the command interpreter: why it could not be started reaches
// the report, and the interpreter gets the signals as the program found
// them, not as the program holds them during its run.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "harness.h"

namespace rostrum::e2e {
namespace {

struct StartFailure {
    const char* error;  // what the system answers the interpreter's start
    const char* message;
};

TEST(Interpreter, WhyItCouldNotBeStartedDecidesTheReport)
{
    if (!have_strace())
        GTEST_SKIP() << "needs strace to make the system refuse the start";
    const StartFailure cases[] = {
        {"ENOMEM", "Out of memory"},
        {"EAGAIN", "Out of memory"},
        {"ENOENT", "Illegal function call"},
        {"E2BIG", "Illegal function call"},
    };
    for (const StartFailure& failure : cases) {
        SCOPED_TRACE(failure.error);
        Board board;
        board.lister_writes(fixture("listing_sample.txt"));
        board.write("../bin/interpreter", "#!/bin/sh\nexec /bin/sh \"$@\"\n", 0755);
        std::string interpreter = board.bin() + "/interpreter";
        // Only the start of that interpreter fails, in the program's child.
        Options options = traced({"-f", "-o", "/dev/null", "-P", interpreter, "-e", "trace=execve", "-e",
                                  std::string("inject=execve:error=") + failure.error});
        options.environment = {"COMSPEC=" + interpreter};
        Result result = run(board, options);
        EXPECT_EQ(result.status, 1);
        // Before the clear: no banner.
        EXPECT_TRUE(result.output.starts_with("\r\n" + std::string(failure.message) +
                                              " in module ROSTRUM  at address "))
            << result.output;
        EXPECT_EQ(board.names(), std::vector<std::string>{});
    }
}

// The signal lines of /proc/self/status of a program the shell starts.
const std::string signal_lines = "grep -E '^Sig(Blk|Ign)' /proc/self/status";

TEST(Interpreter, GetsTheSignalsAsTheProgramFoundThem)
{
    // Nothing ignored beyond what the test runs with, and Ctrl-C, Ctrl-\,
    // SIGTERM and SIGHUP ignored (as under nohup): the program changes
    // them all for its run, and blocks every signal while it starts the
    // interpreter.
    for (const char* ignoring : {"", "trap '' INT QUIT TERM HUP;"}) {
        SCOPED_TRACE(ignoring);
        Board board;
        board.lister(signal_lines + " > ../seen; cat '" + std::string(ROSTRUM_FIXTURES) +
                     "/listing_sample.txt'");
        Options options;
        options.wrapper = {"/bin/sh", "-c",
                           std::string(ignoring) + signal_lines + " > ../found; exec \"$0\" \"$@\""};
        Result result = run(board, options);
        EXPECT_EQ(result.status, 0);
        std::string found = board.read("../found");
        ASSERT_NE(found, "");
        EXPECT_EQ(board.read("../seen"), found);
        EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
    }
}

}  // namespace
}  // namespace rostrum::e2e
