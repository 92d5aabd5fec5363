#include "topten/dos_stack.h"

#include <cstddef>

// The guard: the lowest bytes of the stack (com_two_segments.ld).
extern "C" char __stack_guard[];
extern "C" char __stack_guard_end[];

namespace topten::dos {

namespace {

// Unlike the high bytes of the return addresses and saved registers that
// every frame holds, which are 0.
constexpr char pattern = static_cast<char>(0xA5);

}  // namespace

void guard_stack()
{
    for (char* at = __stack_guard; at < __stack_guard_end; ++at)
        *at = pattern;
}

bool stack_held()
{
    for (const char* at = __stack_guard; at < __stack_guard_end; ++at)
        if (*at != pattern)
            return false;
    return true;
}

}  // namespace topten::dos
