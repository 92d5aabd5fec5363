#include "view/output.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "view/failure.h"

namespace rostrum::view {
namespace {

bool write_all(int file, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t n = ::write(file, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The temporary file while it exists, for the signals that end the
// program to remove it.
char temporary[PATH_MAX];
volatile sig_atomic_t temporary_exists = 0;

constexpr int ending_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2};

void remove_temporary_and_end(int signal_number)
{
    if (temporary_exists)
        unlink(temporary);
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// Each ending signal removes the temporary file first, but for one ignored
// when the program started (as under nohup), which stays ignored.
void remove_temporary_on_signals()
{
    for (int signal_number : ending_signals) {
        struct sigaction found {};
        if (sigaction(signal_number, nullptr, &found) == 0 && found.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = remove_temporary_and_end;
        sigemptyset(&action.sa_mask);
        sigaction(signal_number, &action, nullptr);
    }
}

void block_ending_signals(int how)
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : ending_signals)
        sigaddset(&set, signal_number);
    sigprocmask(how, &set, nullptr);
}

[[noreturn]] void fail_writing(const std::string& path, int error)
{
    if (temporary_exists) {
        unlink(temporary);
        temporary_exists = 0;
    }
    fail("cannot write " + path + ": " + std::strerror(error));
}

// The file that the path names: through a symbolic link, the file it
// points to. Only a regular file is replaced, or a name not yet taken.
std::string target_of(const std::string& path, struct stat& found, bool& exists)
{
    std::string target = path;
    struct stat link {};
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        char* resolved = realpath(path.c_str(), nullptr);
        if (resolved == nullptr)
            fail_writing(path, errno);
        target = resolved;
        std::free(resolved);
    }
    exists = stat(target.c_str(), &found) == 0;
    if (!exists && errno != ENOENT)
        fail_writing(path, errno);
    if (exists && !S_ISREG(found.st_mode))
        fail("cannot write " + path + ": not a regular file");
    return target;
}

std::string directory_of(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

mode_t new_file_mode()
{
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

void write_standard_output(std::string_view bytes)
{
    if (!write_all(STDOUT_FILENO, bytes))
        fail(std::string("cannot write: ") + std::strerror(errno));
}

void replace_file(const std::string& path, std::string_view bytes)
{
    struct stat found {};
    bool exists = false;
    std::string target = target_of(path, found, exists);
    std::string directory = directory_of(target);
    std::string name = directory + "/.rostrum-view-XXXXXX";
    if (name.size() >= sizeof temporary)
        fail_writing(path, ENAMETOOLONG);
    std::memcpy(temporary, name.c_str(), name.size() + 1);

    remove_temporary_on_signals();
    block_ending_signals(SIG_BLOCK);
    int file = mkostemp(temporary, O_CLOEXEC);
    temporary_exists = file >= 0;
    int error = errno;
    block_ending_signals(SIG_UNBLOCK);
    if (file < 0)
        fail_writing(path, error);

    // The permission bits of the file it replaces; a new file gets what a
    // redirection would give it.
    mode_t mode = exists ? found.st_mode & 0777 : new_file_mode();
    if (fchmod(file, mode) != 0 || !write_all(file, bytes) || fsync(file) != 0) {
        error = errno;
        close(file);
        fail_writing(path, error);
    }
    if (close(file) != 0 || rename(temporary, target.c_str()) != 0)
        fail_writing(path, errno);
    temporary_exists = 0;

    // The new name lasts only once the directory is on the disk too. A
    // directory that cannot be flushed still has the file.
    int held = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (held >= 0) {
        fsync(held);
        close(held);
    }
}

}  // namespace rostrum::view
