// topten c<N> <DAYS>: the board's top N callers of the last DAYS days, as a
// caller listing on standard output.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <string_view>

#include "topten/ranking.h"

namespace {

constexpr std::size_t longest_log_line = 1024;
// Text files written by DOS programs end with this byte.
constexpr int end_of_file_byte = 0x1A;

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
    std::fprintf(stderr, "topten: %s\n", topten::escape_controls(message).c_str());
    std::exit(1);
}

[[noreturn]] void answer(std::string_view text)
{
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        fail(std::string("cannot write: ") + std::strerror(errno));
    std::exit(0);
}

[[noreturn]] void usage()
{
    fail("usage: topten c<N> <DAYS>  (N callers, 1 to 99; the last DAYS days, 0 for all)");
}

long parse_count(const char* text, long largest)
{
    if (*text == '\0' || std::strlen(text) > 9)
        usage();
    for (const char* c = text; *c; ++c)
        if (*c < '0' || *c > '9')
            usage();
    long value = std::strtol(text, nullptr, 10);
    if (value > largest)
        usage();
    return value;
}

const char* setting(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

// Reads a text file line by line, up to its end or a 0x1A byte, with
// memory bounded by the longest line kept; calls line(number, text) for
// each, or too_long(number).
template <typename Line, typename TooLong>
void read_lines(std::FILE* file, Line line, TooLong too_long)
{
    std::string text;
    bool overlong = false;
    long number = 1;
    int c;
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
    while ((c = std::getc(file)) != EOF && c != end_of_file_byte) {
        if (c == '\n') {
            finish();
        } else if (text.size() < longest_log_line) {
            text.push_back(static_cast<char>(c));
        } else {
            overlong = true;
        }
    }
    if (!text.empty() || overlong)
        finish();
}

std::FILE* open_or_fail(const char* path)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        fail(std::string("cannot read ") + path + ": " + std::strerror(errno));
    return file;
}

void check_read(std::FILE* file, const char* path)
{
    if (std::ferror(file))
        fail(std::string("cannot read ") + path + ": " + std::strerror(errno));
    std::fclose(file);
}

std::set<std::string> excluded_callers()
{
    const char* named = std::getenv("TOPTEN_EXCLUDE");
    const char* path = named && *named ? named : "TOPTEN.EXC";
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        if (named && *named)
            fail(std::string("cannot read ") + path + ": " + std::strerror(errno));
        return {};
    }
    std::set<std::string> names;
    read_lines(
        file,
        [&](long, const std::string& line) {
            std::size_t start = line.find_first_not_of(" \t");
            std::size_t end = line.find_last_not_of(" \t");
            if (start != std::string::npos)
                names.insert(topten::fold_name(line.substr(start, end - start + 1)));
        },
        [](long) {});
    check_read(file, path);
    return names;
}

// Today and the time now, or the day that TOPTEN_TODAY names.
topten::Day today(std::string& made)
{
    if (const char* fixed = std::getenv("TOPTEN_TODAY"); fixed && *fixed) {
        auto day = topten::parse_date(fixed);
        if (!day)
            fail(std::string("TOPTEN_TODAY is not a date (YYYY-MM-DD): ") + fixed);
        made = std::string(fixed) + " 00:00";
        return *day;
    }
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    made = text;
    return *topten::parse_date(std::string(text, 10));
}

}  // namespace

int main(int argc, char** argv)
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
    topten::Day last_day = today(made);
    topten::Day first_day = days == 0 ? 0 : last_day - (days - 1);
    std::set<std::string> excluded = excluded_callers();

    const char* log_path = setting("TOPTEN_LOG", "CALLERS.LOG");
    std::FILE* log = open_or_fail(log_path);
    topten::Tally tally;
    read_lines(
        log,
        [&](long number, const std::string& line) {
            topten::LogLine parsed = topten::parse_log_line(line);
            if (!parsed.problem.empty())
                std::fprintf(stderr, "%s:%ld: %s\n", topten::escape_controls(log_path).c_str(),
                             number, topten::escape_controls(parsed.problem).c_str());
            else if (parsed.call && (days == 0 || parsed.call->day >= first_day) &&
                     parsed.call->day <= last_day && !excluded.contains(parsed.call->name))
                tally.add(*parsed.call);
        },
        [&](long number) {
            std::fprintf(stderr, "%s:%ld: line longer than %zu bytes\n",
                         topten::escape_controls(log_path).c_str(), number, longest_log_line);
        });
    check_read(log, log_path);

    std::string listing = topten::format_listing(
        {static_cast<std::size_t>(top), days, made}, tally.ranked(static_cast<std::size_t>(top)));
    if (std::fwrite(listing.data(), 1, listing.size(), stdout) != listing.size() ||
        std::fflush(stdout) != 0)
        fail(std::string("cannot write the listing: ") + std::strerror(errno));
    return 0;
}
