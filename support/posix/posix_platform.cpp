#include "support/posix/posix_platform.h"
#include "support/posix/screen_sequences.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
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

// The dispositions the program found at start, handed to the interpreter.
constexpr int inherited_signals[] = {SIGINT, SIGQUIT, SIGXFSZ, SIGTERM, SIGHUP};
struct sigaction found_dispositions[sizeof inherited_signals / sizeof inherited_signals[0]];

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

// SIGTERM and SIGHUP: leave no replacement behind and the terminal as it
// was found, then die of the signal as the sender meant.
void on_termination(int signal_number)
{
    int saved_errno = errno;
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

// The file a name stands for once symbolic links are followed, so that a
// linked bulletin replaces the file the link points to.
int resolve_links(const char* name, char (&resolved)[PATH_MAX])
{
    std::strcpy(resolved, name);
    for (int hops = 0; hops < 40; ++hops) {
        struct stat status;
        if (lstat(resolved, &status) != 0)
            return errno == ENOENT ? 0 : errno;
        if (!S_ISLNK(status.st_mode))
            return 0;
        char link[PATH_MAX];
        ssize_t n = readlink(resolved, link, sizeof link - 1);
        if (n < 0)
            return errno;
        link[n] = '\0';
        if (link[0] == '/') {
            std::strcpy(resolved, link);
            continue;
        }
        char* slash = std::strrchr(resolved, '/');
        std::size_t directory_length = slash ? static_cast<std::size_t>(slash - resolved) + 1 : 0;
        if (directory_length + static_cast<std::size_t>(n) >= PATH_MAX)
            return ENAMETOOLONG;
        std::strcpy(resolved + directory_length, link);
    }
    return ELOOP;
}

void forget_replacement()
{
    cleanup.replacement_active = 0;
}

void remove_replacement()
{
    unlink(cleanup.replacement_path);
    forget_replacement();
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
    for (std::size_t i = 0; i < std::size(inherited_signals); ++i)
        sigaction(inherited_signals[i], nullptr, &found_dispositions[i]);

    // Ctrl-C and Ctrl-\ do not end the run, and a file size limit is a
    // full disk rather than the end of the process.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, nullptr);
    sigaction(SIGQUIT, &ignore, nullptr);
    sigaction(SIGXFSZ, &ignore, nullptr);

    struct sigaction terminate {};
    terminate.sa_handler = on_termination;
    terminate.sa_flags = SA_RESETHAND;
    sigfillset(&terminate.sa_mask);
    // Unless they were ignored when the program started (nohup, say).
    for (std::size_t i = 0; i < std::size(inherited_signals); ++i) {
        int signal_number = inherited_signals[i];
        if ((signal_number == SIGTERM || signal_number == SIGHUP) &&
            found_dispositions[i].sa_handler != SIG_IGN)
            sigaction(signal_number, &terminate, nullptr);
    }

    int screen_fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (screen_fd < 0 && isatty(STDOUT_FILENO))
        screen_fd = STDOUT_FILENO;
    cleanup.screen_fd = screen_fd;
    if (screen_fd >= 0)
        screen = look_up_screen_sequences(screen_fd);
    return StartUp::ready;
}

ConsoleFlags PosixPlatform::console_flags()
{
    return {isatty(STDOUT_FILENO) == 1, isatty(STDIN_FILENO) == 1};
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
        // The interpreter gets the dispositions found at start: what was
        // ignored then stays ignored, the rest goes back to the default.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t to_default;
        sigemptyset(&to_default);
        for (std::size_t i = 0; i < std::size(inherited_signals); ++i)
            if (found_dispositions[i].sa_handler != SIG_IGN)
                sigaddset(&to_default, inherited_signals[i]);
        posix_spawnattr_setsigdefault(&attributes, &to_default);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        char dash_c[] = "-c";
        char* arguments[] = {interpreter, dash_c, command_line, nullptr};
        pid_t child;
        error = posix_spawn(&child, interpreter, nullptr, &attributes, arguments, environ);
        posix_spawnattr_destroy(&attributes);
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
    write_quietly(STDOUT_FILENO, text.data(), text.size());
    write_quietly(STDOUT_FILENO, "\r\n", 2);
}

void PosixPlatform::restore_cursor()
{
    show_cursor();
}

Cause PosixPlatform::open_for_reading(std::string_view name, FileHandle& handle)
{
    char path[PATH_MAX];
    if (!copy_name(name, path))
        return Cause::other;
    // Non-blocking: a lease held by another process is refused, not waited for.
    int fd = open(path, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return last_cause();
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
    int fd = open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return last_cause();
    ::close(fd);
    return Cause::none;
}

Cause PosixPlatform::create_replacement(std::string_view name, FileHandle& handle)
{
    char path[PATH_MAX];
    if (!copy_name(name, path))
        return Cause::other;
    if (int error = resolve_links(path, target_path))
        return cause_of_errno(error);

    // The replacement keeps the file's permission bits; a new file gets
    // ordinary ones.
    struct stat status;
    bool exists = stat(target_path, &status) == 0;
    mode_t mode = exists ? status.st_mode & 07777 : 0666;

    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        int n = std::snprintf(cleanup.replacement_path, sizeof cleanup.replacement_path,
                              "%s.%ld-%d.tmp", target_path, static_cast<long>(getpid()), attempt);
        if (n < 0 || n >= static_cast<int>(sizeof cleanup.replacement_path))
            return cause_of_errno(ENAMETOOLONG);
        fd = open(cleanup.replacement_path, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC,
                  exists ? 0600 : mode);
        if (fd < 0 && errno != EEXIST)
            return last_cause();
    }
    if (fd < 0)
        return cause_of_errno(EEXIST);
    cleanup.replacement_active = 1;
    if (exists && fchmod(fd, mode) != 0) {
        Cause cause = last_cause();
        ::close(fd);
        remove_replacement();
        return cause;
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
    if (cause == Cause::none && rename(cleanup.replacement_path, target_path) != 0)
        cause = last_cause();
    if (cause != Cause::none) {
        remove_replacement();
        return cause;
    }
    forget_replacement();
    return Cause::none;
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
