// Caller listings and board titles with the bulletin each must give: one
// table, run through the Linux program and through ROSTRUM.COM alike.
#pragma once

#include <array>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/files.h"

namespace rostrum::cases {

using Entries = std::array<std::string, 10>;

struct ListingCase {
    const char* name;   // a test name: letters, digits and underscores
    // The command tail as MS-DOS hands it over (a blank before the name as
    // typed; at most 126 bytes); the Linux program gets it as one argument.
    std::string tail;
    std::string listing;
    std::string title;  // the board title the tail gives
    Entries entries;    // the ten entries, 30 bytes each, rank 1 first
};

const std::vector<ListingCase>& listing_cases();

// Names a case in test output.
void PrintTo(const ListingCase& listing_case, std::ostream* out);

// The bulletin for a title and ten entries, built from its line-by-line
// layout, apart from the program's code.
std::string expected_bulletin(std::string_view title, const Entries& entries);

// The line a complete run writes to a redirected standard output: the
// banner, then CR LF.
std::string banner_line();
// A report's first part, up to the call site, which differs from build to
// build: CR LF, the message, " in module ROSTRUM  at address ".
std::string report_start(std::string_view message);

// The sample board's listing and entries (tests/fixtures).
std::string sample_listing();
Entries sample_entries();

using test_files::read_file;

}  // namespace rostrum::cases
