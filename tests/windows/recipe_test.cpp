// The README's recipe on Windows: examples/nightly.bat runs ROSTRUM.EXE in
// a work directory and publishes its bulletin only after exit code 0.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "cases/listing_cases.h"
#include "wine_board.h"

namespace rostrum::windows_tests {
namespace {

using cases::read_file;

// The work directory is the board's; the bulletins lie beside it.
Result run_nightly(const WineBoard& board, const std::string& bulletins)
{
    board.write("ROSTRUM.EXE", read_file(ROSTRUM_EXE));
    WineRun nightly;
    nightly.program = "cmd";
    nightly.arguments = {"/c", WineBoard::windows_path(std::string(ROSTRUM_EXAMPLES) + "/nightly.bat"),
                         WineBoard::windows_path(board.directory()),
                         WineBoard::windows_path(bulletins), "mud_flats_bbs"};
    return board.run(nightly);
}

TEST(Recipe, AGoodNightPublishesTheBulletin)
{
    WineBoard board;
    board.lister_writes(cases::sample_listing());
    std::string bulletins = board.root() + "/bulletins";
    ASSERT_EQ(mkdir(bulletins.c_str(), 0777), 0);
    std::ofstream(bulletins + "/TOPTEN.TXT", std::ios::binary) << "yesterday's bulletin\r\n";
    Result result = run_nightly(board, bulletins);
    EXPECT_EQ(result.status, 0) << result.output << result.errors;
    EXPECT_NE(result.output.find("nightly: bulletin published to "), std::string::npos)
        << result.output;
    EXPECT_EQ(read_file(bulletins + "/TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
    EXPECT_NE(access((bulletins + "/TOPTEN.NEW").c_str(), F_OK), 0);
}

TEST(Recipe, AFailedNightLeavesThePublishedBulletin)
{
    WineBoard board;  // a lister that writes nothing
    std::string bulletins = board.root() + "/bulletins";
    ASSERT_EQ(mkdir(bulletins.c_str(), 0777), 0);
    std::ofstream(bulletins + "/TOPTEN.TXT", std::ios::binary) << "yesterday's bulletin\r\n";
    Result result = run_nightly(board, bulletins);
    EXPECT_EQ(result.status, 1) << result.output << result.errors;
    EXPECT_NE(result.output.find(report_line("Input past end of file")), std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("nightly: ROSTRUM failed; the published bulletin stays as it was"),
              std::string::npos)
        << result.output;
    EXPECT_EQ(read_file(bulletins + "/TOPTEN.TXT"), "yesterday's bulletin\r\n");
}

TEST(Recipe, AFailedNightOnAConsoleWaitsForNoKey)
{
    // The board's event may run the recipe on a console nobody watches:
    // ROSTRUM's report must not stop the night at its key wait.
    if (std::system("command -v tmux >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "tmux is missing";
    WineBoard board;  // a lister that writes nothing
    board.write("ROSTRUM.EXE", read_file(ROSTRUM_EXE));
    std::string bulletins = board.root() + "/bulletins";
    ASSERT_EQ(mkdir(bulletins.c_str(), 0777), 0);
    WineRun nightly;
    nightly.program = std::string(WINE_PREFIX) + "/drive_c/windows/system32/cmd.exe";
    nightly.arguments = {"/c", WineBoard::windows_path(std::string(ROSTRUM_EXAMPLES) + "/nightly.bat"),
                         WineBoard::windows_path(board.directory()),
                         WineBoard::windows_path(bulletins), "mud_flats_bbs"};
    // A key long after the night should have ended: the run that waits for
    // it ends only then.
    Screen screen = board.run_on_console({"-k", "15000:x"}, nightly);
    std::string shown;
    for (const std::string& row : screen.rows)
        shown += row + "\n";
    EXPECT_EQ(screen.status, 1) << shown;
    EXPECT_TRUE(screen.ended_early) << "the night waited for a key\n" << shown;
    EXPECT_EQ(shown.find("Hit any key"), std::string::npos) << shown;
    EXPECT_NE(shown.find(report_line("Input past end of file")), std::string::npos) << shown;
    EXPECT_NE(shown.find("nightly: ROSTRUM failed"), std::string::npos) << shown;
}

}  // namespace
}  // namespace rostrum::windows_tests
