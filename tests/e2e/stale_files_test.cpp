// What a run ended from outside leaves: its temporary file beside the
// listing, named by the rule every platform shares, which the next run
// removes while it holds the lock. Nothing but a regular file of that
// name is touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "harness.h"

namespace rostrum::e2e {
namespace {

using Names = std::vector<std::string>;

constexpr int patience_ms = 20000;

TEST(StaleFiles, ARunRemovesWhatEarlierRunsLeftAndNothingElse)
{
    Board board;
    board.lister_writes(fixture("listing_sample.txt"));
    board.write("ROSTRUM0.TMP", "half a bulletin");
    board.write("ROSTRUM9.TMP", "a complaint");
    board.write("../elsewhere", "the sysop's file");
    ASSERT_EQ(symlink("../elsewhere", path_in(board, "ROSTRUM3.TMP").c_str()), 0);
    ASSERT_EQ(mkdir(path_in(board, "ROSTRUM4.TMP").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(path_in(board, "ROSTRUM6.TMP").c_str(), 0644), 0);
    const Names others = {"ROSTRUM.TMP", "rostrum5.tmp", "ROSTRUM10.TMP", "ROSTRUMX.TMP",
                          "ROSTRUM7.TXT", "XROSTRUM.TMP", ".rostrum-4242-0.tmp"};
    for (const std::string& name : others)
        board.write(name, "the sysop's");
    Result result = run(board);
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
    Names expected = others;
    expected.insert(expected.end(), {"ROSTRUM3.TMP", "ROSTRUM4.TMP", "ROSTRUM6.TMP", "TOPTEN.TXT"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(board.names(), expected);
    EXPECT_EQ(board.read("ROSTRUM3.TMP"), "the sysop's file") << "the link and what it points to";
    for (const std::string& name : others)
        EXPECT_EQ(board.read(name), "the sysop's") << name;
}

TEST(StaleFiles, WithoutTheLockNothingIsRemovedAndTheNextNameServes)
{
    if (!have_strace())
        GTEST_SKIP() << "needs strace to refuse the lock";
    // Another run may be at work where the lock cannot be had: its file
    // stays, and the bulletin goes through the next free name.
    Board board;
    board.lister_writes(fixture("listing_sample.txt"));
    board.write("ROSTRUM0.TMP", "another run's");
    std::string trace = board.directory() + "/../trace";
    Result result = run(board, traced({"-o", trace, "-e", "trace=flock,rename,renameat,renameat2", "-e",
                                       "inject=flock:error=ENOLCK"}));
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
    EXPECT_EQ(board.names(), (Names{"ROSTRUM0.TMP", "TOPTEN.TXT"}));
    EXPECT_EQ(board.read("ROSTRUM0.TMP"), "another run's");
    bool renamed = false;
    std::ifstream lines(trace);
    for (std::string line; std::getline(lines, line);)
        renamed = renamed || (line.starts_with("rename") && line.find("\"ROSTRUM1.TMP\"") != std::string::npos &&
                              line.find("\"TOPTEN.TXT\"") != std::string::npos);
    EXPECT_TRUE(renamed) << test_files::read_file(trace);
}

// A call of the program's, by name and by which of that name's calls it is.
struct FileCall {
    std::string name;
    int occurrence;
};

// The program's own system calls that act on the board's files, and on the
// directory itself, in a complete run on a terminal (the complaint's file
// too), from a trace of one that names each descriptor's file: not the
// start of the C library, nor what a sanitizer reads for itself.
std::vector<FileCall> file_calls_of_a_run(Board& board, const std::string& lister)
{
    const char* calls[] = {"openat", "newfstatat", "fstat",  "getdents64", "flock",
                           "read",   "write",      "fchmod", "fchown",     "fdatasync",
                           "close",  "rename",     "fsync",  "unlink"};
    std::string names;
    for (const char* call : calls)
        names += std::string(names.empty() ? "" : ",") + call;
    std::string trace = board.directory() + "/../calls";
    board.lister(lister);
    Terminal terminal(board, traced({"-y", "-o", trace, "-e", "trace=" + names}));
    EXPECT_EQ(terminal.finish(), 0);
    auto holds = [](const std::string& line, const std::string& text) {
        return line.find(text) != std::string::npos;
    };
    const std::string directory = board.directory();
    std::map<std::string, int> counts;
    std::vector<FileCall> file_calls;
    std::ifstream lines(trace);
    for (std::string line; std::getline(lines, line);)
        for (const char* call : calls)
            if (line.starts_with(std::string(call) + "(")) {
                int occurrence = ++counts[call];
                bool on_a_file_of_ours = holds(line, "TOPTEN.TXT") || holds(line, "ROSTRUM") ||
                                         holds(line, ", \".\", ");
                bool on_the_directory = !holds(line, "AT_FDCWD") &&
                                        (holds(line, directory + ">,") || holds(line, directory + ">)"));
                if (on_a_file_of_ours || on_the_directory)
                    file_calls.push_back({call, occurrence});
            }
    return file_calls;
}

TEST(StaleFiles, ARunKilledAtAnyFileCallLeavesWhatTheNextRunRemoves)
{
    if (!have_strace())
        GTEST_SKIP() << "needs strace to kill the program at a call";
    if (!emulator().empty())
        GTEST_SKIP() << emulator() << " runs the program: strace sees the emulator's own calls";
    // On a terminal, so that the lister's complaint has its file too. A
    // run killed while its lister runs leaves the lister running (the
    // hang-up its terminal's session then gets does not end it): it says
    // when it has begun and ended, and the next run waits for that end.
    const std::string lister = "trap '' HUP; touch ../began; echo 'topten: a word' >&2; cat '" +
                               std::string(ROSTRUM_FIXTURES) + "/listing_sample.txt'; touch ../ended";
    std::vector<FileCall> calls;
    {
        Board reference;
        calls = file_calls_of_a_run(reference, lister);
    }
    auto has = [&](const char* name) {
        return std::any_of(calls.begin(), calls.end(), [&](const FileCall& call) { return call.name == name; });
    };
    ASSERT_TRUE(has("fdatasync") && has("getdents64") && has("rename"));
    ASSERT_TRUE(has("unlink")) << "the complaint's file removed";
    for (const auto& [call, n] : calls) {
        SCOPED_TRACE(call + " " + std::to_string(n));
        Board board;
        board.lister(lister);
        {
            Terminal terminal(board, traced({"-o", "/dev/null", "-e", "trace=" + call, "-e",
                                             "inject=" + call + ":signal=SIGKILL:when=" +
                                                 std::to_string(n)}));
            int status = terminal.finish(patience_ms);
            ASSERT_NE(status, 0) << "the run was not killed";
        }
        auto exists = [&](const char* name) { return access(path_in(board, name).c_str(), F_OK) == 0; };
        ASSERT_TRUE(eventually([&] { return !exists("../began") || exists("../ended"); },
                               "the lister of the killed run to end"));
        // The temporary file the bulletin was written to, under its name.
        if (call == "fdatasync") {
            EXPECT_EQ(board.names(), (Names{"ROSTRUM0.TMP", "TOPTEN.TXT"}));
        }
        board.lister_writes(fixture("listing_sample.txt"));
        Result next = wait_at_most(board, start(board, {}), patience_ms);
        EXPECT_EQ(next.status, 0) << next.output << next.errors;
        EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
        EXPECT_EQ(board.names(), Names{"TOPTEN.TXT"});
    }
}

}  // namespace
}  // namespace rostrum::e2e
