// The system's services as the MS-DOS platform calls them (interrupts.S),
// and reading memory outside the program's segment.
#pragma once

#include <cstdint>

#include "support/dos/platform.h"

namespace rostrum::dos {

// The registers a call takes and gives; ES only comes back.
struct RegisterBlock {
    u16 ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, es = 0;
};

// How an INT 21h call ended.
enum class CallResult : int {
    done = 0,
    refused = 1,         // carry set: AX holds the system's error code
    critical_error = 2,  // the critical-error handler took over: AX holds its code
};

inline u16 near_address(const void* p)
{
    return static_cast<u16>(reinterpret_cast<std::uintptr_t>(p));
}

inline u16 code_segment()
{
    u16 segment;
    asm("movw %%cs, %0" : "=r"(segment));
    return segment;
}

inline u8 far_byte(u16 segment, u16 offset)
{
    u8 value;
    asm volatile("movw %1, %%fs\n\tmovb %%fs:(%2), %0"
                 : "=q"(value)
                 : "r"(segment), "r"(static_cast<std::uint32_t>(offset)));
    return value;
}

inline u16 far_word(u16 segment, u16 offset)
{
    u16 value;
    asm volatile("movw %1, %%fs\n\tmovw %%fs:(%2), %0"
                 : "=r"(value)
                 : "r"(segment), "r"(static_cast<std::uint32_t>(offset)));
    return value;
}

}  // namespace rostrum::dos

extern "C" {
[[gnu::regparm(3)]] int dos_call(rostrum::dos::RegisterBlock* registers);
[[gnu::regparm(3)]] void video_call(rostrum::dos::RegisterBlock* registers);
[[gnu::regparm(3)]] int execute_program(const char* path, const void* parameter_block);
void critical_error_entry();
void divide_error_entry();
void overflow_entry();
extern volatile std::uint8_t critical_error_busy;
// The end of the program's stack, which is also the end of its memory.
extern char __stack_top[];
}

namespace rostrum::dos {

inline CallResult call(RegisterBlock& registers)
{
    return static_cast<CallResult>(dos_call(&registers));
}

CallResult call(u16 ax, u16 bx = 0, u16 cx = 0, u16 dx = 0);

inline RegisterBlock video(u16 ax, u16 bx = 0, u16 cx = 0, u16 dx = 0)
{
    RegisterBlock registers{ax, bx, cx, dx};
    video_call(&registers);
    return registers;
}

// A word of the program segment prefix, which starts the program's segment.
inline u16 prefix_word(u16 offset)
{
    return *reinterpret_cast<const volatile u16*>(offset);
}

}  // namespace rostrum::dos
