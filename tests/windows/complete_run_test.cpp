// ROSTRUM.EXE under wine as a black box: the bulletin, the interpreter and
// its command line, the banner on redirected output, the reports, the lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/xattr.h>

#include "cases/listing_cases.h"
#include "common/small_disk.h"
#include "common/waiting.h"
#include "fault_calls.h"
#include "wine_board.h"

namespace rostrum::windows_tests {
namespace {

const std::string banner_line = cases::banner_line();
const std::string yesterdays_bulletin = "yesterday's bulletin\r\n";

bool no_temporary_file(const WineBoard& board)
{
    for (const std::string& name : board.names())
        if (name != "TOPTEN.TXT")
            return false;
    return true;
}

TEST(CompleteRun, WritesTheBulletinAndTheBannerOnRedirectedOutput)
{
    WineBoard board;
    board.lister_writes(cases::sample_listing());
    Result result = board.run();
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
    EXPECT_EQ(result.output, banner_line);
    EXPECT_EQ(board.names(), std::vector<std::string>{"TOPTEN.TXT"});
}

TEST(CompleteRun, ATitleOutsideTheCodePageGetsAQuestionMarkForEachCharacter)
{
    WineBoard board;
    board.lister_writes(cases::sample_listing());
    WineRun run;
    run.arguments = {"caf\u00e9_\u20ac_\u0101"};  // é is 82h in code page 437; € and ā are not there
    Result result = board.run(run);
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(board.read("TOPTEN.TXT"),
              cases::expected_bulletin("CAF\x82 ? ?", cases::sample_entries()));
}

TEST(CompleteRun, TheTitleIsTheCommandLineAsTheSystemGivesIt)
{
    // Wine quotes an argument with blanks in the command line it makes:
    // the quotes are part of the tail, as on Windows.
    WineBoard board;
    board.lister_writes(cases::sample_listing());
    WineRun run;
    run.arguments = {"mud flats", "bbs"};
    Result result = board.run(run);
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(board.read("TOPTEN.TXT"),
              cases::expected_bulletin("\"MUD FLATS\" BBS", cases::sample_entries()));
}

TEST(CompleteRun, AQuotedProgramNameEndsAtItsClosingQuote)
{
    WineBoard board;
    board.lister_writes(cases::sample_listing());
    std::string folder = board.root() + "/Board Programs";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    {
        std::ofstream copy(folder + "/ROSTRUM.EXE", std::ios::binary);
        copy << cases::read_file(ROSTRUM_EXE);
    }
    WineRun run;
    run.program = folder + "/ROSTRUM.EXE";
    run.exact_tail = true;
    run.tail = " mud_flats_bbs";
    Result result = board.run(run);
    EXPECT_EQ(result.status, 0) << result.output << result.errors;
    EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
}

TEST(Interpreter, GetsItsOwnNameQuotedThenTheSwitchAndTheListersCommandLine)
{
    // The stand-in lister as the interpreter: it tells the line it got and
    // makes no TOPTEN.TXT.
    WineBoard board;
    std::string interpreter = WineBoard::windows_path(std::string(TEST_PROGRAMS) + "/topten.exe");
    WineRun run;
    run.comspec = interpreter;
    Result result = board.run(run);
    EXPECT_EQ(board.lister_command_line(), "\"" + interpreter + "\" /C topten c10 240 >TOPTEN.TXT");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find(report_line("File not found")), std::string::npos)
        << result.output;
}

TEST(Interpreter, TheSystemsCommandInterpreterRunsTheListerIntoTopten)
{
    // As wine spells it ("ComSpec"), and with no entry at all: cmd.exe from
    // the system directory.
    for (std::string comspec : {"", "-"}) {
        SCOPED_TRACE("ComSpec " + comspec);
        WineBoard board;
        board.lister_writes(cases::sample_listing());
        WineRun run;
        run.comspec = comspec;
        Result result = board.run(run);
        EXPECT_EQ(result.status, 0) << result.output;
        EXPECT_EQ(board.lister_command_line(), "topten c10 240 ");
        EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
    }
}

TEST(Interpreter, OneThatCannotBeStartedLeavesTheBulletinAsItWas)
{
    WineBoard board;
    board.lister_writes(cases::sample_listing());
    board.write("TOPTEN.TXT", yesterdays_bulletin);
    WineRun run;
    run.comspec = "C:\\none\\missing.exe";
    Result result = board.run(run);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output.find("ROSTRUM v0.50"), std::string::npos) << "no banner";
    EXPECT_NE(result.output.find(report_line("Illegal function call")), std::string::npos)
        << result.output;
    EXPECT_EQ(board.read("TOPTEN.TXT"), yesterdays_bulletin);
    EXPECT_TRUE(no_temporary_file(board));
}

