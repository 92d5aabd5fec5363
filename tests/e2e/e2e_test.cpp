// The built program, run as a user would run it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace rostrum::e2e {
namespace {

using Names = std::vector<std::string>;

// The names in the board directory are compared as a whole list, so a temporary file left beside
// the bulletin fails the test just as wrong bytes would.
TEST(CompleteRun, ReplacesTheListingWithTheBulletin)
{
    Board board;
    board.lister_writes(fixture("listing_sample.txt"));
    Result result = run(board);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, banner_line());
    EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
    EXPECT_EQ(board.names(), Names{"TOPTEN.TXT"});
}

TEST(CompleteRun, LeavesNoTraceOfALongerListing)
{
    Board board;
    std::string listing = fixture("listing_sample.txt");
    // Each extra line is 48 bytes, so the old file grows by 24,000 bytes while the expected
    // bulletin stays the same. Writing over the listing without cutting it short would leave that
    // tail behind, and the comparison of the whole file would show it.
    for (int i = 0; i < 500; ++i)
        listing += "a line after the ten entries that nobody reads\r\n";
    board.lister_writes(listing);
    Result result = run(board);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
}

TEST(CompleteRun, TheArgumentsMakeTheBoardTitle)
{
    Board board;
    board.lister_writes(fixture("listing_sample.txt"));
    Options options;
    // The title is the arguments joined by one space, with leading spaces dropped, underscores
    // turned into spaces and letters in upper case: "  the_grim" and "wolf's den" give THE GRIM
    // WOLF'S DEN.
    options.arguments = {"  the_grim", "wolf's den"};
    Result result = run(board, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(board.read("TOPTEN.TXT").starts_with("THE GRIM WOLF'S DEN Top Ten Callers: \r\n"));
}

// The name and version, then the copyright, the licence and its warranty.
const std::string version_text =
    "rostrum 0.50\n"
    "Copyright (c) 2026 The ROSTRUM authors\n"
    "License MIT: see the LICENSE file that comes with it.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

TEST(Options, HelpAndVersionAloneAnswerAndRunNothing)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string output_starts;  // what standard output begins with
        std::string output_holds;   // and holds further on
    };
    const Case cases[] = {
        {{"--help"}, "Usage: rostrum BOARD_NAME\n", "\nExit status: 0 when the bulletin is in place"},
        {{"-h"}, "Usage: rostrum BOARD_NAME\n", "\nExit status: 0 when the bulletin is in place"},
        {{"--version"}, version_text, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        Board board;
        // The mark goes one level above the board directory, where names() does not look, so it is
        // read separately at the end. A lister that ran would leave "ran" in it.
        board.lister("echo ran > ../lister-ran");
        // An earlier bulletin with content of its own is put there first, so that a run that
        // touches TOPTEN.TXT cannot go unnoticed.
        board.write("TOPTEN.TXT", "last night's bulletin\r\n", 0640);
        Options options;
        options.arguments = c.arguments;
        Result result = run(board, options);
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(result.output.starts_with(c.output_starts)) << result.output;
        EXPECT_NE(result.output.find(c.output_holds), std::string::npos) << result.output;
        // The version text must match to the last byte. Help is held only to its first line and
        // one later phrase, so the wording between them can change without breaking the test.
        if (c.arguments[0] == "--version") {
            EXPECT_EQ(result.output, c.output_starts);
        }
        EXPECT_EQ(result.errors, "");
        EXPECT_EQ(board.read("TOPTEN.TXT"), "last night's bulletin\r\n");
        EXPECT_EQ(board.names(), Names{"TOPTEN.TXT"});
        EXPECT_EQ(board.read("../lister-ran"), "");
    }
}

