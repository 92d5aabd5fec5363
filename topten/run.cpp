// topten c<N> <DAYS>: the board's top N callers of the last DAYS days, as a
// caller listing on standard output.
#include "topten/run.h"

#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "topten/ranking.h"
#include "topten/system.h"

namespace topten {

namespace {

constexpr std::size_t longest_log_line = 1024;
// Text files written by DOS programs end with this byte.
constexpr char end_of_file_byte = 0x1A;
constexpr std::size_t block_size = 64 * 1024;

constexpr std::string_view usage_text =
    "Usage: topten c<N> <DAYS>\n"
    "Ranks the board's callers by the calls they made in the last DAYS days,\n"
    "today included (0: the whole log), and writes the top N (1 to 99) to\n"
    "standard output as the caller listing that rostrum reads.\n"
    "\n"
    "The caller log is CALLERS.LOG (or $TOPTEN_LOG): one call per line, a date\n"
    "(YYYY-MM-DD), optionally a time (HH:MM or HH:MM:SS), then the caller's\n"
    "name. Callers named in TOPTEN.EXC (or $TOPTEN_EXCLUDE) are left out;\n"
    "TOPTEN_TODAY=YYYY-MM-DD ranks as on that day.\n"
    "\n"
    "Exit status: 0 when the listing was written; 1, with one line on standard\n"
    "error, for bad arguments or a file that cannot be read.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n";

constexpr std::string_view version_text = "topten 0.50\n";

[[noreturn]] void fail(const std::string& message)
{
    system::write_errors("topten: " + escape_controls(message) + "\n");
    std::exit(1);
}

[[noreturn]] void answer(std::string_view text)
{
    if (auto written = system::write_output(text); !written)
        fail(std::string("cannot write: ") + written.failure);
    std::exit(0);
}

[[noreturn]] void usage()
{
    fail("usage: topten c<N> <DAYS>  (N callers, 1 to 99; the last DAYS days, 0 for all)");
}

long parse_count(std::string_view text, long largest)
{
    if (text.empty() || text.size() > 9)
        usage();
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            usage();
        value = value * 10 + (c - '0');
    }
    if (value > largest)
        usage();
    return value;
}

// The setting's value; a setting that is set but empty counts as not set.
const char* setting(const char* name, const char* fallback)
{
    const char* value = system::setting(name);
    return value && *value ? value : fallback;
}

[[noreturn]] void cannot_read(const char* path, system::Outcome outcome)
{
    fail(std::string("cannot read ") + path + ": " + outcome.failure);
}

// Reads a text file line by line, up to its end or a 0x1A byte, with
// memory bounded by the longest line kept; calls line(number, text) for
// each, or too_long(number).
template <typename Line, typename TooLong>
void read_lines(system::Input file, const char* path, Line line, TooLong too_long)
{
    static char block[block_size];
    std::string text;
    bool overlong = false;
    long number = 1;
    auto finish = [&] {
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        if (overlong)
            too_long(number);
        else
            line(number, text);
        text.clear();
        overlong = false;
        ++number;
    };
    for (bool ended = false; !ended;) {
        std::size_t got = 0;
        if (auto read = system::read_input(file, block, sizeof block, got); !read)
            cannot_read(path, read);
        ended = got == 0;
        for (std::size_t i = 0; i < got && !ended; ++i) {
            char c = block[i];
            if (c == end_of_file_byte)
                ended = true;
            else if (c == '\n')
                finish();
            else if (text.size() < longest_log_line)
                text.push_back(c);
            else
                overlong = true;
        }
    }
    if (!text.empty() || overlong)
        finish();
    system::close_input(file);
}

system::Input open_or_fail(const char* path)
{
    system::Input file;
    if (auto opened = system::open_input(path, file); !opened)
        cannot_read(path, opened);
    return file;
}

std::set<std::string> excluded_callers()
{
    const char* named = setting("TOPTEN_EXCLUDE", nullptr);
    const char* path = named ? named : "TOPTEN.EXC";
    system::Input file;
    if (auto opened = system::open_input(path, file); !opened) {
        if (named)
            cannot_read(path, opened);
        return {};
    }
    std::set<std::string> names;
    read_lines(
        file, path,
        [&](long, const std::string& line) {
            std::size_t start = line.find_first_not_of(" \t");
            std::size_t end = line.find_last_not_of(" \t");
            if (start != std::string::npos)
                names.insert(fold_name(line.substr(start, end - start + 1)));
        },
        [](long) {});
    return names;
}

void append_digits(std::string& text, int value, int digits)
{
    std::string number = std::to_string(value);
    if (number.size() < static_cast<std::size_t>(digits))
        text.append(static_cast<std::size_t>(digits) - number.size(), '0');
    text += number;
}

// Today and the time now, or the day that TOPTEN_TODAY names.
Day today(std::string& made)
{
    if (const char* fixed = setting("TOPTEN_TODAY", nullptr)) {
        auto day = parse_date(fixed);
        if (!day)
            fail(std::string("TOPTEN_TODAY is not a date (YYYY-MM-DD): ") + fixed);
        made = std::string(fixed) + " 00:00";
        return *day;
    }
    system::LocalTime now = system::local_time_now();
    made.clear();
    append_digits(made, now.year, 4);
    made += '-';
    append_digits(made, now.month, 2);
    made += '-';
    append_digits(made, now.day, 2);
    made += ' ';
    append_digits(made, now.hour, 2);
    made += ':';
    append_digits(made, now.minute, 2);
    return *parse_date(made.substr(0, 10));
}

}  // namespace

int run(int argc, const char* const* argv)
{
    if (argc == 2 && std::string_view(argv[1]) == "--help")
        answer(usage_text);
    if (argc == 2 && std::string_view(argv[1]) == "--version")
        answer(version_text);
    if (argc != 3 || argv[1][0] != 'c')
        usage();
    long top = parse_count(argv[1] + 1, 99);
    long days = parse_count(argv[2], 999999999);
    if (top < 1)
        usage();

    std::string made;
    Day last_day = today(made);
    Day first_day = days == 0 ? 0 : last_day - (days - 1);
    std::set<std::string> excluded = excluded_callers();

    const char* log_path = setting("TOPTEN_LOG", "CALLERS.LOG");
    system::Input log = open_or_fail(log_path);
    Tally tally;
    read_lines(
        log, log_path,
        [&](long number, const std::string& line) {
            LogLine parsed = parse_log_line(line);
            if (!parsed.problem.empty())
                system::write_errors(escape_controls(log_path) + ":" + std::to_string(number) + ": " +
                                     escape_controls(parsed.problem) + "\n");
            else if (parsed.call && (days == 0 || parsed.call->day >= first_day) &&
                     parsed.call->day <= last_day && !excluded.contains(parsed.call->name))
                tally.add(*parsed.call);
        },
        [&](long number) {
            system::write_errors(escape_controls(log_path) + ":" + std::to_string(number) +
                                 ": line longer than " + std::to_string(longest_log_line) +
                                 " bytes\n");
        });

    std::string listing = format_listing({static_cast<std::size_t>(top), days, made},
                                         tally.ranked(static_cast<std::size_t>(top)));
    if (auto written = system::write_output(listing); !written)
        fail(std::string("cannot write the listing: ") + written.failure);
    return 0;
}

}  // namespace topten
