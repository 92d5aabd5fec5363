// The replacement's steps and the temporary files' rule, over the fake
// platform: which names a run makes and removes, and in what order it
// puts the bulletin in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/run.h"
#include "fake_platform.h"
#include "support/temporary_files.h"

namespace rostrum {
namespace {

using testing::FakePlatform;

FakePlatform board_with_listing()
{
    FakePlatform fake;
    fake.tail = "mud_flats_bbs";
    fake.lister = [](FakePlatform& platform) { platform.files["TOPTEN.TXT"] = testing::sample_listing(); };
    return fake;
}

std::vector<std::string> calls_from(const FakePlatform& fake, const std::string& first)
{
    auto at = std::find(fake.calls.begin(), fake.calls.end(), first);
    return {at, fake.calls.end()};
}

TEST(TemporaryNames, AreEightAndThreeCapitalsWithADigit)
{
    for (const char* name : {"ROSTRUM0.TMP", "ROSTRUM5.TMP", "ROSTRUM9.TMP"})
        EXPECT_TRUE(is_temporary_name(name)) << name;
    for (const char* name : {"ROSTRUM.TMP", "ROSTRUMA.TMP", "ROSTRUM10.TMP", "rostrum0.tmp", "ROSTRUM0.TXT",
                             "ROSTRUM0.TMPX", "XOSTRUM0.TMP", "ROSTRUM0_TMP", ".rostrum-42-0.tmp", ""})
        EXPECT_FALSE(is_temporary_name(name)) << name;
}

TEST(Replacement, TheBulletinGoesThroughTheFirstFreeNameFlushedClosedThenRenamed)
{
    FakePlatform fake = board_with_listing();
    fake.run_program();
    ASSERT_EQ(fake.exit_status, 0) << fake.output;
    EXPECT_EQ(calls_from(fake, "check_writable"),
              (std::vector<std::string>{"check_writable", "create_temporary", "take_attributes", "write",
                                        "write", "write", "flush", "close", "rename_temporary",
                                        "release_lock", "exit_process"}));
    EXPECT_EQ(fake.files.size(), 1u);
    EXPECT_TRUE(fake.files.at("TOPTEN.TXT").starts_with("MUD FLATS BBS Top Ten Callers: \r\n"));
}

TEST(Replacement, ANameTakenByAnotherRunsFileIsPassedOver)
{
    // Without the lock nothing is removed: another run may be at work.
    FakePlatform fake = board_with_listing();
    fake.files = {{"ROSTRUM0.TMP", "another run's"}, {"ROSTRUM1.TMP", "another run's"}};
    fake.fail("lock_directory_of", 1, Cause::other);
    fake.run_program();
    ASSERT_EQ(fake.exit_status, 0) << fake.output;
    EXPECT_EQ(fake.files.size(), 3u);
    EXPECT_EQ(fake.files.at("ROSTRUM0.TMP"), "another run's");
    EXPECT_EQ(fake.files.at("ROSTRUM1.TMP"), "another run's");
    EXPECT_TRUE(fake.files.at("TOPTEN.TXT").starts_with("MUD FLATS BBS Top Ten Callers: \r\n"));
}

TEST(Replacement, EveryNameTakenIsTooManyFiles)
{
    FakePlatform fake = board_with_listing();
    for (char digit = '0'; digit <= '9'; ++digit)
        fake.files[std::string("ROSTRUM") + digit + ".TMP"] = "another run's";
    fake.fail("lock_directory_of", 1, Cause::other);
    fake.run_program();
    EXPECT_EQ(fake.exit_status, 1);
    EXPECT_EQ(fake.reported_error(), 67);
    EXPECT_EQ(fake.files.size(), 11u);
    EXPECT_EQ(fake.files.at("TOPTEN.TXT"), testing::sample_listing());
}

TEST(StaleFiles, HoldingTheLockARunRemovesRegularFilesOfTheRuleBeforeTheLister)
{
    FakePlatform fake = board_with_listing();
    fake.files = {{"ROSTRUM0.TMP", ""}, {"ROSTRUM7.TMP", "half"}, {"ROSTRUM3.TMP", "a link"},
                  {"ROSTRUM.TMP", ""},  {"ROSTRUM10.TMP", ""},   {"rostrum1.tmp", ""},
                  {"ROSTRUM.LCK", "notes"}};
    fake.not_regular = {"ROSTRUM3.TMP"};
    bool gone_before_the_lister = false;
    fake.lister = [&](FakePlatform& platform) {
        gone_before_the_lister = !platform.files.contains("ROSTRUM0.TMP") && !platform.files.contains("ROSTRUM7.TMP");
        platform.files["TOPTEN.TXT"] = testing::sample_listing();
    };
    fake.run_program();
    ASSERT_EQ(fake.exit_status, 0) << fake.output;
    EXPECT_TRUE(gone_before_the_lister);
    std::vector<std::string> left;
    for (const auto& [name, content] : fake.files)
        left.push_back(name);
    EXPECT_EQ(left, (std::vector<std::string>{"ROSTRUM.LCK", "ROSTRUM.TMP", "ROSTRUM10.TMP", "ROSTRUM3.TMP",
                                              "TOPTEN.TXT", "rostrum1.tmp"}));
}

TEST(StaleFiles, OneThatCannotBeRemovedStaysAndTheNightGoesOn)
{
    FakePlatform fake = board_with_listing();
    fake.files = {{"ROSTRUM0.TMP", "held"}};
    fake.fail("remove_beside", 1, Cause::sharing_violation);
    fake.run_program();
    ASSERT_EQ(fake.exit_status, 0) << fake.output;
    EXPECT_EQ(fake.output, std::string(banner()) + "\r\n");
    EXPECT_EQ(fake.files.at("ROSTRUM0.TMP"), "held");
    EXPECT_EQ(fake.files.size(), 2u);
}

TEST(Lock, ItIsGivenUpBeforeTheKeyWaitAndAfterTheReplacementIsGone)
{
    FakePlatform fake = board_with_listing();
    fake.flags = {true, true};
    fake.fail("write", 2, Cause::device_error);
    fake.run_program();
    EXPECT_EQ(fake.reported_error(), 57);
    EXPECT_EQ(calls_from(fake, "remove_temporary"),
              (std::vector<std::string>{"remove_temporary", "release_lock", "wait_for_key", "exit_process"}));
    EXPECT_FALSE(fake.lock_held);
}

}  // namespace
}  // namespace rostrum
