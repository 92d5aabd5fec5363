// The lister, on its own and as the run calls it.
#include <gtest/gtest.h>

#include <string>

#include "app/version.h"
#include "cases/lister_cases.h"
#include "harness.h"
#include "topten_options.h"

namespace rostrum::e2e {
namespace {

// Runs the topten program in Board directories and compares its exit status, standard output and
// standard error with the expected text. A test writes a log and perhaps an exclusion file, builds
// the Options with arguments and environment settings, and checks the Result that run() gives
// back. The log shared here has a malformed sixth line, so a good run over it still reports that
// line on standard error. Two tests install the program as rostrum's lister instead and look at
// what rostrum makes of it. Nothing passes from one test to the next: they build their own boards,
// and the shared log is not changed.
const std::string& log_text = cases::short_log();

// Fixes the listing byte for byte: three header lines, a rule, then a row for each rank asked for.
// The count is right-aligned in the 12 columns after "1.", so Nora's row has 11 blanks and a 2; a
// rank without a caller keeps its number and five blanks. The malformed line costs a diagnostic,
// not the run: the status stays 0.
TEST(Topten, RanksTheLogsCallers)
{
    Board board;
    board.write("CALLERS.LOG", log_text);
    // The blanks around the name and the empty line after it must not stop the exclusion from
    // matching: were the sysop ranked, rank 4 would not be blank.
    board.write("TOPTEN.EXC", "  SYSOP \r\n\r\n");
    Result result = run(board, topten({"c4", "240"}));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output,
              "Top 4 callers of the board\r\n"
              "Last 240 days\r\n"
              "Made 2026-12-22 00:00\r\n"
              "----------------------------------------\r\n"
              "1.           2    NORA VALE\r\n"
              "2.           1    OTTO BRISK\r\n"
              "3.           1    PEG LANTERN\r\n"
              "4.     \r\n");
    EXPECT_EQ(result.errors, "CALLERS.LOG:6: not a date (YYYY-MM-DD): not\n");
}

TEST(Topten, TheWholeLogAndTheSettings)
{
    Board board;
    board.write("../calls.txt", log_text);
    board.write("../nobody.exc", "");
    // The empty exclusion file takes the place of TOPTEN.EXC, so nobody is left out, and 0 days
    // lifts the limit on age. The diagnostic below names the log by the path as it was set, not as
    // CALLERS.LOG.
    Result result = run(board, topten({"c2", "0"}, {"TOPTEN_LOG=../calls.txt", "TOPTEN_EXCLUDE=../nobody.exc"}));
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.output.find("All calls on record\r\n"), std::string::npos);
    // Peg's two calls count now, and the sysop is not left out; the
    // sysop's last call is the more recent.
    EXPECT_NE(result.output.find("1.           2    NORA VALE\r\n2.           2    SYSOP\r\n"),
              std::string::npos)
        << result.output;
    EXPECT_EQ(result.errors, "../calls.txt:6: not a date (YYYY-MM-DD): not\n");
}

// The boards here hold no log, yet bad arguments must bring the usage line and not "cannot read
// CALLERS.LOG", so the arguments have to be checked before the log is opened.
TEST(Topten, RefusesWithOneLineAndNoListing)
{
    struct Case {
        Options options;
        std::string error;
    };
    const std::string usage =
        "topten: usage: topten c<N> <DAYS>  (N callers, 1 to 99; the last DAYS days, 0 for all)\n";
    // The counts sit just past the limits: c0 and c100 on either side of 1 to 99, and "0000000030"
    // with ten digits where nine are accepted, though its value is a mere 30. The pair "10" and
    // "-1" is wrong twice, with no c and with a sign.
    const Case cases[] = {
        {topten({"c10", "240"}), "topten: cannot read CALLERS.LOG: No such file or directory\n"},
        {topten({"c10", "240"}, {"TOPTEN_LOG=/nowhere/log"}),
         "topten: cannot read /nowhere/log: No such file or directory\n"},
        {topten({"c0", "240"}), usage},
        {topten({"c100", "240"}), usage},
        {topten({"10", "-1"}), usage},
        {topten({"c10"}), usage},
        {topten({"c10", ""}), usage},
        {topten({"c10", "0000000030"}), usage},
        {topten({"c", "30"}), usage},
        // A log that cannot be read (a read that fails partway: below).
        {topten({"c10", "240"}, {"TOPTEN_LOG=.."}), "topten: cannot read ..: Is a directory\n"},
    };
    for (const Case& refused : cases) {
        SCOPED_TRACE(refused.error);
        Board board;
        Result result = run(board, refused.options);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.errors, refused.error);
    }
}

