#include "topten/ranking.h"

#include <algorithm>
#include <chrono>
#include <tuple>

namespace topten {

namespace {

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

std::optional<int> number(std::string_view text, std::size_t digits)
{
    if (text.size() != digits || !std::all_of(text.begin(), text.end(), is_digit))
        return std::nullopt;
    int value = 0;
    for (char c : text)
        value = value * 10 + (c - '0');
    return value;
}

std::optional<int> parse_time(std::string_view text)
{
    if (text.size() != 5 && text.size() != 8)
        return std::nullopt;
    auto hours = number(text.substr(0, 2), 2);
    auto minutes = number(text.substr(3, 2), 2);
    auto seconds = text.size() == 8 ? number(text.substr(6, 2), 2) : std::optional<int>(0);
    if (text[2] != ':' || (text.size() == 8 && text[5] != ':') || !hours || !minutes || !seconds ||
        *hours > 23 || *minutes > 59 || *seconds > 59)
        return std::nullopt;
    return *hours * 3600 + *minutes * 60 + *seconds;
}

std::string_view next_field(std::string_view& rest)
{
    std::size_t start = 0;
    while (start < rest.size() && is_blank(rest[start]))
        ++start;
    std::size_t end = start;
    while (end < rest.size() && !is_blank(rest[end]))
        ++end;
    std::string_view field = rest.substr(start, end - start);
    rest.remove_prefix(end);
    return field;
}

// The number in decimal, at least width characters, filled on the left.
std::string padded(long value, std::size_t width, char fill)
{
    std::string text = std::to_string(value);
    if (text.size() < width)
        text.insert(0, width - text.size(), fill);
    return text;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<Day> parse_date(std::string_view text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    auto year = number(text.substr(0, 4), 4);
    auto month = number(text.substr(5, 2), 2);
    auto day = number(text.substr(8, 2), 2);
    if (!year || !month || !day)
        return std::nullopt;
    std::chrono::year_month_day date{std::chrono::year{*year},
                                     std::chrono::month{static_cast<unsigned>(*month)},
                                     std::chrono::day{static_cast<unsigned>(*day)}};
    if (!date.ok())
        return std::nullopt;
    return std::chrono::sys_days{date}.time_since_epoch().count();
}

std::string format_date(Day day)
{
    std::chrono::year_month_day date{std::chrono::sys_days(std::chrono::days(day))};
    return padded(static_cast<int>(date.year()), 4, '0') + "-" +
           padded(static_cast<unsigned>(date.month()), 2, '0') + "-" +
           padded(static_cast<unsigned>(date.day()), 2, '0');
}

std::string escape_controls(std::string_view text)
{
    std::string escaped;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            static constexpr char hex[] = "0123456789ABCDEF";
            escaped += "\\x";
            escaped += hex[byte >> 4];
            escaped += hex[byte & 0xF];
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string fold_name(std::string_view name)
{
    // Code page 437's small letters that have a capital of their own.
    static constexpr unsigned char small[] = {0x87, 0x81, 0x82, 0x84, 0x86, 0x91, 0x94, 0xA4};
    static constexpr unsigned char capital[] = {0x80, 0x9A, 0x90, 0x8E, 0x8F, 0x92, 0x99, 0xA5};
    std::string folded(name);
    for (char& c : folded) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        for (std::size_t i = 0; i < sizeof small; ++i)
            if (static_cast<unsigned char>(c) == small[i])
                c = static_cast<char>(capital[i]);
    }
    return folded;
}

LogLine parse_log_line(std::string_view line)
{
    std::string_view rest = line;
    std::string_view date_field = next_field(rest);
    if (date_field.empty())
        return {};
    auto day = parse_date(date_field);
    if (!day)
        return {std::nullopt, "not a date (YYYY-MM-DD): " + std::string(date_field)};
    Call call;
    call.day = *day;
    std::string_view after_date = rest;
    std::string_view time_field = next_field(rest);
    if (auto seconds = parse_time(time_field))
        call.seconds = *seconds;
    else if (time_field.find(':') != std::string_view::npos && is_digit(time_field.front()))
        return {std::nullopt, "not a time (HH:MM or HH:MM:SS): " + std::string(time_field)};
    else
        rest = after_date;
    std::string_view name = trimmed(rest);
    if (name.empty())
        return {std::nullopt, "no caller name"};
    for (char c : name)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F)
            return {std::nullopt, "control character in the caller name"};
    call.name = fold_name(name);
    return {call, {}};
}

void Tally::add(const Call& call)
{
    Caller& caller = callers_[call.name];
    if (caller.calls == 0)
        caller.name = call.name;
    ++caller.calls;
    if (std::tie(call.day, call.seconds) > std::tie(caller.last_day, caller.last_seconds) ||
        caller.calls == 1) {
        caller.last_day = call.day;
        caller.last_seconds = call.seconds;
    }
}

std::vector<Caller> Tally::ranked(std::size_t top) const
{
    std::vector<Caller> callers;
    callers.reserve(callers_.size());
    for (const auto& entry : callers_)
        callers.push_back(entry.second);
    auto before = [](const Caller& a, const Caller& b) {
        if (a.calls != b.calls)
            return a.calls > b.calls;
        if (a.last_day != b.last_day || a.last_seconds != b.last_seconds)
            return std::tie(a.last_day, a.last_seconds) > std::tie(b.last_day, b.last_seconds);
        return a.name < b.name;
    };
    std::size_t kept = std::min(top, callers.size());
    std::partial_sort(callers.begin(), callers.begin() + static_cast<long>(kept), callers.end(), before);
    callers.resize(kept);
    return callers;
}

std::string listing_line(std::size_t rank, const Caller* caller)
{
    std::string prefix = std::to_string(rank) + ".";
    prefix.resize(rank < 10 ? 7 : 8, ' ');
    if (caller == nullptr)
        return prefix;
    std::string calls = padded(caller->calls, 7, ' ') + "    ";
    std::string name = caller->name;
    std::replace(name.begin(), name.end(), '"', '\'');
    std::string line = prefix + calls + name;
    // A comma would end the item early: the whole line becomes one quoted item.
    if (name.find(',') != std::string::npos)
        line = "\"" + line + "\"";
    return line;
}

std::string format_listing(const ListingHeader& header, const std::vector<Caller>& ranked)
{
    std::string listing;
    auto line = [&listing](const std::string& text) { listing += text + "\r\n"; };
    line("Top " + std::to_string(header.top) + " callers of the board");
    line(header.days == 0 ? std::string("All calls on record")
                          : "Last " + std::to_string(header.days) + " days");
    line("Made " + header.made);
    line(std::string(40, '-'));
    for (std::size_t rank = 1; rank <= header.top; ++rank)
        line(listing_line(rank, rank <= ranked.size() ? &ranked[rank - 1] : nullptr));
    return listing;
}

}  // namespace topten
