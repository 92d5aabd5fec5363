// The start and the ending of ROSTRUM.COM: the system's version, the
// command tail and the environment, the program's own interrupt handlers
// and the Ctrl-Break setting, and the exit that puts them back.
#include "support/dos/calls.h"

namespace rostrum::dos {

namespace {

// The interrupts whose handlers the program installs, handed back to the
// system while the interpreter runs.
enum Vector : u8 { divide_error = 0x00, overflow = 0x04, critical_error = 0x24 };
constexpr u8 own_vectors[] = {divide_error, overflow, critical_error};

struct FarPointer {
    u16 offset = 0;
    u16 segment = 0;
};

// What the program found at start and puts back at the end.
struct Found {
    bool extended_error_known = false;  // MS-DOS 3.0 or later
    bool files_can_be_committed = false;  // MS-DOS 3.30 or later
    bool handlers_installed = false;
    FarPointer vectors[sizeof own_vectors];
    bool break_noted = false;
    u8 user_break = 0;
};

Found found;
ConsoleFlags console;
char environment_copy[256];
char command_tail_copy[127];  // the prefix's tail area, which the system may reuse
std::size_t command_tail_length = 0;

FarPointer get_vector(u8 number)
{
    FarPointer vector;
    asm volatile("pushw %%es\n\t"
                 "int $0x21\n\t"
                 "movw %%es, %%ax\n\t"
                 "popw %%es"
                 : "=a"(vector.segment), "=b"(vector.offset)
                 : "a"(static_cast<u16>(0x3500 | number))
                 : "memory");
    return vector;
}

void set_vector(u8 number, FarPointer vector)
{
    asm volatile("pushw %%ds\n\t"
                 "movw %%bx, %%ds\n\t"
                 "int $0x21\n\t"
                 "popw %%ds"
                 :
                 : "a"(static_cast<u16>(0x2500 | number)), "b"(vector.segment),
                   "d"(vector.offset)
                 : "memory");
}

FarPointer own_handler(u8 number)
{
    void (*entry)() = number == divide_error ? divide_error_entry
                      : number == overflow   ? overflow_entry
                                             : critical_error_entry;
    return {near_address(reinterpret_cast<const void*>(entry)), code_segment()};
}

// "/?" as the whole command tail, blanks aside, as DOS programs take it.
bool asks_for_usage(std::string_view tail)
{
    std::size_t start = tail.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return false;
    std::size_t end = tail.find_last_not_of(' ');
    return tail.substr(start, end + 1 - start) == "/?";
}

constexpr std::string_view usage =
    "Usage: ROSTRUM BOARD_NAME\r\n"
    "Runs \"topten c10 240 >TOPTEN.TXT\" through COMSPEC (else \\COMMAND.COM) and\r\n"
    "replaces TOPTEN.TXT with the framed top ten callers bulletin, titled with\r\n"
    "the command tail: letters in capitals, every _ a blank.\r\n"
    "Exit code 0: the bulletin is in place; 1: a failure was reported, and\r\n"
    "TOPTEN.TXT is as the lister left it. ROSTRUM.TXT tells more.\r\n";

// To standard output, which may be redirected, and nothing else is done.
[[noreturn]] void answer_usage(DosPlatform& platform)
{
    call(0x4000, 1, static_cast<u16>(usage.size()), near_address(usage.data()));
    platform.exit_process(0);
}

u8 break_setting()
{
    RegisterBlock registers{0x3300};
    call(registers);
    return static_cast<u8>(registers.dx);
}

void set_break_setting(u8 setting)
{
    call(0x3301, 0, 0, setting);
}

}  // namespace

CallResult call(u16 ax, u16 bx, u16 cx, u16 dx)
{
    RegisterBlock registers{ax, bx, cx, dx};
    return call(registers);
}

ConsoleFlags found_console()
{
    return console;
}

bool extended_error_known()
{
    return found.extended_error_known;
}

bool files_can_be_committed()
{
    return found.files_can_be_committed;
}

void install_own_handlers()
{
    for (u8 number : own_vectors)
        set_vector(number, own_handler(number));
}

void restore_found_handlers()
{
    for (std::size_t i = 0; i < sizeof own_vectors; ++i)
        set_vector(own_vectors[i], found.vectors[i]);
}

void take_break_setting()
{
    found.user_break = break_setting();
    found.break_noted = true;
    set_break_setting(0);
}

void restore_break_setting()
{
    set_break_setting(found.user_break);
}

StartUp DosPlatform::start_up()
{
    // Before any call that checks for Ctrl-Break: with checking on and a
    // Ctrl-C waiting, the system could end the program in the middle of
    // setting a vector, leaving it pointing into memory no longer ours.
    take_break_setting();

    RegisterBlock version{0x3000};
    call(version);
    u8 major = version.ax & 0xFF;
    u8 minor = version.ax >> 8;
    if (major == 2 && minor < 10)
        return StartUp::system_too_old;
    found.extended_error_known = major >= 3;
    found.files_can_be_committed = major > 3 || (major == 3 && minor >= 30);

    // The tail at 81h of the prefix, 127 bytes at most, ended by a CR.
    const char* tail = reinterpret_cast<const char*>(0x81);
    while (command_tail_length < sizeof command_tail_copy && tail[command_tail_length] != '\r') {
        command_tail_copy[command_tail_length] = tail[command_tail_length];
        ++command_tail_length;
    }
    if (asks_for_usage(command_tail()))
        answer_usage(*this);

    for (std::size_t i = 0; i < sizeof own_vectors; ++i)
        found.vectors[i] = get_vector(own_vectors[i]);
    install_own_handlers();
    found.handlers_installed = true;

    note_screen();
    return StartUp::ready;
}

ConsoleFlags DosPlatform::console_flags()
{
    // A character device with its console-input or console-output bit.
    auto is_console = [](u16 handle) {
        RegisterBlock registers{0x4400, handle};
        return call(registers) == CallResult::done && (registers.dx & 0x80) != 0 &&
               (registers.dx & 0x03) != 0;
    };
    console.output_is_console = is_console(1);
    console.input_is_console = is_console(0);
    console.error_is_console = is_console(2);
    return console;
}

std::string_view DosPlatform::command_tail()
{
    return {command_tail_copy, command_tail_length};
}

bool DosPlatform::environment_entry(std::size_t index, std::string_view& entry)
{
    u16 environment = prefix_word(0x2C);
    if (environment == 0)
        return false;
    u16 at = 0;
    for (std::size_t i = 0; at < 0x8000; ++i) {
        if (far_byte(environment, at) == 0)
            return false;
        std::size_t length = 0;
        for (; far_byte(environment, at) != 0 && at < 0x8000; ++at)
            if (i == index && length < sizeof environment_copy)
                environment_copy[length++] = static_cast<char>(far_byte(environment, at));
        ++at;
        if (i == index) {
            entry = {environment_copy, length};
            return true;
        }
    }
    return false;
}

CallSite DosPlatform::call_site_of(const void* return_address)
{
    return {code_segment(), near_address(return_address)};
}

void DosPlatform::exit_process(int status)
{
    // The user's break setting last, once no call is left that it could cut short.
    if (found.handlers_installed)
        restore_found_handlers();
    if (found.break_noted)
        restore_break_setting();
    for (;;)
        call(static_cast<u16>(0x4C00 | (status & 0xFF)));
}

void end_after_arithmetic_fault(DosPlatform& platform)
{
    platform.remove_temporary();
    platform.restore_cursor();
    platform.exit_process(1);
}

}  // namespace rostrum::dos
