// The lister reading the caller log at its edges: times at midnight, names
// that look like times, the escapes in its reports, the exclusion file it
// falls back on, and logs that reach its reading blocks' and name store's
// limits (run clean under the sanitizers too).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "harness.h"
#include "topten_options.h"

namespace rostrum::e2e {
namespace {

// The ranked lines of a listing, after its four header lines.
std::string ranks_of(const std::string& listing)
{
    std::size_t at = 0;
    for (int line = 0; line < 4 && at != std::string::npos; ++line)
        at = listing.find("\r\n", at) + 2;
    return at == std::string::npos ? "" : listing.substr(at);
}

TEST(ToptenReading, ACallAtMidnightIsACallAndNoPartOfTheName)
{
    Board board;
    // Nora's last call, at midnight, is later than Otto's, a second before.
    board.write("CALLERS.LOG",
                "2026-12-20 23:59:59 Otto\n"
                "2026-12-21 00:00 Nora\n"
                "2026-12-20 23:59 Otto\n"
                "2026-12-21 00:00:00 Nora\n");
    Result result = run(board, topten({"c3", "10"}));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(ranks_of(result.output),
              "1.           2    NORA\r\n"
              "2.           2    OTTO\r\n"
              "3.     \r\n");
}

TEST(ToptenReading, AFirstWordWithAColonIsPartOfTheName)
{
    // Only a field that starts with a digit can be a time.
    Board board;
    board.write("CALLERS.LOG",
                "2026-12-21 Re:Carl Cole\n"
                "2026-12-21 10:00 re:carl cole\n"
                "2026-12-22 RE:CARL COLE\n"
                "2026-12-22 a:1 Otto\n");
    Result result = run(board, topten({"c2", "10"}));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(ranks_of(result.output),
              "1.           3    RE:CARL COLE\r\n"
              "2.           1    A:1 OTTO\r\n");
}

TEST(ToptenReading, EveryControlByteInAReportIsEscapedExactly)
{
    // Below 0x20, 0x7F, and 0x80 to 0x9F raw or in UTF-8 (0xC2 first); the
    // bytes around them pass as they are.
    Board board;
    board.write("CALLERS.LOG",
                "\x0E\x1E\x1F~\x7F\x80\x8E\x9E\x9F\xA0\xC2\x8E\xC2\xA0\xC2" " Nora\n"
                "2026-12-21 Nora\n");
    Result result = run(board, topten({"c1", "10"}));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors,
              "CALLERS.LOG:1: not a date (YYYY-MM-DD): "
              "\\x0E\\x1E\\x1F~\\x7F\\x80\\x8E\\x9E\\x9F\xA0\\xC2\\x8E\xC2\xA0\xC2\n");
}

// The files the lister opened, as strace saw them, that are the log or an
// exclusion file.
std::set<std::string> log_and_exclusions_opened(const std::string& trace)
{
    std::set<std::string> opened;
    std::ifstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        std::size_t quote = line.find('"');
        std::size_t end = quote == std::string::npos ? quote : line.find('"', quote + 1);
        if (end == std::string::npos)
            continue;
        std::string path = line.substr(quote + 1, end - quote - 1);
        if (path.find("EXC") != std::string::npos || path.find("LOG") != std::string::npos)
            opened.insert(path);
    }
    return opened;
}

