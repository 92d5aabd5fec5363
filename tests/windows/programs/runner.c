/* The tests' runner under wine: starts a program with exactly the command
   line given in the environment (ROSTRUM_TEST_COMMAND), which wine's own
   rule for making a command line out of arguments would quote, waits for
   it and ends with its exit code. ROSTRUM_TEST_COMSPEC, if set, becomes
   the program's "ComSpec" entry ("-": none), since wine sets its own.
     runner [-c] [-h] [-k MS:KEYS]... [-t FILE] [-s FILE]
   -c         the program runs on the console's own input and screen
   -h         the cursor is hidden (and half a cell high) when it starts
   -k MS:KEYS typed into the console input MS milliseconds after the start
              or the keys before, each a key-down and key-up pair; '^'
              stands for the shift key alone, '~' for Ctrl-C; "prompt:KEYS"
              types them once the screen shows the prompt and the program
              has emptied the console input (of a shift key typed to find
              out: only the program's flush or its key wait takes input);
              "lister:KEYS" types them once the stand-in lister, held by
              ROSTRUM_TEST_HOLD, has written ROSTRUM_TEST_RECORD, and then
              lets it end
   -t FILE    made once every group of keys has been typed, for a test
              that types on the terminal after them
   -s FILE    after the end: the window's rows (UTF-8, trailing blanks
              cut), then "cursor COLUMN,ROW visible V size S", then "ended
              early E": whether the program ended before the last keys,
              then "input left N": the events it left in the console input */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void type_key(HANDLE in, wchar_t ch)
{
    INPUT_RECORD r[2];
    DWORD n;
    int i;
    memset(r, 0, sizeof r);
    for (i = 0; i < 2; ++i) {
        KEY_EVENT_RECORD* key = &r[i].Event.KeyEvent;
        r[i].EventType = KEY_EVENT;
        key->bKeyDown = i == 0;
        key->wRepeatCount = 1;
        if (ch == L'^') {
            key->wVirtualKeyCode = VK_SHIFT;
            key->dwControlKeyState = i == 0 ? SHIFT_PRESSED : 0;
        } else if (ch == L'~') {
            key->uChar.UnicodeChar = 3;
            key->wVirtualKeyCode = 'C';
            key->dwControlKeyState = LEFT_CTRL_PRESSED;
        } else {
            key->uChar.UnicodeChar = ch;
            key->wVirtualKeyCode = LOBYTE(VkKeyScanW(ch));
        }
    }
    WriteConsoleInputW(in, r, 2, &n);
}

static void type_keys(HANDLE in, const wchar_t* keys)
{
    for (; *keys; ++keys)
        type_key(in, *keys);
}

/* The waits below give up after a minute: the test then fails, not hangs. */
#define TRIES 3000

/* Waits until the window shows the text or the program has ended. */
static int wait_for_text(HANDLE process, HANDLE out, const wchar_t* text)
{
    int tries;
    for (tries = 0; tries < TRIES; ++tries) {
        CONSOLE_SCREEN_BUFFER_INFO info;
        SHORT y;
        if (GetConsoleScreenBufferInfo(out, &info)) {
            for (y = info.srWindow.Top; y <= info.srWindow.Bottom; ++y) {
                wchar_t row[512];
                DWORD got = 0;
                COORD at;
                at.X = 0;
                at.Y = y;
                ReadConsoleOutputCharacterW(out, row, 511, at, &got);
                row[got] = L'\0';
                if (wcsstr(row, text))
                    return 1;
            }
        }
        if (WaitForSingleObject(process, 20) != WAIT_TIMEOUT)
            return 0;
    }
    return 0;
}

/* Waits until the program has taken the keys in the console input, by
   flushing them or reading them, or has ended. */
static int wait_for_input_taken(HANDLE process, HANDLE in)
{
    int tries;
    for (tries = 0; tries < TRIES; ++tries) {
        DWORD left = 1;
        if (GetNumberOfConsoleInputEvents(in, &left) && left == 0)
            return WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
        if (WaitForSingleObject(process, 20) != WAIT_TIMEOUT)
            return 0;
    }
    return 0;
}

static int wait_for_prompt_and_flush(HANDLE process, HANDLE in, HANDLE out)
{
    if (!wait_for_text(process, out, L"Hit any key"))
        return 0;
    type_key(in, L'^');
    return wait_for_input_taken(process, in);
}

/* Waits until the held lister has started, then (after the keys) lets it
   end. */
static int wait_for_lister(HANDLE process)
{
    wchar_t record[1024];
    int tries;
    if (!GetEnvironmentVariableW(L"ROSTRUM_TEST_RECORD", record, 1024))
        return 0;
    for (tries = 0; tries < TRIES; ++tries) {
        if (GetFileAttributesW(record) != INVALID_FILE_ATTRIBUTES)
            return 1;
        if (WaitForSingleObject(process, 20) != WAIT_TIMEOUT)
            return 0;
    }
    return 0;
}

