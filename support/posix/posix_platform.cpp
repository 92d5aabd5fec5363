#include "support/posix/posix_platform.h"
#include "support/posix/screen_sequences.h"

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;
extern "C" char __executable_start;

namespace rostrum {

namespace {

// What the signal handler needs to put right before the program dies:
// plain data, read there without locks.
struct Cleanup {
    volatile sig_atomic_t screen_fd = -1;
    volatile sig_atomic_t cursor_hidden = 0;
    volatile sig_atomic_t terminal_altered = 0;
    volatile sig_atomic_t replacement_active = 0;
    struct termios saved_terminal;
    char replacement_path[PATH_MAX];
};

Cleanup cleanup;

// The place the replacement is put on commit.
char target_path[PATH_MAX];

// The signals the run ignores: Ctrl-C and Ctrl-\ do not end it, a file
// size limit is a full disk rather than the end of the process, and output
// to a pipe whose reader has gone is lost rather than fatal.
constexpr int ignored_signals[] = {SIGINT, SIGQUIT, SIGXFSZ, SIGPIPE};

// The signals whose default is to end the process: the run removes its
// replacement and restores the terminal first, then dies of the signal.
constexpr int ending_signals[] = {SIGTERM, SIGHUP,  SIGALRM,   SIGUSR1, SIGUSR2, SIGXCPU,
                                  SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT};

template <std::size_t N, std::size_t M>
constexpr std::array<int, N + M> joined(const int (&first)[N], const int (&second)[M])
{
    std::array<int, N + M> all{};
    for (std::size_t i = 0; i < N; ++i)
        all[i] = first[i];
    for (std::size_t i = 0; i < M; ++i)
        all[N + i] = second[i];
    return all;
}

// The dispositions the program found at start, handed to the interpreter.
constexpr auto inherited_signals = joined(ignored_signals, ending_signals);
struct sigaction found_dispositions[inherited_signals.size()];

// Where the found disposition of the signal is kept; null for a signal
// the run does not change.
const struct sigaction* found_disposition(int signal_number)
{
    for (std::size_t i = 0; i < inherited_signals.size(); ++i)
        if (inherited_signals[i] == signal_number)
            return &found_dispositions[i];
    return nullptr;
}

bool ignored_at_start(int signal_number)
{
    const struct sigaction* found = found_disposition(signal_number);
    return found != nullptr && found->sa_handler == SIG_IGN;
}

// The program's own process, as opposed to the child of vfork before it
// has become the interpreter.
volatile pid_t own_process;

// Holds off the ending signals while a step and the cleanup record must
// change together: a signal that comes meanwhile takes effect afterwards.
class EndingSignalsHeld {
public:
    EndingSignalsHeld()
    {
        sigset_t ending;
        sigemptyset(&ending);
        for (int signal_number : ending_signals)
            sigaddset(&ending, signal_number);
        sigprocmask(SIG_BLOCK, &ending, &saved_);
    }
    ~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

private:
    sigset_t saved_;
};

// From the terminal's own entry, looked up at start.
ScreenSequences screen;

int write_all(int fd, const char* bytes, std::size_t length, std::size_t& stored)
{
    stored = 0;
    while (stored < length) {
        ssize_t n = ::write(fd, bytes + stored, length - stored);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        stored += static_cast<std::size_t>(n);
    }
    return 0;
}

void write_quietly(int fd, const char* bytes, std::size_t length)
{
    std::size_t stored = 0;
    write_all(fd, bytes, length, stored);
}

void write_screen(const Sequence& sequence)
{
    if (cleanup.screen_fd >= 0)
        write_quietly(cleanup.screen_fd, sequence.bytes, sequence.length);
}

void show_cursor()
{
    if (cleanup.cursor_hidden) {
        write_screen(screen.show_cursor);
        cleanup.cursor_hidden = 0;
    }
}

// For the lister: the cursor may have been hidden when the program
// started, so it is shown whatever the program itself did to it.
void show_cursor_for_lister()
{
    cleanup.cursor_hidden = 1;
    show_cursor();
}

void hide_cursor()
{
    if (cleanup.screen_fd >= 0) {
        write_screen(screen.hide_cursor);
        cleanup.cursor_hidden = 1;
    }
}

void restore_terminal()
{
    if (cleanup.terminal_altered) {
        tcsetattr(STDIN_FILENO, TCSANOW, &cleanup.saved_terminal);
        cleanup.terminal_altered = 0;
    }
}

// An ending signal: leave no replacement behind and the terminal as it
// was found, then die of the signal as the sender meant.
void on_termination(int signal_number)
{
    int saved_errno = errno;
    // Found ignored (nohup, say): the handler was set, in the same call that
    // read what was found, a moment before it was put back to ignored.
    if (ignored_at_start(signal_number)) {
        sigaction(signal_number, found_disposition(signal_number), nullptr);
        errno = saved_errno;
        return;
    }
    // The child of vfork, before its exec: it shares the program's memory,
    // so it leaves the cleanup to the program and dies of the signal as the
    // interpreter would have.
    if (getpid() != own_process) {
        kill(getpid(), signal_number);  // taken when the handler returns
        errno = saved_errno;
        return;
    }
    if (cleanup.replacement_active)
        unlink(cleanup.replacement_path);
    restore_terminal();
    if (cleanup.cursor_hidden)
        write_screen(screen.show_cursor);
    errno = saved_errno;
    raise(signal_number);  // the handler was reset on entry
}

bool copy_name(std::string_view name, char (&out)[PATH_MAX])
{
    if (name.size() >= PATH_MAX || name.find('\0') != std::string_view::npos)
        return false;
    name.copy(out, name.size());
    out[name.size()] = '\0';
    return true;
}

Cause last_cause()
{
    return cause_of_errno(errno);
}

// The start of the name of the directory that holds the file, which ends
// right after the last slash; "" for a name in the current directory.
std::size_t directory_length(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? static_cast<std::size_t>(slash - path) + 1 : 0;
}

// The name of the directory that holds the file: "." for a name in the
// current directory, else the name up to its last slash, which stays ("/"
// holds "/TOPTEN.TXT").
void directory_of(const char* path, char (&directory)[PATH_MAX])
{
    std::size_t length = directory_length(path);
    if (length == 0) {
        std::strcpy(directory, ".");
        return;
    }
    std::memcpy(directory, path, length);
    directory[length] = '\0';
}

// The file a name stands for once symbolic links are followed, so that a
// linked bulletin replaces the file the link points to, and that file's
// status; `exists` false when there is none.
int resolve_links(const char* name, char (&resolved)[PATH_MAX], struct stat& status, bool& exists)
{
    std::strcpy(resolved, name);
    exists = false;
    for (int hops = 0; hops < 40; ++hops) {
        if (lstat(resolved, &status) != 0)
            return errno == ENOENT ? 0 : errno;
        if (!S_ISLNK(status.st_mode)) {
            exists = true;
            return 0;
        }
        char link[PATH_MAX];
        ssize_t n = readlink(resolved, link, sizeof link - 1);
        if (n < 0)
            return errno;
        link[n] = '\0';
        if (link[0] == '/') {
            std::strcpy(resolved, link);
            continue;
        }
        std::size_t length = directory_length(resolved);
        if (length + static_cast<std::size_t>(n) >= PATH_MAX)
            return ENAMETOOLONG;
        std::strcpy(resolved + length, link);
    }
    return ELOOP;
}

void forget_replacement()
{
    cleanup.replacement_active = 0;
}

void remove_replacement()
{
    EndingSignalsHeld held;
    unlink(cleanup.replacement_path);
    forget_replacement();
}

// Only a regular file is read or replaced. Anything else is refused by its
// name before it is opened, so that opening a device or a pipe cannot act
// on it, and by what was opened, in case the name changed meanwhile.
int open_regular(const char* path, int flags, int& fd)
{
    struct stat named;
    if (stat(path, &named) != 0)
        return errno;
    if (!S_ISREG(named.st_mode))
        return EACCES;
    fd = open(path, flags | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat opened;
    int error = fstat(fd, &opened) != 0 ? errno : S_ISREG(opened.st_mode) ? 0 : EACCES;
    if (error != 0)
        ::close(fd);
    return error;
}

// The replacement is created beside the file under a short name of its own,
// whatever the length of the file's name.
int create_beside(const char* target, mode_t mode, int& fd)
{
    int length = static_cast<int>(directory_length(target));
    for (int attempt = 0; attempt < 100; ++attempt) {
        int n = std::snprintf(cleanup.replacement_path, sizeof cleanup.replacement_path,
                              "%.*s.rostrum-%ld-%d.tmp", length, target,
                              static_cast<long>(own_process), attempt);
        if (n < 0 || n >= static_cast<int>(sizeof cleanup.replacement_path))
            return ENAMETOOLONG;
        EndingSignalsHeld held;
        fd = open(cleanup.replacement_path, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC,
                  mode);
        if (fd >= 0) {
            cleanup.replacement_active = 1;
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

// The replacement takes the file's owner and group where the system lets
// it, and its permission bits; the set-user and set-group bits only when
// both owner and group are kept, so that the program never makes a file of
// its own run as someone.
int take_over_ownership(int fd, const struct stat& file)
{
    struct stat now;
    bool kept = fstat(fd, &now) == 0 && now.st_uid == file.st_uid && now.st_gid == file.st_gid;
    if (!kept) {
        kept = fchown(fd, file.st_uid, file.st_gid) == 0;
        if (!kept)
            fchown(fd, static_cast<uid_t>(-1), file.st_gid);
    }
    mode_t mode = file.st_mode & 07777;
    if (!kept)
        mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
    return fchmod(fd, mode) != 0 ? errno : 0;
}

// Why the interpreter could not be started, set by the child of vfork,
// which shares the parent's memory until it has started the interpreter.
volatile int start_error;

// In the child of vfork: the found dispositions and signal mask back, then
// the interpreter, or the reason it could not be started. Only the signals
// the run ignores need putting back: the exec itself puts a caught signal
// back to its default, which is what was found, and one found ignored was
// left ignored. A caught signal taken before the exec ends the child (see
// on_termination).
[[noreturn]] void become_interpreter(const char* path, char* const* arguments, const sigset_t& mask)
{
    for (std::size_t i = 0; i < std::size(ignored_signals); ++i)
        if (found_dispositions[i].sa_handler != SIG_IGN)
            sigaction(ignored_signals[i], &found_dispositions[i], nullptr);
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    execve(path, arguments, environ);
    start_error = errno;
    _exit(127);
}

// Starts the interpreter in a child process that shares this one's memory
// until the exec: cheaper than posix_spawn, whose child puts every signal
// back one by one. No signal is taken between the vfork and the child's
// restoring of what the program found at start; after that, the program's
// handler only ends the child. Gives 0 and the child, or the reason.
int start_interpreter(const char* path, char* const* arguments, pid_t& child)
{
    sigset_t all;
    sigset_t mask;
    sigfillset(&all);
    sigprocmask(SIG_SETMASK, &all, &mask);
    start_error = 0;
    pid_t pid = vfork();
    if (pid == 0)
        become_interpreter(path, arguments, mask);
    int error = pid < 0 ? errno : start_error;
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    if (pid > 0 && error != 0)
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    child = pid;
    return error;
}

// The current directory, held open while its lock is held; -1 when the lock
// is on another directory or none is held. The program never changes its
// current directory, so "." names the same one throughout the run.
int locked_current_directory = -1;

// Makes a rename in the directory that holds the file durable: without
// this, a power cut soon after a complete run may bring the old name's
// file, the listing, back. The bulletin is in place by now, so a directory
// that cannot be opened or flushed (one the user may search but not read,
// a file system that cannot flush directories) does not make the run a
// failure: a report would tell the sysop that the listing was left as it
// was, and it is not.
void flush_directory_of(const char* path)
{
    // The current directory: the one held open for the lock, if it is.
    if (directory_length(path) == 0 && locked_current_directory >= 0) {
        fsync(locked_current_directory);
        return;
    }
    char directory[PATH_MAX];
    directory_of(path, directory);
    int fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    ::close(fd);
}

StartResult start_result_of(int error)
{
    return error == ENOMEM || error == EAGAIN ? StartResult::no_memory : StartResult::refused;
}

}  // namespace

PosixPlatform::PosixPlatform(int argc, char** argv)
{
    // The command tail: the arguments joined by single blanks.
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (i > 1 && command_tail_length_ < sizeof command_tail_)
            command_tail_[command_tail_length_++] = ' ';
        command_tail_length_ += argument.copy(command_tail_ + command_tail_length_,
                                              sizeof command_tail_ - command_tail_length_);
    }
    while (environ != nullptr && environ[environment_size_] != nullptr)
        ++environment_size_;
}

StartUp PosixPlatform::start_up()
{
    own_process = getpid();

    // Each disposition is read and set in one call.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    std::size_t i = 0;
    for (int signal_number : ignored_signals)
        sigaction(signal_number, &ignore, &found_dispositions[i++]);

    struct sigaction terminate {};
    terminate.sa_handler = on_termination;
    terminate.sa_flags = SA_RESETHAND;
    sigfillset(&terminate.sa_mask);
    // Unless one was ignored when the program started (nohup, say): that
    // one is put back, and the handler ignores it meanwhile.
    for (int signal_number : ending_signals) {
        struct sigaction& found = found_dispositions[i++];
        sigaction(signal_number, &terminate, &found);
        if (found.sa_handler == SIG_IGN)
            sigaction(signal_number, &found, nullptr);
    }

    int screen_fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (screen_fd < 0 && output_is_terminal())
        screen_fd = STDOUT_FILENO;
    cleanup.screen_fd = screen_fd;
    if (screen_fd >= 0)
        screen = look_up_screen_sequences(screen_fd);
    return StartUp::ready;
}

ConsoleFlags PosixPlatform::console_flags()
{
    return {output_is_terminal(), isatty(STDIN_FILENO) == 1};
}

// Asked once: standard output stays what it was at start for the whole run.
bool PosixPlatform::output_is_terminal()
{
    if (output_is_terminal_ < 0)
        output_is_terminal_ = isatty(STDOUT_FILENO) == 1;
    return output_is_terminal_ == 1;
}

std::string_view PosixPlatform::command_tail()
{
    return {command_tail_, command_tail_length_};
}

bool PosixPlatform::environment_entry(std::size_t index, std::string_view& entry)
{
    if (index >= environment_size_)
        return false;
    entry = environ[index];
    return true;
}

std::string_view PosixPlatform::default_interpreter()
{
    return "/bin/sh";
}

StartResult PosixPlatform::run_interpreter(std::string_view path, std::span<const char> record)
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
        error = start_interpreter(interpreter, arguments, child);
        int status;
        if (error == 0)
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
    }
    hide_cursor();
    return error == 0 ? StartResult::ran : start_result_of(error);
}

void PosixPlatform::clear_screen()
{
    write_screen(screen.clear);
    if (!cleanup.cursor_hidden)
        hide_cursor();
}

void PosixPlatform::write_console_line(std::string_view text)
{
    // The line and its CR LF in one write where they fit the buffer.
    char line[256];
    if (text.size() + 2 <= sizeof line) {
        text.copy(line, text.size());
        line[text.size()] = '\r';
        line[text.size() + 1] = '\n';
        write_quietly(STDOUT_FILENO, line, text.size() + 2);
        return;
    }
    write_quietly(STDOUT_FILENO, text.data(), text.size());
    write_quietly(STDOUT_FILENO, "\r\n", 2);
}

void PosixPlatform::restore_cursor()
{
    show_cursor();
}

Cause PosixPlatform::lock_directory_of(std::string_view name)
{
    char path[PATH_MAX];
    if (!copy_name(name, path))
        return Cause::other;
    char directory[PATH_MAX];
    directory_of(path, directory);
    int fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return last_cause();
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) {
            Cause cause = last_cause();
            ::close(fd);
            return cause;
        }
    }
    // The descriptor stays open, and the lock held, until the process ends;
    // the interpreter does not inherit it.
    if (directory_length(path) == 0)
        locked_current_directory = fd;
    return Cause::none;
}

