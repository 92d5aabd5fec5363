// What a night cut off leaves on MS-DOS (the machine switched off, the
// program ended from outside): the run's temporary file beside TOPTEN.TXT,
// under the name every platform gives it, which the next run removes.
// The loader ends the program at each of its calls that can fail in turn,
// and the next run follows in the same directory; the lister complains on
// standard error, the screen here, so that the complaint's file is made too.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "cases/listing_cases.h"
#include "dos_board.h"

namespace rostrum::dos {
namespace {

using Names = std::vector<std::string>;

const std::string rostrum_com = "C:\\BIN\\ROSTRUM.COM";
const std::string complaint = "SET COMPLAINT=topten: cannot read CALLERS.LOG";

std::string bulletin()
{
    return cases::expected_bulletin("MUD FLATS BBS", cases::sample_entries());
}

// The fallible calls of a complete run, as the loader logs them.
std::vector<std::string> fallible_calls()
{
    DosBoard board;
    board.lister_writes(cases::sample_listing());
    board.run({complaint, "C:\\BIN\\LOADER " + rostrum_com + " mud_flats_bbs > C:\\BIN\\OUT.TXT"});
    LoaderLog log = board.loader_log();
    EXPECT_EQ(log.summary.exit_code(), 0);
    int count = std::stoi(log.summary["fallible"]);
    std::vector<std::string> calls;
    for (const std::string& line : log.lines)
        if (line.starts_with("P ") && line.size() > 22 && static_cast<int>(calls.size()) < count) {
            int function = std::stoi(line.substr(2, 2), nullptr, 16);
            // The loader's fallible functions (loader.asm).
            for (int f : {0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46,
                          0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4E, 0x4F, 0x56, 0x57, 0x5A, 0x5B, 0x5C, 0x68, 0x6C})
                if (function == f)
                    calls.push_back(line);
        }
    EXPECT_EQ(static_cast<int>(calls.size()), count);
    return calls;
}

std::string hex(std::size_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%zX", value);
    return text;
}

// Ends a run at each of the calls numbered in `share`, each in a directory
// of its own, a complete run after it there; gives what went wrong.
std::string end_and_run_again(const std::vector<std::size_t>& share, const std::vector<std::string>& calls)
{
    DosBoard board;
    board.lister_writes(cases::sample_listing());
    std::vector<std::string> lines = {complaint};
    for (std::size_t n : share) {
        std::string dir = "\\R" + std::to_string(n);
        lines.push_back("MD " + dir);
        lines.push_back("CD " + dir);
        lines.push_back("C:\\BIN\\LOADER /LC:\\BIN\\E" + std::to_string(n) + ".LOG /QFF:" + hex(n) + ":FD " +
                        rostrum_com + " mud_flats_bbs > C:\\BIN\\E" + std::to_string(n) + ".OUT");
        lines.push_back("C:\\BIN\\LOADER /LC:\\BIN\\N" + std::to_string(n) + ".LOG " + rostrum_com +
                        " mud_flats_bbs > C:\\BIN\\N" + std::to_string(n) + ".OUT");
    }
    board.run(lines, 240);
    std::string failures;
    for (std::size_t n : share) {
        std::string dir = "C:\\R" + std::to_string(n);
        std::string what = "ended at call " + std::to_string(n) + " (" + calls[n - 1].substr(0, 22) + "):";
        LoaderLog ended = board.loader_log("C:\\BIN\\E" + std::to_string(n) + ".LOG");
        LoaderLog next = board.loader_log("C:\\BIN\\N" + std::to_string(n) + ".LOG");
        if (ended.summary.exit_code() != 0xFD)
            failures += what + " not ended there (exit " + std::to_string(ended.summary.exit_code()) + ")\n";
        if (next.summary.exit_code() != 0)
            failures += what + " the next run's exit " + std::to_string(next.summary.exit_code()) + "\n";
        Names names = board.names(dir);
        if (names != Names{"TOPTEN.TXT"}) {
            failures += what + " left";
            for (const std::string& name : names)
                failures += " " + name;
            failures += "\n";
        } else if (board.read(dir + "\\TOPTEN.TXT") != bulletin()) {
            failures += what + " no bulletin\n";
        }
    }
    return failures;
}

TEST(DosStaleFiles, ARunEndedAtAnyCallLeavesWhatTheNextRunRemoves)
{
    std::vector<std::string> calls = fallible_calls();
    ASSERT_FALSE(calls.empty());
    const std::size_t sessions = 4;
    std::vector<std::future<std::string>> results;
    for (std::size_t s = 0; s < sessions; ++s) {
        std::vector<std::size_t> share;
        for (std::size_t n = s + 1; n <= calls.size(); n += sessions)
            share.push_back(n);
        results.push_back(std::async(std::launch::async, end_and_run_again, share, calls));
    }
    std::string failures;
    for (auto& result : results)
        failures += result.get();
    EXPECT_EQ(failures, "");
}

TEST(DosStaleFiles, TheBulletinsTemporaryFileIsNamedByTheRule)
{
    // Ended as it commits the new file: the whole bulletin stands under its
    // temporary name beside the listing.
    DosBoard board;
    board.lister_writes(cases::sample_listing());
    board.run({"C:\\BIN\\LOADER /Q68:1:FD " + rostrum_com + " mud_flats_bbs > C:\\BIN\\OUT.TXT"});
    EXPECT_EQ(board.loader_log().summary.exit_code(), 0xFD);
    EXPECT_EQ(board.names("C:\\BOARD"), (Names{"ROSTRUM0.TMP", "TOPTEN.TXT"}));
    EXPECT_EQ(board.read("C:\\BOARD\\ROSTRUM0.TMP"), bulletin());
    EXPECT_EQ(board.read("C:\\BOARD\\TOPTEN.TXT"), cases::sample_listing());
}

}  // namespace
}  // namespace rostrum::dos
