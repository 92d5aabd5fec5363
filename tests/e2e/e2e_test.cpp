// The built program, run as a user would run it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

namespace rostrum::e2e {
namespace {

using Names = std::vector<std::string>;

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
    options.arguments = {"  the_grim", "wolf's den"};
    Result result = run(board, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(board.read("TOPTEN.TXT").starts_with("THE GRIM WOLF'S DEN Top Ten Callers: \r\n"));
}

TEST(Interpreter, WithoutComspecTheShellRunsTheLister)
{
    Board board;
    board.lister("echo \"$0 $*\" > ../lister-called; cat '" + std::string(ROSTRUM_FIXTURES) +
                 "/listing_sample.txt'");
    Result result = run(board);
    EXPECT_EQ(result.status, 0);
    std::string called = board.read("../lister-called");
    EXPECT_NE(called.find("topten c10 240"), std::string::npos) << called;
    EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
}

TEST(Interpreter, ComspecNamesTheInterpreter)
{
    Board board;
    board.lister_writes(fixture("listing_sample.txt"));
    std::string interpreter = board.bin() + "/interpreter";
    board.write("../bin/interpreter",
                "#!/bin/sh\nprintf '%s|' \"$@\" > ../interpreter-called\nexec /bin/sh \"$@\"\n", 0755);
    Options options;
    options.environment = {"comspec=/nowhere", "COMSPEC=" + interpreter, "COMSPEC=/nowhere"};
    Result result = run(board, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(board.read("../interpreter-called"), "-c|topten c10 240 >TOPTEN.TXT|");
    EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
}

TEST(Interpreter, TheListersComplaintsDoNotStopTheRun)
{
    Board board;
    board.lister("echo 'topten: something is odd' >&2; cat '" + std::string(ROSTRUM_FIXTURES) +
                 "/listing_sample.txt'; exit 3");
    Result result = run(board);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors, "topten: something is odd\n");
    EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
}

}  // namespace
}  // namespace rostrum::e2e
