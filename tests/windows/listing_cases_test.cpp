// The table of caller listings shared with the other platforms' tests, run
// through ROSTRUM.EXE with each case's command tail exactly.
#include <gtest/gtest.h>

#include "cases/listing_cases.h"
#include "wine_board.h"

namespace rostrum::windows_tests {
namespace {

using cases::ListingCase;

class ListingCaseTest : public ::testing::TestWithParam<ListingCase> {};

TEST_P(ListingCaseTest, GivesTheBulletin)
{
    const ListingCase& listing_case = GetParam();
    WineBoard board;
    board.lister_writes(listing_case.listing);
    WineRun run;
    run.exact_tail = true;
    run.tail = listing_case.tail;
    Result result = board.run(run);
    EXPECT_EQ(result.status, 0) << result.output << result.errors;
    EXPECT_EQ(board.read("TOPTEN.TXT"),
              cases::expected_bulletin(listing_case.title, listing_case.entries));
    EXPECT_EQ(board.names(), std::vector<std::string>{"TOPTEN.TXT"});
}

INSTANTIATE_TEST_SUITE_P(Table, ListingCaseTest, ::testing::ValuesIn(cases::listing_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rostrum::windows_tests
