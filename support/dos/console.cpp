// The screen of ROSTRUM.COM through the video BIOS: the clear, the banner
// and the report at the output position, the cursor, and the key wait.
#include "support/dos/calls.h"

namespace rostrum::dos {

namespace {

constexpr u8 text_attribute = 0x07;
constexpr u16 hidden_cursor_shape = 0x2000;

// The output position, counted from 0, and the screen it is on.
struct Screen {
    u8 page = 0;
    u16 columns = 80;
    u16 rows = 25;
    u16 row = 0;
    u16 column = 0;
    bool cursor_noted = false;
    u16 cursor_shape = 0;  // the shape the run started with
};

Screen screen;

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
    set_cursor_shape(screen.cursor_shape);
}

bool key_waiting()
{
    RegisterBlock status{0x0B00};
    call(status);
    return (status.ax & 0xFF) != 0;
}

void write_to_standard_output(std::string_view bytes)
{
    call(0x4000, 1, static_cast<u16>(bytes.size()), near_address(bytes.data()));
}

}  // namespace

void note_screen()
{
    read_screen_size();
    screen.cursor_shape = video(0x0300, page_register()).cx;
    screen.cursor_noted = true;
    read_cursor_place();
}

void show_cursor_for_lister()
{
    // A cursor hidden at the start would stay hidden for the lister and
    // whatever it asks: it gets the adapter's usual underline instead.
    constexpr u16 hidden_bit = 0x2000;
    constexpr u8 monochrome_mode = 7;
    u16 shape = screen.cursor_shape;
    if ((shape & hidden_bit) != 0)
        shape = far_byte(0x40, 0x49) == monochrome_mode ? 0x0B0C : 0x0607;
    place_cursor();
    set_cursor_shape(shape);
}

void take_screen_back()
{
    take_cursor_place();
    set_cursor_shape(hidden_cursor_shape);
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
    if (!found_console().output_is_console) {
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

// Standard error is the screen here (the core writes to it only then):
// the bytes go where the banner went, a CR back to the row's start and an
// LF to the next row, through the BIOS as the banner does, so that no
// Ctrl-C typed meanwhile can end the program.
void DosPlatform::write_error_output(std::string_view bytes)
{
    for (char byte : bytes) {
        if (byte == '\n')
            new_line();
        else if (byte == '\r')
            screen.column = 0;
        else
            put_character(byte);
    }
}

void DosPlatform::restore_cursor()
{
    if (screen.cursor_noted)
        show_cursor();
}

void DosPlatform::write_report(std::string_view bytes)
{
    // Direct console output: it follows redirection and checks no Ctrl-Break.
    // On the console it writes at the cursor, which is put at the output
    // position first and gives the position back afterwards.
    bool at_output_position = found_console().output_is_console && screen.cursor_noted;
    if (at_output_position)
        place_cursor();
    for (char byte : bytes)
        call(0x0600, 0, 0, static_cast<u8>(byte));
    if (at_output_position)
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
    RegisterBlock key{0x0C07};
    call(key);
    // A whole key: F1, the arrows and the like give 00h and keep their
    // scan code for the next read; the grey keys of an enhanced keyboard
    // may give E0h the same way, but an E0h typed on its own (Alt and 224)
    // is a character of its own, with nothing behind it.
    u8 first = key.ax & 0xFF;
    if (first == 0x00 || (first == 0xE0 && key_waiting()))
        call(0x0700);
}

}  // namespace rostrum::dos
