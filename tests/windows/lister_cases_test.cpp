// The table of caller logs shared with the Linux topten's and TOPTEN.COM's
// tests, run through TOPTEN.EXE under wine. A file that is not there is
// told in the system's own words, as everything topten says of a failing
// call is.
#include <gtest/gtest.h>

#include <string>

#include "cases/lister_cases.h"
#include "wine_board.h"

namespace rostrum::windows_tests {
namespace {

using cases::ListerCase;

// The table's messages with Windows' words for a missing file.
std::string in_windows_words(std::string errors)
{
    const std::string linux_words = ": No such file or directory\n";
    const std::string windows_words = ": File not found\n";
    for (std::size_t at = 0; (at = errors.find(linux_words, at)) != std::string::npos; at += windows_words.size())
        errors.replace(at, linux_words.size(), windows_words);
    return errors;
}

class WindowsListerCase : public ::testing::TestWithParam<ListerCase> {};

TEST_P(WindowsListerCase, ListsAsTheTableSays)
{
    const ListerCase& lister_case = GetParam();
    WineBoard board;
    for (const auto& [name, content] : lister_case.files)
        board.write(name, content);
    WineRun run;
    run.program = TOPTEN_EXE;
    run.arguments = lister_case.arguments;
    run.environment = cases::lister_environment(lister_case);
    Result result = board.run(run);
    EXPECT_EQ(result.status, lister_case.status);
    EXPECT_EQ(result.errors, in_windows_words(lister_case.errors));
    if (lister_case.listed.empty()) {
        EXPECT_EQ(result.output, "");
    } else {
        EXPECT_NE(result.output.find(lister_case.listed), std::string::npos) << result.output;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, WindowsListerCase, ::testing::ValuesIn(cases::lister_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rostrum::windows_tests
