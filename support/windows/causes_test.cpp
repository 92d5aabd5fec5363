// How Windows' last-error values become causes, and the error numbers they
// give in each file step.
#include "support/windows/platform.h"

#include <gtest/gtest.h>

#include "support/errors.h"

namespace rostrum {
namespace {

struct ErrorCase {
    std::uint32_t error;
    Cause cause;
};

TEST(WindowsCauses, TheSystemsErrorValues)
{
    const ErrorCase cases[] = {
        {2, Cause::file_not_found},      // also a missing drive, under wine
        {3, Cause::path_not_found},
        {4, Cause::too_many_open},
        {5, Cause::access_denied},       // a directory opened as a file, a read-only file
        {8, Cause::no_memory},
        {19, Cause::write_protected},
        {21, Cause::not_ready},
        {29, Cause::write_fault},
        {31, Cause::device_error},       // a critical error of no other kind
        {32, Cause::sharing_violation},  // open unshared elsewhere
        {33, Cause::sharing_violation},  // a locked range
        {39, Cause::no_room},
        {112, Cause::no_room},           // a full disk
        {1295, Cause::no_room},          // the user's quota
        {123, Cause::path_not_found},    // a name the file system cannot hold
        {267, Cause::path_not_found},    // a file where a directory must be
        {1117, Cause::device_error},
        {6, Cause::other},               // an invalid handle
        {80, Cause::other},              // the file exists
        {87, Cause::other},
        {0, Cause::other},               // a failure with no reason is still a failure
        {0xFFFFFFFF, Cause::other},
    };
    for (const ErrorCase& error_case : cases)
        EXPECT_EQ(cause_of_error(error_case.error), error_case.cause) << error_case.error;
}

TEST(WindowsCauses, AFullDiskWhileWritingIsDiskFull)
{
    for (std::uint32_t error : {39u, 112u, 1295u})
        EXPECT_EQ(error_for(FileStep::transfer, cause_of_error(error)), disk_full) << error;
}

TEST(WindowsCauses, ASharingViolationIsPermissionDenied)
{
    for (std::uint32_t error : {32u, 33u})
        EXPECT_EQ(error_for(FileStep::open_listing, cause_of_error(error)), permission_denied);
}

}  // namespace
}  // namespace rostrum
