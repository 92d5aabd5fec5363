// How MS-DOS's failure answers stand for the causes the error table tells
// apart: a refused call's error code, or a critical error's failure code,
// and on MS-DOS 3.0 and later the extended error given after it.
#include "support/dos/platform.h"

#include "support/extended_errors.h"

namespace rostrum::dos {

namespace {

constexpr std::uint8_t last_failure_code = last_critical_code - first_critical_code;

// MS-DOS 2 has no extended error; the sharing module that gives the
// violations needs MS-DOS 3.0 anyway.
bool extended_sharing_violation(std::uint16_t extended_error, bool extended_error_known)
{
    return extended_error_known && is_sharing_violation(extended_error);
}

}  // namespace

Cause cause_of_critical_error(std::uint16_t failure_code, std::uint16_t extended_error,
                              bool extended_error_known)
{
    if (extended_sharing_violation(extended_error, extended_error_known))
        return Cause::sharing_violation;
    std::uint8_t code = failure_code & 0xFF;
    if (code > last_failure_code)
        return Cause::device_error;
    return cause_of_extended_error(first_critical_code + code);
}

Cause cause_of_refusal(std::uint16_t error_code, std::uint16_t extended_error,
                       bool extended_error_known)
{
    if (extended_sharing_violation(extended_error, extended_error_known))
        return Cause::sharing_violation;
    return cause_of_extended_error(error_code);
}

}  // namespace rostrum::dos
