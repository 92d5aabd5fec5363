#include "topten/log_format.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "topten/escape.h"
#include "topten/names.h"
#include "topten/text.h"

namespace topten {
namespace {

TEST(LogFormat, RefusesAFormatSayingWhatIsWrong)
{
    struct Case {
        std::string format;
        std::string error;
    };
    const std::string fields = " (the fields are {YYYY} {YY} {MM} {M} {DD} {D} {MON} {hh} {h} {mm} {ss} {AP} {NAME} {*})";
    const Case cases[] = {
        {"{MM}/{DD}/{YY} {hh}:{mm}", "the format lacks the caller's name ({NAME})"},
        {"{MM}/{DD} {hh}:{mm} {NAME}", "the format lacks the year ({YYYY} or {YY})"},
        {"{YYYY} {NAME}",
         "the format lacks the day ({DD} or {D}) and the month ({MM}, {M} or {MON})"},
        {"  ", "the format lacks the day ({DD} or {D}), the month ({MM}, {M} or {MON}), the year "
               "({YYYY} or {YY}) and the caller's name ({NAME})"},
        // Field names are told apart by case: {mm} is the minutes.
        {"{mm}/{DD}/{YY} {NAME}", "the format lacks the month ({MM}, {M} or {MON})"},
        {"{MM}/{DD}/{YR} {NAME}", "the format has an unknown field {YR}" + fields},
        {"{MM}/{DD}/{YY} {} {NAME}", "the format has an unknown field {}" + fields},
        {"{MM}/{DD}/{YY} {name}", "the format has an unknown field {name}" + fields},
        {"{MM}/{DD}/{YY} {NAME", "the format has an unclosed brace: {NAME"},
        {"{MM}/{DD}/{YY} {hh}:{mm {NAME}", "the format has an unknown field {mm {NAME}" + fields},
        {"{DD}.{MM}.{YYYY} {D} {NAME}", "the format gives the day twice: {D}"},
        {"{DD}.{MM}.{YY} {YYYY} {NAME}", "the format gives the year twice: {YYYY}"},
        {"{DD} {MON} {MM} {YYYY} {NAME}", "the format gives the month twice: {MM}"},
        {"{DD}.{MM}.{YYYY} {NAME} {NAME}", "the format gives the caller's name twice: {NAME}"},
        {"{DD}.{MM}.{YYYY} {mm}{AP} {NAME}", "the format has {AP} but no hour ({hh} or {h})"},
        {"{DD}.{MM}.{YYYY} {NAME}" + std::string(240, '.'), "the format is longer than 255 bytes"},
        {"{DD}.{MM}.{YYYY} {NAME}" + std::string(60, ' ') + "{*}-{*}-{*}-{*}-{*}-{*}-{*}-{*}-{*}-{*}-{*}-{*}-{*}-{*}-{*}-{*}-{*}-{*}-{*}-{*}-{*}-{*}-{*}-{*}-{*}-{*}-{*}-{*}-{*}",
         "the format has more than 64 parts"},
    };
    for (const Case& refused : cases) {
        SCOPED_TRACE(refused.format);
        LogFormat format;
        std::string error;
        EXPECT_FALSE(format.declare(refused.format, error));
        EXPECT_EQ(error, refused.error);
    }
    LogFormat format;
    std::string error;
    EXPECT_TRUE(format.declare("  {D}{M}{YY}{NAME}\t", error));
    EXPECT_EQ(format.text(), "{D}{M}{YY}{NAME}");
    EXPECT_EQ(error, "");
}

// What the reading makes of a line: "blank", "other: why", "problem: why",
// "outside DAY" or the call as counted (day, seconds, folded name).
std::string verdict(FormatReading& reading, std::string_view line)
{
    switch (reading.read(line)) {
    case LineKind::blank:
        return "blank";
    case LineKind::other:
        return "other: " + reading.problem();
    case LineKind::problem:
        return "problem: " + reading.problem();
    case LineKind::outside:
        return "outside " + format_date(reading.day()) + " " + std::to_string(reading.seconds()) + " " +
               fold_name(reading.name());
    case LineKind::call:
        break;
    }
    return format_date(reading.day()) + " " + std::to_string(reading.seconds()) + " " + fold_name(reading.name());
}

struct ReadCase {
    std::string format;
    std::string line;
    std::string verdict;
};

void expect_verdicts(const std::vector<ReadCase>& cases, Day first = -1000000, Day last = 1000000)
{
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.format + " | " + escape_controls(c.line));
        LogFormat format;
        std::string error;
        ASSERT_TRUE(format.declare(c.format, error)) << error;
        FormatReading reading(format, first, last);
        EXPECT_EQ(verdict(reading, c.line), c.verdict);
    }
}

