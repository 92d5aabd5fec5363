// Replacing TOPTEN.TXT off the happy path: steps the system refuses, a
// listing that vanishes under the run, owners the run cannot be, names at
// the system's limits, and standard input closed.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "harness.h"

namespace rostrum::e2e {
namespace {

using Names = std::vector<std::string>;

TEST(ReplacementRefused, KeepsTheListingAndLeavesNothingBeside)
{
    if (!have_strace())
        GTEST_SKIP() << "needs strace to make the system refuse the step";
    struct Refusal {
        const char* what;
        const char* call;
        const char* error;
        const char* message;
    };
    const Refusal refusals[] = {
        // Owner and mode cannot be given to the new file.
        {"fchmod refused", "fchmod", "EPERM", "Path/File access error"},
        // The close after the flush: the bulletin must not be published.
        {"close after the flush fails", "close", "EIO", "Device I/O error"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        Board board;
        board.lister_writes(fixture("listing_sample.txt"));
        int number = call_number(board, refusal.call, ".rostrum-");
        ASSERT_GT(number, 0) << "no " << refusal.call << " of the temporary file";
        Options options = traced({"-o", "/dev/null", "-e", std::string("trace=") + refusal.call, "-e",
                                  std::string("inject=") + refusal.call + ":error=" + refusal.error +
                                      ":when=" + std::to_string(number)});
        Result result = wait_at_most(board, start(board, options), patience_ms);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(without_address(result.output), expected_output(refusal.message));
        EXPECT_EQ(function_at_call_site(result.output), "rostrum::write_bulletin");
        EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("listing_sample.txt"));
        EXPECT_EQ(board.names(), Names{"TOPTEN.TXT"});
    }
}

// Watches the board directory for the program's closing of the listing it
// read (nothing else opens TOPTEN.TXT for reading only).
class ListingReadWatch {
public:
    explicit ListingReadWatch(const Board& board) : fd_(inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
    {
        inotify_add_watch(fd_, board.directory().c_str(), IN_CLOSE_NOWRITE);
    }
    ~ListingReadWatch() { close(fd_); }
    ListingReadWatch(const ListingReadWatch&) = delete;
    ListingReadWatch& operator=(const ListingReadWatch&) = delete;

    bool wait(int timeout_ms)
    {
        pollfd ready{fd_, POLLIN, 0};
        while (poll(&ready, 1, timeout_ms) > 0) {
            alignas(inotify_event) char buffer[4096];
            ssize_t n = read(fd_, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && std::string(event->name) == "TOPTEN.TXT")
                    return true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return false;
    }

private:
    int fd_;
};

TEST(Replacement, AListingGoneBeforeTheWriteGivesANewFileWithTheUmasksMode)
{
    if (!have_strace())
        GTEST_SKIP() << "needs strace to stop the program between the read and the write";
    Board board;
    board.lister("cat '" + std::string(ROSTRUM_FIXTURES) + "/listing_sample.txt'; chmod 604 TOPTEN.TXT");
    int listing_close = call_number(board, "close", "TOPTEN.TXT>");
    ASSERT_GT(listing_close, 0);
    ListingReadWatch watch(board);
    // Stopped at the listing's close until the test has taken the file away.
    Options options = traced({"-o", "/dev/null", "-e", "trace=close", "-e",
                              "inject=close:signal=SIGSTOP:when=" + std::to_string(listing_close)});
    options.wrapper.insert(options.wrapper.begin(), {"/bin/sh", "-c", "umask 027; exec \"$0\" \"$@\""});
    pid_t tracer = start(board, options);
    EXPECT_TRUE(watch.wait(patience_ms)) << "the listing was never read";
    EXPECT_EQ(unlink(path_in(board, "TOPTEN.TXT").c_str()), 0);
    Result result = continued_until_ended(board, tracer, patience_ms);
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output, banner_line());
    EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
    EXPECT_EQ(ownership_of(path_in(board, "TOPTEN.TXT")).mode, 0640u);
    EXPECT_EQ(board.names(), Names{"TOPTEN.TXT"});
}

TEST(Replacement, ASysopInTheFilesGroupKeepsTheGroup)
{
    const char* setpriv = "/usr/bin/setpriv";
    if (geteuid() != 0 || access(setpriv, X_OK) != 0)
        GTEST_SKIP() << "needs root and setpriv to run as a sysop who is not root";
    // The sysop may not give the file to its owner, but may keep its group,
    // which is one of the sysop's.
    constexpr uid_t sysop = 4243;
    constexpr uid_t owner = 4245;
    constexpr gid_t shared_group = 4244;
    Board board;
    board.write("TOPTEN.TXT", "", 0664);
    ASSERT_EQ(chown(path_in(board, "TOPTEN.TXT").c_str(), owner, shared_group), 0);
    board.lister_writes(fixture("listing_sample.txt"));
    Options options;
    options.wrapper = {setpriv, "--reuid=" + std::to_string(sysop), "--regid=" + std::to_string(sysop),
                       "--groups=" + std::to_string(shared_group), "--"};
    Result result = run(board, options);
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
    Ownership now = ownership_of(path_in(board, "TOPTEN.TXT"));
    EXPECT_EQ(now.owner, sysop);
    EXPECT_EQ(now.group, shared_group);
    EXPECT_EQ(now.mode, 0664u);
    EXPECT_EQ(board.names(), Names{"TOPTEN.TXT"});
}

// The interpreter is a program that does nothing: TOPTEN.TXT is what the
// test made it.
Options without_lister()
{
    Options options;
    options.environment = {"COMSPEC=/bin/true"};
    return options;
}

TEST(PathLimits, AChainOfFortyLinksIsReadButNotReplaced)
{
    // The system follows forty links to read the listing; the replacement
    // follows fewer, and the run ends before it writes anything.
    Board board;
    std::string elsewhere = board.directory() + "/../links";
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0777), 0);
    board.write("../links/listing", fixture("listing_sample.txt"));
    std::string next = "listing";
    for (int link = 39; link >= 1; --link) {
        std::string name = "link" + std::to_string(link);
        ASSERT_EQ(symlink(next.c_str(), (elsewhere + "/" + name).c_str()), 0);
        next = name;
    }
    ASSERT_EQ(symlink((elsewhere + "/" + next).c_str(), path_in(board, "TOPTEN.TXT").c_str()), 0);
    Names links = Board::names_in(elsewhere);
    Result result = run(board, without_lister());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(without_address(result.output), expected_output("Too many files"));
    EXPECT_EQ(function_at_call_site(result.output), "rostrum::write_bulletin");
    EXPECT_EQ(board.read("../links/listing"), fixture("listing_sample.txt"));
    EXPECT_EQ(Board::names_in(elsewhere), links);
    EXPECT_EQ(board.names(), Names{"TOPTEN.TXT"});
}

TEST(PathLimits, TheTemporaryNameMustFitWithinThePathLimit)
{
    // TOPTEN.TXT links to a file so deep that the temporary file's name
    // beside it is exactly one short of the limit, or exactly at it. The
    // lister builds the directory once it knows the program's process.
    struct Depth {
        int temporary_length;  // of the temporary file's whole name
        int status;
        std::string output;
        const char* left;  // what the linked file holds afterwards
    };
    const Depth depths[] = {
        {PATH_MAX - 1, 0, banner_line(), "bulletin_mud_flats.bin"},
        {PATH_MAX, 1, expected_output("Too many files"), "listing_sample.txt"},
    };
    for (const Depth& depth : depths) {
        SCOPED_TRACE(depth.temporary_length);
        Board board;
        board.lister(Board::held_until("../pid", "-s") + "\n"
                     "name=.rostrum-$(cat ../pid)-0.tmp\n"
                     "d=$(cd .. && pwd)/deep\n"
                     "want=$((" + std::to_string(depth.temporary_length) + " - 1 - ${#name}))\n"
                     "while [ $((${#d} + 202)) -lt $want ]; do\n"
                     "  d=$d/$(printf '%0200d' 0)\n"
                     "done\n"
                     "d=$d/$(printf \"%0$((want - ${#d} - 1))d\" 0)\n"
                     "mkdir -p \"$d\" && echo \"$d\" > ../deep-path\n"
                     "cp '" + std::string(ROSTRUM_FIXTURES) + "/listing_sample.txt' \"$d/T\"\n"
                     "rm TOPTEN.TXT && ln -s \"$d/T\" TOPTEN.TXT");
        pid_t child = start(board, {});
        board.write("../pid", std::to_string(child));
        Result result = wait_at_most(board, child, patience_ms);
        std::string deep = board.read("../deep-path");
        ASSERT_FALSE(deep.empty()) << result.errors;
        deep.pop_back();
        std::string name = ".rostrum-" + std::to_string(child) + "-0.tmp";
        ASSERT_EQ(deep.size() + 1 + name.size(), static_cast<std::size_t>(depth.temporary_length));
        EXPECT_EQ(result.status, depth.status);
        EXPECT_EQ(without_address(result.output), depth.output);
        std::ifstream linked(deep + "/T", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(linked), {}), fixture(depth.left));
        EXPECT_EQ(Board::names_in(deep), Names{"T"});
        EXPECT_EQ(board.names(), Names{"TOPTEN.TXT"});
    }
}

