// Starting the command interpreter: why it could not be started reaches
// the report, and the interpreter gets the signals as the program found
// them, not as the program holds them during its run.
#include <gtest/gtest.h>

#include <climits>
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

// A COMSPEC too long for a path (PATH_MAX bytes with its NUL) is refused
// before anything runs; one byte shorter, the same interpreter runs.
TEST(Interpreter, ANameTooLongForAPathIsRefused)
{
    struct Case {
        std::size_t length;
        int status;
        std::string output;
    };
    const Case cases[] = {
        {PATH_MAX - 1, 0, banner_line()},
        {PATH_MAX, 1, expected_output("Illegal function call", false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        Board board;
        board.lister_writes(fixture("listing_sample.txt"));
        Options options;
        options.environment = {"COMSPEC=" + std::string(c.length - 6, '/') + "bin/sh"};
        Result result = run(board, options);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(without_address(result.output), c.output);
        EXPECT_EQ(board.names(), c.status == 0 ? std::vector<std::string>{"TOPTEN.TXT"}
                                               : std::vector<std::string>{});
    }
}

// The user-mode emulator of this machine's own kind of processor, whose
// vfork is a plain fork: the child no longer shares the program's memory.
// Empty when there is none.
std::string plain_fork_emulator()
{
#if defined(__x86_64__)
    const std::string machine = "x86_64";
#elif defined(__aarch64__)
    const std::string machine = "aarch64";
#elif defined(__i386__)
    const std::string machine = "i386";
#else
    const std::string machine;
#endif
    if (machine.empty())
        return "";
    std::string path = output_of("command -v qemu-" + machine + "-static || command -v qemu-" +
                                 machine + " 2>/dev/null");
    return path.substr(0, path.find('\n'));
}

// Why the interpreter could not be started reaches the program even where
// the child of vfork is a process of its own: an interpreter that is not
// there must not read as one that ran (the run would go on and replace the
// bulletin with an empty panel).
TEST(Interpreter, ARefusalIsSeenWhereVforkIsAPlainFork)
{
#ifdef ROSTRUM_SANITIZED
    GTEST_SKIP() << "a sanitized program does not run under qemu-user";
#endif
    std::string emulator = plain_fork_emulator();
    if (emulator.empty())
        GTEST_SKIP() << "needs qemu-user (qemu-user-static) to run the program with a plain fork";
    struct Case {
        const char* what;
        std::string interpreter;  // under the board's bin folder
        std::string content;      // "" for none made
        int mode;
    };
    const Case cases[] = {
        {"missing", "missing", "", 0},
        {"not executable", "plain", "#!/bin/sh\n", 0644},
        {"not a program", "garbage", "not a program at all\n", 0755},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Board board;
        board.lister_writes(fixture("listing_sample.txt"));
        board.write("TOPTEN.TXT", "last night's bulletin\r\n");
        if (!c.content.empty())
            board.write("../bin/" + c.interpreter, c.content, c.mode);
        Options options;
        options.wrapper = {emulator};
        options.environment = {"COMSPEC=" + board.bin() + "/" + c.interpreter};
        Result result = run(board, options);
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(result.output.starts_with("\r\nIllegal function call in module ROSTRUM  at address "))
            << result.output;
        EXPECT_EQ(board.read("TOPTEN.TXT"), "last night's bulletin\r\n");
        EXPECT_EQ(board.names(), std::vector<std::string>{"TOPTEN.TXT"});
    }
    // And an interpreter that starts is seen to have started.
    Board board;
    board.lister_writes(fixture("listing_sample.txt"));
    Options options;
    options.wrapper = {emulator};
    Result result = run(board, options);
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output, banner_line());
    EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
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