TEST(FormatReading, ReadsTheBoardsOwnLines)
{
    const std::string us = "{MM}/{DD}/{YY} {hh}:{mm} {NAME}";
    const std::string european = "{DD}.{MM}.{YYYY} {hh}:{mm}:{ss} {NAME}";
    const std::string quoted = "\"{NAME}\",{MM}-{DD}-{YYYY},{h}:{mm}{AP}";
    const std::string logon = "{MON} {D} {YYYY} {h}:{mm}{AP} Logon: {NAME} ({*})";
    expect_verdicts({
        {us, "12/01/26 10:00 Nora Vale", "2026-12-01 36000 NORA VALE"},
        {european, "01.12.2026 22:14:05 Nora Vale", "2026-12-01 80045 NORA VALE"},
        {quoted, "\"Vale, Nora\",12-01-2026,10:00pm", "2026-12-01 79200 VALE, NORA"},
        {logon, "Dec  1 2026 9:05a Logon: Nora Vale (node 2)", "2026-12-01 32700 NORA VALE"},
        // Blanks: any run of blanks and tabs for one, none at the ends.
        {us, " \t12/01/26\t \t10:00   Nora  Vale \t", "2026-12-01 36000 NORA  VALE"},
        {us, "12/01/2610:00 Nora Vale", "other: does not match the format " + us},
        // The name is the longest text after which the rest still matches.
        {logon, "dEC 31 2026 12:59P Logon: Bob (the (real) one) (node 2)", "2026-12-31 46740 BOB (THE (REAL) ONE)"},
        {logon, "Dec 1 2026 9:05a Logon: Nora Vale (node 2", "other: does not match the format " + logon},
        {logon, "Dec 1 2026 9:05a Logon: Nora(node 2)", "other: does not match the format " + logon},
        {logon, "Dec 1 2026 9:05a Logon: Nora (x(node 2)", "2026-12-01 32700 NORA"},
        {"{YYYY}-{MM}-{DD} {NAME}  (node {*})", "2026-12-01 Bob (node 1) \t(nod)", "2026-12-01 0 BOB"},
        {"{YYYY}-{MM}-{DD} {NAME} (node {*})", "2026-12-01 Bob  (node 1) (nod) (no)", "2026-12-01 0 BOB"},
        {logon, "Dec 1 2026 9:05a Logon: (node 2)", "other: does not match the format " + logon},
        {logon, "Dec 1 2026 9:05a Logon:  (node 2)", "problem: no caller name"},
        {logon, "Dec 1 2026 9:05a Logoff: Nora Vale (node 2)", "other: does not match the format " + logon},
        {logon, "Dez 1 2026 9:05a Logon: Nora Vale (node 2)", "other: does not match the format " + logon},
        {quoted, "\"Vale, \"Nora\"\",12-01-2026,1:00am", "2026-12-01 3600 VALE, \"NORA\""},
        {quoted, "\"\",12-01-2026,1:00am", "problem: no caller name"},
        {quoted, "\"Vale, Nora\",12-01-2026,10:00", "other: does not match the format " + quoted},
        {quoted, "\"Vale, Nora\",12-01-2026,10:00px", "other: does not match the format " + quoted},
        // One or two digits, as many as leave a match.
        {"{M}{D}{YY} {NAME}", "12126 Nora", "2026-12-01 0 NORA"},
        {"{M}{D}{YY} {NAME}", "1126 Nora", "2026-01-01 0 NORA"},
        {"{D}/{M}/{YYYY} {h}{NAME}", "1/2/2026 9 Nora", "2026-02-01 32400 NORA"},
        {"{D}/{M}/{YYYY} {h}h {NAME}", "1/2/2026 123h Nora", "other: does not match the format {D}/{M}/{YYYY} {h}h {NAME}"},
        // Impossible dates and times are problems, not other lines.
        {us, "02/30/26 10:00 Nora Vale", "problem: not a date: 2026-02-30"},
        {us, "13/01/26 10:00 Nora Vale", "problem: not a date: 2026-13-01"},
        {us, "12/00/26 10:00 Nora Vale", "problem: not a date: 2026-12-00"},
        {us, "02/29/24 10:00 Nora Vale", "outside 2024-02-29 36000 NORA VALE"},
        {us, "12/01/26 24:00 Nora Vale", "problem: not a time: 24:00"},
        {us, "12/01/26 23:60 Nora Vale", "problem: not a time: 23:60"},
        {european, "01.12.2026 22:14:60 Nora Vale", "problem: not a time: 22:14:60"},
        {quoted, "\"Vale, Nora\",12-01-2026,13:00pm", "problem: not a time: 13:00pm"},
        {quoted, "\"Vale, Nora\",12-01-2026,0:30am", "problem: not a time: 0:30am"},
        {us, "12/01/26 10:00 Nora\x1BVale", "2026-12-01 36000 NORA\x1BVALE"},
        {us, "12/01/25 10:00 Nora\x1BVale", "problem: control character in the caller name"},
        {us, "12/01/25 10:00 Nora\tVale", "outside 2025-12-01 36000 NORA VALE"},
        {us, " \t ", "blank"},
        {us, "", "blank"},
        // Other text matches itself, case and all.
        {"Call {YYYY}-{MM}-{DD}: {NAME}", "call 2026-12-01: Nora", "other: does not match the format Call {YYYY}-{MM}-{DD}: {NAME}"},
        {"{NAME}{*} {YYYY}-{MM}-{DD}", "Nora Vale 2026-12-01", "2026-12-01 0 NORA VALE"},
    }, *day_of(2026, 1, 1), *day_of(2026, 12, 31));
}

