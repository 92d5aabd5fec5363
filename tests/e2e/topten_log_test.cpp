// The lister over the board's own caller log: a declared line form (in the
// environment or TOPTEN.CFG), other events passed over or reported, a
// summary in place of a flood of reports, a stale log refused, and tabs in
// names.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "harness.h"
#include "topten_options.h"

namespace rostrum::e2e {
namespace {

// Pads below ten with one zero, so two(5) gives "05". A number of three or more digits comes out
// at full length, which is why a caller that wants a two-digit year takes it modulo 100 first.
std::string two(int n)
{
    return (n < 10 ? "0" : "") + std::to_string(n);
}

// One caller's entry on a 24-hour clock: hour runs from 0 to 23 and month from 1 to 12. The fields
// are filled by position in the list below, so their order matters.
struct Call {
    int year, month, day, hour, minute, second;
    std::string name;
};

// Ties that only the right hours break: Otto's 11:50 AM comes after Peg's
// 12:20 AM, Smith's 12:05 PM after Ida's 11:59 AM. Calls in 1980 and 2079,
// which two-digit years tell apart only by the pivot: the one counts in the
// whole log, the other lies after today.
const std::vector<Call> calls = {
    {2026, 12, 1, 10, 0, 0, "Nora Vale"},   {2026, 12, 20, 0, 30, 5, "Nora Vale"},
    {2026, 11, 15, 12, 15, 0, "nora vale"}, {2026, 10, 2, 9, 0, 0, "Otto Brisk"},
    {2026, 12, 20, 11, 50, 0, "Otto Brisk"}, {2026, 12, 20, 0, 20, 0, "Peg Lantern"},
    {2026, 10, 2, 9, 0, 0, "Peg Lantern"},  {2026, 12, 21, 12, 5, 0, "Smith, John"},
    {2026, 12, 21, 11, 59, 0, "Ida Quill"}, {1980, 12, 21, 9, 0, 0, "Ida Quill"},
    {2079, 12, 21, 9, 0, 0, "Ida Quill"},   {2079, 12, 21, 9, 0, 0, "Otto Brisk"},
    {2026, 1, 5, 23, 59, 59, "Old Caller"},
};

// Gives the form the lister reads when no format is declared, without a line end: the call of
// 2026-12-20 at 0:30:05 becomes "2026-12-20 00:30:05 Nora Vale". The seconds are written even when
// they are zero.
std::string default_line(const Call& c)
{
    return std::to_string(c.year) + "-" + two(c.month) + "-" + two(c.day) + " " + two(c.hour) + ":" +
           two(c.minute) + ":" + two(c.second) + " " + c.name;
}

// Hours 0 and 12 both leave no remainder and are written as 12: 0:20 gives "12:20", 12:05 gives
// "12:05" and 23:59 gives "11:59". The half of the day is lost here, so the caller has to add its
// own am or pm mark from hour < 12.
std::string twelve_hour(const Call& c)
{
    return std::to_string(c.hour % 12 == 0 ? 12 : c.hour % 12) + ":" + two(c.minute);
}

// A declared format together with the function that writes a call in it. The two must agree field
// by field, and the seconds flag must say whether the format has {ss}, since default_log builds
// the reference log from it.
struct Example {
    std::string format;
    std::string (*line)(const Call&);
    bool seconds;  // the form gives the seconds
};

// Between them the forms cover two- and four-digit years, 24- and 12-hour clocks, a name in
// quotes, months by name and text to be passed over. The lambdas capture nothing, which lets them
// convert to the plain function pointer in Example.
const Example examples[] = {
    {"{MM}/{DD}/{YY} {hh}:{mm} {NAME}",
     [](const Call& c) {
         // 1980 becomes 80 and 2079 becomes 79: neighbouring numbers that the lister has to read a
         // century apart for this log to rank as the default one does.
         return two(c.month) + "/" + two(c.day) + "/" + two(c.year % 100) + " " + two(c.hour) + ":" +
                two(c.minute) + " " + c.name;
     },
     false},
    {"{DD}.{MM}.{YYYY} {hh}:{mm}:{ss} {NAME}",
     [](const Call& c) {
         // The seconds are written here, so this example sets the flag and its reference log keeps
         // them, such as the 5 in 00:30:05.
         return two(c.day) + "." + two(c.month) + "." + std::to_string(c.year) + " " + two(c.hour) + ":" +
                two(c.minute) + ":" + two(c.second) + " " + c.name;
     },
     true},
    {"\"{NAME}\",{MM}-{DD}-{YYYY},{h}:{mm}{AP}",
     [](const Call& c) {
         // The comma also stands between the fields, and one caller's name holds one: "Smith,
         // John",12-21-2026,12:05pm. The quotes are what tell the reader where the name ends.
         return "\"" + c.name + "\"," + two(c.month) + "-" + two(c.day) + "-" + std::to_string(c.year) + "," +
                twelve_hour(c) + (c.hour < 12 ? "am" : "pm");
     },
     false},
    {"{MON} {D} {YYYY} {h}:{mm}{AP} Logon: {NAME} ({*})",
     [](const Call& c) {
         // Indexed by month - 1, so a month outside 1 to 12 would read past the table.
         static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
         std::string day = std::to_string(c.day);
         // A day of one digit gets a second blank before it, as in "Dec  1 2026 10:00a", though
         // the format has a single blank there; the lister must accept both widths. The node
         // number runs from 1 to 4 (day 1 gives 1 % 4 + 1 = 2) so that the text under {*} differs
         // from line to line.
         return std::string(months[c.month - 1]) + (day.size() == 1 ? "  " : " ") + day + " " +
                std::to_string(c.year) + " " + twelve_hour(c) + (c.hour < 12 ? "a" : "p") + " Logon: " + c.name +
                " (node " + std::to_string(c.day % 4 + 1) + ")";
     },
     false},
};

// The calls in the default form; the seconds too only when the declared
// form has them.
std::string default_log(bool seconds)
{
    std::string log;
    // Taken by value because the seconds may be cleared below; the shared list is constant and
    // serves the other examples too.
    for (Call c : calls) {
        // A form without {ss} cannot carry the 5 seconds of 00:30:05. The reference log must then
        // say 00:30:00, or the two logs would hold different times and their listings could not
        // fairly be compared.
        if (!seconds)
            c.second = 0;
        log += default_line(c) + "\r\n";
    }
    return log;
}

// Keeps the calls in the same order as default_log, so that the two logs differ in their form
// alone and not in what a tie might be decided by.
std::string declared_log(const Example& example)
{
    std::string log;
    for (const Call& c : calls)
        log += example.line(c) + "\r\n";
    return log;
}

// Each example log ranks to the listing its calls give in the default
// form, declared in the environment or in TOPTEN.CFG beside the log.
TEST(ToptenLog, EachDeclaredFormRanksAsTheDefaultForm)
{
    for (const Example& example : examples) {
        SCOPED_TRACE(example.format);
        // The reference log depends on the example but not on the period, so one board serves both
        // passes of the loop below.
        Board expected_board;
        expected_board.write("CALLERS.LOG", default_log(example.seconds));
        // With 240 days the calls of 1980 and of January 2026 fall outside the period; with 0 the
        // whole log up to today counts, and the 1980 call tests how two-digit years are read.
        for (const char* days : {"240", "0"}) {
            SCOPED_TRACE(days);
            Result expected = run(expected_board, topten({"c10", days}));
            // The reference run has to succeed without complaint first; otherwise two runs failing
            // in the same way would compare as equal.
            ASSERT_EQ(expected.status, 0) << expected.errors;
            ASSERT_EQ(expected.errors, "");

            Board board;
            board.write("CALLERS.LOG", declared_log(example));
            Result declared = run(board, topten({"c10", days}, {"TOPTEN_FORMAT=" + example.format}));
            EXPECT_EQ(declared.status, 0);
            EXPECT_EQ(declared.output, expected.output);
            EXPECT_EQ(declared.errors, "");

            Board configured;
            // The log and TOPTEN.CFG both lie one directory up, and TOPTEN_LOG names the log
            // there. No TOPTEN_FORMAT is given, so the form can come only from the settings file
            // beside the log, not from one in the directory of the run.
            configured.write("../CALLERS.LOG", declared_log(example));
            configured.write("../TOPTEN.CFG", "; how the board writes its log\r\nFORMAT=" + example.format + "\r\n");
            Result from_file = run(configured, topten({"c10", days}, {"TOPTEN_LOG=../CALLERS.LOG"}));
            EXPECT_EQ(from_file.status, 0);
            EXPECT_EQ(from_file.output, expected.output);
            EXPECT_EQ(from_file.errors, "");
        }
    }
    // The order the hours give, as the default form gives it.
    Board board;
    // The comparisons above show that the forms agree with each other; this pins the ranks
    // themselves. Nora has three calls, her lower-case one included. Otto and Peg have two each on
    // the same days, and 11:50 beats 0:20. Smith and Ida have one each, 12:05 against 11:59, as
    // Ida's calls of 1980 and 2079 do not count. Old Caller is outside the 240 days, which leaves
    // rank 6 empty.
    board.write("CALLERS.LOG", default_log(false));
    EXPECT_NE(run(board, topten({"c10", "240"})).output.find("----\r\n"
                                                              "1.           3    NORA VALE\r\n"
                                                              "2.           2    OTTO BRISK\r\n"
                                                              "3.           2    PEG LANTERN\r\n"
                                                              "\"4.           1    SMITH, JOHN\"\r\n"
                                                              "5.           1    IDA QUILL\r\n"
                                                              "6.     \r\n"),
              std::string::npos);
}

// Gives each bad format twice, through the environment and through TOPTEN.CFG. The reason is the
// same both times; what goes before it names the variable, or the file and its line.
TEST(ToptenLog, AFormatThatCannotBeReadIsRefusedAtStart)
{
    struct Case {
        std::string format;
        std::string error;
    };
    // The third format lacks a year as well as holding {YR}, and the expected error is the unknown
    // field: that is the message which leads the user to the slip.
    const Case cases[] = {
        {"{MM}/{DD}/{YY} {hh}:{mm}", "the format lacks the caller's name ({NAME})"},
        {"{MM}/{DD} {hh}:{mm} {NAME}", "the format lacks the year ({YYYY} or {YY})"},
        {"{MM}/{DD}/{YR} {NAME}", "the format has an unknown field {YR} (the fields are {YYYY} {YY} {MM} "
                                  "{M} {DD} {D} {MON} {hh} {h} {mm} {ss} {AP} {NAME} {*})"},
        {"{MM}/{DD}/{YY} {NAME", "the format has an unclosed brace: {NAME"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // Before the log is read: there is none here.
        Board board;
        Result result = run(board, topten({"c10", "240"}, {"TOPTEN_FORMAT=" + c.format}));
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.errors, "topten: TOPTEN_FORMAT=" + c.format + ": " + c.error + "\n");

        board.write("TOPTEN.CFG", "\r\nFORMAT = " + c.format + "\r\n");
        result = run(board, topten({"c10", "240"}));
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.errors, "topten: TOPTEN.CFG:2: FORMAT=" + c.format + ": " + c.error + "\n");
    }
}

// The literal "Logon:" is what separates calls from the Logoff lines, and {*} takes in whatever
// stands between the brackets, such as "node 2".
const std::string logon_format = "{MON} {D} {YYYY} {h}:{mm}{AP} Logon: {NAME} ({*})";
const std::string mixed_log =
    "Dec 20 2026 9:05a Logon: Nora Vale (node 2)\n"
    "Dec 20 2026 9:35a Logoff: Nora Vale (node 2)\n"
    "*** Dec 20 2026 event: nightly maintenance\n"
    "Dec 21 2026 8:00p Logon: Otto Brisk (node 1)\n"
    "Dec 32 2026 8:00p Logon: Otto Brisk (node 1)\n"
    "Dec 21 2026 8:10p Logoff: Otto Brisk (node 1)\n"
    "Dec 22 2026 7:00a Logon: Nora Vale (node 1)\n";

// Other events in the log: passed over with skip, reported by default; a
// call line with an impossible date is reported either way.
TEST(ToptenLog, OtherEventsAreSkippedOrReported)
{
    const std::string listing_start = "----------------------------------------\r\n"
                                      "1.           2    NORA VALE\r\n"
                                      "2.           1    OTTO BRISK\r\n"
                                      "3.     \r\n";
    const std::string mismatch = ": does not match the format " + logon_format + "\n";
    // The date is reported in the year-month-day order although the log writes "Dec 32 2026".
    const std::string bad_date = "CALLERS.LOG:5: not a date: 2026-12-32\n";
    struct Case {
        const char* what;
        std::vector<std::string> environment;
        std::string settings;  // TOPTEN.CFG
        std::string errors;
    };
    const Case cases[] = {
        {"skip", {"TOPTEN_FORMAT=" + logon_format, "TOPTEN_OTHER=skip"}, "", bad_date},
        {"report", {"TOPTEN_FORMAT=" + logon_format, "TOPTEN_OTHER=report"}, "",
         "CALLERS.LOG:2" + mismatch + "CALLERS.LOG:3" + mismatch + bad_date + "CALLERS.LOG:6" + mismatch},
        {"report by default", {"TOPTEN_FORMAT=" + logon_format}, "",
         "CALLERS.LOG:2" + mismatch + "CALLERS.LOG:3" + mismatch + bad_date + "CALLERS.LOG:6" + mismatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Board board;
        board.write("CALLERS.LOG", mixed_log);
        if (!c.settings.empty())
            board.write("TOPTEN.CFG", c.settings);
        Result result = run(board, topten({"c3", "10"}, c.environment));
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.errors, c.errors);
        EXPECT_NE(result.output.find(listing_start), std::string::npos) << result.output;
    }
    // The default form's other lines: those whose first field is no date.
    Board board;
    board.write("CALLERS.LOG", "2026-12-20 Nora Vale\n*** restarted\n2026-12-32 Otto\n12/20/2026 Otto\n");
    Result skipped = run(board, topten({"c1", "10"}, {"TOPTEN_OTHER=skip"}));
    EXPECT_EQ(skipped.status, 0);
    EXPECT_EQ(skipped.errors, "CALLERS.LOG:3: not a date (YYYY-MM-DD): 2026-12-32\n");
}

// A bad setting stops the run with nothing on standard output, so that a misspelt value cannot
// quietly leave the default in force.
TEST(ToptenLog, SettingsThatAreNoneAreRefused)
{
    struct Case {
        std::vector<std::string> environment;
        std::string settings;
        std::string error;
    };
    const Case cases[] = {
        {{"TOPTEN_OTHER=ignore"}, "", "topten: TOPTEN_OTHER=ignore: neither skip nor report\n"},
        {{"TOPTEN_EMPTY=yes"}, "", "topten: TOPTEN_EMPTY=yes: neither allow nor fail\n"},
        {{}, "OTHER=skip\n  Empty = sometimes \n", "topten: TOPTEN.CFG:2: Empty=sometimes: neither allow nor fail\n"},
        {{}, "# the board's settings\nFORMAT={YYYY}-{MM}-{DD} {NAME}\nDAYS=30\n",
         "topten: TOPTEN.CFG:3: not a setting (FORMAT=, OTHER= or EMPTY=): DAYS=30\n"},
        {{}, "skip\n", "topten: TOPTEN.CFG:1: not a setting (FORMAT=, OTHER= or EMPTY=): skip\n"},
        {{}, "OTHER=skip\n" + std::string(1100, ' ') + "\n", "topten: TOPTEN.CFG:2: line longer than 1024 bytes\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        Board board;
        // The log holds a good call within the period, so the setting is the one thing that can
        // make the run fail.
        board.write("CALLERS.LOG", "2026-12-21 Nora Vale\n");
        if (!c.settings.empty())
            board.write("TOPTEN.CFG", c.settings);
        Result result = run(board, topten({"c10", "240"}, c.environment));
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.errors, c.error);
    }
}

// A TOPTEN.CFG that is there but cannot be read is a failure (where it is
// looked for: the shared table of lister cases).
TEST(ToptenLog, ASettingsFileThatCannotBeReadIsAFailure)
{
    // The superuser can read a file whatever its mode, so the refusal can be brought about only by
    // running as an ordinary user.
    if (!can_run_unprivileged())
        GTEST_SKIP() << "no ordinary user to run as";
    Board board;
    board.write("CALLERS.LOG", "2026-12-21 Nora Vale\n");
    // Mode 0 denies reading to the file's owner too. The log is in the default form on purpose: a
    // run that treated the unreadable file as absent would rank it and end with 0, which the
    // checks below would catch.
    board.write("TOPTEN.CFG", "FORMAT={DD}.{MM}.{YYYY} {NAME}\n", 0);
    Options options = topten({"c10", "240"});
    options.unprivileged = true;
    Result result = run(board, options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, "topten: cannot read TOPTEN.CFG: Permission denied\n");
}

// A log in a form topten was not told of: ten lines reported, then one
// that says how many more and where (thousands of them: the shared table
// of lister cases).
TEST(ToptenLog, TenUnreadableLinesThenASummary)
{
    struct Case {
        int unreadable;
        std::string summary;
    };
    // The two sides of the limit: with 11 the summary speaks of one more line, in the singular,
    // and with 10 there is nothing left to sum up.
    const Case cases[] = {
        {11, "CALLERS.LOG: one more line cannot be read: line 11\n"},
        {10, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unreadable);
        std::string log;
        std::string reported;
        for (int i = 1; i <= c.unreadable; ++i) {
            log += "12/01/26 10:00 Caller " + std::to_string(i) + "\r\n";
            if (i <= 10)
                reported += "CALLERS.LOG:" + std::to_string(i) + ": not a date (YYYY-MM-DD): 12/01/26\n";
        }
        // A readable call after the bad lines shows that reading goes on past the tenth report. It
        // also keeps the run from failing for want of a call in the period.
        log += "2026-12-01 10:00 Nora Vale\r\n";
        Board board;
        board.write("CALLERS.LOG", log);
        Result result = run(board, topten({"c1", "240"}));
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.errors, reported + c.summary);
        EXPECT_NE(result.output.find("1.           1    NORA VALE\r\n"), std::string::npos);

        // Passed over without a word as other lines.
        result = run(board, topten({"c1", "240"}, {"TOPTEN_OTHER=skip"}));
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.errors, "");
    }
    // Every kind of unreadable line counts, the long ones too; what a 0x1A
    // leaves out is said after the summary.
    std::string log;
    for (int i = 0; i < 4; ++i)
        log += "2026-12-01 25:00 X\n2026-12-01\n" + std::string(1100, 'x') + "\n";
    Board board;
    board.write("CALLERS.LOG", log + "2026-12-21 Nora\n2026-12-21 A\x01\n\x1A" "2026-12-21 Otto\n");
    Result result = run(board, topten({"c1", "240"}));
    EXPECT_EQ(result.status, 0);
    // Compares from the tenth report to the end, so nothing may follow the end-of-file message. If
    // the tenth report were absent, find would give npos and substr would throw, which also fails
    // the test.
    EXPECT_EQ(result.errors.substr(result.errors.find("CALLERS.LOG:10:")),
              "CALLERS.LOG:10: not a time (HH:MM or HH:MM:SS): 25:00\n"
              "CALLERS.LOG: 3 more lines cannot be read, from line 11 to line 14\n"
              "CALLERS.LOG:15: reading stopped at an end-of-file mark (0x1A); what follows it is left out\n");
}