static void release_lister(void)
{
    wchar_t hold[1024];
    HANDLE file;
    if (!GetEnvironmentVariableW(L"ROSTRUM_TEST_HOLD", hold, 1024))
        return;
    file = CreateFileW(hold, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
}

static void write_screen(const wchar_t* name, HANDLE in, HANDLE out, int ended_early)
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    CONSOLE_CURSOR_INFO cursor;
    FILE* f = _wfopen(name, L"wb");
    SHORT y;
    if (f == NULL)
        return;
    if (GetConsoleScreenBufferInfo(out, &info) && GetConsoleCursorInfo(out, &cursor)) {
        for (y = info.srWindow.Top; y <= info.srWindow.Bottom; ++y) {
            wchar_t text[512];
            char utf8[2048];
            DWORD got = 0;
            COORD at;
            int n;
            at.X = info.srWindow.Left;
            at.Y = y;
            ReadConsoleOutputCharacterW(out, text, info.srWindow.Right - info.srWindow.Left + 1,
                                        at, &got);
            while (got > 0 && text[got - 1] == L' ')
                --got;
            n = WideCharToMultiByte(CP_UTF8, 0, text, (int)got, utf8, sizeof utf8, NULL, NULL);
            fwrite(utf8, 1, (size_t)n, f);
            fputc('\n', f);
        }
        fprintf(f, "cursor %d,%d visible %d size %lu\n", info.dwCursorPosition.X,
                info.dwCursorPosition.Y - info.srWindow.Top, cursor.bVisible,
                (unsigned long)cursor.dwSize);
    } else {
        fprintf(f, "no screen buffer: %lu\n", (unsigned long)GetLastError());
    }
    fprintf(f, "ended early %d\n", ended_early);
    {
        DWORD left = 0;
        GetNumberOfConsoleInputEvents(in, &left);
        fprintf(f, "input left %lu\n", (unsigned long)left);
    }
    fclose(f);
}

/* Ctrl-C and Ctrl-Break on the console are for the program to take; the
   runner stays to tell what it did. (A handler, unlike ignoring them, is
   not handed on to the program.) */
static BOOL WINAPI stay(DWORD event)
{
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
}

int main(void)
{
    int argc, i;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    const wchar_t* keys[16];
    int key_groups = 0, group;
    const wchar_t* screen = NULL;
    const wchar_t* typed = NULL;
    int on_console = 0, ended_early = 0, hide_cursor = 0;
    DWORD code = 125;
    static wchar_t line[32768];
    wchar_t value[1024];
    HANDLE in = INVALID_HANDLE_VALUE, out = INVALID_HANDLE_VALUE;
    STARTUPINFOW si;
    PROCESS_INFORMATION pi;

    for (i = 1; i < argc; ++i) {
        if (!wcscmp(argv[i], L"-c"))
            on_console = 1;
        else if (!wcscmp(argv[i], L"-h"))
            hide_cursor = 1;
        else if (i + 1 < argc && !wcscmp(argv[i], L"-k") && key_groups < 16)
            keys[key_groups++] = argv[++i];
        else if (i + 1 < argc && !wcscmp(argv[i], L"-s"))
            screen = argv[++i];
        else if (i + 1 < argc && !wcscmp(argv[i], L"-t"))
            typed = argv[++i];
    }
    if (!GetEnvironmentVariableW(L"ROSTRUM_TEST_COMMAND", line, 32768)) {
        fprintf(stderr, "runner: ROSTRUM_TEST_COMMAND is not set\n");
        return 125;
    }
    SetEnvironmentVariableW(L"ROSTRUM_TEST_COMMAND", NULL);
    SetConsoleCtrlHandler(stay, TRUE);
    /* The interpreter's entry as wine spells it: a value, or "-" for none. */
    if (GetEnvironmentVariableW(L"ROSTRUM_TEST_COMSPEC", value, 1024)) {
        SetEnvironmentVariableW(L"ComSpec", wcscmp(value, L"-") ? value : NULL);
        SetEnvironmentVariableW(L"ROSTRUM_TEST_COMSPEC", NULL);
    }

    memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    if (on_console || key_groups > 0 || screen || hide_cursor) {
        in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
        out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
    }
    if (on_console) {
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = in;
        si.hStdOutput = out;
        si.hStdError = out;
        SetHandleInformation(in, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        SetHandleInformation(out, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
    if (hide_cursor) {
        CONSOLE_CURSOR_INFO cursor;
        cursor.dwSize = 50;
        cursor.bVisible = FALSE;
        SetConsoleCursorInfo(out, &cursor);
    }
    if (!CreateProcessW(NULL, line, NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi)) {
        fprintf(stderr, "runner: CreateProcessW %lu\n", (unsigned long)GetLastError());
        return 126;
    }
    for (group = 0; group < key_groups; ++group) {
        const wchar_t* colon = wcschr(keys[group], L':');
        int at_lister = wcsncmp(keys[group], L"lister:", 7) == 0;
        int waiting = wcsncmp(keys[group], L"prompt:", 7) == 0
                          ? wait_for_prompt_and_flush(pi.hProcess, in, out)
                      : at_lister
                          ? wait_for_lister(pi.hProcess)
                          : WaitForSingleObject(pi.hProcess, (DWORD)_wtoi(keys[group])) ==
                                WAIT_TIMEOUT;
        if (!waiting) {
            if (at_lister)
                release_lister();
            ended_early = 1;
            break;
        }
        type_keys(in, colon ? colon + 1 : L"");
        if (at_lister)
            release_lister();
    }
    if (typed && !ended_early) {
        HANDLE file = CreateFileW(typed, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    }
    WaitForSingleObject(pi.hProcess, INFINITE);
    GetExitCodeProcess(pi.hProcess, &code);
    if (screen)
        write_screen(screen, in, out, ended_early);
    return (int)code;
}
