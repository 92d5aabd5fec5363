// The caller listing reader: turns the lister's caller listing into the
// entry table, ten entries of exactly 30 bytes in rank order.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace rostrum {

inline constexpr std::string_view listing_file_name = "TOPTEN.TXT";

inline constexpr std::size_t header_item_count = 4;
inline constexpr std::size_t entry_count = 10;
inline constexpr std::size_t entry_width = 30;

// The string space holds the listing item being read: at most this many
// bytes as collected, before the value is trimmed. A longer item ends the
// run with "Out of string space".
inline constexpr std::size_t string_space_size = 32767;

// Of an item's value only the first bytes can reach the bulletin: an entry
// item's rank prefix (8 bytes at most) and the 30 bytes after it. The
// reader keeps these and counts the rest toward the string space only.
inline constexpr std::size_t item_bytes_kept = 8 + entry_width;

using Entry = std::array<char, entry_width>;
using EntryTable = std::array<Entry, entry_count>;  // [0] is rank 1

// Opens the caller listing, reads its four header items and ten entry
// items, closes it, and cuts and fits the entries.
EntryTable read_caller_listing();

// The value of the next listing item of the open caller listing, its first
// item_bytes_kept bytes at most; it stays valid until the next call.
// Raises "Input past end of file" when only blanks are left.
std::string_view read_listing_item();

// An entry item without its rank prefix: 7 bytes for ranks 1 to 9, 8 for
// rank 10, which keeps at most 29 bytes.
std::string_view cut_rank_prefix(std::string_view entry, std::size_t rank);

// An entry padded with blanks, or cut, to exactly 30 bytes.
Entry fit_entry(std::string_view entry);

}  // namespace rostrum
