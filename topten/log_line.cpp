#include "topten/log_line.h"

#include <cstring>

#include "topten/names.h"
#include "topten/text.h"

namespace topten {

namespace {

// Two digits as a number, or -1.
int two_digits(const char* at)
{
    unsigned tens = static_cast<unsigned char>(at[0]) - unsigned{'0'};
    unsigned ones = static_cast<unsigned char>(at[1]) - unsigned{'0'};
    return tens < 10 && ones < 10 ? static_cast<int>(tens * 10 + ones) : -1;
}

// The seconds into the day of HH:MM or HH:MM:SS (size 5 or 8), or -1.
inline int time_of(const char* at, std::size_t size)
{
    if (size != 5 && size != 8)
        return -1;
    int hours = two_digits(at);
    int minutes = two_digits(at + 3);
    int seconds = size == 8 ? two_digits(at + 6) : 0;
    if (at[2] != ':' || (size == 8 && at[5] != ':') || hours < 0 || hours > 23 || minutes < 0 ||
        minutes > 59 || seconds < 0 || seconds > 59)
        return -1;
    return hours * 3600 + minutes * 60 + seconds;
}

std::optional<int> parse_time(std::string_view text)
{
    int seconds = time_of(text.data(), text.size());
    return seconds < 0 ? std::nullopt : std::optional<int>(seconds);
}

// Whether the field has the form YYYY-MM-DD, a real date or not.
bool looks_like_date(const char* at, std::size_t size)
{
    return size == 10 && at[4] == '-' && at[7] == '-' && two_digits(at) >= 0 && two_digits(at + 2) >= 0 &&
           two_digits(at + 5) >= 0 && two_digits(at + 8) >= 0;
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

}  // namespace

LogLine parse_log_line(std::string_view line)
{
    std::string_view rest = line;
    std::string_view date_field = next_field(rest);
    if (date_field.empty())
        return {};
    auto day = parse_date(date_field);
    if (!day)
        return {std::nullopt, "not a date (YYYY-MM-DD): " + std::string(date_field),
                !looks_like_date(date_field.data(), date_field.size())};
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
    if (has_control(name))
        return {std::nullopt, std::string(control_in_name)};
    call.name = fold_name(name);
    return {call, {}};
}

LineReading::LineReading(Day first, Day last) : first_(first), last_(last) {}

bool LineReading::same_date(const char* at) const
{
    std::uint64_t head, last_head;
    std::uint16_t tail, last_tail;
    std::memcpy(&head, at, 8);
    std::memcpy(&tail, at + 8, 2);
    std::memcpy(&last_head, last_date_, 8);
    std::memcpy(&last_tail, last_date_ + 8, 2);
    return head == last_head && tail == last_tail;
}

LineReading::Kind LineReading::read(std::string_view line)
{
    const char* at = line.data();
    const char* end = at + line.size();
    while (at < end && is_blank(*at))
        ++at;
    if (at == end)
        return Kind::blank;

    // The date: the last line's again costs a comparison of its ten bytes.
    constexpr std::ptrdiff_t date_size = sizeof last_date_;
    if (have_last_date_ && end - at >= date_size && (end - at == date_size || is_blank(at[date_size])) &&
        same_date(at)) {
        day_ = last_date_day_;
        at += date_size;
    } else {
        const char* field_end = at;
        while (field_end < end && !is_blank(*field_end))
            ++field_end;
        auto size = static_cast<std::size_t>(field_end - at);
        auto day = parse_date({at, size});
        if (!day)
            return looks_like_date(at, size) ? Kind::problem : Kind::other;
        std::memcpy(last_date_, at, date_size);
        day_ = last_date_day_ = *day;
        have_last_date_ = true;
        at = field_end;
    }

    // The time, if the next field is one; where a time of either form would
    // end is looked at first.
    const char* name = at;
    while (at < end && is_blank(*at))
        ++at;
    seconds_ = 0;
    if (at < end && is_digit(*at)) {
        auto ends_at = [end](const char* field_end) { return field_end == end || is_blank(*field_end); };
        int seconds = -1;
        const char* field_end = at + 5;
        if (end - at >= 5 && ends_at(field_end))
            seconds = time_of(at, 5);
        else if (end - at >= 8 && ends_at(field_end = at + 8))
            seconds = time_of(at, 8);
        if (seconds < 0) {
            field_end = at;
            while (field_end < end && !is_blank(*field_end))
                ++field_end;
            auto size = static_cast<std::size_t>(field_end - at);
            seconds = time_of(at, size);
            if (seconds < 0 && std::memchr(at, ':', size) != nullptr)
                return Kind::problem;
        }
        if (seconds >= 0) {
            seconds_ = seconds;
            name = field_end;
        }
    }

    while (name < end && is_blank(*name))
        ++name;
    while (end > name && is_blank(end[-1]))
        --end;
    if (name == end)
        return Kind::problem;
    name_ = {name, static_cast<std::size_t>(end - name)};
    if (day_ < first_ || day_ > last_)
        return has_control(name_) ? Kind::problem : Kind::outside;
    return Kind::call;
}

}  // namespace topten
