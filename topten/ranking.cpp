/*
 * Turns lines of a caller log into calls, counts them by folded name and writes the ranking as
 * text. A line can be read two ways: parse_log_line returns a folded call or a reason, while
 * LineReading::read works on the bytes in place and leaves folding to Tally::count. Tally reaches
 * a caller's record through a hash table of slots, and keeps records and name bytes in blocks that
 * stay where they are. ranked holds only the best records in a heap, and format_listing lays the
 * result out.
 */
#include "topten/ranking.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>

namespace topten {

namespace {

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

std::optional<int> number(std::string_view text, std::size_t digits)
{
    if (text.size() != digits || !std::all_of(text.begin(), text.end(), is_digit))
        return std::nullopt;
    int value = 0;
    for (char c : text)
        value = value * 10 + (c - '0');
    return value;
}

// Two digits as a number, or -1.
int two_digits(const char* at)
{
    // Unsigned, so a character below '0' wraps to a huge value and one test against 10 refuses
    // both sides: '/' gives 4294967295, ':' gives 10.
    unsigned tens = static_cast<unsigned char>(at[0]) - unsigned{'0'};
    unsigned ones = static_cast<unsigned char>(at[1]) - unsigned{'0'};
    return tens < 10 && ones < 10 ? static_cast<int>(tens * 10 + ones) : -1;
}

// The seconds into the day of HH:MM or HH:MM:SS (size 5 or 8), or -1.
inline int time_of(const char* at, std::size_t size)
{
    if (size != 5 && size != 8)
        return -1;
    int hours = two_digits(at);
    int minutes = two_digits(at + 3);
    int seconds = size == 8 ? two_digits(at + 6) : 0;
    if (at[2] != ':' || (size == 8 && at[5] != ':') || hours < 0 || hours > 23 || minutes < 0 ||
        minutes > 59 || seconds < 0 || seconds > 59)
        return -1;
    return hours * 3600 + minutes * 60 + seconds;
}

std::optional<int> parse_time(std::string_view text)
{
    int seconds = time_of(text.data(), text.size());
    return seconds < 0 ? std::nullopt : std::optional<int>(seconds);
}

// Takes the next field off the front of rest, which then begins at the blank after it. With only
// blanks left, the field and rest are both empty.
std::string_view next_field(std::string_view& rest)
{
    std::size_t start = 0;
    while (start < rest.size() && is_blank(rest[start]))
        ++start;
    std::size_t end = start;
    while (end < rest.size() && !is_blank(rest[end]))
        ++end;
    std::string_view field = rest.substr(start, end - start);
    rest.remove_prefix(end);
    return field;
}

// The number in decimal, at least width characters, filled on the left.
std::string padded(long value, std::size_t width, char fill)
{
    std::string text = std::to_string(value);
    if (text.size() < width)
        text.insert(0, width - text.size(), fill);
    return text;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<Day> parse_date(std::string_view text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    auto year = number(text.substr(0, 4), 4);
    auto month = number(text.substr(5, 2), 2);
    auto day = number(text.substr(8, 2), 2);
    if (!year || !month || !day)
        return std::nullopt;
    std::chrono::year_month_day date{std::chrono::year{*year},
                                     std::chrono::month{static_cast<unsigned>(*month)},
                                     std::chrono::day{static_cast<unsigned>(*day)}};
    // Needed before sys_days, which would carry the extra day into the next month: 2026-02-29
    // would become 2026-03-01.
    if (!date.ok())
        return std::nullopt;
    return std::chrono::sys_days{date}.time_since_epoch().count();
}

std::string format_date(Day day)
{
    std::chrono::year_month_day date{std::chrono::sys_days(std::chrono::days(day))};
    return padded(static_cast<int>(date.year()), 4, '0') + "-" +
           padded(static_cast<unsigned>(date.month()), 2, '0') + "-" +
           padded(static_cast<unsigned>(date.day()), 2, '0');
}

std::string escape_controls(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    auto is_c1 = [](unsigned char byte) { return byte >= 0x80 && byte <= 0x9F; };
    std::string escaped;
    auto escape = [&escaped](unsigned char byte) {
        escaped += "\\x";
        escaped += hex[byte >> 4];
        escaped += hex[byte & 0xF];
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        // The pair is looked for first, since 0xC2 by itself goes out unchanged: taken singly,
        // only the second byte would be escaped. 0xC2 0xA0 is no such pair and stays as it is.
        if (byte == 0xC2 && i + 1 < text.size() && is_c1(static_cast<unsigned char>(text[i + 1]))) {
            // The same controls in UTF-8.
            escape(byte);
            escape(static_cast<unsigned char>(text[++i]));
        } else if (byte < 0x20 || byte == 0x7F || is_c1(byte)) {
            escape(byte);
        } else {
            escaped += text[i];
        }
    }
    return escaped;
}

namespace {

// Each byte of a name as compared and shown, or 0 for a byte that no name
// may hold (a control character other than the tab).
struct FoldTable {
    unsigned char folded[256];

    // Filled in layers, later ones overriding earlier: each byte as itself, then the letters, then
    // 0 for the controls. The tab comes back after the loop that zeroes it.
    constexpr FoldTable() : folded()
    {
        for (int c = 0; c < 256; ++c)
            folded[c] = static_cast<unsigned char>(c);
        for (int c = 'a'; c <= 'z'; ++c)
            folded[c] = static_cast<unsigned char>(c - 'a' + 'A');
        // Code page 437's small letters that have a capital of their own.
        constexpr unsigned char small[] = {0x87, 0x81, 0x82, 0x84, 0x86, 0x91, 0x94, 0xA4};
        constexpr unsigned char capital[] = {0x80, 0x9A, 0x90, 0x8E, 0x8F, 0x92, 0x99, 0xA5};
        for (std::size_t i = 0; i < sizeof small; ++i)
            folded[small[i]] = capital[i];
        for (int c = 0; c < 0x20; ++c)
            folded[c] = 0;
        folded[static_cast<unsigned char>('\t')] = '\t';
        folded[0x7F] = 0;
    }
};
constexpr FoldTable fold_table;

unsigned char folded_byte(char c)
{
    return fold_table.folded[static_cast<unsigned char>(c)];
}

constexpr std::uint64_t ones = 0x0101010101010101;
constexpr std::uint64_t high_bits = 0x8080808080808080;

// Whether all eight bytes are below 0x80 and none is a control: each
// byte's high bit tells.
bool plain_word(std::uint64_t word)
{
    std::uint64_t rubout = word ^ (ones * 0x7F);
    // Three tests meet in the high bits: the byte's own, a borrow when it is below 0x20 (0x1F -
    // 0x20 is 0xFF), and a zero in rubout, which was 0x7F. A borrow into the next byte starts only
    // at a control, so the answer for the whole word stays right.
    return ((word | ((word - ones * 0x20) & ~word) | ((rubout - ones) & ~rubout)) & high_bits) == 0;
}

// Folds eight bytes from in to out; false when one is a control.
bool fold_word(const char* in, char* out)
{
    std::uint64_t word;
    std::memcpy(&word, in, 8);
    // No byte here exceeds 0x7E, so the largest sum, 0x7E + 0x1F = 0x9D, carries nothing into the
    // next byte. Other words, even those with only a tab, take the table below.
    if (plain_word(word)) {
        // a to z: their high bit set by adding up to 0x80 from 'a', and
        // not from beyond 'z'; 0x20 off each.
        std::uint64_t small =
            (word + ones * (0x80 - 'a')) & ~(word + ones * (0x80 - 'z' - 1)) & high_bits;
        // 0x80 shifted by two is 0x20, the one bit between small and capital: 'k', 0x6B, becomes
        // 'K', 0x4B.
        word ^= small >> 2;
        std::memcpy(out, &word, 8);
        return true;
    }
    unsigned char all = 0xFF;
    for (int i = 0; i < 8; ++i) {
        unsigned char c = folded_byte(in[i]);
        out[i] = static_cast<char>(c);
        all = c == 0 ? 0 : all;
    }
    return all != 0;
}

// Folds the name into out, eight bytes at a time (the last eight may
// overlap the eight before: folding is the same done twice); false when it
// holds a control character.
bool fold_checked(std::string_view name, char* out)
{
    std::size_t size = name.size();
    if (size < 8) {
        unsigned char all = 0xFF;
        for (std::size_t i = 0; i < size; ++i) {
            unsigned char c = folded_byte(name[i]);
            out[i] = static_cast<char>(c);
            all = c == 0 ? 0 : all;
        }
        return all != 0;
    }
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8)
        if (!fold_word(name.data() + i, out + i))
            return false;
    // For 11 bytes the loop folds 0 to 7 and this folds 3 to 10; for 16 the loop has done them
    // all.
    return i == size || fold_word(name.data() + size - 8, out + size - 8);
}

bool has_control_byte(const char* at, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        if (folded_byte(at[i]) == 0)
            return true;
    return false;
}

// Whether one of eight bytes is below 0x20 or is 0x7F (exactly so: the
// borrows never make a byte look like one).
bool control_in_word(std::uint64_t word)
{
    std::uint64_t rubout = word ^ (ones * 0x7F);
    return ((((word - ones * 0x20) & ~word) | ((rubout - ones) & ~rubout)) & high_bits) != 0;
}

// Eight bytes at a time: eight that may hold one go to the table (a tab is
// no control in a name).
bool has_control(std::string_view name)
{
    std::size_t size = name.size();
    if (size < 8)
        return has_control_byte(name.data(), size);
    auto word_has_control = [&name](std::size_t at) {
        std::uint64_t word;
        std::memcpy(&word, name.data() + at, 8);
        return control_in_word(word) && has_control_byte(name.data() + at, 8);
    };
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8)
        if (word_has_control(i))
            return true;
    return i != size && word_has_control(size - 8);
}

}  // namespace

std::string fold_name(std::string_view name)
{
    std::string folded(name);
    // A control byte has 0 in the table and is left as it was, so parse_log_line must test for
    // controls itself.
    for (char& c : folded)
        if (unsigned char f = folded_byte(c))
            c = static_cast<char>(f);
    return folded;
}

LogLine parse_log_line(std::string_view line)
{
    std::string_view rest = line;
    std::string_view date_field = next_field(rest);
    if (date_field.empty())
        return {};
    auto day = parse_date(date_field);
    if (!day)
        return {std::nullopt, "not a date (YYYY-MM-DD): " + std::string(date_field)};
    Call call;
    call.day = *day;
    std::string_view after_date = rest;
    std::string_view time_field = next_field(rest);
    // Only a well-formed time is used up. A field that starts with a digit and holds a colon, such
    // as 24:00, is a problem; anything else, such as the 12 of "12 Monkeys", goes back to the
    // name.
    if (auto seconds = parse_time(time_field))
        call.seconds = *seconds;
    else if (time_field.find(':') != std::string_view::npos && is_digit(time_field.front()))
        return {std::nullopt, "not a time (HH:MM or HH:MM:SS): " + std::string(time_field)};
    else
        rest = after_date;
    std::string_view name = trimmed(rest);
    if (name.empty())
        return {std::nullopt, "no caller name"};
    if (has_control(name))
        return {std::nullopt, "control character in the caller name"};
    call.name = fold_name(name);
    return {call, {}};
}

LineReading::LineReading(Day first, Day last) : first_(first), last_(last) {}

bool LineReading::same_date(const char* at) const
{
    std::uint64_t head, last_head;
    std::uint16_t tail, last_tail;
    std::memcpy(&head, at, 8);
    std::memcpy(&tail, at + 8, 2);
    std::memcpy(&last_head, last_date_, 8);
    std::memcpy(&last_tail, last_date_ + 8, 2);
    return head == last_head && tail == last_tail;
}

// Moves at and end inward over the line: date, time, then the name's blanks. name() points into
// line and is good only as long as its bytes are. After a blank or a problem, the values may still
// be an earlier line's. For a call, the name is not yet checked for control characters:
// Tally::count does that.
LineReading::Kind LineReading::read(std::string_view line)
{
    const char* at = line.data();
    const char* end = at + line.size();
    while (at < end && is_blank(*at))
        ++at;
    if (at == end)
        return Kind::blank;

    // The date: the last line's again costs a comparison of its ten bytes.
    constexpr std::ptrdiff_t date_size = sizeof last_date_;
    // have_last_date_ keeps the zeros of a fresh last_date_ from passing as a date. A blank or the
    // line's end must follow the ten bytes, or 2026-12-01x would match 2026-12-01.
    if (have_last_date_ && end - at >= date_size && (end - at == date_size || is_blank(at[date_size])) &&
        same_date(at)) {
        day_ = last_date_day_;
        at += date_size;
    } else {
        const char* field_end = at;
        while (field_end < end && !is_blank(*field_end))
            ++field_end;
        auto day = parse_date({at, static_cast<std::size_t>(field_end - at)});
        if (!day)
            return Kind::problem;
        std::memcpy(last_date_, at, date_size);
        day_ = last_date_day_ = *day;
        have_last_date_ = true;
        at = field_end;
    }

    // The time, if the next field is one; where a time of either form would
    // end is looked at first.
    const char* name = at;
    // name stays at the end of the date while at goes on, so a field that proves to be no time is
    // still in the name.
    while (at < end && is_blank(*at))
        ++at;
    seconds_ = 0;
    if (at < end && is_digit(*at)) {
        auto ends_at = [end](const char* field_end) { return field_end == end || is_blank(*field_end); };
        int seconds = -1;
        const char* field_end = at + 5;
        if (end - at >= 5 && ends_at(field_end))
            seconds = time_of(at, 5);
        else if (end - at >= 8 && ends_at(field_end = at + 8))
            seconds = time_of(at, 8);
        // No time at either length, so the whole field is measured. With a colon, as in 1:00, the
        // line is a problem; without one, as in 12, the field begins the name.
        if (seconds < 0) {
            field_end = at;
            while (field_end < end && !is_blank(*field_end))
                ++field_end;
            auto size = static_cast<std::size_t>(field_end - at);
            seconds = time_of(at, size);
            if (seconds < 0 && std::memchr(at, ':', size) != nullptr)
                return Kind::problem;
        }
        if (seconds >= 0) {
            seconds_ = seconds;
            name = field_end;
        }
    }

    while (name < end && is_blank(*name))
        ++name;
    while (end > name && is_blank(end[-1]))
        --end;
    if (name == end)
        return Kind::problem;
    name_ = {name, static_cast<std::size_t>(end - name)};
    // A line outside the period is not handed on as a call to count, so its name is checked here;
    // otherwise a faulty line would pass as merely outside.
    if (day_ < first_ || day_ > last_)
        return has_control(name_) ? Kind::problem : Kind::outside;
    return Kind::call;
}

namespace {

constexpr std::int64_t seconds_a_day = 86400;
constexpr std::size_t records_a_block = 16384;
constexpr std::size_t names_block_size = 1 << 20;

// Mixes in eight bytes at a time, then the remaining 0 to 7 filled up with zeros. The length is in
// the starting value, which tells apart names that differ only by such zeros.
std::uint64_t hash_name(const char* name, std::size_t length)
{
    constexpr std::uint64_t spread = 0x9E3779B97F4A7C15;
    std::uint64_t hash = length * spread;
    std::uint64_t word;
    for (; length >= 8; name += 8, length -= 8) {
        std::memcpy(&word, name, 8);
        hash = (std::rotl(hash, 23) ^ word) * spread;
    }
    word = 0;
    std::memcpy(&word, name, length);
    hash = (std::rotl(hash, 23) ^ word) * spread;
    return hash ^ (hash >> 31);
}

}  // namespace

// One caller. Records sit in blocks that are not resized, so a Record& from find stays good while
// the tally grows. The name has no zero at its end; length goes with it.
struct Tally::Record {
    const char* name;
    std::int64_t last;  // the latest call: day * 86400 + seconds
    std::uint64_t calls;
    std::uint32_t length;
    bool excluded;
};

// The number of slots must be a power of two, since find and grow use size - 1 as a mask; doubling
// keeps it so.
Tally::Tally() : slots_(1024, 0) {}
// Written here because destroying records_ needs the whole of Record, which the header only
// declares.
Tally::~Tally() = default;

// Gives the record of a folded name, made with no calls when it is new. The search starts at the
// slot the hash points to and goes on one by one, round the end, to the name or a free slot. At
// most half the slots are taken, so it ends.
Tally::Record& Tally::find(const char* name, std::size_t length, std::uint32_t hash)
{
    std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        std::uint64_t slot = slots_[i];
        if (slot == 0) {
            // A name is not split over two blocks: what is left of the old one stays unused. A
            // name longer than names_block_size gets a block of its own size.
            if (length > names_free_) {
                names_.push_back(std::make_unique<char[]>(std::max(names_block_size, length)));
                names_next_ = names_.back().get();
                names_free_ = std::max(names_block_size, length);
            }
            std::memcpy(names_next_, name, length);
            if (count_ % records_a_block == 0)
                records_.push_back(std::make_unique<Record[]>(records_a_block));
            Record& record = records_.back()[count_ % records_a_block];
            record = {names_next_, 0, 0, static_cast<std::uint32_t>(length), false};
            names_next_ += length;
            names_free_ -= length;
            // The number is stored plus one, so a first caller whose hash is 0 gives 1 and not the
            // 0 of a free slot.
            slots_[i] = std::uint64_t{hash} << 32 | ++count_;
            // With 1024 slots the 513th caller doubles the table. record stays valid, as grow
            // moves slots and not records.
            if (count_ * 2 > slots_.size())
                grow();
            return record;
        }
        // Records are looked at only on an equal hash; length and bytes then decide, since two
        // names can share one.
        if (slot >> 32 == hash) {
            std::size_t number = (slot & 0xFFFFFFFF) - 1;
            Record& record = records_[number / records_a_block][number % records_a_block];
            if (record.length == length && std::memcmp(record.name, name, length) == 0)
                return record;
        }
    }
}

