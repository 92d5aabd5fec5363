// topten's system services on Windows: names and settings as UTF-8 over
// the system's UTF-16, failures in the system's own words.
#include "topten/system.h"

#include <windows.h>

#include <map>
#include <string>

namespace topten::system {

namespace {

// Length -1 makes the count include the ending zero, which the resize drops: "log" counts 4 and
// leaves 3. Text that cannot be converted becomes an empty string.
std::wstring wide(const char* text)
{
    int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring converted(n > 0 ? static_cast<std::size_t>(n) : 1, L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, text, -1, converted.data(), n);
    converted.resize(converted.size() - 1);
    return converted;
}

// The length is explicit, so no ending zero is counted; a length of 0 gives an empty string.
std::string utf8(const wchar_t* text, int length)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string converted(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, length, converted.data(), n, nullptr, nullptr);
    return converted;
}

// The system's message for the error, without its full stop and line end,
// as the words stand after "cannot read NAME: ".
Outcome failed(DWORD error)
{
    // Outcome carries only a pointer, so the words live here until the next failure overwrites
    // them.
    static std::string words;
    char text[512];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             error, 0, text, sizeof text, nullptr);
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == '.' ||
                     text[n - 1] == ' '))
        --n;
    words = n > 0 ? std::string(text, n) : "error " + std::to_string(error);
    // open_exclusions goes on to its next candidate only when no_such_file is set; other errors
    // end the run.
    return {words.c_str(), error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND};
}

Outcome write_all(HANDLE handle, std::string_view text)
{
    while (!text.empty()) {
        DWORD written = 0;
        if (!WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
            return failed(GetLastError());
        // A success that wrote nothing would repeat this loop forever, so it counts as a failure.
        if (written == 0)
            return failed(ERROR_WRITE_FAULT);
        text.remove_prefix(written);
    }
    return {};
}

}  // namespace

Outcome open_input(const char* path, Input& input)
{
    // Sharing for writing lets the file be opened while another program holds it open to write.
    HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return failed(GetLastError());
    input.handle = reinterpret_cast<std::intptr_t>(file);
    return {};
}

// A path's directory ends at its last backslash, slash or drive colon.
std::size_t directory_part(std::string_view path)
{
    // "C:\BBS\CALLERS.LOG" gives 7, and "D:CALLERS.LOG" gives 2, which keeps the drive for a name
    // put after it.
    std::size_t separator = path.find_last_of("\\/:");
    return separator == std::string_view::npos ? 0 : separator + 1;
}

std::size_t input_block_size()
{
    return 64 * 1024;
}

Outcome read_input(Input input, char* buffer, std::size_t size, std::size_t& read)
{
    // At the end of a file ReadFile succeeds with 0 bytes, which becomes the end signal in read; a
    // failure leaves read unchanged.
    DWORD got = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(input.handle), buffer, static_cast<DWORD>(size), &got,
                  nullptr))
        return failed(GetLastError());
    read = got;
    return {};
}

void close_input(Input input)
{
    CloseHandle(reinterpret_cast<HANDLE>(input.handle));
}

Outcome write_output(std::string_view text)
{
    return write_all(GetStdHandle(STD_OUTPUT_HANDLE), text);
}

void write_errors(std::string_view text)
{
    (void)write_all(GetStdHandle(STD_ERROR_HANDLE), text);
}

// Kept for the whole run, as the environment's own strings would be.
const char* setting(const char* name)
{
    // Map entries stay in place as others are added, so run can hold the log's path while further
    // settings are looked up. Asking for the same name again rewrites its string.
    static std::map<std::string, std::string> settings;
    std::wstring wide_name = wide(name);
    // This call counts the ending zero and the second does not: "abc" gives 4, then 3. A variable
    // set to nothing therefore gives 1 here, apart from one not set.
    DWORD n = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (n == 0)
        return nullptr;
    std::wstring value(n, L'\0');
    n = GetEnvironmentVariableW(wide_name.c_str(), value.data(), n);
    std::string& kept = settings[name];
    kept = utf8(value.data(), static_cast<int>(n));
    return kept.c_str();
}

LocalTime local_time_now()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    // wMonth counts from 1, as LocalTime does, so it needs no shift.
    return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute};
}

// The program addresses all of its memory.
BlockMemory& caller_memory()
{
    return heap_blocks();
}

}  // namespace topten::system
