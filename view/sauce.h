// The SAUCE record that ANSI art ends with: 128 bytes after the end-of-file
// byte that tell a viewer what the art is and how to show it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rostrum::view {

struct Sauce {
    std::string title;      // cut to 35 bytes
    std::string date;       // YYYYMMDD
    std::size_t file_size;  // the bytes before the end-of-file byte
    unsigned columns;
    std::size_t lines;
};

// Character art (data type 1) of type ANSi (file type 1), for the IBM VGA
// font, without comments or flags.
std::string sauce_record(const Sauce& sauce);

}  // namespace rostrum::view
