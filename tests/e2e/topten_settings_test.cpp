// The lister's arguments and settings: what it refuses, and the day it
// takes from the clock.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "harness.h"
#include "topten_options.h"

namespace rostrum::e2e {
namespace {

const std::string a_log = "2026-12-21 Nora Vale\n2026-12-22 Otto Brisk\n";

TEST(ToptenSettings, ALetterInACountOrABadDayIsRefused)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string today;
        std::string error;
    };
    const std::string usage =
        "topten: usage: topten c<N> <DAYS>  (N callers, 1 to 99; the last DAYS days, 0 for all)\n";
    const Case cases[] = {
        {{"cX", "7"}, "2026-12-22", usage},
        {{"c1X", "7"}, "2026-12-22", usage},
        {{"c10", "7d"}, "2026-12-22", usage},
        {{"c10", "d7"}, "2026-12-22", usage},
        {{"c10", "7"}, "bogus", "topten: TOPTEN_TODAY is not a date (YYYY-MM-DD): bogus\n"},
        {{"c10", "7"}, "2026-02-30", "topten: TOPTEN_TODAY is not a date (YYYY-MM-DD): 2026-02-30\n"},
        // What the setting holds is shown, but never as control bytes.
        {{"c10", "7"}, "x\x0E\x1E\x8E\x9E",
         "topten: TOPTEN_TODAY is not a date (YYYY-MM-DD): x\\x0E\\x1E\\x8E\\x9E\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1] + " on " + c.today);
        Board board;
        board.write("CALLERS.LOG", a_log);
        Result result = run(board, topten_with(c.arguments, {"TOPTEN_TODAY=" + c.today}));
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.errors, c.error);
    }
}

// The stamp as the local time gives it, for a moment the test takes.
std::string made_at(std::time_t moment, long east_of_utc)
{
    std::time_t local = moment + east_of_utc;
    std::tm fields{};
    gmtime_r(&local, &fields);
    char text[32];
    std::strftime(text, sizeof text, "Made %Y-%m-%d %H:%M\r\n", &fields);
    return text;
}

TEST(ToptenSettings, WithoutTodaySetTheListingIsMadeByTheLocalClock)
{
    // A time zone chosen so that the local time is now a little past
    // 03:05, whatever the time is in UTC: single digits in the hour and the
    // minute, and neither the UTC time nor a zone of whole hours would give
    // the same stamp.
    std::time_t before = std::time(nullptr);
    const long wanted = 3 * 3600 + 5 * 60 + 20;
    const long east = ((wanted - before % 86400) % 86400 + 86400) % 86400;
    char zone[32];
    std::snprintf(zone, sizeof zone, "TZ=TST-%02ld:%02ld:%02ld", east / 3600, east / 60 % 60, east % 60);
    Board board;
    // Today's call, whatever the day is: the period's last day is today.
    std::string today = made_at(before, east).substr(5, 10);
    board.write("CALLERS.LOG", today + " 00:00 Nora Vale\n");
    Result result = run(board, topten_with({"c1", "1"}, {zone}));
    std::time_t after = std::time(nullptr);
    ASSERT_EQ(result.status, 0) << result.errors;
    std::size_t made = result.output.find("Made ");
    ASSERT_NE(made, std::string::npos) << result.output;
    std::string stamp = result.output.substr(made, result.output.find('\n', made) + 1 - made);
    EXPECT_TRUE(stamp == made_at(before, east) || stamp == made_at(after, east))
        << stamp << " is not " << made_at(before, east) << " (" << zone << ")";
    if (stamp.substr(5, 10) == today) {
        EXPECT_NE(result.output.find("1.           1    NORA VALE\r\n"), std::string::npos) << result.output;
    }
}

}  // namespace
}  // namespace rostrum::e2e
