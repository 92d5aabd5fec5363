#include "topten/ranking.h"

#include <gtest/gtest.h>

namespace topten {
namespace {

struct LineCase {
    std::string line;
    std::string date;  // empty: no call
    int seconds;
    std::string name;
    std::string problem;
};

const LineCase line_cases[] = {
    {"2026-12-01 nora vale", "2026-12-01", 0, "NORA VALE", ""},
    {"2026-12-01 23:59 Otto Brisk", "2026-12-01", 86340, "OTTO BRISK", ""},
    {"  2026-02-29\t00:00:07\t Peg  Lantern  ", "", 0, "", "not a date (YYYY-MM-DD): 2026-02-29"},
    {"2024-02-29 00:00:07 Peg  Lantern  ", "2024-02-29", 7, "PEG  LANTERN", ""},
    {"2026-12-01 Smith, John", "2026-12-01", 0, "SMITH, JOHN", ""},
    {"2026-12-01 j\x81rgen M\x94ller \x87\x82\x84\x86\x91\xA4 \x83\xE1", "2026-12-01", 0,
     "J\x9ARGEN M\x99LLER \x80\x90\x8E\x8F\x92\xA5 \x83\xE1", ""},
    {"2026-12-01 12 Monkeys", "2026-12-01", 0, "12 MONKEYS", ""},
    {"", "", 0, "", ""},
    {"   \t", "", 0, "", ""},
    {"2026-13-01 X", "", 0, "", "not a date (YYYY-MM-DD): 2026-13-01"},
    {"yesterday X", "", 0, "", "not a date (YYYY-MM-DD): yesterday"},
    {"2026-12-01 24:00 X", "", 0, "", "not a time (HH:MM or HH:MM:SS): 24:00"},
    {"2026-12-01 12:00", "", 0, "", "no caller name"},
    {"2026-12-01", "", 0, "", "no caller name"},
    {"2026-12-01 A\x1A" "B", "", 0, "", "control character in the caller name"},
};

TEST(ParseLogLine, ReadsDateTimeAndName)
{
    for (const LineCase& line_case : line_cases) {
        SCOPED_TRACE(line_case.line);
        LogLine parsed = parse_log_line(line_case.line);
        EXPECT_EQ(parsed.problem, line_case.problem);
        ASSERT_EQ(parsed.call.has_value(), !line_case.date.empty());
        if (parsed.call) {
            EXPECT_EQ(format_date(parsed.call->day), line_case.date);
            EXPECT_EQ(parsed.call->seconds, line_case.seconds);
            EXPECT_EQ(parsed.call->name, line_case.name);
        }
    }
}

TEST(Dates, RoundTripAndCountDays)
{
    for (const char* date : {"1970-01-01", "2000-02-29", "2026-12-22", "1999-12-31", "2100-03-01"})
        EXPECT_EQ(format_date(*parse_date(date)), date);
    EXPECT_EQ(*parse_date("1970-01-01"), 0);
    EXPECT_EQ(*parse_date("2026-03-01") - *parse_date("2026-02-28"), 1);
    EXPECT_EQ(*parse_date("2024-03-01") - *parse_date("2024-02-28"), 2);
    EXPECT_FALSE(parse_date("1900-02-29"));
    EXPECT_FALSE(parse_date("2026-1-01"));
    EXPECT_EQ(*parse_date("2026-12-22"), 20809);
    EXPECT_EQ(*parse_date("0001-01-01"), -719162);
    EXPECT_EQ(format_date(-719162), "0001-01-01");
    EXPECT_EQ(*parse_date("9999-12-31") - *parse_date("9999-01-01"), 364);
    for (const char* not_a_date : {"2026-00-10", "2026-04-31", "2026-12-00", "2026-12-32", "2026+12-01"})
        EXPECT_FALSE(parse_date(not_a_date)) << not_a_date;
}

TEST(EscapeControls, WritesControlBytesAsHex)
{
    EXPECT_EQ(escape_controls("plain text, \\ and \x80\xFF"), "plain text, \\ and \x80\xFF");
    EXPECT_EQ(escape_controls("a\x1A" "b"), "a\\x1Ab");
    EXPECT_EQ(escape_controls(std::string("\x00\x1B]0;t\x07\t\r\x7F", 10)),
              "\\x00\\x1B]0;t\\x07\\x09\\x0D\\x7F");
}

Call call(const char* date, int seconds, const char* name)
{
    return {*parse_date(date), seconds, fold_name(name)};
}

std::vector<std::string> names(const std::vector<Caller>& callers)
{
    std::vector<std::string> result;
    for (const Caller& caller : callers)
        result.push_back(caller.name + "=" + std::to_string(caller.calls));
    return result;
}

TEST(Tally, RanksByCallsThenLastCallThenName)
{
    Tally tally;
    for (const Call& c : {call("2026-12-01", 0, "bea"), call("2026-12-02", 0, "bea"),
                          call("2026-12-03", 0, "Bea"),  // three calls
                          call("2026-12-01", 0, "cal"), call("2026-12-05", 60, "cal"),
                          call("2026-12-01", 0, "abe"), call("2026-12-05", 0, "abe"),
                          call("2026-12-05", 0, "dot"), call("2026-12-01", 0, "dot"),
                          call("2026-12-04", 0, "eve")})
        tally.add(c);
    // Two calls each: cal's last call is latest; abe and dot tie, name decides.
    EXPECT_EQ(names(tally.ranked(10)),
              (std::vector<std::string>{"BEA=3", "CAL=2", "ABE=2", "DOT=2", "EVE=1"}));
    EXPECT_EQ(names(tally.ranked(2)), (std::vector<std::string>{"BEA=3", "CAL=2"}));
}

TEST(ListingLine, RankPrefixCallsAndName)
{
    Caller nora{"NORA VALE", 412, 0, 0};
    EXPECT_EQ(listing_line(1, &nora), "1.         412    NORA VALE");
    EXPECT_EQ(listing_line(10, &nora), "10.         412    NORA VALE");
    EXPECT_EQ(listing_line(9, nullptr), "9.     ");
    EXPECT_EQ(listing_line(10, nullptr), "10.     ");
    Caller smith{"SMITH, JOHN \"JJ\"", 7, 0, 0};
    EXPECT_EQ(listing_line(2, &smith), "\"2.           7    SMITH, JOHN 'JJ'\"");
}

TEST(FormatListing, FourHeaderLinesThenEveryRank)
{
    std::vector<Caller> ranked = {{"NORA VALE", 12, 0, 0}};
    EXPECT_EQ(format_listing({3, 240, "2026-12-22 03:00"}, ranked),
              "Top 3 callers of the board\r\n"
              "Last 240 days\r\n"
              "Made 2026-12-22 03:00\r\n"
              "----------------------------------------\r\n"
              "1.          12    NORA VALE\r\n"
              "2.     \r\n"
              "3.     \r\n");
    EXPECT_TRUE(format_listing({1, 0, "x"}, {}).starts_with("Top 1 callers of the board\r\nAll calls on record\r\n"));
}

}  // namespace
}  // namespace topten