// No call in the period: the log was not written lately (the board's
// software stopped logging, or logs elsewhere), and a bulletin of empty
// ranks would replace the last good one. TOPTEN_EMPTY=allow gives it.
TEST(ToptenLog, AStaleLogIsAFailureUnlessEmptyRanksAreAllowed)
{
    struct Case {
        const char* what;
        std::string log;
        std::string days;
        std::string error;
    };
    // Today is 2026-12-22 and counts as a day of the period: 7 days begin on 12-16, 240 days on
    // 2026-04-27. The latest call is found by date and not by place, as the first log has it on
    // its middle line. Calls after today do not count, yet they are named as the latest, which
    // points to a wrong clock. A period too long for the calendar is given without its first day.
    const Case cases[] = {
        {"a year old", "2025-12-01 Nora Vale\n2025-12-20 10:00 Otto Brisk\n2025-11-01 Peg\n", "240",
         "topten: CALLERS.LOG holds no call in the last 240 days (2026-04-27 to 2026-12-22); its latest call "
         "is dated 2025-12-20\n"},
        {"a day before the period", "2026-12-14 Nora Vale\n", "7",
         "topten: CALLERS.LOG holds no call in the last 7 days (2026-12-16 to 2026-12-22); its latest call is "
         "dated 2026-12-14\n"},
        {"only after today, as with a clock set wrong", "2027-12-21 Nora Vale\n", "1",
         "topten: CALLERS.LOG holds no call in the last 1 day (2026-12-22 to 2026-12-22); its latest call is "
         "dated 2027-12-21\n"},
        {"only after today, the whole log", "2027-12-21 Nora Vale\n", "0",
         "topten: CALLERS.LOG holds no call up to 2026-12-22; its latest call is dated 2027-12-21\n"},
        {"none at all", "\r\n", "30",
         "topten: CALLERS.LOG holds no call in the last 30 days (2026-11-23 to 2026-12-22); it holds no call at "
         "all\n"},
        {"none at all, the whole log", "", "0", "topten: CALLERS.LOG holds no call\n"},
        {"a period longer than the calendar", "2026-12-23 Nora\n", "999999999",
         "topten: CALLERS.LOG holds no call in the last 999999999 days (up to 2026-12-22); its latest call is "
         "dated 2026-12-23\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Board board;
        board.write("CALLERS.LOG", c.log);
        Result result = run(board, topten({"c2", c.days}));
        EXPECT_EQ(result.status, 1);
        // Standard output must stay empty on failure, since whoever takes it for the listing would
        // otherwise publish ranks without callers.
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.errors, c.error);

        // The whole listing is compared, heading included, and zero days has a heading of its own.
        // Both ranks are printed without a count or name.
        std::string empty_ranks = "Top 2 callers of the board\r\n" +
                                  std::string(c.days == "0" ? "All calls on record" : "Last " + c.days + " days") +
                                  "\r\nMade 2026-12-22 00:00\r\n----------------------------------------\r\n"
                                  "1.     \r\n2.     \r\n";
        // The value is accepted in either case of letters.
        for (const char* allowed : {"TOPTEN_EMPTY=allow", "TOPTEN_EMPTY=ALLOW"}) {
            result = run(board, topten({"c2", c.days}, {allowed}));
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(result.output, empty_ranks);
            EXPECT_EQ(result.errors, "");
        }
        // The same permission from the settings file, with nothing in the environment. The file
        // stays in place for the run after it, where TOPTEN_EMPTY=fail must win over it.
        board.write("TOPTEN.CFG", "EMPTY=allow\n");
        result = run(board, topten({"c2", c.days}));
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.output, empty_ranks);
        result = run(board, topten({"c2", c.days}, {"TOPTEN_EMPTY=fail"}));
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.errors, c.error);
    }
}

