// The table of caller logs shared with the Linux topten's tests, run
// through TOPTEN.COM: what the table says, and byte for byte what topten
// gives on Linux for the same files.
#include <gtest/gtest.h>

#include "cases/lister_cases.h"
#include "topten_board.h"

namespace rostrum::dos {
namespace {

using cases::ListerCase;

class DosListerCase : public ::testing::TestWithParam<ListerCase> {};

TEST_P(DosListerCase, ListsAsOnLinux)
{
    const ListerCase& lister_case = GetParam();
    ListerRun run{lister_case.arguments, cases::lister_environment(lister_case), lister_case.files};
    DosBoard board;
    ListerResult dos = run_topten_com(board, run);
    ListerResult linux_run = run_topten_linux(run);
    EXPECT_EQ(dos.status, lister_case.status);
    EXPECT_EQ(dos.errors, lister_case.errors);
    if (lister_case.listed.empty()) {
        EXPECT_EQ(dos.output, "");
    } else {
        EXPECT_NE(dos.output.find(lister_case.listed), std::string::npos) << dos.output;
    }
    EXPECT_EQ(dos.status, linux_run.status);
    EXPECT_EQ(dos.output, linux_run.output);
    EXPECT_EQ(dos.errors, linux_run.errors);
}

INSTANTIATE_TEST_SUITE_P(Table, DosListerCase, ::testing::ValuesIn(cases::lister_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rostrum::dos
