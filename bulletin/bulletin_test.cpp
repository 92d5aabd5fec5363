/*
 * Runs write_bulletin on a fake platform and checks the resulting TOPTEN.TXT byte by byte, by line
 * length and for unchanged input. The helpers build ten padded entries and start the runtime
 * before the writer runs. The fake also records the size of each write, which shows how the output
 * is buffered.
 */
#include "bulletin/bulletin.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "support/runtime.h"

namespace rostrum {
namespace {

using testing::FakePlatform;
using testing::ProcessExit;

std::string fixture(const char* name)
{
    // Binary mode keeps the CR LF pairs as stored; a file that cannot be opened gives an empty
    // string, which the test's size check catches.
    std::ifstream file(std::string(ROSTRUM_FIXTURES) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

Entry entry_of(const std::string& text)
{
    Entry entry;
    // The blanks go in first because copy adds neither padding nor a terminator; text beyond the
    // entry's size is cut off.
    entry.fill(' ');
    text.copy(entry.data(), entry.size());
    return entry;
}

EntryTable sample_entries()
{
    EntryTable entries;
    for (int rank = 1; rank <= 10; ++rank) {
        char text[32];
        // Rank 1 gets 99 calls and rank 10 gets 90, so the entries are already in falling order.
        std::snprintf(text, sizeof text, "%7d    CALLER %02d", 100 - rank, rank);
        entries[rank - 1] = entry_of(text);
    }
    return entries;
}

// Writes the bulletin over a directory that holds the sample listing.
void write_over_listing(FakePlatform& fake, std::string_view title, const EntryTable& entries)
{
    fake.files["TOPTEN.TXT"] = testing::sample_listing();
    try {
        start_runtime(fake);
        write_bulletin(title, entries);
    } catch (const ProcessExit&) {
        ADD_FAILURE() << "the bulletin was not written:" << fake.output;
    }
}

std::vector<std::string> lines_of(const std::string& bulletin)
{
    std::vector<std::string> lines;
    // Only text ended by CR LF counts as a line: a tail without it is dropped, while the closing
    // empty line is kept.
    for (std::size_t start = 0, end; (end = bulletin.find("\r\n", start)) != std::string::npos;
         start = end + 2)
        lines.push_back(bulletin.substr(start, end - start));
    return lines;
}

TEST(WriteBulletin, WritesTheBulletinByteForByte)
{
    FakePlatform fake;
    write_over_listing(fake, "MUD FLATS BBS", sample_entries());
    std::string expected = fixture("bulletin_mud_flats.bin");
    ASSERT_EQ(expected.size(), bulletin_size(13));
    EXPECT_EQ(fake.files.at("TOPTEN.TXT"), expected);
    // Through the 512-byte channel buffer, the rest at closing.
    EXPECT_EQ(fake.writes, (std::vector<std::size_t>{512, 512, 16}));
    EXPECT_EQ(fake.files.size(), 1u);
}

TEST(WriteBulletin, LineLengthsFollowTheLayout)
{
    FakePlatform fake;
    write_over_listing(fake, "", sample_entries());
    const std::string& bulletin = fake.files.at("TOPTEN.TXT");
    EXPECT_EQ(bulletin.size(), 1027u);
    EXPECT_EQ(fake.writes, (std::vector<std::size_t>{512, 512, 3}));
    std::vector<std::string> lines = lines_of(bulletin);
    std::vector<std::size_t> lengths;
    for (const std::string& line : lines)
        lengths.push_back(line.size());
    // The headings and the entry rows take 4 + 6 + 4 + 33 + 4 + 33 + 4 + 9 = 97 bytes. The lengths
    // sum to 999, and fourteen two-byte line ends make 1027.
    EXPECT_EQ(lengths, (std::vector<std::size_t>{18, 1, 76, 82, 97, 97, 97, 97, 97, 97, 85, 79, 76, 0}));
    EXPECT_EQ(lines[0], " Top Ten Callers: ");
    EXPECT_TRUE(bulletin.ends_with("\r\n\r\n"));
}

TEST(WriteBulletin, WritesTitleAndEntriesUnchanged)
{
    // Colour codes, tabs, control and high bytes, even line ends, go out as
    // they are: the writer escapes and checks nothing.
    std::string title = "\\rd\tB\xFF" + std::string(120, 'T');
    EntryTable entries = sample_entries();
    entries[4] = entry_of("\\cy\x1A\r\nX\xB2");
    FakePlatform fake;
    write_over_listing(fake, title, entries);
    const std::string& bulletin = fake.files.at("TOPTEN.TXT");
    // The title has 6 + 120 = 126 bytes, the longest that a Line is sized for.
    EXPECT_EQ(bulletin.size(), bulletin_size(title.size()));
    EXPECT_TRUE(bulletin.starts_with(title + " Top Ten Callers: \r\n"));
    // The entry's text is 8 bytes, so 22 blanks fill it to 30; the first colour code is the
    // writer's, the second the entry's own.
    EXPECT_NE(bulletin.find("\\cy\\cy\x1A\r\nX\xB2" + std::string(22, ' ') + "\\rd\xB3\\cy"),
              std::string::npos);
}

TEST(WriteBulletin, CreatesAMissingFile)
{
    FakePlatform fake;
    try {
        start_runtime(fake);
        write_bulletin("B", sample_entries());
    } catch (const ProcessExit&) {
        ADD_FAILURE() << fake.output;
    }
    EXPECT_EQ(fake.files.at("TOPTEN.TXT").size(), bulletin_size(1));
}

}  // namespace
}  // namespace rostrum