TEST(Reports, AnEmptyListingEndsWithTheReportAndStatusOne)
{
    WineBoard board;
    board.write("TOPTEN.TXT", yesterdays_bulletin);
    Result result = board.run();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output.substr(0, banner_line.size()), banner_line);
    EXPECT_EQ(result.output.substr(banner_line.size(), 2), "\r\n");
    EXPECT_EQ(result.output.find(report_line("Input past end of file")), banner_line.size() + 2)
        << result.output;
    EXPECT_EQ(result.output.find("Hit any key"), std::string::npos) << "no console, no key wait";
    EXPECT_EQ(board.read("TOPTEN.TXT"), "") << "the lister's empty listing stays";
    EXPECT_TRUE(no_temporary_file(board));
}

// The function at a report's address, by the symbols of the same build.
std::string function_at(const std::string& output)
{
    std::size_t at = output.find(" at address ");
    if (at == std::string::npos || output.size() < at + 21)
        return "";
    std::string site = output.substr(at + 12, 9);
    unsigned long offset = std::stoul(site.substr(0, 4), nullptr, 16) << 16 |
                           std::stoul(site.substr(5, 4), nullptr, 16);
    char address[32];
    std::snprintf(address, sizeof address, "0x%lx", 0x140000000UL + offset);
    std::string command = std::string(ADDR2LINE) + " -f -C -e " + ROSTRUM_SYMBOLS + " " + address;
    std::string answer = test_files::output_of(command);
    return answer.substr(0, answer.find_first_of("(\n"));
}

TEST(Reports, TheAddressNamesTheFunctionWhoseStepFailed)
{
    WineBoard board;  // an empty listing: the reader fails
    Result empty = board.run();
    EXPECT_EQ(function_at(empty.output), "rostrum::read_caller_listing") << empty.output;
    WineRun run;
    run.comspec = "C:\\none\\missing.exe";
    Result refused = board.run(run);
    EXPECT_EQ(function_at(refused.output), "rostrum::run") << refused.output;
}

TEST(Reports, ADirectoryOrADeviceNamedToptenIsNeitherReadNorReplaced)
{
    WineBoard directory_board;
    ASSERT_EQ(mkdir((directory_board.directory() + "/TOPTEN.TXT").c_str(), 0777), 0);
    WineBoard device_board;  // the lister's listing goes into the device
    ASSERT_EQ(symlink("/dev/null", (device_board.directory() + "/TOPTEN.TXT").c_str()), 0);
    for (WineBoard* board : {&directory_board, &device_board}) {
        board->lister_writes(cases::sample_listing());
        Result result = board->run();
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.output.find(report_line("Path/File access error")), std::string::npos)
            << result.output;
        EXPECT_EQ(board->names(), std::vector<std::string>{"TOPTEN.TXT"});
    }
}

TEST(Reports, AReadOnlyBulletinIsRefusedWithTheListingKept)
{
    // The read-only attribute decides, also where the system would let this
    // user write the file (root); cmd's redirection may or may not get in.
    WineBoard board;
    board.lister_writes(cases::sample_listing());
    board.write("TOPTEN.TXT", cases::sample_listing());
    ASSERT_EQ(chmod((board.directory() + "/TOPTEN.TXT").c_str(), 0444), 0);
    Result result = board.run();
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find(report_line("Path/File access error")), std::string::npos)
        << result.output;
    EXPECT_EQ(board.read("TOPTEN.TXT"), cases::sample_listing());
    EXPECT_TRUE(no_temporary_file(board));
}

