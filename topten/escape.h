// Bytes of the log and of settings, made safe to show in a message.
#pragma once

#include <string>
#include <string_view>

namespace topten {

// The text with every control byte written as \xHH, so that a reported line
// cannot act on the terminal: below 0x20, 0x7F, and 0x80 to 0x9F whether
// raw or encoded in UTF-8 (0xC2 0x80 to 0xC2 0x9F: both bytes escaped).
std::string escape_controls(std::string_view text);

}  // namespace topten
