// The bulletin writer: replaces the caller listing with the fourteen-line
// bulletin that the board shows to its callers.
#pragma once

#include <cstddef>
#include <string_view>

#include "listing/listing.h"

namespace rostrum {

inline constexpr std::string_view bulletin_file_name = "TOPTEN.TXT";

// The bulletin's length in bytes for a board title of the given length.
constexpr std::size_t bulletin_size(std::size_t title_length)
{
    return 1027 + title_length;
}

void write_bulletin(std::string_view board_title, const EntryTable& entries);

}  // namespace rostrum
