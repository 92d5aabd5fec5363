/*
 * Turns a refused file step into an error number, and error numbers and short reports into their
 * texts. A refusal enters through error_for, which first tries the hardware causes shared by the
 * steps and only then the table of the step itself. The same cause can therefore end as different
 * errors: no_room is 67 while creating the bulletin but 61 during a transfer. Nothing here keeps
 * state, so calls may come in any order.
 */
#include "support/errors.h"

namespace rostrum {

std::string_view error_message(ErrorNumber number)
{
    // Without a default label, a compiler's switch warning can point out a new enumerator that has
    // no text yet.
    switch (number) {
    case illegal_function_call: return "Illegal function call";
    case out_of_memory: return "Out of memory";
    case out_of_string_space: return "Out of string space";
    case device_fault: return "Device fault";
    case file_not_found: return "File not found";
    case device_io_error: return "Device I/O error";
    case disk_full: return "Disk full";
    case input_past_end: return "Input past end of file";
    case too_many_files: return "Too many files";
    case device_unavailable: return "Device unavailable";
    case permission_denied: return "Permission denied";
    case disk_not_ready: return "Disk not ready";
    case disk_media_error: return "Disk-media error";
    case path_file_access_error: return "Path/File access error";
    case path_not_found: return "Path not found";
    }
    // The enum's fixed underlying type lets it hold any byte, so a value such as 0 gets here.
    return {};
}

std::string_view short_report_text(ShortReport report)
{
    switch (report) {
    case ShortReport::system_too_old: return "Requires DOS 2.10 or later";
    case ShortReport::out_of_memory: return "Out of memory";
    case ShortReport::memory_arena_error: return "DOS memory-arena error";
    case ShortReport::far_heap_corrupt: return "Far heap corrupt";
    }
    return {};
}

namespace {

// Trouble with the drive itself reads the same in every file step.
bool hardware_error(Cause cause, ErrorNumber& number)
{
    // number is set only when the answer is true; on false the step's own table has to decide.
    switch (cause) {
    case Cause::write_protected: number = permission_denied; return true;
    case Cause::unknown_unit: number = device_unavailable; return true;
    case Cause::not_ready: number = disk_not_ready; return true;
    case Cause::unknown_media: number = disk_media_error; return true;
    case Cause::write_fault: number = device_fault; return true;
    case Cause::device_error: number = device_io_error; return true;
    default: return false;
    }
}

ErrorNumber open_listing_error(Cause cause)
{
    switch (cause) {
    case Cause::path_not_found: return path_not_found;
    case Cause::access_denied: return path_file_access_error;
    case Cause::sharing_violation: return permission_denied;
    case Cause::no_memory: return out_of_memory;
    default: return file_not_found;  // no free handle and any other refusal too
    }
}

// Here access_denied takes the default, 75, and running out of handles has its own number, unlike
// for the listing.
ErrorNumber open_bulletin_error(Cause cause)
{
    switch (cause) {
    case Cause::path_not_found: return path_not_found;
    case Cause::sharing_violation: return permission_denied;
    case Cause::too_many_open: return too_many_files;
    case Cause::no_memory: return out_of_memory;
    default: return path_file_access_error;
    }
}

// access_denied needs its own case here because the default is 67, not 75.
ErrorNumber create_bulletin_error(Cause cause)
{
    switch (cause) {
    case Cause::file_not_found: return file_not_found;
    case Cause::path_not_found: return path_not_found;
    case Cause::access_denied: return path_file_access_error;
    case Cause::sharing_violation: return permission_denied;
    case Cause::no_memory: return out_of_memory;
    default: return too_many_files;  // no room, no free handle, other refusals
    }
}

ErrorNumber transfer_error(Cause cause)
{
    switch (cause) {
    case Cause::no_room: return disk_full;
    case Cause::sharing_violation: return permission_denied;
    default: return path_file_access_error;
    }
}

}  // namespace

// Pass only real refusals: Cause::none is not filtered out and would get the step's default, such
// as 53 for open_listing.
ErrorNumber error_for(FileStep step, Cause cause)
{
    ErrorNumber number{};
    if (hardware_error(cause, number))
        return number;
    switch (step) {
    case FileStep::open_listing: return open_listing_error(cause);
    case FileStep::open_bulletin: return open_bulletin_error(cause);
    case FileStep::create_bulletin: return create_bulletin_error(cause);
    case FileStep::transfer: return transfer_error(cause);
    }
    // Catches a step value outside the enumerators, so that the function cannot end without a
    // result.
    return path_file_access_error;
}

}  // namespace rostrum
