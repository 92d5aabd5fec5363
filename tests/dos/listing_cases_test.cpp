// The table of caller listings shared with the Linux program's tests, run
// through ROSTRUM.COM: the same bulletin byte for byte.
#include <gtest/gtest.h>

#include "cases/listing_cases.h"
#include "dos_board.h"

namespace rostrum::dos {
namespace {

using cases::ListingCase;

// Holds no state of its own: the test body makes a new board for each case, so no file passes from
// one case to the next.
class DosListingCase : public ::testing::TestWithParam<ListingCase> {};

TEST_P(DosListingCase, GivesTheSameBulletin)
{
    const ListingCase& listing_case = GetParam();
    DosBoard board;
    board.lister_writes(listing_case.listing);
    // The tail goes through a file, so that its characters do not pass through the command line
    // that starts the loader.
    board.write("C:\\BIN\\TAIL.DAT", listing_case.tail);
    board.run({"C:\\BIN\\LOADER /TC:\\BIN\\TAIL.DAT C:\\BIN\\ROSTRUM.COM > C:\\BIN\\OUT.TXT"});
    EXPECT_EQ(board.read("C:\\BOARD\\TOPTEN.TXT"),
              cases::expected_bulletin(listing_case.title, listing_case.entries));
    EXPECT_EQ(board.names("C:\\BOARD"), std::vector<std::string>{"TOPTEN.TXT"});
    // The banner alone, so a report of any kind fails the case.
    EXPECT_EQ(board.read("C:\\BIN\\OUT.TXT"), banner_line());
    LoaderSummary summary = board.loader_log().summary;
    EXPECT_EQ(summary.exit_code(), 0);
    EXPECT_TRUE(summary.restored()) << summary["brk"];
}

// The case's name becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, DosListingCase, ::testing::ValuesIn(cases::listing_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rostrum::dos
