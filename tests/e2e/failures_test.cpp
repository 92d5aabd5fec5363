// Real faults, as a sysop would meet them: each ends with the fatal error
// report, exit status 1, and TOPTEN.TXT as the lister left it.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "harness.h"

namespace rostrum::e2e {
namespace {

using Names = std::vector<std::string>;

TEST(RealFaults, ListingMissing)
{
    Board board;
    // The redirection has created TOPTEN.TXT before the lister starts, so the lister has to delete
    // it for the program to find no listing.
    board.lister("rm -f TOPTEN.TXT");
    Result result = run(board);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(without_address(result.output), expected_output("File not found"));
    EXPECT_EQ(function_at_call_site(result.output), "rostrum::read_caller_listing");
    // The board directory must end up empty: a run that fails while reading leaves no half-made
    // bulletin under another name.
    EXPECT_EQ(board.names(), Names{});
}

TEST(RealFaults, ListingEmptyOrTooShort)
{
    // One listing has no bytes at all and the other stops after its fifth line. Both run out
    // before the reading has what it needs, and both must be left byte for byte as they were.
    for (const char* listing : {"", "one\r\ntwo\r\nthree\r\nfour\r\n1.     five\r\n"}) {
        SCOPED_TRACE(listing);
        Board board;
        board.lister_writes(listing);
        Result result = run(board);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(without_address(result.output), expected_output("Input past end of file"));
        EXPECT_EQ(function_at_call_site(result.output), "rostrum::read_caller_listing");
        EXPECT_EQ(board.read("TOPTEN.TXT"), listing);
        EXPECT_EQ(board.names(), Names{"TOPTEN.TXT"});
    }
}

TEST(RealFaults, InterpreterCannotBeStarted)
{
    Board board;
    board.lister_writes(fixture("listing_sample.txt"));
    board.write("../bin/not-a-program", "just text\n", 0644);
    // One path does not exist, and the other is a file without execute permission. Both must give
    // the same report.
    const std::string cases[] = {board.bin() + "/missing", board.bin() + "/not-a-program"};
    for (const std::string& interpreter : cases) {
        SCOPED_TRACE(interpreter);
        Options options;
        options.environment = {"COMSPEC=" + interpreter};
        Result result = run(board, options);
        EXPECT_EQ(result.status, 1);
        // Before the clear: no banner.
        EXPECT_EQ(without_address(result.output), expected_output("Illegal function call", false));
        EXPECT_EQ(function_at_call_site(result.output), "rostrum::run");
        // The interpreter does the redirection, so when it cannot start, not even an empty
        // TOPTEN.TXT appears.
        EXPECT_EQ(board.names(), Names{});
    }
}

TEST(RealFaults, ADirectoryNamedTopten)
{
    Board board;
    board.lister_writes(fixture("listing_sample.txt"));
    // The shell cannot redirect into a directory, so the lister's output is lost and the shell
    // complains. The program goes on regardless, and its own report comes from meeting the
    // directory itself.
    ASSERT_EQ(mkdir((board.directory() + "/TOPTEN.TXT").c_str(), 0755), 0);
    Result result = run(board);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(without_address(result.output), expected_output("Path/File access error"));
    EXPECT_NE(result.errors, "");  // the interpreter's own complaint
    EXPECT_EQ(board.names(), Names{"TOPTEN.TXT"});
}

TEST(RealFaults, ReadOnlyListing)
{
    if (!can_run_unprivileged())
        GTEST_SKIP() << "cannot run as an ordinary user here, and root ignores permissions";
    Board board;
    // The lister's redirection cannot write the file either, so the
    // listing already there is read and then cannot be replaced.
    board.write("TOPTEN.TXT", fixture("listing_sample.txt"), 0444);
    board.lister("exit 0");
    Options options;
    options.unprivileged = true;
    Result result = run(board, options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(without_address(result.output), expected_output("Path/File access error"));
    EXPECT_EQ(function_at_call_site(result.output), "rostrum::write_bulletin");
    EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("listing_sample.txt"));
    EXPECT_EQ(board.names(), Names{"TOPTEN.TXT"});
}

TEST(RealFaults, ReadOnlyDirectory)
{
    if (!can_run_unprivileged())
        GTEST_SKIP() << "cannot run as an ordinary user here, and root ignores permissions";
    Board board;
    // The file must exist before the directory is closed. Mode 0555 lets nobody add a name, but
    // the redirection can still fill a file that is there and writable.
    board.write("TOPTEN.TXT", "", 0666);
    board.lister_writes(fixture("listing_sample.txt"));
    ASSERT_EQ(chmod(board.directory().c_str(), 0555), 0);
    Options options;
    options.unprivileged = true;
    Result result = run(board, options);
    // Opened again before the Board is destroyed, because an ordinary user cannot delete names
    // from a directory without write permission.
    chmod(board.directory().c_str(), 0777);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(without_address(result.output), expected_output("Path/File access error"));
    EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("listing_sample.txt"));
    EXPECT_EQ(board.names(), Names{"TOPTEN.TXT"});
}

// The limit is inherited by the interpreter and the lister, so the listing has to fit under it
// too. By default a process that writes past such a limit is ended by a signal; exit status 1 and
// a report show that this program handles the error instead.
TEST(RealFaults, FileSizeLimitIsADiskFull)
{
    Board board;
    board.lister_writes(fixture("listing_sample.txt"));
    Options options;
    options.file_size_limit = 700;  // the listing fits, the bulletin does not
    Result result = run(board, options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(without_address(result.output), expected_output("Disk full"));
    EXPECT_EQ(function_at_call_site(result.output), "rostrum::write_bulletin");
    EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("listing_sample.txt"));
    EXPECT_EQ(board.names(), Names{"TOPTEN.TXT"});
}

TEST(RealFaults, ASecondFailureWhileClosingTheListingIsReportedFromTheClose)
{
    if (!have_strace())
        GTEST_SKIP() << "needs strace to fail the close";
    // The item over the string space is reported from the reading; the
    // close of the listing that the ending then makes fails as well, and is
    // reported from a call site of its own.
    Board board;
    // A single item of 40,000 bytes with no line end, which is what brings on the "Out of string
    // space" report.
    std::string listing(40000, 'x');
    // Counted on a listing that is read through.
    board.lister_writes(fixture("listing_sample.txt"));
    // call_number makes a complete run and gives 0 when that run fails, so the good listing is
    // needed for the count. The injection below relies on the failing run making the same closes
    // up to this one.
    int listing_close = call_number(board, "close", "TOPTEN.TXT>");
    ASSERT_GT(listing_close, 0);
    board.lister_writes(listing);
    // The when= option fails just the close with that number. Other closes, such as those made
    // while the program is loading, go through.
    Result result = run(board, traced({"-o", "/dev/null", "-e", "trace=close", "-e",
                                       "inject=close:error=EIO:when=" + std::to_string(listing_close)}));
    EXPECT_EQ(result.status, 1);
    // The banner is expected once: the second report follows the first on a screen that has
    // already been set up.
    EXPECT_EQ(without_address(result.output),
              expected_output("Out of string space") + expected_output("Device I/O error", false));
    std::size_t second = result.output.find("Device I/O error");
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(function_at_call_site(result.output), "rostrum::read_caller_listing");
    // function_at_call_site looks at the first call site in its text, so the output is cut at the
    // second message to reach the second report.
    EXPECT_NE(function_at_call_site(result.output.substr(second)), "rostrum::read_caller_listing");
    EXPECT_EQ(board.read("TOPTEN.TXT"), listing);
    EXPECT_EQ(board.names(), Names{"TOPTEN.TXT"});
}

TEST(Replacement, KeepsThePermissionBits)
{
    Board board;
    board.lister_writes(fixture("listing_sample.txt"));
    // Mode 0640 differs from the 0644 that a new file commonly gets, so a replacement that forgot
    // to copy the bits would show. The lister's redirection empties the file but keeps its mode.
    board.write("TOPTEN.TXT", "", 0640);
    Result result = run(board);
    EXPECT_EQ(result.status, 0);
    struct stat status;
    ASSERT_EQ(stat((board.directory() + "/TOPTEN.TXT").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
}

TEST(Replacement, ALinkedBulletinReplacesTheFileLinkedTo)
{
    Board board;
    board.lister_writes(fixture("listing_sample.txt"));
    ASSERT_EQ(mkdir((board.directory() + "/shown").c_str(), 0755), 0);
    board.write("shown/TOPTEN.TXT", "");
    // The link is relative and is resolved from the board directory. The lister's output goes
    // through it, so the listing lands in shown/TOPTEN.TXT as well.
    ASSERT_EQ(symlink("shown/TOPTEN.TXT", (board.directory() + "/TOPTEN.TXT").c_str()), 0);
    Result result = run(board);
    EXPECT_EQ(result.status, 0);
    struct stat status;
    // lstat looks at the link itself. With stat the link would be followed, and the check below
    // could not tell a link from a plain file put in its place.
    ASSERT_EQ(lstat((board.directory() + "/TOPTEN.TXT").c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(board.read("shown/TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
    // The extra parentheses keep the preprocessor from taking the comma between the names as a
    // separator of macro arguments.
    EXPECT_EQ(board.names(), (Names{"TOPTEN.TXT", "shown"}));
}

}  // namespace
}  // namespace rostrum::e2e
