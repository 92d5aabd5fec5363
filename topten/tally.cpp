#include "topten/tally.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "topten/names.h"

namespace topten {

namespace {

// An entry: its calls, the day of its latest call, the seconds into that
// day (17 bits) with its name's length below them (15 bits), then the name.
constexpr std::size_t header_size = 12;
constexpr std::size_t calls_at = 0, day_at = 4, time_and_length_at = 8;
constexpr int length_bits = 15;
// The most calls counted for one caller: what a long holds on every system.
constexpr std::uint32_t most_calls = 0x7FFFFFFF;
// The calls of a caller left out of the ranking.
constexpr std::uint32_t excluded_mark = 0xFFFFFFFF;
// The longest name an entry holds; a longer one (no line of the log is
// that long) is kept by its first bytes.
constexpr std::size_t longest_name = (std::size_t{1} << length_bits) - 1;

constexpr std::size_t slot_size = 4;
constexpr std::size_t slots_a_block = largest_block / slot_size;
constexpr std::size_t first_slots = 1024;
// More arena blocks than this do not fit the slots' 32 bits.
constexpr std::size_t most_arena_blocks = 65536;

// Four bytes at a time, in 32-bit words: the same work on every system,
// the 80386 of MS-DOS included.
std::uint32_t hash_name(const char* name, std::size_t length)
{
    constexpr std::uint32_t spread = 0x9E3779B9;
    auto hash = static_cast<std::uint32_t>(length) * spread;
    std::uint32_t word;
    for (; length >= 4; name += 4, length -= 4) {
        std::memcpy(&word, name, 4);
        hash = (std::rotl(hash, 13) ^ word) * spread;
    }
    word = 0;
    std::memcpy(&word, name, length);
    hash = (std::rotl(hash, 13) ^ word) * spread;
    hash ^= hash >> 16;
    hash *= 0x85EBCA6B;
    hash ^= hash >> 13;
    return hash;
}

// What the program does when memory runs out: its new handler, as when
// its heap does; topten's ends the run. Should one come back, the run ends
// here all the same.
[[noreturn]] void out_of_memory()
{
    if (std::new_handler handler = std::get_new_handler())
        handler();
    std::abort();
}

}  // namespace

struct Tally::Entry {
    std::uint32_t calls = 0;
    std::int32_t day = 0;
    std::int32_t seconds = 0;
    std::uint16_t length = 0;

