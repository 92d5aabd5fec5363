// topten c<N> <DAYS>: the board's top N callers of the last DAYS days, as a
// caller listing on standard output.
#include "topten/run.h"

#include <cstdlib>
#include <limits>
#include <new>
#include <string>
#include <string_view>

#include "app/version.h"
#include "topten/dates.h"
#include "topten/files.h"
#include "topten/listing_format.h"
#include "topten/log_format.h"
#include "topten/log_reading.h"
#include "topten/messages.h"
#include "topten/names.h"
#include "topten/settings.h"
#include "topten/system.h"
#include "topten/tally.h"

namespace topten {

namespace {

constexpr std::string_view usage_text =
    "Usage: topten c<N> <DAYS>\n"
    "Ranks the board's callers by the calls they made in the last DAYS days,\n"
    "today included (0: the whole log), and writes the top N (1 to 99) to\n"
    "standard output as the caller listing that rostrum reads.\n"
    "\n"
    "The caller log is CALLERS.LOG (or $TOPTEN_LOG): one call per line, a date\n"
    "(YYYY-MM-DD), optionally a time (HH:MM or HH:MM:SS), then the caller's\n"
    "name. Callers named in $TOPTEN_EXCLUDE, else in TOPTEN.EXC in the current\n"
    "directory, else in TOPTEN.EXC beside the log, are left out;\n"
    "TOPTEN_TODAY=YYYY-MM-DD ranks as on that day.\n"
    "\n"
    "A log in another form is declared in TOPTEN_FORMAT, as text and fields:\n"
    "{YYYY} {YY} {MM} {M} {DD} {D} {MON} {hh} {h} {mm} {ss} {AP} {NAME} {*},\n"
    "for example {MM}/{DD}/{YY} {hh}:{mm} {NAME}. TOPTEN_OTHER=skip passes over\n"
    "the lines not in that form (report: the default); TOPTEN_EMPTY=allow gives\n"
    "a listing of empty ranks when no call lies in the period. TOPTEN.CFG beside\n"
    "the log, or in the current directory, may hold FORMAT=, OTHER= and EMPTY=\n"
    "lines; the environment wins over it.\n"
    "\n"
    "Exit status: 0 when the listing was written; 1, with one line on standard\n"
    "error, for bad arguments or settings, a file that cannot be read, a log\n"
    "without a call in the period, or a listing that cannot be written.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n";

constexpr std::string_view version_text =
    "topten " ROSTRUM_VERSION "\n"
    "Copyright (c) 2026 The ROSTRUM authors\n"
    "License MIT: see the LICENSE file that comes with it.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// Memory that runs out, for the callers or for anything else, ends the run
// as any failure does; the message needs no memory of its own.
[[noreturn]] void out_of_memory()
{
    system::write_errors("topten: out of memory\n");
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

constexpr const char* exclusion_name = "TOPTEN.EXC";

// Opens the exclusion file that TOPTEN_EXCLUDE names; or else TOPTEN.EXC in
// the current directory, or else beside the log, the board's own; false
// when there is none. One that is there but cannot be read is a failure:
// the callers it names must not be ranked.
bool open_exclusions(const char* log_path, std::string& path, system::Input& file)
{
    std::string beside_log = std::string(log_path, system::directory_part(log_path)) + exclusion_name;
    const char* named = setting("TOPTEN_EXCLUDE", nullptr);
    for (const std::string& candidate : {std::string(named ? named : exclusion_name), beside_log}) {
        path = candidate;
        system::Outcome opened = system::open_input(path.c_str(), file);
        if (opened)
            return true;
        if (named || !opened.no_such_file)
            cannot_read(path.c_str(), opened);
    }
    return false;
}

// Leaves out the callers that the exclusion file names.
void exclude_callers(const char* log_path, Tally& tally)
{
    std::string path;
    system::Input file;
    if (!open_exclusions(log_path, path, file))
        return;
    long stopped = read_lines(file, path.c_str(), [&](const Line& line) {
        std::size_t start = line.text.find_first_not_of(" \t");
        std::size_t end = line.text.find_last_not_of(" \t");
        if (start != std::string_view::npos)
            tally.exclude(fold_name(line.text.substr(start, end - start + 1)));
    });
    report_stopped(path.c_str(), stopped);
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
    auto day = parse_date(made.substr(0, 10));
    if (!day)
        fail("cannot tell today's date: the system gives " + made);
    return *day;
}

}  // namespace

int run(int argc, const char* const* argv)
{
    std::set_new_handler(out_of_memory);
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
    Day first_day = days == 0 ? std::numeric_limits<Day>::min() : last_day - (days - 1);
    const char* log_path = setting("TOPTEN_LOG", "CALLERS.LOG");
    ReadingSettings settings = reading_settings(log_path);
    LogFormat format;
    if (std::string why; !settings.format.empty() && !format.declare(settings.format, why))
        fail(settings.format_given + ": " + why);
    Tally tally(system::caller_memory());
    exclude_callers(log_path, tally);
    count_calls(log_path, settings.format.empty() ? nullptr : &format, settings, {first_day, last_day, days},
                tally);

    std::string listing = format_listing({static_cast<std::size_t>(top), days, made},
                                         tally.ranked(static_cast<std::size_t>(top)));
    if (auto written = system::write_output(listing); !written)
        fail(std::string("cannot write the listing: ") + written.failure);
    return 0;
}

}  // namespace topten
