// The lister's complaint: on a terminal it stands after the clear and the
// banner, above the report; elsewhere it goes where standard error goes,
// as the lister writes it, and no file is made for it.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "harness.h"

namespace rostrum::e2e {
namespace {

using Names = std::vector<std::string>;

const std::string complaint = "topten: cannot read CALLERS.LOG: No such file or directory\n";
const std::string prompt = "\r\nHit any key to return to system";

std::string lister_complaining(const std::string& then)
{
    return "printf 'topten: cannot read CALLERS.LOG: No such file or directory\\n' >&2; " + then;
}

TEST(Complaint, OnATerminalAFailingListersComplaintStandsAfterTheBannerAboveTheReport)
{
    Board board;
    board.lister(lister_complaining("exit 1"));
    Terminal terminal(board, {});
    ASSERT_TRUE(terminal.wait_for(prompt)) << terminal.shown;
    ASSERT_TRUE(terminal.wait_for_key_wait());
    terminal.type("x");
    EXPECT_EQ(terminal.finish(), 1);
    EXPECT_EQ(without_address(terminal.shown),
              show_cursor + hide_cursor + clear_sequence + banner_line() + complaint +
                  cases::report_start("Input past end of file") + "SSSS:OOOO\r\n" + prompt +
                  "\r\n" + show_cursor);
    EXPECT_EQ(board.names(), Names{"TOPTEN.TXT"});
    EXPECT_EQ(board.read("TOPTEN.TXT"), "");
}

TEST(Complaint, OnATerminalAGoodNightsComplaintFollowsTheBannerAndLeavesNoFile)
{
    Board board;
    board.lister(lister_complaining("cat '" + std::string(ROSTRUM_FIXTURES) + "/listing_sample.txt'"));
    Terminal terminal(board, {});
    EXPECT_EQ(terminal.finish(), 0);
    EXPECT_EQ(terminal.shown,
              show_cursor + hide_cursor + clear_sequence + banner_line() + complaint + show_cursor);
    EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
    EXPECT_EQ(board.names(), Names{"TOPTEN.TXT"});
}

TEST(Complaint, AnInterpreterThatCannotStartLeavesNoFileForIt)
{
    Board board;
    Options options;
    options.environment = {"COMSPEC=/nowhere/sh"};
    Terminal terminal(board, options);
    ASSERT_TRUE(terminal.wait_for(prompt)) << terminal.shown;
    ASSERT_TRUE(terminal.wait_for_key_wait());
    terminal.type("x");
    EXPECT_EQ(terminal.finish(), 1);
    EXPECT_NE(terminal.shown.find("Illegal function call in module ROSTRUM"), std::string::npos)
        << terminal.shown;
    EXPECT_EQ(terminal.shown.find(clear_sequence), std::string::npos) << "no clear";
    EXPECT_EQ(board.names(), Names{});
}

TEST(Complaint, ToALogItIsWrittenAsItComesAndNoFileIsMade)
{
    if (!have_strace())
        GTEST_SKIP() << "needs strace to see which files the program makes";
    Board board;
    board.lister(lister_complaining("cat '" + std::string(ROSTRUM_FIXTURES) + "/listing_sample.txt'"));
    std::string trace = board.directory() + "/../trace";
    Result result = run(board, traced({"-o", trace, "-e", "trace=openat"}));
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output, banner_line());
    EXPECT_EQ(result.errors, complaint);
    // One file made beside the listing: the bulletin's.
    int made = 0;
    std::ifstream lines(trace);
    for (std::string line; std::getline(lines, line);)
        made += line.find("O_CREAT") != std::string::npos && line.find("ROSTRUM") != std::string::npos;
    EXPECT_EQ(made, 1);
    EXPECT_EQ(board.names(), Names{"TOPTEN.TXT"});
}

TEST(Complaint, ASignalThatEndsTheRunWhileTheListerRunsRemovesItsFile)
{
    // The lister has the program (its interpreter's parent) ended by
    // SIGTERM while the complaint's file is open for it, then says it is
    // done (the hang-up the terminal's session then gets is not its end).
    Board board;
    board.lister("trap '' HUP; set -- $(cat /proc/$PPID/stat); kill -TERM $4; "
                 "echo 'topten: still here' >&2; touch ../lister-done");
    Terminal terminal(board, {});
    EXPECT_EQ(terminal.finish(), 128 + SIGTERM);
    ASSERT_TRUE(eventually([&] { return access(path_in(board, "../lister-done").c_str(), F_OK) == 0; },
                           "the lister to end"));
    EXPECT_EQ(board.names(), Names{"TOPTEN.TXT"});
}

}  // namespace
}  // namespace rostrum::e2e
