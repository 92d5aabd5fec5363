// The caller listing that topten writes and rostrum reads.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "topten/tally.h"

namespace topten {

struct ListingHeader {
    std::size_t top;
    long days;         // 0: the whole log
    std::string made;  // when the listing was made, "YYYY-MM-DD HH:MM"
};

// The caller listing: four header lines, then one line per rank from 1 to
// top, each ended by CR LF.
std::string format_listing(const ListingHeader& header, const std::vector<Caller>& ranked);

// One rank's line without its line end: a rank prefix of 7 bytes (ranks 1
// to 9) or 8 bytes, the calls in 7 columns, 4 blanks and the name; a name
// with a comma makes the whole line a quoted item.
std::string listing_line(std::size_t rank, const Caller* caller);

}  // namespace topten
