// How Windows' last-error values become causes, and the error numbers they
// give in each file step. Built for the host and for Windows (run under
// wine with the platform's other tests).
#include "support/windows/platform.h"

#include <gtest/gtest.h>

#include "support/errors.h"

namespace rostrum {
namespace {

struct ErrorCase {
    std::uint32_t error;
    Cause cause;
};

// Every error value that stands for a cause of its own; any other value
// the program can meet is Cause::other.
constexpr ErrorCase error_causes[] = {
    // The values MS-DOS has too.
    {2, Cause::file_not_found},      // also a missing drive, under wine
    {3, Cause::path_not_found},
    {4, Cause::too_many_open},
    {5, Cause::access_denied},       // a directory opened as a file, a read-only file
    {8, Cause::no_memory},
    {19, Cause::write_protected},
    {20, Cause::unknown_unit},
    {21, Cause::not_ready},
    {22, Cause::device_error},
    {23, Cause::device_error},       // a bad CRC
    {24, Cause::device_error},
    {25, Cause::device_error},
    {26, Cause::unknown_media},
    {27, Cause::device_error},       // a sector not found
    {28, Cause::device_error},
    {29, Cause::write_fault},
    {30, Cause::device_error},       // a read fault
    {31, Cause::device_error},       // a critical error of no other kind
    {32, Cause::sharing_violation},  // open unshared elsewhere
    {33, Cause::sharing_violation},  // a locked range
    {39, Cause::no_room},
    // Windows' own.
    {112, Cause::no_room},            // a full disk
    {1295, Cause::no_room},           // the user's quota
    {123, Cause::path_not_found},     // a name the file system cannot hold
    {161, Cause::path_not_found},
    {206, Cause::path_not_found},
    {267, Cause::path_not_found},     // a file where a directory must be
    {1117, Cause::device_error},
    {1112, Cause::not_ready},
    {1785, Cause::unknown_media},
    {1224, Cause::sharing_violation},
    {1450, Cause::no_memory},
    {1453, Cause::no_memory},
    {1455, Cause::no_memory},
    {1816, Cause::no_memory},
    // The network's: no such server or share.
    {51, Cause::path_not_found},
    {53, Cause::path_not_found},
    {67, Cause::path_not_found},
    {1203, Cause::path_not_found},
    {1214, Cause::path_not_found},
    {1225, Cause::path_not_found},
    {1231, Cause::path_not_found},
    {1232, Cause::path_not_found},
    // The share refused to this user.
    {65, Cause::access_denied},
    {66, Cause::access_denied},
    {86, Cause::access_denied},
    {1219, Cause::access_denied},
    {1244, Cause::access_denied},
    {1245, Cause::access_denied},
    {1265, Cause::access_denied},
    {1272, Cause::access_denied},
    {1311, Cause::access_denied},
    {1326, Cause::access_denied},
    {1327, Cause::access_denied},
    {1328, Cause::access_denied},
    {1329, Cause::access_denied},
    {1330, Cause::access_denied},
    {1331, Cause::access_denied},
    {1398, Cause::access_denied},
    {1907, Cause::access_denied},
    {1909, Cause::access_denied},
    // The network or the connection gone.
    {52, Cause::unknown_unit},
    {55, Cause::unknown_unit},
    {64, Cause::unknown_unit},
    {240, Cause::unknown_unit},
    {1201, Cause::unknown_unit},
    {1222, Cause::unknown_unit},
    {1236, Cause::unknown_unit},
    {2250, Cause::unknown_unit},
    // The server busy, paused or at its limits.
    {54, Cause::not_ready},
    {56, Cause::not_ready},
    {68, Cause::not_ready},
    {69, Cause::not_ready},
    {70, Cause::not_ready},
    {71, Cause::not_ready},
    {72, Cause::not_ready},
    {121, Cause::not_ready},
    {1220, Cause::not_ready},
    {1238, Cause::not_ready},
    // The network failed.
    {57, Cause::device_error},
    {58, Cause::device_error},
    {59, Cause::device_error},
    {60, Cause::device_error},
    {88, Cause::write_fault},
    {1130, Cause::no_memory},
    {61, Cause::no_room},
    {62, Cause::no_room},
};

Cause expected_cause(std::uint32_t error)
{
    for (const ErrorCase& error_case : error_causes)
        if (error_case.error == error)
            return error_case.cause;
    return Cause::other;
}

// The system's values run below 16,000; beyond them a few that are no
// error value at all.
TEST(WindowsCauses, EveryErrorValueGivesItsCause)
{
    unsigned wrong = 0;
    for (std::uint32_t error = 0; error < 16000; ++error) {
        Cause cause = cause_of_error(error);
        if (cause != expected_cause(error) && ++wrong <= 20)
            ADD_FAILURE() << "error " << error << ": cause " << static_cast<int>(cause)
                          << ", not " << static_cast<int>(expected_cause(error));
    }
    EXPECT_EQ(wrong, 0u);
    for (std::uint32_t error : {0x10000u, 0x10035u, 0x80070005u, 0xC0000022u, 0xFFFFFFFFu})
        EXPECT_EQ(cause_of_error(error), Cause::other) << error;
}

struct StepCase {
    std::uint32_t error;
    ErrorNumber listing;   // opening the caller listing
    ErrorNumber bulletin;  // opening the bulletin
    ErrorNumber creating;  // creating the new bulletin
    ErrorNumber transfer;  // reading, writing, putting in place
};

// A missing share reads as a missing path, a share the sysop may not use
// as any other refused access, the network gone as a drive gone.
TEST(WindowsCauses, TheNetworksErrorsInEachFileStep)
{
    const StepCase cases[] = {
        {53, path_not_found, path_not_found, path_not_found, path_file_access_error},
        {67, path_not_found, path_not_found, path_not_found, path_file_access_error},
        {1203, path_not_found, path_not_found, path_not_found, path_file_access_error},
        {65, path_file_access_error, path_file_access_error, path_file_access_error,
         path_file_access_error},
        {1326, path_file_access_error, path_file_access_error, path_file_access_error,
         path_file_access_error},
        {64, device_unavailable, device_unavailable, device_unavailable, device_unavailable},
        {70, disk_not_ready, disk_not_ready, disk_not_ready, disk_not_ready},
        {59, device_io_error, device_io_error, device_io_error, device_io_error},
        {88, device_fault, device_fault, device_fault, device_fault},
        {2, file_not_found, path_file_access_error, file_not_found, path_file_access_error},
        {32, permission_denied, permission_denied, permission_denied, permission_denied},
        {33, permission_denied, permission_denied, permission_denied, permission_denied},
    };
    for (const StepCase& c : cases) {
        Cause cause = cause_of_error(c.error);
        EXPECT_EQ(error_for(FileStep::open_listing, cause), c.listing) << c.error;
        EXPECT_EQ(error_for(FileStep::open_bulletin, cause), c.bulletin) << c.error;
        EXPECT_EQ(error_for(FileStep::create_bulletin, cause), c.creating) << c.error;
        EXPECT_EQ(error_for(FileStep::transfer, cause), c.transfer) << c.error;
    }
}

TEST(WindowsCauses, AFullDiskWhileWritingIsDiskFull)
{
    for (std::uint32_t error : {39u, 112u, 1295u})
        EXPECT_EQ(error_for(FileStep::transfer, cause_of_error(error)), disk_full) << error;
}

}  // namespace
}  // namespace rostrum
