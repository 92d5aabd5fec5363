// Reading files, the replacement of TOPTEN.TXT, and the lock that keeps a
// second run out.
#include <windows.h>

#include "support/windows/faults.h"
#include "support/windows/platform.h"

namespace rostrum {

namespace {

using windows::last_cause;
using windows::longest_path;

// The replacement under way and the file it replaces. The console's
// ending events read it from another thread.
struct Replacement {
    volatile LONG active = 0;
    wchar_t target[longest_path];
    wchar_t temporary[longest_path];
};
Replacement replacement;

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

// Where the name of the file starts: right after its directory.
std::size_t directory_length(const wchar_t* path)
{
    std::size_t length = 0;
    for (std::size_t i = 0; path[i] != L'\0'; ++i)
        if (path[i] == L'\\' || path[i] == L'/' || path[i] == L':')
            length = i + 1;
    return length;
}

// A file beside the named one: its directory, then the other name.
bool name_beside(const wchar_t* path, const wchar_t* name, wchar_t (&out)[longest_path])
{
    std::size_t directory = directory_length(path);
    if (directory + static_cast<std::size_t>(lstrlenW(name)) >= longest_path)
        return false;
    lstrcpynW(out, path, static_cast<int>(directory) + 1);
    lstrcpyW(out + directory, name);
    return true;
}

// Only a regular disk file: a directory is refused by the open itself
// (access denied), a device or a pipe by its type.
Cause open_regular(std::string_view name, DWORD access, HANDLE& file)
{
    wchar_t path[longest_path];
    if (!windows::wide_name(name, path))
        return Cause::path_not_found;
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

bool is_read_only(DWORD attributes)
{
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

void remove_replacement()
{
    if (InterlockedExchange(&replacement.active, 0))
        DeleteFileW(replacement.temporary);
}

// The replacement takes its attributes before it takes its place, so that
// no moment shows the bulletin without them and no failure comes after the
// bulletin is in.
Cause take_attributes_of_target()
{
    DWORD found = ROSTRUM_CALL(GetFileAttributesW, INVALID_FILE_ATTRIBUTES, replacement.target);
    if (found == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND)
            return cause_of_error(error);
        found = 0;
    }
    // A read-only file is not replaced: as when it is opened for writing.
    if (is_read_only(found))
        return Cause::access_denied;
    if (!ROSTRUM_CALL(SetFileAttributesW, FALSE, replacement.temporary,
                      windows::attributes_of_bulletin(found)))
        return last_cause();
    return Cause::none;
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

void remove_replacement_on_close()
{
    remove_replacement();
}

void release_lock()
{
    if (lock != INVALID_HANDLE_VALUE)
        CloseHandle(lock);
    lock = INVALID_HANDLE_VALUE;
}

}  // namespace windows

// A lock file beside the named file, opened unshared: a second run meets a
// sharing violation. The system deletes it when the last handle goes, also
// when the process is ended from outside.
Cause WindowsPlatform::lock_directory_of(std::string_view name)
{
    wchar_t path[longest_path];
    wchar_t lock_path[longest_path];
    if (!windows::wide_name(name, path) || !name_beside(path, L"ROSTRUM.LCK", lock_path))
        return Cause::other;
    lock = ROSTRUM_CALL(CreateFileW, INVALID_HANDLE_VALUE, lock_path, GENERIC_READ | GENERIC_WRITE,
                        0, nullptr, OPEN_ALWAYS,
                        FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    return lock == INVALID_HANDLE_VALUE ? last_cause() : Cause::none;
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
    Cause cause = open_regular(name, GENERIC_WRITE, file);
    if (cause == Cause::none)
        CloseHandle(file);
    return cause;
}

Cause WindowsPlatform::create_replacement(std::string_view name, FileHandle& handle)
{
    if (!windows::wide_name(name, replacement.target))
        return Cause::path_not_found;
    for (DWORD attempt = 0; attempt < 100; ++attempt) {
        wchar_t own_name[48];
        wsprintfW(own_name, L"rostrum-%lu-%lu.tmp", GetCurrentProcessId(), attempt);
        if (!name_beside(replacement.target, own_name, replacement.temporary))
            return Cause::path_not_found;
        // Shared for deletion only: a console closed while the bulletin is
        // written must be able to delete it (it goes when the handle does).
        HANDLE file = ROSTRUM_CALL(CreateFileW, INVALID_HANDLE_VALUE, replacement.temporary,
                                   GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            InterlockedExchange(&replacement.active, 1);
            handle = as_file_handle(file);
            return Cause::none;
        }
        if (GetLastError() != ERROR_FILE_EXISTS)
            return last_cause();
    }
    return Cause::other;
}

Cause WindowsPlatform::write(FileHandle handle, std::span<const char> bytes, std::size_t& stored)
{
    DWORD n = 0;
    BOOL ok = ROSTRUM_CALL(WriteFile, FALSE, as_handle(handle), bytes.data(),
                           static_cast<DWORD>(bytes.size()), &n, nullptr);
    stored = n;
    return ok ? Cause::none : last_cause();
}

// One rename over the file: MoveFileExW with MOVEFILE_REPLACE_EXISTING.
// (ReplaceFileW moves the file aside first, which leaves a moment without
// TOPTEN.TXT, and keeps none of its attributes.)
Cause WindowsPlatform::commit_replacement(FileHandle handle)
{
    Cause cause = Cause::none;
    if (!ROSTRUM_CALL(FlushFileBuffers, FALSE, as_handle(handle)))
        cause = last_cause();
    if (!ROSTRUM_CALL_AFTER(CloseHandle, FALSE, as_handle(handle)) && cause == Cause::none)
        cause = last_cause();
    if (cause == Cause::none)
        cause = take_attributes_of_target();
    if (cause == Cause::none &&
        !ROSTRUM_CALL(MoveFileExW, FALSE, replacement.temporary, replacement.target,
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        cause = last_cause();
    if (cause == Cause::none)
        InterlockedExchange(&replacement.active, 0);
    else
        remove_replacement();
    return cause;
}

void WindowsPlatform::discard_replacement(FileHandle handle)
{
    CloseHandle(as_handle(handle));
    remove_replacement();
}

}  // namespace rostrum
