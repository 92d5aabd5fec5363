// The table of caller listings shared with the MS-DOS program's tests, run
// through the Linux program.
#include <gtest/gtest.h>

#include "cases/listing_cases.h"
#include "harness.h"

namespace rostrum::e2e {
namespace {

using cases::ListingCase;

// Compares the builder of expected text with a stored bulletin and runs no program, so a wrong
// layout in the builder shows here on its own and not just as failures of the table's cases.
TEST(ListingCases, TheLayoutGivesTheSampleBulletin)
{
    EXPECT_EQ(cases::expected_bulletin("MUD FLATS BBS", cases::sample_entries()),
              fixture("bulletin_mud_flats.bin"));
}

class ListingCaseTest : public ::testing::TestWithParam<ListingCase> {};

TEST_P(ListingCaseTest, GivesTheBulletin)
{
    const ListingCase& listing_case = GetParam();
    Board board;
    board.lister_writes(listing_case.listing);
    Options options;
    // The whole tail goes over as one argument, whatever spaces it holds.
    options.arguments = {listing_case.tail};
    Result result = run(board, options);
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(board.read("TOPTEN.TXT"),
              cases::expected_bulletin(listing_case.title, listing_case.entries));
    EXPECT_EQ(board.names(), std::vector<std::string>{"TOPTEN.TXT"});
}

// The case's name becomes the test's suffix, so gtest needs the names unique and free of spaces
// and punctuation.
INSTANTIATE_TEST_SUITE_P(Table, ListingCaseTest, ::testing::ValuesIn(cases::listing_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rostrum::e2e
