// Second readings, deliberately simple and written straight from the
// rules, for the fuzzers to compare the real readers against: a caller
// listing's items, a command tail's title, and a caller log's line through
// a declared format. Each works on the whole text at once.
#pragma once

#include <string>
#include <vector>

namespace rostrum::fuzz {

struct ReferenceListing {
    int error = 0;                     // 62 or 14 when the run must fail
    std::vector<std::string> entries;  // otherwise ten entries of 30 bytes
};

inline std::string item_value(const std::string& collected)
{
    std::size_t i = 0;
    while (i < collected.size() && (collected[i] == ' ' || collected[i] == '\t'))
        ++i;
    if (i < collected.size() && collected[i] == '"') {
        std::size_t close = collected.find('"', i + 1);
        return collected.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
    }
    std::string value = collected.substr(i);
    while (!value.empty() && value.back() == ' ')
        value.pop_back();
    return value;
}

inline ReferenceListing reference_reading(std::string data)
{
    ReferenceListing result;
    data = data.substr(0, data.find('\x1A'));  // nothing after 0x1A counts
    const std::size_t n = data.size();
    std::size_t i = 0;
    std::vector<std::string> values;
    while (values.size() < 14) {
        // Every byte the item takes counts toward the string space: blanks
        // skipped, NULs and LFs dropped and bytes collected; the closing
        // quote and the comma or line end that ends the item do not.
        std::size_t taken = 0;
        while (i < n && data[i] == ' ')
            ++i, ++taken;
        if (taken > 32767) {
            result.error = 14;
            return result;
        }
        if (i == n) {
            result.error = 62;
            return result;
        }
        std::string collected;
        if (data[i] == '"') {
            collected += '"';
            ++taken;
            for (++i; i < n && data[i] != '"'; ++i, ++taken)
                if (data[i] != '\0')
                    collected += data[i];
            if (i < n) {
                ++i;  // the closing quote
                while (i < n && data[i] == ' ')
                    ++i, ++taken;
                if (i < n && data[i] == ',')
                    ++i;
                else if (i < n && data[i] == '\r' && ++i < n && data[i] == '\n')
                    ++i;
            }
        } else {
            while (i < n) {
                char c = data[i++];
                if (c == ',')
                    break;
                if (c == '\r') {
                    if (i < n && data[i] == '\n')
                        ++i;
                    break;
                }
                ++taken;
                if (c == '\n') {
                    while (i < n && data[i] == '\n')
                        ++i, ++taken;
                    if (i < n && data[i] == '\r')
                        ++i, ++taken;
                    continue;
                }
                if (c != '\0')
                    collected += c;
            }
        }
        if (taken > 32767) {
            result.error = 14;
            return result;
        }
        values.push_back(item_value(collected));
    }
    for (std::size_t rank = 1; rank <= 10; ++rank) {
        const std::string& item = values[3 + rank];
        std::string entry = rank < 10 ? (item.size() < 8 ? "" : item.substr(7))
                                      : (item.size() < 9 ? "" : item.substr(8, 29));
        entry.resize(30, ' ');
        result.entries.push_back(entry);
    }
    return result;
}

// The board title from a command tail, from its rules.
inline std::string reference_title(const std::string& tail)
{
    std::string cut = tail.substr(0, 126);
    cut = cut.substr(0, cut.find_first_of(std::string("\r\0", 2)));
    std::size_t start = cut.find_first_not_of(' ');
    std::string title = start == std::string::npos ? "" : cut.substr(start);
    for (char& c : title) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
        if (c == '_')
            c = ' ';
    }
    return title;
}

// A caller log's line read through a declared format, straight from the
// format's rules: the format text parsed afresh at every step, every
// choice tried in the order of preference (more digits, AM before A, more
// blanks, a longer {NAME} or {*}), and the first whole match taken. The
// failures already met are remembered, which changes no result, only how
// long a long line takes.
struct ReferenceLogLine {
    bool refused = false;  // the format is none
    // "blank", "other", "problem", "outside" or "call"
    std::string kind;
    long day = 0;  // days since 1970-01-01
    int seconds = 0;
    std::string name;  // folded
};

