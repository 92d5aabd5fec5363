// Writes a caller log for measuring topten, the same bytes on every run:
//
//     caller_log calls LINES CALLERS FILE   a board's log: LINES calls over
//         the two years up to 2026-12-22, in order, by CALLERS callers, the
//         n-th most frequent calling about 1/n as often as the first; names
//         in mixed case, some with code page 437 letters; times in both
//         forms or none; one line in 20,000 malformed (an impossible date,
//         an impossible time, no name, another format)
//     caller_log names LINES LENGTH FILE    LINES calls, each by a caller of
//         its own, every name LENGTH bytes
//     caller_log calls LINES CALLERS FILE FORM   the same calls as the
//         first, each with its time to the minute, in one form: plain
//         (topten's default form, YYYY-MM-DD HH:MM Name), or logon, a form
//         that topten reads when declared in TOPTEN_FORMAT as
//         {MON} {D} {YYYY} {h}:{mm}{AP} Logon: {NAME} ({*}), or us, one read
//         as {MM}/{DD}/{YY} {hh}:{mm} {NAME}; the malformed lines as in the
//         first
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int days = 730;
constexpr long first_day = 20809 - (days - 1);  // 2024-12-23; the last, 2026-12-22

// A small generator of its own, so that the log is the same everywhere.
struct Random {
    std::uint64_t state = 20261222;
    std::uint64_t next()
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        std::uint64_t x = state ^ (state >> 29);
        x *= 0xBF58476D1CE4E5B9ULL;
        return x ^ (x >> 32);
    }
    double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
};

struct Date {
    long year, month, day;
};

Date civil(long day)
{
    // Days since 1970-01-01 to a civil date.
    long z = day + 719468;
    long era = (z >= 0 ? z : z - 146096) / 146097;
    long doe = z - era * 146097;
    long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long y = yoe + era * 400;
    long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long mp = (5 * doy + 2) / 153;
    long d = doy - (153 * mp + 2) / 5 + 1;
    long m = mp < 10 ? mp + 3 : mp - 9;
    return {y + (m <= 2), m, d};
}

std::string date_text(long day)
{
    Date date = civil(day);
    char text[64];
    std::snprintf(text, sizeof text, "%04ld-%02ld-%02ld", date.year, date.month, date.day);
    return text;
}

// How the lines are written: the default form with the time in either
// form or none, the default form with HH:MM, or the logon form.
enum class Form { mixed, plain, logon, us };

void write_call(std::FILE* out, Form form, long day, long seconds, int shape, const std::string& name)
{
    if (form == Form::logon) {
        static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        Date date = civil(day);
        long hour = seconds / 3600;
        std::fprintf(out, "%s %2ld %04ld %ld:%02ld%c Logon: %s (node %ld)\r\n", months[date.month - 1], date.day,
                     date.year, hour % 12 == 0 ? 12 : hour % 12, seconds / 60 % 60, hour < 12 ? 'a' : 'p',
                     name.c_str(), seconds % 4 + 1);
        return;
    }
    if (form == Form::us) {
        Date date = civil(day);
        std::fprintf(out, "%02ld/%02ld/%02ld %02ld:%02ld %s\n", date.month, date.day, date.year % 100, seconds / 3600,
                     seconds / 60 % 60, name.c_str());
        return;
    }
    if (form == Form::plain)
        shape = 1;
    switch (shape) {
    case 0:
        std::fprintf(out, "%s %02ld:%02ld:%02ld %s\r\n", date_text(day).c_str(), seconds / 3600, seconds / 60 % 60,
                     seconds % 60, name.c_str());
        break;
    case 1:
        std::fprintf(out, "%s %02ld:%02ld %s\n", date_text(day).c_str(), seconds / 3600, seconds / 60 % 60,
                     name.c_str());
        break;
    default:
        std::fprintf(out, "%s %s\n", date_text(day).c_str(), name.c_str());
    }
}