TEST(Options, AnyOtherCommandTailIsTheBoardTitle)
{
    // An option counts only when it is the sole argument and spelled exactly. A second argument,
    // another letter case or a leading space turns the same text into a title.
    struct Case {
        std::vector<std::string> arguments;
        std::string heading;
    };
    const Case cases[] = {
        {{}, " Top Ten Callers: \r\n"},
        {{"--help", "me"}, "--HELP ME Top Ten Callers: \r\n"},
        {{"--Version"}, "--VERSION Top Ten Callers: \r\n"},
        {{" --help"}, "--HELP Top Ten Callers: \r\n"},
        {{"-h", "x"}, "-H X Top Ten Callers: \r\n"},
        {{"-H"}, "-H Top Ten Callers: \r\n"},
        {{"-=Dark", "Side=-"}, "-=DARK SIDE=- Top Ten Callers: \r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        Board board;
        board.lister_writes(fixture("listing_sample.txt"));
        Options options;
        options.arguments = c.arguments;
        Result result = run(board, options);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.output, banner_line());
        // With no arguments the title is empty and the heading starts with the space that
        // otherwise parts the title from "Top Ten Callers".
        EXPECT_TRUE(board.read("TOPTEN.TXT").starts_with(c.heading)) << board.read("TOPTEN.TXT");
    }
}

// The harness passes on only PATH and what a test adds, so COMSPEC is unset here whatever the
// environment of the test run holds.
TEST(Interpreter, WithoutComspecTheShellRunsTheLister)
{
    Board board;
    board.lister("echo \"$0 $*\" > ../lister-called; cat '" + std::string(ROSTRUM_FIXTURES) +
                 "/listing_sample.txt'");
    Result result = run(board);
    EXPECT_EQ(result.status, 0);
    std::string called = board.read("../lister-called");
    // A search rather than an exact match, because $0 may carry the lister's whole path in front
    // of the name.
    EXPECT_NE(called.find("topten c10 240"), std::string::npos) << called;
    EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
}

TEST(Interpreter, ComspecNamesTheInterpreter)
{
    Board board;
    board.lister_writes(fixture("listing_sample.txt"));
    std::string interpreter = board.bin() + "/interpreter";
    // Notes each argument with a bar after it, which shows where one ends and the next begins,
    // then hands the same arguments to the real shell so that the run can complete.
    board.write("../bin/interpreter",
                "#!/bin/sh\nprintf '%s|' \"$@\" > ../interpreter-called\nexec /bin/sh \"$@\"\n", 0755);
    Options options;
    // Three entries test two rules: the name is matched by letter case, and the first COMSPEC
    // wins. Choosing either /nowhere would keep the interpreter from starting.
    options.environment = {"comspec=/nowhere", "COMSPEC=" + interpreter, "COMSPEC=/nowhere"};
    // An emulator that builds the program's environment itself keeps one
    // entry of each name, the last: the first of two is then not there.
    const bool last_of_a_name_only = !emulator().empty();
    if (last_of_a_name_only)
        options.environment.pop_back();
    Result result = run(board, options);
    EXPECT_EQ(result.status, 0);
    // Two arguments only: the lister's command and its redirection travel as one string, so it is
    // the interpreter that opens TOPTEN.TXT.
    EXPECT_EQ(board.read("../interpreter-called"), "-c|topten c10 240 >TOPTEN.TXT|");
    EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
    // The skip comes after the expectations, so everything else has still been tested under an
    // emulator, and a failure among them still counts as a failure.
    if (last_of_a_name_only)
        GTEST_SKIP() << "the first of two COMSPEC entries is not tried: " << emulator()
                     << " runs the program and keeps only the last entry of one name";
}

TEST(Interpreter, TheListersComplaintsDoNotStopTheRun)
{
    Board board;
    board.lister("echo 'topten: something is odd' >&2; cat '" + std::string(ROSTRUM_FIXTURES) +
                 "/listing_sample.txt'; exit 3");
    Result result = run(board);
    EXPECT_EQ(result.status, 0);
    // An exact match: the lister's complaint passes through, and the program adds nothing of its
    // own about it or about exit status 3.
    EXPECT_EQ(result.errors, "topten: something is odd\n");
    EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
}

}  // namespace
}  // namespace rostrum::e2e
