// Ranking the board's callers from its caller log.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace topten {

// A day as a count of days since 1970-01-01.
using Day = long;

// "YYYY-MM-DD" as a day, if it is a real date.
std::optional<Day> parse_date(std::string_view text);
std::string format_date(Day day);

// The text with every control byte (below 0x20, and 0x7F) written as \xHH,
// so that a reported line cannot act on the terminal.
std::string escape_controls(std::string_view text);

struct Call {
    Day day = 0;
    int seconds = 0;  // into the day; 0 when the log gives no time
    std::string name;  // as compared and shown: in capitals
};

// One line of the caller log (without its line end): a date, optionally
// a time, then the caller's name. Gives the call, or the reason the line
// cannot be read. A blank line gives neither.
struct LogLine {
    std::optional<Call> call;
    std::string problem;
};
LogLine parse_log_line(std::string_view line);

// Names are compared without regard to case, and shown in capitals: a to
// z, and the code page 437 letters that have capitals (\x87 c cedilla,
// \x81 u, \x82 e, \x84 a, \x86 a ring, \x91 ae, \x94 o, \xA4 n tilde).
std::string fold_name(std::string_view name);

struct Caller {
    std::string name;
    long calls = 0;
    Day last_day = 0;
    int last_seconds = 0;
};

class Tally {
public:
    void add(const Call& call);
    // The top callers: more calls first, then the more recent last call,
    // then the name.
    std::vector<Caller> ranked(std::size_t top) const;

private:
    std::map<std::string, Caller> callers_;
};

struct ListingHeader {
    std::size_t top;
    long days;         // 0: the whole log
    std::string made;  // when the listing was made, "YYYY-MM-DD HH:MM"
};

// The caller listing: four header lines, then one line per rank from 1 to
// top, each ended by CR LF.
std::string format_listing(const ListingHeader& header, const std::vector<Caller>& ranked);

// One rank's line without its line end: a rank prefix of 7 bytes (ranks 1
// to 9) or 8 bytes, the calls in 7 columns, 4 blanks and the name; a name
// with a comma makes the whole line a quoted item.
std::string listing_line(std::size_t rank, const Caller* caller);

}  // namespace topten
