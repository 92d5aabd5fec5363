// The nightly recipe's script, end to end: the built rostrum on PATH, a
// fake lister, a work directory and the board's bulletin directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "harness.h"

namespace rostrum::e2e {
namespace {

// A work directory and a separate bulletin directory beside it, with rostrum linked into the
// board's bin folder. The constructor installs no lister: a test adds its own before it calls
// run_script, or leaves it out to see the script fail.
class Night {
public:
    Night()
    {
        // EXPECT and not ASSERT, because gtest's ASSERT macros return from the function and cannot
        // be used in a constructor. A failure here is recorded and the test goes on.
        EXPECT_EQ(symlink(ROSTRUM_PROGRAM, (board.bin() + "/rostrum").c_str()), 0);
        EXPECT_EQ(mkdir(bulletins().c_str(), 0755), 0);
    }

    // The path keeps its "/.." unresolved. A test that compares it with a path reported by the
    // system must resolve it first.
    std::string bulletins() const { return board.directory() + "/../bulletins"; }
    void publish(const std::string& bulletin) { board.write("../bulletins/TOPTEN.TXT", bulletin); }
    std::string published() const { return board.read("../bulletins/TOPTEN.TXT"); }

    Result run_script(const std::string& bulletin_directory, Options options = {})
    {
        return run_script(board.directory(), bulletin_directory, options);
    }
    // The other two overloads end here. Program and arguments are overwritten, so a caller's
    // options matter for the rest, such as a wrapper that traces the run.
    Result run_script(const std::string& work, const std::string& bulletin_directory, Options options)
    {
        options.program = NIGHTLY_SCRIPT;
        options.arguments = {work, bulletin_directory, "mud_flats_bbs"};
        return run(board, options);
    }
    Result run_script() { return run_script(bulletins()); }

