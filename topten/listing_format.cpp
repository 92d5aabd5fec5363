#include "topten/listing_format.h"

#include <algorithm>

#include "topten/text.h"

namespace topten {

std::string listing_line(std::size_t rank, const Caller* caller)
{
    std::string prefix = std::to_string(rank) + ".";
    prefix.resize(rank < 10 ? 7 : 8, ' ');
    if (caller == nullptr)
        return prefix;
    std::string calls = padded(caller->calls, 7, ' ') + "    ";
    std::string name = caller->name;
    std::replace(name.begin(), name.end(), '"', '\'');
    std::string line = prefix + calls + name;
    // A comma would end the item early: the whole line becomes one quoted item.
    if (name.find(',') != std::string::npos)
        line = "\"" + line + "\"";
    return line;
}

std::string format_listing(const ListingHeader& header, const std::vector<Caller>& ranked)
{
    // The whole listing in one allocation, room for every line: on MS-DOS
    // the program's heap holds the listing and the ranked names, but not
    // also the copies a growing string leaves behind.
    std::size_t room = 128 + header.top * 10;
    for (const Caller& caller : ranked)
        room += caller.name.size() + 24;
    std::string listing;
    listing.reserve(room);
    auto line = [&listing](const std::string& text) {
        listing += text;
        listing += "\r\n";
    };
    line("Top " + std::to_string(header.top) + " callers of the board");
    line(header.days == 0 ? std::string("All calls on record")
                          : "Last " + std::to_string(header.days) + " days");
    line("Made " + header.made);
    line(std::string(40, '-'));
    for (std::size_t rank = 1; rank <= header.top; ++rank)
        line(listing_line(rank, rank <= ranked.size() ? &ranked[rank - 1] : nullptr));
    return listing;
}

}  // namespace topten
