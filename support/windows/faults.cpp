// The fault plan of the tests' build: ROSTRUM_FAIL=N:ERROR in the
// environment makes the N-th fallible call of the run fail with that
// last-error value instead of being made; ROSTRUM_EVENT=N:EVENT sends the
// console event (CTRL_C_EVENT 0, CTRL_BREAK_EVENT 1, CTRL_CLOSE_EVENT 2,
// CTRL_LOGOFF_EVENT 5, CTRL_SHUTDOWN_EVENT 6) to the program's handler
// just before the N-th call, as the system does: on a thread of its own,
// and when the handler declines it, the process is ended with the status
// the system gives; ROSTRUM_CALLS=1 lists the calls on standard error,
// numbered, by name, so that a test knows how many a run makes.
#include "support/windows/faults.h"

namespace rostrum::windows {

namespace {

struct FaultPlan {
    bool read = false;
    bool listing = false;
    unsigned nth = 0;
    DWORD error = 0;
    unsigned event_nth = 0;
    DWORD event = 0;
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

void read_plan()
{
    plan.read = true;
    read_pair("ROSTRUM_FAIL", plan.nth, plan.error);
    read_pair("ROSTRUM_EVENT", plan.event_nth, plan.event);
    char text[32];
    plan.listing = GetEnvironmentVariableA("ROSTRUM_CALLS", text, sizeof text) > 0;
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
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, static_cast<DWORD>(n), &done, nullptr);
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