TEST(FormatReading, TwelveHourTimes)
{
    struct Case {
        std::string time;
        int seconds;  // -1: not a time
    };
    const Case cases[] = {
        {"12:00am", 0},        {"12:59AM", 3540},      {"1:00am", 3600},    {"11:59am", 43140},
        {"12:00pm", 43200},    {"12:30pm", 45000},     {"1:00pm", 46800},   {"11:59pm", 86340},
        {"12:00a", 0},         {"12:30p", 45000},      {"9:05A", 32700},    {"9:05P", 75900},
        {"09:05Pm", 75900},    {"0:00am", -1},         {"13:00pm", -1},     {"00:00pm", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        LogFormat format;
        std::string error;
        ASSERT_TRUE(format.declare("{YYYY}-{MM}-{DD} {h}:{mm}{AP} {NAME}", error)) << error;
        FormatReading reading(format, -1000000, 1000000);
        std::string line = "2026-12-01 " + c.time + " Nora";
        LineKind kind = reading.read(line);
        if (c.seconds < 0) {
            EXPECT_EQ(kind, LineKind::problem);
            EXPECT_EQ(reading.problem(), "not a time: " + c.time);
        } else {
            EXPECT_EQ(kind, LineKind::call);
            EXPECT_EQ(reading.seconds(), c.seconds);
        }
    }
}

TEST(FormatReading, TwoDigitYearsAcrossThePivot)
{
    struct Case {
        std::string year;
        std::string date;
    };
    const Case cases[] = {{"00", "2000-03-01"}, {"26", "2026-03-01"}, {"79", "2079-03-01"},
                          {"80", "1980-03-01"}, {"99", "1999-03-01"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        LogFormat format;
        std::string error;
        ASSERT_TRUE(format.declare("{MM}/{DD}/{YY} {NAME}", error)) << error;
        FormatReading reading(format, -1000000, 1000000);
        ASSERT_EQ(reading.read("03/01/" + c.year + " Nora"), LineKind::call);
        EXPECT_EQ(format_date(reading.day()), c.date);
    }
    // 2000 was a leap year, 2100 (not readable with two digits) is not.
    expect_verdicts({{"{MM}/{DD}/{YY} {NAME}", "02/29/00 Nora", "2000-02-29 0 NORA"},
                     {"{MM}/{DD}/{YY} {NAME}", "02/29/99 Nora", "problem: not a date: 1999-02-29"}});
}

// One reading over many lines, as over a log: the last line's date kept
// from line to line, and the ends known to fail kept within a line only.
TEST(FormatReading, AgreesWithTheDefaultReadingOverALog)
{
    std::mt19937 random(23);
    const char* const months[] = {"Jan", "feb", "MAR", "Apr", "May", "jun", "Jul", "Aug", "Sep", "oct", "Nov", "DEC"};
    const std::vector<std::string> names = {"Nora Vale", "otto brisk", "Peg (the) Lantern", "Smith, John",
                                            "j\x81rgen M\x94ller", "A\tB", "\"Ace\" Rimmer", "x (y"};
    LogFormat logon, quoted, unpadded;
    std::string error;
    ASSERT_TRUE(logon.declare("{MON} {D} {YYYY} {h}:{mm}{AP} Logon: {NAME} ({*})", error));
    ASSERT_TRUE(quoted.declare("\"{NAME}\",{MM}-{DD}-{YYYY},{h}:{mm}{AP}", error));
    // A date that ends in a day of one or two digits: 2026-1-1, then 2026-1-15.
    ASSERT_TRUE(unpadded.declare("{YYYY}-{M}-{D} {hh}:{mm} {NAME}", error));
    Day first = *day_of(2026, 3, 1), last = *day_of(2026, 9, 30);
    FormatReading logon_reading(logon, first, last), quoted_reading(quoted, first, last),
        unpadded_reading(unpadded, first, last);
    LineReading default_reading(first, last);
    for (int i = 0; i < 5000; ++i) {
        // Days of one digit often, so that the next line's may begin with it.
        int year = 2025 + static_cast<int>(random() % 3), month = 1 + static_cast<int>(random() % 12),
            day = 1 + static_cast<int>(random() % 2 == 0 ? random() % 3 : random() % 28),
            hour = static_cast<int>(random() % 24),
            minute = static_cast<int>(random() % 60);
        const std::string& name = names[random() % names.size()];
        std::string hour12 = std::to_string(hour % 12 == 0 ? 12 : hour % 12);
        std::string am_pm = hour < 12 ? "am" : "pm";
        std::string default_line = std::to_string(year) + "-" + padded(month, 2, '0') + "-" +
                                   padded(day, 2, '0') + " " + padded(hour, 2, '0') + ":" +
                                   padded(minute, 2, '0') + " " + name;
        std::string logon_line = std::string(months[month - 1]) + " " + std::to_string(day) + " " +
                                 std::to_string(year) + " " + hour12 + ":" + padded(minute, 2, '0') +
                                 am_pm.substr(0, 1 + random() % 2) + " Logon: " + name + " (node " +
                                 std::to_string(random() % 4) + ")";
        std::string quoted_line = "\"" + name + "\"," + padded(month, 2, '0') + "-" + padded(day, 2, '0') + "-" +
                                  std::to_string(year) + "," + hour12 + ":" + padded(minute, 2, '0') + am_pm;
        std::string unpadded_line = std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day) +
                                    " " + padded(hour, 2, '0') + ":" + padded(minute, 2, '0') + " " + name;
        SCOPED_TRACE(escape_controls(default_line));
        LineKind expected = default_reading.read(default_line);
        ASSERT_TRUE(expected == LineKind::call || expected == LineKind::outside);
        std::string expected_call = format_date(default_reading.day()) + " " +
                                    std::to_string(default_reading.seconds()) + " " +
                                    fold_name(default_reading.name());
        const std::pair<FormatReading*, const std::string*> readings[] = {
            {&logon_reading, &logon_line}, {&quoted_reading, &quoted_line}, {&unpadded_reading, &unpadded_line}};
        for (const auto& [reading, line] : readings) {
            SCOPED_TRACE(*line);
            EXPECT_EQ(reading->read(*line), expected);
            EXPECT_EQ(format_date(reading->day()) + " " + std::to_string(reading->seconds()) + " " +
                          fold_name(reading->name()),
                      expected_call);
        }
    }
}

// Among many ends where the rest could begin, the name is the longest
// after which all of it matches, and each {*} the longest after that.
TEST(FormatReading, TheLongestNameAmongManyPossibleEnds)
{
    LogFormat format;
    std::string error;
    ASSERT_TRUE(format.declare("{*} {*} {YYYY}-{MM}-{DD} {NAME} ({*}) ({*}) end", error));
    FormatReading reading(format, -1000000, 1000000);
    std::string line = "a b 2026-12-01 ";
    for (int i = 0; i < 300; ++i)
        line += "( ) ";
    std::string whole = line + "(x) (y) end";
    ASSERT_EQ(reading.read(whole), LineKind::call);
    EXPECT_EQ(reading.name(), line.substr(15, 4 * 300 - 1));
    EXPECT_EQ(reading.read(line), LineKind::other);
}

}  // namespace
}  // namespace topten
