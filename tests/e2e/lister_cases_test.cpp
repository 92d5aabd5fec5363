// The table of caller logs shared with TOPTEN.COM's tests, run through
// topten on Linux.
#include <gtest/gtest.h>

#include "cases/lister_cases.h"
#include "harness.h"

namespace rostrum::e2e {
namespace {

using cases::ListerCase;

// Empty, since a case needs no shared set-up; each test makes its own board, so no files carry
// over between cases.
class ListerCaseTest : public ::testing::TestWithParam<ListerCase> {};

TEST_P(ListerCaseTest, ListsAsTheTableSays)
{
    const ListerCase& lister_case = GetParam();
    Board board;
    for (const auto& [name, content] : lister_case.files)
        board.write(name, content);
    Options options;
    options.program = TOPTEN_PROGRAM;
    options.arguments = lister_case.arguments;
    options.environment = cases::lister_environment(lister_case);
    Result result = run(board, options);
    EXPECT_EQ(result.status, lister_case.status);
    EXPECT_EQ(result.errors, lister_case.errors);
    // An empty text is found at position 0 of any output, so the search below would pass whatever
    // was printed; silence needs its own exact check.
    if (lister_case.listed.empty()) {
        EXPECT_EQ(result.output, "");
    } else {
        EXPECT_NE(result.output.find(lister_case.listed), std::string::npos) << result.output;
    }
}

// The case's name ends the test's name, so it must be unique in the table and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, ListerCaseTest, ::testing::ValuesIn(cases::lister_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rostrum::e2e