TEST(ToptenReading, WithoutAnExclusionFileTheOneBesideTheLogIsLookedFor)
{
    if (!have_strace())
        GTEST_SKIP() << "needs strace to see which files the lister looks for";
    struct Case {
        const char* what;
        std::vector<std::string> environment;
        std::set<std::string> opened;
    };
    const Case cases[] = {
        // Beside a log in the current directory is the current directory.
        {"the log in the current directory", {}, {"CALLERS.LOG", "TOPTEN.EXC"}},
        {"the log elsewhere", {"TOPTEN_LOG=../CALLERS.LOG"}, {"../CALLERS.LOG", "TOPTEN.EXC", "../TOPTEN.EXC"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Board board;
        board.write("CALLERS.LOG", "2026-12-21 Nora\n");
        board.write("../CALLERS.LOG", "2026-12-21 Nora\n");
        std::string trace = board.directory() + "/../opened.log";
        Options options = traced({"-o", trace, "-e", "trace=open,openat"});
        options.program = TOPTEN_PROGRAM;
        options.arguments = {"c1", "10"};
        // The leak checker of a sanitized build cannot work under strace.
        options.environment = {"TOPTEN_TODAY=2026-12-22", "ASAN_OPTIONS=detect_leaks=0"};
        options.environment.insert(options.environment.end(), c.environment.begin(), c.environment.end());
        Result result = run(board, options);
        EXPECT_EQ(result.status, 0) << result.errors;
        EXPECT_EQ(log_and_exclusions_opened(trace), c.opened);
    }
}

TEST(ToptenReading, MoreThanAMebibyteOfNamesIsHeldWhole)
{
    // 1.5 MiB of names of every length a line allows, in an order that puts
    // names of every size at the ends of the store's blocks, then as many
    // short ones again as the first table of callers holds many times over;
    // some callers call more than once, from anywhere in the log. (Run
    // under the sanitizers too, the store's and the table's blocks are
    // checked at their edges.)
    const std::string date = "2026-12-21 ";
    std::map<std::string, long> calls;
    std::vector<std::string> names;
    std::size_t stored = 0;
    for (int number = 0; stored < 3 * (1u << 19); ++number) {
        std::string first = "CALLER " + std::to_string(number) + "-";
        std::size_t length = first.size() + static_cast<std::size_t>(number) * 7919 % (1013 - first.size());
        names.push_back(first + std::string(length - first.size(), 'X'));
        stored += names.back().size();
    }
    for (int number = 0; number < 40000; ++number)
        names.push_back("SHORT " + std::to_string(number));
    std::string log;
    for (std::size_t i = 0; i < names.size(); ++i) {
        log += date + names[i] + "\n";
        ++calls[names[i]];
    }
    for (std::size_t i = 0; i < names.size(); i += 97) {
        int more = static_cast<int>(i % 5);
        for (int call = 0; call < more; ++call) {
            log += date + names[i] + "\n";
            ++calls[names[i]];
        }
    }
    Board board;
    board.write("CALLERS.LOG", log);
    Result result = run(board, topten({"c10", "10"}));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors, "");
    // More calls first; among equals (all on one day), by name.
    std::vector<std::pair<long, std::string>> ranked;
    for (const auto& [name, count] : calls)
        ranked.emplace_back(-count, name);
    std::sort(ranked.begin(), ranked.end());
    std::string expected;
    for (std::size_t place = 0; place < 10; ++place) {
        std::string count = std::to_string(-ranked[place].first);
        std::string prefix = std::to_string(place + 1) + ".";
        prefix.resize(place + 1 < 10 ? 7 : 8, ' ');
        expected += prefix + std::string(7 - count.size(), ' ') + count + "    " + ranked[place].second + "\r\n";
    }
    EXPECT_EQ(ranks_of(result.output), expected);
}

// A line without its end that reaches the end of a reading block (64 KiB)
// at the longest length a line may have, its CR, or a byte more: kept while
// it may still be a line, skipped as too long once it cannot, and read the
// same whether the log ends there or goes on with a block as full as any.
TEST(ToptenReading, AnUnendedLineOfTheLongestLengthsAtABlocksEnd)
{
    constexpr std::size_t block = 64 * 1024;
    constexpr std::size_t longest = 1024;
    const std::string date = "2026-12-21 ";
    struct Length {
        std::size_t bytes;  // what the block holds of the line
        bool with_cr;       // the last of them a CR
        bool is_call;
    };
    const Length lengths[] = {
        {longest, false, true}, {longest + 1, true, true}, {longest + 1, false, false}, {longest + 2, false, false},
    };
    enum class After { log_ends, line_ends, line_goes_on };
    for (const Length& length : lengths) {
        for (After after : {After::log_ends, After::line_ends, After::line_goes_on}) {
            SCOPED_TRACE(std::to_string(length.bytes) + (length.with_cr ? " with its CR" : "") + ", then " +
                         std::to_string(static_cast<int>(after)));
            // Calls of Peg, then blank lines, up to where the line starts.
            std::string log;
            long pegs = 0;
            while (log.size() + 18 + length.bytes < block) {
                log += "2026-12-20 Peg L.\n";
                ++pegs;
            }
            long number = pegs;
            while (log.size() + length.bytes < block) {
                log += "\n";
                ++number;
            }
            ++number;  // the line's own
            std::size_t name_bytes = length.bytes - date.size() - (length.with_cr ? 1 : 0);
            std::string name(name_bytes, 'N');
            log += date + name + (length.with_cr ? "\r" : "");
            ASSERT_EQ(log.size(), block);
            bool too_long = !length.is_call;
            if (after == After::line_goes_on) {
                log += "NN";
                too_long = true;
            }
            long ottos = 0;
            if (after != After::log_ends) {
                log += "\n";
                for (; log.size() < 2 * block + 100; ++ottos)
                    log += "2026-12-20 Otto\n";
            }
            Board board;
            board.write("CALLERS.LOG", log);
            Result result = run(board, topten({"c3", "10"}));
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(result.errors,
                      too_long ? "CALLERS.LOG:" + std::to_string(number) + ": line longer than 1024 bytes\n" : "");
            // More calls first; among equals, the later last call, then the name.
            auto rank = [](int place, long calls, const std::string& who) {
                std::string count = std::to_string(calls);
                return std::to_string(place) + "." + std::string(12 - count.size(), ' ') + count + "    " + who +
                       "\r\n";
            };
            std::vector<std::string> expected;
            if (ottos > pegs)
                expected.push_back(rank(1, ottos, "OTTO"));
            expected.push_back(rank(static_cast<int>(expected.size()) + 1, pegs, "PEG L."));
            if (ottos > 0 && ottos <= pegs)
                expected.push_back(rank(2, ottos, "OTTO"));
            if (!too_long)
                expected.push_back(rank(static_cast<int>(expected.size()) + 1, 1, name));
            std::string ranks;
            for (const std::string& line : expected)
                ranks += line;
            for (std::size_t place = expected.size() + 1; place <= 3; ++place)
                ranks += std::to_string(place) + ".     \r\n";
            EXPECT_EQ(ranks_of(result.output), ranks);
        }
    }
}

}  // namespace
}  // namespace rostrum::e2e
