// A caller log's own line form, declared by the sysop as literal text and
// fields in braces, for a board whose log is not in topten's default form:
//
//     {YYYY}       four-digit year
//     {YY}         two-digit year: 80 to 99 are 1980 to 1999, 00 to 79 2000 to 2079
//     {MM} {M}     month, two digits or one to two
//     {DD} {D}     day of the month, the same way
//     {MON}        month as Jan to Dec, any case
//     {hh} {h}     hour, two digits or one to two
//     {mm}         minutes
//     {ss}         seconds
//     {AP}         AM/PM or A/P, any case: the hour is a 12-hour one
//     {NAME}       the caller's name
//     {*}          any text
//
// {NAME} and {*} take the longest text after which the rest of the format
// still matches the rest of the line; so do {M}, {D}, {h} and {AP} between
// their two lengths. A blank (or tab) in the format matches one or more
// blanks or tabs; blanks at either end of the format and of a line count
// for nothing. Any other byte matches itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "topten/dates.h"
#include "topten/log_line.h"

namespace topten {

class LogFormat {
public:
    static constexpr std::size_t longest_text = 255;
    static constexpr std::size_t most_pieces = 64;

    enum class Piece : std::uint8_t {
        text,
        blanks,
        year4,
        year2,
        month2,
        month,
        month_name,
        day2,
        day,
        hour2,
        hour,
        minutes,
        seconds,
        am_pm,
        name,
        any,
        end  // after the last piece
    };
    struct Element {
        Piece piece;
        std::uint8_t length;  // text: its bytes, from text() + at
        std::uint16_t at;
        // {M}, {D}, {h}, {AP} and blanks: whether the shorter of the lengths
        // that the line allows can still lead to a match, because the next
        // piece may begin with what it leaves; otherwise the longer is the
        // only one to try.
        bool choice;
        // What the piece begins with: a text's first byte; for blanks, the
        // first byte of a text right after them, or 0.
        char first;
    };
    static constexpr int none = -1;

    // Reads the declared format. false, with what is wrong with it in
    // error, for an unclosed brace, an unknown field, a field given twice,
    // {AP} without an hour, a format too long, or one that lacks the day,
    // the month, the year or the name.
    bool declare(std::string_view text, std::string& error);

    std::string_view text() const { return {text_, text_size_}; }
    std::size_t size() const { return count_; }
    const Element& operator[](std::size_t i) const { return elements_[i]; }
    const Element* elements() const { return elements_; }
    // Which element holds each field, or none.
    int year_at() const { return year_; }
    int month_at() const { return month_; }
    int day_at() const { return day_; }
    int hour_at() const { return hour_; }
    int minutes_at() const { return minutes_; }
    int seconds_at() const { return seconds_; }
    int am_pm_at() const { return am_pm_; }
    int name_at() const { return name_; }
    // How many pieces, from the first, give the date and nothing that
    // depends on the rest of the line: only text, blanks and the date's
    // fields, none with a choice. 0 when the date comes later.
    std::size_t date_pieces() const { return date_pieces_; }

private:
    int* slot_of(Piece piece);
    bool read_pieces(std::string& error);
    bool add(Piece piece, std::size_t at, std::size_t length);
    bool check_fields(std::string& error) const;
    void mark_choices();
    void find_date_pieces();

    char text_[longest_text] = {};
    std::size_t text_size_ = 0;
    Element elements_[most_pieces + 1] = {};  // and the end
    std::size_t count_ = 0;
    int year_ = none, month_ = none, day_ = none, hour_ = none, minutes_ = none, seconds_ = none,
        am_pm_ = none, name_ = none;
    std::size_t date_pieces_ = 0;
};

// The whole log's reading through a declared format, line by line, as
// LineReading reads the default form: a line the format does not match is
// other; one it matches with an impossible date or time, no name or a
// control character in the name is a problem.
class FormatReading {
public:
    using Kind = LineKind;

    // The period, first and last day included. The format must outlive
    // the reading.
    FormatReading(const LogFormat& format, Day first, Day last);
    // A call, in the period or not, has its name trimmed (not folded) in name().
    Kind read(std::string_view line);
    Day day() const { return day_; }
    int seconds() const { return seconds_; }
    std::string_view name() const { return name_; }
    // Why the last line read is other or a problem (while its text is
    // still there).
    std::string problem() const;

private:
    struct Span {
        const char* begin;
        const char* end;
    };
    enum class Reason : std::uint8_t { none, mismatch, date, time, no_name, control };

    bool same_date_bytes(const char* at) const;
    bool match(std::size_t i, const char* at);
    bool match_longest(std::size_t i, const char* at);
    std::string_view field(int at) const;
    int value(int at) const { return at == LogFormat::none ? 0 : values_[at]; }
    int year() const;

    const LogFormat& format_;
    Day first_, last_;
    const char* end_ = nullptr;
    // What each field matched on the last line, and its value as a number
    // (a month's number for {MON}, the letter for {AP}).
    Span spans_[LogFormat::most_pieces] = {};
    int values_[LogFormat::most_pieces] = {};
    // For each {NAME} and {*}: every start from here on is known to fail
    // on this line.
    const char* failed_from_[LogFormat::most_pieces] = {};
    std::uint8_t longest_[LogFormat::most_pieces] = {};  // the {NAME} and {*} elements
    std::size_t longest_count_ = 0;
    Day last_date_day_ = 0;
    // The bytes of the last line that gave a date, through its date pieces
    // and the byte after them: a line that begins with the same has the
    // same date, and its reading goes on from there.
    char date_bytes_[32] = {};
    std::size_t date_bytes_size_ = 0;  // 0: none
    std::size_t after_date_ = 0;       // where the pieces after the date begin
    Reason reason_ = Reason::none;
    Day day_ = 0;
    int seconds_ = 0;
    std::string_view name_;
};

}  // namespace topten
