// The fault plan of the tests' build: ROSTRUM_FAIL=N:ERROR in the
// environment makes the N-th fallible call of the run fail with that
// last-error value instead of being made; ROSTRUM_EVENT=N:EVENT sends the
// console event (CTRL_C_EVENT 0, CTRL_BREAK_EVENT 1, CTRL_CLOSE_EVENT 2,
// CTRL_LOGOFF_EVENT 5, CTRL_SHUTDOWN_EVENT 6) to the program's handler
// just before the N-th call, as the system does: on a thread of its own,
// and when the handler declines it, the process is ended with the status
// the system gives; ROSTRUM_KILL=N ends the process from outside just
// before the N-th call, as Task Scheduler's time limit does
// (TerminateProcess: nothing of the program runs after it);
// ROSTRUM_WAIT=N:FILE[;N:FILE] makes the program wait, just before the N-th
// call, until the file FILE is there, so that a test may act at that
// moment at any load; ROSTRUM_CALLS=1 lists the calls on standard error,
// numbered, by name, so that a test knows how many a run makes
// (ROSTRUM_CALLS=FILE: in that file, where standard error is the console).
#include "support/windows/faults.h"

namespace rostrum::windows {

namespace {

struct Wait {
    unsigned nth = 0;
    wchar_t file[512] = {};
};

struct FaultPlan {
    bool read = false;
    bool listing = false;
    HANDLE list = INVALID_HANDLE_VALUE;
    unsigned nth = 0;
    DWORD error = 0;
    unsigned event_nth = 0;
    DWORD event = 0;
    unsigned kill_nth = 0;
    Wait waits[2];
    unsigned count = 0;
    PHANDLER_ROUTINE handler = nullptr;
};

FaultPlan plan;

unsigned parse_number(const char*& text)
{
    unsigned value = 0;
    while (*text >= '0' && *text <= '9')
        value = value * 10 + static_cast<unsigned>(*text++ - '0');
    return value;
}

// NAME=N:VALUE from the environment; false when it is not there.
bool read_pair(const char* name, unsigned& nth, DWORD& value)
{
    char text[32];
    DWORD n = GetEnvironmentVariableA(name, text, sizeof text);
    if (n == 0 || n >= sizeof text)
        return false;
    const char* at = text;
    nth = parse_number(at);
    if (*at == ':') {
        ++at;
        value = parse_number(at);
    }
    return true;
}

// ROSTRUM_WAIT's entries, "N:FILE" apart by ";".
void read_waits()
{
    wchar_t text[1100];
    DWORD n = GetEnvironmentVariableW(L"ROSTRUM_WAIT", text, 1100);
    if (n == 0 || n >= 1100)
        return;
    const wchar_t* at = text;
    for (Wait& wait : plan.waits) {
        while (*at >= L'0' && *at <= L'9')
            wait.nth = wait.nth * 10 + static_cast<unsigned>(*at++ - L'0');
        if (*at++ != L':')
            return;
        std::size_t length = 0;
        while (*at != L'\0' && *at != L';' && length + 1 < 512)
            wait.file[length++] = *at++;
        if (*at++ != L';')
            return;
    }
}

void read_plan()
{
    plan.read = true;
    read_pair("ROSTRUM_FAIL", plan.nth, plan.error);
    read_pair("ROSTRUM_EVENT", plan.event_nth, plan.event);
    DWORD ignored = 0;
    read_pair("ROSTRUM_KILL", plan.kill_nth, ignored);
    read_waits();
    wchar_t text[512];
    DWORD n = GetEnvironmentVariableW(L"ROSTRUM_CALLS", text, 512);
    plan.listing = n > 0 && n < 512;
    plan.list = GetStdHandle(STD_ERROR_HANDLE);
    if (plan.listing && lstrcmpW(text, L"1") != 0)
        plan.list = CreateFileW(text, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
}

DWORD WINAPI deliver_event(void*)
{
    return plan.handler != nullptr && plan.handler(plan.event) ? 1 : 0;
}

// As the system delivers an event: the handler runs on a new thread while
// the program's own thread waits here, in the middle of its work. A handler
// that declines leaves the event to the system's default, which ends the
// process.
void send_event()
{
    DWORD handled = 0;
    HANDLE thread = CreateThread(nullptr, 0, deliver_event, nullptr, 0, nullptr);
    if (thread != nullptr) {
        WaitForSingleObject(thread, INFINITE);
        GetExitCodeThread(thread, &handled);
        CloseHandle(thread);
    }
    if (!handled)
        ExitProcess(STATUS_CONTROL_C_EXIT);
}

void list_call(const char* name)
{
    char line[80];
    int n = wsprintfA(line, "call %u %s\r\n", plan.count, name);
    DWORD done;
    WriteFile(plan.list, line, static_cast<DWORD>(n), &done, nullptr);
}

}  // namespace

bool injected_failure(const char* call)
{
    if (!plan.read)
        read_plan();
    ++plan.count;
    if (plan.listing)
        list_call(call);
    if (plan.count == plan.event_nth)
        send_event();
    if (plan.count == plan.kill_nth)
        TerminateProcess(GetCurrentProcess(), 9);
    for (const Wait& wait : plan.waits)
        if (plan.count == wait.nth)
            while (GetFileAttributesW(wait.file) == INVALID_FILE_ATTRIBUTES)
                Sleep(10);
    if (plan.count != plan.nth)
        return false;
    SetLastError(plan.error);
    return true;
}

void keep_console_handler(PHANDLER_ROUTINE handler)
{
    plan.handler = handler;
}

}  // namespace rostrum::windows
