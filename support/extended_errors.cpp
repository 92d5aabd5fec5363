/*
 * Sorts an MS-DOS error code into a Cause: sharing and lock violations first, then the
 * critical-error range, then single codes.
 */
#include "support/extended_errors.h"

namespace rostrum {

namespace {

constexpr std::uint16_t sharing_violation_code = 0x20;
constexpr std::uint16_t lock_violation_code = 0x21;

Cause cause_of_critical_code(std::uint16_t code)
{
    // Code 15h, for example, gives 15h - 13h = 02h, not_ready; 16h gives 03h, which has no case
    // and becomes device_error.
    switch (code - first_critical_code) {
    case 0x00: return Cause::write_protected;
    case 0x01: return Cause::unknown_unit;
    case 0x02: return Cause::not_ready;
    case 0x07: return Cause::unknown_media;
    case 0x0A: return Cause::write_fault;
    default: return Cause::device_error;
    }
}

}  // namespace

bool is_sharing_violation(std::uint16_t code)
{
    return code == sharing_violation_code || code == lock_violation_code;
}

Cause cause_of_extended_error(std::uint16_t code)
{
    if (is_sharing_violation(code))
        return Cause::sharing_violation;
    if (code >= first_critical_code && code <= last_critical_code)
        return cause_of_critical_code(code);
    switch (code) {
    case 0x02: return Cause::file_not_found;
    case 0x03: return Cause::path_not_found;
    case 0x04: return Cause::too_many_open;
    case 0x05: return Cause::access_denied;
    case 0x08: return Cause::no_memory;
    case 0x27: return Cause::no_room;  // a write the disk had no room for
    // Code 0 also ends here and not as Cause::none, so success must be recognised before calling.
    default: return Cause::other;
    }
}

}  // namespace rostrum