// Nine digits at most in the day count, and every digit in either count.
TEST(Topten, EveryDigitCounts)
{
    Board board;
    board.write("CALLERS.LOG", log_text);
    // Leading zeros bring 240 to nine digits, the longest day count taken, and the header must
    // still say 240. No exclusion file is written, so the sysop takes a rank and Peg comes fourth,
    // not third as in the first test.
    Result result = run(board, topten({"c9", "000000240"}));
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.output.starts_with("Top 9 callers of the board\r\nLast 240 days\r\n")) << result.output;
    EXPECT_NE(result.output.find("4.           1    PEG LANTERN\r\n5.     \r\n"), std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("9.     \r\n"), std::string::npos);
    EXPECT_EQ(result.output.find("10."), std::string::npos);
}

// Ties go to the later last call, whatever the order of the lines.
TEST(Topten, AnOutOfOrderLogBreaksTiesByTheLatestCall)
{
    Board board;
    // DOT and ABE have two calls apiece. DOT's latest, 2026-12-05, stands on the first line, and
    // DOT's last line says 2026-12-01; a lister that kept the date of the last line read would put
    // ABE, with 2026-12-04, first.
    board.write("CALLERS.LOG", "2026-12-05 DOT\n2026-12-01 DOT\n2026-12-01 ABE\n2026-12-04 ABE\n");
    Options options = topten({"c2", "30"});
    // This replaces the last environment entry, so it counts on topten() putting the date there
    // when no settings are passed. With 2026-12-10 as today, 30 days reach back to 2026-11-11 and
    // take in all four calls.
    options.environment.back() = "TOPTEN_TODAY=2026-12-10";
    Result result = run(board, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.output.find("----\r\n1.           2    DOT\r\n2.           2    ABE\r\n"),
              std::string::npos)
        << result.output;
}

TEST(Topten, AReadThatFailsPartwayGivesNoListing)
{
    if (!have_strace())
        GTEST_SKIP() << "strace is not installed";
    Board board;
    std::string log;
    // At 21 bytes a line the log ends at 200,004 bytes, so it needs several 64 KiB reads and the
    // second one happens with calls still unread. With a log that fits in one block, the injected
    // error could hit no more than the read that finds the end of the file.
    while (log.size() < 200000)
        log += "2026-12-21 Nora Vale\n";
    board.write("CALLERS.LOG", log);
    // The log's second read fails, after a block of calls was read.
    Options options = traced({"-o", "/dev/null", "-P", board.directory() + "/CALLERS.LOG", "-e", "trace=read", "-e",
                              "inject=read:error=EIO:when=2"});
    // The -P above limits tracing to the log's path, so reads of other files, such as shared
    // libraries, do not count towards when=2. Program, arguments and date are set by hand because
    // these options come from traced() and not from topten().
    options.program = TOPTEN_PROGRAM;
    options.arguments = {"c10", "240"};
    // The leak checker of a sanitized build cannot work under strace.
    options.environment = {"TOPTEN_TODAY=2026-12-22", "ASAN_OPTIONS=detect_leaks=0"};
    Result result = run(board, options);
    EXPECT_EQ(result.status, 1);
    // Not even the header may appear: a listing made from the first block alone would look
    // complete to its reader.
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, "topten: cannot read CALLERS.LOG: Input/output error\n");
}