Cause PosixPlatform::open_for_reading(std::string_view name, FileHandle& handle)
{
    char path[PATH_MAX];
    if (!copy_name(name, path))
        return Cause::other;
    // Non-blocking: a lease held by another process is refused, not waited for.
    int fd = -1;
    if (int error = open_regular(path, O_RDONLY, fd))
        return cause_of_errno(error);
    handle = fd;
    return Cause::none;
}

Cause PosixPlatform::read(FileHandle handle, std::span<char> into, std::size_t& got)
{
    for (;;) {
        ssize_t n = ::read(handle, into.data(), into.size());
        if (n >= 0) {
            got = static_cast<std::size_t>(n);
            return Cause::none;
        }
        if (errno != EINTR)
            return last_cause();
    }
}

Cause PosixPlatform::close(FileHandle handle)
{
    // After EINTR the descriptor is closed all the same.
    if (::close(handle) != 0 && errno != EINTR)
        return last_cause();
    return Cause::none;
}

Cause PosixPlatform::check_writable(std::string_view name)
{
    char path[PATH_MAX];
    if (!copy_name(name, path))
        return Cause::other;
    int fd = -1;
    if (int error = open_regular(path, O_WRONLY, fd))
        return cause_of_errno(error);
    ::close(fd);
    return Cause::none;
}

