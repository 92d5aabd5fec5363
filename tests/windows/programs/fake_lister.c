/* The stand-in lister of the tests under wine, run by the interpreter as
   "topten c10 240 ". From the environment:
     ROSTRUM_TEST_LISTING  a file whose bytes it writes to standard output;
                           none: it writes nothing
     ROSTRUM_TEST_RECORD   a file it writes its command line to (UTF-8)
     ROSTRUM_TEST_HOLD     a file whose coming it waits for first, so that
                           a test may act while it runs, at any load; after
                           the tests' patience (a minute) without it, it
                           gives up, writes nothing and ends with status 3
     ROSTRUM_TEST_CURSOR   a file it writes "visible V size S" to, the
                           console's cursor as it found it
   Otherwise it ends with status 0. */
#include <windows.h>
#include <stdlib.h>

static void copy_to_output(const wchar_t* name)
{
    HANDLE in = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    char buffer[4096];
    DWORD got, done;
    if (in == INVALID_HANDLE_VALUE)
        return;
    while (ReadFile(in, buffer, sizeof buffer, &got, NULL) && got > 0)
        WriteFile(out, buffer, got, &done, NULL);
    CloseHandle(in);
}

static void record_command_line(const wchar_t* name)
{
    HANDLE file = CreateFileW(name, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    char line[4096];
    DWORD done;
    int n = WideCharToMultiByte(CP_UTF8, 0, GetCommandLineW(), -1, line, sizeof line, NULL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return;
    if (n > 0)
        WriteFile(file, line, (DWORD)(n - 1), &done, NULL);
    CloseHandle(file);
}

static void record_cursor(const wchar_t* name)
{
    HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
    HANDLE file = CreateFileW(name, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    CONSOLE_CURSOR_INFO cursor;
    char line[64];
    DWORD done;
    if (file == INVALID_HANDLE_VALUE)
        return;
    if (screen != INVALID_HANDLE_VALUE && GetConsoleCursorInfo(screen, &cursor)) {
        int n = wsprintfA(line, "visible %d size %lu", cursor.bVisible ? 1 : 0,
                          (unsigned long)cursor.dwSize);
        WriteFile(file, line, (DWORD)n, &done, NULL);
    }
    CloseHandle(file);
}

/* Whether the file came before the tests' patience passed. */
static int wait_for_file(const wchar_t* name)
{
    ULONGLONG give_up = GetTickCount64() + 60000;
    while (GetFileAttributesW(name) == INVALID_FILE_ATTRIBUTES) {
        if (GetTickCount64() > give_up)
            return 0;
        Sleep(20);
    }
    return 1;
}

int main(void)
{
    wchar_t value[1024];
    if (GetEnvironmentVariableW(L"ROSTRUM_TEST_CURSOR", value, 1024) > 0)
        record_cursor(value);
    if (GetEnvironmentVariableW(L"ROSTRUM_TEST_RECORD", value, 1024) > 0)
        record_command_line(value);
    if (GetEnvironmentVariableW(L"ROSTRUM_TEST_HOLD", value, 1024) > 0 && !wait_for_file(value))
        return 3;
    if (GetEnvironmentVariableW(L"ROSTRUM_TEST_LISTING", value, 1024) > 0)
        copy_to_output(value);
    return 0;
}
