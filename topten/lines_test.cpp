// The line source over a system of the test's own: a file held in memory,
// read a few bytes at a time, so that a line meets a block's end at every
// place; and a read that fails partway.
#include "topten/lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace topten::system {

namespace {
std::string file_bytes;
std::size_t file_at = 0;
std::size_t largest_read = 0;           // the most bytes one read gives
std::size_t fail_at = std::string::npos;  // a read from here on fails
}  // namespace

Outcome open_input(const char*, Input& input)
{
    file_at = 0;
    input.handle = 3;
    return {};
}

std::size_t input_block_size()
{
    return 64 * 1024;
}

Outcome read_input(Input, char* buffer, std::size_t size, std::size_t& read)
{
    if (file_at >= fail_at)
        return {"Input/output error", false};
    read = std::min({size, largest_read, file_bytes.size() - file_at});
    file_bytes.copy(buffer, read, file_at);
    file_at += read;
    return {};
}

void close_input(Input) {}

}  // namespace topten::system

namespace topten {
namespace {

struct Read {
    std::vector<std::string> lines;  // "#" for a line too long
    std::vector<long> numbers;
    const char* failure = nullptr;
};

Read read_all(const std::string& bytes, std::size_t largest_read,
              std::size_t fail_at = std::string::npos)
{
    system::file_bytes = bytes;
    system::largest_read = largest_read;
    system::fail_at = fail_at;
    system::Input input;
    system::open_input("log", input);
    LineSource source(input);
    Read read;
    Line line;
    while (source.next(line)) {
        read.lines.push_back(line.too_long ? "#" : std::string(line.text));
        read.numbers.push_back(line.number);
    }
    read.failure = source.outcome().failure;
    return read;
}

TEST(LineSource, ReadsTheSameLinesWhereverTheBlocksEnd)
{
    const std::string long_line(70000, 'x');
    const std::string longest(longest_line, 'y');
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"one\ntwo\r\nthree", {"one", "two", "three"}},
        {"one\r\n\r\n\n", {"one", "", ""}},
        {"a\r\r\nb\rc\n\r", {"a\r", "b\rc", ""}},
        {"", {}},
        {"\n", {""}},
        {"before\n" + long_line + "\r\nafter\n", {"before", "#", "after"}},
        {"before\n" + long_line, {"before", "#"}},
        {longest + "\n" + longest + "\r\n" + longest + "z\n" + longest, {longest, longest, "#", longest}},
        {longest + "\r\r\n" + longest + "\r", {"#", longest}},
        // 0x1A ends the file, inside a line or at its start.
        {"one\ntw\x1Ao\nthree\n", {"one", "tw"}},
        {"one\r\n\x1A" "two\r\n", {"one"}},
        {"one\n" + long_line + "\x1A" "more\n", {"one", "#"}},
        {"\x1A", {}},
    };
    for (const Case& c : cases) {
        for (std::size_t largest_read : {1, 2, 3, 7, 1000, 70001, 1 << 20}) {
            SCOPED_TRACE(c.bytes.substr(0, 40) + " read " + std::to_string(largest_read));
            Read read = read_all(c.bytes, largest_read);
            EXPECT_EQ(read.lines, c.lines);
            EXPECT_EQ(read.failure, nullptr);
            for (std::size_t i = 0; i < read.numbers.size(); ++i)
                EXPECT_EQ(read.numbers[i], static_cast<long>(i + 1));
        }
    }
}

TEST(LineSource, AReadThatFailsPartwayEndsTheLinesWithTheFailure)
{
    std::string bytes;
    for (int i = 0; i < 20000; ++i)
        bytes += "2026-12-21 Nora Vale\n";
    Read read = read_all(bytes, 1 << 20, 100000);
    ASSERT_NE(read.failure, nullptr);
    EXPECT_STREQ(read.failure, "Input/output error");
    // What came before the failure, and no part of a line after it.
    EXPECT_GT(read.lines.size(), 0u);
    EXPECT_LT(read.lines.size(), 20000u);
    for (const std::string& line : read.lines)
        EXPECT_EQ(line, "2026-12-21 Nora Vale");
}

}  // namespace
}  // namespace topten