void Tally::grow()
{
    std::vector<std::uint64_t> slots(slots_.size() * 2, 0);
    std::size_t mask = slots.size() - 1;
    for (std::uint64_t slot : slots_) {
        if (slot == 0)
            continue;
        // The hash kept in the slot is enough, so no name is read. The entries are different
        // callers, so the first free place will do without a comparison.
        std::size_t i = (slot >> 32) & mask;
        while (slots[i] != 0)
            i = (i + 1) & mask;
        slots[i] = slot;
    }
    slots_.swap(slots);
}

// Makes the record if there is none, so it works before or after the caller's calls: count_folded
// skips a marked record and ranked leaves it out.
void Tally::exclude(std::string_view name)
{
    find(name.data(), name.size(), static_cast<std::uint32_t>(hash_name(name.data(), name.size()) >> 32))
        .excluded = true;
}

void Tally::count_folded(const char* name, std::size_t length, Day day, int seconds)
{
    Record& record = find(name, length, static_cast<std::uint32_t>(hash_name(name, length) >> 32));
    if (record.excluded)
        return;
    std::int64_t when = day * seconds_a_day + seconds;
    // The first call sets last whatever its value. Day -1 gives -86400, which would lose against
    // the 0 a new record starts with.
    if (record.calls++ == 0 || when > record.last)
        record.last = when;
}