// The attributes as wine keeps them beside the file; -1 where this file
// system keeps none.
int dos_attributes(const std::string& path)
{
    char value[32] = {};
    ssize_t n = getxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value - 1);
    return n <= 0 ? -1 : static_cast<int>(std::strtol(value, nullptr, 0));
}

// What the attrib command says of the file: its letters before the name.
std::string attrib_letters(const WineBoard& board, const std::string& name)
{
    WineRun attrib;
    attrib.program = "cmd";
    attrib.arguments = {"/c", "attrib", name};
    Result shown = board.run(attrib);
    std::size_t end = shown.output.find(' ');
    return shown.output.substr(0, end == std::string::npos ? 0 : end);
}

TEST(Files, TheBulletinKeepsTheHiddenAndSystemAttributesAndHasTheArchiveOne)
{
    // Wine keeps the system attribute of such a file, not hidden, and it
    // reads every regular file as archive whatever was set: a listing
    // without the archive attribute shows only that the bulletin has it.
    for (const char* change : {"+h +s", "-a +s", "-a -h -s"}) {
        SCOPED_TRACE(std::string("attrib ") + change);
        WineBoard board;
        board.lister_writes(cases::sample_listing());
        board.write("TOPTEN.TXT", yesterdays_bulletin);
        WineRun attrib;
        attrib.program = "cmd";
        attrib.arguments = {"/c", std::string("attrib ") + change + " TOPTEN.TXT"};
        Result attributes_set = board.run(attrib);
        ASSERT_EQ(attributes_set.status, 0) << attributes_set.output << attributes_set.errors;
        std::string path = board.directory() + "/TOPTEN.TXT";
        int before = dos_attributes(path);
        if (change[1] == 'h' && (before < 0 || (before & 0x06) == 0))
            GTEST_SKIP() << "this file system keeps no attributes for wine";
        Result result = board.run();
        EXPECT_EQ(result.status, 0) << result.output;
        EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
        EXPECT_EQ(std::max(dos_attributes(path), 0) & 0x06, std::max(before, 0) & 0x06)
            << "hidden and system, from " << before;
        EXPECT_EQ(attrib_letters(board, "TOPTEN.TXT").find('A'), 0u);
    }
}

bool wait_for_file(const WineBoard& board, const std::string& name, bool present)
{
    return test_files::eventually([&] { return board.exists(name) == present; },
                                  name + (present ? " to be there" : " to go"));
}

TEST(OneRunAtATime, ASecondRunIsRefusedBeforeItsListerRunsAndTheFirstCompletes)
{
    WineBoard board;
    board.lister_writes(cases::sample_listing());
    board.lister_holds();  // until the second run has been refused
    WineRun first;
    first.name = "first";
    pid_t running = board.start(first);
    bool held = wait_for_file(board, "ROSTRUM.LCK", true) &&
                wait_for_file(board, "TOPTEN.TXT", true);
    if (!held)
        board.let_lister_go();
    ASSERT_TRUE(held) << "the first run's lister started";
    board.lister_holds(false);  // a second run let through must not wait for itself
    WineRun second;
    second.name = "second";
    Result refused = board.run(second);
    board.let_lister_go();
    Result completed = board.wait(running, first);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.output.find(report_line("Permission denied")), 2u) << refused.output;
    EXPECT_EQ(refused.output.find("ROSTRUM v0.50"), std::string::npos) << "no banner";
    EXPECT_EQ(completed.status, 0) << completed.output;
    EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
    EXPECT_EQ(board.names(), std::vector<std::string>{"TOPTEN.TXT"}) << "the lock file is gone";
}

using test_files::SmallDisk;

TEST(Files, AFullDiskKeepsTheListingAndLeavesNoTemporaryFile)
{
    WineBoard board;
    SmallDisk disk(board.directory());
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    board.lister_writes(cases::sample_listing());
    // Room for the listing's one page and no more.
    board.write("FILLER", std::string(64 * 1024 - 4096, 'x'));
    Result result = board.run();
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find(report_line("Disk full")), std::string::npos) << result.output;
    EXPECT_EQ(board.read("TOPTEN.TXT"), cases::sample_listing());
    EXPECT_EQ(board.names(), (std::vector<std::string>{"FILLER", "TOPTEN.TXT"}));
}

