#include "view/sauce.h"

#include <algorithm>
#include <cstdint>

namespace rostrum::view {
namespace {

// Text fields are padded with blanks, the font name with NULs.
void field(std::string& record, std::string_view text, std::size_t size, char pad)
{
    record += text.substr(0, std::min(text.size(), size));
    record.append(size - std::min(text.size(), size), pad);
}

void little_endian(std::string& record, std::uint64_t value, std::size_t bytes)
{
    for (std::size_t i = 0; i < bytes; ++i)
        record += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

std::string sauce_record(const Sauce& sauce)
{
    std::string record = "SAUCE00";
    field(record, sauce.title, 35, ' ');
    field(record, "", 20, ' ');  // author
    field(record, "", 20, ' ');  // group
    field(record, sauce.date, 8, ' ');
    little_endian(record, std::min<std::uint64_t>(sauce.file_size, UINT32_MAX), 4);
    record += '\x01';  // data type: character
    record += '\x01';  // file type: ANSi
    little_endian(record, sauce.columns, 2);
    little_endian(record, std::min<std::uint64_t>(sauce.lines, UINT16_MAX), 2);
    little_endian(record, 0, 2);  // TInfo3
    little_endian(record, 0, 2);  // TInfo4
    record += '\x00';             // no comments
    record += '\x00';             // no flags
    field(record, "IBM VGA", 22, '\0');
    return record;
}

}  // namespace rostrum::view
