#include "topten/tally.h"
#include "topten/names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace topten {
namespace {

Call call(const char* date, int seconds, const char* name)
{
    return {*parse_date(date), seconds, fold_name(name)};
}

std::vector<std::string> names(const std::vector<Caller>& callers)
{
    std::vector<std::string> result;
    for (const Caller& caller : callers)
        result.push_back(caller.name + "=" + std::to_string(caller.calls));
    return result;
}

TEST(Tally, RanksByCallsThenLastCallThenName)
{
    Tally tally;
    for (const Call& c : {call("2026-12-01", 0, "bea"), call("2026-12-02", 0, "bea"),
                          call("2026-12-03", 0, "Bea"),  // three calls
                          call("2026-12-01", 0, "cal"), call("2026-12-05", 60, "cal"),
                          call("2026-12-01", 0, "abe"), call("2026-12-05", 0, "abe"),
                          call("2026-12-05", 0, "dot"), call("2026-12-01", 0, "dot"),
                          call("2026-12-04", 0, "eve")})
        tally.add(c);
    // Two calls each: cal's last call is latest; abe and dot tie, name decides.
    EXPECT_EQ(names(tally.ranked(10)),
              (std::vector<std::string>{"BEA=3", "CAL=2", "ABE=2", "DOT=2", "EVE=1"}));
    EXPECT_EQ(names(tally.ranked(2)), (std::vector<std::string>{"BEA=3", "CAL=2"}));
}

// Blocks without addresses, as MS-DOS gives them: every byte goes through
// copy_out and copy_in, which check that it lies in its block. At most
// `budget` bytes are handed out at once.
class FarMemory final : public BlockMemory {
public:
    explicit FarMemory(std::size_t budget = std::size_t(-1)) : budget_(budget) {}

    bool allocate(std::size_t wanted, std::size_t needed, Block& block) override
    {
        EXPECT_LE(needed, wanted);
        EXPECT_LE(wanted, largest_block);
        std::size_t size = std::min(wanted, budget_ - in_use_);
        if (budget_ - in_use_ < needed) {
            ++refusals_;
            return false;
        }
        blocks_.push_back(std::make_unique<char[]>(size));
        block = {nullptr, blocks_.size() - 1, size};
        in_use_ += size;
        peak_ = std::max(peak_, in_use_);
        return true;
    }
    void release(const Block& block) override
    {
        ASSERT_TRUE(blocks_.at(block.handle));
        blocks_[block.handle].reset();
        in_use_ -= block.size;
    }
    std::size_t in_use() const { return in_use_; }
    std::size_t peak() const { return peak_; }
    int refusals() const { return refusals_; }

private:
    char* at(const Block& block, std::size_t offset, std::size_t size)
    {
        if (block.bytes != nullptr || offset + size > block.size || !blocks_.at(block.handle))
            std::abort();
        return blocks_[block.handle].get() + offset;
    }
    void copy_out(const Block& block, std::size_t offset, void* to, std::size_t size) override
    {
        std::memcpy(to, at(block, offset, size), size);
    }
    void copy_in(const Block& block, std::size_t offset, const void* from, std::size_t size) override
    {
        std::memcpy(at(block, offset, size), from, size);
    }

    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t budget_;
    std::size_t in_use_ = 0;
    std::size_t peak_ = 0;
    int refusals_ = 0;
};

// While it lives, memory that runs out throws, as the heap's does.
struct ThrowingNewHandler {
    std::new_handler before = std::set_new_handler([] { throw std::bad_alloc(); });
    ~ThrowingNewHandler() { std::set_new_handler(before); }
};

// Many callers, so that the table grows many times over and the arena
// fills many blocks; calls out of order, ties in calls and in last calls,
// and callers left out. Ranked as a sort of all of them would rank them.
void expect_ranked_as_by_a_sort(Tally& tally, int callers, int calls, std::size_t name_size)
{
    std::mt19937 random(18);
    struct Reference {
        long calls = 0;
        std::tuple<Day, int> last{};
    };
    std::map<std::string, Reference> reference;
    auto name_of = [name_size](int number) {
        std::string name = "caller " + std::to_string(number);
        name.resize(std::max(name.size(), name_size), '.');
        return name;
    };
    for (int n = 0; n < callers * 3 / 5; n += 7)
        tally.exclude(fold_name(name_of(n)));
    for (int i = 0; i < calls; ++i) {
        int number = static_cast<int>(random() % static_cast<unsigned>(callers));
        std::string name = name_of(number);
        Day day = 20000 + static_cast<Day>(random() % 40);
        int seconds = static_cast<int>(random() % 3) * 3600;
        EXPECT_TRUE(tally.count(name, day, seconds));
        if (number < callers * 3 / 5 && number % 7 == 0)
            continue;
        Reference& caller = reference[fold_name(name)];
        ++caller.calls;
        caller.last = std::max(caller.last, std::tuple<Day, int>(day, seconds));
    }
    std::vector<std::pair<std::string, Reference>> sorted(reference.begin(), reference.end());
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return std::tie(b.second.calls, b.second.last, a.first) < std::tie(a.second.calls, a.second.last, b.first);
    });
    for (std::size_t top : {std::size_t{1}, std::size_t{10}, std::size_t{99}, sorted.size()}) {
        std::vector<Caller> ranked = tally.ranked(top);
        ASSERT_EQ(ranked.size(), std::min(top, sorted.size()));
        for (std::size_t i = 0; i < ranked.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(ranked[i].name, sorted[i].first);
            ASSERT_EQ(ranked[i].calls, sorted[i].second.calls);
            ASSERT_EQ(std::tie(ranked[i].last_day, ranked[i].last_seconds), sorted[i].second.last);
        }
    }
    EXPECT_FALSE(tally.count("a\x01" "b", 20000, 0));
    EXPECT_TRUE(tally.ranked(0).empty());
}

