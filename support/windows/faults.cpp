// The fault plan of the tests' build: ROSTRUM_FAIL=N:ERROR in the
// environment makes the N-th fallible call of the run fail with that
// last-error value instead of being made; ROSTRUM_CALLS=1 lists the calls
// on standard error, numbered, by name, so that a test knows how many a
// run makes.
#include "support/windows/faults.h"

namespace rostrum::windows {

namespace {

struct FaultPlan {
    bool read = false;
    bool listing = false;
    unsigned nth = 0;
    DWORD error = 0;
    unsigned count = 0;
};

FaultPlan plan;

unsigned parse_number(const char*& text)
{
    unsigned value = 0;
    while (*text >= '0' && *text <= '9')
        value = value * 10 + static_cast<unsigned>(*text++ - '0');
    return value;
}

void read_plan()
{
    plan.read = true;
    char text[32];
    DWORD n = GetEnvironmentVariableA("ROSTRUM_FAIL", text, sizeof text);
    if (n > 0 && n < sizeof text) {
        const char* at = text;
        plan.nth = parse_number(at);
        if (*at == ':') {
            ++at;
            plan.error = parse_number(at);
        }
    }
    plan.listing = GetEnvironmentVariableA("ROSTRUM_CALLS", text, sizeof text) > 0;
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
    if (plan.count != plan.nth)
        return false;
    SetLastError(plan.error);
    return true;
}

}  // namespace rostrum::windows
