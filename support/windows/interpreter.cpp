// The default interpreter, the system's own cmd.exe, and running the
// interpreter with the lister's command line.
#include <windows.h>

#include "support/windows/faults.h"
#include "support/windows/platform.h"

namespace rostrum {

namespace {

// As UTF-8, the way the core hands a path back.
char default_interpreter_bytes[MAX_PATH * 3];
std::size_t default_interpreter_length = 0;

wchar_t program[windows::longest_path];
// The interpreter's name quoted, a blank and the record's command tail.
wchar_t command_line[windows::longest_path + 3 + 128];

// The line the interpreter gets: its own name, quoted, as the system's rule
// for the first argument wants, then the switch and the command line as
// the record holds them (count byte, "/C ", command line, CR).
void make_command_line(std::span<const char> record)
{
    std::size_t at = 0;
    command_line[at++] = L'"';
    for (const wchar_t* p = program; *p != L'\0'; ++p)
        command_line[at++] = *p;
    command_line[at++] = L'"';
    command_line[at++] = L' ';
    auto count = static_cast<int>(static_cast<unsigned char>(record[0]));
    at += static_cast<std::size_t>(
        MultiByteToWideChar(437, 0, record.data() + 1, count, command_line + at, 128));
    command_line[at] = L'\0';
}

StartResult start_result_of(DWORD error)
{
    return error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY
               ? StartResult::no_memory
               : StartResult::refused;
}

// The interpreter's standard error becomes the file, inheritable for the
// time of the start, which the system hands over where no standard handles
// are given; false where the file cannot be handed over.
bool hand_over_errors(HANDLE errors, HANDLE& found)
{
    found = GetStdHandle(STD_ERROR_HANDLE);
    if (!SetHandleInformation(errors, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))
        return false;
    if (SetStdHandle(STD_ERROR_HANDLE, errors))
        return true;
    SetHandleInformation(errors, HANDLE_FLAG_INHERIT, 0);
    return false;
}

void take_errors_back(HANDLE errors, HANDLE found)
{
    SetStdHandle(STD_ERROR_HANDLE, found);
    SetHandleInformation(errors, HANDLE_FLAG_INHERIT, 0);
}

}  // namespace

std::string_view WindowsPlatform::default_interpreter()
{
    if (default_interpreter_length == 0) {
        constexpr wchar_t name[] = L"\\cmd.exe";
        wchar_t path[MAX_PATH];
        UINT n = GetSystemDirectoryW(path, MAX_PATH - sizeof name / sizeof name[0]);
        if (n == 0 || n >= MAX_PATH - sizeof name / sizeof name[0])
            return "cmd.exe";
        lstrcpyW(path + n, name);
        int m = WideCharToMultiByte(CP_UTF8, 0, path, -1, default_interpreter_bytes,
                                    sizeof default_interpreter_bytes, nullptr, nullptr);
        default_interpreter_length = m > 0 ? static_cast<std::size_t>(m - 1) : 0;
    }
    return {default_interpreter_bytes, default_interpreter_length};
}

StartResult WindowsPlatform::run_interpreter(std::string_view path, std::span<const char> record,
                                             FileHandle errors)
{
    if (!windows::wide_name(path, program))
        return StartResult::refused;
    make_command_line(record);

    windows::show_cursor_for_lister();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // The standard handles pass on; none of the program's own is
    // inheritable but the file standard error goes to.
    HANDLE errors_file = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(errors));
    HANDLE found_errors = nullptr;
    bool handed_over = errors != no_file && hand_over_errors(errors_file, found_errors);
    BOOL started = ROSTRUM_CALL(CreateProcessW, FALSE, program, command_line, nullptr, nullptr,
                                TRUE, 0, nullptr, nullptr, &startup, &process);
    DWORD error = started ? 0 : GetLastError();
    if (handed_over)
        take_errors_back(errors_file, found_errors);
    if (started) {
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    windows::hide_cursor();
    return started ? StartResult::ran : start_result_of(error);
}

}  // namespace rostrum