    // Whether the latest call is later than the other's.
    bool later_than(const Entry& other) const
    {
        return day != other.day ? day > other.day : seconds > other.seconds;
    }
};

Tally::Tally(BlockMemory& memory) : memory_(memory)
{
    build_table(first_slots, true);
}

Tally::~Tally()
{
    for (const Block& block : table_)
        memory_.release(block);
    for (const ArenaBlock& block : arena_)
        memory_.release(block.block);
}

inline Tally::Entry Tally::load(Address address) const
{
    char scratch[header_size];
    const char* at = memory_.view(arena_[address >> 16].block, address & 0xFFFF, header_size, scratch);
    Entry entry;
    std::memcpy(&entry.calls, at + calls_at, sizeof entry.calls);
    std::memcpy(&entry.day, at + day_at, sizeof entry.day);
    std::uint32_t time_and_length;
    std::memcpy(&time_and_length, at + time_and_length_at, sizeof time_and_length);
    entry.seconds = static_cast<std::int32_t>(time_and_length >> length_bits);
    entry.length = static_cast<std::uint16_t>(time_and_length & longest_name);
    return entry;
}

inline void Tally::save(Address address, const Entry& entry)
{
    char bytes[header_size];
    std::memcpy(bytes + calls_at, &entry.calls, sizeof entry.calls);
    std::memcpy(bytes + day_at, &entry.day, sizeof entry.day);
    auto time_and_length = static_cast<std::uint32_t>(entry.seconds) << length_bits | entry.length;
    std::memcpy(bytes + time_and_length_at, &time_and_length, sizeof time_and_length);
    memory_.store(arena_[address >> 16].block, address & 0xFFFF, bytes, header_size);
}

bool Tally::same_name(Address address, const char* name, std::size_t length) const
{
    const Block& block = arena_[address >> 16].block;
    std::size_t offset = (address & 0xFFFF) + header_size;
    char scratch[256];
    for (std::size_t done = 0; done < length;) {
        std::size_t part = std::min(length - done, sizeof scratch);
        if (std::memcmp(memory_.view(block, offset + done, part, scratch), name + done, part) != 0)
            return false;
        done += part;
    }
    return true;
}

std::string Tally::name_of(Address address, std::size_t length) const
{
    std::string name(length, '\0');
    const char* at =
        memory_.view(arena_[address >> 16].block, (address & 0xFFFF) + header_size, length, name.data());
    if (at != name.data())
        name.assign(at, length);
    return name;
}

inline std::uint32_t Tally::slot(std::size_t index) const
{
    char scratch[slot_size];
    std::uint32_t value;
    std::memcpy(&value,
                memory_.view(table_[index / slots_a_block], index % slots_a_block * slot_size, slot_size, scratch),
                slot_size);
    return value;
}

inline void Tally::set_slot(std::size_t index, std::uint32_t value)
{
    memory_.store(table_[index / slots_a_block], index % slots_a_block * slot_size, &value, slot_size);
}

// A slot holds an entry's address plus one below address_bits_, and above
// them the same bits of the hash of its name, so that most other names are
// passed over without a look at their entries.
Tally::Address Tally::find(const char* name, std::size_t length)
{
    std::uint32_t hash = hash_name(name, length);
    std::uint32_t mask = address_bits_ == 32 ? 0xFFFFFFFF : (std::uint32_t{1} << address_bits_) - 1;
    for (std::size_t i = hash & (slots_ - 1);; i = (i + 1) & (slots_ - 1)) {
        std::uint32_t value = slot(i);
        if (value == 0)
            return append(name, length, hash);
        if (((value ^ hash) & ~mask) == 0) {
            Address address = (value & mask) - 1;
            if (load(address).length == length && same_name(address, name, length))
                return address;
        }
    }
}

void Tally::insert(std::uint32_t hash, Address address)
{
    std::uint32_t mask = address_bits_ == 32 ? 0xFFFFFFFF : (std::uint32_t{1} << address_bits_) - 1;
    std::size_t i = hash & (slots_ - 1);
    while (slot(i) != 0)
        i = (i + 1) & (slots_ - 1);
    set_slot(i, (hash & ~mask) | (address + 1));
}

// A new entry at the arena's end, a new block begun when the last one has
// no room for it.
Tally::Address Tally::append(const char* name, std::size_t length, std::uint32_t hash)
{
    std::size_t size = header_size + length;
    if (arena_.empty() || arena_.back().used + size > arena_.back().block.size) {
        if (arena_.size() == most_arena_blocks)
            out_of_memory();
        Block block;
        while (!memory_.allocate(largest_block, size, block))
            if (!shrink_table())
                out_of_memory();
        arena_.push_back({block, 0});
        if (static_cast<unsigned>(16 + std::bit_width(arena_.size() - 1)) > address_bits_)
            widen_addresses();
    }
    ArenaBlock& block = arena_.back();
    auto address = static_cast<Address>((arena_.size() - 1) << 16 | block.used);
    Entry entry;
    entry.length = static_cast<std::uint16_t>(length);
    save(address, entry);
    memory_.store(block.block, block.used + header_size, name, length);
    block.used += size;
    ++count_;
    if (!grow_table())
        insert(hash, address);
    return address;
}

// The table is kept at most half full, for short probes. Where memory runs
// short it is let fill up to three quarters: it grows only when it must,
// and gives back half its slots when the arena needs the room. True when
// it was built again (with every entry in it).
bool Tally::grow_table()
{
    if (count_ * 4 > slots_ * 3)
        return build_table(slots_ * 2, true);
    if (count_ * 2 > slots_ && !short_of_memory_) {
        if (build_table(slots_ * 2, false))
            return true;
        short_of_memory_ = true;
    }
    return false;
}

bool Tally::shrink_table()
{
    if (slots_ <= first_slots || (count_ + 1) * 4 > slots_ / 2 * 3)
        return false;
    short_of_memory_ = true;
    return build_table(slots_ / 2, true);
}

// The arena's blocks need one more bit of the slots: the lowest bit of
// each slot's hash part becomes an address bit. The hash's higher bits
// stand where they stood, and so does every slot.
void Tally::widen_addresses()
{
    std::uint32_t freed = std::uint32_t{1} << address_bits_;
    ++address_bits_;
    for (std::size_t i = 0; i < slots_; ++i)
        if (std::uint32_t value = slot(i); value & freed)
            set_slot(i, value & ~freed);
}

// The table of that many slots, made again from the arena's entries. When
// it must be had, the old one goes first, so that the two are never held
// at once, and no memory for it ends the run; else the old one stays where
// there is no memory for the new one, and false says so.
bool Tally::build_table(std::size_t slots, bool must)
{
    if (must) {
        for (const Block& block : table_)
            memory_.release(block);
        table_.clear();
    }
    std::vector<Block> table;
    static constexpr char zeros[256] = {};
    for (std::size_t left = slots * slot_size; left > 0;) {
        std::size_t size = std::min(left, largest_block);
        Block block;
        if (!memory_.allocate(size, size, block)) {
            for (const Block& allocated : table)
                memory_.release(allocated);
            if (must)
                out_of_memory();
            return false;
        }
        for (std::size_t at = 0; at < size; at += sizeof zeros)
            memory_.store(block, at, zeros, std::min(sizeof zeros, size - at));
        table.push_back(block);
        left -= size;
    }
    for (const Block& block : table_)
        memory_.release(block);
    table_ = std::move(table);
    slots_ = slots;
    // The entries' hashes a batch at a time, then their slots: the slots'
    // cache misses come many at once.
    struct Placed {
        std::uint32_t hash;
        Address address;
    };
    Placed batch[64];
    std::size_t batched = 0;
    char scratch[256];
    std::string longer;
    for (std::size_t number = 0; number < arena_.size(); ++number) {
        const ArenaBlock& block = arena_[number];
        for (std::size_t offset = 0; offset < block.used;) {
            auto address = static_cast<Address>(number << 16 | offset);
            std::size_t length = load(address).length;
            char* into = scratch;
            if (length > sizeof scratch) {
                longer.resize(length);
                into = longer.data();
            }
            batch[batched++] = {hash_name(memory_.view(block.block, offset + header_size, length, into), length), address};
            offset += header_size + length;
            if (batched == std::size(batch) || offset >= block.used) {
                for (std::size_t i = 0; i < batched; ++i)
                    insert(batch[i].hash, batch[i].address);
                batched = 0;
            }
        }
    }
    return true;
}

void Tally::exclude(std::string_view name)
{
    std::size_t length = std::min(name.size(), longest_name);
    Address address = find(name.data(), length);
    Entry entry = load(address);
    entry.calls = excluded_mark;
    save(address, entry);
}

void Tally::count_folded(const char* name, std::size_t length, Day day, int seconds)
{
    length = std::min(length, longest_name);
    Address address = find(name, length);
    Entry entry = load(address);
    if (entry.calls == excluded_mark)
        return;
    Entry call;
    call.day = static_cast<std::int32_t>(day);
    call.seconds = seconds;
    if (entry.calls == 0 || call.later_than(entry)) {
        entry.day = call.day;
        entry.seconds = call.seconds;
    }
    if (entry.calls < most_calls)
        ++entry.calls;
    save(address, entry);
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
    struct Candidate {
        Entry entry;
        Address address;
    };
    auto name_before = [this](const Candidate& a, const Candidate& b) {
        const Block& a_block = arena_[a.address >> 16].block;
        const Block& b_block = arena_[b.address >> 16].block;
        std::size_t a_at = (a.address & 0xFFFF) + header_size;
        std::size_t b_at = (b.address & 0xFFFF) + header_size;
        std::size_t a_length = a.entry.length, b_length = b.entry.length;
        char a_scratch[128], b_scratch[128];
        for (std::size_t done = 0;; done += sizeof a_scratch) {
            std::size_t a_part = std::min(a_length - std::min(done, a_length), sizeof a_scratch);
            std::size_t b_part = std::min(b_length - std::min(done, b_length), sizeof b_scratch);
            std::string_view a_name(memory_.view(a_block, a_at + done, a_part, a_scratch), a_part);
            std::string_view b_name(memory_.view(b_block, b_at + done, b_part, b_scratch), b_part);
            if (a_part < sizeof a_scratch || b_part < sizeof b_scratch || a_name != b_name)
                return a_name < b_name;
        }
    };
    auto before = [&name_before](const Candidate& a, const Candidate& b) {
        if (a.entry.calls != b.entry.calls)
            return a.entry.calls > b.entry.calls;
        if (a.entry.later_than(b.entry) || b.entry.later_than(a.entry))
            return a.entry.later_than(b.entry);
        return name_before(a, b);
    };
    // The top ones so far, the last of them at the front.
    std::vector<Candidate> kept;
    kept.reserve(top + 1);
    for (std::size_t number = 0; number < arena_.size() && top > 0; ++number) {
        for (std::size_t offset = 0; offset < arena_[number].used;) {
            Candidate candidate{load(static_cast<Address>(number << 16 | offset)),
                                static_cast<Address>(number << 16 | offset)};
            offset += header_size + candidate.entry.length;
            if (candidate.entry.calls == excluded_mark || candidate.entry.calls == 0)
                continue;
            if (kept.size() == top && !before(candidate, kept.front()))
                continue;
            kept.push_back(candidate);
            std::push_heap(kept.begin(), kept.end(), before);
            if (kept.size() > top) {
                std::pop_heap(kept.begin(), kept.end(), before);
                kept.pop_back();
            }
        }
    }
    std::sort_heap(kept.begin(), kept.end(), before);
    std::vector<Caller> callers;
    callers.reserve(kept.size());
    for (const Candidate& candidate : kept)
        callers.push_back({name_of(candidate.address, candidate.entry.length),
                           static_cast<long>(candidate.entry.calls), candidate.entry.day, candidate.entry.seconds});
    return callers;
}

}  // namespace topten
