// The run: one straight pass from the lister to the finished bulletin.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "support/platform.h"

namespace rostrum {

inline constexpr std::string_view lister_command_line = "topten c10 240 >TOPTEN.TXT";

// The longest command line the interpreter's command tail record can carry.
inline constexpr std::size_t longest_command_line = 124;

// The command tail holds at most this many bytes, and so does the title.
inline constexpr std::size_t longest_command_tail = 126;

struct BoardTitle {
    std::array<char, longest_command_tail> bytes;
    std::size_t length = 0;
    std::string_view view() const { return {bytes.data(), length}; }
};

// The board's name as callers see it: leading blanks skipped, the tail
// ended at a CR or NUL, a to z made capitals and every "_" made a blank.
BoardTitle make_board_title(std::string_view command_tail);

// The interpreter named by the first "COMSPEC=" entry of the environment,
// else the platform's own.
std::string_view interpreter_path();

// One run at a time: a run that finds the board's directory held by
// another one ends with "Permission denied" before it changes anything.
// Holding it, a run removes the temporary files earlier runs left there.
void lock_out_other_runs();

// Runs a command line through the command interpreter and waits for it;
// on a console, what it writes to standard error is kept until the banner.
void run_lister(std::string_view command_line);

std::string_view banner();

[[noreturn]] void run(Platform& platform);

}  // namespace rostrum
