/*
 * Sorts MS-DOS failure codes into Cause values without keeping any state. Both entry points look
 * for a sharing violation first, because the extended error is more exact than the code beside it.
 * A refusal whose code lies in the critical-error range is then handed to the critical-error
 * mapping, so the two agree on hardware failures.
 */
#include "support/dos/dos_causes.h"

namespace rostrum::dos {

namespace {

constexpr std::uint16_t sharing_violation_code = 0x20;
constexpr std::uint16_t lock_violation_code = 0x21;
// Error codes 13h to 1Fh are the critical-error codes plus 13h.
constexpr std::uint16_t first_critical_code = 0x13;
constexpr std::uint16_t last_critical_code = 0x1F;

bool is_sharing_violation(std::uint16_t extended_error, bool extended_error_known)
{
    return extended_error_known &&
           (extended_error == sharing_violation_code || extended_error == lock_violation_code);
}

}  // namespace

Cause cause_of_critical_error(std::uint16_t failure_code, std::uint16_t extended_error,
                              bool extended_error_known)
{
    if (is_sharing_violation(extended_error, extended_error_known))
        return Cause::sharing_violation;
    // Only the low byte counts: 0x0102 is read as 2, not_ready.
    switch (failure_code & 0xFF) {
    case 0x00: return Cause::write_protected;
    case 0x01: return Cause::unknown_unit;
    case 0x02: return Cause::not_ready;
    case 0x07: return Cause::unknown_media;
    case 0x0A: return Cause::write_fault;
    default: return Cause::device_error;
    }
}

Cause cause_of_refusal(std::uint16_t error_code, std::uint16_t extended_error,
                       bool extended_error_known)
{
    if (is_sharing_violation(extended_error, extended_error_known) ||
        error_code == sharing_violation_code || error_code == lock_violation_code)
        return Cause::sharing_violation;
    // Code 0x15 becomes 0x15 - 0x13 = 2, not_ready. The extended error is left out because sharing
    // violations were settled above.
    if (error_code >= first_critical_code && error_code <= last_critical_code)
        return cause_of_critical_error(error_code - first_critical_code, 0, false);
    switch (error_code) {
    case 0x02: return Cause::file_not_found;
    case 0x03: return Cause::path_not_found;
    case 0x04: return Cause::too_many_open;
    case 0x05: return Cause::access_denied;
    case 0x08: return Cause::no_memory;
    default: return Cause::other;
    }
}

}  // namespace rostrum::dos
