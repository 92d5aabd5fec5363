// The control sequences that clear the screen and hide and show the
// cursor, as the terminal's own terminfo entry gives them.
#pragma once

#include <cstddef>

namespace rostrum {

struct Sequence {
    char bytes[128];
    std::size_t length = 0;  // 0: the terminal has no such sequence
};

struct ScreenSequences {
    Sequence clear;        // normal attributes, then the screen cleared
    Sequence hide_cursor;
    Sequence show_cursor;
};

// The sequences of the terminal that TERM names, for the screen on fd.
// Each is empty where the entry lacks it; all are empty when TERM is unset
// or names a terminal that has no entry (a dumb terminal has none).
ScreenSequences look_up_screen_sequences(int fd);

}  // namespace rostrum
