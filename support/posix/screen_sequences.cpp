#include "support/posix/screen_sequences.h"

#include <curses.h>
#include <term.h>

namespace rostrum {

namespace {

// The length of a padding delay ("$<50>", "$<2*>", "$<5.5/>") at the start
// of the text, 0 when it holds none there.
std::size_t padding_length(const char* text)
{
    if (text[0] != '$' || text[1] != '<')
        return 0;
    std::size_t i = 2;
    bool digits = false;
    while ((text[i] >= '0' && text[i] <= '9') || text[i] == '.') {
        digits = digits || text[i] != '.';
        ++i;
    }
    while (text[i] == '*' || text[i] == '/')
        ++i;
    return digits && text[i] == '>' ? i + 1 : 0;
}

// Appends the capability without its padding delays: the screen is a
// pseudo-terminal or a terminal fast enough to need none, and padding sent
// as NUL bytes would reach a board's log or a capture as they are. False
// when the entry lacks it or it does not fit.
bool append_capability(const char* name, Sequence& into)
{
    const char* capability = tigetstr(const_cast<char*>(name));
    if (capability == nullptr || capability == reinterpret_cast<char*>(-1) || *capability == '\0')
        return false;
    Sequence expanded = into;
    for (const char* c = capability; *c != '\0';) {
        if (std::size_t padding = padding_length(c)) {
            c += padding;
            continue;
        }
        if (expanded.length == sizeof expanded.bytes)
            return false;
        expanded.bytes[expanded.length++] = *c++;
    }
    into = expanded;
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
