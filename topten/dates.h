// The days of the caller log and of the period ranked.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace topten {

// A day as a count of days since 1970-01-01.
using Day = long;

// "YYYY-MM-DD" as a day, if it is a real date.
std::optional<Day> parse_date(std::string_view text);
// The day of a year, month (1 to 12) and day of the month, if it is a real
// date.
std::optional<Day> day_of(int year, int month, int day);
std::string format_date(Day day);

}  // namespace topten
