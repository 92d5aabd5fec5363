// The errors the program can meet, their messages, and how a system's
// refusal of a file step becomes one of them.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/platform.h"

namespace rostrum {

enum ErrorNumber : std::uint8_t {
    illegal_function_call = 5,
    out_of_memory = 7,
    out_of_string_space = 14,
    device_fault = 25,
    file_not_found = 53,
    device_io_error = 57,
    disk_full = 61,
    input_past_end = 62,
    too_many_files = 67,
    device_unavailable = 68,
    permission_denied = 70,
    disk_not_ready = 71,
    disk_media_error = 72,
    path_file_access_error = 75,
    path_not_found = 76,
};

// Texts of the short report, for failures that carry no error number.
enum class ShortReport : std::uint8_t {
    system_too_old,
    out_of_memory,
    memory_arena_error,
    far_heap_corrupt,
};

// The message for an error number; empty for a number the program never raises.
std::string_view error_message(ErrorNumber number);
std::string_view short_report_text(ShortReport report);

// The file steps whose refusals are told apart.
enum class FileStep : std::uint8_t {
    open_listing,      // opening the caller listing for reading
    open_bulletin,     // opening the existing bulletin file for writing
    create_bulletin,   // creating the file that will hold the new bulletin
    transfer,          // reading, writing, flushing, closing, putting in place
};

ErrorNumber error_for(FileStep step, Cause cause);

}  // namespace rostrum