// Memory that runs out, for the callers or anything else, is a failure
// like any other: one line, exit status 1, no listing (not an abort).
TEST(Topten, RunningOutOfMemoryIsAFailure)
{
#ifdef ROSTRUM_SANITIZED
    GTEST_SKIP() << "a sanitized program does not start in a small address space";
#endif
    if (!emulator().empty())
        GTEST_SKIP() << "the emulator " << emulator() << " does not start in a small address space";
    // The 200,000 names all differ, so no two calls can share a caller's entry. A line is 50
    // bytes, which makes about 10 MB of log against a limit of 12,000 KiB of address space for the
    // whole program.
    std::string many;
    for (int n = 0; n < 200000; ++n)
        many += "2026-12-21 Caller " + std::to_string(1000000 + n) + " of the board, long name\n";
    // The run with the short log is the control: it passes under the same limit, which shows that
    // the program can start there and that the other run fails because of its log.
    for (bool enough : {false, true}) {
        SCOPED_TRACE(enough);
        Board board;
        board.write("CALLERS.LOG", enough ? log_text : many);
        Options options = topten({"c10", "0"});
        // sh takes the word after the script as $0, so "$0" "$@" is the program with its
        // arguments. The limit, in KiB, holds across exec, and exec makes the program's exit
        // status the one that run() sees.
        options.wrapper = {"/bin/sh", "-c", "ulimit -v 12000 && exec \"$0\" \"$@\""};
        Result result = run(board, options);
        if (enough) {
            EXPECT_EQ(result.status, 0) << result.errors;
            EXPECT_TRUE(result.output.starts_with("Top 10 callers of the board\r\n")) << result.output;
        } else {
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.output, "");
            EXPECT_EQ(result.errors, "topten: out of memory\n");
        }
    }
}

TEST(Topten, AnOutputThatFailsIsAFailure)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    const Case cases[] = {
        {{"c10", "240"}, "topten: cannot write the listing: No space left on device\n"},
        {{"--help"}, "topten: cannot write: No space left on device\n"},
        {{"--version"}, "topten: cannot write: No space left on device\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        Board board;
        board.write("CALLERS.LOG", log_text);
        Options options = topten(c.arguments);
        // /dev/full opens normally but fails a write with "No space left on device". Buffered
        // output may meet that error as late as the flush, so success must not be reported before
        // then. Standard error is not redirected and still reaches the Result.
        options.wrapper = {"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/full"};
        Result result = run(board, options);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.errors, (c.arguments[0] == "c10" ? "CALLERS.LOG:6: not a date (YYYY-MM-DD): not\n" : "") + c.error);
    }
}

TEST(Topten, HelpAndVersion)
{
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string output_starts;
        std::string errors;
    };
    const std::string usage =
        "topten: usage: topten c<N> <DAYS>  (N callers, 1 to 99; the last DAYS days, 0 for all)\n";
    // --help and --version have to be the sole argument: with a second one, even the other of the
    // two, the run is refused. There is no short -h.
    const Case cases[] = {
        {{"--help"}, 0, "Usage: topten c<N> <DAYS>\n", ""},
        {{"--version"}, 0,
         "topten " ROSTRUM_VERSION "\n"
         "Copyright (c) 2026 The ROSTRUM authors\n"
         "License MIT: see the LICENSE file that comes with it.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n",
         ""},
        {{"--help", "240"}, 1, "", usage},
        {{"--version", "--help"}, 1, "", usage},
        {{"-h"}, 1, "", usage},
    };
    for (const Case& c : cases) {
        // The number of arguments tells "--help" alone from "--help 240" in the trace of a
        // failure.
        SCOPED_TRACE(c.arguments[0] + " " + std::to_string(c.arguments.size()));
        Board board;
        board.write("CALLERS.LOG", log_text);
        Result result = run(board, topten(c.arguments));
        EXPECT_EQ(result.status, c.status);
        EXPECT_TRUE(result.output.starts_with(c.output_starts)) << result.output;
        // The help is checked by its first line, so the rest of its text can change; a refusal
        // must print nothing, and the version notice must match to the last byte.
        if (c.status != 0 || c.arguments[0] == "--version") {
            EXPECT_EQ(result.output, c.output_starts);
        }
        EXPECT_EQ(result.errors, c.errors);
    }
}

