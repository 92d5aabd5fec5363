// How MS-DOS's failure answers become causes, and the error numbers they
// give in each file step.
#include "support/dos/platform.h"

#include <gtest/gtest.h>

#include "support/errors.h"

namespace rostrum::dos {
namespace {

// One refused call as cause_of_refusal receives it, with the cause expected back.
struct Refusal {
    std::uint16_t code;
    std::uint16_t extended;
    bool extended_known;  // MS-DOS 3.0 or later
    Cause cause;
};

// Pins which answer wins: code 0x05 with extended error 0x20 is a sharing violation, but the same
// pair is access_denied when the extended error is not known.
TEST(DosCauses, RefusalsByErrorCodeAndExtendedError)
{
    // The rows from 0x13 to 0x1F are critical-error codes raised by 0x13: 0x15 stands for code 2,
    // not_ready. Both ends of that range have a row.
    const Refusal refusals[] = {
        {0x02, 0x02, true, Cause::file_not_found},
        {0x03, 0x03, true, Cause::path_not_found},
        {0x04, 0x04, true, Cause::too_many_open},
        {0x05, 0x05, true, Cause::access_denied},
        {0x08, 0x08, true, Cause::no_memory},
        {0x05, 0x20, true, Cause::sharing_violation},  // the extended error decides
        {0x05, 0x21, true, Cause::sharing_violation},
        {0x05, 0x20, false, Cause::access_denied},     // MS-DOS 2: no extended error
        {0x02, 0x00, false, Cause::file_not_found},
        {0x13, 0x13, true, Cause::write_protected},    // codes 13h on: a critical error's
        {0x14, 0x14, true, Cause::unknown_unit},
        {0x15, 0x15, true, Cause::not_ready},
        {0x1A, 0x1A, true, Cause::unknown_media},
        {0x1D, 0x1D, true, Cause::write_fault},
        {0x17, 0x17, true, Cause::device_error},
        {0x1F, 0x1F, true, Cause::device_error},
        {0x06, 0x06, true, Cause::other},              // invalid handle
        {0x12, 0x12, true, Cause::other},              // no more files
        {0x50, 0x50, true, Cause::other},              // file exists
        {0x27, 0x27, true, Cause::no_room},            // handle disk full
        {0x20, 0x00, false, Cause::sharing_violation}, // the code itself says so
        {0x01, 0x00, false, Cause::other},
    };
    // EXPECT_EQ lets the remaining rows run after a mismatch. The message prints codes in decimal,
    // so 0x15 shows as 21.
    for (const Refusal& r : refusals)
        EXPECT_EQ(cause_of_refusal(r.code, r.extended, r.extended_known), r.cause)
            << "code " << r.code << " extended " << r.extended << " known " << r.extended_known;
}

// One critical error with the final error number, not the cause, because the check goes on through
// error_for.
struct CriticalError {
    std::uint16_t code;
    std::uint16_t extended;
    bool extended_known;
    ErrorNumber number;  // the same in every file step
};

// Crosses 15 errors with 4 steps, 60 checks in all, to show that the step makes no difference to a
// hardware error.
TEST(DosCauses, CriticalErrorsGiveTheHardwareErrors)
{
    // In the plain rows the extended error is the code plus 0x13, as in 0x0A and 0x1D. The rows
    // with 0x20 and 0x21 break that pattern on purpose: there the extended error overrides the
    // code, provided it is known. In 0x0102 the high byte is dropped, leaving code 2.
    const CriticalError errors[] = {
        {0x00, 0x13, true, permission_denied},
        {0x01, 0x14, true, device_unavailable},
        {0x02, 0x15, true, disk_not_ready},
        {0x07, 0x1A, true, disk_media_error},
        {0x0A, 0x1D, true, device_fault},
        {0x03, 0x16, true, device_io_error},  // unknown command
        {0x04, 0x17, true, device_io_error},  // bad CRC
        {0x08, 0x1B, true, device_io_error},  // sector not found
        {0x0B, 0x1E, true, device_io_error},  // read fault
        {0x0C, 0x1F, true, device_io_error},  // general failure
        {0x0C, 0x20, true, permission_denied},  // a sharing violation on 3.0 and later
        {0x0C, 0x21, true, permission_denied},
        {0x0C, 0x20, false, device_io_error},
        {0x02, 0x00, false, disk_not_ready},
        {0x0102, 0x15, true, disk_not_ready},  // only the low byte is the code
    };
    // These are the steps that channel.cpp passes to error_for. The list is kept by hand, so a
    // step added to FileStep is checked only once it is entered here.
    const FileStep steps[] = {FileStep::open_listing, FileStep::open_bulletin,
                              FileStep::create_bulletin, FileStep::transfer};
    // The step is cast for the message because a scoped enumeration does not print as a number by
    // itself.
    for (const CriticalError& e : errors)
        for (FileStep step : steps)
            EXPECT_EQ(error_for(step, cause_of_critical_error(e.code, e.extended, e.extended_known)),
                      e.number)
                << "code " << e.code << " extended " << e.extended << " step "
                << static_cast<int>(step);
}

// A refusal seen from one file step. It has no extended error of its own, as the loop below passes
// the code for both.
struct StepCase {
    FileStep step;
    std::uint16_t code;
    bool extended_known;
    ErrorNumber number;
};

// Here the step does matter: code 0x04 gives file_not_found while opening the listing, but
// too_many_files while opening or creating the bulletin.
TEST(DosCauses, RefusalsInEachFileStep)
{
    // Codes whose cause is just Cause::other get their number from the step alone: 0x50 gives
    // too_many_files in create_bulletin, and 0x06 gives path_file_access_error in transfer.
    const StepCase cases[] = {
        {FileStep::open_listing, 0x02, true, file_not_found},
        {FileStep::open_listing, 0x03, true, path_not_found},
        {FileStep::open_listing, 0x04, true, file_not_found},
        {FileStep::open_listing, 0x05, true, path_file_access_error},
        {FileStep::open_listing, 0x0C, true, file_not_found},  // invalid access code
        {FileStep::open_bulletin, 0x05, true, path_file_access_error},  // read-only
        {FileStep::open_bulletin, 0x03, true, path_not_found},
        {FileStep::open_bulletin, 0x04, true, too_many_files},
        {FileStep::create_bulletin, 0x04, true, too_many_files},
        {FileStep::create_bulletin, 0x05, true, path_file_access_error},
        {FileStep::create_bulletin, 0x02, true, file_not_found},
        {FileStep::create_bulletin, 0x50, true, too_many_files},
        {FileStep::transfer, 0x05, true, path_file_access_error},
        {FileStep::transfer, 0x06, true, path_file_access_error},
        {FileStep::transfer, 0x06, false, path_file_access_error},  // always 75 on MS-DOS 2
    };
    // Runs the whole chain from code to cause to error number, so a mismatch may come from either
    // the cause mapping or error_for.
    for (const StepCase& c : cases)
        EXPECT_EQ(error_for(c.step, cause_of_refusal(c.code, c.code, c.extended_known)), c.number)
            << "code " << c.code << " step " << static_cast<int>(c.step);
}

}  // namespace
}  // namespace rostrum::dos
