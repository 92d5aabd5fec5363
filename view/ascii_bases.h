// The plain ASCII letters under code page 437's accented ones, for a
// character set that lacks the letter itself.
#pragma once

#include <string_view>

namespace rostrum::view {

// "E" for É, "u" for ü, "ae" for æ, "ss" for ß; empty for a character
// that is not such a letter.
std::string_view ascii_base(char32_t letter);

}  // namespace rostrum::view
