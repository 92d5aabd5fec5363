#include "listing_cases.h"

#include "app/board_phone.h"

namespace rostrum::cases {
namespace {

std::string repeat(char byte, std::size_t count)
{
    return std::string(count, byte);
}

const char shade = '\xB2';
const char light = '\xCD';

std::string padded(std::string text)
{
    text.resize(30, ' ');
    return text;
}

std::string caller(int calls, int number)
{
    std::string digits = std::to_string(calls);
    std::string name = std::to_string(number);
    if (name.size() < 2)
        name = "0" + name;
    return padded(repeat(' ', 7 - digits.size()) + digits + "    CALLER " + name);
}

std::string header()
{
    return "Top callers of the board\r\nLast 240 days\r\nMade 2026-12-22 03:00\r\n" +
           repeat('-', 40) + "\r\n";
}

std::string replace_all(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::vector<ListingCase> make_cases()
{
    Entries sample = sample_entries();
    std::vector<ListingCase> cases;
    cases.push_back({"SampleBoard", " mud_flats_bbs", sample_listing(), "MUD FLATS BBS", sample});
    cases.push_back({"CarriageReturnsAlone", " the_grim_wolf",
                     replace_all(sample_listing(), "\r\n", "\r"), "THE GRIM WOLF", sample});

    // Stray line feeds and NUL bytes go; lines after the tenth entry are
    // never read; a 0x1A after them changes nothing.
    {
        std::string listing = sample_listing();
        listing.replace(listing.find("CALLER 03"), 9, std::string("CAL\nLER\0 03", 11));
        listing += "11.   and more lines\r\n\x1A garbage";
        cases.push_back({"StrayLineFeedsAndNulsAreDropped", " x", listing, "X", sample});
    }

    // Quotes keep commas inside an entry; a comma outside quotes ends an
    // item, so the rest of that line becomes the next entry.
    {
        std::string listing = header();
        listing += "\"1.     SMITH, JOHN\"\r\n";
        listing += "2.     JONES, MARY\r\n";
        for (int rank = 3; rank <= 9; ++rank)
            listing += std::to_string(rank) + ".     NAME " + std::to_string(rank) + "\r\n";
        Entries entries = {padded("SMITH, JOHN"), padded("JONES"), padded(""),
                           padded("NAME 3"), padded("NAME 4"), padded("NAME 5"),
                           padded("NAME 6"), padded("NAME 7"), padded("NAME 8"),
                           padded("")};
        // " MARY" is rank 3's item: its 7-byte rank prefix takes it all;
        // rank 10 is "9.     NAME 9" less 8 bytes.
        entries[9] = padded("AME 9");
        cases.push_back({"QuotesAndCommas", " Quoted_Board", listing, "QUOTED BOARD", entries});
    }

    // Entries longer than 30 bytes are cut, short ones padded; bytes
    // 0x80 to 0xFF and tabs pass unchanged; blanks before the rank prefix
    // do not count.
    {
        std::string listing = header();
        Entries entries;
        for (int rank = 1; rank <= 10; ++rank) {
            std::string prefix = std::to_string(rank) + ".";
            prefix += repeat(' ', (rank < 10 ? 7 : 8) - prefix.size());
            std::string rest;
            if (rank == 1)
                rest = "A NAME FAR LONGER THAN THIRTY BYTES AND CUT";
            else if (rank == 2)
                rest = "\x80\x9A\xE1\xFF high bytes";
            else if (rank == 3)
                rest = "tab\there";
            else if (rank == 4)
                rest = "";
            else
                rest = "caller " + std::to_string(rank);
            listing += "   " + prefix + rest + "\r\n";
            entries[rank - 1] = padded(rest.substr(0, 30));
        }
        entries[0] = padded("A NAME FAR LONGER THAN THIRTY ");
        cases.push_back({"LongShortAndHighBytes", " board\x80\xFF_9!", listing,
                         "BOARD\x80\xFF 9!", entries});
    }

    cases.push_back({"EmptyTitle", "", sample_listing(), "", sample});
    cases.push_back({"TrailingBlanksStay", "  Mud_Flats  ", sample_listing(), "MUD FLATS  ", sample});
    cases.push_back({"UnderscoresBecomeBlanks", " ___", sample_listing(), "   ", sample});
    {
        std::string tail;
        for (int i = 0; i < 126; ++i)
            tail += static_cast<char>('a' + i % 26);
        std::string title;
        for (char byte : tail)
            title += static_cast<char>(byte - 'a' + 'A');
        cases.push_back({"LongestTitle", tail, sample_listing(), title, sample});
    }
    return cases;
}

}  // namespace

const std::vector<ListingCase>& listing_cases()
{
    static const std::vector<ListingCase> cases = make_cases();
    return cases;
}

void PrintTo(const ListingCase& listing_case, std::ostream* out)
{
    *out << listing_case.name;
}

std::string expected_bulletin(std::string_view title, const Entries& entries)
{
    const std::string indent = "    ";
    const std::string crlf = "\r\n";
    const std::string left_wall = indent + "\\gy" + repeat(shade, 3);
    const std::string right_wall = "\\rd\xB3\\dg\xB2\\gy" + repeat(shade, 2) + crlf;
    const std::string column_head = "\\rd\xB3\\gr# Calls    User's Name        ";

    std::string bulletin = std::string(title) + " Top Ten Callers: " + crlf;
    bulletin += " " + crlf;
    bulletin += indent + "\\gy" + repeat(shade, 69) + crlf;
    bulletin += left_wall + "\\rd\xD5" + repeat(light, 30) + "\xD1" + repeat(light, 30) + "\xB8\\gy" +
                repeat(shade, 3) + crlf;
    bulletin += left_wall + column_head + column_head + right_wall;
    for (int row = 0; row < 5; ++row)
        bulletin += left_wall + "\\rd\xB3\\cy" + entries[row] + "\\rd\xB3\\cy" + entries[row + 5] +
                    right_wall;
    bulletin += left_wall + "\\rd\xD4" + repeat(light, 30) + "\xCF" + repeat(light, 30) +
                "\xBE\\dg\xB2\\gy" + repeat(shade, 2) + crlf;
    bulletin += indent + repeat(shade, 4) + "\\dg" + repeat(shade, 63) + "\\gy" + repeat(shade, 2) + crlf;
    bulletin += indent + "\\gy" + repeat(shade, 69) + crlf;
    bulletin += crlf;
    return bulletin;
}

std::string banner_line()
{
    return " ROSTRUM v0.50 by Abel Q. Fenwicke     -     Call THE GRIMWOLD " ROSTRUM_BOARD_PHONE "\r\n";
}

std::string report_start(std::string_view message)
{
    return "\r\n" + std::string(message) + " in module ROSTRUM  at address ";
}

std::string sample_listing()
{
    return test_files::fixture("listing_sample.txt");
}

Entries sample_entries()
{
    Entries entries;
    for (int rank = 1; rank <= 10; ++rank)
        entries[rank - 1] = caller(100 - rank, rank);
    return entries;
}

}  // namespace rostrum::cases
