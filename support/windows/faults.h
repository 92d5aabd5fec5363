// Every fallible system call of a run goes through `fallible`, so that the
// tests can fail each of them in turn with the error of their choice. In a
// build with ROSTRUM_FAULTS (faults.cpp, for the tests only) the plan comes
// from the environment; in the program it costs nothing.
#pragma once

#include <windows.h>

namespace rostrum::windows {

#ifdef ROSTRUM_FAULTS
// True when this call, the next of the run, is to fail; the last-error
// value is then set to the planned one.
bool injected_failure(const char* call);
// The console event handler the program registered, so that the plan can
// send it an event as the system would.
void keep_console_handler(PHANDLER_ROUTINE handler);
#else
constexpr bool injected_failure(const char*)
{
    return false;
}
inline void keep_console_handler(PHANDLER_ROUTINE) {}
#endif

template <typename Result, typename... Parameters, typename... Arguments>
Result fallible(const char* name, Result(WINAPI* function)(Parameters...), Result failed,
                Arguments... arguments)
{
    if (injected_failure(name))
        return failed;
    return function(arguments...);
}

// For a call that has done its work even when it fails, as CloseHandle has
// closed the handle: it is made first, and then failed.
template <typename Result, typename... Parameters, typename... Arguments>
Result fallible_after(const char* name, Result(WINAPI* function)(Parameters...), Result failed,
                      Arguments... arguments)
{
    Result result = function(arguments...);
    return injected_failure(name) ? failed : result;
}

}  // namespace rostrum::windows

#define ROSTRUM_CALL(function, failed, ...) \
    ::rostrum::windows::fallible(#function, function, failed, __VA_ARGS__)
#define ROSTRUM_CALL_AFTER(function, failed, ...) \
    ::rostrum::windows::fallible_after(#function, function, failed, __VA_ARGS__)
