// Every failure the run can meet, through the fake platform: the error it
// ends with, and what is left in the directory.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/run.h"
#include "fake_platform.h"
#include "support/runtime.h"

namespace rostrum {
namespace {

using testing::FakePlatform;

struct FailureCase {
    const char* what;
    std::function<void(FakePlatform&)> arrange;
    int error;
};

void fail(FakePlatform& fake, const char* call, Cause cause, int occurrence = 1, std::size_t stored = 0)
{
    fake.fail(call, occurrence, cause, stored);
}

std::function<void(FakePlatform&)> failing(const char* call, Cause cause, int occurrence = 1)
{
    return [=](FakePlatform& fake) { fail(fake, call, cause, occurrence); };
}

std::function<void(FakePlatform&)> listing_is(std::string listing)
{
    return [=](FakePlatform& fake) {
        fake.lister = [=](FakePlatform& platform) { platform.files["TOPTEN.TXT"] = listing; };
    };
}

std::string banner_for_failures()
{
    return std::string(banner()) + "\r\n";
}

const FailureCase failure_cases[] = {
    // Another run in the same directory.
    {"another run holds the directory", [](FakePlatform& fake) { fake.locked_elsewhere = true; }, 70},
    // Opening the caller listing.
    {"listing missing", failing("open_for_reading", Cause::file_not_found), 53},
    {"listing path not found", failing("open_for_reading", Cause::path_not_found), 76},
    {"listing held by another", failing("open_for_reading", Cause::sharing_violation), 70},
    {"listing access denied", failing("open_for_reading", Cause::access_denied), 75},
    {"listing: no free handle", failing("open_for_reading", Cause::too_many_open), 53},
    {"listing: other refusal", failing("open_for_reading", Cause::other), 53},
    {"listing: no memory", failing("open_for_reading", Cause::no_memory), 7},
    {"listing: drive not ready", failing("open_for_reading", Cause::not_ready), 71},
    {"listing: unknown media", failing("open_for_reading", Cause::unknown_media), 72},
    {"listing: unknown unit", failing("open_for_reading", Cause::unknown_unit), 68},
    {"listing: device error", failing("open_for_reading", Cause::device_error), 57},
    // Reading and closing it.
    {"read: lock held", failing("read", Cause::sharing_violation), 70},
    {"read: refused", failing("read", Cause::access_denied), 75},
    {"read: other", failing("read", Cause::other), 75},
    {"read: device error", failing("read", Cause::device_error), 57},
    {"read: write fault", failing("read", Cause::write_fault), 25},
    {"close: lock held", failing("close", Cause::sharing_violation), 70},
    {"close: other", failing("close", Cause::other), 75},
    {"close: drive not ready", failing("close", Cause::not_ready), 71},
    {"empty listing", listing_is(""), 62},
    {"listing of blanks", listing_is("   "), 62},
    {"thirteen lines", listing_is(std::string(13, '\r')), 62},
    {"0x1A before the fourteenth item", listing_is("h\r\nh\r\nh\r\nh\r\n1\r\n\x1A\r\n"), 62},
    {"an item over the string space", listing_is(std::string(40000, 'x')), 14},
    // Opening the bulletin.
    {"bulletin read-only", failing("check_writable", Cause::access_denied), 75},
    {"bulletin held by another", failing("check_writable", Cause::sharing_violation), 70},
    {"bulletin path not found", failing("check_writable", Cause::path_not_found), 76},
    {"bulletin: no free handle", failing("check_writable", Cause::too_many_open), 67},
    {"bulletin: other refusal", failing("check_writable", Cause::other), 75},
    {"bulletin: no memory", failing("check_writable", Cause::no_memory), 7},
    {"bulletin: write-protected", failing("check_writable", Cause::write_protected), 70},
    {"bulletin: drive not ready", failing("check_writable", Cause::not_ready), 71},
    {"creation: directory full", failing("create_temporary", Cause::no_room), 67},
    {"creation: file not found", failing("create_temporary", Cause::file_not_found), 53},
    {"creation: directory not writable", failing("create_temporary", Cause::access_denied), 75},
    {"creation: no free handle", failing("create_temporary", Cause::too_many_open), 67},
    {"creation: other refusal", failing("create_temporary", Cause::other), 67},
    {"creation: path not found", failing("create_temporary", Cause::path_not_found), 76},
    {"creation: write-protected", failing("create_temporary", Cause::write_protected), 70},
    {"creation: device error", failing("create_temporary", Cause::device_error), 57},
    {"attributes refused", failing("take_attributes", Cause::access_denied), 75},
    {"attributes: no memory", failing("take_attributes", Cause::no_memory), 7},
    // Writing it, block by block and at closing.
    {"short write", [](FakePlatform& fake) { fail(fake, "write", Cause::none, 1, 100); }, 61},
    {"nothing stored", [](FakePlatform& fake) { fail(fake, "write", Cause::none, 2, 0); }, 61},
    {"disk full", failing("write", Cause::no_room), 61},
    {"disk full at closing", failing("write", Cause::no_room, 3), 61},
    {"write: lock held", failing("write", Cause::sharing_violation), 70},
    {"write: refused", failing("write", Cause::access_denied), 75},
    {"write: other at closing", failing("write", Cause::other, 3), 75},
    {"write: write fault", failing("write", Cause::write_fault), 25},
    {"write: unknown unit", failing("write", Cause::unknown_unit), 68},
    {"write: device error", failing("write", Cause::device_error, 2), 57},
    {"flush: disk full", failing("flush", Cause::no_room), 61},
    {"flush: device error", failing("flush", Cause::device_error), 57},
    {"closing the bulletin: other", failing("close", Cause::other, 2), 75},
    {"flush and close refused: the flush is reported",
     [](FakePlatform& fake) {
         fail(fake, "flush", Cause::device_error);
         fail(fake, "close", Cause::other, 2);
     },
     57},
    {"put in place: disk full", failing("rename_temporary", Cause::no_room), 61},
    {"put in place: lock held", failing("rename_temporary", Cause::sharing_violation), 70},
    {"put in place: other", failing("rename_temporary", Cause::other), 75},
    {"put in place: device error", failing("rename_temporary", Cause::device_error), 57},
    // Running the lister.
    {"interpreter missing", [](FakePlatform& fake) { fake.interpreter_result = StartResult::refused; }, 5},
    {"no memory for the interpreter",
     [](FakePlatform& fake) { fake.interpreter_result = StartResult::no_memory; }, 7},
    {"memory not taken back", [](FakePlatform& fake) { fake.interpreter_result = StartResult::memory_lost; }, 7},
};

TEST(Failures, EndWithTheirErrorAndLeaveTheListingAsItWas)
{
    const std::string listing = testing::sample_listing();
    for (const FailureCase& failure : failure_cases) {
        SCOPED_TRACE(failure.what);
        FakePlatform fake;
        fake.flags = {true, true};
        fake.lister = [&](FakePlatform& platform) { platform.files["TOPTEN.TXT"] = listing; };
        failure.arrange(fake);
        std::map<std::string, std::string> before;
        fake.lister = [&, lister = fake.lister](FakePlatform& platform) {
            lister(platform);
            before = platform.files;
        };
        fake.run_program();
        EXPECT_EQ(fake.reported_error(), failure.error) << fake.output;
        EXPECT_EQ(fake.exit_status, 1);
        EXPECT_EQ(fake.keys_waited, 1);
        // Whatever the lister left stays, and no replacement is left over.
        EXPECT_EQ(fake.files, before);
    }
}

TEST(Failures, AFailureWhileTheReportClosesTheListingHasACallSiteOfItsOwn)
{
    // The item over the string space is reported from the reading; the
    // close that then fails is a step of its own, reported from where the
    // ending closed the listing.
    FakePlatform fake;
    fake.lister = [](FakePlatform& platform) { platform.files["TOPTEN.TXT"] = std::string(40000, 'x'); };
    fake.fail("close", 1, Cause::device_error);
    fake.run_program();
    EXPECT_EQ(fake.output, banner_for_failures() +
                               "\r\nOut of string space in module ROSTRUM  at address 0001:012F\r\n"
                               "\r\nDevice I/O error in module ROSTRUM  at address 0001:012F\r\n");
    EXPECT_EQ(fake.exit_status, 1);
    ASSERT_EQ(fake.call_site_addresses.size(), 2u);
    EXPECT_NE(fake.call_site_addresses[1], fake.call_site_addresses[0]);
    EXPECT_NE(fake.call_site_addresses[1], nullptr);
    EXPECT_EQ(fake.files, (std::map<std::string, std::string>{{"TOPTEN.TXT", std::string(40000, 'x')}}));
}

TEST(Failures, TheInterpreterFailsBeforeTheScreenIsCleared)
{
    FakePlatform fake;
    fake.interpreter_result = StartResult::refused;
    fake.run_program();
    EXPECT_EQ(fake.output, "\r\nIllegal function call in module ROSTRUM  at address 0001:012F\r\n");
    EXPECT_EQ(fake.screen, "show hide show ");
}

TEST(Failures, ARunTurnedAwayByAnotherChangesNothing)
{
    FakePlatform fake;
    fake.locked_elsewhere = true;
    bool lister_ran = false;
    fake.lister = [&](FakePlatform&) { lister_ran = true; };
    fake.run_program();
    // Before the lister and before the screen is cleared: no banner.
    EXPECT_EQ(fake.output, "\r\nPermission denied in module ROSTRUM  at address 0001:012F\r\n");
    EXPECT_EQ(fake.exit_status, 1);
    EXPECT_FALSE(lister_ran);
    EXPECT_EQ(fake.screen, "show ");
    EXPECT_EQ(fake.calls,
              (std::vector<std::string>{"start_up", "lock_directory_of", "release_lock", "exit_process"}));
    EXPECT_TRUE(fake.files.empty());
}

TEST(Failures, ADirectoryThatCannotBeLockedIsNoFailure)
{
    auto lister = [](FakePlatform& platform) { platform.files["TOPTEN.TXT"] = testing::sample_listing(); };
    FakePlatform locked;
    locked.lister = lister;
    locked.run_program();
    ASSERT_EQ(locked.exit_status, 0);
    for (Cause cause : {Cause::other, Cause::access_denied, Cause::write_protected, Cause::no_memory}) {
        FakePlatform fake;
        fake.lister = lister;
        fake.fail("lock_directory_of", 1, cause);
        fake.run_program();
        EXPECT_EQ(fake.exit_status, 0) << fake.output;
        EXPECT_EQ(fake.output, locked.output);
        EXPECT_EQ(fake.files, locked.files);
    }
}

TEST(Failures, TheLockIsTakenOnTheBulletinsDirectoryBeforeTheLister)
{
    FakePlatform fake;
    fake.lister = [](FakePlatform& platform) { platform.files["TOPTEN.TXT"] = testing::sample_listing(); };
    fake.run_program();
    EXPECT_EQ(fake.exit_status, 0);
    EXPECT_EQ(fake.locked, "TOPTEN.TXT");
    ASSERT_GE(fake.calls.size(), 4u);
    EXPECT_EQ(fake.calls[1], "lock_directory_of");
    EXPECT_EQ(fake.calls[2], "list_directory_of");  // what earlier runs left
    EXPECT_EQ(fake.calls[3], "run_interpreter");
}

TEST(Failures, MemoryRecordsTroubleEndsWithAShortReport)
{
    const std::pair<StartResult, const char*> cases[] = {
        {StartResult::arena_damaged, "\r\nDOS memory-arena error\r\n"},
        {StartResult::memory_refused, "\r\nFar heap corrupt\r\n"},
    };
    for (auto [result, report] : cases) {
        FakePlatform fake;
        fake.flags = {true, true};
        fake.interpreter_result = result;
        fake.run_program();
        EXPECT_EQ(fake.output, report);
        EXPECT_EQ(fake.keys_waited, 0);
        EXPECT_EQ(fake.exit_status, 1);
    }
}

TEST(Failures, StartUpFailuresEndWithAShortReport)
{
    FakePlatform fake;
    fake.start = StartUp::no_memory;
    fake.run_program();
    EXPECT_EQ(fake.output, "\r\nOut of memory\r\n");
    EXPECT_EQ(fake.exit_status, 1);
    EXPECT_EQ(fake.record, "");  // the lister never ran
}

TEST(Failures, ACommandLineTooLongForTheRecordIsRefused)
{
    FakePlatform fake;
    try {
        start_runtime(fake);
        run_lister(std::string(125, 'x'));
    } catch (const testing::ProcessExit& exit) {
        EXPECT_EQ(exit.status, 1);
    }
    EXPECT_EQ(fake.reported_error(), 5);
    EXPECT_EQ(fake.record, "");
}

TEST(Failures, AFailedBlockIsNotWrittenAgain)
{
    // After a refused write the channel stays open until the ending, which
    // throws the replacement away instead of writing its buffer out.
    FakePlatform fake;
    fake.lister = [](FakePlatform& platform) { platform.files["TOPTEN.TXT"] = testing::sample_listing(); };
    fake.fail("write", 2, Cause::sharing_violation);
    fake.run_program();
    EXPECT_EQ(fake.reported_error(), 70);
    EXPECT_EQ(fake.writes, (std::vector<std::size_t>{512, 512}));
    EXPECT_EQ(fake.calls.back(), "exit_process");
    EXPECT_EQ(fake.calls[fake.calls.size() - 3], "remove_temporary");
}

}  // namespace
}  // namespace rostrum
