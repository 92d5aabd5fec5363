#include "topten/log_format.h"

#include <algorithm>
#include <cstring>

#include "topten/names.h"
#include "topten/text.h"

namespace topten {

namespace {

using Piece = LogFormat::Piece;

struct FieldName {
    std::string_view name;
    Piece piece;
};
constexpr FieldName field_names[] = {
    {"YYYY", Piece::year4},  {"YY", Piece::year2},       {"MM", Piece::month2}, {"M", Piece::month},
    {"MON", Piece::month_name}, {"DD", Piece::day2},     {"D", Piece::day},     {"hh", Piece::hour2},
    {"h", Piece::hour},      {"mm", Piece::minutes},     {"ss", Piece::seconds}, {"AP", Piece::am_pm},
    {"NAME", Piece::name},   {"*", Piece::any},
};
constexpr std::string_view all_fields = "{YYYY} {YY} {MM} {M} {DD} {D} {MON} {hh} {h} {mm} {ss} {AP} {NAME} {*}";

// What each field is, for a message: the year, ...
const char* what_is(Piece piece)
{
    switch (piece) {
    case Piece::year4:
    case Piece::year2:
        return "the year";
    case Piece::month2:
    case Piece::month:
    case Piece::month_name:
        return "the month";
    case Piece::day2:
    case Piece::day:
        return "the day";
    case Piece::hour2:
    case Piece::hour:
        return "the hour";
    case Piece::minutes:
        return "the minutes";
    case Piece::seconds:
        return "the seconds";
    case Piece::am_pm:
        return "AM or PM";
    case Piece::name:
        return "the caller's name";
    default:
        return "";
    }
}

char small(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The month (1 to 12) of three letters Jan to Dec in any case, or 0.
int month_named(const char* at)
{
    static constexpr char names[] = "janfebmaraprmayjunjulaugsepoctnovdec";
    char a = small(at[0]), b = small(at[1]), c = small(at[2]);
    for (int month = 0; month < 12; ++month)
        if (names[month * 3] == a && names[month * 3 + 1] == b && names[month * 3 + 2] == c)
            return month + 1;
    return 0;
}

bool is_am_pm_letter(char c)
{
    return c == 'a' || c == 'A' || c == 'p' || c == 'P';
}

}  // namespace

bool LogFormat::add(Piece piece, std::size_t at, std::size_t length)
{
    if (count_ == most_pieces)
        return false;
    elements_[count_++] = {piece, static_cast<std::uint8_t>(length), static_cast<std::uint16_t>(at), false,
                           piece == Piece::text ? text_[at] : '\0'};
    return true;
}

void LogFormat::mark_choices()
{
    for (std::size_t i = 0; i < count_; ++i) {
        Element& element = elements_[i];
        if (i + 1 == count_)
            continue;
        if (element.piece == Piece::blanks && elements_[i + 1].piece == Piece::text)
            element.first = elements_[i + 1].first;
        const Element& next = elements_[i + 1];
        bool takes_any = next.piece == Piece::name || next.piece == Piece::any;
        char first = next.piece == Piece::text ? text_[next.at] : '\0';
        switch (element.piece) {
        case Piece::month:
        case Piece::day:
        case Piece::hour:
            // What one digit leaves is a digit.
            element.choice = takes_any || is_digit(first) || next.piece == Piece::year4 ||
                             next.piece == Piece::year2 || next.piece == Piece::month2 ||
                             next.piece == Piece::month || next.piece == Piece::day2 ||
                             next.piece == Piece::day || next.piece == Piece::hour2 ||
                             next.piece == Piece::hour || next.piece == Piece::minutes ||
                             next.piece == Piece::seconds;
            break;
        case Piece::am_pm:
            // What A or P alone leaves is an M.
            element.choice = takes_any || first == 'm' || first == 'M';
            break;
        case Piece::blanks:
            element.choice = takes_any;
            break;
        default:
            break;
        }
    }
}

// Where the format keeps which element holds the field: one of each.
int* LogFormat::slot_of(Piece piece)
{
    switch (piece) {
    case Piece::year4:
    case Piece::year2:
        return &year_;
    case Piece::month2:
    case Piece::month:
    case Piece::month_name:
        return &month_;
    case Piece::day2:
    case Piece::day:
        return &day_;
    case Piece::hour2:
    case Piece::hour:
        return &hour_;
    case Piece::minutes:
        return &minutes_;
    case Piece::seconds:
        return &seconds_;
    case Piece::am_pm:
        return &am_pm_;
    case Piece::name:
        return &name_;
    default:
        return nullptr;
    }
}

// The format's text as pieces: runs of blanks, runs of other text, fields.
bool LogFormat::read_pieces(std::string& error)
{
    const std::string_view text = this->text();
    const std::string too_many = "the format has more than " + std::to_string(most_pieces) + " parts";
    for (std::size_t i = 0; i < text.size();) {
        std::size_t start = i;
        Piece piece = Piece::text;
        if (is_blank(text[i])) {
            while (i < text.size() && is_blank(text[i]))
                ++i;
            piece = Piece::blanks;
        } else if (text[i] != '{') {
            while (i < text.size() && text[i] != '{' && !is_blank(text[i]))
                ++i;
        } else {
            std::size_t close = text.find('}', i);
            if (close == std::string_view::npos) {
                error = "the format has an unclosed brace: " + std::string(text.substr(i));
                return false;
            }
            std::string_view name = text.substr(i + 1, close - i - 1);
            std::string_view shown = text.substr(i, close - i + 1);
            const FieldName* found = nullptr;
            for (const FieldName& field : field_names)
                if (field.name == name)
                    found = &field;
            if (found == nullptr) {
                error = "the format has an unknown field " + std::string(shown) + " (the fields are " +
                        std::string(all_fields) + ")";
                return false;
            }
            piece = found->piece;
            if (int* slot = slot_of(piece); slot != nullptr) {
                if (*slot != none) {
                    error = "the format gives " + std::string(what_is(piece)) + " twice: " + std::string(shown);
                    return false;
                }
                *slot = static_cast<int>(count_);
            }
            i = close + 1;
        }
        if (!add(piece, start, i - start)) {
            error = too_many;
            return false;
        }
    }
    return true;
}

// The fields a call needs, and an hour for AM and PM.
bool LogFormat::check_fields(std::string& error) const
{
    struct Needed {
        int at;
        const char* what;
    };
    const Needed needed[] = {{day_, "the day ({DD} or {D})"},
                             {month_, "the month ({MM}, {M} or {MON})"},
                             {year_, "the year ({YYYY} or {YY})"},
                             {name_, "the caller's name ({NAME})"}};
    std::size_t missing = 0;
    for (const Needed& need : needed)
        missing += need.at == none ? 1 : 0;
    std::string lacks;
    for (const Needed& need : needed) {
        if (need.at != none)
            continue;
        --missing;
        if (!lacks.empty())
            lacks += missing == 0 ? " and " : ", ";
        lacks += need.what;
    }
    if (!lacks.empty()) {
        error = "the format lacks " + lacks;
        return false;
    }
    if (am_pm_ != none && hour_ == none) {
        error = "the format has {AP} but no hour ({hh} or {h})";
        return false;
    }
    return true;
}

void LogFormat::find_date_pieces()
{
    auto after_date = static_cast<std::size_t>(std::max(year_, std::max(month_, day_))) + 1;
    date_pieces_ = after_date;
    for (std::size_t i = 0; i < after_date; ++i) {
        auto at = static_cast<int>(i);
        Piece piece = elements_[i].piece;
        bool date_field = at == year_ || at == month_ || at == day_;
        if (elements_[i].choice || !(piece == Piece::text || piece == Piece::blanks || date_field))
            date_pieces_ = 0;
    }
}

bool LogFormat::declare(std::string_view declared, std::string& error)
{
    std::string_view text = trimmed(declared);
    if (text.size() > longest_text) {
        error = "the format is longer than " + std::to_string(longest_text) + " bytes";
        return false;
    }
    std::memcpy(text_, text.data(), text.size());
    text_size_ = text.size();
    count_ = 0;
    year_ = month_ = day_ = hour_ = minutes_ = seconds_ = am_pm_ = name_ = none;
    if (!read_pieces(error) || !check_fields(error))
        return false;
    mark_choices();
    elements_[count_] = {Piece::end, 0, 0, false, '\0'};
    find_date_pieces();
    return true;
}

FormatReading::FormatReading(const LogFormat& format, Day first, Day last)
    : format_(format), first_(first), last_(last)
{
    for (std::size_t i = 0; i < format.size(); ++i)
        if (format[i].piece == Piece::name || format[i].piece == Piece::any)
            longest_[longest_count_++] = static_cast<std::uint8_t>(i);
}

// Whether the elements from i on match the line from at to its end; each
// field's span and value are set on the way. A choice between lengths
// takes the longer first, and the shorter only when the rest fails to
// match after it.
bool FormatReading::match(std::size_t i, const char* at)
{
    const LogFormat::Element* elements = format_.elements();
    const char* text = format_.text().data();
    const char* const line_end = end_;
    auto digit = [](char c) { return static_cast<unsigned>(static_cast<unsigned char>(c) - '0'); };
    for (;; ++i) {
        const LogFormat::Element& element = elements[i];
        const std::ptrdiff_t left = line_end - at;
        switch (element.piece) {
        case Piece::end:
            return at == line_end;
        case Piece::text: {
            if (left < element.length)
                return false;
            const char* expected = text + element.at;
            for (std::size_t k = 0; k < element.length; ++k)
                if (at[k] != expected[k])
                    return false;
            at += element.length;
            continue;
        }
        case Piece::blanks: {
            if (left == 0 || !is_blank(*at))
                return false;
            const char* run_end = at + 1;
            while (run_end < line_end && is_blank(*run_end))
                ++run_end;
            if (element.choice) {
                // Only a {NAME} or {*} may begin with what a shorter run leaves.
                for (const char* end = run_end; end > at + 1; --end)
                    if (match(i + 1, end))
                        return true;
                run_end = at + 1;
            }
            at = run_end;
            continue;
        }
        case Piece::year4: {
            unsigned d0, d1, d2, d3;
            if (left < 4 || (d0 = digit(at[0])) > 9 || (d1 = digit(at[1])) > 9 || (d2 = digit(at[2])) > 9 ||
                (d3 = digit(at[3])) > 9)
                return false;
            values_[i] = static_cast<int>(((d0 * 10 + d1) * 10 + d2) * 10 + d3);
            spans_[i] = {at, at + 4};
            at += 4;
            continue;
        }
        case Piece::year2:
        case Piece::month2:
        case Piece::day2:
        case Piece::hour2:
        case Piece::minutes:
        case Piece::seconds: {
            unsigned d0, d1;
            if (left < 2 || (d0 = digit(at[0])) > 9 || (d1 = digit(at[1])) > 9)
                return false;
            values_[i] = static_cast<int>(d0 * 10 + d1);
            spans_[i] = {at, at + 2};
            at += 2;
            continue;
        }
        case Piece::month_name: {
            int month;
            if (left < 3 || (month = month_named(at)) == 0)
                return false;
            values_[i] = month;
            spans_[i] = {at, at + 3};
            at += 3;
            continue;
        }
        case Piece::month:
        case Piece::day:
        case Piece::hour: {
            unsigned d0, d1;
            if (left == 0 || (d0 = digit(at[0])) > 9)
                return false;
            if (left >= 2 && (d1 = digit(at[1])) <= 9) {
                values_[i] = static_cast<int>(d0 * 10 + d1);
                spans_[i] = {at, at + 2};
                if (!element.choice) {
                    at += 2;
                    continue;
                }
                if (match(i + 1, at + 2))
                    return true;
            }
            values_[i] = static_cast<int>(d0);
            spans_[i] = {at, at + 1};
            ++at;
            continue;
        }
        case Piece::am_pm:
            if (left == 0 || !is_am_pm_letter(*at))
                return false;
            values_[i] = small(*at);
            if (left >= 2 && (at[1] == 'm' || at[1] == 'M')) {
                spans_[i] = {at, at + 2};
                if (!element.choice) {
                    at += 2;
                    continue;
                }
                if (match(i + 1, at + 2))
                    return true;
            }
            spans_[i] = {at, at + 1};
            ++at;
            continue;
        case Piece::name:
        case Piece::any: {
            const LogFormat::Element& next = elements[i + 1];
            if (next.piece == Piece::text && elements[i + 2].piece == Piece::end) {
                // Then a text that ends the format: it ends the line.
                const char* end = line_end - next.length;
                if (end < at || std::memcmp(end, text + next.at, next.length) != 0)
                    return false;
                spans_[i] = {at, end};
                return true;
            }
            return match_longest(i, at);
        }
        }
    }
}

// {NAME} or {*} at element i from at: the longest text after which the rest
// matches. Every end at or after the earliest start that already failed
// has been tried, so each end is tried once a line whatever the starts.
bool FormatReading::match_longest(std::size_t i, const char* at)
{
    const char*& failed_from = failed_from_[i];
    if (at >= failed_from)
        return false;
    const std::size_t next = i + 1;
    const char* last_end = failed_from - 1;
    spans_[i].begin = at;
    if (next == format_.size()) {
        if (last_end != end_)
            return false;
        spans_[i].end = end_;
        return true;
    }
    // Only the ends where the next piece can begin are tried.
    const LogFormat::Element& following = format_[next];
    auto try_end = [&](const char* end) {
        spans_[i].end = end;
        return match(next, end);
    };
    auto text_at = [this](const LogFormat::Element& text, const char* at) {
        return end_ - at >= text.length && std::memcmp(at, format_.text().data() + text.at, text.length) == 0;
    };
    std::ptrdiff_t longest = (last_end == end_ ? last_end - 1 : last_end) - at;
    switch (following.piece) {
    case Piece::end:
        break;
    case Piece::text:
        if (format_[next + 1].piece == Piece::end) {
            // The text that ends the format ends the line.
            const char* end = end_ - following.length;
            if (end >= at && end <= last_end && text_at(following, end)) {
                spans_[i].end = end;
                return true;
            }
            break;
        }
        for (std::ptrdiff_t length = longest; length >= 0; --length)
            if (at[length] == following.first && try_end(at + length))
                return true;
        break;
    case Piece::blanks:
        if (following.first != '\0') {
            // Blanks, then a text: where its first byte follows a blank. The
            // longest end is that blank; the others in its run lead to the
            // same text, and fail as it does.
            const LogFormat::Element& text = format_[next + 1];
            for (std::ptrdiff_t after = std::min(longest + 1, end_ - 1 - at); after >= 1; --after) {
                if (at[after] != following.first || !is_blank(at[after - 1]) || !text_at(text, at + after))
                    continue;
                spans_[i].end = at + after - 1;
                if (match(next + 2, at + after + text.length))
                    return true;
            }
            break;
        }
        for (std::ptrdiff_t length = longest; length >= 0; --length)
            if (is_blank(at[length]) && try_end(at + length))
                return true;
        break;
    default:
        for (std::ptrdiff_t length = last_end - at; length >= 0; --length)
            if (try_end(at + length))
                return true;
        break;
    }
    failed_from = at;
    return false;
}

std::string_view FormatReading::field(int at) const
{
    const Span& span = spans_[at];
    return {span.begin, static_cast<std::size_t>(span.end - span.begin)};
}

// The year of the line's year field, four digits or two.
int FormatReading::year() const
{
    int at = format_.year_at();
    int year = values_[at];
    if (format_[at].piece == Piece::year2)
        year += year < 80 ? 2000 : 1900;
    return year;
}

// Whether the line begins with the last date's bytes: compared as two
// words that may overlap where there are 16 or fewer.
bool FormatReading::same_date_bytes(const char* at) const
{
    std::size_t size = date_bytes_size_;
    if (size < 8 || size > 16)
        return std::memcmp(at, date_bytes_, size) == 0;
    std::uint64_t head, tail, last_head, last_tail;
    std::memcpy(&head, at, 8);
    std::memcpy(&tail, at + size - 8, 8);
    std::memcpy(&last_head, date_bytes_, 8);
    std::memcpy(&last_tail, date_bytes_ + size - 8, 8);
    return head == last_head && tail == last_tail;
}

FormatReading::Kind FormatReading::read(std::string_view line)
{
    const char* at = line.data();
    end_ = at + line.size();
    while (at < end_ && is_blank(*at))
        ++at;
    while (end_ > at && is_blank(end_[-1]))
        --end_;
    reason_ = Reason::none;
    if (at == end_)
        return Kind::blank;
    for (std::size_t i = 0; i < longest_count_; ++i)
        failed_from_[longest_[i]] = end_ + 1;
    auto size = static_cast<std::size_t>(end_ - at);
    if (date_bytes_size_ != 0 && size >= date_bytes_size_ && same_date_bytes(at)) {
        // The last date's line again, up to its date.
        if (!match(format_.date_pieces(), at + after_date_)) {
            reason_ = Reason::mismatch;
            return Kind::other;
        }
    } else {
        if (!match(0, at)) {
            reason_ = Reason::mismatch;
            return Kind::other;
        }
        int year = this->year(), month = values_[format_.month_at()],
            day_of_month = values_[format_.day_at()];
        auto day = day_of(year, month, day_of_month);
        if (!day) {
            reason_ = Reason::date;
            return Kind::problem;
        }
        last_date_day_ = *day;
        date_bytes_size_ = 0;
        if (std::size_t pieces = format_.date_pieces(); pieces != 0) {
            after_date_ = static_cast<std::size_t>(spans_[pieces - 1].end - at);
            if (after_date_ < size && after_date_ < sizeof date_bytes_) {
                date_bytes_size_ = after_date_ + 1;
                std::memcpy(date_bytes_, at, date_bytes_size_);
            }
        }
    }
    day_ = last_date_day_;

    int hour = value(format_.hour_at());
    int minutes = value(format_.minutes_at());
    int seconds = value(format_.seconds_at());
    bool real = minutes <= 59 && seconds <= 59;
    if (int am_pm = format_.am_pm_at(); am_pm != LogFormat::none) {
        // 12 AM is midnight, 12 PM noon.
        real = real && hour >= 1 && hour <= 12;
        hour = hour % 12 + (values_[am_pm] == 'p' ? 12 : 0);
    } else {
        real = real && hour <= 23;
    }
    if (!real) {
        reason_ = Reason::time;
        return Kind::problem;
    }
    seconds_ = hour * 3600 + minutes * 60 + seconds;

    name_ = trimmed(field(format_.name_at()));
    if (name_.empty()) {
        reason_ = Reason::no_name;
        return Kind::problem;
    }
    if (day_ < first_ || day_ > last_) {
        if (has_control(name_)) {
            reason_ = Reason::control;
            return Kind::problem;
        }
        return Kind::outside;
    }
    return Kind::call;
}

std::string FormatReading::problem() const
{
    switch (reason_) {
    case Reason::mismatch:
        return "does not match the format " + std::string(format_.text());
    case Reason::date:
        return "not a date: " + padded(year(), 4, '0') + "-" + padded(values_[format_.month_at()], 2, '0') + "-" +
               padded(values_[format_.day_at()], 2, '0');
    case Reason::time: {
        std::string time;
        for (int at : {format_.hour_at(), format_.minutes_at(), format_.seconds_at()}) {
            if (at == LogFormat::none)
                continue;
            if (!time.empty())
                time += ':';
            time += field(at);
        }
        if (format_.am_pm_at() != LogFormat::none)
            time += field(format_.am_pm_at());
        return "not a time: " + time;
    }
    case Reason::no_name:
        return "no caller name";
    case Reason::control:
        return std::string(control_in_name);
    case Reason::none:
        break;
    }
    return {};
}

}  // namespace topten
