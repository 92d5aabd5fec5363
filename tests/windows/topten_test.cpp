// TOPTEN.EXE under wine lists what the Linux topten lists, byte for byte,
// and a complete run of ROSTRUM.EXE with it gives the Linux run's bulletin.
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "cases/listing_cases.h"
#include "wine_board.h"

namespace rostrum::windows_tests {
namespace {

using cases::read_file;

// A Linux program in the directory, its standard output kept.
Result run_on_linux(const std::string& directory, const std::vector<std::string>& command,
                    std::vector<std::string> environment)
{
    // Kept beside the directory rather than in it, so that the program does not find its own
    // output among the board's files. A second run from the same root overwrites both files, so a
    // Result has to be read before the next run, as wait_for_end does.
    std::string output = directory + "/../linux-stdout";
    std::string errors = directory + "/../linux-stderr";
    // linux-bin comes first, so a topten linked there is found before one the system may have.
    // Where a test makes no such directory, the search passes over it. The environment is a copy,
    // so the caller's list stays fit for the wine run.
    environment.push_back("PATH=" + directory + "/../linux-bin:/usr/bin:/bin");
    return wait_for_end(start_in(directory, command, environment, output, errors), output, errors);
}

struct ListerCase {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
};

// No expected text is written down: the Linux program's status, output and errors are the
// reference, taken anew for every case, so a change made to both programs alike passes here.
TEST(Topten, ListsTheSameBytesAsOnLinux)
{
    // OTHER.EXC and OTHER.LOG must match the names the loop below writes into each board. The last
    // three cases give no environment at all, so TOPTEN_TODAY is not set for them on either side.
    const ListerCase cases[] = {
        {{"c10", "240"}, {"TOPTEN_TODAY=2026-12-20"}},
        {{"c3", "7"}, {"TOPTEN_TODAY=2026-12-20"}},
        {{"c10", "0"}, {"TOPTEN_TODAY=2026-12-20", "TOPTEN_EXCLUDE=OTHER.EXC"}},
        {{"c99", "240"}, {"TOPTEN_TODAY=2026-12-20", "TOPTEN_LOG=OTHER.LOG"}},
        {{"c0", "240"}, {}},
        {{"c10"}, {}},
        {{"--version"}, {}},
    };
    for (const ListerCase& lister_case : cases) {
        std::string shown;
        for (const std::string& argument : lister_case.arguments)
            shown += argument + " ";
        SCOPED_TRACE(shown);
        // A new board for each case, shared by its two runs: the Linux program goes first in the
        // same directory, so a file it left there would be in the Windows program's sight.
        WineBoard board;
        board.write("CALLERS.LOG", read_file(std::string(ROSTRUM_EXAMPLES) + "/CALLERS.LOG"));
        board.write("TOPTEN.EXC", read_file(std::string(ROSTRUM_EXAMPLES) + "/TOPTEN.EXC"));
        board.write("OTHER.LOG", "2026-12-19 Jo Bloggs\n2026-12-20 10:00 Jo Bloggs\n");
        board.write("OTHER.EXC", "Jo Bloggs\n");
        std::vector<std::string> command = {TOPTEN_LINUX};
        command.insert(command.end(), lister_case.arguments.begin(), lister_case.arguments.end());
        Result linux_run = run_on_linux(board.directory(), command, lister_case.environment);
        WineRun run;
        run.program = TOPTEN_EXE;
        run.arguments = lister_case.arguments;
        run.environment = lister_case.environment;
        Result windows_run = board.run(run);
        EXPECT_EQ(windows_run.status, linux_run.status);
        EXPECT_EQ(windows_run.output, linux_run.output);
        EXPECT_EQ(windows_run.errors, linux_run.errors);
    }
}

// The board's own log: declared forms (in the environment and in
// TOPTEN.CFG), other events, the summary of unreadable lines, a stale log
// and tabs in names read the same on both.
TEST(Topten, TheBoardsOwnLogReadsAsOnLinux)
{
    // The names in files are relative to the board directory. The text in what is more than a
    // label: the last check of the loop reads its beginning to tell which cases may end with a
    // status other than 0, so a renamed case can change what is accepted.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<std::string> environment;
    };
    // Lines such as "12/01/26 10:00 Caller 1", the shape that the first case below reads by
    // declaring it in TOPTEN_FORMAT. Their own case declares no format and adds one line dated
    // 2026-12-01 after them.
    std::string unreadable;
    for (int i = 1; i <= 3000; ++i)
        unreadable += "12/01/26 10:00 Caller " + std::to_string(i) + "\r\n";
    const std::string logon = "{MON} {D} {YYYY} {h}:{mm}{AP} Logon: {NAME} ({*})";
    const Case cases[] = {
        {"month, day, two-digit year",
         {{"CALLERS.LOG", "12/01/26 10:00 Nora Vale\r\n12/20/26 00:30 nora vale\r\n12/21/80 09:00 Otto\r\n"}},
         {"TOPTEN_FORMAT={MM}/{DD}/{YY} {hh}:{mm} {NAME}"}},
        {"day, month, year and seconds",
         {{"CALLERS.LOG", "01.12.2026 22:14:05 Nora Vale\r\n20.12.2026 22:14:06 Otto\r\n"}},
         {"TOPTEN_FORMAT={DD}.{MM}.{YYYY} {hh}:{mm}:{ss} {NAME}"}},
        {"quoted name and a 12-hour time",
         {{"CALLERS.LOG", "\"Vale, Nora\",12-01-2026,10:00pm\r\n\"Otto\",12-01-2026,12:05pm\r\n"
                          "\"Peg\",12-01-2026,12:30am\r\n"}},
         {"TOPTEN_FORMAT=\"{NAME}\",{MM}-{DD}-{YYYY},{h}:{mm}{AP}"}},
        {"the name amid other text, from TOPTEN.CFG, other events skipped",
         {{"CALLERS.LOG", "Dec  1 2026 9:05a Logon: Nora Vale (node 2)\r\nDec  1 2026 9:35a Logoff: Nora Vale\r\n"
                          "Dec 20 2026 11:59p Logon: Otto (node 1)\r\n"},
          {"TOPTEN.CFG", "FORMAT=" + logon + "\r\nOTHER=skip\r\n"}},
         {"TOPTEN_TODAY=2026-12-22"}},
        {"other events reported, the environment over the file",
         {{"CALLERS.LOG", "Dec  1 2026 9:05a Logon: Nora Vale (node 2)\r\nDec  1 2026 9:35a Logoff: Nora Vale\r\n"},
          {"bbs/TOPTEN.CFG", "FORMAT=" + logon + "\r\nOTHER=skip\r\n"}},
         {"TOPTEN_OTHER=report", "TOPTEN_LOG=bbs/CALLERS.LOG"}},
        {"3,000 unreadable lines", {{"CALLERS.LOG", unreadable + "2026-12-01 Nora\r\n"}}, {}},
        {"a stale log", {{"CALLERS.LOG", "2025-12-01 Nora Vale\r\n"}}, {}},
        {"a stale log, empty ranks allowed", {{"CALLERS.LOG", "2025-12-01 Nora Vale\r\n"}}, {"TOPTEN_EMPTY=allow"}},
        {"tabs in names", {{"CALLERS.LOG", "2026-12-20 A\tB\r\n2026-12-20 a b\r\n2026-12-21 Nora\tVale Longname\r\n"}}, {}},
        {"a format refused", {{"CALLERS.LOG", "2026-12-20 Nora\r\n"}}, {"TOPTEN_FORMAT={MM}/{DD} {NAME"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WineBoard board;
        // Made before the files are written, since one case puts its TOPTEN.CFG in bbs and writing
        // a file makes no directory.
        ASSERT_EQ(mkdir((board.directory() + "/bbs").c_str(), 0777), 0);
        for (const auto& [name, content] : c.files)
            board.write(name, content);
        // The log is copied into bbs for any case that has one, so that TOPTEN_LOG=bbs/CALLERS.LOG
        // finds the same lines there, next to the TOPTEN.CFG of that case.
        if (std::string log = board.read("CALLERS.LOG"); !log.empty())
            board.write("bbs/CALLERS.LOG", log);
        std::vector<std::string> environment = c.environment;
        // Fixes the day for both programs, so that whether a log is stale does not depend on when
        // the test runs. One case names the variable already; its value is the same, so it makes
        // no difference which of the two entries is taken.
        environment.push_back("TOPTEN_TODAY=2026-12-22");
        Result linux_run = run_on_linux(board.directory(), {TOPTEN_LINUX, "c10", "240"}, environment);
        WineRun run;
        run.program = TOPTEN_EXE;
        run.arguments = {"c10", "240"};
        run.environment = environment;
        Result windows_run = board.run(run);
        EXPECT_EQ(windows_run.status, linux_run.status);
        EXPECT_EQ(windows_run.output, linux_run.output);
        EXPECT_EQ(windows_run.errors, linux_run.errors);
        // Not the same failure twice: each case shows its own reading.
        EXPECT_TRUE(linux_run.status == 0 || std::string(c.what).starts_with("a stale") ||
                    std::string(c.what).starts_with("a format"))
            << linux_run.errors;
    }
}

// The system's own words, whole: without the full stop, CR LF or blank
// that its messages end with, in the language of the system (wine's here).
TEST(Topten, ALogThatCannotBeReadIsToldInTheSystemsWords)
{
    struct Case {
        const char* what;
        std::string log;  // "" for the default, CALLERS.LOG
        std::string error;
    };
    // The expected text is spelled out here, as the words come from the Windows side and a Linux
    // run could not supply them. The board gets no files, which is what makes CALLERS.LOG missing
    // in the first case; in the last, ".." is the board's root, a directory that does exist.
    const Case cases[] = {
        {"a missing log", "", "topten: cannot read CALLERS.LOG: File not found\n"},
        {"a missing directory on its path", "nowhere\\CALLERS.LOG",
         "topten: cannot read nowhere\\CALLERS.LOG: Path not found\n"},
        {"a directory", "..", "topten: cannot read ..: Access denied\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WineBoard board;
        WineRun run;
        run.program = TOPTEN_EXE;
        run.arguments = {"c10", "240"};
        if (!c.log.empty())
            run.environment = {"TOPTEN_LOG=" + c.log};
        Result result = board.run(run);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.errors, c.error);
    }
}

// Here the lister is the real one on both sides, so lister_writes is not called. The two bulletins
// are compared with each other, after both runs are known to have ended with status 0; otherwise
// two failures alike could pass for agreement.
TEST(Topten, ROSTRUMEXEWithTOPTENEXEMakesTheLinuxRunsBulletin)
{
    WineBoard board;
    board.write("CALLERS.LOG", read_file(std::string(ROSTRUM_EXAMPLES) + "/CALLERS.LOG"));
    // In the board directory, which the interpreter searches first.
    board.write("topten.exe", read_file(TOPTEN_EXE));
    WineRun run;
    run.environment = {"TOPTEN_TODAY=2026-12-20"};
    Result windows_run = board.run(run);
    ASSERT_EQ(windows_run.status, 0) << windows_run.output;

    // Both directories lie under the board's root: they go when the board does, and stay out of
    // its own directory. The name linux-bin is fixed by run_on_linux, which looks for it one level
    // above the directory it is given.
    std::string linux_board = board.root() + "/linux-board";
    std::string linux_bin = board.root() + "/linux-bin";
    ASSERT_EQ(mkdir(linux_board.c_str(), 0777), 0);
    ASSERT_EQ(mkdir(linux_bin.c_str(), 0777), 0);
    // The link gives the Linux lister the plain name topten, whatever the built file is called, so
    // that a search of PATH can find it.
    ASSERT_EQ(symlink(TOPTEN_LINUX, (linux_bin + "/topten").c_str()), 0);
    // The unnamed stream is closed at the end of this statement, so the log is complete on disk
    // before the run starts.
    std::ofstream(linux_board + "/CALLERS.LOG", std::ios::binary)
        << read_file(std::string(ROSTRUM_EXAMPLES) + "/CALLERS.LOG");
    Result linux_run = run_on_linux(linux_board, {ROSTRUM_LINUX, "mud_flats_bbs"},
                                    {"TOPTEN_TODAY=2026-12-20"});
    ASSERT_EQ(linux_run.status, 0) << linux_run.output;
    EXPECT_EQ(board.read("TOPTEN.TXT"), read_file(linux_board + "/TOPTEN.TXT"));
    EXPECT_EQ(windows_run.output, linux_run.output);
}

}  // namespace
}  // namespace rostrum::windows_tests
