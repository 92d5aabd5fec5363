// The floor: the least a safe run of ROSTRUM must ask of the system, and
// nothing else. It sets up signals as a safe run must (below), locks the
// directory against other runs, starts the interpreter with the lister
// command line (having first read the directory through for what earlier
// runs left there), learns through a close-on-exec pipe whether it
// started (on any kernel) and waits for it, prints the banner, reads the
// caller listing with the calls that tell a regular file by its name and by what
// was opened, asks what the name TOPTEN.TXT itself is (a safe run follows
// a link and replaces only a regular file), writes a new file of the
// bulletin's size in the three writes of ROSTRUM's 512-byte buffer,
// flushes it, renames it over TOPTEN.TXT and flushes the directory through
// the descriptor it holds for the lock. It composes nothing and looks at
// no answer beyond success; bench/run.sh measures ROSTRUM's own cost
// against this one's.
//
// The signals, with the calls ROSTRUM makes for them and no more: a safe
// run leaves no stray temporary file and is not ended by output to a pipe
// whose reader has gone. So Ctrl-C, Ctrl-\, SIGXFSZ and SIGPIPE are
// ignored (the found disposition read in the same call); each signal whose
// default ends the process gets a handler that removes the temporary file
// and then dies of the signal; those signals are held off across creating
// the temporary file and across the rename. Every signal is blocked across
// the vfork, so that no handler runs in the child while it shares this
// process's memory, and the child puts back the ignored dispositions and
// the signal mask before its exec, so that the interpreter gets what the
// program found.
//
// Built twice: with the C library, linked static, and (FLOOR_WITHOUT_LIBC,
// x86-64 Linux only) with no C library at all, its own entry point and
// bare system calls, which is what the system itself costs.
#ifdef FLOOR_WITHOUT_LIBC
#include <asm/signal.h>
#include <asm/stat.h>
#include <asm/unistd.h>
#include <linux/fcntl.h>
#else
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

constexpr char banner[] =
    " ROSTRUM v0.50 by Abel Q. Fenwicke     -     Call THE GRIMWOLD (555)555-0100\r\n";
constexpr unsigned long banner_length = sizeof banner - 1;
constexpr unsigned long bulletin_writes[] = {512, 512, 16};

char listing[4096];
char bulletin[1040];

char interpreter[] = "/bin/sh";
char dash_c[] = "-c";
char command_line[] = "topten c10 240 >TOPTEN.TXT";
char* arguments[] = {interpreter, dash_c, command_line, nullptr};

char replacement_name[] = "TOPTEN.TXT.floor";

constexpr int ignored_signals[] = {SIGINT, SIGQUIT, SIGXFSZ, SIGPIPE};
constexpr int ending_signals[] = {SIGTERM, SIGHUP,  SIGALRM, SIGUSR1, SIGUSR2,  SIGXCPU,
                                  SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT};
constexpr int ignored_count = sizeof ignored_signals / sizeof ignored_signals[0];
constexpr int ending_count = sizeof ending_signals / sizeof ending_signals[0];

// Whether the temporary file exists and the handler must remove it.
volatile int replacement_active;

#ifdef FLOOR_WITHOUT_LIBC

long system_call(long number, long a = 0, long b = 0, long c = 0, long d = 0)
{
    long result;
    register long r10 asm("r10") = d;
    asm volatile("syscall"
                 : "=a"(result)
                 : "a"(number), "D"(a), "S"(b), "d"(c), "r"(r10)
                 : "rcx", "r11", "memory");
    return result;
}

[[noreturn]] void end(int status)
{
    for (;;)
        system_call(__NR_exit_group, status);
}

long write(int fd, const void* bytes, unsigned long length)
{
    return system_call(__NR_write, fd, reinterpret_cast<long>(bytes), static_cast<long>(length));
}
long read(int fd, void* into, unsigned long length)
{
    return system_call(__NR_read, fd, reinterpret_cast<long>(into), static_cast<long>(length));
}
int open(const char* name, int flags, int mode = 0)
{
    return static_cast<int>(
        system_call(__NR_openat, AT_FDCWD, reinterpret_cast<long>(name), flags, mode));
}
int close(int fd) { return static_cast<int>(system_call(__NR_close, fd)); }
long getdents64(int fd, void* into, unsigned long length)
{
    return system_call(__NR_getdents64, fd, reinterpret_cast<long>(into), static_cast<long>(length));
}
int fdatasync(int fd) { return static_cast<int>(system_call(__NR_fdatasync, fd)); }
int fsync(int fd) { return static_cast<int>(system_call(__NR_fsync, fd)); }
int flock(int fd, int operation) { return static_cast<int>(system_call(__NR_flock, fd, operation)); }
int stat(const char* name, struct stat* status)
{
    return static_cast<int>(
        system_call(__NR_stat, reinterpret_cast<long>(name), reinterpret_cast<long>(status)));
}
int lstat(const char* name, struct stat* status)
{
    return static_cast<int>(
        system_call(__NR_lstat, reinterpret_cast<long>(name), reinterpret_cast<long>(status)));
}
int fstat(int fd, struct stat* status)
{
    return static_cast<int>(system_call(__NR_fstat, fd, reinterpret_cast<long>(status)));
}
int rename(const char* from, const char* to)
{
    return static_cast<int>(
        system_call(__NR_rename, reinterpret_cast<long>(from), reinterpret_cast<long>(to)));
}

