#include "support/runtime.h"

#include <gtest/gtest.h>

#include <string>

#include "app/run.h"
#include "fake_platform.h"

namespace rostrum {
namespace {

using testing::FakePlatform;

std::string banner_for_tests()
{
    return std::string(banner()) + "\r\n";
}

std::string full_report(ErrorNumber number, CallSite site)
{
    char buffer[report_buffer_size];
    return std::string(compose_full_report(number, site, buffer));
}

TEST(Report, FullReportByteForByte)
{
    EXPECT_EQ(full_report(file_not_found, {0x0000, 0x012F}),
              "\r\nFile not found in module ROSTRUM  at address 0000:012F\r\n");
    EXPECT_EQ(full_report(path_file_access_error, {0xABCD, 0xEF09}),
              "\r\nPath/File access error in module ROSTRUM  at address ABCD:EF09\r\n");
    EXPECT_EQ(full_report(disk_full, {0x0001, 0x0000}),
              "\r\nDisk full in module ROSTRUM  at address 0001:0000\r\n");
}

TEST(Report, ShortReportByteForByte)
{
    char buffer[report_buffer_size];
    EXPECT_EQ(compose_short_report(ShortReport::system_too_old, buffer),
              "\r\nRequires DOS 2.10 or later\r\n");
    EXPECT_EQ(compose_short_report(ShortReport::far_heap_corrupt, buffer), "\r\nFar heap corrupt\r\n");
}

TEST(Report, EveryErrorHasItsMessage)
{
    const std::pair<ErrorNumber, const char*> table[] = {
        {illegal_function_call, "Illegal function call"},
        {out_of_memory, "Out of memory"},
        {out_of_string_space, "Out of string space"},
        {device_fault, "Device fault"},
        {file_not_found, "File not found"},
        {device_io_error, "Device I/O error"},
        {disk_full, "Disk full"},
        {input_past_end, "Input past end of file"},
        {too_many_files, "Too many files"},
        {device_unavailable, "Device unavailable"},
        {permission_denied, "Permission denied"},
        {disk_not_ready, "Disk not ready"},
        {disk_media_error, "Disk-media error"},
        {path_file_access_error, "Path/File access error"},
        {path_not_found, "Path not found"},
    };
    for (auto [number, message] : table)
        EXPECT_EQ(error_message(number), message) << int(number);
    // No other number has a message: the table above is the whole table.
    int with_message = 0;
    for (int number = 0; number < 256; ++number)
        with_message += !error_message(static_cast<ErrorNumber>(number)).empty();
    EXPECT_EQ(with_message, static_cast<int>(std::size(table)));

    EXPECT_EQ(short_report_text(ShortReport::out_of_memory), "Out of memory");
    EXPECT_EQ(short_report_text(ShortReport::memory_arena_error), "DOS memory-arena error");
}

// A run over the sample listing that fails reading it.
FakePlatform failing_run(ConsoleFlags flags)
{
    FakePlatform fake;
    fake.flags = flags;
    fake.lister = [](FakePlatform& platform) { platform.files["TOPTEN.TXT"] = ""; };
    fake.run_program();
    return fake;
}

TEST(Ending, PromptsOnlyWhenBothInputAndOutputAreTheConsole)
{
    const std::string report = "\r\nInput past end of file in module ROSTRUM  at address 0001:012F\r\n";
    const std::string prompt = "\r\nHit any key to return to system\r\n";
    for (bool output : {false, true})
        for (bool input : {false, true}) {
            SCOPED_TRACE(std::to_string(output) + std::to_string(input));
            FakePlatform fake = failing_run({output, input});
            bool prompted = output && input;
            EXPECT_EQ(fake.output, banner_for_tests() + report + (prompted ? prompt : ""));
            EXPECT_EQ(fake.keys_waited, prompted ? 1 : 0);
            EXPECT_EQ(fake.exit_status, 1);
            EXPECT_EQ(fake.screen, "show hide clear show ");
        }
}

TEST(Ending, AShortReportNeverPrompts)
{
    FakePlatform fake;
    fake.flags = {true, true};
    fake.start = StartUp::system_too_old;
    fake.run_program();
    EXPECT_EQ(fake.output, "\r\nRequires DOS 2.10 or later\r\n");
    EXPECT_EQ(fake.keys_waited, 0);
    EXPECT_EQ(fake.exit_status, 1);
}

TEST(Ending, AFailureWhileClosingIsReportedInItsTurnAndThePromptComesOnce)
{
    FakePlatform fake;
    fake.flags = {true, true};
    fake.lister = [](FakePlatform& platform) { platform.files["TOPTEN.TXT"] = "x"; };
    fake.fail("read", 1, Cause::device_error);
    fake.fail("close", 1, Cause::sharing_violation);
    fake.run_program();
    std::string expected = banner_for_tests() +
                           "\r\nDevice I/O error in module ROSTRUM  at address 0001:012F\r\n"
                           "\r\nPermission denied in module ROSTRUM  at address 0001:012F\r\n"
                           "\r\nHit any key to return to system\r\n";
    EXPECT_EQ(fake.output, expected);
    EXPECT_EQ(fake.keys_waited, 1);
    EXPECT_EQ(fake.exit_status, 1);
}

}  // namespace
}  // namespace rostrum