TEST(Topten, TheHelpNamesTheFilesAndSettings)
{
    Board board;
    // No log is written, so the help has to come without one. The names are looked for in standard
    // output; one that turned up in an error message would not count.
    Result result = run(board, topten({"--help"}));
    for (const char* named : {"CALLERS.LOG", "TOPTEN.EXC", "TOPTEN_LOG", "TOPTEN_EXCLUDE", "TOPTEN_TODAY"})
        EXPECT_NE(result.output.find(named), std::string::npos) << named;
}

// The literals are split after \x1A because a hex escape takes in all the hex digits that follow:
// "\x1A2026" would be one escape, too large for a char.
TEST(Topten, A1AByteEndsTheLog)
{
    Board board;
    // As a DOS program leaves it: the last line, then 0x1A, then whatever
    // the disk block held; what is left out is said, with where.
    board.write("CALLERS.LOG",
                "2026-12-21 Nora Vale\r\n2026-12-21 Otto Brisk\x1A" "2026-12-21 Nora Vale\r\n"
                "garbage \x01\x02\r\n");
    // Otto's name stands after the mark, so he is not left out and takes rank 2. In the log the
    // mark ends his line, and the call before it still counts; Nora's second call lies beyond it,
    // so she stays at 1.
    board.write("TOPTEN.EXC", "Sysop\r\n\x1A" "Otto Brisk\r\n");
    Result result = run(board, topten({"c3", "10"}));
    EXPECT_EQ(result.status, 0);
    // The exclusion file's message comes first, as that file is read before the log.
    EXPECT_EQ(result.errors,
              "TOPTEN.EXC:2: reading stopped at an end-of-file mark (0x1A); what follows it is left out\n"
              "CALLERS.LOG:2: reading stopped at an end-of-file mark (0x1A); what follows it is left out\n");
    EXPECT_NE(result.output.find("----\r\n"
                                 "1.           1    NORA VALE\r\n"
                                 "2.           1    OTTO BRISK\r\n"
                                 "3.     \r\n"),
              std::string::npos)
        << result.output;
}

// The log is read in blocks of 64 KiB: a line across the end of one, a
// line end split there, a line far longer than a block, and a last line
// without an end read as any other.
TEST(Topten, LinesReadTheSameAcrossTheReadingBlocks)
{
    constexpr std::size_t block = 64 * 1024;
    const std::string call = "2026-12-21 Nora Vale\r\n";
    // These are the bytes of Nora's call that fall in the first block: 1, 2 and 9 cut through the
    // date, 21 parts the CR from the LF, and 22 puts the end of the line exactly on the end of the
    // block.
    for (std::size_t before_end : {std::size_t{1}, std::size_t{2}, std::size_t{9}, call.size() - 1, call.size()}) {
        SCOPED_TRACE(before_end);
        // Calls of Peg, then blank lines up to where Nora's call starts.
        std::string log;
        long pegs = 0;
        // 18 is the length of Peg's line, so the loop stops before a line could pass the spot for
        // Nora's call. For before_end 1, 3,640 calls fill 65,520 bytes and 15 blank lines bring
        // the log to 65,535, one byte short of the block.
        while (log.size() + 18 + before_end < block) {
            log += "2026-12-20 Peg L.\n";
            ++pegs;
        }
        long lines = pegs;
        while (log.size() + before_end < block) {
            log += "\n";
            ++lines;
        }
        // The run of x is longer than a whole block and must still cost one diagnostic and count
        // as one line: lines + 2, or 3,657 when before_end is 1. Nora's second call shows that
        // reading finds its place again afterwards.
        log += call + std::string(70000, 'x') + "\n" + call + "2026-12-22 Otto";
        Board board;
        board.write("CALLERS.LOG", log);
        Result result = run(board, topten({"c3", "10"}));
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.errors, "CALLERS.LOG:" + std::to_string(lines + 2) + ": line longer than 1024 bytes\n");
        std::string calls = std::to_string(pegs);
        EXPECT_NE(result.output.find("----\r\n"
                                     "1." + std::string(12 - calls.size(), ' ') + calls + "    PEG L.\r\n"
                                     "2.           2    NORA VALE\r\n"
                                     "3.           1    OTTO\r\n"),
                  std::string::npos)
            << result.output.substr(0, 400);
    }
}

