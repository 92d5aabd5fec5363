// Any bytes as a line of the caller log, read as a whole log reads it (the
// date first, a name folded only in the period) and by the line parser: the
// two must agree on every line, whether the last line's date was the same
// bytes or not.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "topten/dates.h"
#include "topten/log_line.h"
#include "topten/tally.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// The line read in a period that holds it (a long one) or not.
void agree(std::string_view line, topten::Day first, topten::Day last)
{
    using Kind = topten::LineReading::Kind;
    topten::LineReading reading(first, last);
    // The last line's date kept: a line of the same date bytes reuses it.
    reading.read(line.substr(0, 10).find_first_of(" \t") == std::string_view::npos && line.size() >= 10
                     ? std::string(line.substr(0, 10)) + " X"
                     : std::string("2026-12-01 X"));
    topten::LogLine parsed = topten::parse_log_line(line);
    Kind kind = reading.read(line);
    topten::Tally tally;
    bool counted = kind == Kind::call && tally.count(reading.name(), reading.day(), reading.seconds());
    if (!parsed.problem.empty()) {
        require(kind == Kind::problem || (kind == Kind::call && !counted));
        return;
    }
    if (!parsed.call) {
        require(kind == Kind::blank);
        return;
    }
    const topten::Call& call = *parsed.call;
    require(reading.day() == call.day);
    if (call.day < first || call.day > last) {
        require(kind == Kind::outside);
        return;
    }
    require(counted && reading.seconds() == call.seconds);
    auto ranked = tally.ranked(1);
    require(ranked.size() == 1 && ranked[0].name == call.name && ranked[0].calls == 1 &&
            ranked[0].last_day == call.day && ranked[0].last_seconds == call.seconds);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view line(reinterpret_cast<const char*>(data), size);
    if (line.find('\n') != std::string_view::npos)
        return 0;
    topten::Day day = *topten::parse_date("2026-12-01");
    agree(line, -100000000, 100000000);
    agree(line, day + 1, day + 30);
    return 0;
}
