// Small helpers for the text of logs and listings, shared by topten's parts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace topten {

inline bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

inline bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

inline std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The number in decimal, at least width characters, filled on the left.
inline std::string padded(long value, std::size_t width, char fill)
{
    std::string text = std::to_string(value);
    if (text.size() < width)
        text.insert(0, width - text.size(), fill);
    return text;
}

}  // namespace topten
