// How Windows' last-error values stand for the causes the error table
// tells apart. The values below 89 are MS-DOS's extended errors; Windows
// adds its own above them. Plain numbers: no system header is needed.
#include "support/windows/platform.h"

namespace rostrum {

namespace {

struct ErrorCause {
    std::uint32_t error;
    Cause cause;
};

// MS-DOS's extended errors, as Windows gives them.
constexpr ErrorCause extended_error_causes[] = {
    {2, Cause::file_not_found},       // ERROR_FILE_NOT_FOUND
    {3, Cause::path_not_found},       // ERROR_PATH_NOT_FOUND
    {4, Cause::too_many_open},        // ERROR_TOO_MANY_OPEN_FILES
    {5, Cause::access_denied},        // ERROR_ACCESS_DENIED
    {8, Cause::no_memory},            // ERROR_NOT_ENOUGH_MEMORY
    {14, Cause::no_memory},           // ERROR_OUTOFMEMORY
    {19, Cause::write_protected},     // ERROR_WRITE_PROTECT
    {20, Cause::unknown_unit},        // ERROR_BAD_UNIT
    {21, Cause::not_ready},           // ERROR_NOT_READY
    {26, Cause::unknown_media},       // ERROR_NOT_DOS_DISK
    {29, Cause::write_fault},         // ERROR_WRITE_FAULT
    {32, Cause::sharing_violation},   // ERROR_SHARING_VIOLATION
    {33, Cause::sharing_violation},   // ERROR_LOCK_VIOLATION
    {39, Cause::no_room},             // ERROR_HANDLE_DISK_FULL
    {82, Cause::no_room},             // ERROR_CANNOT_MAKE
};

// The critical errors' range (13h to 1Fh) beyond those named above:
// hardware failures of one kind or another.
constexpr std::uint32_t first_critical_error = 19;
constexpr std::uint32_t last_critical_error = 31;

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

template <std::size_t N>
bool look_up(const ErrorCause (&table)[N], std::uint32_t error, Cause& cause)
{
    for (const ErrorCause& entry : table) {
        if (entry.error == error) {
            cause = entry.cause;
            return true;
        }
    }
    return false;
}

}  // namespace

Cause cause_of_error(std::uint32_t error)
{
    if (error == 0)
        return Cause::other;  // a failure that gave no reason is still one
    Cause cause = Cause::other;
    if (look_up(extended_error_causes, error, cause) || look_up(windows_error_causes, error, cause))
        return cause;
    if (error >= first_critical_error && error <= last_critical_error)
        return Cause::device_error;
    return Cause::other;
}

}  // namespace rostrum
