// How Windows' last-error values stand for the causes the error table
// tells apart. The values below 89 are MS-DOS's extended errors, in the
// table the MS-DOS platform uses too; Windows adds its own above them.
// Plain numbers: no system header is needed.
#include "support/windows/platform.h"

#include "support/extended_errors.h"

namespace rostrum {

namespace {

struct ErrorCause {
    std::uint32_t error;
    Cause cause;
};

constexpr std::uint32_t last_extended_error = 88;

// Windows' own.
constexpr ErrorCause windows_error_causes[] = {
    {112, Cause::no_room},             // ERROR_DISK_FULL
    {1295, Cause::no_room},            // ERROR_DISK_QUOTA_EXCEEDED
    {123, Cause::path_not_found},      // ERROR_INVALID_NAME
    {161, Cause::path_not_found},      // ERROR_BAD_PATHNAME
    {206, Cause::path_not_found},      // ERROR_FILENAME_EXCED_RANGE
    {267, Cause::path_not_found},      // ERROR_DIRECTORY: a file where a directory must be
    {1117, Cause::device_error},       // ERROR_IO_DEVICE
    {1112, Cause::not_ready},          // ERROR_NO_MEDIA_IN_DRIVE
    {1785, Cause::unknown_media},      // ERROR_UNRECOGNIZED_MEDIA
    {1224, Cause::sharing_violation},  // ERROR_USER_MAPPED_FILE
    {1450, Cause::no_memory},          // ERROR_NO_SYSTEM_RESOURCES
    {1453, Cause::no_memory},          // ERROR_WORKING_SET_QUOTA
    {1455, Cause::no_memory},          // ERROR_COMMITMENT_LIMIT
    {1816, Cause::no_memory},          // ERROR_NOT_ENOUGH_QUOTA
};


}  // namespace

Cause cause_of_error(std::uint32_t error)
{
    if (error <= last_extended_error)
        return cause_of_extended_error(static_cast<std::uint16_t>(error));
    for (const ErrorCause& entry : windows_error_causes)
        if (entry.error == error)
            return entry.cause;
    return Cause::other;
}

}  // namespace rostrum
