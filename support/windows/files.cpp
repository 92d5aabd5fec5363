// Reading files, the run's temporary file beside the file it serves, the
// directory's listing, and the lock that keeps a second run out.
#include <windows.h>

#include "support/paths.h"
#include "support/windows/faults.h"
#include "support/windows/platform.h"

namespace rostrum {

namespace {

using windows::last_cause;
using windows::longest_path;

// The temporary file and the file it was made beside. The console's ending
// events read it from another thread.
struct Temporary {
    volatile LONG active = 0;
    wchar_t target[longest_path];
    wchar_t path[longest_path];
};
Temporary temporary;

HANDLE lock = INVALID_HANDLE_VALUE;

HANDLE as_handle(FileHandle handle)
{
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(handle));
}

// Kernel handles are small multiples of 4: they fit an int.
FileHandle as_file_handle(HANDLE handle)
{
    return static_cast<FileHandle>(reinterpret_cast<std::intptr_t>(handle));
}

// A file beside the named one: its directory, then the other name.
bool name_beside(const wchar_t* path, std::string_view name, wchar_t (&out)[longest_path])
{
    wchar_t wide[longest_path];
    if (!windows::wide_name(name, wide))
        return false;
    std::wstring_view whole{path, static_cast<std::size_t>(lstrlenW(path))};
    std::size_t directory = directory_length(whole, std::wstring_view{L"\\/:", 3});
    if (directory + static_cast<std::size_t>(lstrlenW(wide)) >= longest_path)
        return false;
    lstrcpynW(out, path, static_cast<int>(directory) + 1);
    lstrcpyW(out + directory, wide);
    return true;
}

// Only a regular disk file: a directory is refused by the open itself
// (access denied), a device or a pipe by its type.
Cause open_regular(const wchar_t* path, DWORD access, HANDLE& file)
{
    file = ROSTRUM_CALL(CreateFileW, INVALID_HANDLE_VALUE, path, access,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return last_cause();
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return Cause::access_denied;
    }
    return Cause::none;
}

Cause open_regular(std::string_view name, DWORD access, HANDLE& file)
{
    wchar_t path[longest_path];
    if (!windows::wide_name(name, path))
        return Cause::path_not_found;
    return open_regular(path, access, file);
}

bool is_read_only(DWORD attributes)
{
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// Another program commonly holds one of the files for a moment: an
// antivirus or an indexer that opens the new file, the board showing
// TOPTEN.TXT to a caller.
bool held_for_a_moment(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED;
}

}  // namespace

namespace windows {

bool wide_name(std::string_view name, wchar_t (&out)[longest_path])
{
    if (name.find('\0') != std::string_view::npos || name.size() >= longest_path)
        return false;
    int n = name.empty() ? 0
                         : MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(),
                                               static_cast<int>(name.size()), out,
                                               longest_path - 1);
    if (n == 0 && !name.empty())
        return false;
    out[n] = L'\0';
    return true;
}

void remove_temporary_on_close()
{
    if (InterlockedExchange(&temporary.active, 0))
        DeleteFileW(temporary.path);
}

}  // namespace windows

