// Running the lister through the command interpreter: the memory the
// program does not need handed back for that time, the interrupt handlers
// and the Ctrl-Break setting the user's again, then all of it taken back.
#include "support/dos/calls.h"

namespace rostrum::dos {

namespace {

struct [[gnu::packed]] ExecParameterBlock {
    u16 environment;
    u16 tail_offset, tail_segment;
    u16 fcb1_offset, fcb1_segment;
    u16 fcb2_offset, fcb2_segment;
};

u16 block_paragraphs = 0;
char interpreter_tail[128];
char empty_fcb[16] = {0, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

u16 memory_paragraphs()
{
    return static_cast<u16>((reinterpret_cast<std::uintptr_t>(__stack_top) + 15) >> 4);
}

// Resizes the program's block; gives the system's refusal code, or 0.
u16 resize_block(u16 paragraphs, u16& largest_free)
{
    RegisterBlock registers{0x4A00, paragraphs};
    if (call(registers) == CallResult::done) {
        block_paragraphs = paragraphs;
        return 0;
    }
    largest_free = registers.bx;
    return registers.ax;
}

StartResult memory_failure(u16 code)
{
    if (code == 7)
        return StartResult::arena_damaged;
    return code == 8 ? StartResult::memory_lost : StartResult::memory_refused;
}

// Grows the block by what was given up, else by as much as the system has.
StartResult take_memory_back(u16 given_up)
{
    u16 largest_free = 0;
    u16 code = resize_block(block_paragraphs + given_up, largest_free);
    if (code == 8)
        code = resize_block(largest_free, largest_free);
    return code == 0 ? StartResult::ran : memory_failure(code);
}

// Load and execute takes any file that is not an .EXE image for a .COM
// image: a batch file or a text would be run as machine code.
bool names_a_program(std::string_view path)
{
    // Blanks after the name are no part of it for the system either.
    while (!path.empty() && path.back() == ' ')
        path.remove_suffix(1);
    if (path.size() < 4 || path[path.size() - 4] != '.')
        return false;
    char extension[3];
    for (std::size_t i = 0; i < 3; ++i) {
        char byte = path[path.size() - 3 + i];
        extension[i] = byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
    }
    std::string_view name{extension, 3};
    return name == "COM" || name == "EXE";
}

constexpr u16 no_handle = 0xFFFF;
constexpr u16 standard_error = 2;

// Standard error becomes the file for the interpreter, which inherits the
// program's handles; the handle it had is kept in a handle of its own.
u16 hand_over_errors(FileHandle errors)
{
    if (errors == no_file)
        return no_handle;
    RegisterBlock duplicate{0x4500, standard_error};
    if (call(duplicate) != CallResult::done)
        return no_handle;
    if (call(0x4600, static_cast<u16>(errors), standard_error) == CallResult::done)
        return duplicate.ax;
    call(0x3E00, duplicate.ax);
    return no_handle;
}

void take_errors_back(u16 kept)
{
    if (kept == no_handle)
        return;
    call(0x4600, kept, standard_error);
    call(0x3E00, kept);
}

}  // namespace

std::string_view DosPlatform::default_interpreter()
{
    return "\\COMMAND.COM";
}

StartResult DosPlatform::run_interpreter(std::string_view path, std::span<const char> record,
                                         FileHandle errors)
{
    char program[longest_name + 1];
    if (!names_a_program(path) || !copy_name(path, program) ||
        record.size() > sizeof interpreter_tail)
        return StartResult::refused;
    for (std::size_t i = 0; i < record.size(); ++i)
        interpreter_tail[i] = record[i];

    // Hand back the memory not in use, the break setting, the handlers.
    // PSP:0002h holds the first segment past the block the system gave.
    block_paragraphs = static_cast<u16>(prefix_word(0x02) - code_segment());
    u16 unused = 0;
    u16 held = block_paragraphs;
    if (u16 code = resize_block(memory_paragraphs(), unused))
        return memory_failure(code);
    u16 given_up = static_cast<u16>(held - block_paragraphs);
    u16 kept_errors = hand_over_errors(errors);
    restore_found_handlers();
    restore_break_setting();
    show_cursor_for_lister();

    u16 segment = code_segment();
    ExecParameterBlock block{0, near_address(interpreter_tail), segment,
                             near_address(empty_fcb), segment,
                             near_address(empty_fcb), segment};
    int start_error = execute_program(program, &block);

    // Take it all back: Ctrl-Break checking off before any call that
    // checks, the memory last.
    take_break_setting();
    install_own_handlers();
    take_errors_back(kept_errors);
    take_screen_back();
    StartResult memory = take_memory_back(given_up);
    if (memory != StartResult::ran)
        return memory;
    if (start_error == 0)
        return StartResult::ran;
    return start_error == 8 ? StartResult::no_memory : StartResult::refused;
}

}  // namespace rostrum::dos
