// TOPTEN.COM's entry, reached from the start-up code: the program keeps
// only its own segment, so that DOS can give the rest out as blocks for
// the callers; disk trouble comes to its own critical-error handler,
// so that no "Abort, Retry, Fail?" holds an unattended night; the command
// tail becomes the arguments.
#include <cstdint>

#include "support/dos/calls.h"
#include "support/dos/heap.h"
#include "topten/run.h"
#include "topten/system.h"

namespace {

using rostrum::dos::call;
using rostrum::dos::RegisterBlock;
using rostrum::dos::u16;

// The program keeps its 64 KiB segment, or the part of it that its block
// holds (4Ah): past its image, data and stack, the heap.
void keep_own_segment()
{
    constexpr u16 segment_paragraphs = 0x1000;
    u16 block = static_cast<u16>(rostrum::dos::prefix_word(0x02) - rostrum::dos::code_segment());
    u16 kept = block < segment_paragraphs ? block : segment_paragraphs;
    RegisterBlock registers{0x4A00, kept};
    call(registers);
    std::uintptr_t start = reinterpret_cast<std::uintptr_t>(__stack_top);
    std::uintptr_t end = std::uintptr_t{kept} * 16;
    if (end > start)
        rostrum::dos::give_heap(__stack_top, end - start);
}

// DOS puts the system's own handler back when the program ends.
void take_critical_errors()
{
    RegisterBlock registers{0x2524, 0, 0,
                            rostrum::dos::near_address(reinterpret_cast<const void*>(critical_error_entry))};
    call(registers);
}

// The command tail, 127 bytes at most at 81h of the prefix, split at
// blanks and tabs. "/?" alone asks for the help, as DOS programs take it.
char tail[128];
const char* arguments[64];

int split_command_tail(const char**& argv)
{
    const char* at = reinterpret_cast<const char*>(0x81);
    std::size_t length = 0;
    while (length < sizeof tail - 1 && at[length] != '\r' && at[length] != '\0') {
        tail[length] = at[length];
        ++length;
    }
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
    keep_own_segment();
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
