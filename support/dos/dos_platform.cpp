#include "support/dos/dos_platform.h"

#include "support/dos/dos_causes.h"

namespace rostrum::dos {

namespace {

constexpr u8 text_attribute = 0x07;
constexpr u16 hidden_cursor_shape = 0x2000;
constexpr u16 longest_name = 127;  // an ASCIIZ path, the NUL not counted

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
    bool handlers_installed = false;
    FarPointer vectors[sizeof own_vectors];
    bool break_noted = false;
    u8 user_break = 0;
    bool cursor_noted = false;
    u16 cursor_shape = 0;
};

// The output position, counted from 0, and the screen it is on.
struct Screen {
    u8 page = 0;
    u16 columns = 80;
    u16 rows = 25;
    u16 row = 0;
    u16 column = 0;
};

// The file that will take TOPTEN.TXT's place, and the name the old file
// stands under for a moment while it does.
struct Replacement {
    bool active = false;
    bool target_exists = false;
    u16 target_attributes = 0;
    char target[longest_name + 1] = {};
    char new_name[longest_name + 1] = {};
    char aside_name[longest_name + 1] = {};
};

struct [[gnu::packed]] ExecParameterBlock {
    u16 environment;
    u16 tail_offset, tail_segment;
    u16 fcb1_offset, fcb1_segment;
    u16 fcb2_offset, fcb2_segment;
};

Found found;
Screen screen;
Replacement replacement;
ConsoleFlags console;
bool extended_error_known = false;  // MS-DOS 3.0 or later
u16 block_paragraphs = 0;
char environment_copy[256];
char command_tail_copy[127];  // the prefix's tail area, which the system may reuse
std::size_t command_tail_length = 0;
char interpreter_tail[128];
char empty_fcb[16] = {0, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

// The prefix's words: the end of the program's memory and its environment.
u16 prefix_word(u16 offset)
{
    return *reinterpret_cast<const volatile u16*>(offset);
}

u16 memory_paragraphs()
{
    return static_cast<u16>((reinterpret_cast<std::uintptr_t>(__stack_top) + 15) >> 4);
}

CallResult call(RegisterBlock& registers)
{
    return static_cast<CallResult>(dos_call(&registers));
}

CallResult call(u16 ax, u16 bx = 0, u16 cx = 0, u16 dx = 0)
{
    RegisterBlock registers{ax, bx, cx, dx};
    return call(registers);
}

u16 extended_error()
{
    RegisterBlock registers{0x5900};
    call(registers);
    return registers.ax;
}

// After a write-protected medium, the system's disk buffers are reset; a
// critical error during the reset is answered "ignore".
void reset_disk_buffers()
{
    critical_error_busy = 1;
    call(0x0D00);
    critical_error_busy = 0;
}

// The cause of a failed call; done gives Cause::none.
Cause cause_of(CallResult result, u16 code)
{
    if (result == CallResult::done)
        return Cause::none;
    u16 extended = extended_error_known ? extended_error() : 0;
    if (result == CallResult::refused)
        return cause_of_refusal(code, extended, extended_error_known);
    if ((code & 0xFF) == 0)
        reset_disk_buffers();
    return cause_of_critical_error(code, extended, extended_error_known);
}

Cause file_call(RegisterBlock& registers)
{
    CallResult result = call(registers);
    return cause_of(result, registers.ax);
}

// A name as the system takes it: ASCIIZ in the program's segment.
bool copy_name(std::string_view name, char (&out)[longest_name + 1])
{
    if (name.size() > longest_name)
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\0')
            return false;
        out[i] = name[i];
    }
    out[name.size()] = '\0';
    return true;
}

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

// Ctrl-Break checking off, after noting the user's setting.
void take_break_setting()
{
    found.user_break = break_setting();
    found.break_noted = true;
    set_break_setting(0);
}

// The screen.

RegisterBlock video(u16 ax, u16 bx = 0, u16 cx = 0, u16 dx = 0)
{
    RegisterBlock registers{ax, bx, cx, dx};
    video_call(&registers);
    return registers;
}

// The text mode's size from the BIOS data area (rows are kept there by EGA
// and later adapters; earlier ones have 25).
void read_screen_size()
{
    constexpr u16 bios_data = 0x40;
    screen.page = far_byte(bios_data, 0x62);
    screen.columns = far_word(bios_data, 0x4A);
    u8 last_row = far_byte(bios_data, 0x84);
    screen.rows = last_row == 0 ? 25 : last_row + 1;
    if (screen.columns == 0)
        screen.columns = 80;
}

u16 page_register()
{
    return static_cast<u16>(screen.page << 8);
}

u16 position_register(u16 row, u16 column)
{
    return static_cast<u16>(row << 8 | column);
}

void place_cursor()
{
    video(0x0200, page_register(), 0, position_register(screen.row, screen.column));
}

void set_cursor_shape(u16 shape)
{
    video(0x0100, 0, shape);
}

// Blanks rows first to last, all columns, in the text attribute; or
// scrolls them up by count rows.
void scroll_rows(u16 first, u16 last, u8 count)
{
    video(static_cast<u16>(0x0600 | count), static_cast<u16>(text_attribute << 8),
          position_register(first, 0), position_register(last, screen.columns - 1));
}

// The scrolling text area: every row but the last.
u16 last_scrolling_row()
{
    return screen.rows > 1 ? screen.rows - 2 : 0;
}

void new_line()
{
    screen.column = 0;
    if (screen.row < last_scrolling_row())
        ++screen.row;
    else
        scroll_rows(0, last_scrolling_row(), 1);
}

void put_character(char byte)
{
    if (screen.column >= screen.columns)
        new_line();
    place_cursor();
    video(static_cast<u16>(0x0900 | static_cast<u8>(byte)), page_register() | text_attribute, 1);
    ++screen.column;
}

void read_cursor_place()
{
    RegisterBlock cursor = video(0x0300, page_register());
    screen.row = cursor.dx >> 8;
    screen.column = cursor.dx & 0xFF;
}

// The output position becomes the cursor's place; below the scrolling
// area, a new line is started first: the whole screen moves up a row, as
// the console itself would move it, so that what stands on the last row
// is kept, and the position is the start of the scrolling area's last row.
void take_cursor_place()
{
    read_screen_size();
    read_cursor_place();
    if (screen.row > last_scrolling_row()) {
        scroll_rows(0, screen.rows - 1, 1);
        screen.row = last_scrolling_row();
        screen.column = 0;
    }
}

void show_cursor()
{
    place_cursor();
    set_cursor_shape(found.cursor_shape);
}

void write_to_standard_output(std::string_view bytes)
{
    call(0x4000, 1, static_cast<u16>(bytes.size()), near_address(bytes.data()));
}

// Memory.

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

// Files.

u16 attributes_of(const char* name, CallResult& result)
{
    RegisterBlock registers{0x4300, 0, 0, near_address(name)};
    result = call(registers);
    return result == CallResult::done ? registers.cx : registers.ax;
}

Cause set_attributes(const char* name, u16 attributes)
{
    RegisterBlock registers{0x4301, 0, attributes, near_address(name)};
    return file_call(registers);
}

Cause rename_file(const char* from, const char* to)
{
    RegisterBlock registers{0x5600, 0, 0, near_address(from), 0, near_address(to)};
    return file_call(registers);
}

Cause delete_file(const char* name)
{
    RegisterBlock registers{0x4100, 0, 0, near_address(name)};
    return file_call(registers);
}

// The attributes a bulletin keeps from the file it replaces: read-only,
// hidden, system, archive.
constexpr u16 kept_attributes = 0x27;
constexpr u16 hidden_or_system = 0x06;
constexpr u16 new_file_attributes = 0x20;  // archive

// A name beside the target: the same directory and stem, the extension
// made of the marker and a digit. Gives the first one no file has yet.
Cause free_name_beside(const char* target, char marker, char (&out)[longest_name + 1])
{
    // The stem: up to the last dot of the final part of the name, if any.
    std::size_t length = 0;
    std::size_t final_part = 0;
    for (; target[length] != '\0'; ++length)
        if (target[length] == '\\' || target[length] == '/' || target[length] == ':')
            final_part = length + 1;
    std::size_t dot = length;
    for (std::size_t i = final_part; i < length; ++i)
        if (target[i] == '.')
            dot = i;
    if (dot + 4 > longest_name)
        return Cause::other;
    for (std::size_t i = 0; i < dot; ++i)
        out[i] = target[i];
    out[dot] = '.';
    out[dot + 1] = '$';
    out[dot + 2] = marker;
    out[dot + 4] = '\0';
    for (char digit = '0'; digit <= '9'; ++digit) {
        out[dot + 3] = digit;
        CallResult result;
        u16 code = attributes_of(out, result);
        if (result == CallResult::refused && code == 2)
            return Cause::none;
        if (result != CallResult::done)
            return cause_of(result, code);
    }
    return Cause::too_many_open;
}

Cause create_new_file(const char* name, FileHandle& handle)
{
    // Create-new (5Bh, MS-DOS 3.0 and later) refuses to replace a file that
    // appeared meanwhile; on MS-DOS 2 the name was just found free.
    RegisterBlock registers{static_cast<u16>(extended_error_known ? 0x5B00 : 0x3C00), 0, 0,
                            near_address(name)};
    Cause cause = file_call(registers);
    if (cause == Cause::none)
        handle = registers.ax;
    // The name was free, so a refused access can only mean a full directory.
    if (cause == Cause::access_denied)
        cause = Cause::no_room;
    return cause;
}

void give_up_replacement()
{
    delete_file(replacement.new_name);
    replacement.active = false;
}

// Puts the closed new file in the target's place. Should the second rename
// fail, the old file goes back under its own name.
Cause put_in_place()
{
    Replacement& r = replacement;
    if (!r.target_exists)
        return rename_file(r.new_name, r.target);
    bool hidden = (r.target_attributes & hidden_or_system) != 0;
    Cause cause = hidden ? set_attributes(r.target, 0) : Cause::none;
    if (cause == Cause::none)
        cause = free_name_beside(r.target, 'O', r.aside_name);
    if (cause == Cause::none)
        cause = rename_file(r.target, r.aside_name);
    if (cause != Cause::none) {
        if (hidden)
            set_attributes(r.target, r.target_attributes);
        return cause;
    }
    cause = rename_file(r.new_name, r.target);
    if (cause != Cause::none) {
        // Should even that fail, both files stay: the listing under the
        // aside name, the bulletin under the new one.
        if (rename_file(r.aside_name, r.target) != Cause::none)
            r.active = false;
        if (hidden)
            set_attributes(r.target, r.target_attributes);
        return cause;
    }
    // The bulletin is in place: a failure from here on is reported, but
    // there is no replacement left to give up.
    r.active = false;
    cause = delete_file(r.aside_name);
    Cause kept = r.target_attributes != new_file_attributes
                     ? set_attributes(r.target, r.target_attributes)
                     : Cause::none;
    return cause != Cause::none ? cause : kept;
}

}  // namespace

