// Any bytes as a line of the caller log, read as a whole log reads it (the
// date first, a name folded only in the period) and by the line parser: the
// two must agree on every line, whether the last line's date was the same
// bytes or not.
//
// Bytes that hold a 0x1F are also a declared format (before it) and a line
// (after it): read through the format as a whole log reads it, and by the
// second, simple reading of reference.h, they must agree on whether the
// format is one, on what the line is, and on its call.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "reference.h"
#include "topten/dates.h"
#include "topten/log_format.h"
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
    if (parsed.other) {
        require(kind == Kind::other);
        return;
    }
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

const char* kind_name(topten::LineKind kind)
{
    switch (kind) {
    case topten::LineKind::blank:
        return "blank";
    case topten::LineKind::other:
        return "other";
    case topten::LineKind::problem:
        return "problem";
    case topten::LineKind::outside:
        return "outside";
    case topten::LineKind::call:
        break;
    }
    return "call";
}

// The line through the format, in a period; read twice by one reading, as
// by a whole log's, so that what a line leaves behind cannot mislead.
void agree_on_format(const std::string& format_text, const std::string& line, topten::Day first, topten::Day last)
{
    rostrum::fuzz::ReferenceLogLine expected = rostrum::fuzz::reference_log_line(format_text, line, first, last);
    topten::LogFormat format;
    std::string error;
    bool declared = format.declare(format_text, error);
    require(declared == !expected.refused);
    require(declared == error.empty());
    if (!declared)
        return;
    topten::FormatReading reading(format, first, last);
    for (int time = 0; time < 2; ++time) {
        topten::LineKind kind = reading.read(line);
        if (kind == topten::LineKind::call) {
            // The tally finds what the reading leaves to it: a control character.
            topten::Tally tally;
            if (!tally.count(reading.name(), reading.day(), reading.seconds())) {
                require(expected.kind == "problem");
                continue;
            }
            auto ranked = tally.ranked(1);
            require(ranked.size() == 1 && ranked[0].name == expected.name);
        }
        require(kind_name(kind) == expected.kind);
        if (kind == topten::LineKind::outside || kind == topten::LineKind::call) {
            require(reading.day() == expected.day && reading.seconds() == expected.seconds);
            require(rostrum::fuzz::log_format::fold(std::string(reading.name())) == expected.name);
        }
        if (kind == topten::LineKind::other || kind == topten::LineKind::problem)
            require(!reading.problem().empty());
    }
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
    if (std::size_t separator = line.find('\x1F'); separator != std::string_view::npos) {
        std::string format(line.substr(0, separator));
        std::string rest(line.substr(separator + 1));
        agree_on_format(format, rest, -100000000, 100000000);
        agree_on_format(format, rest, day + 1, day + 30);
    }
    return 0;
}
