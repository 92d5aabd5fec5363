/* Another program that holds a file for a moment, as an antivirus or an
   indexer does, for the tests under wine:
     holder FILE SHARE HELD LET-GO LET-GONE
   opens FILE for reading with the share mode SHARE (a number: 0 shares
   nothing, 3 reading and writing but not deleting), trying again until it
   can; then makes the file HELD, waits until LET-GO is there, closes FILE
   and makes LET-GONE. Each wait gives up after a minute (status 2). */
#include <windows.h>
#include <stdlib.h>

#define TRIES 6000

static void make(const wchar_t* name)
{
    HANDLE file = CreateFileW(name, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
}

int wmain(int argc, wchar_t** argv)
{
    HANDLE held = INVALID_HANDLE_VALUE;
    int tries;
    if (argc != 6)
        return 3;
    for (tries = 0; tries < TRIES && held == INVALID_HANDLE_VALUE; ++tries) {
        held = CreateFileW(argv[1], GENERIC_READ, (DWORD)_wtoi(argv[2]), NULL, OPEN_EXISTING, 0, NULL);
        if (held == INVALID_HANDLE_VALUE)
            Sleep(10);
    }
    if (held == INVALID_HANDLE_VALUE)
        return 2;
    make(argv[3]);
    for (tries = 0; tries < TRIES && GetFileAttributesW(argv[4]) == INVALID_FILE_ATTRIBUTES; ++tries)
        Sleep(10);
    CloseHandle(held);
    make(argv[5]);
    return tries < TRIES ? 0 : 2;
}