StartUp DosPlatform::start_up()
{
    RegisterBlock version{0x3000};
    call(version);
    u8 major = version.ax & 0xFF;
    u8 minor = version.ax >> 8;
    if (major == 2 && minor < 10)
        return StartUp::system_too_old;
    extended_error_known = major >= 3;

    // The tail at 81h of the prefix, 127 bytes at most, ended by a CR.
    const char* tail = reinterpret_cast<const char*>(0x81);
    while (command_tail_length < sizeof command_tail_copy && tail[command_tail_length] != '\r') {
        command_tail_copy[command_tail_length] = tail[command_tail_length];
        ++command_tail_length;
    }
    block_paragraphs = static_cast<u16>(prefix_word(0x02) - code_segment());

    for (std::size_t i = 0; i < sizeof own_vectors; ++i)
        found.vectors[i] = get_vector(own_vectors[i]);
    install_own_handlers();
    found.handlers_installed = true;

    read_screen_size();
    found.cursor_shape = video(0x0300, page_register()).cx;
    found.cursor_noted = true;
    read_cursor_place();

    take_break_setting();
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

std::string_view DosPlatform::default_interpreter()
{
    return "\\COMMAND.COM";
}

StartResult DosPlatform::run_interpreter(std::string_view path, std::span<const char> record)
{
    char program[longest_name + 1];
    if (!copy_name(path, program) || record.size() > sizeof interpreter_tail)
        return StartResult::refused;
    for (std::size_t i = 0; i < record.size(); ++i)
        interpreter_tail[i] = record[i];

    // Hand back the memory not in use, the break setting, the handlers.
    u16 unused = 0;
    u16 held = block_paragraphs;
    if (u16 code = resize_block(memory_paragraphs(), unused))
        return memory_failure(code);
    u16 given_up = static_cast<u16>(held - block_paragraphs);
    restore_found_handlers();
    set_break_setting(found.user_break);
    show_cursor();

    u16 segment = code_segment();
    ExecParameterBlock block{0, near_address(interpreter_tail), segment,
                             near_address(empty_fcb), segment,
                             near_address(empty_fcb), segment};
    int start_error = execute_program(program, &block);

    // Take it all back, the memory last.
    install_own_handlers();
    take_cursor_place();
    set_cursor_shape(hidden_cursor_shape);
    take_break_setting();
    StartResult memory = take_memory_back(given_up);
    if (memory != StartResult::ran)
        return memory;
    if (start_error == 0)
        return StartResult::ran;
    return start_error == 8 ? StartResult::no_memory : StartResult::refused;
}

void DosPlatform::clear_screen()
{
    read_screen_size();
    scroll_rows(0, last_scrolling_row(), 0);
    scroll_rows(screen.rows - 1, screen.rows - 1, 0);
    screen.row = 0;
    screen.column = 0;
    place_cursor();
    set_cursor_shape(hidden_cursor_shape);
}

void DosPlatform::write_console_line(std::string_view text)
{
    if (!console.output_is_console) {
        write_to_standard_output(text);
        write_to_standard_output("\r\n");
        return;
    }
    if (screen.column != 0 && text.size() > static_cast<std::size_t>(screen.columns - screen.column))
        new_line();
    for (char byte : text)
        put_character(byte);
    new_line();
}

void DosPlatform::restore_cursor()
{
    if (found.cursor_noted)
        show_cursor();
}

// MS-DOS runs one program at a time: there is no other run to lock out.
Cause DosPlatform::lock_directory_of(std::string_view)
{
    return Cause::other;
}

Cause DosPlatform::open_for_reading(std::string_view name, FileHandle& handle)
{
    char path[longest_name + 1];
    if (!copy_name(name, path))
        return Cause::path_not_found;
    RegisterBlock registers{0x3D00, 0, 0, near_address(path)};
    Cause cause = file_call(registers);
    if (cause == Cause::none)
        handle = registers.ax;
    return cause;
}

Cause DosPlatform::read(FileHandle handle, std::span<char> into, std::size_t& got)
{
    RegisterBlock registers{0x3F00, static_cast<u16>(handle), static_cast<u16>(into.size()),
                            near_address(into.data())};
    Cause cause = file_call(registers);
    if (cause == Cause::none)
        got = registers.ax;
    return cause;
}

Cause DosPlatform::close(FileHandle handle)
{
    RegisterBlock registers{0x3E00, static_cast<u16>(handle)};
    CallResult result = call(registers);
    Cause cause = cause_of(result, registers.ax);
    // A close the critical-error handler cut short left the handle open:
    // it is closed once more, a critical error then answered "ignore", so
    // that the system frees it before anything else is done to the file.
    if (result == CallResult::critical_error) {
        critical_error_busy = 1;
        call(registers = RegisterBlock{0x3E00, static_cast<u16>(handle)});
        critical_error_busy = 0;
    }
    return cause;
}

Cause DosPlatform::check_writable(std::string_view name)
{
    char path[longest_name + 1];
    if (!copy_name(name, path))
        return Cause::path_not_found;
    RegisterBlock registers{0x3D01, 0, 0, near_address(path)};
    Cause cause = file_call(registers);
    if (cause == Cause::none)
        cause = close(registers.ax);
    return cause;
}

Cause DosPlatform::create_replacement(std::string_view name, FileHandle& handle)
{
    Replacement& r = replacement;
    if (!copy_name(name, r.target))
        return Cause::path_not_found;
    CallResult result;
    u16 attributes = attributes_of(r.target, result);
    r.target_exists = result == CallResult::done;
    r.target_attributes = attributes & kept_attributes;
    if (result != CallResult::done && !(result == CallResult::refused && attributes == 2))
        return cause_of(result, attributes);
    Cause cause = free_name_beside(r.target, 'N', r.new_name);
    if (cause == Cause::none)
        cause = create_new_file(r.new_name, handle);
    if (cause == Cause::none)
        r.active = true;
    return cause;
}

Cause DosPlatform::write(FileHandle handle, std::span<const char> bytes, std::size_t& stored)
{
    RegisterBlock registers{0x4000, static_cast<u16>(handle), static_cast<u16>(bytes.size()),
                            near_address(bytes.data())};
    Cause cause = file_call(registers);
    if (cause == Cause::none)
        stored = registers.ax;
    return cause;
}

Cause DosPlatform::commit_replacement(FileHandle handle)
{
    // Closing writes the file's last buffers and its directory entry.
    Cause cause = close(handle);
    if (cause == Cause::none)
        cause = put_in_place();
    if (cause != Cause::none) {
        if (replacement.active)
            give_up_replacement();
        return cause;
    }
    replacement.active = false;
    return Cause::none;
}

void DosPlatform::discard_replacement(FileHandle handle)
{
    close(handle);
    if (replacement.active)
        give_up_replacement();
}

void DosPlatform::write_report(std::string_view bytes)
{
    // Direct console output: it follows redirection and checks no Ctrl-Break.
    // On the console it writes at the cursor, which is put at the output
    // position first and gives the position back afterwards.
    if (console.output_is_console && found.cursor_noted)
        place_cursor();
    for (char byte : bytes)
        call(0x0600, 0, 0, static_cast<u8>(byte));
    if (console.output_is_console && found.cursor_noted)
        read_cursor_place();
}

void DosPlatform::wait_for_key()
{
    // About 300 ms on the BIOS clock (18.2 ticks a second), the same on
    // every machine; then the keys typed so far go and one key is read
    // without echo.
    constexpr u16 pause_ticks = 6;
    u16 start = far_word(0x40, 0x6C);
    while (static_cast<u16>(far_word(0x40, 0x6C) - start) < pause_ticks) {
    }
    call(0x0C07);
}

CallSite DosPlatform::call_site_of(const void* return_address)
{
    return {code_segment(), near_address(return_address)};
}

void DosPlatform::exit_process(int status)
{
    if (found.break_noted)
        set_break_setting(found.user_break);
    if (found.handlers_installed)
        restore_found_handlers();
    for (;;)
        call(static_cast<u16>(0x4C00 | (status & 0xFF)));
}

// The divide-error and overflow handlers end here: the run ends through
// the ending, leaving no replacement behind.
[[noreturn]] void end_after_arithmetic_fault(DosPlatform& platform)
{
    if (replacement.active)
        give_up_replacement();
    platform.restore_cursor();
    platform.exit_process(1);
}

}  // namespace rostrum::dos