bool Tally::count(std::string_view name, Day day, int seconds)
{
    char folded[1024];
    std::string longer;
    char* out = folded;
    // Names up to 1024 bytes are folded without an allocation. find copies a new name, so neither
    // buffer has to outlive the call.
    if (name.size() > sizeof folded) {
        longer.resize(name.size());
        out = longer.data();
    }
    if (!fold_checked(name, out))
        return false;
    count_folded(out, name.size(), day, seconds);
    return true;
}

void Tally::add(const Call& call)
{
    count_folded(call.name.data(), call.name.size(), call.day, call.seconds);
}

std::vector<Caller> Tally::ranked(std::size_t top) const
{
    // No two records share a name, so no two are equal here and the ranking does not depend on the
    // order of the calls.
    auto before = [](const Record* a, const Record* b) {
        if (a->calls != b->calls)
            return a->calls > b->calls;
        if (a->last != b->last)
            return a->last > b->last;
        return std::string_view(a->name, a->length) < std::string_view(b->name, b->length);
    };
    // The top ones so far, the last of them at the front.
    std::vector<const Record*> kept;
    kept.reserve(top + 1);
    // With top 0, kept would count as full while empty, and kept.front() would have nothing to
    // read.
    for (std::size_t number = 0; number < count_ && top > 0; ++number) {
        const Record* record = &records_[number / records_a_block][number % records_a_block];
        if (record->excluded || record->calls == 0)
            continue;
        // A record that does not beat the lowest one kept is passed over at the cost of one
        // comparison.
        if (kept.size() == top && !before(record, kept.front()))
            continue;
        kept.push_back(record);
        std::push_heap(kept.begin(), kept.end(), before);
        if (kept.size() > top) {
            std::pop_heap(kept.begin(), kept.end(), before);
            kept.pop_back();
        }
    }
    std::sort_heap(kept.begin(), kept.end(), before);
    std::vector<Caller> callers;
    for (const Record* record : kept) {
        Day day = static_cast<Day>(record->last / seconds_a_day);
        auto seconds = static_cast<int>(record->last % seconds_a_day);
        // Division rounds towards zero, so times before 1970 need this: last = -1 gives day 0 and
        // second -1, corrected to day -1 and second 86399.
        if (seconds < 0) {
            --day;
            seconds += seconds_a_day;
        }
        callers.push_back({std::string(record->name, record->length),
                           static_cast<long>(record->calls), day, seconds});
    }
    return callers;
}

