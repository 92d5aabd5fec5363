// The interpreter's name on Linux: a C string of fewer than PATH_MAX bytes
// is started; a longer one, or one that holds a NUL, is refused before
// anything is started.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "support/posix/platform.h"

namespace rostrum {
namespace {

PosixPlatform& platform()
{
    static char name[] = "rostrum";
    static char* arguments[] = {name, nullptr};
    static PosixPlatform the_platform{1, arguments};
    return the_platform;
}

// The command tail record the run hands over: the count, "/C ", the
// command line and a CR.
std::string record_for(const std::string& command_line)
{
    std::string record = " /C " + command_line + "\r";
    record[0] = static_cast<char>(3 + command_line.size());
    return record;
}

// A name of exactly this length for the same program: slashes before it.
std::string padded_name(const std::string& program, std::size_t length)
{
    return std::string(length - program.size(), '/') + program;
}

TEST(PosixInterpreter, OnlyANameThatFitsACStringIsStarted)
{
    struct Case {
        const char* what;
        std::string name;
        bool fits;
        StartResult result;
    };
    const Case cases[] = {
        {"a plain name", "/bin/true", true, StartResult::ran},
        {"PATH_MAX - 1 bytes", padded_name("/bin/true", PATH_MAX - 1), true, StartResult::ran},
        {"PATH_MAX bytes", padded_name("/bin/true", PATH_MAX), false, StartResult::refused},
        {"PATH_MAX + 1 bytes", padded_name("/bin/true", PATH_MAX + 1), false, StartResult::refused},
        // What comes before the NUL names a program that would run.
        {"a NUL inside", std::string("/bin/true\0/nowhere", 18), false, StartResult::refused},
        {"a NUL at the end", std::string("/bin/true\0", 10), false, StartResult::refused},
    };
    const std::string record = record_for("exit 0");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char copied[PATH_MAX];
        EXPECT_EQ(posix::copy_name(c.name, copied), c.fits);
        if (c.fits) {
            EXPECT_EQ(std::string(copied), c.name);
        }
        EXPECT_EQ(platform().run_interpreter(c.name, record), c.result);
    }
}

}  // namespace
}  // namespace rostrum
