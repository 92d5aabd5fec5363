// The lister, on its own and as the run calls it.
#include <gtest/gtest.h>

#include <string>

#include "harness.h"

namespace rostrum::e2e {
namespace {

Options topten(std::vector<std::string> arguments, std::vector<std::string> environment = {})
{
    Options options;
    options.program = TOPTEN_PROGRAM;
    options.arguments = std::move(arguments);
    options.environment = std::move(environment);
    options.environment.push_back("TOPTEN_TODAY=2026-12-22");
    return options;
}

const std::string log_text =
    "2026-12-22 01:10 nora vale\n"
    "2026-12-21 NORA VALE\n"
    "2026-12-20 23:00:01 Otto Brisk\n"
    "2026-12-20 23:00:02 Sysop\n"
    "2026-12-20 23:00:03 sysop\n"
    "not a call at all\n"
    "2026-04-26 Peg Lantern\n"   // 240 days before the 22nd: out of the period
    "2026-04-27 Peg Lantern\n"   // the first of the last 240 days
    "2026-12-23 Future Caller\n"
    "\n";

TEST(Topten, RanksTheLogsCallers)
{
    Board board;
    board.write("CALLERS.LOG", log_text);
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

TEST(Topten, RefusesWithOneLineAndNoListing)
{
    struct Case {
        Options options;
        std::string error;
    };
    const Case cases[] = {
        {topten({"c10", "240"}), "topten: cannot read CALLERS.LOG: No such file or directory\n"},
        {topten({"c10", "240"}, {"TOPTEN_LOG=/nowhere/log"}),
         "topten: cannot read /nowhere/log: No such file or directory\n"},
        {topten({"c0", "240"}), "topten: usage: topten c<N> <DAYS>  (N callers, 1 to 99; the last DAYS days, 0 for all)\n"},
        {topten({"c100", "240"}), "topten: usage: topten c<N> <DAYS>  (N callers, 1 to 99; the last DAYS days, 0 for all)\n"},
        {topten({"10", "-1"}), "topten: usage: topten c<N> <DAYS>  (N callers, 1 to 99; the last DAYS days, 0 for all)\n"},
        {topten({"c10"}), "topten: usage: topten c<N> <DAYS>  (N callers, 1 to 99; the last DAYS days, 0 for all)\n"},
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

TEST(Topten, AQuotedNameReachesTheBulletinWhole)
{
    Board board;
    board.lister("exec '" + std::string(TOPTEN_PROGRAM) + "' \"$@\"");
    board.write("CALLERS.LOG",
                "2026-12-20 smith, john\n2026-12-21 Smith, John\n2026-12-21 \"Ace\" Rimmer\n");
    Options options;
    options.environment = {"TOPTEN_TODAY=2026-12-22"};
    Result result = run(board, options);
    EXPECT_EQ(result.status, 0) << result.output;
    std::string bulletin = board.read("TOPTEN.TXT");
    EXPECT_NE(bulletin.find("\\cy      2    SMITH, JOHN        \\rd"), std::string::npos) << bulletin;
    EXPECT_NE(bulletin.find("\\cy      1    'ACE' RIMMER       \\rd"), std::string::npos) << bulletin;
    // Rank 10 is empty: fewer callers than ranks.
    EXPECT_NE(bulletin.find("\\cy                              \\rd"), std::string::npos);
}

}  // namespace
}  // namespace rostrum::e2e