Cause PosixPlatform::create_replacement(std::string_view name, FileHandle& handle)
{
    char path[PATH_MAX];
    if (!copy_name(name, path))
        return Cause::other;
    struct stat status;
    bool exists = false;
    if (int error = resolve_links(path, target_path, status, exists))
        return cause_of_errno(error);

    // A new file gets ordinary permission bits; an existing one, which must
    // be a regular file, passes on its own.
    if (exists && !S_ISREG(status.st_mode))
        return Cause::access_denied;

    int fd = -1;
    if (int error = create_beside(target_path, exists ? 0600 : 0666, fd))
        return cause_of_errno(error);
    if (exists) {
        if (int error = take_over_ownership(fd, status)) {
            ::close(fd);
            remove_replacement();
            return cause_of_errno(error);
        }
    }
    handle = fd;
    return Cause::none;
}

Cause PosixPlatform::write(FileHandle handle, std::span<const char> bytes, std::size_t& stored)
{
    return cause_of_errno(write_all(handle, bytes.data(), bytes.size(), stored));
}

Cause PosixPlatform::commit_replacement(FileHandle handle)
{
    Cause cause = Cause::none;
    if (fdatasync(handle) != 0)
        cause = last_cause();
    if (::close(handle) != 0 && errno != EINTR && cause == Cause::none)
        cause = last_cause();
    if (cause != Cause::none) {
        remove_replacement();
        return cause;
    }
    EndingSignalsHeld held;
    if (rename(cleanup.replacement_path, target_path) != 0) {
        cause = last_cause();
        unlink(cleanup.replacement_path);
    }
    forget_replacement();
    if (cause == Cause::none)
        flush_directory_of(target_path);
    return cause;
}