namespace log_format {

inline bool blank(char c)
{
    return c == ' ' || c == '\t';
}

inline bool digit(char c)
{
    return c >= '0' && c <= '9';
}

inline std::string trim(const std::string& text)
{
    std::size_t start = 0, end = text.size();
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.substr(start, end - start);
}

inline const std::vector<std::string>& field_names()
{
    static const std::vector<std::string> names = {"YYYY", "YY", "MM", "M",  "DD", "D",    "MON",
                                                   "hh",   "h",  "mm", "ss", "AP", "NAME", "*"};
    return names;
}

// Which of year, month, day, hour, minutes, seconds, AM/PM, name a field
// sets (-1 for {*}).
inline int field_slot(const std::string& name)
{
    if (name == "YYYY" || name == "YY")
        return 0;
    if (name == "MM" || name == "M" || name == "MON")
        return 1;
    if (name == "DD" || name == "D")
        return 2;
    if (name == "hh" || name == "h")
        return 3;
    if (name == "mm")
        return 4;
    if (name == "ss")
        return 5;
    if (name == "AP")
        return 6;
    if (name == "NAME")
        return 7;
    return -1;
}

class Matcher {
public:
    Matcher(const std::string& format, const std::string& line)
        : format_(format), line_(line), failed_(format.size() + 1, std::vector<bool>(line.size() + 1, false))
    {
    }

    // Whether the format from f matches the line from l to its end; the
    // fields' texts of the first whole match found are kept.
    bool match(std::size_t f, std::size_t l)
    {
        if (failed_[f][l])
            return false;
        bool matched = step(f, l);
        if (!matched)
            failed_[f][l] = true;
        return matched;
    }

    std::string field[8];
    bool has[8] = {};

private:
    bool take(std::size_t l, std::size_t length, int slot, std::size_t next)
    {
        if (!match(next, l + length))
            return false;
        if (slot >= 0) {
            field[slot] = line_.substr(l, length);
            has[slot] = true;
        }
        return true;
    }

    bool step(std::size_t f, std::size_t l)
    {
        if (f == format_.size())
            return l == line_.size();
        if (blank(format_[f])) {
            std::size_t next = f;
            while (next < format_.size() && blank(format_[next]))
                ++next;
            std::size_t run = 0;
            while (l + run < line_.size() && blank(line_[l + run]))
                ++run;
            for (std::size_t n = run; n >= 1; --n)
                if (match(next, l + n))
                    return true;
            return false;
        }
        if (format_[f] != '{')
            return l < line_.size() && line_[l] == format_[f] && match(f + 1, l + 1);
        std::size_t close = format_.find('}', f);
        std::string name = format_.substr(f + 1, close - f - 1);
        std::size_t next = close + 1;
        int slot = field_slot(name);
        std::size_t left = line_.size() - l;
        auto digits = [&](std::size_t n) {
            if (left < n)
                return false;
            for (std::size_t i = 0; i < n; ++i)
                if (!digit(line_[l + i]))
                    return false;
            return true;
        };
        if (name == "YYYY")
            return digits(4) && take(l, 4, slot, next);
        if (name == "YY" || name == "MM" || name == "DD" || name == "hh" || name == "mm" || name == "ss")
            return digits(2) && take(l, 2, slot, next);
        if (name == "M" || name == "D" || name == "h")
            return (digits(2) && take(l, 2, slot, next)) || (digits(1) && take(l, 1, slot, next));
        if (name == "MON") {
            static const std::string months = "janfebmaraprmayjunjulaugsepoctnovdec";
            if (left < 3)
                return false;
            std::string three = line_.substr(l, 3);
            for (char& c : three)
                c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
            std::size_t at = months.find(three);
            return at != std::string::npos && at % 3 == 0 && take(l, 3, slot, next);
        }
        if (name == "AP") {
            if (left == 0 || std::string("aApP").find(line_[l]) == std::string::npos)
                return false;
            return (left >= 2 && (line_[l + 1] == 'm' || line_[l + 1] == 'M') && take(l, 2, slot, next)) ||
                   take(l, 1, slot, next);
        }
        // {NAME} and {*}: the longest text first.
        for (std::size_t n = left + 1; n-- > 0;)
            if (take(l, n, slot, next))
                return true;
        return false;
    }

