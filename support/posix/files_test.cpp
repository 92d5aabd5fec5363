// The Linux file operations on their own, in a directory of the test's:
// only a regular file is opened, checked or replaced, and the directory
// lock is held against every other holder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/posix/platform.h"

namespace rostrum {
namespace {

class Directory {
public:
    Directory()
    {
        char pattern[] = "/tmp/rostrum-posix-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~Directory() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    std::string at(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

    std::vector<std::string> names() const
    {
        std::vector<std::string> names;
        if (DIR* directory = opendir(path_.c_str())) {
            while (dirent* entry = readdir(directory))
                if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                    names.push_back(entry->d_name);
            closedir(directory);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string path_;
};

PosixPlatform& platform()
{
    static char name[] = "rostrum";
    static char* arguments[] = {name, nullptr};
    static PosixPlatform the_platform{1, arguments};
    return the_platform;
}

struct NotRegular {
    const char* what;
    std::function<void(const std::string& path)> make;
};

const NotRegular not_regular[] = {
    {"a FIFO", [](const std::string& path) { mkfifo(path.c_str(), 0666); }},
    {"a directory", [](const std::string& path) { mkdir(path.c_str(), 0777); }},
    {"a link to a FIFO",
     [](const std::string& path) {
         mkfifo((path + ".fifo").c_str(), 0666);
         symlink((path + ".fifo").c_str(), path.c_str());
     }},
    {"a link to a device", [](const std::string& path) { symlink("/dev/null", path.c_str()); }},
};

TEST(PosixFiles, OnlyARegularFileIsOpenedCheckedOrReplaced)
{
    for (const NotRegular& kind : not_regular) {
        SCOPED_TRACE(kind.what);
        Directory directory;
        std::string path = directory.at("TOPTEN.TXT");
        kind.make(path);
        std::vector<std::string> before = directory.names();
        FileHandle handle = -1;
        EXPECT_EQ(platform().open_for_reading(path, handle), Cause::access_denied);
        EXPECT_EQ(platform().check_writable(path), Cause::access_denied);
        EXPECT_EQ(platform().create_temporary(path, "ROSTRUM0.TMP", handle), Cause::access_denied);
        EXPECT_EQ(directory.names(), before);
    }
}

TEST(PosixFiles, ARegularFileIsReplacedBesideItself)
{
    Directory directory;
    std::string path = directory.at("TOPTEN.TXT");
    std::ofstream(path) << "listing";
    FileHandle handle = -1;
    ASSERT_EQ(platform().open_for_reading(path, handle), Cause::none);
    EXPECT_EQ(platform().close(handle), Cause::none);
    EXPECT_EQ(platform().check_writable(path), Cause::none);
    ASSERT_EQ(platform().create_temporary(path, "ROSTRUM0.TMP", handle), Cause::none);
    // One file beside it, under the name it was given; that name is taken now.
    EXPECT_EQ(directory.names(), (std::vector<std::string>{"ROSTRUM0.TMP", "TOPTEN.TXT"}));
    FileHandle other = -1;
    EXPECT_EQ(platform().create_temporary(path, "ROSTRUM0.TMP", other), Cause::exists);
    EXPECT_EQ(platform().take_attributes(handle), Cause::none);
    std::size_t stored = 0;
    EXPECT_EQ(platform().write(handle, std::span<const char>("bulletin", 8), stored), Cause::none);
    EXPECT_EQ(platform().flush(handle), Cause::none);
    EXPECT_EQ(platform().close(handle), Cause::none);
    EXPECT_EQ(platform().rename_temporary(), Cause::none);
    EXPECT_EQ(directory.names(), std::vector<std::string>{"TOPTEN.TXT"});
    std::ifstream replaced(path);
    std::string content;
    replaced >> content;
    EXPECT_EQ(content, "bulletin");
}

// Whether another process can take the lock on the directory now.
bool another_can_lock(const std::string& directory)
{
    pid_t child = fork();
    if (child == 0) {
        int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY);
        _exit(fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(PosixFiles, TheDirectoryLockKeepsOthersOut)
{
    Directory mine;
    Directory taken;
    ASSERT_TRUE(another_can_lock(mine.path()));

    // Held by another process: refused as a sharing violation.
    int held = open(taken.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(platform().lock_directory_of(taken.at("TOPTEN.TXT")), Cause::sharing_violation);
    close(held);

    EXPECT_EQ(platform().lock_directory_of(mine.at("TOPTEN.TXT")), Cause::none);
    EXPECT_FALSE(another_can_lock(mine.path()));
    EXPECT_TRUE(another_can_lock(taken.path()));
    // No lock file: the directory holds nothing new.
    EXPECT_TRUE(mine.names().empty());
}

}  // namespace
}  // namespace rostrum
