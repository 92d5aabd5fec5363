#include "listing/listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "fake_platform.h"
#include "support/channel.h"
#include "support/runtime.h"

namespace rostrum {
namespace {

using testing::FakePlatform;
using testing::ProcessExit;

struct Items {
    std::vector<std::string> values;
    int error = 0;  // the error that ended the reading, 0 for none
};

// Reads up to `count` listing items from a caller listing of these bytes.
Items read_items(const std::string& listing, int count, FakePlatform& fake)
{
    fake.files["TOPTEN.TXT"] = listing;
    Items items;
    try {
        start_runtime(fake);
        open_for_input("TOPTEN.TXT");
        for (int i = 0; i < count; ++i)
            items.values.emplace_back(read_listing_item());
    } catch (const ProcessExit&) {
        items.error = fake.reported_error();
    }
    return items;
}

Items read_items(const std::string& listing, int count)
{
    FakePlatform fake;
    return read_items(listing, count, fake);
}

struct ItemCase {
    const char* what;
    std::string listing;
    std::vector<std::string> values;
    int error;  // after the values: reading one item more gives this
};

std::string bytes(const char* text, std::size_t length)
{
    return {text, length};
}

const ItemCase item_cases[] = {
    {"CR LF lines are one item each", "alpha\r\nbeta\r\n", {"alpha", "beta"}, 62},
    {"the last line needs no line end", "alpha\r\nbeta", {"alpha", "beta"}, 62},
    {"CR alone ends a line", "alpha\rbeta\r", {"alpha", "beta"}, 62},
    {"a CR leaves the byte behind it unread", "a\rb", {"a", "b"}, 62},
    {"commas end items", "a,b, c\r\n", {"a", "b", "c"}, 62},
    {"an empty line is an empty item", "\r\nx\r\n", {"", "x"}, 62},
    {"a line of blanks is an empty item", "   \r\nx\r\n", {"", "x"}, 62},
    {"blanks and tabs in front never reach the value", "   \t x\r\n", {"x"}, 62},
    {"trailing blanks go, trailing tabs stay", "ab  \r\ncd\t\r\n", {"ab", "cd\t"}, 62},
    {"an LF alone is dropped, not a line end", "ab\ncd\r\n", {"abcd"}, 62},
    {"LFs and a CR right behind them are dropped", "ab\n\n\rcd\n\r\nef\r\n", {"abcdef"}, 62},
    {"LF-only line ends make one item", "a\nb\nc\n", {"abc"}, 62},
    {"NUL bytes are dropped", bytes("a\0b\r\n\"c\0d\"", 10), {"ab", "cd"}, 62},
    {"0x1A ends the data", "ab\x1A" "cd\r\nef\r\n", {"ab"}, 62},
    {"a quoted item keeps commas and line ends", "\"a,b\r\nc\",d\r\n", {"a,b\r\nc", "d"}, 62},
    {"a quoted value stands as it is", "\"  a \"\r\n", {"  a "}, 62},
    {"blanks and a comma after the closing quote", "\"a\"  , b\r\n", {"a", "b"}, 62},
    {"blanks and CR LF after the closing quote", "\"a\"   \r\nb", {"a", "b"}, 62},
    {"a byte after the closing quote begins the next item", "\"ab\"cd\r\n", {"ab", "cd"}, 62},
    {"a quoted item without its closing quote", "\"abc\r\n", {"abc\r\n"}, 62},
    {"a quote after a tab makes a plain item's value quoted", "\t\"ab\"cd\r\n", {"ab"}, 62},
    {"a quote inside a plain item is kept", "a\"b\r\n", {"a\"b"}, 62},
    {"bytes 0x80 to 0xFF pass unchanged", "\x80\xB2\xFF\r\n", {"\x80\xB2\xFF"}, 62},
    {"a stray LF at the end is one empty item more", "a\r\n\n", {"a", ""}, 62},
    {"a stray NUL at the end is one empty item more", bytes("a\r\n\0", 4), {"a", ""}, 62},
    {"only blanks left is the end", "a\r\n   ", {"a"}, 62},
    {"an empty listing has no item", "", {}, 62},
};

TEST(ReadListingItem, TakesItemsByTheListingRules)
{
    for (const ItemCase& item_case : item_cases) {
        SCOPED_TRACE(item_case.what);
        int count = static_cast<int>(item_case.values.size());
        Items items = read_items(item_case.listing, count + 1);
        EXPECT_EQ(items.values, item_case.values);
        EXPECT_EQ(items.error, item_case.error);
    }
}

TEST(ReadListingItem, TakesAnItemUpToTheStringSpace)
{
    std::string longest = "abc" + std::string(string_space_size - 3, 'x');
    Items items = read_items(longest + "\r\n", 1);
    ASSERT_EQ(items.values.size(), 1u);
    EXPECT_EQ(items.values[0], longest.substr(0, item_bytes_kept));

    EXPECT_EQ(read_items(longest + "y\r\n", 1).error, 14);
}

// A value keeps the bytes that can reach the bulletin and no more; what is
// dropped in front, however long, never takes a kept byte's place.
TEST(ReadListingItem, KeepsTheFirstBytesOfTheValue)
{
    const std::string tail = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJ";
    const std::string kept = tail.substr(0, item_bytes_kept);
    const std::string long_front(1000, ' ');
    const std::string long_tabs(1000, '\t');
    const ItemCase cases[] = {
        {"a long plain item", tail + "\r\n", {kept}, 62},
        {"blanks in front", long_front + tail + "\r\n", {kept}, 62},
        {"tabs and blanks in front", long_tabs + long_front + tail + "\r\n", {kept}, 62},
        {"a long quoted item gives one byte less: its quote is kept",
         "\"" + tail + "\"\r\n", {kept.substr(0, item_bytes_kept - 1)}, 62},
        {"a quote after tabs", long_tabs + "\"" + tail + "\"x\r\n", {kept.substr(0, item_bytes_kept - 1)}, 62},
        {"NULs and LFs dropped inside", "01" + std::string(2000, '\0') + "2\n\n3" + tail + "\r\nnext\r\n",
         {("0123" + tail).substr(0, item_bytes_kept), "next"}, 62},
        {"the item ends where it ended before", tail + tail + ",b\r\n", {kept, "b"}, 62},
    };
    for (const ItemCase& item_case : cases) {
        SCOPED_TRACE(item_case.what);
        Items items = read_items(item_case.listing, static_cast<int>(item_case.values.size()) + 1);
        EXPECT_EQ(items.values, item_case.values);
        EXPECT_EQ(items.error, item_case.error);
    }
}

TEST(ReadListingItem, StopsReadingAsSoonAsAnItemOverflows)
{
    FakePlatform fake;
    Items items = read_items(std::string(4 * 1024 * 1024, 'x'), 1, fake);
    EXPECT_EQ(items.error, 14);
    long reads = std::count(fake.calls.begin(), fake.calls.end(), "read");
    EXPECT_LE(reads, static_cast<long>(string_space_size / channel_buffer_size + 2));
}

// Bytes that are skipped or dropped count toward the string space as well:
// an endless run of them ends with "Out of string space" soon after the
// limit, having read little more than the limit.
TEST(ReadListingItem, BytesSkippedOrDroppedCountTowardTheStringSpace)
{
    const std::size_t endless = 4 * 1024 * 1024;
    const std::pair<const char*, std::string> runs[] = {
        {"NUL bytes", std::string(endless, '\0')},
        {"leading blanks", std::string(endless, ' ')},
        {"LF bytes", std::string(endless, '\n')},
        {"LF CR pairs", [&] {
             std::string pairs;
             for (std::size_t i = 0; i < endless / 2; ++i)
                 pairs += "\n\r";
             return pairs;
         }()},
        {"NULs inside a quoted item", "\"" + std::string(endless, '\0')},
        {"blanks after a closing quote", "\"a\"" + std::string(endless, ' ')},
        {"NULs after a byte kept", "x" + std::string(endless, '\0')},
    };
    for (const auto& [what, listing] : runs) {
        SCOPED_TRACE(what);
        FakePlatform fake;
        Items items = read_items(listing, 1, fake);
        EXPECT_EQ(items.error, 14);
        long reads = std::count(fake.calls.begin(), fake.calls.end(), "read");
        EXPECT_LE(reads, static_cast<long>(string_space_size / channel_buffer_size + 2));
    }
}

TEST(ReadListingItem, TheLimitCountsEveryByteTheItemTakes)
{
    // Blanks skipped, NULs and LFs dropped and bytes collected together:
    // up to the limit the item reads as it always did, one byte more is 14.
    const std::size_t half = string_space_size / 2;
    const std::string at_limit = std::string(half, ' ') + std::string(half, '\0') + "x";
    ASSERT_EQ(at_limit.size(), string_space_size);
    Items items = read_items(at_limit + "\r\nnext\r\n", 2);
    EXPECT_EQ(items.values, (std::vector<std::string>{"x", "next"}));
    EXPECT_EQ(items.error, 0);

    EXPECT_EQ(read_items(" " + at_limit + "\r\n", 1).error, 14);
    EXPECT_EQ(read_items(std::string(half, '\n') + std::string(half + 2, 'y') + "\r\n", 1).error, 14);

    // The line ends and commas that end items are not part of them.
    std::string full_items;
    for (int i = 0; i < 3; ++i)
        full_items += std::string(string_space_size, 'a' + i) + (i == 1 ? "," : "\r\n");
    Items many = read_items(full_items, 3);
    EXPECT_EQ(many.error, 0);
    ASSERT_EQ(many.values.size(), 3u);
    EXPECT_EQ(many.values[2], std::string(item_bytes_kept, 'c'));
}

struct EntryCase {
    std::string item;
    std::size_t rank;
    std::string entry;
};

std::string padded(std::string text)
{
    text.resize(entry_width, ' ');
    return text;
}

const std::string thirty_seven = "1234567abcdefghijklmnopqrstuvwxyz0123";

const EntryCase entry_cases[] = {
    {"", 1, padded("")},
    {"1234567", 1, padded("")},
    {"12345678", 10, padded("")},
    {"1234567X", 1, padded("X")},
    {"12345678X", 10, padded("X")},
    {thirty_seven, 1, thirty_seven.substr(7)},
    {thirty_seven + "DROPPED", 9, thirty_seven.substr(7)},
    {"1" + thirty_seven, 10, thirty_seven.substr(7, 29) + " "},
    {"1" + thirty_seven + "DROPPED", 10, thirty_seven.substr(7, 29) + " "},
};

TEST(Entries, CutTheRankPrefixAndFitToThirtyBytes)
{
    for (const EntryCase& entry_case : entry_cases) {
        SCOPED_TRACE(entry_case.item + " at rank " + std::to_string(entry_case.rank));
        Entry entry = fit_entry(cut_rank_prefix(entry_case.item, entry_case.rank));
        EXPECT_EQ(std::string(entry.begin(), entry.end()), entry_case.entry);
    }
}

std::vector<std::string> read_entries(FakePlatform& fake)
{
    std::vector<std::string> entries;
    try {
        start_runtime(fake);
        for (const Entry& entry : read_caller_listing())
            entries.emplace_back(entry.begin(), entry.end());
    } catch (const ProcessExit&) {
    }
    return entries;
}

TEST(ReadCallerListing, ReadsTenEntriesAfterFourHeaderLines)
{
    FakePlatform fake;
    fake.files["TOPTEN.TXT"] = testing::sample_listing() + "a fifteenth line\r\n";
    std::vector<std::string> entries = read_entries(fake);
    ASSERT_EQ(entries.size(), 10u);
    EXPECT_EQ(entries[0], padded("     99    CALLER 01"));
    EXPECT_EQ(entries[8], padded("     91    CALLER 09"));
    EXPECT_EQ(entries[9], padded("     90    CALLER 10"));
    // One open, one block read, one close; the file is left as it was.
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"start_up", "open_for_reading", "read", "close"}));
    EXPECT_EQ(fake.files["TOPTEN.TXT"], testing::sample_listing() + "a fifteenth line\r\n");
}