TEST(Topten, ControlBytesInAReportAreShownEscaped)
{
    Board board;
    board.write("CALLERS.LOG",
                "\x1B]0;owned\x07 Nora\n"
                "2026-12-21 1\x1B:00 Nora\n"
                "2026-12-21 Nora\x1B[2J\n"
                "2026-12-21 Otto\n"
                // C1 controls: 0x9B is CSI on many terminals, raw or in UTF-8.
                "\x9B" "2J\x9D" "0;owned\x9C Nora\n"
                "2026-12-21 1\xC2\x9B" "2J:00 Nora\n"
                "\xC2\x9D" "0;x\xC2\x9C\xC3\xA9\x82 Nora\n");
    Result result = run(board, topten({"c1", "10"}));
    EXPECT_EQ(result.status, 0);
    // The last message tells valid UTF-8 from stray bytes: \xC3\xA9, a letter, passes unchanged,
    // \xC2\x9D, a C1 control, is escaped, and so is \x82, a continuation byte without a lead.
    EXPECT_EQ(result.errors,
              "CALLERS.LOG:1: not a date (YYYY-MM-DD): \\x1B]0;owned\\x07\n"
              "CALLERS.LOG:2: not a time (HH:MM or HH:MM:SS): 1\\x1B:00\n"
              "CALLERS.LOG:3: control character in the caller name\n"
              "CALLERS.LOG:5: not a date (YYYY-MM-DD): \\x9B2J\\x9D0;owned\\x9C\n"
              "CALLERS.LOG:6: not a time (HH:MM or HH:MM:SS): 1\\xC2\\x9B2J:00\n"
              "CALLERS.LOG:7: not a date (YYYY-MM-DD): \\xC2\\x9D0;x\\xC2\\x9C\xC3\xA9\\x82\n");
    EXPECT_NE(result.output.find("1.           1    OTTO\r\n"), std::string::npos) << result.output;

    // A path from the environment ends up in an error line too and gets the same escapes.
    Result refused = run(board, topten({"c1", "10"}, {"TOPTEN_LOG=log\x1B[2J\xC2\x9B" "2J"}));
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.errors, "topten: cannot read log\\x1B[2J\\xC2\\x9B2J: No such file or directory\n");
}

TEST(Topten, ALogWithoutASingleCallIsAFailure)
{
    struct Case {
        const char* what;
        std::string log;
        std::string diagnostics;
    };
    // Blank lines, with or without spaces and tabs, and a lone mark are passed over in silence;
    // malformed lines are reported one by one before the final line. In 12:60 the minutes are out
    // of range.
    const Case cases[] = {
        {"empty, as just rotated", "", ""},
        {"blank lines only", "\n\r\n  \t\n\r", ""},
        {"only a 0x1A", "\x1A", ""},
        {"every line malformed, as another date format",
         "12/21/2026 Nora Vale\r\n2026-12-21\r\n2026-12-21 12:60 Otto\r\n" + std::string(2000, 'x') +
             "\r\n2026-12-21 A\x01\r\n",
         "CALLERS.LOG:1: not a date (YYYY-MM-DD): 12/21/2026\n"
         "CALLERS.LOG:2: no caller name\n"
         "CALLERS.LOG:3: not a time (HH:MM or HH:MM:SS): 12:60\n"
         "CALLERS.LOG:4: line longer than 1024 bytes\n"
         "CALLERS.LOG:5: control character in the caller name\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Board board;
        board.write("CALLERS.LOG", c.log);
        Result result = run(board, topten({"c10", "240"}));
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, "");
        // The period includes today: 240 days ending on 2026-12-22 begin on 2026-04-27, 239 days
        // earlier.
        EXPECT_EQ(result.errors, c.diagnostics + "topten: CALLERS.LOG holds no call in the last 240 days "
                                                 "(2026-04-27 to 2026-12-22); it holds no call at all\n");
    }
}