int unlink(const char* name)
{
    return static_cast<int>(system_call(__NR_unlink, reinterpret_cast<long>(name)));
}

// The kernel's own forms of a disposition and a signal set.
struct Disposition {
    void (*sa_handler)(int);
    unsigned long sa_flags;
    void (*sa_restorer)();
    unsigned long sa_mask;
};
using SignalSet = unsigned long;

int sigaction(int signal_number, const Disposition* to, Disposition* found)
{
    return static_cast<int>(system_call(__NR_rt_sigaction, signal_number,
                                        reinterpret_cast<long>(to), reinterpret_cast<long>(found),
                                        sizeof(SignalSet)));
}
int sigprocmask(int how, const SignalSet* set, SignalSet* found)
{
    return static_cast<int>(system_call(__NR_rt_sigprocmask, how, reinterpret_cast<long>(set),
                                        reinterpret_cast<long>(found), sizeof(SignalSet)));
}
void sigfillset(SignalSet* set) { *set = ~0UL; }
void sigemptyset(SignalSet* set) { *set = 0; }
void sigaddset(SignalSet* set, int signal_number) { *set |= 1UL << (signal_number - 1); }
void raise(int signal_number)
{
    system_call(__NR_kill, system_call(__NR_getpid), signal_number);
}

}  // namespace

// Where a handler returns to: the kernel puts back what the signal
// interrupted.
extern "C" void restore_after_signal();
#define FLOOR_TEXT(x) #x
#define FLOOR_NUMBER(x) FLOOR_TEXT(x)
asm(".globl restore_after_signal\n"
    "restore_after_signal:\n"
    "    mov $" FLOOR_NUMBER(__NR_rt_sigreturn) ", %eax\n"
    "    syscall\n");

