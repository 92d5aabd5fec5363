// The bulletin survives a power cut once the run has ended: the new file
// is flushed before it takes TOPTEN.TXT's name, and the directory after.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "harness.h"

namespace rostrum::e2e {
namespace {

using Names = std::vector<std::string>;

std::vector<std::string> lines_of(const std::string& path)
{
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

// The first line at or after `from` that starts with `call` and holds
// `text`, or lines.size().
std::size_t find_call(const std::vector<std::string>& lines, std::size_t from,
                      const std::string& call, const std::string& text)
{
    while (from < lines.size() &&
           !(lines[from].starts_with(call) && lines[from].find(text) != std::string::npos))
        ++from;
    return from;
}

struct Layout {
    const char* name;
    const char* bulletin;   // where the bulletin ends up, in the board directory
    const char* directory;  // the directory that must be flushed, from the board's
    std::vector<std::string> refusal = {};  // strace's options that refuse a call
};

TEST(Durable, TheDirectoryIsFlushedAfterTheRename)
{
    if (!have_strace())
        GTEST_SKIP() << "needs strace to trace the program";
    const Layout layouts[] = {
        {"TOPTEN.TXT in the board directory", "TOPTEN.TXT", ""},
        {"TOPTEN.TXT a link into another directory", "shown/TOPTEN.TXT", "/shown"},
        // The directory is not held open for a lock then.
        {"no lock to be had", "TOPTEN.TXT", "", {"-e", "inject=flock:error=ENOLCK"}},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        Board board;
        board.lister_writes(fixture("listing_sample.txt"));
        if (std::string(layout.directory) != "") {
            ASSERT_EQ(mkdir((board.directory() + layout.directory).c_str(), 0755), 0);
            board.write(layout.bulletin, "");
            ASSERT_EQ(symlink(layout.bulletin, (board.directory() + "/TOPTEN.TXT").c_str()), 0);
        }
        std::string trace = board.directory() + "/../trace";
        // -y names the file or directory behind each descriptor.
        std::vector<std::string> arguments = {"-y", "-o", trace, "-e",
                                              "trace=flock,fdatasync,fsync,rename,renameat,renameat2"};
        arguments.insert(arguments.end(), layout.refusal.begin(), layout.refusal.end());
        Options options = traced(arguments);
        Result result = run(board, options);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(board.read(layout.bulletin), fixture("bulletin_mud_flats.bin"));

        std::vector<std::string> lines = lines_of(trace);
        std::size_t file_flush = find_call(lines, 0, "fdatasync(", "= 0");
        std::size_t rename = find_call(lines, file_flush, "rename", "TOPTEN.TXT\") = 0");
        std::size_t directory_flush =
            find_call(lines, rename, "fsync(", "<" + board.directory() + layout.directory + ">) = 0");
        EXPECT_LT(file_flush, lines.size());
        EXPECT_LT(rename, lines.size());
        EXPECT_LT(directory_flush, lines.size()) << "no flush of the directory after the rename";
    }
}

TEST(Durable, ADirectoryThatCannotBeFlushedDoesNotFailACompleteRun)
{
    if (!have_strace())
        GTEST_SKIP() << "needs strace to make the flush fail";
    // The bulletin is in place by then; a report would say the listing was
    // left as it was.
    Board board;
    board.lister_writes(fixture("listing_sample.txt"));
    Options options = traced({"-o", "/dev/null", "-e", "trace=fsync", "-e", "inject=fsync:error=EIO"});
    Result result = run(board, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, banner_line());
    EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
    EXPECT_EQ(board.names(), Names{"TOPTEN.TXT"});
}

TEST(Durable, AFileThatCannotBeFlushedKeepsTheListingAndNamesTheWriter)
{
    if (!have_strace())
        GTEST_SKIP() << "needs strace to fail the flush";
    // The bulletin's close is the last thing write_bulletin does: the report
    // still names it, not the run that called it.
    Board board;
    board.lister_writes(fixture("listing_sample.txt"));
    Options options = traced({"-o", "/dev/null", "-e", "trace=fdatasync", "-e", "inject=fdatasync:error=EIO"});
    Result result = run(board, options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(without_address(result.output), expected_output("Device I/O error"));
    EXPECT_EQ(function_at_call_site(result.output), "rostrum::write_bulletin");
    EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("listing_sample.txt"));
    EXPECT_EQ(board.names(), Names{"TOPTEN.TXT"});
}

TEST(Durable, ADirectoryTheUserCannotReadStillGetsTheBulletin)
{
    if (!can_run_unprivileged())
        GTEST_SKIP() << "cannot run as an ordinary user here, and root ignores permissions";
    // Names can be made and changed there, but it cannot be opened to flush.
    Board board;
    board.lister_writes(fixture("listing_sample.txt"));
    ASSERT_EQ(chmod(board.directory().c_str(), 0333), 0);
    Options options;
    options.unprivileged = true;
    Result result = run(board, options);
    chmod(board.directory().c_str(), 0777);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, banner_line());
    EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
    EXPECT_EQ(board.names(), Names{"TOPTEN.TXT"});
}

// The descriptor in a traced line: "fsync(3</tmp/x>) = 0" gives "3</tmp/x>".
std::string descriptor_in(const std::string& line)
{
    std::size_t open = line.find('(');
    std::size_t end = line.find('>', open);
    return open == std::string::npos || end == std::string::npos ? "" : line.substr(open + 1, end - open);
}

// The board's directory is flushed through the descriptor that holds the
// lock, so that it is flushed even when it can no longer be opened: here
// the lister takes away its read permission (a sysop's clean-up job might).
TEST(Durable, TheDirectoryIsFlushedThroughTheLocksDescriptor)
{
    if (!have_strace())
        GTEST_SKIP() << "needs strace to trace the program";
    if (!can_run_unprivileged())
        GTEST_SKIP() << "cannot run as an ordinary user here, and root ignores permissions";
    for (bool read_permission_taken : {false, true}) {
        SCOPED_TRACE(read_permission_taken ? "read permission taken away" : "read permission kept");
        Board board;
        board.lister(std::string(read_permission_taken ? "chmod 0333 .; " : "") + "cat '" +
                     ROSTRUM_FIXTURES + "/listing_sample.txt'");
        // The ordinary user's own board directory, so that its lister may
        // change it.
        if (geteuid() == 0) {
            ASSERT_EQ(chown(board.directory().c_str(), 65534, 65534), 0);
        }
        board.write("../trace", "", 0666);
        std::string trace = board.directory() + "/../trace";
        Options options = traced({"-y", "-o", trace, "-e", "trace=flock,fsync,rename,renameat,renameat2"});
        options.unprivileged = true;
        Result result = run(board, options);
        chmod(board.directory().c_str(), 0777);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));

        std::vector<std::string> lines = lines_of(trace);
        std::size_t lock = find_call(lines, 0, "flock(", "<" + board.directory() + ">, LOCK_EX|LOCK_NB) = 0");
        std::size_t rename = find_call(lines, lock, "rename", "TOPTEN.TXT\") = 0");
        std::size_t flush = find_call(lines, rename, "fsync(", "<" + board.directory() + ">) = 0");
        ASSERT_LT(lock, lines.size()) << "the directory was not locked";
        ASSERT_LT(rename, lines.size());
        ASSERT_LT(flush, lines.size()) << "no flush of the directory after the rename";
        EXPECT_EQ(descriptor_in(lines[flush]), descriptor_in(lines[lock]));
    }
}

}  // namespace
}  // namespace rostrum::e2e
