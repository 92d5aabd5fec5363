// Signals while the bulletin is written: whatever ends the program, no
// temporary file is left beside TOPTEN.TXT, which holds either the whole
// listing or the whole bulletin.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <sys/syscall.h>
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
        if (name == "ROSTRUM0.TMP")
            return name;
    return "";
}

// The program that strace, started as `tracer`, runs: its only child.
pid_t traced_program(pid_t tracer)
{
    std::string path = "/proc/" + std::to_string(tracer) + "/task/" + std::to_string(tracer) + "/children";
    for (int i = 0; i < 2000; ++i) {
        pid_t child = 0;
        if (std::ifstream(path) >> child)
            return child;
        usleep(10 * 1000);
    }
    return -1;
}

// Whether the process is stopped by its tracer in this system call.
bool held_in(pid_t process, long call)
{
    std::string proc = "/proc/" + std::to_string(process);
    std::string stat;
    std::getline(std::ifstream(proc + "/stat"), stat);
    std::size_t name_end = stat.rfind(") ");
    long number = -1;
    std::ifstream(proc + "/syscall") >> number;
    return name_end != std::string::npos && stat[name_end + 2] == 't' && number == call;
}

// Waits, looking every few milliseconds, until the process is held there.
bool wait_until_held_in(pid_t process, long call)
{
    for (int i = 0; i < 4000; ++i) {
        if (held_in(process, call))
            return true;
        usleep(5 * 1000);
    }
    return false;
}

// Sends SIGTERM to the program that strace, started as `tracer`, runs, and
// waits for the end.
Result terminated(const Board& board, pid_t tracer)
{
    pid_t program = traced_program(tracer);
    EXPECT_GT(program, 0);
    if (program > 0)
        kill(program, SIGTERM);
    return wait(board, tracer);
}

TEST(Signals, AnEndingSignalWhileWritingLeavesTheListing)
{
    if (!have_strace())
        GTEST_SKIP() << "needs strace to hold the program while it writes the bulletin";
    // All at once: strace holds each program for 1.5 s before it flushes
    // the bulletin, with the temporary file written and still open.
    struct Signalled {
        int signal_number = 0;
        Board board;
        pid_t child = -1;
    };
    std::vector<std::unique_ptr<Signalled>> runs;
    Options options = traced({"-o", "/dev/null", "-e", "trace=fdatasync", "-e",
                              "inject=fdatasync:delay_enter=1500000"});
    for (int signal_number : ending_signals) {
        runs.push_back(std::make_unique<Signalled>());
        runs.back()->signal_number = signal_number;
        runs.back()->board.lister_writes(fixture("listing_sample.txt"));
        runs.back()->child = start(runs.back()->board, options);
    }
    // Each run is signalled as soon as its temporary file is there, the runs
    // looked at in turn, so that a slow start of one (a loaded machine)
    // does not keep the others waiting past their hold.
    std::vector<bool> signalled(runs.size(), false);
    for (int i = 0; i < 400 && std::find(signalled.begin(), signalled.end(), false) != signalled.end();
         ++i) {
        for (std::size_t k = 0; k < runs.size(); ++k) {
            if (signalled[k] || replacement_in(runs[k]->board).empty())
                continue;
            signalled[k] = true;
            pid_t program = traced_program(runs[k]->child);
            EXPECT_GT(program, 0);
            if (program > 0)
                kill(program, runs[k]->signal_number);
        }
        usleep(10 * 1000);
    }
    for (std::size_t k = 0; k < runs.size(); ++k)
        EXPECT_TRUE(signalled[k]) << strsignal(runs[k]->signal_number) << ": the bulletin was never started";
    for (auto& run : runs) {
        SCOPED_TRACE(strsignal(run->signal_number));
        Result result = wait(run->board, run->child);
        EXPECT_EQ(result.status, 128 + run->signal_number);
        EXPECT_EQ(run->board.names(), Names{"TOPTEN.TXT"});
        EXPECT_EQ(run->board.read("TOPTEN.TXT"), fixture("listing_sample.txt"));
    }
}

