// The screen, the banner, the report and the key wait, through the console
// API: a console buffer keeps escape sequences as text.
#include <windows.h>

#include "support/windows/platform.h"

namespace rostrum {

namespace {

// The console's screen, also when standard output goes elsewhere; none
// when the program has no console.
HANDLE screen = INVALID_HANDLE_VALUE;
CONSOLE_CURSOR_INFO found_cursor;
bool cursor_known = false;
volatile LONG cursor_changed = 0;

void set_cursor_visible(bool visible)
{
    if (!cursor_known)
        return;
    CONSOLE_CURSOR_INFO info = found_cursor;
    info.bVisible = visible;
    SetConsoleCursorInfo(screen, &info);
    InterlockedExchange(&cursor_changed, 1);
}

void write_bytes(HANDLE handle, const char* bytes, std::size_t length)
{
    while (length > 0) {
        DWORD n = 0;
        if (!WriteFile(handle, bytes, static_cast<DWORD>(length), &n, nullptr) || n == 0)
            return;
        bytes += n;
        length -= n;
    }
}

bool is_screen_control(char byte)
{
    return byte == '\r' || byte == '\n' || byte == '\b' || byte == '\t' || byte == '\a';
}

// To the console as the characters a PC screen shows for the code page 437
// bytes, whatever the console's own code page; elsewhere as the bytes.
void write_output(std::string_view text, bool line_end)
{
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!windows::output_is_console()) {
        write_bytes(output, text.data(), text.size());
        if (line_end)
            write_bytes(output, "\r\n", 2);
        return;
    }
    wchar_t wide[256];
    DWORD done;
    while (!text.empty()) {
        std::size_t piece = text.size() < 256 ? text.size() : 256;
        int n = MultiByteToWideChar(437, MB_USEGLYPHCHARS, text.data(), static_cast<int>(piece),
                                    wide, 256);
        // One character a byte: the bytes that move the cursor stay controls,
        // the others show their symbols, as on a PC screen.
        for (int i = 0; i < n; ++i)
            if (is_screen_control(text[static_cast<std::size_t>(i)]))
                wide[i] = static_cast<wchar_t>(text[static_cast<std::size_t>(i)]);
        WriteConsoleW(output, wide, static_cast<DWORD>(n), &done, nullptr);
        text.remove_prefix(piece);
    }
    if (line_end)
        WriteConsoleW(output, L"\r\n", 2, &done, nullptr);
}

bool is_shift_key(WORD key)
{
    return key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_CAPITAL ||
           key == VK_NUMLOCK || key == VK_SCROLL || key == VK_LWIN || key == VK_RWIN;
}

// The key's release too, so that the whole key is taken and nothing of it
// is left for the next program on the console; a release that does not
// come soon is not waited for.
void take_release_of(HANDLE input, WORD key)
{
    while (WaitForSingleObject(input, 500) == WAIT_OBJECT_0) {
        INPUT_RECORD record;
        DWORD n = 0;
        if (!ReadConsoleInputW(input, &record, 1, &n) || n != 1)
            return;
        if (record.EventType == KEY_EVENT && !record.Event.KeyEvent.bKeyDown &&
            record.Event.KeyEvent.wVirtualKeyCode == key)
            return;
    }
}

}  // namespace

namespace windows {

void open_screen()
{
    screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    cursor_known = screen != INVALID_HANDLE_VALUE && GetConsoleCursorInfo(screen, &found_cursor);
}

// Whatever the program found, the lister gets a cursor it can see.
void show_cursor_for_lister()
{
    set_cursor_visible(true);
}

void hide_cursor()
{
    set_cursor_visible(false);
}

void restore_cursor_on_close()
{
    if (InterlockedExchange(&cursor_changed, 0))
        SetConsoleCursorInfo(screen, &found_cursor);
}

}  // namespace windows

void WindowsPlatform::clear_screen()
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (screen == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(screen, &info))
        return;
    // The whole buffer, light grey on black, the cursor at its top left
    // and the window over it.
    COORD top_left{0, 0};
    DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    DWORD done;
    FillConsoleOutputCharacterW(screen, L' ', cells, top_left, &done);
    FillConsoleOutputAttribute(screen, FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE, cells,
                               top_left, &done);
    SetConsoleTextAttribute(screen, FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE);
    SetConsoleCursorPosition(screen, top_left);
    SMALL_RECT window{0, 0, static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left),
                      static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top)};
    SetConsoleWindowInfo(screen, TRUE, &window);
    windows::hide_cursor();
}

void WindowsPlatform::write_console_line(std::string_view text)
{
    write_output(text, true);
}

void WindowsPlatform::restore_cursor()
{
    windows::restore_cursor_on_close();
}

void WindowsPlatform::write_report(std::string_view bytes)
{
    write_output(bytes, false);
}

void WindowsPlatform::write_error_output(std::string_view bytes)
{
    write_bytes(GetStdHandle(STD_ERROR_HANDLE), bytes.data(), bytes.size());
}

void WindowsPlatform::wait_for_key()
{
    // A short pause, the keys typed so far thrown away, then the first key
    // pressed that is more than a shift key.
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    Sleep(300);
    FlushConsoleInputBuffer(input);
    for (;;) {
        INPUT_RECORD record;
        DWORD n = 0;
        if (!ReadConsoleInputW(input, &record, 1, &n))
            return;
        if (n == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
            !is_shift_key(record.Event.KeyEvent.wVirtualKeyCode)) {
            take_release_of(input, record.Event.KeyEvent.wVirtualKeyCode);
            return;
        }
    }
}

}  // namespace rostrum
