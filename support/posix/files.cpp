// Files on a POSIX system: the caller listing read, the run's temporary
// file beside the file it serves, the directory's listing, and the lock on
// the board's directory that keeps a second run out.
#include "support/posix/platform.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/paths.h"

namespace rostrum {

namespace {

// The directory whose lock the run holds, open, and whether it is the
// current directory; -1 while none is held. The program never changes its
// current directory, so "." names the same one throughout the run.
int locked_directory = -1;
bool locked_is_current = false;

}  // namespace

namespace posix {

bool copy_name(std::string_view name, char (&out)[PATH_MAX])
{
    if (name.size() >= PATH_MAX || name.find('\0') != std::string_view::npos)
        return false;
    name.copy(out, name.size());
    out[name.size()] = '\0';
    return true;
}

}  // namespace posix

using namespace posix;

namespace {

// The file the temporary file will be renamed over, and what it was when
// the temporary file was made.
char target_path[PATH_MAX];
struct stat target_status;
bool target_exists = false;

Cause last_cause()
{
    return cause_of_errno(errno);
}

std::size_t directory_length(const char* path)
{
    return rostrum::directory_length(std::string_view{path}, std::string_view{"/"});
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

// The name of another file in the directory of `path`; false when it does
// not fit.
bool name_beside(const char* path, std::string_view name, char (&out)[PATH_MAX])
{
    std::size_t length = directory_length(path);
    if (length + name.size() >= PATH_MAX || name.find('\0') != std::string_view::npos)
        return false;
    std::memmove(out, path, length);
    name.copy(out + length, name.size());
    out[length + name.size()] = '\0';
    return true;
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

void forget_temporary()
{
    cleanup.temporary_active = 0;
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

// The temporary file takes the file's owner and group where the system lets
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
    if (directory_length(path) == 0 && locked_is_current && locked_directory >= 0) {
        fsync(locked_directory);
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

// A name and a pattern of the same length where each ? stands for any byte.
bool matches(std::string_view name, std::string_view pattern)
{
    if (name.size() != pattern.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (pattern[i] != '?' && pattern[i] != name[i])
            return false;
    return true;
}

// Whether the entry is a regular file itself, not what a link points to.
bool is_regular(int directory, const struct dirent64& entry)
{
    if (entry.d_type != DT_UNKNOWN)
        return entry.d_type == DT_REG;
    struct stat status;
    return fstatat(directory, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(status.st_mode);
}

}  // namespace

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
    // The descriptor stays open, and the lock held, until it is given up or
    // the process ends; the interpreter does not inherit it.
    locked_directory = fd;
    locked_is_current = directory_length(path) == 0;
    return Cause::none;
}

void PosixPlatform::release_lock()
{
    if (locked_directory >= 0) {
        ::close(locked_directory);
        locked_directory = -1;
    }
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

Cause PosixPlatform::write(FileHandle handle, std::span<const char> bytes, std::size_t& stored)
{
    return cause_of_errno(write_all(handle, bytes.data(), bytes.size(), stored));
}

Cause PosixPlatform::flush(FileHandle handle)
{
    return fdatasync(handle) != 0 ? last_cause() : Cause::none;
}

Cause PosixPlatform::create_temporary(std::string_view beside, std::string_view name,
                                      FileHandle& handle)
{
    char path[PATH_MAX];
    if (!copy_name(beside, path))
        return Cause::other;
    if (int error = resolve_links(path, target_path, target_status, target_exists))
        return cause_of_errno(error);
    // Beside a regular file or none; it passes on its permission bits later.
    if (target_exists && !S_ISREG(target_status.st_mode))
        return Cause::access_denied;
    EndingSignalsHeld held;
    if (!name_beside(target_path, name, cleanup.temporary_path))
        return cause_of_errno(ENAMETOOLONG);
    int fd = open(cleanup.temporary_path, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC,
                  target_exists ? 0600 : 0666);
    if (fd < 0)
        return errno == EEXIST ? Cause::exists : last_cause();
    cleanup.temporary_active = 1;
    handle = fd;
    return Cause::none;
}

Cause PosixPlatform::take_attributes(FileHandle handle)
{
    if (!target_exists)
        return Cause::none;
    return cause_of_errno(take_over_ownership(handle, target_status));
}

Cause PosixPlatform::open_temporary(FileHandle& handle)
{
    int fd = -1;
    if (int error = open_regular(cleanup.temporary_path, O_RDONLY, fd))
        return cause_of_errno(error);
    handle = fd;
    return Cause::none;
}

Cause PosixPlatform::rename_temporary()
{
    EndingSignalsHeld held;
    if (rename(cleanup.temporary_path, target_path) != 0)
        return last_cause();
    forget_temporary();
    flush_directory_of(target_path);
    return Cause::none;
}

void PosixPlatform::remove_temporary()
{
    EndingSignalsHeld held;
    if (cleanup.temporary_active)
        unlink(cleanup.temporary_path);
    forget_temporary();
}

void PosixPlatform::list_directory_of(std::string_view beside, std::string_view pattern,
                                      EntryVisitor visit)
{
    char path[PATH_MAX];
    if (!copy_name(beside, path))
        return;
    char directory[PATH_MAX];
    directory_of(path, directory);
    int fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    alignas(struct dirent64) static char entries[4096];
    ssize_t n;
    while ((n = getdents64(fd, entries, sizeof entries)) > 0) {
        for (ssize_t at = 0; at < n;) {
            const auto& entry = *reinterpret_cast<const struct dirent64*>(entries + at);
            at += entry.d_reclen;
            if (matches(entry.d_name, pattern))
                visit(entry.d_name, is_regular(fd, entry));
        }
    }
    ::close(fd);
}

Cause PosixPlatform::remove_beside(std::string_view beside, std::string_view name)
{
    char path[PATH_MAX];
    char other[PATH_MAX];
    if (!copy_name(beside, path) || !name_beside(path, name, other))
        return Cause::other;
    // A link goes itself: unlink never follows one.
    return unlink(other) != 0 ? last_cause() : Cause::none;
}

}  // namespace rostrum
