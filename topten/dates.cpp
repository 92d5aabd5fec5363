/*
 * Turns dates into day counts and back through the chrono calendar; parse_date checks the layout
 * and leaves to day_of whether the date exists.
 */
#include "topten/dates.h"

#include <algorithm>
#include <chrono>

#include "topten/text.h"

namespace topten {

namespace {

// Digits only, so a sign or blank is refused; callers ask for four at most, so value cannot
// overflow.
std::optional<int> number(std::string_view text, std::size_t digits)
{
    if (text.size() != digits || !std::all_of(text.begin(), text.end(), is_digit))
        return std::nullopt;
    int value = 0;
    for (char c : text)
        value = value * 10 + (c - '0');
    return value;
}

}  // namespace

std::optional<Day> parse_date(std::string_view text)
{
    // The length is tested first, so that text[4] and text[7] exist.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    auto year = number(text.substr(0, 4), 4);
    auto month = number(text.substr(5, 2), 2);
    auto day = number(text.substr(8, 2), 2);
    if (!year || !month || !day)
        return std::nullopt;
    return day_of(*year, *month, *day);
}

std::optional<Day> day_of(int year, int month, int day)
{
    // Comes before the casts to unsigned, where a negative would wrap; ok() then refuses days the
    // month lacks, such as 2026-04-31.
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                     std::chrono::day{static_cast<unsigned>(day)}};
    if (!date.ok())
        return std::nullopt;
    return std::chrono::sys_days{date}.time_since_epoch().count();
}

std::string format_date(Day day)
{
    // Negative counts lie before 1970: -1 gives 1969-12-31.
    std::chrono::year_month_day date{std::chrono::sys_days(std::chrono::days(day))};
    return padded(static_cast<int>(date.year()), 4, '0') + "-" +
           padded(static_cast<unsigned>(date.month()), 2, '0') + "-" +
           padded(static_cast<unsigned>(date.day()), 2, '0');
}

}  // namespace topten
