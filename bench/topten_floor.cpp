// The floor for topten: a plain program that counts a caller log's calls
// of the last DAYS days as fast as it can, and no more. It reads 64 KiB
// blocks, splits lines with memchr, checks the date first (the last line's
// date again costs one comparison), skips a time, trims and folds the name
// through a 256-byte table while hashing it, counts in an open-addressing
// table of the callers' places (their names kept in an arena), and prints the top N in topten's
// order. It reports nothing, numbers no line, and checks nothing beyond the
// date: what topten must do beyond that is what topten costs beyond it.
//
//     topten_floor LOG N DAYS TODAY   (TODAY as days since 1970-01-01)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

struct Entry {
    const char* name;
    std::uint32_t length;
    std::uint32_t calls;
    std::int64_t last;
};

// The callers in the order first seen; the table holds, for each, its
// hash's high half and its index plus one (0: a free slot).
std::vector<Entry> entries;
std::vector<std::uint64_t> table(1 << 12);
std::vector<char*> arena;
std::size_t arena_free = 0;
unsigned char fold[256];

char* keep(const char* name, std::size_t length)
{
    if (length > arena_free) {
        arena.push_back(new char[1 << 20]);
        arena_free = 1 << 20;
    }
    char* kept = arena.back() + (1 << 20) - arena_free;
    std::memcpy(kept, name, length);
    arena_free -= length;
    return kept;
}

void grow()
{
    std::vector<std::uint64_t> bigger(table.size() * 2);
    for (std::uint64_t slot : table) {
        if (slot == 0)
            continue;
        std::size_t i = (slot >> 32) & (bigger.size() - 1);
        while (bigger[i] != 0)
            i = (i + 1) & (bigger.size() - 1);
        bigger[i] = slot;
    }
    table.swap(bigger);
}

void count(const char* raw, std::size_t length, std::int64_t when)
{
    char name[1024];
    std::uint64_t hash = 14695981039346656037ULL;
    for (std::size_t i = 0; i < length; ++i) {
        name[i] = static_cast<char>(fold[static_cast<unsigned char>(raw[i])]);
        hash = (hash ^ static_cast<unsigned char>(name[i])) * 1099511628211ULL;
    }
    auto tag = static_cast<std::uint32_t>((hash ^ (hash >> 29)) >> 32);
    std::size_t i = tag & (table.size() - 1);
    for (; table[i] != 0; i = (i + 1) & (table.size() - 1)) {
        if (table[i] >> 32 != tag)
            continue;
        Entry& entry = entries[(table[i] & 0xFFFFFFFF) - 1];
        if (entry.length == length && std::memcmp(entry.name, name, length) == 0) {
            ++entry.calls;
            entry.last = std::max(entry.last, when);
            return;
        }
    }
    entries.push_back({keep(name, length), static_cast<std::uint32_t>(length), 1, when});
    table[i] = std::uint64_t{tag} << 32 | entries.size();
    if (entries.size() * 2 > table.size())
        grow();
}

bool digits(const char* at, int n)
{
    for (int i = 0; i < n; ++i)
        if (at[i] < '0' || at[i] > '9')
            return false;
    return true;
}

// Days since 1970-01-01 of a YYYY-MM-DD date, or -1 when it is none.
long day_of(const char* at)
{
    if (!digits(at, 4) || at[4] != '-' || !digits(at + 5, 2) || at[7] != '-' || !digits(at + 8, 2))
        return -1;
    long y = std::atol(at), m = std::atol(at + 5), d = std::atol(at + 8);
    static const int month_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (m < 1 || m > 12 || d < 1 || d > month_days[m - 1] + (m == 2 && leap))
        return -1;
    y -= m <= 2;
    long era = y / 400;
    long yoe = y - era * 400;
    long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

char last_date[10];
long last_day = -1;
long first, today;

void line(const char* at, std::size_t length)
{
    if (length && at[length - 1] == '\r')
        --length;
    if (length < 12)
        return;
    if (std::memcmp(at, last_date, 10) != 0) {
        std::memcpy(last_date, at, 10);
        last_day = day_of(at);
    }
    if (last_day < first || last_day > today)
        return;
    const char* end = at + length;
    at += 10;
    while (at < end && (*at == ' ' || *at == '\t'))
        ++at;
    const char* field = at;
    while (at < end && *at != ' ' && *at != '\t')
        ++at;
    int seconds = 0;
    if (std::memchr(field, ':', static_cast<std::size_t>(at - field)) != nullptr)
        seconds = (field[0] - '0') * 36000 + (field[1] - '0') * 3600 + (field[3] - '0') * 600 +
                  (field[4] - '0') * 60;
    else
        at = field;
    while (at < end && (*at == ' ' || *at == '\t'))
        ++at;
    while (end > at && (end[-1] == ' ' || end[-1] == '\t'))
        --end;
    if (end > at)
        count(at, static_cast<std::size_t>(end - at), last_day * 86400 + seconds);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
        return 2;
    int file = open(argv[1], O_RDONLY);
    long top = std::atol(argv[2]), days = std::atol(argv[3]);
    today = std::atol(argv[4]);
    first = days == 0 ? 0 : today - days + 1;
    for (int c = 0; c < 256; ++c)
        fold[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    const unsigned char small[] = {0x87, 0x81, 0x82, 0x84, 0x86, 0x91, 0x94, 0xA4};
    const unsigned char capital[] = {0x80, 0x9A, 0x90, 0x8E, 0x8F, 0x92, 0x99, 0xA5};
    for (int i = 0; i < 8; ++i)
        fold[small[i]] = capital[i];

    static char buffer[65536 + 1024];
    std::size_t kept = 0;
    for (;;) {
        ssize_t got = read(file, buffer + kept, 65536);
        if (got <= 0)
            break;
        std::size_t end = kept + static_cast<std::size_t>(got), start = 0;
        while (const char* nl = static_cast<const char*>(std::memchr(buffer + start, '\n', end - start))) {
            line(buffer + start, static_cast<std::size_t>(nl - (buffer + start)));
            start = static_cast<std::size_t>(nl - buffer) + 1;
        }
        kept = std::min<std::size_t>(end - start, 1024);
        std::memmove(buffer, buffer + start, kept);
    }
    line(buffer, kept);

    std::vector<const Entry*> ranked;
    for (const Entry& entry : entries)
        ranked.push_back(&entry);
    std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(top), ranked.size());
    std::partial_sort(ranked.begin(), ranked.begin() + static_cast<long>(n), ranked.end(),
                      [](const Entry* a, const Entry* b) {
                          if (a->calls != b->calls)
                              return a->calls > b->calls;
                          if (a->last != b->last)
                              return a->last > b->last;
                          int order = std::memcmp(a->name, b->name, std::min(a->length, b->length));
                          return order != 0 ? order < 0 : a->length < b->length;
                      });
    for (std::size_t i = 0; i < n; ++i)
        std::printf("%zu. %7u    %.*s\r\n", i + 1, ranked[i]->calls, static_cast<int>(ranked[i]->length),
                    ranked[i]->name);
    return 0;
}