    const std::string& format_;
    const std::string& line_;
    std::vector<std::vector<bool>> failed_;
};

// Whether the format is one topten reads: every brace closed, every field
// known, none of year, month, day, hour, minutes, seconds, AM/PM and name
// twice, the day, month, year and name there, an hour for AM/PM, at most
// 255 bytes and 64 parts.
inline bool readable(const std::string& format)
{
    if (format.size() > 255)
        return false;
    int seen[8] = {};
    std::size_t parts = 0;
    for (std::size_t i = 0; i < format.size(); ++parts) {
        if (blank(format[i])) {
            while (i < format.size() && blank(format[i]))
                ++i;
        } else if (format[i] != '{') {
            while (i < format.size() && format[i] != '{' && !blank(format[i]))
                ++i;
        } else {
            std::size_t close = format.find('}', i);
            if (close == std::string::npos)
                return false;
            std::string name = format.substr(i + 1, close - i - 1);
            bool known = false;
            for (const std::string& field : field_names())
                known = known || field == name;
            if (!known)
                return false;
            int slot = field_slot(name);
            if (slot >= 0 && seen[slot]++ > 0)
                return false;
            i = close + 1;
        }
    }
    return parts <= 64 && seen[0] && seen[1] && seen[2] && seen[7] && (seen[3] || !seen[6]);
}

inline long days_from_civil(long y, long m, long d)
{
    y -= m <= 2;
    long era = (y >= 0 ? y : y - 399) / 400;
    long yoe = y - era * 400;
    long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

inline int number(const std::string& digits)
{
    int value = 0;
    for (char c : digits)
        value = value * 10 + (c - '0');
    return value;
}

inline std::string fold(const std::string& name)
{
    static const std::string small = "\x87\x81\x82\x84\x86\x91\x94\xA4";
    static const std::string capital = "\x80\x9A\x90\x8E\x8F\x92\x99\xA5";
    std::string folded;
    for (char c : name) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
        else if (c == '\t')
            c = ' ';
        else if (std::size_t at = small.find(c); at != std::string::npos)
            c = capital[at];
        folded += c;
    }
    return folded;
}

}  // namespace log_format

inline ReferenceLogLine reference_log_line(const std::string& declared, const std::string& raw_line, long first,
                                           long last)
{
    using namespace log_format;
    ReferenceLogLine result;
    std::string format = trim(declared);
    if (!readable(format)) {
        result.refused = true;
        return result;
    }
    std::string line = trim(raw_line);
    if (line.empty()) {
        result.kind = "blank";
        return result;
    }
    Matcher matcher(format, line);
    if (!matcher.match(0, 0)) {
        result.kind = "other";
        return result;
    }
    result.kind = "problem";
    const std::string* field = matcher.field;
    int year = number(field[0]);
    if (field[0].size() == 2)
        year += year < 80 ? 2000 : 1900;
    int month = number(field[1]);
    if (!digit(field[1][0])) {
        std::string three = field[1];
        for (char& c : three)
            c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        month = static_cast<int>(std::string("janfebmaraprmayjunjulaugsepoctnovdec").find(three) / 3 + 1);
    }
    int day = number(field[2]);
    static const int month_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month < 1 || month > 12 || day < 1 || day > month_days[month - 1] + (month == 2 && leap))
        return result;
    result.day = days_from_civil(year, month, day);
    int hour = matcher.has[3] ? number(field[3]) : 0;
    int minutes = matcher.has[4] ? number(field[4]) : 0;
    int seconds = matcher.has[5] ? number(field[5]) : 0;
    if (minutes > 59 || seconds > 59)
        return result;
    if (matcher.has[6]) {
        if (hour < 1 || hour > 12)
            return result;
        hour = hour % 12 + (field[6][0] == 'p' || field[6][0] == 'P' ? 12 : 0);
    } else if (hour > 23) {
        return result;
    }
    result.seconds = hour * 3600 + minutes * 60 + seconds;
    std::string name = trim(field[7]);
    if (name.empty())
        return result;
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t') || byte == 0x7F)
            return result;
    }
    result.name = fold(name);
    result.kind = result.day < first || result.day > last ? "outside" : "call";
    return result;
}

}  // namespace rostrum::fuzz