std::string listing_line(std::size_t rank, const Caller* caller)
{
    std::string prefix = std::to_string(rank) + ".";
    // "1." is filled to 7 bytes and "10." to 8, so from rank 10 on the rest stands one column
    // further right.
    prefix.resize(rank < 10 ? 7 : 8, ' ');
    if (caller == nullptr)
        return prefix;
    std::string calls = padded(caller->calls, 7, ' ') + "    ";
    std::string name = caller->name;
    // Done with or without a comma, so that no quote mark in the name can end the quoted item made
    // below.
    std::replace(name.begin(), name.end(), '"', '\'');
    std::string line = prefix + calls + name;
    // A comma would end the item early: the whole line becomes one quoted item.
    if (name.find(',') != std::string::npos)
        line = "\"" + line + "\"";
    return line;
}

std::string format_listing(const ListingHeader& header, const std::vector<Caller>& ranked)
{
    std::string listing;
    auto line = [&listing](const std::string& text) { listing += text + "\r\n"; };
    line("Top " + std::to_string(header.top) + " callers of the board");
    line(header.days == 0 ? std::string("All calls on record")
                          : "Last " + std::to_string(header.days) + " days");
    line("Made " + header.made);
    line(std::string(40, '-'));
    // Ranks beyond the callers found get the prefix alone, and callers beyond top are left out:
    // the listing has top + 4 lines whatever ranked holds.
    for (std::size_t rank = 1; rank <= header.top; ++rank)
        line(listing_line(rank, rank <= ranked.size() ? &ranked[rank - 1] : nullptr));
    return listing;
}

}  // namespace topten
