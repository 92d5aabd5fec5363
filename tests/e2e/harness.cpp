/*
 * Runs the built program against a throwaway board directory and gathers what it leaves behind. A
 * Board makes the directories and the fake lister; start() or a Terminal then forks the program
 * into a session of its own, with the board as its working directory. Runs from start() write to
 * files that are read back once the process has ended, while a Terminal collects the output of a
 * pseudo-terminal as the test waits. Both register their session under the board's address, and
 * the Board's destructor ends what is left of those sessions before it deletes the tree, so the
 * Board has to outlive its runs.
 */
#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utmp.h>

#include "common/processes.h"

namespace rostrum::e2e {

using test_files::check;
using test_files::execute;
using test_files::read_file;
using test_files::remove_tree;

namespace {

// Used as a bare number for both user and group, so no account of that number has to exist.
constexpr uid_t nobody = 65534;

// PATH leads to the fake lister first; the rest is the test's own.
std::vector<std::string> environment_for(const Board& board, const Options& options)
{
    // Nothing is copied from the test's own environment, so a COMSPEC or TERM set there does not
    // reach the program. The options' entries keep their order and their duplicates, which the
    // test with two COMSPEC entries relies on.
    std::vector<std::string> environment = {"PATH=" + board.bin() + ":/usr/bin:/bin"};
    environment.insert(environment.end(), options.environment.begin(), options.environment.end());
    return environment;
}

// In the child: becomes the program under test.
[[noreturn]] void exec_program(const Options& options, const std::vector<std::string>& environment)
{
    // The wrapper's words come first, so that strace or a shell receives the program and its
    // arguments as its own last arguments. Without a wrapper the program itself is the first word.
    std::vector<std::string> command = options.wrapper;
    command.push_back(options.program);
    command.insert(command.end(), options.arguments.begin(), options.arguments.end());
    rlimit no_core{0, 0};  // a test that ends it by a signal leaves no core file
    setrlimit(RLIMIT_CORE, &no_core);
    execute(command, environment);
}

const std::string at_address = " at address ";

// Accepts four hexadecimal digits, a colon and four more, in capitals only: "0040:1A2F" passes,
// "0040:1a2f" does not. The length is tested first, so the indexing after it stays inside the
// text.
bool is_call_site(const std::string& text)
{
    auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
    return text.size() == 9 && text[4] == ':' &&
           std::all_of(text.begin(), text.begin() + 4, hex) && std::all_of(text.begin() + 5, text.end(), hex);
}

// The call site in the first report of the output, "" when there is none.
std::string call_site(const std::string& output)
{
    // Output that breaks off after the marker yields fewer than nine characters, which
    // is_call_site refuses.
    std::size_t at = output.find(at_address);
    std::string site = at == std::string::npos ? "" : output.substr(at + at_address.size(), 9);
    return is_call_site(site) ? site : "";
}

// The test terminal's entry, compiled beside the board; gives the
// directory that holds it.
std::string compile_test_terminal(const Board& board)
{
    std::string directory = board.directory() + "/../terminfo";
    std::string source = board.directory() + "/../rostrum-test.ti";
    // The unnamed stream is closed at the end of this statement, so the whole entry is on disk
    // before tic reads it.
    std::ofstream(source, std::ios::binary) << test_terminal_entry;
    // With -x, tic keeps capabilities it does not know by a standard name instead of dropping
    // them.
    std::string command = "tic -x -o '" + directory + "' '" + source + "' 2>&1";
    check(std::system(command.c_str()) == 0, "tic");
    return directory;
}

}  // namespace

// The program runs in root_/board and finds its lister in root_/bin. Helper files such as the
// listing or a trace go directly into root_, where they do not count among the board's names.
Board::Board()
{
    // mkdtemp writes the chosen name over the six X's, so this has to be a writable array.
    char pattern[] = "/tmp/rostrum-e2e-XXXXXX";
    check(mkdtemp(pattern) != nullptr, "mkdtemp");
    root_ = pattern;
    directory_ = root_ + "/board";
    bin_ = root_ + "/bin";
    // Open to every user, so that a test may run the program unprivileged.
    check(chmod(root_.c_str(), 0755) == 0, "chmod");
    // mkdir's mode is cut by the umask: under 022, a requested 0777 becomes 0755. The chmod gives
    // other users their write permission back.
    check(mkdir(directory_.c_str(), 0777) == 0 && chmod(directory_.c_str(), 0777) == 0, "mkdir");
    check(mkdir(bin_.c_str(), 0755) == 0, "mkdir");
}

Board::~Board()
{
    // A lister left waiting, or anything else of a run, goes before its
    // directory does.
    test_processes::end_sessions_of(this);
    remove_tree(root_);
}

// Builds shell text that waits until the file passes the given test, an operator of '[' such as
// -e. The name is quoted for the shell, but the operator goes in as it stands.
std::string Board::held_until(const std::string& name, const std::string& test)
{
    const std::string quoted = test_files::quoted_for_shell(name);
    // One look every 20 ms, so the sleeps add up to the patience: 10000 ms would give 500 looks.
    // After the last one the script exits with status 3 instead of waiting for ever.
    const long looks = patience.count() / 20;
    return "n=0; while [ ! " + test + " " + quoted + " ]; do [ $n -lt " + std::to_string(looks) +
           " ] || exit 3; n=$((n + 1)); sleep 0.02; done";
}

// Each call replaces the lister set before. The program's interpreter finds the script by name
// through PATH, so it needs the execute permission set here.
void Board::lister(const std::string& script)
{
    std::string path = bin_ + "/topten";
    std::ofstream(path, std::ios::binary) << "#!/bin/sh\n" << script << "\n";
    chmod(path.c_str(), 0755);
}

// The listing goes through a file and cat, not into the script's text, so quotes, backslashes and
// carriage returns reach the program unchanged.
void Board::lister_writes(const std::string& listing)
{
    std::string path = root_ + "/listing";
    std::ofstream(path, std::ios::binary) << listing;
    chmod(path.c_str(), 0644);
    lister("cat '" + path + "'");
}

// The name is relative to the board directory, and tests use "../" to place files beside it. The
// mode is set by chmod, so the umask does not alter it.
void Board::write(const std::string& name, const std::string& content, int mode)
{
    std::string path = directory_ + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    chmod(path.c_str(), static_cast<mode_t>(mode));
}

std::string Board::read(const std::string& name) const
{
    return read_file(directory_ + "/" + name);
}

std::vector<std::string> Board::names_in(const std::string& path)
{
    return test_files::names_in(path);
}

std::string path_in(const Board& board, const std::string& name)
{
    return board.directory() + "/" + name;
}

Ownership ownership_of(const std::string& path)
{
    struct stat status {};
    stat(path.c_str(), &status);
    // The mask keeps the permission bits with set-user-ID, set-group-ID and sticky, and drops the
    // file type: 0100640 becomes 0640.
    return {status.st_uid, status.st_gid, status.st_mode & 07777};
}

const char* const strace_program = "/usr/bin/strace";

bool have_strace()
{
    return access(strace_program, X_OK) == 0;
}

Options traced(const std::vector<std::string>& arguments)
{
    Options options;
    // -qq silences strace's own messages, which would otherwise land in the run's standard error.
    // Without -f, strace follows the program alone and not the lister it starts; a caller who
    // wants that adds it.
    options.wrapper = {strace_program, "-qq"};
    options.wrapper.insert(options.wrapper.end(), arguments.begin(), arguments.end());
    return options;
}

namespace {

std::string link_target(const std::string& link)
{
    char target[4096] = {};
    // readlink does not terminate what it writes, so the string is built from the returned length.
    // A link that cannot be read gives "".
    ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

// An emulator shows a process its own program as /proc/self/exe, but
// another process's /proc/PID/exe is what the kernel runs: the emulator.
// So a copy of this process, asked about from here, tells.
std::string find_emulator()
{
    // The pipe keeps the copy alive while it is looked at: it blocks in read until the last write
    // end is closed.
    int held[2];
    check(pipe(held) == 0, "pipe for the emulator probe");
    pid_t copy = fork();
    check(copy >= 0, "fork for the emulator probe");
    if (copy == 0) {
        // The copy has to drop its own write end, or its read would never see the end of the pipe.
        close(held[1]);
        char byte;
        _exit(read(held[0], &byte, 1) < 0 ? 1 : 0);
    }
    close(held[0]);
    std::string runs_copy = link_target("/proc/" + std::to_string(copy) + "/exe");
    std::string runs_self = link_target("/proc/self/exe");
    // This lets the copy go, and has to come before waitpid, or each process would wait for the
    // other.
    close(held[1]);
    int status = 0;
    waitpid(copy, &status, 0);
    // Run directly, both links name the test's own binary and the answer is "". Under an emulator
    // they differ, and the copy's link names the emulator.
    return runs_copy == runs_self ? std::string() : runs_copy;
}

}  // namespace

const std::string& emulator()
{
    // The probe forks, so its answer is kept for the rest of the process.
    static const std::string found = find_emulator();
    return found;
}

// Which of the program's calls of this name, counted from 1, is the first
// whose traced line (descriptors named) holds the text: found from a
// complete run under strace. 0 when none is.
int call_number(const Board& board, const std::string& call, const std::string& text)
{
    // This is a real run: it calls the lister and replaces TOPTEN.TXT, so a test that needs the
    // board as it was has to set it up again.
    std::string log = board.directory() + "/../calls.log";
    Result result = run(board, traced({"-y", "-o", log, "-e", "trace=" + call}));
    if (result.status != 0)
        return 0;
    std::ifstream calls(log);
    int number = 0;
    for (std::string line; std::getline(calls, line);) {
        // The name has to be followed by its parenthesis, so "rename(" does not count renameat,
        // and lines strace writes about signals are passed over.
        if (!line.starts_with(call + "("))
            continue;
        ++number;
        if (line.find(text) != std::string::npos)
            return number;
    }
    return 0;
}

bool can_run_unprivileged()
{
    if (geteuid() != 0)
        return true;
    // The attempt is made in a child because giving up root cannot be undone in the test itself.
    // Groups go before the user, since changing them takes the rights that setuid gives away.
    pid_t child = fork();
    if (child == 0)
        _exit(setgroups(0, nullptr) == 0 && setgid(nobody) == 0 && setuid(nobody) == 0 ? 0 : 1);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

Result run(const Board& board, const Options& options)
{
    return wait(board, start(board, options));
}

// Returns while the program still runs; the caller collects it with one of the wait functions. In
// the child, status 120 means that files, pipe or directory could not be set up, and 121 that root
// could not be given up.
pid_t start(const Board& board, const Options& options)
{
    std::string output_path = board.output_path(options.run_name);
    std::string errors_path = board.errors_path(options.run_name);
    std::vector<std::string> environment = environment_for(board, options);

    pid_t child = fork();
    check(child >= 0, "fork");
    if (child == 0) {
        setsid();  // no controlling terminal: nothing is drawn
        bool closed_input = options.input.empty();
        int input = closed_input ? -1 : open(options.input.c_str(), O_RDONLY);
        int output = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int errors = open(errors_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if ((input < 0 && !closed_input) || output < 0 || errors < 0 ||
            chdir(board.directory().c_str()) != 0)
            _exit(120);
        // Closed only after the files above are open: with descriptor 0 free earlier, one of them
        // would have taken its place.
        if (closed_input)
            close(0);
        else
            dup2(input, 0);
        dup2(output, 1);
        dup2(errors, 2);
        int gone[2];
        if (options.output_to_gone_reader) {
            if (pipe(gone) != 0)
                _exit(120);
            // The pipe was made after the fork, so no other process holds its reading end, and the
            // first write already finds no reader.
            close(gone[0]);
            dup2(gone[1], 1);
            signal(SIGPIPE, SIG_DFL);
        }
        // An ignored signal stays ignored across exec. The loop follows the SIGPIPE reset above,
        // so a test that lists SIGPIPE gets a failed write in place of the signal.
        for (int signal_number : options.ignored_signals)
            signal(signal_number, SIG_IGN);
        // A negative limit means none. The limit is inherited by the lister and covers the
        // redirected output files as well, not just the bulletin.
        if (options.file_size_limit >= 0) {
            rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                         static_cast<rlim_t>(options.file_size_limit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        // Given up last, so that the output files were opened and the directory entered with the
        // test's own rights.
        if (options.unprivileged && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0))
            _exit(121);
        exec_program(options, environment);
    }
    test_processes::track_session(&board, child);
    return child;
}

namespace {

Result result_of(const Board& board, int status, const Options& options)
{
    Result result;
    // A death by signal is reported the way shells do it: SIGTERM, 15, becomes 143.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.output = read_file(board.output_path(options.run_name));
    result.errors = read_file(board.errors_path(options.run_name));
    return result;
}

}  // namespace

Result wait(const Board& board, pid_t child, const Options& options)
{
    return wait_at_most(board, child, static_cast<int>(patience.count()), options);
}

Result wait_at_most(const Board& board, pid_t child, int timeout_ms, const Options& options)
{
    int status = 0;
    bool ended = eventually(
        [&] {
            pid_t waited = waitpid(child, &status, WNOHANG);
            // Zero from waitpid means still running. An error other than an interruption ends the
            // wait at once, since asking again would not change it.
            return waited == child || (waited < 0 && errno != EINTR);
        },
        "the run of " + options.program + " (process " + std::to_string(child) + ") to end",
        std::chrono::milliseconds(timeout_ms));
    if (!ended) {
        // On a timeout the session is ended and the output so far is still returned, with status
        // -1, which no exit status can equal.
        test_processes::end_session(child);
        Result result = result_of(board, 0, options);
        result.status = -1;
        return result;
    }
    // Reported straight after the reap, because from then on the system may give the number to
    // another process.
    test_processes::leader_reaped(child);
    return result_of(board, status, options);
}

Result continued_until_ended(const Board& board, pid_t child, int timeout_ms)
{
    // The run is a process group of its own (see start).
    std::atomic<bool> ended{false};
    // SIGCONT is repeated every 5 ms because a single one could arrive before the program has
    // stopped and be lost. The negative number addresses the whole group.
    std::thread continuer([&] {
        while (!ended) {
            kill(-child, SIGCONT);
            usleep(5 * 1000);
        }
    });
    Result result = wait_at_most(board, child, timeout_ms);
    // Has to be set before the join, or the thread would never leave its loop.
    ended = true;
    continuer.join();
    return result;
}

// The output with the call site's digits replaced by "SSSS:OOOO".
std::string without_address(std::string output)
{
    // Goes through every report in the output. The replacement is nine characters long like the
    // call site, so later positions do not move.
    for (std::size_t at = output.find(at_address); at != std::string::npos;
         at = output.find(at_address, at + 1)) {
        std::size_t digits = at + at_address.size();
        if (is_call_site(output.substr(digits, 9)))
            output.replace(digits, 9, "SSSS:OOOO");
    }
    return output;
}

std::string expected_output(const std::string& message, bool banner)
{
    return (banner ? banner_line() : "") + cases::report_start(message) + "SSSS:OOOO\r\n";
}

// The function addr2line names for the call site in the program's report.
std::string function_at_call_site(const std::string& output)
{
    std::string site = call_site(output);
    if (site.empty())
        return "no call site in the report";
    // The colon is dropped to make one number: "0040:1A2F" becomes 0x00401A2F. With -f the
    // function's name comes on the first line, and -C adds its parameters, so the result is cut at
    // the first parenthesis or line end.
    std::string command = "addr2line -f -C -e '" + std::string(ROSTRUM_PROGRAM) + "' 0x" +
                          site.substr(0, 4) + site.substr(5);
    std::string function = output_of(command);
    return function.substr(0, function.find_first_of("(\n"));
}

Terminal::Terminal(const Board& board, const Options& options, Redirect redirect)
{
    std::string output_path = board.output_path();
    std::vector<std::string> environment = environment_for(board, options);
    if (!options.terminal_type.empty()) {
        environment.push_back("TERM=" + options.terminal_type);
        environment.push_back("TERMINFO=" + compile_test_terminal(board));
    }
    // Line ends go out as the program writes them.
    int slave = -1;
    // The modes are set before the fork, so the program already finds them. With OPOST off, "\n"
    // is not turned into "\r\n", and the shown text can be compared byte for byte.
    check(openpty(&master_, &slave, nullptr, nullptr, nullptr) == 0, "openpty");
    tcgetattr(slave, &found_);
    found_.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(slave, TCSANOW, &found_);
    child_ = fork();
    check(child_ >= 0, "fork");
    if (child_ == 0) {
        close(master_);
        if (redirect == Redirect::not_controlling) {
            // The new session has no controlling terminal, and taking the
            // descriptors over does not give it one.
            if (setsid() < 0 || dup2(slave, 0) < 0 || dup2(slave, 1) < 0 || dup2(slave, 2) < 0)
                _exit(119);
            close(slave);
        } else if (login_tty(slave) != 0) {
            _exit(119);
        }
        if (chdir(board.directory().c_str()) != 0)
            _exit(120);
        // These come after the terminal has been put on descriptors 0 to 2, and each changes just
        // one of them. Non-blocking mode belongs to the open file, which the three share, so that
        // case needs a fresh open.
        if (redirect == Redirect::input_from_null)
            dup2(open("/dev/null", O_RDONLY), 0);
        if (redirect == Redirect::output_to_file)
            dup2(open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        if (redirect == Redirect::input_closed)
            close(0);
        // Opened again, so that only standard input reads without blocking.
        if (redirect == Redirect::input_nonblocking)
            dup2(open(ttyname(0), O_RDWR | O_NONBLOCK), 0);
        exec_program(options, environment);
    }
    // The test keeps this side open too, so the terminal outlives the program and its last output
    // can still be read; pending_input also asks through it.
    slave_ = slave;
    test_processes::track_session(&board, child_);
}

// Only the program itself is killed here. Other processes of its session are left to the Board's
// destructor.
Terminal::~Terminal()
{
    if (running()) {
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
        test_processes::leader_reaped(child_);
    }
    close(master_);
    close(slave_);
}

void Terminal::read_available(int timeout_ms)
{
    pollfd ready{master_, POLLIN, 0};
    // poll bounds the wait, as a read on a silent terminal would block. One call takes at most
    // 4096 bytes, so callers loop.
    if (poll(&ready, 1, timeout_ms) <= 0)
        return;
    char buffer[4096];
    ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n > 0)
        shown.append(buffer, static_cast<std::size_t>(n));
    else if (timeout_ms > 0)
        usleep(static_cast<useconds_t>(std::min(timeout_ms, 10)) * 1000);  // closed: do not spin
}

// Searches everything shown since the start, so text that appeared earlier matches at once. The
// program's end does not cut the wait short.
bool Terminal::wait_for(const std::string& text, int timeout_ms)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (shown.find(text) == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ADD_FAILURE() << "waited " << timeout_ms / 1000.0 << " s for this, in vain: the terminal to show \""
                          << text << "\"";
            return false;
        }
        read_available(static_cast<int>(left.count()));
    }
    return true;
}

void Terminal::type(const std::string& keys)
{
    check(::write(master_, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size()), "type");
}

// Reaps the program when it has ended and keeps its status, so that it is waited for only once;
// status_ is negative until then.
bool Terminal::running()
{
    if (status_ >= 0)
        return false;
    int status = 0;
    if (waitpid(child_, &status, WNOHANG) == child_) {
        test_processes::leader_reaped(child_);
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    return true;
}

int Terminal::finish(int timeout_ms)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // Reading goes on during the wait, because a program that fills the terminal's buffer would
    // block and never end.
    while (running() && std::chrono::steady_clock::now() < deadline)
        read_available(20);
    if (running())
        ADD_FAILURE() << "waited " << timeout_ms / 1000.0
                      << " s for this, in vain: the program on the terminal to end";
    // Output may still sit in the terminal after the program has ended. Five more reads, at most
    // 20 ms each, collect it.
    for (int i = 0; i < 5; ++i)
        read_available(20);
    return status_;
}

namespace {

// The system call a process is blocked in and its first argument, as
// /proc gives them ("0 0x0" for a read of descriptor 0 on x86-64).
std::string system_call_of(const std::string& process)
{
    std::ifstream file("/proc/" + process + "/syscall");
    std::string number;
    std::string first_argument;
    // For a process that is not blocked the file holds just "running", which leaves the argument
    // empty and matches no call.
    file >> number >> first_argument;
    return number + " " + first_argument;
}

}  // namespace

bool Terminal::wait_for_key_wait(int timeout_ms)
{
    // The number of read as /proc gives it, whatever the machine: this
    // process is reading its own entry as it looks.
    std::string read_number = system_call_of("self");
    // Only the number is kept, as the argument is this process's own descriptor: "0 0x5" becomes
    // "0", and then "0 0x0".
    read_number = read_number.substr(0, read_number.find(' '));
    std::string reading_input = read_number + " 0x0";
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // Looks at child_ itself, so a wrapper that stays on as the parent, as strace does, would be
    // examined in the program's place.
    while (system_call_of(std::to_string(child_)) != reading_input) {
        if (!running()) {
            ADD_FAILURE() << "the program ended before it waited for a key";
            return false;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ADD_FAILURE() << "waited " << timeout_ms / 1000.0
                          << " s for this, in vain: the program to wait for a key, reading the terminal";
            return false;
        }
        // Keeps taking output, so that the program is not held up by a full terminal on its way to
        // the key wait.
        read_available(10);
    }
    return true;
}

int Terminal::pending_input() const
{
    int pending = -1;
    // Asked on the program's side, this counts typed bytes not yet read; on the master it would
    // count output instead.
    ioctl(slave_, FIONREAD, &pending);
    return pending;
}

termios Terminal::modes() const
{
    termios modes{};
    // On Linux the master answers with the modes of the program's side, so changes made by the
    // program show here.
    tcgetattr(master_, &modes);
    return modes;
}

long processor_ticks(pid_t process)
{
    // After the name in parentheses: the state and ten fields more, then
    // the user and system times.
    std::string stat = read_file("/proc/" + std::to_string(process) + "/stat");
    // The name may itself hold blanks and parentheses, as in "(a) b)", so the last ')' is the one
    // that ends it.
    std::size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(name_end + 2));
    std::string field;
    for (int i = 0; i < 11; ++i)
        fields >> field;
    // Starting at -1 marks a line that ends too early, which is then reported as -1 and not as a
    // small sum.
    long user = -1;
    long system = -1;
    fields >> user >> system;
    return user < 0 || system < 0 ? -1 : user + system;
}

}  // namespace rostrum::e2e
