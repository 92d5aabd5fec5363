#include "support/channel.h"

#include "support/errors.h"
#include "support/replacement.h"
#include "support/runtime.h"

namespace rostrum {

namespace {

enum class Mode { closed, input, output };

struct Channel {
    Mode mode = Mode::closed;
    FileHandle handle = -1;
    char buffer[channel_buffer_size];
    std::size_t length = 0;    // bytes held in the buffer
    std::size_t position = 0;  // input: the next byte to hand out
    bool at_end = false;       // input: end of data reached
    int last_byte = end_of_data;
    bool byte_unread = false;
};

constexpr char end_of_data_byte = 0x1A;

Channel channel;

[[noreturn]] void raise_transfer_error(Cause cause)
{
    raise_error(error_for(FileStep::transfer, cause));
}

// Writes out the buffer. A medium that stores less than it was given is
// full; after that failure, and after any failure while closing, the
// channel is freed at once and what was written is thrown away.
void write_buffer(bool closing)
{
    std::size_t stored = 0;
    Cause cause = platform().write(channel.handle, {channel.buffer, channel.length}, stored);
    if (cause == Cause::none && stored < channel.length)
        cause = Cause::no_room;
    if (cause == Cause::none) {
        channel.length = 0;
        return;
    }
    ErrorNumber number = error_for(FileStep::transfer, cause);
    if (number == disk_full || closing) {
        channel.mode = Mode::closed;
        give_up_replacement(channel.handle);
    }
    raise_error(number);
}

void put_byte(char byte)
{
    if (channel.length == channel_buffer_size)
        write_buffer(false);
    channel.buffer[channel.length++] = byte;
}

int next_input_byte()
{
    if (channel.at_end)
        return end_of_data;
    if (channel.position == channel.length) {
        std::size_t got = 0;
        Cause cause = platform().read(channel.handle, channel.buffer, got);
        if (cause != Cause::none)
            raise_transfer_error(cause);
        channel.position = 0;
        channel.length = got;
        if (got == 0) {
            channel.at_end = true;
            return end_of_data;
        }
    }
    char byte = channel.buffer[channel.position++];
    if (byte == end_of_data_byte) {
        channel.at_end = true;
        return end_of_data;
    }
    return static_cast<unsigned char>(byte);
}

void close_input()
{
    channel.mode = Mode::closed;
    Cause cause = platform().close(channel.handle);
    if (cause != Cause::none)
        raise_transfer_error(cause);
}

}  // namespace

void reset_channels()
{
    channel.mode = Mode::closed;
}

ROSTRUM_SERVICE void open_for_input(std::string_view name)
{
    ServiceCall call{ROSTRUM_RETURN_ADDRESS()};
    FileHandle handle = no_file;
    Cause cause = platform().open_for_reading(name, handle);
    if (cause != Cause::none)
        raise_error(error_for(FileStep::open_listing, cause));
    channel = Channel{};
    channel.mode = Mode::input;
    channel.handle = handle;
}

int read_byte()
{
    if (!channel.byte_unread)
        channel.last_byte = next_input_byte();
    channel.byte_unread = false;
    return channel.last_byte;
}

void unread_byte()
{
    channel.byte_unread = true;
}

ROSTRUM_SERVICE void open_for_output(std::string_view name)
{
    ServiceCall call{ROSTRUM_RETURN_ADDRESS()};
    FileHandle handle = begin_replacement(name);
    channel = Channel{};
    channel.mode = Mode::output;
    channel.handle = handle;
}

ROSTRUM_SERVICE void write_line(std::string_view line)
{
    ServiceCall call{ROSTRUM_RETURN_ADDRESS()};
    for (char byte : line)
        put_byte(byte);
    put_byte('\r');
    put_byte('\n');
}

ROSTRUM_SERVICE void close_channel()
{
    ServiceCall call{ROSTRUM_RETURN_ADDRESS()};
    if (channel.mode == Mode::input) {
        close_input();
    } else if (channel.mode == Mode::output) {
        if (channel.length > 0)
            write_buffer(true);
        channel.mode = Mode::closed;
        Cause cause = finish_replacement(channel.handle);
        if (cause != Cause::none)
            raise_transfer_error(cause);
    }
}

void close_open_channels()
{
    if (channel.mode == Mode::input) {
        close_input();
    } else if (channel.mode == Mode::output) {
        channel.mode = Mode::closed;
        give_up_replacement(channel.handle);
    }
}

}  // namespace rostrum
