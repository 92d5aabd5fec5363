// Real faults, as a sysop would meet them: each ends with the fatal error
// report, exit status 1, and TOPTEN.TXT as the lister left it.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <string>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "harness.h"

namespace rostrum::e2e {
namespace {

using Names = std::vector<std::string>;

// The report line without its call site, which differs from build to build.
std::string report(const std::string& message)
{
    return "\r\n" + message + " in module ROSTRUM  at address ";
}

const std::string at_address = " at address ";

bool is_call_site(const std::string& text)
{
    auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
    return text.size() == 9 && text[4] == ':' &&
           std::all_of(text.begin(), text.begin() + 4, hex) && std::all_of(text.begin() + 5, text.end(), hex);
}

// The call site in the first report of the output, "" when there is none.
std::string call_site(const std::string& output)
{
    std::size_t at = output.find(at_address);
    std::string site = at == std::string::npos ? "" : output.substr(at + at_address.size(), 9);
    return is_call_site(site) ? site : "";
}

// The output with the call site's digits replaced by "SSSS:OOOO".
std::string without_address(std::string output)
{
    for (std::size_t at = output.find(at_address); at != std::string::npos;
         at = output.find(at_address, at + 1)) {
        std::size_t digits = at + at_address.size();
        if (is_call_site(output.substr(digits, 9)))
            output.replace(digits, 9, "SSSS:OOOO");
    }
    return output;
}

std::string expected_output(const std::string& message, bool banner = true)
{
    return (banner ? banner_line() : "") + report(message) + "SSSS:OOOO\r\n";
}

// The function addr2line names for the call site in the program's report.
std::string function_at_call_site(const std::string& output)
{
    std::string site = call_site(output);
    if (site.empty())
        return "no call site in the report";
    std::string command = "addr2line -f -C -e '" + std::string(ROSTRUM_PROGRAM) + "' 0x" +
                          site.substr(0, 4) + site.substr(5);
    std::string function;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char line[512];
        if (fgets(line, sizeof line, pipe))
            function = line;
        pclose(pipe);
    }
    return function.substr(0, function.find_first_of("(\n"));
}

TEST(RealFaults, ListingMissing)
{
    Board board;
    board.lister("rm -f TOPTEN.TXT");
    Result result = run(board);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(without_address(result.output), expected_output("File not found"));
    EXPECT_EQ(function_at_call_site(result.output), "rostrum::read_caller_listing");
    EXPECT_EQ(board.names(), Names{});
}

TEST(RealFaults, ListingEmptyOrTooShort)
{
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
        EXPECT_EQ(board.names(), Names{});
    }
}

TEST(RealFaults, ADirectoryNamedTopten)
{
    Board board;
    board.lister_writes(fixture("listing_sample.txt"));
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
    board.write("TOPTEN.TXT", "", 0666);
    board.lister_writes(fixture("listing_sample.txt"));
    ASSERT_EQ(chmod(board.directory().c_str(), 0555), 0);
    Options options;
    options.unprivileged = true;
    Result result = run(board, options);
    chmod(board.directory().c_str(), 0777);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(without_address(result.output), expected_output("Path/File access error"));
    EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("listing_sample.txt"));
    EXPECT_EQ(board.names(), Names{"TOPTEN.TXT"});
}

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

TEST(Replacement, KeepsThePermissionBits)
{
    Board board;
    board.lister_writes(fixture("listing_sample.txt"));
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
    ASSERT_EQ(symlink("shown/TOPTEN.TXT", (board.directory() + "/TOPTEN.TXT").c_str()), 0);
    Result result = run(board);
    EXPECT_EQ(result.status, 0);
    struct stat status;
    ASSERT_EQ(lstat((board.directory() + "/TOPTEN.TXT").c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(board.read("shown/TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
    EXPECT_EQ(board.names(), (Names{"TOPTEN.TXT", "shown"}));
}

}  // namespace
}  // namespace rostrum::e2e

namespace rostrum::e2e {
namespace {

// The name of the bulletin's temporary file, once it is there.
std::string replacement_in(const Board& board)
{
    for (const std::string& name : board.names())
        if (name.starts_with("TOPTEN.TXT.") && name.ends_with(".tmp"))
            return name;
    return "";
}

TEST(Replacement, TerminationWhileWritingLeavesTheListing)
{
    if (access("/usr/bin/strace", X_OK) != 0)
        GTEST_SKIP() << "needs strace to hold the program while it writes the bulletin";
    for (int signal_number : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        Board board;
        board.lister_writes(fixture("listing_sample.txt"));
        // strace holds the program for 1.5 s before it flushes the bulletin.
        Options options;
        options.wrapper = {"/usr/bin/strace", "-qq", "-o", "/dev/null", "-e", "trace=fdatasync",
                           "-e", "inject=fdatasync:delay_enter=1500000"};
        pid_t child = start(board, options);
        std::string replacement;
        for (int i = 0; i < 400 && (replacement = replacement_in(board)).empty(); ++i)
            usleep(10 * 1000);
        ASSERT_FALSE(replacement.empty()) << "the bulletin was never started";
        // Its name carries the program's process number.
        pid_t program = static_cast<pid_t>(std::stol(replacement.substr(11)));
        ASSERT_EQ(kill(program, signal_number), 0);
        Result result = wait(board, child);
        EXPECT_EQ(result.status, 128 + signal_number);
        EXPECT_EQ(board.names(), Names{"TOPTEN.TXT"});
        EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("listing_sample.txt"));
    }
}

}  // namespace
}  // namespace rostrum::e2e