TEST(Signals, TerminationRightAfterTheTemporaryFileIsCreated)
{
    if (!have_strace())
        GTEST_SKIP() << "needs strace to hold the program right after it creates the file";
    Board board;
    board.lister_writes(fixture("listing_sample.txt"));
    // The openat that creates the temporary file: the only one of its name.
    int creation = call_number(board, "openat", "ROSTRUM0.TMP");
    ASSERT_GT(creation, 0);
    board.lister_writes(fixture("listing_sample.txt"));
    // The file exists, and the program has not yet gone on from creating it.
    pid_t child = start(board, traced({"-o", "/dev/null", "-e", "trace=openat", "-e",
                                       "inject=openat:delay_exit=1500000:when=" +
                                           std::to_string(creation)}));
    std::string replacement;
    for (int i = 0; i < 400 && (replacement = replacement_in(board)).empty(); ++i)
        usleep(5 * 1000);
    ASSERT_FALSE(replacement.empty()) << "the temporary file was never created";
    Result result = terminated(board, child);
    EXPECT_EQ(result.status, 128 + SIGTERM);
    EXPECT_EQ(board.names(), Names{"TOPTEN.TXT"});
    EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("listing_sample.txt"));
}

TEST(Signals, TerminationRightAfterTheBulletinIsPutInPlace)
{
    if (!have_strace())
        GTEST_SKIP() << "needs strace to hold the program right after it renames the file";
    Board board;
    board.lister_writes(fixture("listing_sample.txt"));
    pid_t child = start(board, traced({"-o", "/dev/null", "-e", "trace=rename,renameat,renameat2",
                                       "-e", "inject=rename,renameat,renameat2:delay_exit=1500000"}));
    bool in_place = false;
    for (int i = 0; i < 400 && !(in_place = board.read("TOPTEN.TXT") == fixture("bulletin_mud_flats.bin")); ++i)
        usleep(5 * 1000);
    ASSERT_TRUE(in_place) << "the bulletin was never put in place";
    Result result = terminated(board, child);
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

// Continues a process, stopped or about to stop, again and again until it
// has a child; gives the child, or -1.
pid_t continued_until_child(pid_t process)
{
    std::string path = "/proc/" + std::to_string(process) + "/task/" + std::to_string(process) + "/children";
    for (int i = 0; i < 4000; ++i) {
        pid_t child = 0;
        if (std::ifstream(path) >> child)
            return child;
        kill(process, SIGCONT);
        usleep(5 * 1000);
    }
    return -1;
}

TEST(Signals, AnEndingSignalBeforeTheInterpreterStartsEndsOnlyItsProcess)
{
    if (!have_strace())
        GTEST_SKIP() << "needs strace to stop the interpreter's process before its exec";
    if (!emulator().empty())
        GTEST_SKIP() << emulator() << " runs the program: /proc/PID/exe names it, not the program, "
                     << "so a process stopped before its exec cannot be told from one after";
    // The process that is to become the interpreter is stopped right after
    // it lets signals in again, and is sent SIGTERM there: it dies of it, as
    // the interpreter would have, and the program goes on without a
    // listing. (The program's own first mask change stops it as well, and
    // it is continued until it has started that process.)
    Board board;
    board.lister_writes(fixture("listing_sample.txt"));
    pid_t tracer = start(board, traced({"-f", "-o", "/dev/null", "-e", "trace=rt_sigprocmask", "-e",
                                        "inject=rt_sigprocmask:signal=SIGSTOP:when=1"}));
    pid_t program = traced_program(tracer);
    ASSERT_GT(program, 0);
    pid_t interpreter = continued_until_child(program);
    EXPECT_GT(interpreter, 0);
    if (interpreter > 0) {
        // It cannot go past that call until it is continued.
        EXPECT_TRUE(wait_until_held_in(interpreter, SYS_rt_sigprocmask)) << "never stopped before its exec";
        // Still the program's image: not yet the interpreter.
        std::string image = "/proc/" + std::to_string(interpreter) + "/exe";
        char program_path[4096] = {};
        EXPECT_GT(readlink(image.c_str(), program_path, sizeof program_path - 1), 0);
        char* built = realpath(ROSTRUM_PROGRAM, nullptr);
        EXPECT_STREQ(program_path, built) << "stopped too late, after the exec";
        std::free(built);
        kill(interpreter, SIGTERM);
    }
    Result result = continued_until_ended(board, tracer, 20000);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("File not found"), std::string::npos) << result.output;
    EXPECT_EQ(board.names(), Names{});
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