void PosixPlatform::discard_replacement(FileHandle handle)
{
    ::close(handle);
    remove_replacement();
}

void PosixPlatform::write_report(std::string_view bytes)
{
    write_quietly(STDOUT_FILENO, bytes.data(), bytes.size());
}

void PosixPlatform::wait_for_key()
{
    struct termios quiet;
    if (tcgetattr(STDIN_FILENO, &cleanup.saved_terminal) == 0) {
        quiet = cleanup.saved_terminal;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
        quiet.c_cc[VMIN] = 1;
        quiet.c_cc[VTIME] = 0;
        cleanup.terminal_altered = 1;
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    // A short pause, then whatever was typed so far is thrown away.
    struct timespec pause = {0, 300 * 1000 * 1000};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
    tcflush(STDIN_FILENO, TCIFLUSH);
    char key;
    while (::read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
    }
    restore_terminal();
}

CallSite PosixPlatform::call_site_of(const void* return_address)
{
    // An offset into the executable image, the same from run to run.
    auto offset = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(return_address) -
                                             reinterpret_cast<std::uintptr_t>(&__executable_start));
    return {static_cast<std::uint16_t>(offset >> 16), static_cast<std::uint16_t>(offset & 0xFFFF)};
}

void PosixPlatform::exit_process(int status)
{
    _exit(status);
}

}  // namespace rostrum
