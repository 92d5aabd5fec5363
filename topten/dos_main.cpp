// TOPTEN.COM's entry, reached from the start-up code. Its code and its data
// have a segment each (com_two_segments.ld): CS is the program segment
// prefix, DS = ES = SS the data. The program keeps only those two, so that
// DOS can give the rest out as blocks for the callers; disk trouble comes to its own critical-error handler,
// so that no "Abort, Retry, Fail?" holds an unattended night; the command
// tail becomes the arguments.
#include <algorithm>
#include <cstdint>

#include "support/dos/calls.h"
#include "support/dos/heap.h"
#include "topten/dos_stack.h"
#include "topten/run.h"
#include "topten/system.h"

// Paragraphs from the program segment prefix to the data's segment.
extern "C" char __data_paragraph[];

namespace {

using rostrum::dos::call;
using rostrum::dos::RegisterBlock;
using rostrum::dos::u16;

// The program segment prefix is the code's segment.
u16 prefix_word(u16 offset)
{
    return rostrum::dos::far_word(rostrum::dos::code_segment(), offset);
}

char prefix_byte(u16 offset)
{
    return static_cast<char>(rostrum::dos::far_byte(rostrum::dos::code_segment(), offset));
}

// The program keeps its code and its data, and past its stack a heap of
// 28 KiB, in its data's segment (4Ah): enough for the reading block, a
// listing of 99 ranks and the messages; the callers have blocks of their
// own.
void keep_own_segments()
{
    constexpr std::uintptr_t heap_size = 28 * 1024;
    auto data = static_cast<u16>(reinterpret_cast<std::uintptr_t>(__data_paragraph));
    std::uintptr_t start = reinterpret_cast<std::uintptr_t>(__stack_top);
    std::uintptr_t end = std::min<std::uintptr_t>(start + heap_size, 0xFFF0);
    // A block that holds less (the start-up code has seen that it holds
    // the code, the data and the stack) leaves a smaller heap.
    auto block = static_cast<u16>(prefix_word(0x02) - rostrum::dos::code_segment());
    end = std::min<std::uintptr_t>(end, std::uintptr_t{static_cast<u16>(block - data)} * 16);
    auto kept = static_cast<u16>(data + (end + 15) / 16);
    // ES names the block: the program segment prefix, the code's segment.
    u16 function = 0x4A00;
    asm volatile("pushw %%es\n\t"
                 "movw %%cs, %%dx\n\t"
                 "movw %%dx, %%es\n\t"
                 "int $0x21\n\t"
                 "popw %%es"
                 : "+a"(function)
                 : "b"(kept)
                 : "dx", "memory", "cc");
    rostrum::dos::give_heap(__stack_top, end - start);
}

// The handler lies in the code's segment, which DS:DX must name; DOS puts
// the system's own handler back when the program ends.
void take_critical_errors()
{
    asm volatile("pushw %%ds\n\t"
                 "movw %%cs, %%dx\n\t"
                 "movw %%dx, %%ds\n\t"
                 "movw %w0, %%dx\n\t"
                 "movw $0x2524, %%ax\n\t"
                 "int $0x21\n\t"
                 "popw %%ds"
                 :
                 : "r"(rostrum::dos::near_address(reinterpret_cast<const void*>(critical_error_entry)))
                 : "ax", "dx", "memory");
}

// The command tail, 127 bytes at most at 81h of the prefix, split at
// blanks and tabs. "/?" alone asks for the help, as DOS programs take it.
char tail[128];
const char* arguments[64];

int split_command_tail(const char**& argv)
{
    std::size_t length = 0;
    for (char c; length < sizeof tail - 1 && (c = prefix_byte(static_cast<u16>(0x81 + length))) != '\r' && c != '\0';)
        tail[length++] = c;
    int count = 0;
    arguments[count++] = "topten";
    for (std::size_t i = 0; i < length && count < static_cast<int>(std::size(arguments)) - 1;) {
        while (i < length && (tail[i] == ' ' || tail[i] == '\t'))
            tail[i++] = '\0';
        if (i == length)
            break;
        arguments[count++] = tail + i;
        while (i < length && tail[i] != ' ' && tail[i] != '\t')
            ++i;
    }
    for (std::size_t i = 0; i < length; ++i)
        if (tail[i] == ' ' || tail[i] == '\t')
            tail[i] = '\0';
    if (count == 2 && arguments[1][0] == '/' && arguments[1][1] == '?' && arguments[1][2] == '\0')
        arguments[1] = "--help";
    arguments[count] = nullptr;
    argv = arguments;
    return count;
}

}  // namespace

extern "C" [[noreturn]] void exit(int status)
{
    for (;;) {
        RegisterBlock registers{static_cast<u16>(0x4C00 | (status & 0xFF))};
        call(registers);
    }
}

extern "C" [[noreturn]] void dos_main()
{
    topten::dos::guard_stack();
    keep_own_segments();
    take_critical_errors();
    const char** argv = nullptr;
    int argc = split_command_tail(argv);
    exit(topten::run(argc, argv));
}

// Reached should the library's range check ever fire: the run ends as a
// failure, with one line.
extern "C" [[noreturn]] void end_after_arithmetic_fault()
{
    topten::system::write_errors("topten: internal error\n");
    exit(1);
}
