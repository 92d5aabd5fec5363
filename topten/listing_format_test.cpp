#include "topten/listing_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace topten {
namespace {

TEST(ListingLine, RankPrefixCallsAndName)
{
    Caller nora{"NORA VALE", 412, 0, 0};
    EXPECT_EQ(listing_line(1, &nora), "1.         412    NORA VALE");
    EXPECT_EQ(listing_line(10, &nora), "10.         412    NORA VALE");
    EXPECT_EQ(listing_line(9, nullptr), "9.     ");
    EXPECT_EQ(listing_line(10, nullptr), "10.     ");
    Caller smith{"SMITH, JOHN \"JJ\"", 7, 0, 0};
    EXPECT_EQ(listing_line(2, &smith), "\"2.           7    SMITH, JOHN 'JJ'\"");
}

TEST(FormatListing, FourHeaderLinesThenEveryRank)
{
    std::vector<Caller> ranked = {{"NORA VALE", 12, 0, 0}};
    EXPECT_EQ(format_listing({3, 240, "2026-12-22 03:00"}, ranked),
              "Top 3 callers of the board\r\n"
              "Last 240 days\r\n"
              "Made 2026-12-22 03:00\r\n"
              "----------------------------------------\r\n"
              "1.          12    NORA VALE\r\n"
              "2.     \r\n"
              "3.     \r\n");
    EXPECT_TRUE(format_listing({1, 0, "x"}, {}).starts_with("Top 1 callers of the board\r\nAll calls on record\r\n"));
}

}  // namespace
}  // namespace topten
