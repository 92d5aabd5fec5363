#include "view/locale_characters.h"

#include <cerrno>
#include <cstring>
#include <langinfo.h>
#include <strings.h>

#include "view/ascii_bases.h"
#include "view/failure.h"
#include "view/pc_screen.h"

namespace rostrum::view {

std::string utf8_of(char32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

namespace {

// A plain stand-in for a box-drawing or shade character, for a character
// set that lacks it; 0 for any other character.
char box_drawing_stand_in(char32_t c)
{
    switch (c) {
    case U'\u2591': return '.';  // light shade
    case U'\u2592': return ':';  // medium shade
    case U'\u2593':              // dark shade
    case U'\u2588': return '#';  // full block
    case U'\u2580': return '^';  // upper half block
    case U'\u2584': return '_';  // lower half block
    case U'\u258C':              // left half block
    case U'\u2590': return '|';  // right half block
    case U'\u2550': return '=';  // double horizontal
    case U'\u2551': return '|';  // double vertical
    }
    if (c < U'\u2500' || c > U'\u257F')
        return 0;
    switch (c & 0xFF) {
    case 0x00: case 0x01: case 0x04: case 0x05: case 0x08: case 0x09:
    case 0x4C: case 0x4D: case 0x74: case 0x76: case 0x78: case 0x7A:
        return '-';  // horizontal lines
    case 0x02: case 0x03: case 0x06: case 0x07: case 0x0A: case 0x0B:
    case 0x4E: case 0x4F: case 0x75: case 0x77: case 0x79: case 0x7B:
        return '|';  // vertical lines
    }
    return '+';  // corners, tees and crossings
}

iconv_t open_converter(const std::string& to, const char* from)
{
    iconv_t converter = iconv_open(to.c_str(), from);
    if (converter == reinterpret_cast<iconv_t>(-1))
        fail("no converter from " + std::string(from) + " to " + to + ": " + std::strerror(errno));
    return converter;
}

// Converts one whole character; false when the converter has no
// equivalent for it.
bool convert(iconv_t converter, const std::string& character, std::string& out)
{
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(character.data());
    std::size_t in_left = character.size();
    char buffer[64];
    char* to = buffer;
    std::size_t to_left = sizeof buffer;
    if (iconv(converter, &in, &in_left, &to, &to_left) == static_cast<std::size_t>(-1) ||
        iconv(converter, nullptr, nullptr, &to, &to_left) == static_cast<std::size_t>(-1))
        return false;
    out.assign(buffer, static_cast<std::size_t>(to - buffer));
    return true;
}

bool is_utf8(const std::string& codeset)
{
    return strcasecmp(codeset.c_str(), "UTF-8") == 0 || strcasecmp(codeset.c_str(), "UTF8") == 0;
}

}  // namespace

LocaleCharacters::LocaleCharacters()
    : codeset_(nl_langinfo(CODESET)),
      utf8_(is_utf8(codeset_)),
      exact_(open_converter(codeset_, "UTF-8")),
      transliterating_(open_converter(codeset_ + "//TRANSLIT", "UTF-8"))
{
    for (int byte = 0; byte < 256; ++byte)
        shown_[byte] = character_for(static_cast<unsigned char>(byte));
}

LocaleCharacters::~LocaleCharacters()
{
    iconv_close(exact_);
    iconv_close(transliterating_);
}

void LocaleCharacters::append(std::string_view bytes, std::string& out) const
{
    for (char byte : bytes)
        out += shown_[static_cast<unsigned char>(byte)];
}

// What the set lacks becomes a plain stand-in for box drawing, the ASCII
// base for a letter, else what the converter's transliteration gives.
std::string LocaleCharacters::character_for(unsigned char byte) const
{
    char32_t character = pc_character(byte);
    std::string utf8 = utf8_of(character);
    std::string out;
    if (convert(exact_, utf8, out) && no_control_in(out))
        return out;
    if (char stand_in = box_drawing_stand_in(character))
        return std::string(1, stand_in);
    if (std::string_view base = ascii_base(character);
        !base.empty() && convert(exact_, std::string(base), out) && no_control_in(out))
        return out;
    if (convert(transliterating_, utf8, out) && !out.empty() && no_control_in(out))
        return out;
    return "?";
}

// Only the viewer's own sequences may reach the terminal. Many terminals
// take a byte 0x80 to 0x9F as a C1 control (0x9B as the start of a
// sequence, 0x9D of a window title) in any character set but UTF-8, where
// the same controls are U+0080 to U+009F.
bool LocaleCharacters::no_control_in(const std::string& text) const
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F)
            return false;
        if (!utf8_ && c >= 0x80 && c <= 0x9F)
            return false;
        if (utf8_ && c == 0xC2 && i + 1 < text.size() &&
            static_cast<unsigned char>(text[i + 1]) <= 0x9F)
            return false;
    }
    return true;
}

}  // namespace rostrum::view