// Run by rostrum: the listing stays empty, and the bulletin is not made of
// an empty ranking.
TEST(Topten, ALogWithoutACallLeavesRostrumNoListing)
{
    Board board;
    // "$@" hands rostrum's arguments on to the real program, and the inner quotes keep its path
    // one word. The test names no period itself, so the "240 days" in the expected message is what
    // rostrum asked for.
    board.lister("exec '" + std::string(TOPTEN_PROGRAM) + "' \"$@\"");
    board.write("CALLERS.LOG", "");
    Options options;
    options.environment = {"TOPTEN_TODAY=2026-12-22"};
    Result result = run(board, options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(without_address(result.output), expected_output("Input past end of file"));
    EXPECT_EQ(board.read("TOPTEN.TXT"), "");
    EXPECT_NE(result.errors.find("topten: CALLERS.LOG holds no call in the last 240 days (2026-04-27 to "
                                 "2026-12-22); it holds no call at all\n"),
              std::string::npos)
        << result.errors;
}

// Calls in the period, all by callers left out: the log is a live one.
// (Calls that all lie outside the period are a stale log: a failure.)
TEST(Topten, ALogWithCallsNoneRankedIsAQuietBoard)
{
    struct Case {
        const char* what;
        std::string log;
        std::string excluded;
    };
    // With 2026-12-22 as today, 2026-01-01 is too early and 2026-12-23 a day too late, so in the
    // second case the sysop's call is the only one in the period. It is not ranked, but it keeps
    // the run from failing. "Sysop" and "sysop" both match SYSOP: case plays no part.
    const Case cases[] = {
        {"only callers left out", "2026-12-21 Sysop\n2026-12-22 sysop\n", "SYSOP\n"},
        {"only callers left out, and calls outside the period",
         "2026-01-01 Nora Vale\n2026-12-21 Sysop\n2026-12-23 Otto Brisk\n", "SYSOP\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Board board;
        board.write("CALLERS.LOG", c.log);
        board.write("TOPTEN.EXC", c.excluded);
        Result result = run(board, topten({"c2", "240"}));
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.output,
                  "Top 2 callers of the board\r\nLast 240 days\r\nMade 2026-12-22 00:00\r\n"
                  "----------------------------------------\r\n1.     \r\n2.     \r\n");
        EXPECT_EQ(result.errors, "");
    }
}

TEST(Topten, WhatAnEndOfFileMarkLeavesOutIsSaid)
{
    const std::string stopped = ": reading stopped at an end-of-file mark (0x1A); what follows it is left out\n";
    struct Case {
        const char* what;
        std::string log;
        std::string errors;
    };
    // What follows the mark decides: more 0x1A bytes and line ends pass in silence, while a call
    // or a single x is reported with the line of the mark. 100,000 bytes of padding exceed a 64
    // KiB block, so the x in the last case lies in a later block than the mark.
    const Case cases[] = {
        {"a lone 0x1A at the end, as DOS editors write it", "2026-12-21 Nora\r\n\x1A", ""},
        {"0x1A bytes and line ends after it", "2026-12-21 Nora\r\n\x1A\x1A\r\n\x1A\n", ""},
        {"a last block padded with 0x1A", "2026-12-21 Nora\r\n" + std::string(100000, '\x1A'), ""},
        {"a line after it", "2026-12-21 Nora\r\n\x1A" "2026-12-21 Nora\r\n", "CALLERS.LOG:2" + stopped},
        {"within a line", "2026-12-21 Nora\r\n2026-12-21 Otto\x1A\r\nx", "CALLERS.LOG:2" + stopped},
        {"far after it", "2026-12-21 Nora\n\n\x1A" + std::string(100000, '\x1A') + "x", "CALLERS.LOG:3" + stopped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Board board;
        board.write("CALLERS.LOG", c.log);
        Result result = run(board, topten({"c1", "10"}));
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.errors, c.errors);
        // Nora's count is 1 in all six cases, so the call after the mark is not counted.
        EXPECT_NE(result.output.find("1.           1    NORA\r\n"), std::string::npos) << result.output;
    }
}

// The board's own exclusion file lies beside its log: found there when
// TOPTEN_EXCLUDE is not set and the current directory has no TOPTEN.EXC.
TEST(Topten, TheExclusionFileBesideTheLog)
{
    struct Case {
        const char* what;
        std::vector<std::string> environment;
        bool here;  // a TOPTEN.EXC in the current directory, leaving out Otto
        // The row for rank 1 tells which file was in force: the log gives Sysop three calls, Nora
        // two and Otto one, so Nora leads if the file beside the log was used and Sysop leads if
        // it was not.
        std::string first;
    };
    const std::vector<std::string> log_elsewhere = {"TOPTEN_LOG=../CALLERS.LOG"};
    const Case cases[] = {
        {"beside the log", log_elsewhere, false, "1.           2    NORA VALE\r\n"},
        {"the current directory's first", log_elsewhere, true, "1.           3    SYSOP\r\n"},
        {"TOPTEN_EXCLUDE before both", {"TOPTEN_LOG=../CALLERS.LOG", "TOPTEN_EXCLUDE=../none.exc"}, true,
         "1.           3    SYSOP\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Board board;
        board.write("../CALLERS.LOG",
                    "2026-12-20 Sysop\n2026-12-21 Sysop\n2026-12-21 Sysop\n2026-12-20 Otto\n"
                    "2026-12-21 Nora Vale\n2026-12-21 Nora Vale\n");
        board.write("../TOPTEN.EXC", "sysop\r\n");
        board.write("../none.exc", "");
        if (c.here)
            board.write("TOPTEN.EXC", "Otto\r\n");
        Result result = run(board, topten({"c1", "10"}, c.environment));
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.errors, "");
        EXPECT_NE(result.output.find("----\r\n" + c.first), std::string::npos) << result.output;
    }
}

// An exclusion file that is there but cannot be read would let the callers
// it names into the ranking: a failure, wherever it was found.
TEST(Topten, AnExclusionFileThatCannotBeReadIsAFailure)
{
    // Root can read a file whatever its mode, so the program has to run as an ordinary user for
    // the mode of 0 below to matter.
    if (!can_run_unprivileged())
        GTEST_SKIP() << "no ordinary user to run as";
    struct Case {
        std::string file;
        std::vector<std::string> environment;
        std::string error;
    };
    const Case cases[] = {
        {"TOPTEN.EXC", {}, "topten: cannot read TOPTEN.EXC: Permission denied\n"},
        {"../TOPTEN.EXC", {"TOPTEN_LOG=../CALLERS.LOG"}, "topten: cannot read ../TOPTEN.EXC: Permission denied\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Board board;
        // The log is written in both places, as one case reads it here and the other through
        // TOPTEN_LOG. The exclusion file must be the one thing that cannot be read.
        board.write("CALLERS.LOG", log_text);
        board.write("../CALLERS.LOG", log_text);
        board.write(c.file, "Sysop\n", 0);
        Options options = topten({"c10", "240"}, c.environment);
        options.unprivileged = true;
        Result result = run(board, options);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.errors, c.error);
    }
}

TEST(Topten, AQuotedNameReachesTheBulletinWhole)
{
    Board board;
    board.lister("exec '" + std::string(TOPTEN_PROGRAM) + "' \"$@\"");
    // The two spellings of Smith differ in case alone and must add up to one caller with two
    // calls, and the comma must not end the name. The double quotes around Ace come out as single
    // quotes.
    board.write("CALLERS.LOG",
                "2026-12-20 smith, john\n2026-12-21 Smith, John\n2026-12-21 \"Ace\" Rimmer\n");
    Options options;
    options.environment = {"TOPTEN_TODAY=2026-12-22"};
    Result result = run(board, options);
    EXPECT_EQ(result.status, 0) << result.output;
    std::string bulletin = board.read("TOPTEN.TXT");
    // The text between the colour codes is 30 columns wide: the count ends in column 7, four
    // blanks follow, and the name is padded to 19.
    EXPECT_NE(bulletin.find("\\cy      2    SMITH, JOHN        \\rd"), std::string::npos) << bulletin;
    EXPECT_NE(bulletin.find("\\cy      1    'ACE' RIMMER       \\rd"), std::string::npos) << bulletin;
    // Rank 10 is empty: fewer callers than ranks.
    EXPECT_NE(bulletin.find("\\cy                              \\rd"), std::string::npos);
}

}  // namespace
}  // namespace rostrum::e2e