const char* const first_names[] = {"Nora", "otto", "PEG", "Abe", "bea", "Cal", "Dot", "Eve",
                                   "J\x81rgen", "Fran\x87ois", "Ren\x82", "Se\xA4or", "Zo\x91",
                                   "Ingrid", "Mack", "Lou", "Vic", "Wren", "Yuri", "Hal"};
const char* const last_names[] = {"Vale", "brisk", "LANTERN", "Rimmer", "M\x94ller", "Ash",
                                  "Holt", "Quill", "Stone", "Marsh", "Finch", "Drake", "Moss"};

std::string caller_name(std::size_t n, Random& random)
{
    std::string name = first_names[random.below(std::size(first_names))];
    name += ' ';
    name += last_names[random.below(std::size(last_names))];
    name += ' ';
    name += std::to_string(n);
    return name;
}

const char* const malformed[] = {"2026-02-30 Nobody", "2026-06-01 12:60 Late Caller",
                                 "2026-06-01 12:30:60 Later Caller", "2026-06-01", "06/01/2026 Old Format"};

int board_log(long lines, std::size_t callers, Form form, std::FILE* out)
{
    Random random;
    std::vector<std::string> names;
    std::vector<double> cumulative;
    double total = 0;
    for (std::size_t n = 0; n < callers; ++n) {
        names.push_back(caller_name(n, random));
        total += 1.0 / static_cast<double>(n + 1);
        cumulative.push_back(total);
    }
    for (long i = 0; i < lines; ++i) {
        long day = first_day + i * days / lines;
        if (random.below(20000) == 0) {
            std::fprintf(out, "%s\n", malformed[random.below(std::size(malformed))]);
            continue;
        }
        double pick = random.unit() * total;
        auto caller = static_cast<std::size_t>(
            std::lower_bound(cumulative.begin(), cumulative.end(), pick) - cumulative.begin());
        caller = std::min(caller, callers - 1);
        long seconds = static_cast<long>(random.below(86400));
        int shape = static_cast<int>(random.below(3));
        write_call(out, form, day, seconds, shape, names[caller]);
    }
    return 0;
}

int names_log(long lines, std::size_t length, std::FILE* out)
{
    Random random;
    for (long i = 0; i < lines; ++i) {
        long day = first_day + i * days / lines;
        std::string name = caller_name(static_cast<std::size_t>(i), random);
        name.resize(length, '.');
        std::fprintf(out, "%s %s\n", date_text(day).c_str(), name.c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    Form form = Form::mixed;
    if (argc == 6 && std::strcmp(argv[1], "calls") == 0 && std::strcmp(argv[5], "plain") == 0)
        form = Form::plain;
    else if (argc == 6 && std::strcmp(argv[1], "calls") == 0 && std::strcmp(argv[5], "logon") == 0)
        form = Form::logon;
    else if (argc == 6 && std::strcmp(argv[1], "calls") == 0 && std::strcmp(argv[5], "us") == 0)
        form = Form::us;
    else if (argc != 5 || (std::strcmp(argv[1], "calls") != 0 && std::strcmp(argv[1], "names") != 0)) {
        std::fprintf(stderr, "usage: caller_log calls LINES CALLERS FILE [plain|logon|us] | names LINES LENGTH FILE\n");
        return 2;
    }
    long lines = std::atol(argv[2]);
    long size = std::atol(argv[3]);
    std::FILE* out = std::fopen(argv[4], "wb");
    if (out == nullptr || lines < 1 || size < 1) {
        std::perror(argv[4]);
        return 2;
    }
    int status = argv[1][0] == 'c' ? board_log(lines, static_cast<std::size_t>(size), form, out)
                                   : names_log(lines, static_cast<std::size_t>(size), out);
    if (std::fclose(out) != 0) {
        std::perror(argv[4]);
        return 2;
    }
    return status;
}
