// Signals while the bulletin is written: whatever ends the program, no
// temporary file is left beside TOPTEN.TXT, which holds either the whole
// listing or the whole bulletin.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "harness.h"

namespace rostrum::e2e {
namespace {

using Names = std::vector<std::string>;

// Every signal whose default ends the process and that the program does
// not ignore.
const int ending_signals[] = {SIGTERM, SIGHUP, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF};

// The name of the bulletin's temporary file, once it is there.
std::string replacement_in(const Board& board)
{
    for (const std::string& name : board.names())
        if (name.starts_with(".rostrum-") && name.ends_with(".tmp"))
            return name;
    return "";
}

// Whether the process runs the built program (or the emulator that runs it).
bool runs_program(pid_t process)
{
    static const std::string program = [] {
        char* real = realpath(ROSTRUM_PROGRAM, nullptr);
        std::string path = real ? real : "";
        std::free(real);
        return path;
    }();
    char image[4096] = {};
    std::string link = "/proc/" + std::to_string(process) + "/exe";
    if (readlink(link.c_str(), image, sizeof image - 1) <= 0)
        return false;
    return image == program || (!emulator().empty() && image == emulator());
}

// The program that strace, started as `tracer`, runs: the child of strace
// that runs it (strace starts children of its own at first, to try out
// what the system can do); -1, and a failure of the test, when it never
// comes.
pid_t traced_program(pid_t tracer)
{
    std::string path = "/proc/" + std::to_string(tracer) + "/task/" + std::to_string(tracer) + "/children";
    pid_t program = -1;
    eventually(
        [&] {
            std::ifstream children(path);
            for (pid_t child = 0; children >> child;)
                if (runs_program(child))
                    return (program = child) > 0;
            return false;
        },
        "strace (process " + std::to_string(tracer) + ") to run the program");
    return program;
}

// Whether the process is stopped: by a signal, or by its tracer.
bool stopped(pid_t process)
{
    std::string stat;
    std::getline(std::ifstream("/proc/" + std::to_string(process) + "/stat"), stat);
    std::size_t name_end = stat.rfind(") ");
    return name_end != std::string::npos && (stat[name_end + 2] == 't' || stat[name_end + 2] == 'T');
}

// Strace options that stop the program (SIGSTOP, sent as it enters the
// call and taken as the call returns): at the first of the calls, or at the
// n-th. It stays stopped until the test continues it.
Options stopped_at(const std::string& calls, int n = 0)
{
    return traced({"-o", "/dev/null", "-e", "trace=" + calls, "-e",
                   "inject=" + calls + ":signal=SIGSTOP" + (n > 0 ? ":when=" + std::to_string(n) : "")});
}

// Waits until the program that strace runs is stopped, with the condition
// holding; gives the program, or -1.
pid_t program_stopped(pid_t tracer, const std::function<bool()>& condition, const std::string& what)
{
    pid_t program = traced_program(tracer);
    if (program <= 0 || !eventually([&] { return stopped(program) && condition(); }, what))
        return -1;
    return program;
}

TEST(Signals, AnEndingSignalWhileWritingLeavesTheListing)
{
    if (!have_strace())
        GTEST_SKIP() << "needs strace to hold the program while it writes the bulletin";
    // All at once: strace stops each program as it is about to flush the
    // bulletin, with the temporary file written and still open; it is
    // signalled there and continued.
    struct Signalled {
        int signal_number = 0;
        Board board;
        pid_t child = -1;
    };
    std::vector<std::unique_ptr<Signalled>> runs;
    for (int signal_number : ending_signals) {
        runs.push_back(std::make_unique<Signalled>());
        runs.back()->signal_number = signal_number;
        runs.back()->board.lister_writes(fixture("listing_sample.txt"));
        runs.back()->child = start(runs.back()->board, stopped_at("fdatasync"));
    }
    for (auto& run : runs) {
        SCOPED_TRACE(strsignal(run->signal_number));
        pid_t program = program_stopped(
            run->child, [&] { return !replacement_in(run->board).empty(); },
            "the program stopped before it flushes the bulletin's temporary file");
        if (program > 0)
            kill(program, run->signal_number);
    }
    for (auto& run : runs) {
        SCOPED_TRACE(strsignal(run->signal_number));
        Result result = continued_until_ended(run->board, run->child, patience_ms);
        EXPECT_EQ(result.status, 128 + run->signal_number);
        EXPECT_EQ(run->board.names(), Names{"TOPTEN.TXT"});
        EXPECT_EQ(run->board.read("TOPTEN.TXT"), fixture("listing_sample.txt"));
    }
}

// A signal right after the program created the temporary file, or put the
// bulletin in place: it holds the ending signals until it has noted which,
// so that it always knows whether there is a file to remove.
TEST(Signals, TerminationRightAfterTheTemporaryFileIsCreated)
{
    if (!have_strace())
        GTEST_SKIP() << "needs strace to stop the program right after it creates the file";
    Board board;
    board.lister_writes(fixture("listing_sample.txt"));
    // The openat that creates the temporary file: the only one of its name.
    int creation = call_number(board, "openat", ".rostrum-");
    ASSERT_GT(creation, 0);
    board.lister_writes(fixture("listing_sample.txt"));
    pid_t tracer = start(board, stopped_at("openat", creation));
    pid_t program = program_stopped(
        tracer, [&] { return !replacement_in(board).empty(); },
        "the program stopped right after it created the temporary file");
    ASSERT_GT(program, 0);
    kill(program, SIGTERM);
    Result result = continued_until_ended(board, tracer, patience_ms);
    EXPECT_EQ(result.status, 128 + SIGTERM);
    EXPECT_EQ(board.names(), Names{"TOPTEN.TXT"});
    EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("listing_sample.txt"));
}

TEST(Signals, TerminationRightAfterTheBulletinIsPutInPlace)
{
    if (!have_strace())
        GTEST_SKIP() << "needs strace to stop the program right after it renames the file";
    Board board;
    board.lister_writes(fixture("listing_sample.txt"));
    pid_t tracer = start(board, stopped_at("rename,renameat,renameat2"));
    pid_t program = program_stopped(
        tracer, [&] { return board.read("TOPTEN.TXT") == fixture("bulletin_mud_flats.bin"); },
        "the program stopped right after it put the bulletin in place");
    ASSERT_GT(program, 0);
    kill(program, SIGTERM);
    Result result = continued_until_ended(board, tracer, patience_ms);
    EXPECT_EQ(result.status, 128 + SIGTERM);
    EXPECT_EQ(board.names(), Names{"TOPTEN.TXT"});
    EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
}

TEST(Signals, OutputToAPipeNobodyReadsDoesNotEndTheRun)
{
    struct PipeCase {
        const char* what;
        long file_size_limit;
        int status;
        const char* left;  // what TOPTEN.TXT holds afterwards
    };
    const PipeCase cases[] = {
        {"the banner, and a complete run", -1, 0, "bulletin_mud_flats.bin"},
        // The bulletin does not fit: the report of the full disk is lost
        // too, and the temporary file is removed all the same.
        {"the report of a failure while writing", 700, 1, "listing_sample.txt"},
    };
    for (const PipeCase& pipe_case : cases) {
        SCOPED_TRACE(pipe_case.what);
        Board board;
        board.lister_writes(fixture("listing_sample.txt"));
        Options options;
        options.output_to_gone_reader = true;
        options.file_size_limit = pipe_case.file_size_limit;
        Result result = run(board, options);
        EXPECT_EQ(result.status, pipe_case.status);
        EXPECT_EQ(board.names(), Names{"TOPTEN.TXT"});
        EXPECT_EQ(board.read("TOPTEN.TXT"), fixture(pipe_case.left));
    }
}

TEST(Signals, TheListerGetsTheBrokenPipeDispositionFoundAtStart)
{
    // ROSTRUM ignores SIGPIPE for itself only: a lister that writes to a
    // pipe whose reader has gone dies of it, as it would without ROSTRUM.
    Board board;
    board.lister("sh -c 'echo started > ../writer; sleep 0.2; echo more; echo survived > ../writer' | true; cat '" +
                 std::string(ROSTRUM_FIXTURES) + "/listing_sample.txt'");
    Result result = run(board);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(board.read("../writer"), "started\n");
    EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
}

TEST(Signals, AnEndingSignalBeforeTheInterpreterStartsEndsOnlyItsProcess)
{
    if (!have_strace())
        GTEST_SKIP() << "needs strace to signal the interpreter's process at its exec";
    // The process that is to become the interpreter gets SIGTERM as it asks
    // for the interpreter, still the program's own image with its handler:
    // strace refuses that exec and signals it there. It dies of it, as the
    // interpreter would have, and the program goes on without a listing.
    // (Had it lived on, it would have told the program that the exec was
    // refused: "Illegal function call".)
    Board board;
    board.lister_writes(fixture("listing_sample.txt"));
    board.write("../bin/interpreter", "#!/bin/sh\nexec /bin/sh \"$@\"\n", 0755);
    std::string interpreter = board.bin() + "/interpreter";
    Options options = traced({"-f", "-o", "/dev/null", "-P", interpreter, "-e", "trace=execve", "-e",
                              "inject=execve:error=EINTR:signal=SIGTERM"});
    options.environment = {"COMSPEC=" + interpreter};
    Result result = run(board, options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(without_address(result.output), expected_output("File not found")) << result.output;
    EXPECT_EQ(board.names(), Names{});
}

// Started as a background job of a script (Ctrl-C and Ctrl-\ ignored), the
// program still dies of an ending signal, with its status.
TEST(Signals, AnEndingSignalEndsARunStartedWithCtrlCIgnored)
{
    for (int signal_number : {SIGTERM, SIGHUP, SIGUSR1}) {
        SCOPED_TRACE(strsignal(signal_number));
        Board board;
        board.lister("kill -s " + std::string(sigabbrev_np(signal_number)) +
                     " $(cat ../program); cat '" + std::string(ROSTRUM_FIXTURES) + "/listing_sample.txt'");
        Options options;
        options.ignored_signals = {SIGINT, SIGQUIT};
        options.wrapper = {"/bin/sh", "-c", "echo $$ > ../program; exec \"$0\" \"$@\""};
        Result result = run(board, options);
        EXPECT_EQ(result.status, 128 + signal_number);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(board.names(), Names{"TOPTEN.TXT"});
    }
}

// Started with SIGCHLD ignored, the system reaps the interpreter itself and
// the program's wait for it finds no child: the run goes on all the same,
// complete when the interpreter ran, with a report when it could not start.
TEST(Signals, AnIgnoredChildSignalNeitherHangsNorEndsTheRun)
{
    struct Case {
        const char* what;
        std::vector<std::string> environment;
        int status;
        std::string output;
    };
    const Case cases[] = {
        {"the interpreter runs", {}, 0, banner_line()},
        {"the interpreter cannot start", {"COMSPEC=/nonexistent/sh"}, 1,
         expected_output("Illegal function call", false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Board board;
        board.lister_writes(fixture("listing_sample.txt"));
        Options options;
        options.ignored_signals = {SIGCHLD};
        options.environment = c.environment;
        Result result = run(board, options);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(without_address(result.output), c.output);
    }
}

TEST(Signals, AnEndingSignalFoundIgnoredIsIgnoredThroughTheRun)
{
    // As under nohup: the program was started with these ignored, and the
    // lister sends it each of them while it waits.
    const std::string names = "HUP TERM ALRM USR1 USR2 XCPU VTALRM PROF";
    Board board;
    board.lister("for s in " + names + "; do kill -s $s $(cat ../program); done; cat '" +
                 std::string(ROSTRUM_FIXTURES) + "/listing_sample.txt'");
    Options options;
    options.wrapper = {"/bin/sh", "-c",
                       "trap '' " + names + "; echo $$ > ../program; exec \"$0\" \"$@\""};
    Result result = run(board, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(board.names(), Names{"TOPTEN.TXT"});
    EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
}

TEST(Signals, AHangUpAtStartUpUnderNohupDoesNotEndTheRun)
{
    const char* nohup = "/usr/bin/nohup";
    if (!have_strace() || access(nohup, X_OK) != 0)
        GTEST_SKIP() << "needs nohup, and strace to send the signal at the moment";
    if (!emulator().empty())
        GTEST_SKIP() << emulator() << " runs the program: strace sees the emulator's own "
                     << "signal calls, not the program's, so the moment cannot be chosen";
    // SIGHUP comes right as the program sets its handler for it, before it
    // has seen that it found it ignored and put that back.
    Board board;
    board.lister_writes(fixture("listing_sample.txt"));
    std::string log = board.directory() + "/../sigaction.log";
    Options counting = traced({"-o", log, "-e", "trace=rt_sigaction"});
    counting.wrapper.insert(counting.wrapper.begin(), nohup);
    ASSERT_EQ(run(board, counting).status, 0);
    std::ifstream calls(log);
    int number = 0;
    std::string handler_set;
    for (std::string line; handler_set.empty() && std::getline(calls, line);) {
        if (!line.starts_with("rt_sigaction("))
            continue;
        ++number;
        if (line.starts_with("rt_sigaction(SIGHUP, {sa_handler=0x"))
            handler_set = line;
    }
    ASSERT_NE(handler_set, "") << "the handler for SIGHUP was never set";
    ASSERT_NE(handler_set.find("}, {sa_handler=SIG_IGN"), std::string::npos)
        << "not found ignored: " << handler_set;

    board.lister_writes(fixture("listing_sample.txt"));
    Options options = traced({"-o", "/dev/null", "-e", "trace=rt_sigaction", "-e",
                              "inject=rt_sigaction:signal=SIGHUP:when=" + std::to_string(number)});
    options.wrapper.insert(options.wrapper.begin(), nohup);
    Result result = wait_at_most(board, start(board, options), 20000);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, banner_line());
    EXPECT_EQ(board.names(), Names{"TOPTEN.TXT"});
    EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
}

}  // namespace
}  // namespace rostrum::e2e
