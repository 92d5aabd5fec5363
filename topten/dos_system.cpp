// topten's system services on MS-DOS (TOPTEN.COM), through INT 21h: files
// read in blocks by handle, the listing on handle 1 and messages on
// handle 2, settings from the program's environment, today's date and
// time, and the callers in memory blocks that DOS gives beyond the
// program's own 64 KiB segment, reached through a segment register.
//
// Failures are told in the words topten gives on Linux for the same
// cause, so that a night's messages read the same on every system.
#include "topten/system.h"

#include <cstdlib>
#include <string>

#include "support/dos/calls.h"
#include "topten/dos_stack.h"

namespace topten::system {

namespace {

using rostrum::dos::call;
using rostrum::dos::CallResult;
using rostrum::dos::RegisterBlock;
using rostrum::dos::u16;
using rostrum::dos::u8;

// The words for an MS-DOS error code, as the Linux system gives them for
// the same cause.
Outcome refused(u16 code)
{
    switch (code) {
    case 0x02:  // file not found
    case 0x03:  // path not found
    case 0x0F:  // invalid drive
        return {"No such file or directory", true};
    case 0x04:
        return {"Too many open files"};
    case 0x05:  // access denied: also a directory opened as a file
    case 0x0C:  // invalid access code
    case 0x20:  // sharing violation
    case 0x21:  // lock violation
        return {"Permission denied"};
    case 0x06:
        return {"Bad file descriptor"};
    case 0x08:
        return {"Cannot allocate memory"};
    case 0x15:  // drive not ready
        return {"No medium found"};
    default:  // the disk's own errors: read fault, CRC error, general failure...
        return {"Input/output error"};
    }
}

// A critical error ends the call through the program's own handler (no
// "Abort, Retry, Fail?" stops the night): its failure code.
Outcome critical(u16 failure)
{
    constexpr u8 drive_not_ready = 0x02;
    if ((failure & 0xFF) == drive_not_ready)
        return {"No medium found"};
    return {"Input/output error"};
}

Outcome file_call(RegisterBlock& registers)
{
    switch (call(registers)) {
    case CallResult::done:
        return {};
    case CallResult::refused:
        return refused(registers.ax);
    case CallResult::critical_error:
        break;
    }
    return critical(registers.ax);
}

// All of the text to the handle: a write that stores less than asked, on
// a file, is a full disk.
Outcome write_all(u16 handle, std::string_view text)
{
    while (!text.empty()) {
        auto part = static_cast<u16>(std::min<std::size_t>(text.size(), 0xFFF0));
        RegisterBlock registers{0x4000, handle, part, rostrum::dos::near_address(text.data())};
        if (Outcome written = file_call(registers); !written)
            return written;
        if (registers.ax == 0)
            return {"No space left on device"};
        text.remove_prefix(registers.ax);
    }
    return {};
}

// Whether the handle is a character device (the console, NUL, a printer).
bool is_device(u16 handle)
{
    RegisterBlock registers{0x4400, handle};
    return call(registers) == CallResult::done && (registers.dx & 0x80) != 0;
}

// On a device each line end is CR LF, so that the lines stand under one
// another on the screen; a file gets the bytes as they are.
Outcome write_text(u16 handle, std::string_view text)
{
    if (!is_device(handle))
        return write_all(handle, text);
    std::string lines;
    for (char c : text) {
        if (c == '\n' && (lines.empty() || lines.back() != '\r'))
            lines += '\r';
        lines += c;
    }
    return write_all(handle, lines);
}

// Settings are copied out of the environment's segment once and kept for
// the whole run, as an environment's own strings would be.
struct Kept {
    const char* name = nullptr;
    char* value = nullptr;
};
Kept kept_settings[12];

// The blocks beyond the program's own segment: a block is a DOS memory
// block, its handle the segment, its bytes copied through ES or DS.
class DosBlocks final : public BlockMemory {
public:
    bool allocate(std::size_t wanted, std::size_t needed, Block& block) override
    {
        auto paragraphs = static_cast<u16>((wanted + 15) / 16);
        RegisterBlock registers{0x4800, paragraphs};
        if (call(registers) != CallResult::done) {
            // Not enough: BX holds the largest block there is.
            constexpr u16 not_enough_memory = 0x08;
            if (registers.ax != not_enough_memory || registers.bx * std::size_t{16} < needed)
                return false;
            paragraphs = registers.bx;
            registers = {0x4800, paragraphs};
            if (call(registers) != CallResult::done)
                return false;
        }
        block = {nullptr, registers.ax, std::min<std::size_t>(paragraphs * std::size_t{16}, wanted)};
        return true;
    }

