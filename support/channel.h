// File channel 1: the one open file of the run, first the caller listing
// for reading, then the bulletin for writing, each through a 512-byte buffer.
//
// Each operation either succeeds or raises the error that the refusal
// stands for; none returns a failure.
#pragma once

#include <cstddef>
#include <string_view>

namespace rostrum {

inline constexpr std::size_t channel_buffer_size = 512;

// Reading. read_byte gives the next byte, or end_of_data at the end of the
// file or at the first 0x1A byte, and from then on. unread_byte puts the
// byte just read back, once, to be read again next. Both serve the listing
// item reader, a service of its own: a failure in them reports its caller.
inline constexpr int end_of_data = -1;
void open_for_input(std::string_view name);
int read_byte();
void unread_byte();

// Writing. The file is replaced only when close_channel succeeds: until
// then it keeps what it held.
void open_for_output(std::string_view name);
void write_line(std::string_view line);

void close_channel();

// The ending: closes whatever a failure left open. Output is not written
// out after a failure, so the file keeps what it held.
void close_open_channels();
void reset_channels();

}  // namespace rostrum
