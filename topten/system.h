// What topten asks of the system, and all it asks: its files read in large
// blocks, its two output streams, its settings, the local time and the
// memory for the callers. Each system has its own implementation
// (topten/posix_system.cpp on Linux, topten/windows_system.cpp,
// topten/dos_system.cpp); everything else in topten is the same on every
// system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "topten/blocks.h"

namespace topten::system {

// How a call went: it worked, or the system's own words for what failed.
struct Outcome {
    const char* failure = nullptr;  // nullptr: it worked
    bool no_such_file = false;      // the file named, or a directory on its path, is not there

    explicit operator bool() const { return failure == nullptr; }
};

// A file open for reading.
struct Input {
    std::intptr_t handle = -1;
};

Outcome open_input(const char* path, Input& input);
// How much of the path names its directory, the last separator included:
// 0 for a name alone.
std::size_t directory_part(std::string_view path);
// How many bytes a read of a file asks for at a time.
std::size_t input_block_size();
// Up to size bytes at the file's current place; read is 0 at its end.
Outcome read_input(Input input, char* buffer, std::size_t size, std::size_t& read);
void close_input(Input input);

// All of the text, or a failure.
Outcome write_output(std::string_view text);
// Diagnostics: nothing is left to do when standard error fails.
void write_errors(std::string_view text);

// A setting from the environment; nullptr when it is not set.
const char* setting(const char* name);

struct LocalTime {
    int year = 0;
    int month = 0;  // 1 to 12
    int day = 0;    // 1 to 31
    int hour = 0;
    int minute = 0;
};
LocalTime local_time_now();

// The memory the tally keeps the callers in.
BlockMemory& caller_memory();

}  // namespace topten::system
