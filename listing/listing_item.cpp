#include "listing/listing.h"

#include "support/channel.h"
#include "support/runtime.h"

namespace rostrum {

namespace {

constexpr int blank = ' ';
constexpr int tab = '\t';
constexpr int cr = '\r';
constexpr int lf = '\n';
constexpr int quote = '"';
constexpr int comma = ',';
constexpr int nul = '\0';

// The bytes of the item being read, before its value is made. Every byte
// the item takes from the listing counts toward the string space, the
// blanks skipped and the NULs and LFs dropped as well as those collected:
// an endless run of bytes that are never kept ends the run all the same.
// Only the bytes that can reach the value's first item_bytes_kept bytes
// are kept: the blanks and tabs in front, which the value never has, go.
struct Collected {
    char bytes[item_bytes_kept];
    std::size_t length = 0;
    std::size_t taken = 0;

    void take()
    {
        if (taken == string_space_size)
            raise_error(out_of_string_space);
        ++taken;
    }
    void add(int byte)
    {
        take();
        if (length == 0 && (byte == blank || byte == tab))
            return;
        if (length < item_bytes_kept)
            bytes[length++] = static_cast<char>(byte);
    }
};

Collected item;

// The next byte, which is skipped or dropped rather than collected.
int skip_byte()
{
    item.take();
    return read_byte();
}

// A CR ends a line; an LF right behind it belongs to the same line end.
void finish_line_end()
{
    if (read_byte() != lf)
        unread_byte();
}

void collect_plain(int byte)
{
    for (;;) {
        switch (byte) {
        case end_of_data:
        case comma:
            return;
        case cr:
            finish_line_end();
            return;
        case lf:
            // An LF alone is no line end: it is dropped with the LFs behind
            // it and a CR directly behind those, and the item goes on.
            do
                byte = skip_byte();
            while (byte == lf);
            if (byte == cr)
                byte = skip_byte();
            continue;
        case nul:
            item.take();
            break;
        default:
            item.add(byte);
        }
        byte = read_byte();
    }
}

void collect_quoted()
{
    item.add(quote);
    int byte = read_byte();
    for (; byte != quote && byte != end_of_data; byte = read_byte()) {
        if (byte == nul)
            item.take();
        else
            item.add(byte);
    }
    if (byte == end_of_data)
        return;
    byte = read_byte();
    while (byte == blank)
        byte = skip_byte();
    if (byte == cr)
        finish_line_end();
    else if (byte != comma && byte != end_of_data)
        unread_byte();
}

std::string_view item_value()
{
    // The blanks and tabs in front were never kept.
    std::string_view bytes{item.bytes, item.length};
    if (!bytes.empty() && bytes[0] == quote) {
        std::string_view quoted = bytes.substr(1);
        return quoted.substr(0, quoted.find(quote));
    }
    std::size_t end = bytes.size();
    while (end > 0 && bytes[end - 1] == blank)
        --end;
    return bytes.substr(0, end);
}

}  // namespace

ROSTRUM_SERVICE std::string_view read_listing_item()
{
    ServiceCall call{ROSTRUM_RETURN_ADDRESS()};
    item.length = 0;
    item.taken = 0;
    int byte = read_byte();
    while (byte == blank)
        byte = skip_byte();
    if (byte == end_of_data)
        raise_error(input_past_end);
    if (byte == quote)
        collect_quoted();
    else
        collect_plain(byte);
    return item_value();
}

}  // namespace rostrum
