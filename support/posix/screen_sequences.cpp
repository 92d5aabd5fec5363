#include "support/posix/screen_sequences.h"

#include <cstring>
#include <curses.h>
#include <term.h>

namespace rostrum {

namespace {

Sequence* expanding = nullptr;
bool overflowed = false;

int append_byte(int byte)
{
    if (expanding->length < sizeof expanding->bytes)
        expanding->bytes[expanding->length++] = static_cast<char>(byte);
    else
        overflowed = true;
    return byte;
}

// Appends the capability, its padding done as the terminal asks; false
// when the entry lacks it or it does not fit.
bool append_capability(const char* name, Sequence& into)
{
    char* capability = tigetstr(const_cast<char*>(name));
    if (capability == nullptr || capability == reinterpret_cast<char*>(-1) || *capability == '\0')
        return false;
    Sequence expanded;
    expanding = &expanded;
    overflowed = false;
    tputs(capability, 1, append_byte);
    expanding = nullptr;
    if (overflowed || into.length + expanded.length > sizeof into.bytes)
        return false;
    std::memcpy(into.bytes + into.length, expanded.bytes, expanded.length);
    into.length += expanded.length;
    return true;
}

}  // namespace

ScreenSequences look_up_screen_sequences(int fd)
{
    ScreenSequences sequences;
    int status = 0;
    if (setupterm(nullptr, fd, &status) != OK)
        return sequences;
    // Without a clear there is nothing to clear with: the attribute reset
    // that goes before it is dropped too.
    Sequence clear;
    append_capability("sgr0", clear);
    if (append_capability("clear", clear))
        sequences.clear = clear;
    // A cursor is hidden only where it can be shown again.
    if (append_capability("cnorm", sequences.show_cursor))
        append_capability("civis", sequences.hide_cursor);
    del_curterm(cur_term);
    return sequences;
}

}  // namespace rostrum
