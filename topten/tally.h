// The count of each caller's calls, and the ranking made of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
// callers and their names' bytes, not with the calls.
class Tally {
public:
    Tally();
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
    struct Record;
    Record& find(const char* name, std::size_t length, std::uint32_t hash);
    void count_folded(const char* name, std::size_t length, Day day, int seconds);
    void grow();

    // Each record's place: its hash above, its number plus one below; 0 is free.
    std::vector<std::uint64_t> slots_;
    std::vector<std::unique_ptr<Record[]>> records_;
    std::size_t count_ = 0;
    std::vector<std::unique_ptr<char[]>> names_;
    std::size_t names_free_ = 0;
    char* names_next_ = nullptr;
};

}  // namespace topten
