#include "topten/tally.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "topten/names.h"

namespace topten {

namespace {

constexpr std::int64_t seconds_a_day = 86400;
constexpr std::size_t records_a_block = 16384;
constexpr std::size_t names_block_size = 1 << 20;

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

struct Tally::Record {
    const char* name;
    std::int64_t last;  // the latest call: day * 86400 + seconds
    std::uint64_t calls;
    std::uint32_t length;
    bool excluded;
};

Tally::Tally() : slots_(1024, 0) {}
Tally::~Tally() = default;

Tally::Record& Tally::find(const char* name, std::size_t length, std::uint32_t hash)
{
    std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        std::uint64_t slot = slots_[i];
        if (slot == 0) {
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
            slots_[i] = std::uint64_t{hash} << 32 | ++count_;
            if (count_ * 2 > slots_.size())
                grow();
            return record;
        }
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
        std::size_t i = (slot >> 32) & mask;
        while (slots[i] != 0)
            i = (i + 1) & mask;
        slots[i] = slot;
    }
    slots_.swap(slots);
}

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
    if (record.calls++ == 0 || when > record.last)
        record.last = when;
}

bool Tally::count(std::string_view name, Day day, int seconds)
{
    char folded[1024];
    std::string longer;
    char* out = folded;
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
    for (std::size_t number = 0; number < count_ && top > 0; ++number) {
        const Record* record = &records_[number / records_a_block][number % records_a_block];
        if (record->excluded || record->calls == 0)
            continue;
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
        if (seconds < 0) {
            --day;
            seconds += seconds_a_day;
        }
        callers.push_back({std::string(record->name, record->length),
                           static_cast<long>(record->calls), day, seconds});
    }
    return callers;
}

}  // namespace topten