// A tab in a name is a blank, in names shorter and longer than eight
// bytes: the caller is the same caller, and the bulletin keeps its columns.
TEST(ToptenLog, ATabInANameIsABlank)
{
    Board board;
    // A tab counts as one blank and runs of blanks are not shortened: "Nora", tab, blank, tab,
    // "Vale" becomes a name with three blanks, a different caller from NORA VALE, whose two calls
    // come from the lines with one tab and one blank. Tabs at either end of a name are dropped.
    board.write("CALLERS.LOG",
                "2026-12-20 10:00 A\tB\n"
                "2026-12-21 a b\n"
                "2026-12-20 nora\tvale\n"
                "2026-12-21 Nora Vale\n"
                "2026-12-21 \tNora\t \tVale\t\n"
                "2026-12-21 Otto\t\tBrisk the Third\n"
                // Outside the period, and read all the same.
                "2026-01-05 Nora\tVale of the Mud Flats\n");
    // The excluded name is written with a tab and in small letters, and must keep out both "A",
    // tab, "B" and "a b". Otherwise that caller would have two calls and a place in the listing.
    board.write("TOPTEN.EXC", "a\tb\n");
    Result result = run(board, topten({"c3", "10"}));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors, "");
    EXPECT_NE(result.output.find("----\r\n"
                                 "1.           2    NORA VALE\r\n"
                                 "2.           1    NORA   VALE\r\n"
                                 "3.           1    OTTO  BRISK THE THIRD\r\n"),
              std::string::npos)
        << result.output;

    Board night;
    // The second half runs rostrum with the real topten as its lister, handing on the arguments it
    // was called with, to follow a name with a tab all the way into the bulletin.
    night.lister("exec '" + std::string(TOPTEN_PROGRAM) + "' \"$@\"");
    night.write("CALLERS.LOG", "2026-12-20 Ann\tLee\n2026-12-21 Otto\tBrisk Longname\n");
    Options options;
    // Fixes today's date for the lister; by the real clock, the two calls would fall in or out of
    // the period depending on the day the test is run.
    options.environment = {"TOPTEN_TODAY=2026-12-22"};
    result = run(night, options);
    EXPECT_EQ(result.status, 0) << result.output;
    std::string bulletin = night.read("TOPTEN.TXT");
    EXPECT_EQ(bulletin.find('\t'), std::string::npos);
    EXPECT_NE(bulletin.find("\\cy      1    OTTO BRISK LONGNAME\\rd"), std::string::npos) << bulletin;
    // The shorter name is filled up with blanks before its closing mark, so the column ends where
    // it does for the longer one. A tab counted as one byte but shown as several would break that.
    EXPECT_NE(bulletin.find("\\cy      1    ANN LEE            \\rd"), std::string::npos) << bulletin;
}

