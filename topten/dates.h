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
std::string format_date(Day day);

}  // namespace topten
