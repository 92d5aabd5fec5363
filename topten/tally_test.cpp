#include "topten/tally.h"
#include "topten/names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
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

TEST(Tally, CountsAndRanksManyCallersAsASortOfAllWould)
{
    // Enough callers that the table grows many times over; calls out of
    // order, ties in calls and in last calls, and callers left out.
    std::mt19937 random(18);
    struct Reference {
        long calls = 0;
        std::tuple<Day, int> last{};
    };
    std::map<std::string, Reference> reference;
    Tally tally;
    for (int n = 0; n < 3000; n += 7)
        tally.exclude("CALLER " + std::to_string(n));
    for (int i = 0; i < 60000; ++i) {
        std::string name = "caller " + std::to_string(random() % 5000);
        Day day = 20000 + static_cast<Day>(random() % 40);
        int seconds = static_cast<int>(random() % 3) * 3600;
        EXPECT_TRUE(tally.count(name, day, seconds));
        std::string folded = fold_name(name);
        int number = std::stoi(name.substr(7));
        if (number < 3000 && number % 7 == 0)
            continue;
        Reference& caller = reference[folded];
        ++caller.calls;
        caller.last = std::max(caller.last, std::tuple<Day, int>(day, seconds));
    }
    std::vector<std::pair<std::string, Reference>> sorted(reference.begin(), reference.end());
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return std::tie(b.second.calls, b.second.last, a.first) < std::tie(a.second.calls, a.second.last, b.first);
    });
    for (std::size_t top : {1, 10, 99, 5000}) {
        std::vector<Caller> ranked = tally.ranked(top);
        ASSERT_EQ(ranked.size(), std::min(top, sorted.size()));
        for (std::size_t i = 0; i < ranked.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(ranked[i].name, sorted[i].first);
            EXPECT_EQ(ranked[i].calls, sorted[i].second.calls);
            EXPECT_EQ(std::tie(ranked[i].last_day, ranked[i].last_seconds), sorted[i].second.last);
        }
    }
    EXPECT_FALSE(tally.count("a\x01" "b", 20000, 0));
    EXPECT_TRUE(tally.ranked(0).empty());
}

}  // namespace
}  // namespace topten
