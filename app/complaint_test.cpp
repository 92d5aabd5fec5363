// The lister's complaint over the fake platform: on a console it comes
// after the clear and the banner, before any report; elsewhere it goes out
// as the lister writes it, and no file is made for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/run.h"
#include "fake_platform.h"

namespace rostrum {
namespace {

using testing::FakePlatform;

const std::string complaint = "topten: cannot read CALLERS.LOG\r\n";
const std::string banner_line = std::string(banner()) + "\r\n";

FakePlatform complaining_lister(bool writes_listing)
{
    FakePlatform fake;
    fake.tail = "mud_flats_bbs";
    fake.flags.error_is_console = true;
    fake.lister_complaint = complaint;
    fake.lister = [writes_listing](FakePlatform& platform) {
        platform.files["TOPTEN.TXT"] = writes_listing ? testing::sample_listing() : "";
    };
    return fake;
}

TEST(Complaint, OnAConsoleItComesAfterTheClearAndTheBannerAboveTheReport)
{
    FakePlatform fake = complaining_lister(false);
    fake.run_program();
    EXPECT_EQ(fake.exit_status, 1);
    EXPECT_EQ(fake.shown, "<clear>" + banner_line + complaint +
                              "\r\nInput past end of file in module ROSTRUM  at address 0001:012F\r\n");
    EXPECT_EQ(fake.errors, complaint);
    EXPECT_EQ(fake.files, (std::map<std::string, std::string>{{"TOPTEN.TXT", ""}}));
}

TEST(Complaint, OnAConsoleAGoodNightShowsItTooAndLeavesOnlyTheBulletin)
{
    FakePlatform fake = complaining_lister(true);
    fake.run_program();
    EXPECT_EQ(fake.exit_status, 0);
    EXPECT_EQ(fake.shown, "<clear>" + banner_line + complaint);
    EXPECT_EQ(fake.files.size(), 1u);
    EXPECT_TRUE(fake.files.at("TOPTEN.TXT").starts_with("MUD FLATS BBS Top Ten Callers: \r\n"));
}

TEST(Complaint, ElsewhereItGoesOutAsItComesWithNoFile)
{
    FakePlatform fake = complaining_lister(true);
    fake.flags.error_is_console = false;
    fake.run_program();
    EXPECT_EQ(fake.exit_status, 0);
    EXPECT_EQ(fake.shown, complaint + "<clear>" + banner_line);
    EXPECT_EQ(std::count(fake.calls.begin(), fake.calls.end(), "create_temporary"), 1) << "the bulletin's";
}

TEST(Complaint, WithoutItsFileItGoesOutAsItComesAndTheNightGoesOn)
{
    FakePlatform fake = complaining_lister(true);
    fake.fail("create_temporary", 1, Cause::no_room);
    fake.run_program();
    EXPECT_EQ(fake.exit_status, 0);
    EXPECT_EQ(fake.shown, complaint + "<clear>" + banner_line);
}

TEST(Complaint, AFileThatCannotBeReadAgainIsRemovedAndTheNightGoesOn)
{
    FakePlatform fake = complaining_lister(true);
    fake.fail("open_temporary", 1, Cause::device_error);
    fake.run_program();
    EXPECT_EQ(fake.exit_status, 0);
    EXPECT_EQ(fake.shown, "<clear>" + banner_line);
    EXPECT_EQ(fake.files.size(), 1u);
}

TEST(Complaint, AnInterpreterThatCannotStartLeavesNoFile)
{
    FakePlatform fake = complaining_lister(true);
    fake.interpreter_result = StartResult::refused;
    fake.run_program();
    EXPECT_EQ(fake.exit_status, 1);
    EXPECT_EQ(fake.reported_error(), 5);
    EXPECT_TRUE(fake.files.empty());
    EXPECT_EQ(fake.shown.find("<clear>"), std::string::npos);
}

}  // namespace
}  // namespace rostrum
