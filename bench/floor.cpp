// The floor: the least a safe run of ROSTRUM must ask of the system, and
// nothing else. It locks the directory against other runs, starts the
// interpreter with the lister command line and waits for it, prints the
// banner, reads the caller listing with the calls that tell a regular file
// by its name and by what was opened, asks what the name TOPTEN.TXT itself
// is (a safe run follows a link and replaces only a regular file), writes
// a new file of the bulletin's size in the three writes of ROSTRUM's
// 512-byte buffer, flushes it, renames it over TOPTEN.TXT and flushes the
// directory through the descriptor it holds for the lock. It composes
// nothing and looks at no answer beyond success; bench/run.sh measures
// ROSTRUM's own cost against this one's.
//
// Built twice: with the C library, linked static, and (FLOOR_WITHOUT_LIBC,
// x86-64 Linux only) with no C library at all, its own entry point and
// bare system calls, which is what the system itself costs.
#ifdef FLOOR_WITHOUT_LIBC
#include <asm/stat.h>
#include <asm/unistd.h>
#include <linux/fcntl.h>
#else
#include <cstdio>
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

char** environment;

// The child shares this process's memory and stack until it has started
// the interpreter, so the vfork and the child's part are one inline
// sequence that never returns through a frame the parent still uses.
int run_interpreter()
{
    long child;
    asm volatile("syscall" : "=a"(child) : "a"(__NR_vfork) : "rcx", "r11", "memory");
    if (child == 0) {
        system_call(__NR_execve, reinterpret_cast<long>(interpreter),
                    reinterpret_cast<long>(arguments), reinterpret_cast<long>(environment));
        end(127);
    }
    if (child < 0)
        return 1;
    int status;
    system_call(__NR_wait4, child, reinterpret_cast<long>(&status), 0, 0);
    return 0;
}

#else

[[noreturn]] void end(int status)
{
    _exit(status);
}

int run_interpreter()
{
    pid_t child = vfork();
    if (child == 0) {
        execve(interpreter, arguments, environ);
        _exit(127);
    }
    if (child < 0)
        return 1;
    int status;
    waitpid(child, &status, 0);
    return 0;
}

#endif

[[noreturn]] void run()
{
    int directory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0 || flock(directory, LOCK_EX | LOCK_NB) != 0)
        end(1);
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

    int replacement = open("TOPTEN.TXT.floor", O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0644);
    if (replacement < 0)
        end(1);
    const char* next = bulletin;
    for (unsigned long length : bulletin_writes) {
        if (write(replacement, next, length) != static_cast<long>(length))
            end(1);
        next += length;
    }
    if (fdatasync(replacement) != 0 || close(replacement) != 0 ||
        rename("TOPTEN.TXT.floor", "TOPTEN.TXT") != 0)
        end(1);
    fsync(directory);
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
