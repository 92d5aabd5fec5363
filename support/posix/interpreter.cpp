// The interpreter on a POSIX system: the shell by default, started with
// the lister's command line as its -c, and waited for.
#include "support/posix/platform.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace rostrum {

using namespace posix;

namespace {

// In the child of vfork: the found dispositions and signal mask back, the
// standard error asked for, then the interpreter, or the reason it could
// not be started, written to the program through the report pipe. Only
// the signals the run ignores need putting back: the exec itself puts a
// caught signal back to its default, which is what was found, and one
// found ignored was left ignored. A caught signal taken before the exec
// ends the child (see on_termination).
[[noreturn]] void become_interpreter(const char* path, char* const* arguments, const sigset_t& mask,
                                     int errors, int report)
{
    for (std::size_t i = 0; i < std::size(ignored_signals); ++i)
        if (found_dispositions[i].sa_handler != SIG_IGN)
            sigaction(ignored_signals[i], &found_dispositions[i], nullptr);
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    if (errors >= 0)
        dup2(errors, STDERR_FILENO);
    execve(path, arguments, environ);
    int error = errno;
    while (::write(report, &error, sizeof error) < 0 && errno == EINTR) {
    }
    _exit(127);
}

// Why the child could not become the interpreter, read once from the
// report pipe: its end, with nothing in it, means the exec closed the pipe
// and the interpreter runs. A pipe rather than memory shared with the
// child: where vfork is a plain fork (under an emulator or a memory
// checker), what the child stores never reaches the program.
int start_error_of(int report)
{
    int error = 0;
    ssize_t n;
    while ((n = ::read(report, &error, sizeof error)) < 0 && errno == EINTR) {
    }
    if (n < 0)
        return errno;
    return n == static_cast<ssize_t>(sizeof error) ? error : 0;
}

// Starts the interpreter in a child process that shares this one's memory
// until the exec: cheaper than posix_spawn, whose child puts every signal
// back one by one. No signal is taken between the vfork and the child's
// restoring of what the program found at start; after that, the program's
// handler only ends the child. Gives 0 and the child, or the reason.
int start_interpreter(const char* path, char* const* arguments, int errors, pid_t& child)
{
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return errno;
    sigset_t all;
    sigset_t mask;
    sigfillset(&all);
    sigprocmask(SIG_SETMASK, &all, &mask);
    pid_t pid = vfork();
    if (pid == 0)
        become_interpreter(path, arguments, mask, errors, report[1]);
    int error = pid < 0 ? errno : 0;
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    ::close(report[1]);
    if (pid > 0)
        error = start_error_of(report[0]);
    ::close(report[0]);
    if (pid > 0 && error != 0)
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    child = pid;
    return error;
}

StartResult start_result_of(int error)
{
    return error == ENOMEM || error == EAGAIN ? StartResult::no_memory : StartResult::refused;
}

}  // namespace

std::string_view PosixPlatform::default_interpreter()
{
    return "/bin/sh";
}

StartResult PosixPlatform::run_interpreter(std::string_view path, std::span<const char> record,
                                           FileHandle errors)
{
    // The record holds the count, the switch "/C ", the command line and a
    // CR; here the switch becomes the shell's -c.
    static char interpreter[PATH_MAX];
    static char command_line[128];
    std::size_t count = static_cast<unsigned char>(record[0]);
    std::string_view line{record.data() + 4, count - 3};
    line.copy(command_line, line.size());
    command_line[line.size()] = '\0';

    show_cursor_for_lister();
    int error = 0;
    if (!copy_name(path, interpreter)) {
        error = ENAMETOOLONG;
    } else {
        static char dash_c[] = "-c";
        static char* arguments[] = {interpreter, dash_c, command_line, nullptr};
        pid_t child = -1;
        error = start_interpreter(interpreter, arguments, errors, child);
        int status;
        if (error == 0)
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
    }
    hide_cursor();
    return error == 0 ? StartResult::ran : start_result_of(error);
}

}  // namespace rostrum
