// The directory part of a path, for every system's own separators.
#pragma once

#include <cstddef>
#include <string_view>

namespace rostrum {

// How long the directory part of the path is: up to and with its last
// separator (one of `separators`: "/" on POSIX systems, "\\/:" on DOS and
// Windows, where a drive's colon ends it too); 0 for a bare name.
template <typename Char>
constexpr std::size_t directory_length(std::basic_string_view<Char> path,
                                       std::basic_string_view<Char> separators)
{
    std::size_t length = path.size();
    while (length > 0 && separators.find(path[length - 1]) == std::basic_string_view<Char>::npos)
        --length;
    return length;
}

}  // namespace rostrum
