// Ranking the board's callers from its caller log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace topten {

// A day as a count of days since 1970-01-01.
using Day = long;

// "YYYY-MM-DD" as a day, if it is a real date.
std::optional<Day> parse_date(std::string_view text);
std::string format_date(Day day);

// The text with every control byte written as \xHH, so that a reported line
// cannot act on the terminal: below 0x20, 0x7F, and 0x80 to 0x9F whether
// raw or encoded in UTF-8 (0xC2 0x80 to 0xC2 0x9F: both bytes escaped).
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

// The same reading as parse_log_line, made for a whole log: the date
// first, and nothing more than the checks for a line outside the period.
// A line that cannot be read is only marked so; parse_log_line says why.
class LineReading {
public:
    enum class Kind { blank, problem, outside, call };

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

struct Caller {
    std::string name;
    long calls = 0;
    Day last_day = 0;
    int last_seconds = 0;
};

// The callers and their calls, each name held once. Memory grows with the
// callers and their names' bytes, not with the calls.
class Tally {
public:
    Tally();
    ~Tally();
    Tally(const Tally&) = delete;
    Tally& operator=(const Tally&) = delete;

    // Leaves the caller (a folded name) out of the ranking.
    void exclude(std::string_view name);
    // A call of the caller whose name is given as in the log (trimmed, not
    // folded); false when the name holds a control character.
    bool count(std::string_view name, Day day, int seconds);
    // The same for a call whose name is already folded.
    void add(const Call& call);
    // The top callers: more calls first, then the more recent last call,
    // then the name.
    std::vector<Caller> ranked(std::size_t top) const;

private:
    struct Record;
    Record& find(const char* name, std::size_t length, std::uint32_t hash);
    void count_folded(const char* name, std::size_t length, Day day, int seconds);
    void grow();

    // Each record's place: its hash above, its number plus one below; 0 is free.
    std::vector<std::uint64_t> slots_;
    std::vector<std::unique_ptr<Record[]>> records_;
    std::size_t count_ = 0;
    std::vector<std::unique_ptr<char[]>> names_;
    std::size_t names_free_ = 0;
    char* names_next_ = nullptr;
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
