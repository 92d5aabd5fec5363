// Where a form goes: standard output, or a file it replaces whole.
#pragma once

#include <string>
#include <string_view>

namespace rostrum::view {

// Every byte, or the program ends with a message: a full device or a short
// write is a failure.
void write_standard_output(std::string_view bytes);

// Replaces the file with the bytes: they are written to a temporary file
// beside it, flushed to the disk and renamed over it, and the directory is
// flushed, so that the file holds either what it held or all of the new
// bytes, even after a power cut. Any failure removes the temporary file,
// leaves the file as it was and ends the program with a message.
void replace_file(const std::string& path, std::string_view bytes);

}  // namespace rostrum::view
