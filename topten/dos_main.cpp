// TOPTEN.COM's entry, reached from the start-up code: the program keeps
// only the memory it needs, so that DOS can give the rest out as blocks
// for the callers; disk trouble comes to its own critical-error handler,
// so that no "Abort, Retry, Fail?" holds an unattended night; the command
// tail becomes the arguments.
#include <cstdint>

#include "support/dos/calls.h"
#include "topten/run.h"
#include "topten/system.h"

extern "C" char __memory_paragraphs[];

namespace {

using rostrum::dos::call;
using rostrum::dos::RegisterBlock;
using rostrum::dos::u16;

// The program's block shrunk to its image, data and stack (4Ah).
void keep_only_own_memory()
{
    RegisterBlock registers{0x4A00, static_cast<u16>(reinterpret_cast<std::uintptr_t>(__memory_paragraphs))};
    call(registers);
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
    keep_only_own_memory();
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
