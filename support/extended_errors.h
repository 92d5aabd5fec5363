// What MS-DOS's extended error codes mean, in the terms the error table
// tells apart. The same codes are the error codes MS-DOS's refusing calls
// give, and Windows' error values below 89 are these codes too, so the one
// table serves both systems.
#pragma once

#include <cstdint>

#include "support/platform.h"

namespace rostrum {

// Codes 1 to 88; any other code, and any code the table does not tell
// apart, gives Cause::other.
Cause cause_of_extended_error(std::uint16_t code);

// The sharing and lock violations: another process holds the file.
bool is_sharing_violation(std::uint16_t code);

// Codes 13h to 1Fh are the critical-error failure codes 00h to 0Ch plus 13h.
constexpr std::uint16_t first_critical_code = 0x13;
constexpr std::uint16_t last_critical_code = 0x1F;

}  // namespace rostrum
