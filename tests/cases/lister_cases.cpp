#include "cases/lister_cases.h"

#include "app/version.h"

namespace rostrum::cases {

namespace {

const std::string log_text =
    "2026-12-22 01:10 nora vale\n"
    "2026-12-21 NORA VALE\n"
    "2026-12-20 23:00:01 Otto Brisk\n"
    "2026-12-20 23:00:02 Sysop\n"
    "2026-12-20 23:00:03 sysop\n"
    "not a call at all\n"
    "2026-04-26 Peg Lantern\n"  // 240 days before the 22nd: out of the period
    "2026-04-27 Peg Lantern\n"  // the first of the last 240 days
    "2026-12-23 Future Caller\n"
    "\n";

const std::string usage =
    "topten: usage: topten c<N> <DAYS>  (N callers, 1 to 99; the last DAYS days, 0 for all)\n";

const std::string stopped = ": reading stopped at an end-of-file mark (0x1A); what follows it is left out\n";

// A log as a DOS board keeps it: CR LF, code page 437 names in any case,
// the last block padded after its 0x1A.
std::string dos_board_log()
{
    std::string log;
    for (int day = 1; day <= 20; ++day) {
        std::string date = std::string("2026-12-") + (day < 10 ? "0" : "") + std::to_string(day);
        log += date + " 10:00 J\x81rgen M\x81ller\r\n";
        if (day % 2 == 0)
            log += date + " 11:00 J\x9Argen M\x9Aller\r\n";
        if (day % 3 == 0)
            log += date + " 12:00 Fran\x87oise Ren\x82\r\n";
        if (day % 4 == 0)
            log += date + " 13:00 \"Ace\" Rimmer\r\n";
    }
    return log + "\x1A" + std::string(300, '\x1A');
}

// Lines across the DOS program's 16 KiB reading blocks and Linux's 64
// KiB, and one line far longer than either.
std::string long_log()
{
    std::string log;
    for (int i = 0; log.size() < 70000; ++i)
        log += "2026-12-20 Peg L.\n";
    log += "2026-12-21 Nora Vale\r\n" + std::string(70000, 'x') + "\n2026-12-21 Nora Vale\r\n2026-12-22 Otto";
    return log;
}

// Names as long as a line allows, each a caller of its own, and the first
// twice: TOPTEN.COM's heap holds their listing too.
std::string long_names_log()
{
    std::string log;
    for (int n = 0; n < 12; ++n) {
        std::string name = "Caller " + std::to_string(1000 + n) + " ";
        name.resize(1000, 'x');
        log += "2026-12-20 " + name + "\r\n";
        if (n == 0)
            log += "2026-12-21 " + name + "\r\n";
    }
    return log;
}

const std::string dotted_settings = "FORMAT={DD}.{MM}.{YYYY} {NAME}\r\n";
const std::string slashed_settings = "FORMAT={MM}/{DD}/{YYYY} {NAME}\r\n";
// Nora's two calls read with dots, Otto's one with slashes.
const std::string dots_and_slashes = "20.12.2026 Nora Vale\r\n21.12.2026 Nora Vale\r\n12/20/2026 Otto\r\n";

// A board's log of logons amid its other events, the month in any case,
// two blanks before a one-digit day; one logon on a day no month has.
const std::string logon_format = "{MON} {D} {YYYY} {h}:{mm}{AP} Logon: {NAME} ({*})";
const std::string logons =
    "Dec  1 2026 9:05a Logon: Nora Vale (node 2)\r\n"
    "Dec  1 2026 9:35a Logoff: Nora Vale (node 2)\r\n"
    "*** Dec 20 2026 event: nightly maintenance\r\n"
    "Dec 20 2026 11:59p Logon: Otto Brisk (node 1)\r\n"
    "Dec 32 2026 8:00p Logon: Otto Brisk (node 1)\r\n"
    "dec 21 2026 12:01a Logon: Peg Lantern (node 3)\r\n"
    "DEC 21 2026 12:01A Logon: Peg Lantern (node 1)\r\n"
    "Dec 22 2026 7:00a Logon: nora vale (node 1)\r\n";

// A log in a form topten was not told of: 3,000 lines, then one call.
std::string unreadable_log()
{
    std::string log;
    for (int i = 1; i <= 3000; ++i)
        log += "12/01/26 10:00 Caller " + std::to_string(i) + "\r\n";
    return log + "2026-12-01 10:00 Nora Vale\r\n";
}

std::string ten_reports()
{
    std::string reports;
    for (int i = 1; i <= 10; ++i)
        reports += "CALLERS.LOG:" + std::to_string(i) + ": not a date (YYYY-MM-DD): 12/01/26\n";
    return reports;
}

}  // namespace

const std::string& short_log()
{
    return log_text;
}

const std::vector<ListerCase>& lister_cases()
{
    static const std::vector<ListerCase> cases = {
        {"RanksTheLogsCallers", {"c4", "240"}, {}, {{"CALLERS.LOG", log_text}, {"TOPTEN.EXC", "  SYSOP \r\n\r\n"}}, 0,
         "CALLERS.LOG:6: not a date (YYYY-MM-DD): not\n",
         "Top 4 callers of the board\r\nLast 240 days\r\nMade 2026-12-22 00:00\r\n"
         "----------------------------------------\r\n"
         "1.           2    NORA VALE\r\n2.           1    OTTO BRISK\r\n3.           1    PEG LANTERN\r\n4.     \r\n"},
        {"TheWholeLogAndTheSettings", {"c2", "0"}, {"TOPTEN_LOG=../calls.txt", "TOPTEN_EXCLUDE=../nobody.exc"},
         {{"../calls.txt", log_text}, {"../nobody.exc", ""}}, 0, "../calls.txt:6: not a date (YYYY-MM-DD): not\n",
         "All calls on record\r\nMade 2026-12-22 00:00\r\n----------------------------------------\r\n"
         "1.           2    NORA VALE\r\n2.           2    SYSOP\r\n"},
        {"TheExclusionFileBesideTheLog", {"c1", "10"}, {"TOPTEN_LOG=../CALLERS.LOG"},
         {{"../CALLERS.LOG", "2026-12-20 Sysop\n2026-12-21 Sysop\n2026-12-21 Sysop\n2026-12-21 Nora Vale\n"},
          {"../TOPTEN.EXC", "sysop\r\n"}},
         0, "", "----\r\n1.           1    NORA VALE\r\n"},
        {"TheExclusionFileHereFirst", {"c1", "10"}, {"TOPTEN_LOG=../CALLERS.LOG"},
         {{"../CALLERS.LOG", "2026-12-20 Sysop\n2026-12-21 Sysop\n2026-12-21 Otto\n2026-12-21 Otto\n"},
          {"../TOPTEN.EXC", "sysop\r\n"}, {"TOPTEN.EXC", "Otto\r\n"}},
         0, "", "----\r\n1.           2    SYSOP\r\n"},
        {"AMissingLog", {"c10", "240"}, {}, {}, 1, "topten: cannot read CALLERS.LOG: No such file or directory\n", ""},
        {"AMissingNamedExclusionFile", {"c10", "240"}, {"TOPTEN_EXCLUDE=NONE.EXC"}, {{"CALLERS.LOG", log_text}}, 1,
         "topten: cannot read NONE.EXC: No such file or directory\n", ""},
        {"NoCallersAsked", {"c0", "240"}, {}, {{"CALLERS.LOG", log_text}}, 1, usage, ""},
        {"TooManyCallersAsked", {"c100", "240"}, {}, {{"CALLERS.LOG", log_text}}, 1, usage, ""},
        {"NoDays", {"c10"}, {}, {{"CALLERS.LOG", log_text}}, 1, usage, ""},
        {"ADayCountTooLong", {"c10", "0000000030"}, {}, {{"CALLERS.LOG", log_text}}, 1, usage, ""},
        {"TodayNotADate", {"c10", "240"}, {"TOPTEN_TODAY=2026-13-01"}, {{"CALLERS.LOG", log_text}}, 1,
         "topten: TOPTEN_TODAY is not a date (YYYY-MM-DD): 2026-13-01\n", ""},
        {"TiesGoToTheLatestCall", {"c2", "30"}, {},
         {{"CALLERS.LOG", "2026-12-05 DOT\n2026-12-01 DOT\n2026-12-01 ABE\n2026-12-04 ABE\n"}}, 0, "",
         "----\r\n1.           2    DOT\r\n2.           2    ABE\r\n"},
        {"AnEndOfFileMarkEndsTheLog", {"c3", "10"}, {},
         {{"CALLERS.LOG",
           "2026-12-21 Nora Vale\r\n2026-12-21 Otto Brisk\x1A" "2026-12-21 Nora Vale\r\ngarbage \x01\x02\r\n"},
          {"TOPTEN.EXC", "Sysop\r\n\x1A" "Otto Brisk\r\n"}},
         0, "TOPTEN.EXC:2" + stopped + "CALLERS.LOG:2" + stopped,
         "----\r\n1.           1    NORA VALE\r\n2.           1    OTTO BRISK\r\n3.     \r\n"},
        {"ControlBytesInAReportAreShownEscaped", {"c1", "10"}, {},
         {{"CALLERS.LOG", "\x1B]0;owned\x07 Nora\n2026-12-21 1\x1B:00 Nora\n2026-12-21 Nora\x1B[2J\n2026-12-21 Otto\n"
                          "\x9B" "2J\x9D" "0;owned\x9C Nora\n"}},
         0,
         "CALLERS.LOG:1: not a date (YYYY-MM-DD): \\x1B]0;owned\\x07\n"
         "CALLERS.LOG:2: not a time (HH:MM or HH:MM:SS): 1\\x1B:00\n"
         "CALLERS.LOG:3: control character in the caller name\n"
         "CALLERS.LOG:5: not a date (YYYY-MM-DD): \\x9B2J\\x9D0;owned\\x9C\n",
         "1.           1    OTTO\r\n"},
        {"ALogWithoutASingleCall", {"c10", "240"}, {}, {{"CALLERS.LOG", "\r\n\x1A"}}, 1,
         "topten: CALLERS.LOG holds no call in the last 240 days (2026-04-27 to 2026-12-22); "
         "it holds no call at all\n",
         ""},
        {"ADosBoardsLog", {"c10", "240"}, {}, {{"CALLERS.LOG", dos_board_log()}}, 0, "",
         "1.          30    J\x9ARGEN M\x9ALLER\r\n2.           6    FRAN\x80OISE REN\x90\r\n"
         "3.           5    'ACE' RIMMER\r\n"},
        {"LinesAcrossTheReadingBlocks", {"c3", "10"}, {}, {{"CALLERS.LOG", long_log()}}, 0,
         "CALLERS.LOG:3891: line longer than 1024 bytes\n",
         "1.        3889    PEG L.\r\n2.           2    NORA VALE\r\n3.           1    OTTO\r\n"},
        {"NamesAsLongAsALineAllows", {"c10", "0"}, {}, {{"CALLERS.LOG", long_names_log()}}, 0, "",
         "----\r\n1.           2    CALLER 1000 " + std::string(988, 'X') + "\r\n2.           1    CALLER 1001 "},
        {"TheVersion", {"--version"}, {}, {}, 0, "", "topten " ROSTRUM_VERSION "\n"},
        // The board's own log, in a form declared in TOPTEN_FORMAT or
        // TOPTEN.CFG. Two-digit years: 80 is 1980, 79 is 2079 (after today).
        {"AMonthDayAndTwoDigitYearForm", {"c3", "0"}, {"TOPTEN_FORMAT={MM}/{DD}/{YY} {hh}:{mm} {NAME}"},
         {{"CALLERS.LOG", "12/01/26 10:00 Nora Vale\r\n12/20/26 00:30 nora vale\r\n12/21/80 09:00 Otto Brisk\r\n"
                          "12/21/79 09:00 Ida Quill\r\n"}},
         0, "",
         "All calls on record\r\nMade 2026-12-22 00:00\r\n----------------------------------------\r\n"
         "1.           2    NORA VALE\r\n2.           1    OTTO BRISK\r\n3.     \r\n"},
        // Peg's call a second after Otto's ranks first.
        {"ADayMonthYearFormWithSeconds", {"c3", "30"}, {"TOPTEN_FORMAT={DD}.{MM}.{YYYY} {hh}:{mm}:{ss} {NAME}"},
         {{"CALLERS.LOG", "01.12.2026 22:14:05 Nora Vale\r\n20.12.2026 22:14:05 Otto Brisk\r\n"
                          "20.12.2026 22:14:06 Peg Lantern\r\n21.12.2026 08:00:00 Nora Vale\r\n"}},
         0, "",
         "----\r\n1.           2    NORA VALE\r\n2.           1    PEG LANTERN\r\n3.           1    OTTO BRISK\r\n"},
        // 12:05pm is after 11:59am, 12:30am the first half hour of the day.
        {"AQuotedNameAndATwelveHourClock", {"c4", "30"}, {"TOPTEN_FORMAT=\"{NAME}\",{MM}-{DD}-{YYYY},{h}:{mm}{AP}"},
         {{"CALLERS.LOG", "\"Vale, Nora\",12-01-2026,10:00pm\r\n\"Otto\",12-20-2026,12:05pm\r\n"
                          "\"Peg\",12-20-2026,11:59am\r\n\"Ida\",12-20-2026,12:30am\r\n"
                          "\"Vale, Nora\",12-02-2026,9:00AM\r\n"}},
         0, "",
         "----\r\n\"1.           2    VALE, NORA\"\r\n2.           1    OTTO\r\n3.           1    PEG\r\n"
         "4.           1    IDA\r\n"},
        // The logons among the board's other events, passed over; the
        // format and OTHER= in TOPTEN.CFG in the current directory (its
        // names and values in any case), the environment winning over it.
        {"LogonsAmidOtherEventsFromTheSettingsFileHere", {"c4", "30"}, {},
         {{"CALLERS.LOG", logons},
          {"TOPTEN.CFG", "; how the board writes its log\r\nFORMAT=" + logon_format + "\r\nOTHER=SKIP\r\n"}},
         0, "CALLERS.LOG:5: not a date: 2026-12-32\n",
         "----\r\n1.           2    NORA VALE\r\n2.           2    PEG LANTERN\r\n3.           1    OTTO BRISK\r\n"
         "4.     \r\n"},
        {"OtherEventsReportedWhenTheEnvironmentSaysSo", {"c4", "30"}, {"TOPTEN_OTHER=report"},
         {{"CALLERS.LOG", logons}, {"TOPTEN.CFG", "OTHER=skip\r\nformat=" + logon_format + "\r\n"}},
         0,
         "CALLERS.LOG:2: does not match the format " + logon_format + "\n"
         "CALLERS.LOG:3: does not match the format " + logon_format + "\n"
         "CALLERS.LOG:5: not a date: 2026-12-32\n",
         "----\r\n1.           2    NORA VALE\r\n2.           2    PEG LANTERN\r\n3.           1    OTTO BRISK\r\n"
         "4.     \r\n"},
        // TOPTEN.CFG beside the log first, else in the current directory.
        {"TheSettingsFileBesideTheLog", {"c1", "10"}, {"TOPTEN_LOG=../CALLERS.LOG", "TOPTEN_OTHER=skip"},
         {{"../CALLERS.LOG", dots_and_slashes}, {"../TOPTEN.CFG", dotted_settings}}, 0, "",
         "----\r\n1.           2    NORA VALE\r\n"},
        {"TheSettingsFileInTheCurrentDirectory", {"c1", "10"}, {"TOPTEN_LOG=../CALLERS.LOG", "TOPTEN_OTHER=skip"},
         {{"../CALLERS.LOG", dots_and_slashes}, {"TOPTEN.CFG", dotted_settings}}, 0, "",
         "----\r\n1.           2    NORA VALE\r\n"},
        {"TheSettingsFileBesideTheLogBeforeTheCurrentDirectorys", {"c1", "10"},
         {"TOPTEN_LOG=../CALLERS.LOG", "TOPTEN_OTHER=skip"},
         {{"../CALLERS.LOG", dots_and_slashes}, {"../TOPTEN.CFG", dotted_settings}, {"TOPTEN.CFG", slashed_settings}},
         0, "", "----\r\n1.           2    NORA VALE\r\n"},
        {"TheCurrentDirectorysSettingsFileWhenNoneIsBesideTheLog", {"c1", "10"},
         {"TOPTEN_LOG=../CALLERS.LOG", "TOPTEN_OTHER=skip"},
         {{"../CALLERS.LOG", dots_and_slashes}, {"TOPTEN.CFG", slashed_settings}}, 0, "",
         "----\r\n1.           1    OTTO\r\n"},
        {"AFormatWithoutADayIsRefused", {"c10", "240"}, {"TOPTEN_FORMAT={MM}/{YY} {hh}:{mm} {NAME}"},
         {{"CALLERS.LOG", "12/26 10:00 Nora Vale\r\n"}}, 1,
         "topten: TOPTEN_FORMAT={MM}/{YY} {hh}:{mm} {NAME}: the format lacks the day ({DD} or {D})\n", ""},
        {"AFormatInTheSettingsFileWithAnUnknownFieldIsRefused", {"c10", "240"}, {},
         {{"CALLERS.LOG", "12/01/26 10:00 Nora Vale\r\n"},
          {"TOPTEN.CFG", "OTHER=skip\r\nFORMAT={MM}/{DD}/{YY} {HH}:{MM} {NAME}\r\n"}},
         1,
         "topten: TOPTEN.CFG:2: FORMAT={MM}/{DD}/{YY} {HH}:{MM} {NAME}: the format has an unknown field {HH} (the "
         "fields are {YYYY} {YY} {MM} {M} {DD} {D} {MON} {hh} {h} {mm} {ss} {AP} {NAME} {*})\n",
         ""},
        // Ten unreadable lines reported, then one line for the rest.
        {"ThousandsOfUnreadableLinesGiveTenReportsAndASummary", {"c1", "240"}, {}, {{"CALLERS.LOG", unreadable_log()}},
         0, ten_reports() + "CALLERS.LOG: 2990 more lines cannot be read, from line 11 to line 3000\n",
         "----\r\n1.           1    NORA VALE\r\n"},
        {"ThousandsOfOtherLinesPassedOver", {"c1", "240"}, {"TOPTEN_OTHER=skip"}, {{"CALLERS.LOG", unreadable_log()}},
         0, "", "----\r\n1.           1    NORA VALE\r\n"},
        // No call in the period: no listing, so that the night keeps the
        // last good bulletin, unless empty ranks are allowed.
        {"AStaleLog", {"c3", "240"}, {},
         {{"CALLERS.LOG", "2025-11-30 Nora Vale\r\n2025-12-01 22:00 Otto Brisk\r\n\x1A"}}, 1,
         "topten: CALLERS.LOG holds no call in the last 240 days (2026-04-27 to 2026-12-22); its latest call is "
         "dated 2025-12-01\n",
         ""},
        {"AStaleLogWithEmptyRanksAllowed", {"c3", "240"}, {"TOPTEN_EMPTY=allow"},
         {{"CALLERS.LOG", "2025-11-30 Nora Vale\r\n2025-12-01 22:00 Otto Brisk\r\n\x1A"}}, 0, "",
         "Top 3 callers of the board\r\nLast 240 days\r\nMade 2026-12-22 00:00\r\n"
         "----------------------------------------\r\n1.     \r\n2.     \r\n3.     \r\n"},
    };
    return cases;
}

std::vector<std::string> lister_environment(const ListerCase& lister_case)
{
    std::vector<std::string> environment = lister_case.environment;
    bool today_given = false;
    for (const std::string& setting : environment)
        today_given = today_given || setting.starts_with("TOPTEN_TODAY=");
    if (!today_given)
        environment.push_back("TOPTEN_TODAY=2026-12-22");
    return environment;
}

void PrintTo(const ListerCase& lister_case, std::ostream* out)
{
    *out << lister_case.name;
}

}  // namespace rostrum::cases