TEST(StandardInputClosed, DescriptorZeroServesAsAnyOther)
{
    if (!have_strace())
        GTEST_SKIP() << "needs strace to see what descriptor 0 became";
    if (!emulator().empty())
        GTEST_SKIP() << emulator() << " runs the program and opens files of its own first, "
                     << "so descriptor 0 is the emulator's, not the program's";
    // With no standard input, the first file the program opens gets
    // descriptor 0: the directory it locks, or, where the lock is refused,
    // the listing and then the replacement.
    struct Case {
        const char* what;
        std::vector<std::string> inject;
        std::string opened_as_zero;  // in the traced openat line
    };
    const Case cases[] = {
        {"the locked directory", {}, "\".\", O_RDONLY|O_CLOEXEC|O_DIRECTORY) = 0<"},
        {"the replacement", {"-e", "inject=flock:error=ENOLCK"}, ".rostrum-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Board board;
        board.lister_writes(fixture("listing_sample.txt"));
        std::string trace = board.directory() + "/../trace";
        std::vector<std::string> arguments = {"-y", "-o", trace, "-e", "trace=openat,flock"};
        arguments.insert(arguments.end(), c.inject.begin(), c.inject.end());
        Options options = traced(arguments);
        options.input = "";
        Result result = wait_at_most(board, start(board, options), patience_ms);
        EXPECT_EQ(result.status, 0) << result.output;
        EXPECT_EQ(result.output, banner_line());
        EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
        EXPECT_EQ(board.names(), Names{"TOPTEN.TXT"});
        bool zero = false;
        std::ifstream lines(trace);
        for (std::string line; std::getline(lines, line);)
            zero = zero || (line.starts_with("openat(") && line.find(c.opened_as_zero) != std::string::npos &&
                            line.find(") = 0<") != std::string::npos);
        EXPECT_TRUE(zero) << "descriptor 0 was never " << c.what;
    }
}

}  // namespace
}  // namespace rostrum::e2e