TEST(OneRunAtATime, TheLockGoesWithARunThatIsKilled)
{
    WineBoard board;
    board.lister_writes(cases::sample_listing());
    board.lister_holds();  // never let go: the run is killed
    WineRun killed;
    killed.name = "killed";
    pid_t running = board.start(killed);
    test_files::eventually([&] { return !board.lister_command_line().empty(); }, "the held lister to start");
    bool locked = board.exists("ROSTRUM.LCK");
    std::vector<pid_t> processes = processes_in(board.directory());
    for (pid_t process : processes)
        kill(process, SIGKILL);
    board.wait(running, killed);
    ASSERT_TRUE(locked);
    EXPECT_TRUE(wait_for_file(board, "ROSTRUM.LCK", false)) << "the system deleted the lock file";
    // The next run starts once the killed one has wholly ended: the lock
    // goes with the program, but its interpreter and lister may end later.
    test_files::eventually([&] { return std::all_of(processes.begin(), processes.end(), ended); },
                           "every process of the killed run to end");

    board.lister_holds(false);
    Result next = board.run();
    EXPECT_NE(next.output.find("ROSTRUM v0.50"), std::string::npos) << next.output;
    EXPECT_EQ(next.output.find("Permission denied"), std::string::npos) << next.output;
}

TEST(Unprivileged, ADirectoryTheUserMayNotWriteKeepsTheListing)
{
    if (!running_as_root())
        GTEST_SKIP() << "needs root to run as nobody";
    if (!has_prefix_for_nobody())
        GTEST_SKIP() << "nobody cannot reach the build, so has no wine prefix";
    WineBoard board;
    board.lister_writes(cases::sample_listing());
    board.write("TOPTEN.TXT", yesterdays_bulletin);
    ASSERT_EQ(chmod(board.directory().c_str(), 0555), 0);
    WineRun run;
    run.unprivileged = true;
    Result result = board.run(run);
    chmod(board.directory().c_str(), 0777);
    EXPECT_EQ(result.status, 1) << result.errors;
    EXPECT_NE(result.output.find(report_line("Path/File access error")), std::string::npos)
        << result.output;
    EXPECT_EQ(board.read("TOPTEN.TXT"), cases::sample_listing());
    EXPECT_TRUE(no_temporary_file(board));
}

TEST(Unprivileged, AListingTheUserMayNotReadIsRefused)
{
    if (!running_as_root())
        GTEST_SKIP() << "needs root to run as nobody";
    if (!has_prefix_for_nobody())
        GTEST_SKIP() << "nobody cannot reach the build, so has no wine prefix";
    // The interpreter's redirection cannot write it either: the lister's
    // output goes nowhere and the file stays as it was.
    WineBoard board;
    board.lister_writes(cases::sample_listing());
    board.write("TOPTEN.TXT", yesterdays_bulletin);
    ASSERT_EQ(chmod((board.directory() + "/TOPTEN.TXT").c_str(), 0), 0);
    WineRun run;
    run.unprivileged = true;
    Result result = board.run(run);
    EXPECT_EQ(result.status, 1) << result.errors;
    EXPECT_NE(result.output.find(report_line("Path/File access error")), std::string::npos)
        << result.output;
    EXPECT_EQ(board.read("TOPTEN.TXT"), yesterdays_bulletin);
    EXPECT_TRUE(no_temporary_file(board));
}