    Board board;
};

// The script's own last line: a date, a time and what became of the night.
::testing::AssertionResult ends_with_dated_line(const std::string& output, const std::string& what)
{
    if (!output.ends_with("\n"))
        return ::testing::AssertionFailure() << "no line end at the end of: " << output;
    // The search starts before the final line end, so it finds the one ahead of the last line: in
    // "a\nb\n" it starts at index 2, finds index 1, and the line is "b\n". For "\n" alone the
    // subtraction wraps to npos, the search finds index 0, and the empty line is turned down
    // below.
    std::size_t start = output.rfind('\n', output.size() - 2);
    std::string line = output.substr(start == std::string::npos ? 0 : start + 1);
    // A 'd' stands for any digit and every other character for itself, which works because the
    // fixed text after the time has no 'd' of its own.
    const std::string shape = "dddd-dd-dd dd:dd:dd nightly: ";
    // The line must be longer than the shape, which also keeps line[i] within bounds in the loop.
    bool dated = line.size() > shape.size();
    for (std::size_t i = 0; dated && i < shape.size(); ++i)
        dated = shape[i] == 'd' ? line[i] >= '0' && line[i] <= '9' : line[i] == shape[i];
    if (!dated)
        return ::testing::AssertionFailure() << "not a dated line: " << line;
    // Searching from the end of the shape keeps the date, the time and the script's name from
    // counting as a match.
    if (line.find(what, shape.size()) == std::string::npos)
        return ::testing::AssertionFailure() << "the dated line says: " << line;
    return ::testing::AssertionSuccess();
}

using Names = std::vector<std::string>;

const std::string last_good = "last night's good bulletin\r\n";

TEST(NightlyRecipe, OneDirectoryForWorkAndBulletinIsRefused)
{
    // rostrum would empty the published bulletin there before the lister
    // runs; the script refuses before anything runs.
    struct Case {
        const char* what;
        std::string work;       // from the board's root directory
        std::string bulletins;
        // Null when the case needs no link. The path is taken from the board's root, but link_to
        // is resolved from the directory the link lies in: "../bulletins/TOPTEN.TXT" seen from
        // board/ leads to the root's bulletins folder.
        const char* link_from;  // a symbolic link made first, to link_to
        const char* link_to;
        // Null for a first night. The file is then not written, and the work directory must still
        // be empty afterwards.
        const char* published;  // where the published bulletin lies, if anywhere
    };
    const Case cases[] = {
        {"the same name", "board", "board", nullptr, nullptr, "board/TOPTEN.TXT"},
        {"through a symbolic link", "board", "published", "published", "board", "board/TOPTEN.TXT"},
        {"the work directory through a link", "work", "board", "work", "board", "board/TOPTEN.TXT"},
        {"through ..", "board", "bin/../board", nullptr, nullptr, "board/TOPTEN.TXT"},
        {"through . and a trailing slash", "board/.", "board/", nullptr, nullptr, "board/TOPTEN.TXT"},
        {"the first night, no bulletin yet", "board", "bin/../board", nullptr, nullptr, nullptr},
        {"the work TOPTEN.TXT a link to the published one", "board", "bulletins",
         "board/TOPTEN.TXT", "../bulletins/TOPTEN.TXT", "bulletins/TOPTEN.TXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Night night;
        std::string root = night.board.directory() + "/..";
        if (c.published)
            night.board.write("../" + std::string(c.published), last_good);
        if (c.link_from) {
            ASSERT_EQ(symlink(c.link_to, (root + "/" + c.link_from).c_str()), 0);
        }
        night.board.lister_writes(fixture("listing_sample.txt"));
        Result result = night.run_script(root + "/" + c.work, root + "/" + c.bulletins, {});
        // Status 2 sets a refusal apart from a night that was tried and failed, which ends with 1.
        EXPECT_EQ(result.status, 2);
        if (c.published) {
            EXPECT_EQ(night.board.read("../" + std::string(c.published)), last_good);
        }
        // No file made or removed in either directory.
        EXPECT_EQ(night.board.names(), c.published ? Names{"TOPTEN.TXT"} : Names{});
        EXPECT_TRUE(ends_with_dated_line(result.output, "nothing was done"));
        // A good night's output begins with rostrum's banner, so its absence shows that the script
        // stopped before starting it.
        EXPECT_EQ(result.output.find(banner_line()), std::string::npos) << "rostrum ran";
        EXPECT_EQ(result.errors, "");
        // The bulletins folder made by Night holds a file just in the case that publishes there;
        // in the others it must stay empty.
        EXPECT_EQ(Board::names_in(root + "/bulletins"),
                  c.published && std::string(c.published).starts_with("bulletins") ? Names{"TOPTEN.TXT"}
                                                                                   : Names{});
    }
}

// A file that cannot be opened gives no lines. Searches in it then return 0, which equals the
// size, and the checks below fail as they should.
std::vector<std::string> lines_of(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

// The first line from `from` on that holds both texts; lines.size() if none.
std::size_t find_call(const std::vector<std::string>& lines, std::size_t from,
                      const std::string& call, const std::string& ending)
{
    // A failed search returns the size, and a search started from there returns it again. Calls
    // can so be chained without a check between them: one missing step makes the later ones
    // missing too.
    for (std::size_t i = from; i < lines.size(); ++i)
        if (lines[i].find(call) != std::string::npos && lines[i].find(ending) != std::string::npos)
            return i;
    return lines.size();
}

// Reads the order of the calls from a trace: each search starts where the one before it ended, so
// the flush of the copy, the rename and the flush of the directory must come in that sequence.
TEST(NightlyRecipe, ThePublishedCopyIsFlushedBeforeAndAfterTheRename)
{
    if (!have_strace())
        GTEST_SKIP() << "needs strace to trace the script";
    Night night;
    night.publish(last_good);
    night.board.lister_writes(fixture("listing_sample.txt"));
    // The trace shows resolved paths for descriptors, while bulletins() contains "/..", so the
    // text to look for has to be resolved as well. realpath allocates the result, hence the copy
    // and the free.
    char* resolved = realpath(night.bulletins().c_str(), nullptr);
    ASSERT_NE(resolved, nullptr);
    std::string bulletins = resolved;
    std::free(resolved);
    std::string trace = night.board.directory() + "/../trace";
    // -y names the file or directory behind each descriptor, -f follows
    // the script's commands.
    Options options = traced({"-f", "-y", "-o", trace, "-e", "trace=fdatasync,fsync,rename,renameat,renameat2"});
    Result result = night.run_script(night.bulletins(), options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(night.published(), fixture("bulletin_mud_flats.bin"));

    std::vector<std::string> lines = lines_of(trace);
    // "sync(" matches both fsync and fdatasync, and "= 0" accepts a flush that succeeded.
    std::size_t file_flush = find_call(lines, 0, "sync(", "<" + bulletins + "/.TOPTEN.TXT.new>) = 0");
    // The closing quote makes this the final name and not the temporary one. The next search
    // starts at the line found here, so a single line can satisfy both.
    std::size_t rename = find_call(lines, file_flush, "rename", "/bulletins/TOPTEN.TXT\"");
    rename = find_call(lines, rename, "rename", "= 0");
    // The ">" right after the path limits the match to the directory itself; a file inside it
    // would have "/" there.
    std::size_t directory_flush = find_call(lines, rename, "fsync(", "<" + bulletins + ">) = 0");
    EXPECT_LT(file_flush, lines.size()) << "no flush of the copy";
    EXPECT_LT(rename, lines.size()) << "no rename after the flush";
    EXPECT_LT(directory_flush, lines.size()) << "no flush of the directory after the rename";
}

TEST(NightlyRecipe, AGoodNightPublishesTheBulletin)
{
    Night night;
    night.publish(last_good);
    night.board.lister_writes(fixture("listing_sample.txt"));
    Result result = night.run_script();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(night.published(), fixture("bulletin_mud_flats.bin"));
    EXPECT_TRUE(result.output.starts_with(banner_line())) << result.output;
    EXPECT_TRUE(ends_with_dated_line(result.output, "bulletin published to "));
    EXPECT_EQ(result.errors, "");
    // The temporary copy must be gone once it has been renamed to the published name.
    EXPECT_EQ(access((night.bulletins() + "/.TOPTEN.TXT.new").c_str(), F_OK), -1);
}

TEST(NightlyRecipe, AFailedNightKeepsThePublishedBulletin)
{
    struct Case {
        const char* what;
        // Each lister, and the shell when there is none, has to mention "topten" on standard
        // error, since the last check of the loop looks for that word.
        std::string lister;  // empty: no lister on PATH at all
        std::string report;
    };
    const Case cases[] = {
        {"a lister that fails", "echo 'topten: cannot read CALLERS.LOG' >&2; exit 1",
         "Input past end of file in module ROSTRUM"},
        {"a lister that writes half a listing", "printf 'Top 10 callers\\r\\nLast 240 days\\r\\n'; echo 'topten: killed' >&2",
         "Input past end of file in module ROSTRUM"},
        {"no lister", "", "Input past end of file in module ROSTRUM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Night night;
        night.publish(last_good);
        if (!c.lister.empty())
            night.board.lister(c.lister);
        Result result = night.run_script();
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(night.published(), last_good);
        EXPECT_NE(result.output.find(c.report), std::string::npos) << result.output;
        EXPECT_TRUE(ends_with_dated_line(result.output,
                                         "rostrum failed (exit status 1); the published "
                                         "bulletin stays as it was"));
        // What the lister or the shell said is kept for the log.
        EXPECT_NE(result.errors.find("topten"), std::string::npos) << result.errors;
    }
}

TEST(NightlyRecipe, ABulletinThatCannotBePublishedIsSaidSo)
{
    Night night;
    night.board.lister_writes(fixture("listing_sample.txt"));
    // The missing directory is not the work directory, so the script gets past its refusal, runs
    // rostrum and fails at publishing: status 1, not 2.
    Result result = night.run_script(night.bulletins() + "/missing");
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(ends_with_dated_line(result.output, "cannot publish to "));
    // The night's bulletin is still in the work directory.
    EXPECT_EQ(night.board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
}

// The recipe followed to the letter, as cron runs it: nothing in the
// environment but the crontab's two lines, no terminal, standard input
// /dev/null, the real lister, and the board's TOPTEN.EXC beside its caller
// log. The sysop, who calls most, is left out of the published bulletin.
TEST(NightlyRecipe, AsCronRunsItTheBoardsExclusionsHold)
{
    Night night;
    const std::string root = night.board.directory() + "/..";
    const std::string bbs = root + "/bbs";
    ASSERT_EQ(mkdir(bbs.c_str(), 0755), 0);
    // The real lister takes the place of the fake one under the name topten.
    ASSERT_EQ(symlink(TOPTEN_PROGRAM, (night.board.bin() + "/topten").c_str()), 0);
    // Two days ago by the local clock: inside the period whatever the
    // time zone and even across midnight.
    std::time_t now = std::time(nullptr) - 2 * 86400;
    std::tm local{};
    localtime_r(&now, &local);
    char day[16];
    std::strftime(day, sizeof day, "%Y-%m-%d", &local);
    std::string log;
    // Sysop calls four times, Nora Vale three and Otto Brisk twice, in mixed case. Without the
    // exclusion the sysop would lead the list, and the counts come out right just when case is
    // ignored.
    for (const char* name : {"Sysop", "Nora Vale", "sysop", "Otto Brisk", "SYSOP", "nora vale", "Sysop",
                             "Otto Brisk", "Nora Vale"})
        log += std::string(day) + " 21:00 " + name + "\r\n";
    night.board.write("../bbs/CALLERS.LOG", log);
    // No variable in the environment names this file; the lister has to find it from the place of
    // the log.
    night.board.write("../bbs/TOPTEN.EXC", "Sysop\r\n");
    night.publish(last_good);

    Options cron;
    // env -i empties the environment, so PATH must name the system's folders too, or the script
    // would not find its ordinary commands.
    cron.wrapper = {"/usr/bin/env", "-i", "PATH=" + night.board.bin() + ":/usr/bin:/bin",
                    "TOPTEN_LOG=" + bbs + "/CALLERS.LOG"};
    // A shell runs the line because it holds a redirection. Both streams go to rostrum.log, so the
    // test reads what was said from there and not from the result.
    cron.program = "/bin/sh";
    cron.arguments = {"-c", std::string(NIGHTLY_SCRIPT) + " " + night.board.directory() + " " +
                                night.bulletins() + " mud_flats_bbs >>" + root + "/rostrum.log 2>&1"};
    Result result = run(night.board, cron);
    EXPECT_EQ(result.status, 0);
    std::string said = night.board.read("../rostrum.log");
    EXPECT_TRUE(ends_with_dated_line(said, "bulletin published to ")) << said;
    std::string bulletin = night.published();
    EXPECT_EQ(bulletin.find("SYSOP"), std::string::npos) << bulletin;
    std::size_t nora = bulletin.find("      3    NORA VALE ");
    std::size_t otto = bulletin.find("      2    OTTO BRISK ");
    EXPECT_NE(nora, std::string::npos) << bulletin;
    EXPECT_NE(otto, std::string::npos) << bulletin;
    // This would also hold if Otto were missing, as npos is the largest value, so the two checks
    // above are needed for it to prove the order.
    EXPECT_LT(nora, otto);
}

}  // namespace
}  // namespace rostrum::e2e