TEST(ToptenLog, TheHelpNamesTheFormsSettings)
{
    Board board;
    Result result = run(board, topten({"--help"}));
    EXPECT_EQ(result.status, 0);
    // Looks for the names and not the wording, so the help text can be rephrased as long as these
    // stay in it. No log is written on this board: help must not need one.
    for (const char* named : {"TOPTEN_FORMAT", "{MM}/{DD}/{YY} {hh}:{mm} {NAME}", "TOPTEN_OTHER=skip",
                              "TOPTEN_EMPTY=allow", "TOPTEN.CFG", "FORMAT=", "OTHER=", "EMPTY="})
        EXPECT_NE(result.output.find(named), std::string::npos) << named;
}

// The nightly recipe with the real lister over a stale log: rostrum finds
// no listing, and the published bulletin stays.
TEST(ToptenLog, TheNightWithAStaleLogKeepsThePublishedBulletin)
{
    Board board;
    ASSERT_EQ(symlink(ROSTRUM_PROGRAM, (board.bin() + "/rostrum").c_str()), 0);
    ASSERT_EQ(symlink(TOPTEN_PROGRAM, (board.bin() + "/topten").c_str()), 0);
    ASSERT_EQ(mkdir((board.directory() + "/../bulletins").c_str(), 0755), 0);
    const std::string last_good = "last night's good bulletin\r\n";
    board.write("../bulletins/TOPTEN.TXT", last_good);
    board.write("CALLERS.LOG", "2025-12-20 Nora Vale\n");
    Options options;
    options.program = NIGHTLY_SCRIPT;
    // The script gets the board's directory and, apart from it, the directory it publishes to.
    // Keeping the two separate lets the last check see whether a failed night touched what was
    // published.
    options.arguments = {board.directory(), board.directory() + "/../bulletins", "mud_flats_bbs"};
    options.environment = {"TOPTEN_TODAY=2026-12-22"};
    Result result = run(board, options);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find("rostrum failed (exit status 1); the published bulletin stays as it was"),
              std::string::npos)
        << result.output;
    // The lister's own reason must come through rostrum and the script on the error output;
    // without it the operator would learn that the night failed but not that the log is stale.
    EXPECT_NE(result.errors.find("topten: CALLERS.LOG holds no call in the last 240 days (2026-04-27 to "
                                 "2026-12-22); its latest call is dated 2025-12-20\n"),
              std::string::npos)
        << result.errors;
    EXPECT_EQ(board.read("../bulletins/TOPTEN.TXT"), last_good);
}

}  // namespace
}  // namespace rostrum::e2e
