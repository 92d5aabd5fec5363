// The count of each caller's calls, and the ranking made of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "topten/blocks.h"
#include "topten/dates.h"

namespace topten {

struct Call {
    Day day = 0;
    int seconds = 0;  // into the day; 0 when the log gives no time
    std::string name;  // as compared and shown: in capitals
};

struct Caller {
    std::string name;
    long calls = 0;
    Day last_day = 0;
    int last_seconds = 0;
};

// The callers and their calls, each name held once. Memory grows with the
// callers and their names' bytes, not with the calls: each caller is an
// entry of a few bytes and its name in the blocks of an arena, found
// through an open-addressing table of 4-byte slots, also in blocks, so
// that on MS-DOS both lie outside the program's own segment. A caller's
// calls are counted up to 2,147,483,647, and a name is kept by its first
// 32,767 bytes (a line of the log holds at most 1,024).
class Tally {
public:
    // When memory runs out the program's new handler is called, as when
    // its heap does.
    explicit Tally(BlockMemory& memory = heap_blocks());
    ~Tally();
    Tally(const Tally&) = delete;
    Tally& operator=(const Tally&) = delete;

    // Leaves the caller (a folded name) out of the ranking.
    void exclude(std::string_view name);
    // A call of the caller whose name is given as in the log (trimmed, not
    // folded); false when the name holds a control character.
    bool count(std::string_view name, Day day, int seconds);
    // The same for a call whose name is already folded.
    void add(const Call& call);
    // The top callers: more calls first, then the more recent last call,
    // then the name.
    std::vector<Caller> ranked(std::size_t top) const;

private:
    struct Entry;
    struct ArenaBlock {
        Block block;
        std::size_t used = 0;
    };
    using Address = std::uint32_t;  // an entry's arena block above, its offset in it below

    Address find(const char* name, std::size_t length);
    Address append(const char* name, std::size_t length, std::uint32_t hash);
    void count_folded(const char* name, std::size_t length, Day day, int seconds);
    Entry load(Address address) const;
    void save(Address address, const Entry& entry);
    bool same_name(Address address, const char* name, std::size_t length) const;
    std::string name_of(Address address, std::size_t length) const;
    std::uint32_t slot(std::size_t index) const;
    void set_slot(std::size_t index, std::uint32_t value);
    bool grow_table();
    bool shrink_table();
    bool build_table(std::size_t slots, bool must);
    void widen_addresses();
    void insert(std::uint32_t hash, Address address);

    BlockMemory& memory_;
    std::vector<ArenaBlock> arena_;
    std::vector<Block> table_;
    std::size_t slots_ = 0;          // a power of two
    std::size_t count_ = 0;
    unsigned address_bits_ = 16;     // of the slots' 32: the rest tell hashes apart
    bool short_of_memory_ = false;   // a table twice the size could not be had
};

}  // namespace topten
