// Every failure cause the Linux mapping knows, failed at every platform
// call a complete run makes: the error each ends with, and a directory that
// holds either the complete caller listing or the complete bulletin (or, for
// a run that another one turns away, nothing new).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <string>

#include "app/run.h"
#include "fake_platform.h"
#include "support/posix/platform.h"

namespace rostrum {
namespace {

using testing::FakePlatform;

// The errors a Linux failure answer stands for, step by step, as the
// program's documentation gives them. 0 in a column: not expected there.
// Locking the board's directory fails only when another run holds it;
// any other answer means it cannot be locked, and the run goes on.
constexpr int goes_on = -1;

struct Row {
    int error;  // errno, or 0 for a write that stores less than it was given
    int lock;
    int open_listing;
    int check_bulletin;
    int create_bulletin;
    int transfer;  // read, write, close, putting in place
};

const Row rows[] = {
    {ENOENT, goes_on, 53, 0, 53, 75},
    {ENOTDIR, goes_on, 76, 76, 76, 75},
    {EACCES, goes_on, 75, 75, 75, 75},
    {EPERM, goes_on, 75, 75, 75, 75},
    {EISDIR, goes_on, 75, 75, 75, 75},
    {ETXTBSY, 70, 70, 70, 70, 70},
    {EAGAIN, 70, 70, 70, 70, 70},
    {EBUSY, 70, 70, 70, 70, 70},
    {EROFS, goes_on, 70, 70, 70, 70},
    {ENOSPC, goes_on, 53, 75, 67, 61},
    {EDQUOT, goes_on, 53, 75, 67, 61},
    {EFBIG, goes_on, 53, 75, 67, 61},
    {EMFILE, goes_on, 53, 67, 67, 75},
    {ENFILE, goes_on, 53, 67, 67, 75},
    {ENOMEM, goes_on, 7, 7, 7, 75},
    {EIO, goes_on, 57, 57, 57, 57},
    {ENXIO, goes_on, 68, 68, 68, 68},
    {ENODEV, goes_on, 68, 68, 68, 68},
    {ENOMEDIUM, goes_on, 71, 71, 71, 71},
    {EMEDIUMTYPE, goes_on, 72, 72, 72, 72},
    {EINVAL, goes_on, 53, 75, 67, 75},
    // A file system that cannot lock.
    {ENOLCK, goes_on, 53, 75, 67, 75},
    {EOPNOTSUPP, goes_on, 53, 75, 67, 75},
    {0, 0, 0, 0, 0, 61},
};

int expected_error(const std::string& call, const Row& row)
{
    if (call == "lock_directory_of")
        return row.lock;
    // Without a listing of the directory, what earlier runs left stays.
    if (call == "list_directory_of")
        return goes_on;
    if (call == "open_for_reading")
        return row.open_listing;
    if (call == "check_writable")
        return row.check_bulletin;
    if (call == "create_temporary" || call == "take_attributes")
        return row.create_bulletin;
    if (call == "write" || row.error != 0)
        return row.transfer;
    return 0;  // a short count only means something for a write
}

FakePlatform complete_run(const std::string& listing)
{
    FakePlatform fake;
    fake.tail = "mud_flats_bbs";
    fake.lister = [listing](FakePlatform& platform) { platform.files["TOPTEN.TXT"] = listing; };
    return fake;
}

void sweep(const std::string& listing_text)
{
    FakePlatform reference = complete_run(listing_text);
    reference.run_program();
    ASSERT_EQ(reference.exit_status, 0);
    const std::map<std::string, std::string> listing = {{"TOPTEN.TXT", listing_text}};
    const std::map<std::string, std::string> bulletin = reference.files;

    // The fallible calls of a complete run, in order.
    std::vector<std::string> calls;
    for (const std::string& call : reference.calls)
        if (call != "start_up" && call != "run_interpreter" && call != "remove_temporary" &&
            call != "release_lock" && call != "exit_process")
            calls.push_back(call);
    ASSERT_EQ(static_cast<int>(calls.size()), reference.fallible_calls);

    int tried = 0;
    for (std::size_t n = 1; n <= calls.size(); ++n) {
        for (const Row& row : rows) {
            int expected = expected_error(calls[n - 1], row);
            if (expected == 0)
                continue;
            SCOPED_TRACE("call " + std::to_string(n) + " (" + calls[n - 1] + "), errno " +
                         std::to_string(row.error));
            FakePlatform fake = complete_run(listing_text);
            fake.fail("", static_cast<int>(n), cause_of_errno(row.error), 5);
            fake.run_program();
            ++tried;
            if (expected == goes_on) {
                EXPECT_EQ(fake.reported_error(), 0) << fake.output;
                EXPECT_EQ(fake.exit_status, 0);
                EXPECT_EQ(fake.files, bulletin);
                continue;
            }
            EXPECT_EQ(fake.reported_error(), expected) << fake.output;
            EXPECT_EQ(fake.exit_status, 1);
            // Turned away by another run, it changes nothing at all.
            if (calls[n - 1] == "lock_directory_of")
                EXPECT_TRUE(fake.files.empty());
            else
                EXPECT_TRUE(fake.files == listing || fake.files == bulletin);
        }
    }
    std::printf("fault sweep: %d (call, cause) pairs over %zu calls\n", tried, calls.size());
    EXPECT_GT(tried, 0);
}

TEST(FaultSweep, EveryCallFailedWithEveryCause)
{
    sweep(testing::sample_listing());
}

TEST(FaultSweep, AListingReadInManyBlocks)
{
    // A long first header line: the listing takes several reads.
    std::string sample = testing::sample_listing();
    sweep(std::string(1500, 'h') + "\r\n" + sample.substr(sample.find("\r\n") + 2));
}

}  // namespace
}  // namespace rostrum