TEST(OneRunAtATime, AForeignLockFileIsKeptWholeAndStillKeepsASecondRunOut)
{
    // A ROSTRUM.LCK that is there already, the sysop's or one a crash left,
    // is held as the lock, and never deleted.
    const std::string notes = "the sysop's notes\r\n";
    WineBoard board;
    board.write("ROSTRUM.LCK", notes);
    board.lister_writes(cases::sample_listing());
    board.lister_holds();
    WineRun first;
    first.name = "first";
    pid_t running = board.start(first);
    bool started = test_files::eventually([&] { return !board.lister_command_line().empty(); },
                                          "the first run's lister to start");
    board.lister_holds(false);
    WineRun second;
    second.name = "second";
    Result refused = started ? board.run(second) : Result{};
    board.let_lister_go();
    Result completed = board.wait(running, first);
    ASSERT_TRUE(started) << "the first run's lister started";
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.output.find(report_line("Permission denied")), 2u) << refused.output;
    EXPECT_EQ(completed.status, 0) << completed.output;
    EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
    EXPECT_EQ(board.read("ROSTRUM.LCK"), notes);
    EXPECT_EQ(board.names(), (std::vector<std::string>{"ROSTRUM.LCK", "TOPTEN.TXT"}));
}

// Which call of the tests' build, counted from 1, is the first of this name
// in a complete run; 0 when there is none.
std::size_t first_call_of(const std::string& name)
{
    std::vector<std::string> calls = calls_of_a_complete_run();
    auto found = std::find(calls.begin(), calls.end(), name);
    return found == calls.end() ? 0 : static_cast<std::size_t>(found - calls.begin()) + 1;
}

TEST(Files, ARenameRefusedWhileAnotherProgramHoldsAFileIsTriedAgain)
{
    // Another program holds the new file (opened after it was closed, as an
    // antivirus does) or TOPTEN.TXT (as the board showing it to a caller),
    // and lets go once the rename has been refused: the rename is tried
    // again and the night completes. The run waits, in the tests' build,
    // until the holder holds the file before its first try, and until it
    // has let go before its second.
    struct Held {
        const char* what;
        const char* file;
        const char* share;  // the holder's share mode
    };
    const Held helds[] = {
        {"the new file", "ROSTRUM0.TMP", "0"},
        {"TOPTEN.TXT, open for reading and writing by others", "TOPTEN.TXT", "3"},
    };
    const std::size_t rename = first_call_of("MoveFileExW");
    ASSERT_GT(rename, 0u);
    for (const Held& held : helds) {
        SCOPED_TRACE(held.what);
        WineBoard board;
        board.lister_writes(cases::sample_listing());
        std::string held_mark = WineBoard::windows_path(board.root() + "/held");
        std::string let_go = board.root() + "/let-go";
        std::string let_gone = WineBoard::windows_path(board.root() + "/let-gone");
        WineRun run;
        run.program = ROSTRUM_FAULTS_EXE;
        run.name = "run";
        run.environment = {"ROSTRUM_CALLS=1", "ROSTRUM_WAIT=" + std::to_string(rename) + ":" + held_mark +
                                                  ";" + std::to_string(rename + 1) + ":" + let_gone};
        pid_t running = board.start(run);
        WineRun holder;
        holder.program = HOLDER_EXE;
        holder.arguments = {WineBoard::windows_path(board.directory() + "/" + held.file), held.share,
                            held_mark, WineBoard::windows_path(let_go), let_gone};
        holder.name = "holder";
        pid_t holding = board.start(holder);
        // The second try's call is listed before the run waits for it: the
        // first was made, and refused.
        const std::string second_try = "call " + std::to_string(rename + 1) + " ";
        std::string errors;
        test_files::within([&] {
            errors = cases::read_file(board.root() + "/stderrrun");
            return errors.find(second_try) != std::string::npos || ended(running);
        });
        std::ofstream(let_go).flush();
        Result result = board.wait(running, run);
        Result held_result = board.wait(holding, holder);
        EXPECT_NE(errors.find(second_try + "MoveFileExW"), std::string::npos) << errors;
        EXPECT_EQ(held_result.status, 0) << "the holder held the file, then let go";
        EXPECT_EQ(result.status, 0) << result.output;
        EXPECT_EQ(result.output, banner_line);
        EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
        EXPECT_EQ(board.names(), std::vector<std::string>{"TOPTEN.TXT"});
    }
}

}  // namespace
}  // namespace rostrum::windows_tests