TEST(ReadCallerListing, CommasShiftTheEntries)
{
    // A comma in a header line makes the fourth header line rank 1's entry.
    FakePlatform fake;
    std::string listing = testing::sample_listing();
    fake.files["TOPTEN.TXT"] = "Top, callers\r\n" + listing.substr(listing.find("\r\n") + 2);
    std::vector<std::string> entries = read_entries(fake);
    ASSERT_EQ(entries.size(), 10u);
    EXPECT_EQ(entries[0], std::string(30, '-'));
    EXPECT_EQ(entries[1], padded("     99    CALLER 01"));
    EXPECT_EQ(entries[9], padded("    91    CALLER 09"));  // rank 10's prefix is one byte longer
}

TEST(ReadCallerListing, BlanksBeforeTheRankPrefixDoNotCount)
{
    FakePlatform fake;
    std::string listing = "h\r\nh\r\nh\r\nh\r\n   1.     X\r\n";
    for (int i = 0; i < 9; ++i)
        listing += "\r\n";
    fake.files["TOPTEN.TXT"] = listing;
    std::vector<std::string> entries = read_entries(fake);
    ASSERT_EQ(entries.size(), 10u);
    EXPECT_EQ(entries[0], padded("X"));
    EXPECT_EQ(entries[9], padded(""));
}