TEST(Tally, CountsAndRanksManyCallersAsASortOfAllWould)
{
    Tally tally;
    expect_ranked_as_by_a_sort(tally, 5000, 60000, 0);
}

// The same through blocks that are only copied in and out, with enough
// callers that many arena blocks fill; and with so little memory that the
// table cannot stay half empty: it is not let grow, or it gives back what
// it took once the arena needs the room.
TEST(Tally, RanksTheSameInMemoryOutsideTheProgram)
{
    struct Case {
        const char* what;
        std::size_t name_size;
        std::size_t budget;
        bool refused;  // some block was refused on the way
    };
    const Case cases[] = {
        {"memory enough", 40, std::size_t(-1), false},
        {"no memory for a table twice the size", 0, 390000, true},
        {"the larger table given back to the arena", 40, 700000, true},
    };
    ThrowingNewHandler throwing;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FarMemory memory(c.budget);
        {
            Tally tally(memory);
            expect_ranked_as_by_a_sort(tally, 12000, 40000, c.name_size);
        }
        EXPECT_EQ(memory.in_use(), 0u);
        EXPECT_EQ(memory.refusals() > 0, c.refused);
    }
}

// MS-DOS leaves a program about 540 KiB of its 640 KiB: 10,000 callers of
// 30 bytes rank in less.
TEST(Tally, TenThousandCallersOfThirtyBytesTakeUnder500KiB)
{
    ThrowingNewHandler throwing;
    FarMemory memory(500 * 1024);
    Tally tally(memory);
    for (int n = 0; n < 10000; ++n) {
        std::string name = "CALLER NUMBER " + std::to_string(100000 + n);
        name.resize(30, '.');
        tally.count(name, 20000, n);
    }
    std::vector<Caller> ranked = tally.ranked(3);
    ASSERT_EQ(ranked.size(), 3u);
    EXPECT_EQ(ranked[0].name, "CALLER NUMBER 109999..........");
    EXPECT_LE(memory.peak(), 500u * 1024);
}

// With no memory left the program's new handler decides, as for its heap.
TEST(Tally, NoMemoryLeftCallsTheNewHandler)
{
    FarMemory memory(3 * largest_block);
    ThrowingNewHandler throwing;
    int counted = 0;
    {
        Tally tally(memory);
        EXPECT_THROW(
            for (;; ++counted) {
                std::string name = "caller " + std::to_string(counted);
                tally.count(name, 20000, 0);
            },
            std::bad_alloc);
    }
    EXPECT_GT(counted, 3000);
    EXPECT_EQ(memory.in_use(), 0u);
}

}  // namespace
}  // namespace topten
