// How MS-DOS's failure answers stand for the causes the error table tells apart.
#pragma once

#include <cstdint>

#include "support/platform.h"

namespace rostrum::dos {

// A refused call: the error code the call gave and, on MS-DOS 3.0 and
// later, the extended error (function 59h) that the system gave after it.
Cause cause_of_refusal(std::uint16_t error_code, std::uint16_t extended_error,
                       bool extended_error_known);

// A critical error: the failure code the system passed to the handler.
Cause cause_of_critical_error(std::uint16_t failure_code, std::uint16_t extended_error,
                              bool extended_error_known);

}  // namespace rostrum::dos
