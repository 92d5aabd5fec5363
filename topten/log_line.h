// The caller log's lines in their default form: a date (YYYY-MM-DD),
// optionally a time (HH:MM or HH:MM:SS), then the caller's name.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "topten/dates.h"
#include "topten/tally.h"

namespace topten {

// What a line of the log is, as the whole log's reading tells it: blank;
// not a call at all (another event, in a log that mixes them); a call that
// cannot be read; a call outside the period; or a call in it.
enum class LineKind { blank, other, problem, outside, call };

// One line of the caller log (without its line end): a date, optionally
// a time, then the caller's name. Gives the call, or the reason the line
// cannot be read. A blank line gives neither. A line whose first field
// does not even have the form of a date is not a call at all (other).
struct LogLine {
    std::optional<Call> call;
    std::string problem;
    bool other = false;
};
LogLine parse_log_line(std::string_view line);

// The same reading as parse_log_line, made for a whole log: the date
// first, and nothing more than the checks for a line outside the period.
// A line that cannot be read is only marked so; parse_log_line says why.
class LineReading {
public:
    using Kind = LineKind;

    // The period, first and last day included.
    LineReading(Day first, Day last);
    // A call in the period has its name trimmed (not folded) in name().
    Kind read(std::string_view line);
    Day day() const { return day_; }
    int seconds() const { return seconds_; }
    std::string_view name() const { return name_; }

private:
    bool same_date(const char* at) const;

    Day first_, last_;
    bool have_last_date_ = false;
    char last_date_[10] = {};  // the date field of the last line with a date
    Day last_date_day_ = 0;
    Day day_ = 0;
    int seconds_ = 0;
    std::string_view name_;
};

}  // namespace topten