    void release(const Block& block) override
    {
        u16 function = 0x4900;
        asm volatile("pushw %%es\n\t"
                     "movw %w1, %%es\n\t"
                     "int $0x21\n\t"
                     "popw %%es"
                     : "+a"(function)
                     : "r"(static_cast<u16>(block.handle))
                     : "memory", "cc");
    }

private:
    void copy_out(const Block& block, std::size_t offset, void* to, std::size_t size) override
    {
        u16 from = static_cast<u16>(offset);
        u16 into = rostrum::dos::near_address(to);
        auto count = static_cast<u16>(size);
        asm volatile("pushw %%ds\n\t"
                     "movw %w3, %%ds\n\t"
                     "rep movsb\n\t"
                     "popw %%ds"
                     : "+S"(from), "+D"(into), "+c"(count)
                     : "r"(static_cast<u16>(block.handle))
                     : "memory");
    }

    void copy_in(const Block& block, std::size_t offset, const void* from, std::size_t size) override
    {
        u16 source = rostrum::dos::near_address(from);
        u16 into = static_cast<u16>(offset);
        auto count = static_cast<u16>(size);
        asm volatile("pushw %%es\n\t"
                     "movw %w3, %%es\n\t"
                     "rep movsb\n\t"
                     "popw %%es"
                     : "+S"(source), "+D"(into), "+c"(count)
                     : "r"(static_cast<u16>(block.handle))
                     : "memory");
    }
};

DosBlocks dos_blocks;

}  // namespace

Outcome open_input(const char* path, Input& input)
{
    RegisterBlock registers{0x3D00, 0, 0, rostrum::dos::near_address(path)};
    if (Outcome opened = file_call(registers); !opened)
        return opened;
    input.handle = registers.ax;
    return {};
}

// A path's directory ends at its last backslash, slash or drive colon.
std::size_t directory_part(std::string_view path)
{
    std::size_t separator = path.find_last_of("\\/:");
    return separator == std::string_view::npos ? 0 : separator + 1;
}

// Beside the listing in the program's heap of 28 KiB (topten/dos_main.cpp).
std::size_t input_block_size()
{
    return 8 * 1024;
}

Outcome read_input(Input input, char* buffer, std::size_t size, std::size_t& read)
{
    RegisterBlock registers{0x3F00, static_cast<u16>(input.handle), static_cast<u16>(size),
                            rostrum::dos::near_address(buffer)};
    if (Outcome got = file_call(registers); !got)
        return got;
    read = registers.ax;
    return {};
}

void close_input(Input input)
{
    RegisterBlock registers{0x3E00, static_cast<u16>(input.handle)};
    call(registers);
}

// Only while the stack has held: one that ran over its room may have
// changed what the listing was made from.
Outcome write_output(std::string_view text)
{
    if (!dos::stack_held()) {
        write_errors("topten: internal error: stack overflow\n");
        std::exit(1);
    }
    return write_text(1, text);
}

void write_errors(std::string_view text)
{
    (void)write_text(2, text);
}

const char* setting(const char* name)
{
    std::string_view wanted(name);
    Kept* free_place = nullptr;
    for (Kept& setting : kept_settings) {
        if (setting.name != nullptr && wanted == setting.name)
            return setting.value;
        if (setting.name == nullptr && free_place == nullptr)
            free_place = &setting;
    }
    // The program segment prefix is the code's segment.
    u16 environment = rostrum::dos::far_word(rostrum::dos::code_segment(), 0x2C);
    // Entries NAME=VALUE, each ended by a NUL, the last by two.
    std::string entry;
    for (u16 at = 0; environment != 0 && at < 0x8000; ++at) {
        char c = static_cast<char>(rostrum::dos::far_byte(environment, at));
        if (c != '\0') {
            entry += c;
            continue;
        }
        if (entry.empty())
            break;
        if (entry.size() > wanted.size() && entry.starts_with(wanted) && entry[wanted.size()] == '=') {
            char* value = new char[entry.size() - wanted.size()];
            entry.copy(value, entry.size() - wanted.size() - 1, wanted.size() + 1);
            value[entry.size() - wanted.size() - 1] = '\0';
            if (free_place != nullptr)
                *free_place = {name, value};
            return value;
        }
        entry.clear();
    }
    return nullptr;
}

// The date, then the time, then the date again: a night that turns at
// midnight in between takes the new day's date and time.
LocalTime local_time_now()
{
    RegisterBlock date{0x2A00};
    RegisterBlock time{0x2C00};
    RegisterBlock again{0x2A00};
    call(date);
    for (;;) {
        time = {0x2C00};
        call(time);
        again = {0x2A00};
        call(again);
        if (again.dx == date.dx && again.cx == date.cx)
            break;
        date = again;
    }
    return {date.cx, date.dx >> 8, date.dx & 0xFF, time.cx >> 8, time.cx & 0xFF};
}

BlockMemory& caller_memory()
{
    return dos_blocks;
}

}  // namespace topten::system
