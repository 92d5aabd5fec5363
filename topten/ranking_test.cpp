/*
 * Checks the reading of log lines, the dates, the escaping, the tally and the listing's exact
 * bytes. The two readers of a line are tested first against a table and then against each other,
 * by turning what each makes of a line into the same short text. The tally is compared with a
 * plain map and a full sort over many random calls. Names are given as code page 437 bytes, so
 * they appear as hex escapes.
 */
#include "topten/ranking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <tuple>

namespace topten {
namespace {

// One line and what parse_log_line must make of it. With an empty date, seconds and name are not
// compared.
struct LineCase {
    std::string line;
    std::string date;  // empty: no call
    int seconds;
    std::string name;
    std::string problem;
};

// The entries stand on both sides of a rule: 2024-02-29 is a date and 2026-02-29 is not, 23:59:59
// is second 86399 and 24:00 is a problem, and the 12 of "12 Monkeys" has no colon and stays in the
// name.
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
    {"2026-12-01 12:60 X", "", 0, "", "not a time (HH:MM or HH:MM:SS): 12:60"},
    {"2026-12-01 12:30:60 X", "", 0, "", "not a time (HH:MM or HH:MM:SS): 12:30:60"},
    {"2026-12-01 23:59:59 X", "2026-12-01", 86399, "X", ""},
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

// What the whole log's reading makes of a line, in parse_log_line's terms:
// "blank", "problem", or the call (day, seconds, name as counted), and
// whether it was in the period.
std::string fast_verdict(LineReading& reading, std::string_view line)
{
    switch (reading.read(line)) {
    case LineReading::Kind::blank:
        return "blank";
    case LineReading::Kind::problem:
        return "problem";
    case LineReading::Kind::outside:
        return "outside " + format_date(reading.day());
    case LineReading::Kind::call:
        break;
    }
    // A new tally for each line, so ranked(1) can only give this line's caller. A control
    // character shows up first in count, which is why a line read as a call can still be a
    // problem.
    Tally tally;
    if (!tally.count(reading.name(), reading.day(), reading.seconds()))
        return "problem";
    std::vector<Caller> counted = tally.ranked(1);
    return format_date(counted.at(0).last_day) + " " + std::to_string(counted[0].last_seconds) + " " +
           counted[0].name;
}

// parse_log_line knows no period, so the caller says whether the date is in it. A problem is
// answered before that, as LineReading does for lines outside.
std::string slow_verdict(std::string_view line, bool in_period)
{
    LogLine parsed = parse_log_line(line);
    if (!parsed.problem.empty())
        return "problem";
    if (!parsed.call)
        return "blank";
    if (!in_period)
        return "outside " + format_date(parsed.call->day);
    return format_date(parsed.call->day) + " " + std::to_string(parsed.call->seconds) + " " +
           parsed.call->name;
}

TEST(LineReading, AgreesWithTheLineParserOnEveryShapeOfLine)
{
    // The lists are combined in full: 3 * 7 * 3 * 14 * 14 * 3 = 37044 lines, read once for each of
    // two periods.
    const std::vector<std::string> starts = {"", " ", "\t "};
    const std::vector<std::string> dates = {"2026-12-01", "2024-02-29", "2026-02-29", "2026-1-01",
                                            "2026-12-01x", std::string(10, '\0'), "12/01/2026"};
    const std::vector<std::string> gaps = {" ", "\t", "  "};
    const std::vector<std::string> times = {"", "12:00 ", "23:59:59 ", "00:00:07\t", "24:00 ",
                                            "12:60 ", "12:30:60 ", "1:00 ", "12:00x ", "12 ",
                                            "12:3 ", "12:00:0 ", "1a:00 ", "12:00:00:00 "};
    // Some names put a control where the eight-byte steps could miss it: in "abcdefgh\x7F" the
    // ninth byte is seen only by the last, overlapping step. One literal is split so that the
    // digits after \x1B do not join the escape.
    const std::vector<std::string> names = {"nora vale", "", " ", "a\tb", "x\x01", "\x7F",
                                            "j\x81rgen M\x94ller \x87\x82\x84\x86\x91\xA4",
                                            "12 Monkeys", "Smith, John",
                                            "abcdefghijklmnopqrstuvwxyz{}`@[^~", "0123456\x1B" "89abcdefgh",
                                            "abcdefgh\x7F", "\xC2\x9B\xFF\xE1", "12:00"};
    const std::vector<std::string> ends = {"", " ", "\t"};
    // The first period is this one day; the second runs from the next day on, so the same date
    // falls just before it.
    Day first = *parse_date("2026-12-01");
    for (bool in_period : {true, false}) {
        // One reading over all the lines, as over a log: the last date kept
        // from line to line must not mislead.
        LineReading reading(in_period ? first : first + 1, in_period ? first : first + 30);
        for (const auto& start : starts)
            for (const auto& date : dates)
                for (const auto& gap : gaps)
                    for (const auto& time : times)
                        for (const auto& name : names)
                            for (const auto& end : ends) {
                                std::string line = start + date + gap + time + name + end;
                                // Of the dates above only two are real, and 2024-02-29 lies before
                                // both periods. For the others the line is a problem and this
                                // value plays no part.
                                bool in = in_period && date != "2024-02-29";
                                SCOPED_TRACE(escape_controls(line));
                                ASSERT_EQ(fast_verdict(reading, line), slow_verdict(line, in));
                            }
    }
    // Lines that stop before a name. This reading has no kept date until the fifth line, and the
    // ones after it use that date again.
    LineReading reading(first, first);
    for (const char* line : {"", "   ", "\t", "x", "2026-12-01", "2026-12-01 ", "2026-12-01 12:00",
                             "2026-12-01 12:00 "}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(fast_verdict(reading, line), slow_verdict(line, true));
    }
}

TEST(Dates, RoundTripAndCountDays)
{
    for (const char* date : {"1970-01-01", "2000-02-29", "2026-12-22", "1999-12-31", "2100-03-01"})
        EXPECT_EQ(format_date(*parse_date(date)), date);
    EXPECT_EQ(*parse_date("1970-01-01"), 0);
    EXPECT_EQ(*parse_date("2026-03-01") - *parse_date("2026-02-28"), 1);
    // Two days, because 2024 has a 29 February between them.
    EXPECT_EQ(*parse_date("2024-03-01") - *parse_date("2024-02-28"), 2);
    EXPECT_FALSE(parse_date("1900-02-29"));
    EXPECT_FALSE(parse_date("2026-1-01"));
    // Fixed counts are needed too: a shift made alike in both directions would pass a round trip.
    EXPECT_EQ(*parse_date("2026-12-22"), 20809);
    EXPECT_EQ(*parse_date("0001-01-01"), -719162);
    EXPECT_EQ(format_date(-719162), "0001-01-01");
    EXPECT_EQ(*parse_date("9999-12-31") - *parse_date("9999-01-01"), 364);
    for (const char* not_a_date : {"2026-00-10", "2026-04-31", "2026-12-00", "2026-12-32", "2026+12-01"})
        EXPECT_FALSE(parse_date(not_a_date)) << not_a_date;
}

TEST(EscapeControls, WritesControlBytesAsHex)
{
    // Unchanged: a backslash is not escaped, and bytes from 0xA0 up are no controls, even after
    // 0xC2.
    EXPECT_EQ(escape_controls("plain text, \\ and \xA0\xFF \xC2\xA0 \xC3\xA9"),
              "plain text, \\ and \xA0\xFF \xC2\xA0 \xC3\xA9");
    // C1 controls (0x9B is CSI on many terminals), raw and in UTF-8.
    EXPECT_EQ(escape_controls("\x80\x9B[2J \x9F\xA0 \xC2\x9B[2J \xC2\x80 \xC2\xC2\x85 \xC2"),
              "\\x80\\x9B[2J \\x9F\xA0 \\xC2\\x9B[2J \\xC2\\x80 \xC2\\xC2\\x85 \xC2");
    EXPECT_EQ(escape_controls("a\x1A" "b"), "a\\x1Ab");
    // The length of 10 is given because the text begins with a zero byte, which would otherwise
    // end it.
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
    // Three callers have two calls; only the one with the latest call gets the second place.
    EXPECT_EQ(names(tally.ranked(2)), (std::vector<std::string>{"BEA=3", "CAL=2"}));
}

TEST(Tally, CountsAndRanksManyCallersAsASortOfAllWould)
{
    // Enough callers that the table grows many times over; calls out of
    // order, ties in calls and in last calls, and callers left out.
    std::mt19937 random(18);
    struct Reference {
        long calls = 0;
        std::tuple<Day, int> last{};
    };
    std::map<std::string, Reference> reference;
    Tally tally;
    // Numbers 0, 7 and so on up to 2996: 429 callers, given in capitals because exclude takes
    // folded names.
    for (int n = 0; n < 3000; n += 7)
        tally.exclude("CALLER " + std::to_string(n));
    // About 12 calls a caller, on 40 days at 3 times of day, make ties common. The seed is fixed,
    // so each run has the same calls.
    for (int i = 0; i < 60000; ++i) {
        std::string name = "caller " + std::to_string(random() % 5000);
        Day day = 20000 + static_cast<Day>(random() % 40);
        int seconds = static_cast<int>(random() % 3) * 3600;
        // True for an excluded caller as well: the result tells only whether the name was
        // accepted.
        EXPECT_TRUE(tally.count(name, day, seconds));
        std::string folded = fold_name(name);
        int number = std::stoi(name.substr(7));
        if (number < 3000 && number % 7 == 0)
            continue;
        Reference& caller = reference[folded];
        ++caller.calls;
        caller.last = std::max(caller.last, std::tuple<Day, int>(day, seconds));
    }
    std::vector<std::pair<std::string, Reference>> sorted(reference.begin(), reference.end());
    // a and b are swapped for calls and last call, to put the larger first, but not for the name.
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return std::tie(b.second.calls, b.second.last, a.first) < std::tie(a.second.calls, a.second.last, b.first);
    });
    // 5000 is more than the 4571 callers that can be ranked, so the size must then be that of the
    // reference.
    for (std::size_t top : {1, 10, 99, 5000}) {
        std::vector<Caller> ranked = tally.ranked(top);
        ASSERT_EQ(ranked.size(), std::min(top, sorted.size()));
        for (std::size_t i = 0; i < ranked.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(ranked[i].name, sorted[i].first);
            EXPECT_EQ(ranked[i].calls, sorted[i].second.calls);
            EXPECT_EQ(std::tie(ranked[i].last_day, ranked[i].last_seconds), sorted[i].second.last);
        }
    }
    EXPECT_FALSE(tally.count("a\x01" "b", 20000, 0));
    EXPECT_TRUE(tally.ranked(0).empty());
}

TEST(ListingLine, RankPrefixCallsAndName)
{
    Caller nora{"NORA VALE", 412, 0, 0};
    EXPECT_EQ(listing_line(1, &nora), "1.         412    NORA VALE");
    EXPECT_EQ(listing_line(10, &nora), "10.         412    NORA VALE");
    EXPECT_EQ(listing_line(9, nullptr), "9.     ");
    EXPECT_EQ(listing_line(10, nullptr), "10.     ");
    // The comma puts the whole line in quotes, rank included, and the name's own quote marks
    // become apostrophes.
    Caller smith{"SMITH, JOHN \"JJ\"", 7, 0, 0};
    EXPECT_EQ(listing_line(2, &smith), "\"2.           7    SMITH, JOHN 'JJ'\"");
}

TEST(FormatListing, FourHeaderLinesThenEveryRank)
{
    std::vector<Caller> ranked = {{"NORA VALE", 12, 0, 0}};
    // One caller for three ranks: the other two keep their prefix, blanks included.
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