// Entry items as long as the string space allows give the same entries as
// their first bytes alone.
TEST(ReadCallerListing, LongEntriesGiveTheEntriesOfTheirFirstBytes)
{
    auto listing_of = [](std::size_t entry_length) {
        std::string listing = "h\r\nh\r\nh\r\nh\r\n";
        for (int rank = 1; rank <= 10; ++rank) {
            std::string entry = (rank < 10 ? " " : "") + std::to_string(rank) + ".     ";
            for (std::size_t i = 0; entry.size() < entry_length; ++i)
                entry += static_cast<char>(i % 7 == 6 ? ' ' : 'A' + (rank + i) % 26);
            listing += (rank % 2 == 0 ? "\"" + entry + "\"" : "\t " + entry) + "\r\n";
        }
        return listing;
    };
    FakePlatform whole, short_items;
    whole.files["TOPTEN.TXT"] = listing_of(string_space_size - 2);
    short_items.files["TOPTEN.TXT"] = listing_of(40);
    std::vector<std::string> entries = read_entries(whole);
    ASSERT_EQ(entries.size(), 10u);
    EXPECT_EQ(entries, read_entries(short_items));
    EXPECT_EQ(entries[0], "BCDEFG IJKLMN PQRSTU WXYZAB DE");
}

TEST(ReadCallerListing, ThirteenLinesAreTooFew)
{
    FakePlatform fake;
    std::string listing = testing::sample_listing();
    fake.files["TOPTEN.TXT"] = listing.substr(0, listing.rfind("10."));
    EXPECT_TRUE(read_entries(fake).empty());
    EXPECT_EQ(fake.reported_error(), 62);
}

}  // namespace
}  // namespace rostrum
