/*
 * Checks day counts against fixed values, the way back to text, and the refusal of malformed or
 * impossible dates.
 */
#include "topten/dates.h"

#include <gtest/gtest.h>

namespace topten {
namespace {

TEST(Dates, RoundTripAndCountDays)
{
    for (const char* date : {"1970-01-01", "2000-02-29", "2026-12-22", "1999-12-31", "2100-03-01"})
        EXPECT_EQ(format_date(*parse_date(date)), date);
    EXPECT_EQ(*parse_date("1970-01-01"), 0);
    EXPECT_EQ(*parse_date("2026-03-01") - *parse_date("2026-02-28"), 1);
    // 2024 is a leap year, so 29 February lies between.
    EXPECT_EQ(*parse_date("2024-03-01") - *parse_date("2024-02-28"), 2);
    // 1900 divides by 100 but not by 400: no leap year.
    EXPECT_FALSE(parse_date("1900-02-29"));
    EXPECT_FALSE(parse_date("2026-1-01"));
    EXPECT_EQ(*parse_date("2026-12-22"), 20809);
    EXPECT_EQ(*parse_date("0001-01-01"), -719162);
    EXPECT_EQ(format_date(-719162), "0001-01-01");
    EXPECT_EQ(*parse_date("9999-12-31") - *parse_date("9999-01-01"), 364);
    // The last has a plus sign where a hyphen must stand.
    for (const char* not_a_date : {"2026-00-10", "2026-04-31", "2026-12-00", "2026-12-32", "2026+12-01"})
        EXPECT_FALSE(parse_date(not_a_date)) << not_a_date;
}

}  // namespace
}  // namespace topten
