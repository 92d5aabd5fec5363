#include "topten/log_reading.h"

#include <string>

#include "topten/escape.h"
#include "topten/files.h"
#include "topten/log_line.h"
#include "topten/messages.h"
#include "topten/names.h"

namespace topten {

namespace {

// The lines of a file that cannot be read: the first ones reported as
// they come, the rest only counted, so that a log in another form does not
// flood standard error night after night.
class Unreadable {
public:
    static constexpr long reported_at_most = 10;

    explicit Unreadable(const char* path) : path_(path) {}

    // why() gives the reason, asked for only when it is reported.
    template <typename Why>
    void add(long number, Why why)
    {
        if (reported_ < reported_at_most) {
            ++reported_;
            report(path_, number, why());
            return;
        }
        if (more_++ == 0)
            first_more_ = number;
        last_more_ = number;
    }

    // The line on the rest, if there were more.
    void summary() const
    {
        std::string text;
        if (more_ == 1)
            text = ": one more line cannot be read: line " + std::to_string(first_more_) + "\n";
        else if (more_ > 1)
            text = ": " + std::to_string(more_) + " more lines cannot be read, from line " +
                   std::to_string(first_more_) + " to line " + std::to_string(last_more_) + "\n";
        if (!text.empty())
            system::write_errors(escape_controls(path_) + text);
    }

private:
    const char* path_;
    long reported_ = 0;
    long more_ = 0;
    long first_more_ = 0;
    long last_more_ = 0;
};

struct Counted {
    long in_period = 0;
    bool any = false;  // a call, in the period or not
    Day latest = 0;    // the latest day of any call
};

// Each line through the reading (LineReading or FormatReading); explain(text)
// says why a line that is other or a problem is so.
template <typename Reading, typename Explain>
long read_log(const char* path, Reading& reading, Explain explain, bool skip_other, Tally& tally,
              Unreadable& unreadable, Counted& counted)
{
    auto called = [&counted](Day day) {
        if (!counted.any || day > counted.latest)
            counted.latest = day;
        counted.any = true;
    };
    return read_lines(open_or_fail(path), path, [&](const Line& line) {
        if (line.too_long) {
            unreadable.add(line.number,
                           [] { return "line longer than " + std::to_string(longest_line) + " bytes"; });
            return;
        }
        switch (reading.read(line.text)) {
        case LineKind::blank:
            break;
        case LineKind::other:
            if (skip_other)
                break;
            [[fallthrough]];
        case LineKind::problem:
            unreadable.add(line.number, [&] { return explain(line.text); });
            break;
        case LineKind::outside:
            called(reading.day());
            break;
        case LineKind::call:
            if (!tally.count(reading.name(), reading.day(), reading.seconds())) {
                unreadable.add(line.number, [] { return std::string(control_in_name); });
                break;
            }
            ++counted.in_period;
            called(reading.day());
            break;
        }
    });
}

// The period for a message: "in the last 240 days (2026-04-27 to 2026-12-22)".
std::string period_text(const Period& period)
{
    constexpr Day first_of_year_1 = -719162;  // 0001-01-01
    std::string text = "in the last " + std::to_string(period.days) + (period.days == 1 ? " day (" : " days (");
    if (period.first >= first_of_year_1)
        text += format_date(period.first) + " to ";
    else
        text += "up to ";
    return text + format_date(period.last) + ")";
}

}  // namespace

void count_calls(const char* path, const LogFormat* format, const ReadingSettings& settings,
                 const Period& period, Tally& tally)
{
    Unreadable unreadable(path);
    Counted counted;
    long stopped = 0;
    if (format == nullptr) {
        LineReading reading(period.first, period.last);
        stopped = read_log(path, reading, [](std::string_view text) { return parse_log_line(text).problem; },
                           settings.skip_other, tally, unreadable, counted);
    } else {
        FormatReading reading(*format, period.first, period.last);
        stopped = read_log(path, reading, [&reading](std::string_view) { return reading.problem(); },
                           settings.skip_other, tally, unreadable, counted);
    }
    unreadable.summary();
    report_stopped(path, stopped);
    if (counted.in_period > 0 || settings.allow_empty)
        return;
    std::string message = std::string(path) + " holds no call";
    if (period.days != 0) {
        message += ' ';
        message += period_text(period);
    } else if (counted.any) {
        message += " up to ";
        message += format_date(period.last);
    }
    if (counted.any) {
        message += "; its latest call is dated ";
        message += format_date(counted.latest);
    }
    else if (period.days != 0)
        message += "; it holds no call at all";
    fail(message);
}

}  // namespace topten