// A lock file beside the named file, held open unshared: a second run meets
// a sharing violation. One of its own, made new, the system deletes when
// the last handle goes, also when the process is ended from outside. One
// that is there already (left by a crash, or a file of the sysop's) is
// held the same way and kept.
Cause WindowsPlatform::lock_directory_of(std::string_view name)
{
    wchar_t path[longest_path];
    wchar_t lock_path[longest_path];
    if (!windows::wide_name(name, path) || !name_beside(path, "ROSTRUM.LCK", lock_path))
        return Cause::other;
    lock = ROSTRUM_CALL(CreateFileW, INVALID_HANDLE_VALUE, lock_path, GENERIC_READ, 0, nullptr,
                        CREATE_NEW, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (lock == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS)
        lock = ROSTRUM_CALL(CreateFileW, INVALID_HANDLE_VALUE, lock_path, GENERIC_READ, 0, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return lock == INVALID_HANDLE_VALUE ? last_cause() : Cause::none;
}

// Given up at once: the system would delete the lock file only some time
// after the process has ended, and the next run may start at once.
void WindowsPlatform::release_lock()
{
    if (lock != INVALID_HANDLE_VALUE)
        CloseHandle(lock);
    lock = INVALID_HANDLE_VALUE;
}

Cause WindowsPlatform::open_for_reading(std::string_view name, FileHandle& handle)
{
    HANDLE file;
    Cause cause = open_regular(name, GENERIC_READ, file);
    if (cause == Cause::none)
        handle = as_file_handle(file);
    return cause;
}

Cause WindowsPlatform::read(FileHandle handle, std::span<char> into, std::size_t& got)
{
    DWORD n = 0;
    if (!ROSTRUM_CALL(ReadFile, FALSE, as_handle(handle), into.data(),
                      static_cast<DWORD>(into.size()), &n, nullptr))
        return last_cause();
    got = n;
    return Cause::none;
}

Cause WindowsPlatform::close(FileHandle handle)
{
    return ROSTRUM_CALL_AFTER(CloseHandle, FALSE, as_handle(handle)) ? Cause::none : last_cause();
}

Cause WindowsPlatform::check_writable(std::string_view name)
{
    wchar_t path[longest_path];
    if (!windows::wide_name(name, path))
        return Cause::path_not_found;
    // Refused even where the system would let this user write it (wine
    // run by root opens a read-only file for writing).
    if (is_read_only(GetFileAttributesW(path)))
        return Cause::access_denied;
    HANDLE file;
    Cause cause = open_regular(path, GENERIC_WRITE, file);
    if (cause == Cause::none)
        CloseHandle(file);
    return cause;
}

Cause WindowsPlatform::write(FileHandle handle, std::span<const char> bytes, std::size_t& stored)
{
    DWORD n = 0;
    BOOL ok = ROSTRUM_CALL(WriteFile, FALSE, as_handle(handle), bytes.data(),
                           static_cast<DWORD>(bytes.size()), &n, nullptr);
    stored = n;
    return ok ? Cause::none : last_cause();
}

Cause WindowsPlatform::flush(FileHandle handle)
{
    return ROSTRUM_CALL(FlushFileBuffers, FALSE, as_handle(handle)) ? Cause::none : last_cause();
}

Cause WindowsPlatform::create_temporary(std::string_view beside, std::string_view name,
                                        FileHandle& handle)
{
    InterlockedExchange(&temporary.active, 0);
    if (!windows::wide_name(beside, temporary.target) ||
        !name_beside(temporary.target, name, temporary.path))
        return Cause::path_not_found;
    // Shared for deletion only: a console closed while it is written must
    // be able to delete it (it goes when the handle does).
    HANDLE file = ROSTRUM_CALL(CreateFileW, INVALID_HANDLE_VALUE, temporary.path, GENERIC_WRITE,
                               FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_EXISTS ? Cause::exists : last_cause();
    InterlockedExchange(&temporary.active, 1);
    handle = as_file_handle(file);
    return Cause::none;
}

// Hidden and system as the file had them, and always archive, before a
// byte is written: no moment shows the bulletin without them, and no
// failure comes after it is in.
Cause WindowsPlatform::take_attributes(FileHandle handle)
{
    DWORD found = ROSTRUM_CALL(GetFileAttributesW, INVALID_FILE_ATTRIBUTES, temporary.target);
    if (found == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND)
            return cause_of_error(error);
        found = 0;
    }
    // A read-only file is not replaced: as when it is opened for writing.
    if (is_read_only(found))
        return Cause::access_denied;
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = windows::attributes_of_bulletin(found);
    if (!ROSTRUM_CALL(SetFileInformationByHandle, FALSE, as_handle(handle), FileBasicInfo, &basic,
                      static_cast<DWORD>(sizeof basic)))
        return last_cause();
    return Cause::none;
}

Cause WindowsPlatform::open_temporary(FileHandle& handle)
{
    HANDLE file;
    Cause cause = open_regular(temporary.path, GENERIC_READ, file);
    if (cause == Cause::none)
        handle = as_file_handle(file);
    return cause;
}

// One rename over the file: MoveFileExW with MOVEFILE_REPLACE_EXISTING.
// (ReplaceFileW moves the file aside first, which leaves a moment without
// TOPTEN.TXT, and keeps none of its attributes.) Refused because another
// program holds either file, it is tried again a few times.
Cause WindowsPlatform::rename_temporary()
{
    for (int attempt = 1;; ++attempt) {
        if (ROSTRUM_CALL(MoveFileExW, FALSE, temporary.path, temporary.target,
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            InterlockedExchange(&temporary.active, 0);
            return Cause::none;
        }
        DWORD error = GetLastError();
        if (attempt == windows::rename_attempts || !held_for_a_moment(error))
            return cause_of_error(error);
        Sleep(windows::rename_pause_ms);
    }
}

void WindowsPlatform::remove_temporary()
{
    windows::remove_temporary_on_close();
}

void WindowsPlatform::list_directory_of(std::string_view beside, std::string_view pattern,
                                        EntryVisitor visit)
{
    wchar_t path[longest_path];
    wchar_t search[longest_path];
    if (!windows::wide_name(beside, path) || !name_beside(path, pattern, search))
        return;
    WIN32_FIND_DATAW found;
    HANDLE listing = ROSTRUM_CALL(FindFirstFileW, INVALID_HANDLE_VALUE, search, &found);
    if (listing == INVALID_HANDLE_VALUE)
        return;
    // A link (a reparse point), a directory or a device is no regular file.
    constexpr DWORD not_regular =
        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
    do {
        char name[64];
        int n = WideCharToMultiByte(CP_UTF8, 0, found.cFileName, -1, name, sizeof name, nullptr,
                                    nullptr);
        if (n > 0)
            visit({name, static_cast<std::size_t>(n - 1)}, (found.dwFileAttributes & not_regular) == 0);
    } while (FindNextFileW(listing, &found));
    FindClose(listing);
}

Cause WindowsPlatform::remove_beside(std::string_view beside, std::string_view name)
{
    wchar_t path[longest_path];
    wchar_t other[longest_path];
    if (!windows::wide_name(beside, path) || !name_beside(path, name, other))
        return Cause::path_not_found;
    return ROSTRUM_CALL(DeleteFileW, FALSE, other) ? Cause::none : last_cause();
}

}  // namespace rostrum
