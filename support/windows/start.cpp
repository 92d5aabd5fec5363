// The start and the ending: the command tail, the environment, the console
// flags, the console's events, the call site and the exit.
#include <windows.h>

#include "support/windows/faults.h"
#include "support/windows/platform.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace rostrum {

namespace {

ConsoleFlags console;

char command_tail_bytes[126];
std::size_t command_tail_length = 0;

// The environment as the system handed it over, kept for the whole run.
const wchar_t* environment_block = nullptr;
// One entry at a time, as UTF-8: an entry holds at most 32,767 units.
char entry_bytes[32768 * 3];

bool is_console(HANDLE handle)
{
    DWORD mode;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr &&
           GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode);
}

// Ctrl-C and Ctrl-Break do not end the program: the lister, on the same
// console, gets its own. Closing the console, logging off or shutting down
// ends it, after the temporary file is removed and the cursor put back.
BOOL WINAPI on_console_event(DWORD event)
{
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT)
        return TRUE;
    windows::remove_temporary_on_close();
    windows::restore_cursor_on_close();
    return FALSE;
}

// What follows the program's name on the command line, as the system's own
// rule for the first argument ends the name: a quoted name at its closing
// quote, any other at the first blank or tab. In the board's code page,
// since the title goes into the bulletin as it stands; a character the
// code page lacks becomes "?".
void take_command_tail()
{
    const wchar_t* line = GetCommandLineW();
    if (*line == L'"') {
        ++line;
        while (*line != L'\0' && *line != L'"')
            ++line;
        if (*line == L'"')
            ++line;
    } else {
        while (*line != L'\0' && *line != L' ' && *line != L'\t')
            ++line;
    }
    // One byte a character: the first 126 characters are all the tail can hold.
    int units = 0;
    while (units < static_cast<int>(sizeof command_tail_bytes) && line[units] != L'\0')
        ++units;
    if (units > 0 && IS_HIGH_SURROGATE(line[units - 1]) &&
        units == static_cast<int>(sizeof command_tail_bytes))
        --units;
    int n = units == 0 ? 0
                       : WideCharToMultiByte(437, WC_NO_BEST_FIT_CHARS, line, units,
                                             command_tail_bytes, sizeof command_tail_bytes, "?",
                                             nullptr);
    command_tail_length = n > 0 ? static_cast<std::size_t>(n) : 0;
}

}  // namespace

namespace windows {

bool output_is_console()
{
    return console.output_is_console;
}

Cause last_cause()
{
    return cause_of_error(GetLastError());
}

}  // namespace windows

StartUp WindowsPlatform::start_up()
{
    // No dialog box for a drive without a medium: the call just fails.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    SetConsoleCtrlHandler(on_console_event, TRUE);
    windows::keep_console_handler(on_console_event);
    console = {is_console(GetStdHandle(STD_OUTPUT_HANDLE)),
               is_console(GetStdHandle(STD_INPUT_HANDLE)),
               is_console(GetStdHandle(STD_ERROR_HANDLE))};
    windows::open_screen();
    take_command_tail();
    environment_block = GetEnvironmentStringsW();
    return StartUp::ready;
}

ConsoleFlags WindowsPlatform::console_flags()
{
    return console;
}

std::string_view WindowsPlatform::command_tail()
{
    return {command_tail_bytes, command_tail_length};
}

// The entries in order, each name in capitals: Windows compares names
// without case, and the block may hold "ComSpec=". The entries that start
// with "=" (the drives' current directories) are none of the program's.
bool WindowsPlatform::environment_entry(std::size_t index, std::string_view& entry)
{
    if (environment_block == nullptr)
        return false;
    const wchar_t* at = environment_block;
    std::size_t i = 0;
    for (; *at != L'\0'; at += lstrlenW(at) + 1) {
        if (*at == L'=')
            continue;
        if (i++ == index)
            break;
    }
    if (*at == L'\0')
        return false;
    int n = WideCharToMultiByte(CP_UTF8, 0, at, lstrlenW(at), entry_bytes, sizeof entry_bytes,
                                nullptr, nullptr);
    std::size_t length = n > 0 ? static_cast<std::size_t>(n) : 0;
    for (std::size_t k = 0; k < length && entry_bytes[k] != '='; ++k)
        if (entry_bytes[k] >= 'a' && entry_bytes[k] <= 'z')
            entry_bytes[k] = static_cast<char>(entry_bytes[k] - 'a' + 'A');
    entry = {entry_bytes, length};
    return true;
}

CallSite WindowsPlatform::call_site_of(const void* return_address)
{
    // An offset into the image, the same wherever the system loaded it.
    auto offset = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(return_address) -
                                             reinterpret_cast<std::uintptr_t>(&__ImageBase));
    return {static_cast<std::uint16_t>(offset >> 16), static_cast<std::uint16_t>(offset & 0xFFFF)};
}

void WindowsPlatform::exit_process(int status)
{
    ExitProcess(static_cast<UINT>(status));
}

}  // namespace rostrum
