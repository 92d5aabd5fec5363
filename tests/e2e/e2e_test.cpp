// The built program, run as a user would run it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/version.h"
#include "harness.h"

namespace rostrum::e2e {
namespace {

using Names = std::vector<std::string>;

// The result is compared byte for byte with a stored bulletin, and the board directory must hold
// that one name, so a temporary file left beside the bulletin fails the test too.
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
    // Each pass adds 48 bytes, CR and LF included, so 24000 in all. Bytes of the listing left
    // behind the bulletin's end would break the whole-file comparison below.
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
    // Joined by one blank these give "  the_grim wolf's den". The two leading blanks go, the '_'
    // becomes a blank and the letters turn to capitals, while the apostrophe stays.
    options.arguments = {"  the_grim", "wolf's den"};
    Result result = run(board, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(board.read("TOPTEN.TXT").starts_with("THE GRIM WOLF'S DEN Top Ten Callers: \r\n"));
}

// The name and version, then the copyright, the licence and its warranty.
const std::string version_text =
    "rostrum " ROSTRUM_VERSION "\n"
    "Copyright (c) 2026 The ROSTRUM authors\n"
    "License MIT: see the LICENSE file that comes with it.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// The whole help, byte for byte.
const std::string help_text =
    "Usage: rostrum BOARD_NAME\n"
    "Makes the board's top ten callers bulletin in the current directory: runs\n"
    "\"topten c10 240 >TOPTEN.TXT\" through the command interpreter ($COMSPEC,\n"
    "else /bin/sh), reads that caller listing back and replaces TOPTEN.TXT with\n"
    "the framed, coloured bulletin. The arguments, joined by blanks, make the\n"
    "board title: letters in capitals, every '_' a blank.\n"
    "\n"
    "Exit status: 0 when the bulletin is in place; 1 after a failure, which is\n"
    "reported on standard output and leaves TOPTEN.TXT as the lister left it.\n"
    "\n"
    "  -h, --help  show this help and exit (as the only argument)\n"
    "  --version   show the version and exit (as the only argument)\n";

TEST(Options, HelpAndVersionAloneAnswerAndRunNothing)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string output;
    };
    const Case cases[] = {
        {{"--help"}, help_text},
        {{"-h"}, help_text},
        {{"--version"}, version_text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        Board board;
        // The mark is made one level above the working directory, so it would not show among the
        // board's names; the last check of the loop looks for it by path.
        board.lister("echo ran > ../lister-ran");
        // An earlier bulletin stands ready, so that a run which truncates or replaces the file
        // before it looks at its arguments is caught.
        board.write("TOPTEN.TXT", "last night's bulletin\r\n", 0640);
        Options options;
        options.arguments = c.arguments;
        Result result = run(board, options);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.errors, "");
        EXPECT_EQ(board.read("TOPTEN.TXT"), "last night's bulletin\r\n");
        EXPECT_EQ(board.names(), Names{"TOPTEN.TXT"});
        EXPECT_EQ(board.read("../lister-ran"), "");
    }
}

TEST(Options, HelpAndVersionOnAFullOutputFailAtOnce)
{
    // Every write fails there: one attempt is enough to know.
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        Board board;
        board.lister("echo ran > ../lister-ran");
        Options options;
        // After -c and its script, the shell takes the next word as $0 and the rest as "$@". The
        // program's path is therefore $0, and exec runs it with its own arguments and with
        // standard output on /dev/full, in place of the file that start() opened.
        options.wrapper = {"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/full"};
        options.arguments = {option};
        // The limit is ten seconds: a program that went on trying to write would come back with
        // status -1 instead of 1.
        Result result = wait_at_most(board, start(board, options), 10000);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.errors, "");
        EXPECT_EQ(board.read("../lister-ran"), "");
        EXPECT_EQ(board.names(), Names{});
    }
}

// An option counts only when it is the sole argument and spelt exactly so: a second argument,
// another case or a leading blank makes the same word part of the title. Each of these runs has to
// produce a bulletin.
TEST(Options, AnyOtherCommandTailIsTheBoardTitle)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string heading;
    };
    // In the last case the join gives "  the  den": the empty arguments add nothing but their
    // separators. The leading blanks are skipped, but the two in the middle both stay, hence "THE
    // DEN".
    const Case cases[] = {
        {{}, " Top Ten Callers: \r\n"},
        {{"--help", "me"}, "--HELP ME Top Ten Callers: \r\n"},
        {{"--Version"}, "--VERSION Top Ten Callers: \r\n"},
        {{" --help"}, "--HELP Top Ten Callers: \r\n"},
        {{"-h", "x"}, "-H X Top Ten Callers: \r\n"},
        {{"-H"}, "-H Top Ten Callers: \r\n"},
        {{"-=Dark", "Side=-"}, "-=DARK SIDE=- Top Ten Callers: \r\n"},
        // Joined by one blank, and the blanks it leads with skipped.
        {{"", "grimwold"}, "GRIMWOLD Top Ten Callers: \r\n"},
        {{"", "", "the", "", "den"}, "THE  DEN Top Ten Callers: \r\n"},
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
        EXPECT_TRUE(board.read("TOPTEN.TXT").starts_with(c.heading)) << board.read("TOPTEN.TXT");
    }
}

TEST(Interpreter, WithoutComspecTheShellRunsTheLister)
{
    Board board;
    // The fake lister notes how it was called before it prints the sample, so one run shows both
    // the command line and the finished bulletin.
    board.lister("echo \"$0 $*\" > ../lister-called; cat '" + std::string(ROSTRUM_FIXTURES) +
                 "/listing_sample.txt'");
    Result result = run(board);
    EXPECT_EQ(result.status, 0);
    std::string called = board.read("../lister-called");
    // The text is searched for, not compared whole, because $0 may carry the path of the temporary
    // directory in front of the name.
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
    // The one usable entry stands between two that lead nowhere: the lower-case name must not
    // match, and of two entries with the same name the first must win.
    options.environment = {"comspec=/nowhere", "COMSPEC=" + interpreter, "COMSPEC=/nowhere"};
    // An emulator that builds the program's environment itself keeps one
    // entry of each name, the last: the first of two is then not there.
    const bool last_of_a_name_only = !emulator().empty();
    // Dropping the final entry leaves the usable COMSPEC as the last of its name, so the rest of
    // the test still holds under such an emulator.
    if (last_of_a_name_only)
        options.environment.pop_back();
    Result result = run(board, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(board.read("../interpreter-called"), "-c|topten c10 240 >TOPTEN.TXT|");
    EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
    // The skip comes after the checks, so they are made under an emulator as well; it only records
    // that the choice between two entries was not tested.
    if (last_of_a_name_only)
        GTEST_SKIP() << "the first of two COMSPEC entries is not tried: " << emulator()
                     << " runs the program and keeps only the last entry of one name";
}

// The listing decides, not the lister's exit status: with a full listing, status 3 still ends in a
// bulletin and status 0. The complaint reaches standard error unchanged.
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
