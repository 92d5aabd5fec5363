// The README's recipe on Windows: examples/nightly.bat runs ROSTRUM.EXE in
// a work directory and publishes its bulletin only after exit code 0.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

#include "cases/listing_cases.h"
#include "wine_board.h"

namespace rostrum::windows_tests {
namespace {

using cases::read_file;

struct Night {
    std::string work;       // Windows names
    std::string bulletins;
    std::string board_name = "mud_flats_bbs";
    std::vector<std::string> environment;
    bool unprivileged = false;
};

// The script is run from the board's root, where "nobody" may read it too;
// ROSTRUM.EXE is in the board's directory.
Result run_nightly(const WineBoard& board, const Night& night)
{
    board.write("ROSTRUM.EXE", read_file(ROSTRUM_EXE));
    std::string script = board.root() + "/nightly.bat";
    std::ofstream(script, std::ios::binary)
        << read_file(std::string(ROSTRUM_EXAMPLES) + "/nightly.bat");
    chmod(script.c_str(), 0644);
    WineRun nightly;
    nightly.program = "cmd";
    nightly.arguments = {"/c", WineBoard::windows_path(script), night.work, night.bulletins,
                         night.board_name};
    nightly.environment = night.environment;
    nightly.unprivileged = night.unprivileged;
    return board.run(nightly);
}

// The work directory is the board's; the bulletins lie beside it.
Result run_nightly(const WineBoard& board, const std::string& bulletins)
{
    Night night;
    night.work = WineBoard::windows_path(board.directory());
    night.bulletins = WineBoard::windows_path(bulletins);
    return run_nightly(board, night);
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
    // A key only at the prompt: a night that shows none ends before it.
    Screen screen = board.run_on_console({"-k", "prompt:x"}, nightly);
    std::string shown;
    for (const std::string& row : screen.rows)
        shown += row + "\n";
    EXPECT_EQ(screen.status, 1) << shown;
    EXPECT_TRUE(screen.ended_early) << "the night waited for a key\n" << shown;
    EXPECT_EQ(shown.find("Hit any key"), std::string::npos) << shown;
    EXPECT_NE(shown.find(report_line("Input past end of file")), std::string::npos) << shown;
    EXPECT_NE(shown.find("nightly: ROSTRUM failed"), std::string::npos) << shown;
}

// The night's dated line: "YYYY-MM-DD HH:MM:SS nightly: ...", the date
// today's (or, across midnight, the next day's), in any system language.
bool is_dated_line(const std::string& line, const std::string& today, const std::string& after)
{
    static const std::regex form(
        R"(^(\d{4}-\d{2}-\d{2}) ([01]\d|2[0-3]):[0-5]\d:[0-5]\d nightly: .*\r$)");
    std::smatch match;
    return std::regex_match(line, match, form) && (match[1] == today || match[1] == after);
}

std::string local_date()
{
    std::time_t now = std::time(nullptr);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", std::localtime(&now));
    return text;
}

// The last line of the output, with its CR.
std::string last_line(std::string output)
{
    if (!output.empty() && output.back() == '\n')
        output.pop_back();
    std::size_t start = output.rfind('\n');
    return start == std::string::npos ? output : output.substr(start + 1);
}

class DatedLine : public ::testing::TestWithParam<const char*> {};

TEST_P(DatedLine, SortsByDateWhateverTheSystemsDateFormat)
{
    WineBoard board;
    board.lister_writes(cases::sample_listing());
    std::string bulletins = board.root() + "/bulletins";
    ASSERT_EQ(mkdir(bulletins.c_str(), 0777), 0);
    Night night;
    night.work = WineBoard::windows_path(board.directory());
    night.bulletins = WineBoard::windows_path(bulletins);
    night.environment = {std::string("LC_ALL=") + GetParam()};
    std::string before = local_date();
    Result result = run_nightly(board, night);
    std::string line = last_line(result.output);
    EXPECT_EQ(result.status, 0) << result.output << result.errors;
    EXPECT_TRUE(is_dated_line(line, before, local_date())) << line;
    EXPECT_NE(line.find(" nightly: bulletin published to "), std::string::npos) << line;
}

// The system's own date is "12/31/2026", "31.12.2026" and "2026/12/31" in these.
INSTANTIATE_TEST_SUITE_P(Languages, DatedLine,
                         ::testing::Values("C.UTF-8", "de_DE.UTF-8", "ja_JP.UTF-8"),
                         [](const auto& info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

struct OtherName {
    const char* what;
    // The bulletin directory's name for the board directory.
    std::string (*name)(const WineBoard& board);
};

// The same directory as work and bulletin directory, under any name: the
// night is refused before anything runs, with exit code 2 and a dated
// line, and the published bulletin is as it was.
class OneDirectory : public ::testing::TestWithParam<OtherName> {};

void PrintTo(const OtherName& name, std::ostream* out)
{
    *out << name.what;
}

TEST_P(OneDirectory, UnderTwoNamesIsRefusedAndNothingChanges)
{
    WineBoard board;  // a lister that writes nothing: a run would empty the bulletin
    board.write("TOPTEN.TXT", "yesterday's bulletin\r\n");
    ASSERT_EQ(mkdir((board.root() + "/bulletins").c_str(), 0777), 0);
    Night night;
    night.work = WineBoard::windows_path(board.directory());
    night.bulletins = GetParam().name(board);
    std::string before = local_date();
    Result result = run_nightly(board, night);
    EXPECT_EQ(result.status, 2) << result.output << result.errors;
    EXPECT_EQ(result.output.find("ROSTRUM v0.50"), std::string::npos) << result.output;
    std::string line = last_line(result.output);
    EXPECT_TRUE(is_dated_line(line, before, local_date())) << line;
    EXPECT_NE(line.find(" are the same directory, where ROSTRUM would empty the published bulletin;"
                        " nothing was done"),
              std::string::npos)
        << line;
    EXPECT_EQ(board.read("TOPTEN.TXT"), "yesterday's bulletin\r\n");
    EXPECT_EQ(board.names(), (std::vector<std::string>{"ROSTRUM.EXE", "TOPTEN.TXT"}));
    EXPECT_FALSE(access((board.root() + "/lister-command-line").c_str(), F_OK) == 0)
        << "the lister ran";
}

std::string uppercase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Names, OneDirectory,
    ::testing::Values(
        OtherName{"SamePath",
                  [](const WineBoard& b) { return WineBoard::windows_path(b.directory()); }},
        OtherName{"TrailingBackslash",
                  [](const WineBoard& b) { return WineBoard::windows_path(b.directory()) + "\\"; }},
        OtherName{"DotDot",
                  [](const WineBoard& b) {
                      return WineBoard::windows_path(b.root() + "/bulletins/../board");
                  }},
        OtherName{"OtherCapitals",
                  [](const WineBoard& b) {
                      return uppercase(WineBoard::windows_path(b.directory()));
                  }},
        OtherName{"SymbolicLink",
                  [](const WineBoard& b) {
                      std::string link = b.root() + "/published";
                      EXPECT_EQ(symlink("board", link.c_str()), 0);
                      return WineBoard::windows_path(link);
                  }}),
    [](const auto& info) { return std::string(info.param.what); });

// A work directory that exists but cannot be entered: nothing runs where
// the script started (the board directory, with ROSTRUM.EXE in it).
TEST(Recipe, AWorkDirectoryThatCannotBeEnteredStopsTheNight)
{
    Night night;
    if (running_as_root()) {
        if (!has_prefix_for_nobody())
            GTEST_SKIP() << "nobody cannot reach the build, so has no wine prefix";
        night.unprivileged = true;
    }
    WineBoard board;
    board.lister_writes(cases::sample_listing());
    std::string locked = board.root() + "/locked";
    std::string bulletins = board.root() + "/bulletins";
    ASSERT_EQ(mkdir(locked.c_str(), 0777), 0);
    ASSERT_EQ(mkdir(bulletins.c_str(), 0777), 0);
    ASSERT_EQ(chmod(bulletins.c_str(), 0777), 0);
    std::ofstream(bulletins + "/TOPTEN.TXT", std::ios::binary) << "yesterday's bulletin\r\n";
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    night.work = WineBoard::windows_path(locked);
    night.bulletins = WineBoard::windows_path(bulletins);
    std::string before = local_date();
    Result result = run_nightly(board, night);
    EXPECT_EQ(result.status, 1) << result.output << result.errors;
    std::string line = last_line(result.output);
    EXPECT_TRUE(is_dated_line(line, before, local_date())) << line;
    EXPECT_NE(line.find(" nightly: cannot enter " + night.work +
                        "; the published bulletin stays as it was"),
              std::string::npos)
        << line;
    EXPECT_EQ(result.output.find("ROSTRUM v0.50"), std::string::npos) << result.output;
    EXPECT_EQ(board.names(), std::vector<std::string>{"ROSTRUM.EXE"}) << "ROSTRUM ran there";
    EXPECT_EQ(read_file(bulletins + "/TOPTEN.TXT"), "yesterday's bulletin\r\n");
}

// A bulletin directory that is not there: the night runs, and nothing is
// published.
TEST(Recipe, AMissingBulletinDirectoryGetsNoBulletin)
{
    WineBoard board;
    board.lister_writes(cases::sample_listing());
    std::string missing = board.root() + "/bulletins";
    Result result = run_nightly(board, missing);
    EXPECT_EQ(result.status, 1) << result.output << result.errors;
    EXPECT_NE(last_line(result.output)
                  .find(" nightly: the bulletin could not be published to " +
                        WineBoard::windows_path(missing) +
                        "; the published bulletin stays as it was"),
              std::string::npos)
        << result.output;
    EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
    EXPECT_NE(access(missing.c_str(), F_OK), 0);
}

struct BoardName {
    const char* what;
    std::string argument;  // as the sysop quotes it
    std::string title;
};

class QuotedName : public ::testing::TestWithParam<BoardName> {};

void PrintTo(const BoardName& name, std::ostream* out)
{
    *out << name.argument;
}

// The name comes without its quotes, and whatever it holds stays part of
// it: a "&" or an apostrophe is no command.
TEST_P(QuotedName, IsTheTitleWithoutItsQuotes)
{
    WineBoard board;
    board.lister_writes(cases::sample_listing());
    std::string bulletins = board.root() + "/bulletins";
    ASSERT_EQ(mkdir(bulletins.c_str(), 0777), 0);
    Night night;
    night.work = WineBoard::windows_path(board.directory());
    night.bulletins = WineBoard::windows_path(bulletins);
    night.board_name = GetParam().argument;  // wine quotes an argument with blanks
    Result result = run_nightly(board, night);
    EXPECT_EQ(result.status, 0) << result.output << result.errors;
    EXPECT_EQ(read_file(bulletins + "/TOPTEN.TXT"),
              cases::expected_bulletin(GetParam().title, cases::sample_entries()));
}

INSTANTIATE_TEST_SUITE_P(
    Names, QuotedName,
    ::testing::Values(BoardName{"Blanks", "Mud Flats BBS", "MUD FLATS BBS"},
                      BoardName{"Ampersand", "Tom & Jerry's BBS", "TOM & JERRY'S BBS"}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace rostrum::windows_tests
