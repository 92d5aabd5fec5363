// TOPTEN.TXT as something other than a listing, endless listings, whose
// file the replacement is, and two runs at the same time.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "harness.h"

namespace rostrum::e2e {
namespace {

using Names = std::vector<std::string>;

void write_file(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

// Where a test keeps files outside the board's directory.
std::string elsewhere(const Board& board)
{
    std::string path = board.directory() + "/../elsewhere";
    mkdir(path.c_str(), 0777);
    return path;
}

std::string link_target(const std::string& path)
{
    char target[4096];
    ssize_t n = readlink(path.c_str(), target, sizeof target);
    return n < 0 ? "" : std::string(target, static_cast<std::size_t>(n));
}

mode_t kind_of(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

bool make_socket(const std::string& path)
{
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || path.size() >= sizeof address.sun_path)
        return false;
    path.copy(address.sun_path, path.size());
    bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return bound;
}

// The lister has nothing to do with these: the interpreter is a program that
// does nothing, so that TOPTEN.TXT is what the test made it.
Options without_lister()
{
    Options options;
    options.environment = {"COMSPEC=/bin/true"};
    return options;
}

struct HostileKind {
    const char* what;
    // Makes what TOPTEN.TXT is; returns the file it stands for, which must
    // be of the same kind afterwards.
    std::function<std::string(const Board&)> make;
    mode_t kind;
};

// A character device of this test's own, as root; otherwise the system's
// null device, which an ordinary user cannot replace anyway.
std::string device_node(const Board& board)
{
    std::string node = elsewhere(board) + "/device";
    if (geteuid() != 0 || mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        node = "/dev/null";
    return node;
}

std::string linked(const Board& board, const std::string& target)
{
    symlink(target.c_str(), path_in(board, "TOPTEN.TXT").c_str());
    return target;
}

const HostileKind hostile_kinds[] = {
    {"a link to a device node", [](const Board& b) { return linked(b, device_node(b)); }, S_IFCHR},
    {"a link to an endless device", [](const Board& b) { return linked(b, "/dev/zero"); }, S_IFCHR},
    {"a link to a FIFO",
     [](const Board& b) {
         std::string fifo = elsewhere(b) + "/fifo";
         mkfifo(fifo.c_str(), 0666);
         return linked(b, fifo);
     },
     S_IFIFO},
    {"a link to a socket",
     [](const Board& b) {
         std::string socket = elsewhere(b) + "/socket";
         make_socket(socket);
         return linked(b, socket);
     },
     S_IFSOCK},
    {"a link to a directory",
     [](const Board& b) {
         std::string directory = elsewhere(b) + "/directory";
         mkdir(directory.c_str(), 0777);
         return linked(b, directory);
     },
     S_IFDIR},
    {"a FIFO itself",
     [](const Board& b) {
         mkfifo(path_in(b, "TOPTEN.TXT").c_str(), 0666);
         return path_in(b, "TOPTEN.TXT");
     },
     S_IFIFO},
};

TEST(HostileListing, OnlyARegularFileIsReadOrReplaced)
{
    for (const HostileKind& hostile : hostile_kinds) {
        SCOPED_TRACE(hostile.what);
        Board board;
        std::string target = hostile.make(board);
        ASSERT_EQ(kind_of(target), hostile.kind);
        std::string link = link_target(path_in(board, "TOPTEN.TXT"));
        Names beside = Board::names_in(elsewhere(board));

        Options options = without_lister();
        Result result = wait_at_most(board, start(board, options), patience_ms);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(without_address(result.output), expected_output("Path/File access error"));
        EXPECT_EQ(function_at_call_site(result.output), "rostrum::read_caller_listing");
        // Nothing is replaced, and nothing is left beside it.
        EXPECT_EQ(kind_of(target), hostile.kind);
        EXPECT_EQ(link_target(path_in(board, "TOPTEN.TXT")), link);
        EXPECT_EQ(board.names(), Names{"TOPTEN.TXT"});
        EXPECT_EQ(Board::names_in(elsewhere(board)), beside);
    }
}

TEST(HostileListing, ALinkToARegularFileElsewhereReplacesThatFile)
{
    Board board;
    std::string file = elsewhere(board) + "/topten.csv";
    board.write("../elsewhere/topten.csv", fixture("listing_sample.txt"), 0644);
    linked(board, file);
    Result result = run(board, without_lister());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(kind_of(path_in(board, "TOPTEN.TXT")), static_cast<mode_t>(S_IFLNK));
    EXPECT_EQ(board.read("../elsewhere/topten.csv"), fixture("bulletin_mud_flats.bin"));
    EXPECT_EQ(Board::names_in(elsewhere(board)), Names{"topten.csv"});
}

struct EndlessListing {
    const char* what;
    std::function<void(const std::string& path)> make;
};

const EndlessListing endless_listings[] = {
    {"a huge sparse file of NUL bytes",
     [](const std::string& path) {
         int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
         EXPECT_EQ(ftruncate(fd, off_t{1} << 40), 0);  // a terabyte, none of it on the disk
         close(fd);
     }},
    {"a megabyte of blanks",
     [](const std::string& path) { write_file(path, std::string(1 << 20, ' ')); }},
    {"a megabyte of LF bytes",
     [](const std::string& path) { write_file(path, std::string(1 << 20, '\n')); }},
    {"a header line and then NUL bytes",
     [](const std::string& path) { write_file(path, "TOP TEN\r\n" + std::string(1 << 20, '\0')); }},
};

TEST(HostileListing, EndlessBytesThatAreNeverKeptEndWithOutOfStringSpace)
{
    for (const EndlessListing& endless : endless_listings) {
        SCOPED_TRACE(endless.what);
        Board board;
        endless.make(path_in(board, "TOPTEN.TXT"));
        struct stat before;
        ASSERT_EQ(stat(path_in(board, "TOPTEN.TXT").c_str(), &before), 0);
        Options options = without_lister();
        Result result = wait_at_most(board, start(board, options), patience_ms);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(without_address(result.output), expected_output("Out of string space"));
        EXPECT_EQ(function_at_call_site(result.output), "rostrum::read_caller_listing");
        struct stat after;
        ASSERT_EQ(stat(path_in(board, "TOPTEN.TXT").c_str(), &after), 0);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        EXPECT_EQ(board.names(), Names{"TOPTEN.TXT"});
    }
}

TEST(Replacement, ATargetWithALongNameIsReplaced)
{
    // The temporary file's name does not grow with the target's.
    for (std::size_t length : {244u, 255u}) {
        SCOPED_TRACE(length);
        Board board;
        std::string name(length, 'n');
        board.write(name, fixture("listing_sample.txt"));
        ASSERT_EQ(board.read(name), fixture("listing_sample.txt"));
        linked(board, name);
        Result result = run(board, without_lister());
        EXPECT_EQ(result.status, 0) << result.output;
        EXPECT_EQ(board.read(name), fixture("bulletin_mud_flats.bin"));
        EXPECT_EQ(board.names(), (Names{"TOPTEN.TXT", name}));
    }
}

constexpr uid_t nobody = 65534;
constexpr gid_t nogroup = 65534;

TEST(Replacement, AsRootKeepsTheOwnerAndGroupOfTheBoardsFile)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give the replacement another user's file";
    // Another user's file, and root's own (which the replacement already is);
    // another user's file in root's group, which only the owner tells apart.
    const Ownership cases[] = {
        {nobody, nogroup, 0640}, {nobody, nogroup, 06755}, {0, 0, 06755}, {1000, 0, 0640}};
    for (const Ownership& file : cases) {
        SCOPED_TRACE(std::to_string(file.owner) + " " + std::to_string(file.mode));
        Board board;
        board.lister_writes(fixture("listing_sample.txt"));
        board.write("TOPTEN.TXT", "");
        ASSERT_EQ(chown(path_in(board, "TOPTEN.TXT").c_str(), file.owner, file.group), 0);
        ASSERT_EQ(chmod(path_in(board, "TOPTEN.TXT").c_str(), file.mode), 0);
        Result result = run(board);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
        Ownership now = ownership_of(path_in(board, "TOPTEN.TXT"));
        EXPECT_EQ(now.owner, file.owner);
        EXPECT_EQ(now.group, file.group);
        // The lister's redirection wrote the file as root, which keeps the bits.
        EXPECT_EQ(now.mode, file.mode);
    }
}

TEST(Replacement, SetUserAndSetGroupBitsGoWhereTheOwnerCannotBeKept)
{
    const char* setpriv = "/usr/bin/setpriv";
    if (geteuid() != 0 || access(setpriv, X_OK) != 0)
        GTEST_SKIP() << "needs root, and setpriv to take away root's right to give files away";
    // Root that may not change a file's owner, but whose writes keep the
    // bits (an ordinary user's writes would clear them anyway): the
    // replacement is root's own, and must not run as root.
    Board board;
    board.write("TOPTEN.TXT", fixture("listing_sample.txt"));
    ASSERT_EQ(chown(path_in(board, "TOPTEN.TXT").c_str(), nobody, nogroup), 0);
    ASSERT_EQ(chmod(path_in(board, "TOPTEN.TXT").c_str(), 06775), 0);
    Options options = without_lister();
    options.wrapper = {setpriv, "--bounding-set", "-chown"};
    Result result = run(board, options);
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
    Ownership now = ownership_of(path_in(board, "TOPTEN.TXT"));
    EXPECT_EQ(now.owner, 0u);
    EXPECT_EQ(now.mode, 0775u);
}

// A lister that tells when it has started, then waits until told to go on.
void waiting_lister(Board& board)
{
    board.lister("echo $$ > ../lister.pid; " + Board::held_until("../go") + "; cat '" +
                 std::string(ROSTRUM_FIXTURES) + "/listing_sample.txt'; echo ran >> ../ran");
}

bool wait_for_file(const Board& board, const std::string& name)
{
    return eventually([&] { return !board.read(name).empty(); }, "something written to " + name);
}

TEST(OverlappingRuns, TheSecondRunEndsAtOnceAndChangesNothing)
{
    Board board;
    waiting_lister(board);
    Options first;
    first.run_name = "-first";
    pid_t nightly = start(board, first);
    ASSERT_TRUE(wait_for_file(board, "../lister.pid"));
    std::string listing_so_far = board.read("TOPTEN.TXT");

    Result second = wait_at_most(board, start(board, {}), patience_ms);
    EXPECT_EQ(second.status, 1);
    // Before the lister runs and before the screen is cleared: no banner.
    EXPECT_EQ(without_address(second.output), expected_output("Permission denied", false));
    EXPECT_EQ(function_at_call_site(second.output), "rostrum::run");
    EXPECT_EQ(board.read("TOPTEN.TXT"), listing_so_far);
    EXPECT_EQ(board.names(), Names{"TOPTEN.TXT"});

    board.write("../go", "");
    Result result = wait(board, nightly, first);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, banner_line());
    EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
    EXPECT_EQ(board.read("../ran"), "ran\n");  // the second run's lister never ran
}

TEST(OverlappingRuns, AKilledRunLeavesNoLockBehind)
{
    Board board;
    waiting_lister(board);
    pid_t killed = start(board, {});
    ASSERT_TRUE(wait_for_file(board, "../lister.pid"));
    ASSERT_EQ(kill(killed, SIGKILL), 0);
    EXPECT_EQ(wait(board, killed).status, 128 + SIGKILL);
    // Its lister is left waiting; it holds no lock of the program's.
    pid_t lister = static_cast<pid_t>(std::stol(board.read("../lister.pid")));
    board.lister("cat '" + std::string(ROSTRUM_FIXTURES) + "/listing_sample.txt'");
    Result result = wait_at_most(board, start(board, {}), patience_ms);
    kill(lister, SIGKILL);
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
}

TEST(OverlappingRuns, RunsInDifferentDirectoriesDoNotMeet)
{
    Board board;
    waiting_lister(board);
    pid_t nightly = start(board, {});
    ASSERT_TRUE(wait_for_file(board, "../lister.pid"));
    Board other;
    other.lister_writes(fixture("listing_sample.txt"));
    Result result = wait_at_most(other, start(other, {}), patience_ms);
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(other.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
    board.write("../go", "");
    EXPECT_EQ(wait(board, nightly).status, 0);
}

}  // namespace
}  // namespace rostrum::e2e
