#include "topten/log_line.h"
#include "topten/escape.h"
#include "topten/tally.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace topten {
namespace {

struct LineCase {
    std::string line;
    std::string date;  // empty: no call
    int seconds;
    std::string name;
    std::string problem;
    bool other = false;  // not a call line at all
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
    {"yesterday X", "", 0, "", "not a date (YYYY-MM-DD): yesterday", true},
    {"2026-1-01 X", "", 0, "", "not a date (YYYY-MM-DD): 2026-1-01", true},
    {"*** 2026-12-01 board restarted", "", 0, "", "not a date (YYYY-MM-DD): ***", true},
    {"2026-00-01 X", "", 0, "", "not a date (YYYY-MM-DD): 2026-00-01"},
    {"2026-12-01 24:00 X", "", 0, "", "not a time (HH:MM or HH:MM:SS): 24:00"},
    {"2026-12-01 12:60 X", "", 0, "", "not a time (HH:MM or HH:MM:SS): 12:60"},
    {"2026-12-01 12:30:60 X", "", 0, "", "not a time (HH:MM or HH:MM:SS): 12:30:60"},
    {"2026-12-01 23:59:59 X", "2026-12-01", 86399, "X", ""},
    {"2026-12-01 12:00", "", 0, "", "no caller name"},
    {"2026-12-01", "", 0, "", "no caller name"},
    {"2026-12-01 A\x1A" "B", "", 0, "", "control character in the caller name"},
    // A tab in a name is a blank, in a name of any length: the fold goes
    // eight bytes at a time, the last eight overlapping the eight before.
    {"2026-12-01 A\tb", "2026-12-01", 0, "A B", ""},
    {"2026-12-01 10:00\tnora\tvale\t", "2026-12-01", 36000, "NORA VALE", ""},
    {"2026-12-01 nora\t\tvale smith", "2026-12-01", 0, "NORA  VALE SMITH", ""},
    {"2026-12-01 abcdefg\th", "2026-12-01", 0, "ABCDEFG H", ""},
    {"2026-12-01 abcdefgh\tijklmnopq\trs", "2026-12-01", 0, "ABCDEFGH IJKLMNOPQ RS", ""},
};

TEST(ParseLogLine, ReadsDateTimeAndName)
{
    for (const LineCase& line_case : line_cases) {
        SCOPED_TRACE(line_case.line);
        LogLine parsed = parse_log_line(line_case.line);
        EXPECT_EQ(parsed.problem, line_case.problem);
        EXPECT_EQ(parsed.other, line_case.other);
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
    case LineReading::Kind::other:
        return "other";
    case LineReading::Kind::problem:
        return "problem";
    case LineReading::Kind::outside:
        return "outside " + format_date(reading.day());
    case LineReading::Kind::call:
        break;
    }
    Tally tally;
    if (!tally.count(reading.name(), reading.day(), reading.seconds()))
        return "problem";
    std::vector<Caller> counted = tally.ranked(1);
    return format_date(counted.at(0).last_day) + " " + std::to_string(counted[0].last_seconds) + " " +
           counted[0].name;
}

std::string slow_verdict(std::string_view line, bool in_period)
{
    LogLine parsed = parse_log_line(line);
    if (parsed.other)
        return "other";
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
    const std::vector<std::string> starts = {"", " ", "\t "};
    const std::vector<std::string> dates = {"2026-12-01", "2024-02-29", "2026-02-29", "2026-1-01",
                                            "2026-12-01x", std::string(10, '\0'), "12/01/2026"};
    const std::vector<std::string> gaps = {" ", "\t", "  "};
    const std::vector<std::string> times = {"", "12:00 ", "23:59:59 ", "00:00:07\t", "24:00 ",
                                            "12:60 ", "12:30:60 ", "1:00 ", "12:00x ", "12 ",
                                            "12:3 ", "12:00:0 ", "1a:00 ", "12:00:00:00 "};
    const std::vector<std::string> names = {"nora vale", "", " ", "a\tb", "x\x01", "\x7F",
                                            "j\x81rgen M\x94ller \x87\x82\x84\x86\x91\xA4",
                                            "12 Monkeys", "Smith, John",
                                            "abcdefghijklmnopqrstuvwxyz{}`@[^~", "0123456\x1B" "89abcdefgh",
                                            "abcdefgh\x7F", "\xC2\x9B\xFF\xE1", "12:00"};
    const std::vector<std::string> ends = {"", " ", "\t"};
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
                                bool in = in_period && date != "2024-02-29";
                                SCOPED_TRACE(escape_controls(line));
                                ASSERT_EQ(fast_verdict(reading, line), slow_verdict(line, in));
                            }
    }
    LineReading reading(first, first);
    for (const char* line : {"", "   ", "\t", "x", "2026-12-01", "2026-12-01 ", "2026-12-01 12:00",
                             "2026-12-01 12:00 "}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(fast_verdict(reading, line), slow_verdict(line, true));
    }
}

}  // namespace
}  // namespace topten