namespace {

constexpr unsigned long restorer_flag = SA_RESTORER;
void (*const restorer)() = restore_after_signal;

char** environment;

int pipe2(int (&ends)[2], int flags)
{
    return static_cast<int>(system_call(__NR_pipe2, reinterpret_cast<long>(ends), flags));
}

[[noreturn]] void execute_interpreter(int report)
{
    int error = static_cast<int>(-system_call(__NR_execve, reinterpret_cast<long>(interpreter),
                                              reinterpret_cast<long>(arguments),
                                              reinterpret_cast<long>(environment)));
    write(report, &error, sizeof error);
    end(127);
}

void wait_for(long child)
{
    int status;
    system_call(__NR_wait4, child, reinterpret_cast<long>(&status), 0, 0);
}

#else

using Disposition = struct sigaction;
using SignalSet = sigset_t;
constexpr unsigned long restorer_flag = 0;  // the C library adds its own
void (*const restorer)() = nullptr;

[[noreturn]] void end(int status)
{
    _exit(status);
}

[[noreturn]] void execute_interpreter(int report)
{
    execve(interpreter, arguments, environ);
    int error = errno;
    write(report, &error, sizeof error);
    _exit(127);
}

void wait_for(pid_t child)
{
    int status;
    waitpid(child, &status, 0);
}

#endif

// The dispositions found at start: the ignored signals', then the ending
// signals'.
Disposition found_dispositions[ignored_count + ending_count];

const Disposition* found_disposition(int signal_number)
{
    for (int i = 0; i < ending_count; ++i)
        if (ending_signals[i] == signal_number)
            return &found_dispositions[ignored_count + i];
    return nullptr;
}

// An ending signal: the temporary file removed, then the end the sender
// meant. One found ignored (nohup) is put back and stays ignored.
void on_ending_signal(int signal_number)
{
    const Disposition* found = found_disposition(signal_number);
    if (found != nullptr && found->sa_handler == SIG_IGN) {
        sigaction(signal_number, found, nullptr);
        return;
    }
    if (replacement_active)
        unlink(replacement_name);
    raise(signal_number);  // the handler was reset on entry
}

void set_up_signals()
{
    Disposition ignore{};
    ignore.sa_handler = SIG_IGN;
    ignore.sa_flags = restorer_flag;
    ignore.sa_restorer = restorer;
    int i = 0;
    for (int signal_number : ignored_signals)
        sigaction(signal_number, &ignore, &found_dispositions[i++]);

    Disposition end_cleanly{};
    end_cleanly.sa_handler = on_ending_signal;
    end_cleanly.sa_flags = SA_RESETHAND | restorer_flag;
    end_cleanly.sa_restorer = restorer;
    sigfillset(&end_cleanly.sa_mask);
    for (int signal_number : ending_signals) {
        Disposition& found = found_dispositions[i++];
        sigaction(signal_number, &end_cleanly, &found);
        if (found.sa_handler == SIG_IGN)
            sigaction(signal_number, &found, nullptr);
    }
}

SignalSet ending_signal_set()
{
    SignalSet ending;
    sigemptyset(&ending);
    for (int signal_number : ending_signals)
        sigaddset(&ending, signal_number);
    return ending;
}

// In the child of vfork: the ignored dispositions and the mask as found,
// then the interpreter, or why it could not be started written to the
// report pipe. The exec puts each caught signal back to its default itself.
[[noreturn]] void become_interpreter(const SignalSet& mask, int report)
{
    for (int i = 0; i < ignored_count; ++i)
        if (found_dispositions[i].sa_handler != SIG_IGN)
            sigaction(ignored_signals[i], &found_dispositions[i], nullptr);
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    execute_interpreter(report);
}

// The child shares this process's memory and stack until it has started
// the interpreter, so the vfork is in this function, and the child never
// returns from it through a frame the parent still uses. Every signal is
// blocked meanwhile in the parent. Whether the interpreter started comes
// through a close-on-exec pipe, read once: its end, with nothing in it,
// means the exec succeeded, on any kernel (where vfork is a plain fork,
// memory the child writes never reaches this process).
int run_interpreter()
{
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return 1;
    SignalSet all;
    SignalSet mask;
    sigfillset(&all);
    sigprocmask(SIG_SETMASK, &all, &mask);
#ifdef FLOOR_WITHOUT_LIBC
    long child;
    asm volatile("syscall" : "=a"(child) : "a"(__NR_vfork) : "rcx", "r11", "memory");
#else
    pid_t child = vfork();
#endif
    if (child == 0)
        become_interpreter(mask, report[1]);
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    close(report[1]);
    if (child < 0)
        return 1;
    int error = 0;
    long started = read(report[0], &error, sizeof error) == 0;
    close(report[0]);
    wait_for(child);
    return started ? 0 : 1;
}

[[noreturn]] void run()
{
    set_up_signals();
    int directory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0 || flock(directory, LOCK_EX | LOCK_NB) != 0)
        end(1);
    // What earlier runs left there: the directory read through, as a run
    // that holds the lock does to remove their files.
    int entries = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (entries < 0)
        end(1);
    while (getdents64(entries, listing, sizeof listing) > 0) {
    }
    close(entries);
    if (run_interpreter() != 0)
        end(1);
    write(1, banner, banner_length);

    struct stat named;
    struct stat opened;
    if (stat("TOPTEN.TXT", &named) != 0)
        end(1);
    int listing_file = open("TOPTEN.TXT", O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (listing_file < 0 || fstat(listing_file, &opened) != 0 ||
        read(listing_file, listing, sizeof listing) < 0)
        end(1);
    close(listing_file);

    if (lstat("TOPTEN.TXT", &named) != 0)
        end(1);

    // The ending signals held off while the temporary file is created and
    // marked for removal, and while it is renamed and unmarked.
    const SignalSet ending = ending_signal_set();
    SignalSet saved;
    sigprocmask(SIG_BLOCK, &ending, &saved);
    int replacement = open(replacement_name, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0644);
    replacement_active = replacement >= 0;
    sigprocmask(SIG_SETMASK, &saved, nullptr);
    if (replacement < 0)
        end(1);
    const char* next = bulletin;
    for (unsigned long length : bulletin_writes) {
        if (write(replacement, next, length) != static_cast<long>(length))
            end(1);
        next += length;
    }
    if (fdatasync(replacement) != 0 || close(replacement) != 0)
        end(1);
    sigprocmask(SIG_BLOCK, &ending, &saved);
    if (rename(replacement_name, "TOPTEN.TXT") != 0)
        end(1);
    replacement_active = 0;
    fsync(directory);
    sigprocmask(SIG_SETMASK, &saved, nullptr);
    end(0);
}

}  // namespace

#ifdef FLOOR_WITHOUT_LIBC

// The entry point: the stack holds argc, the arguments, a null, then the
// environment.
extern "C" [[noreturn]] void start_floor(long* stack)
{
    environment = reinterpret_cast<char**>(stack + 1 + stack[0] + 1);
    run();
}

asm(".globl _start\n"
    "_start:\n"
    "    mov %rsp, %rdi\n"
    "    and $-16, %rsp\n"
    "    call start_floor\n");

#else

int main()
{
    run();
}

#endif
