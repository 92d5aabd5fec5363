// Callers' names: compared without regard to case, shown in capitals, and
// never holding a control character.
//
// The checks and the folding that the log's reading makes on every line
// are inline here, eight bytes at a time where they can be.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace topten {

// Names are compared without regard to case, and shown in capitals: a to
// z, and the code page 437 letters that have capitals (\x87 c cedilla,
// \x81 u, \x82 e, \x84 a, \x86 a ring, \x91 ae, \x94 o, \xA4 n tilde).
// A tab in a name is a blank, as it is around one: a caller's tab cannot
// break the bulletin's columns.
std::string fold_name(std::string_view name);

// The reason a name with a control character is not read.
inline constexpr std::string_view control_in_name = "control character in the caller name";

namespace names {

// Each byte of a name as compared and shown, or 0 for a byte that no name
// may hold (a control character other than the tab, which is a blank).
struct FoldTable {
    unsigned char folded[256];

    constexpr FoldTable() : folded()
    {
        for (int c = 0; c < 256; ++c)
            folded[c] = static_cast<unsigned char>(c);
        for (int c = 'a'; c <= 'z'; ++c)
            folded[c] = static_cast<unsigned char>(c - 'a' + 'A');
        // Code page 437's small letters that have a capital of their own.
        constexpr unsigned char small[] = {0x87, 0x81, 0x82, 0x84, 0x86, 0x91, 0x94, 0xA4};
        constexpr unsigned char capital[] = {0x80, 0x9A, 0x90, 0x8E, 0x8F, 0x92, 0x99, 0xA5};
        for (std::size_t i = 0; i < sizeof small; ++i)
            folded[small[i]] = capital[i];
        for (int c = 0; c < 0x20; ++c)
            folded[c] = 0;
        folded[static_cast<unsigned char>('\t')] = ' ';
        folded[0x7F] = 0;
    }
};
inline constexpr FoldTable fold_table;

inline unsigned char folded_byte(char c)
{
    return fold_table.folded[static_cast<unsigned char>(c)];
}

inline constexpr std::uint64_t ones = 0x0101010101010101;
inline constexpr std::uint64_t high_bits = 0x8080808080808080;

// Whether all eight bytes are below 0x80 and none is a control: each
// byte's high bit tells.
inline bool plain_word(std::uint64_t word)
{
    std::uint64_t rubout = word ^ (ones * 0x7F);
    return ((word | ((word - ones * 0x20) & ~word) | ((rubout - ones) & ~rubout)) & high_bits) == 0;
}

// Folds eight bytes from in to out; false when one is a control.
inline bool fold_word(const char* in, char* out)
{
    std::uint64_t word;
    std::memcpy(&word, in, 8);
    if (plain_word(word)) {
        // a to z: their high bit set by adding up to 0x80 from 'a', and
        // not from beyond 'z'; 0x20 off each.
        std::uint64_t small =
            (word + ones * (0x80 - 'a')) & ~(word + ones * (0x80 - 'z' - 1)) & high_bits;
        word ^= small >> 2;
        std::memcpy(out, &word, 8);
        return true;
    }
    unsigned char all = 0xFF;
    for (int i = 0; i < 8; ++i) {
        unsigned char c = folded_byte(in[i]);
        out[i] = static_cast<char>(c);
        all = c == 0 ? 0 : all;
    }
    return all != 0;
}

inline bool has_control_byte(const char* at, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        if (folded_byte(at[i]) == 0)
            return true;
    return false;
}

// Whether one of eight bytes is below 0x20 or is 0x7F (exactly so: the
// borrows never make a byte look like one).
inline bool control_in_word(std::uint64_t word)
{
    std::uint64_t rubout = word ^ (ones * 0x7F);
    return ((((word - ones * 0x20) & ~word) | ((rubout - ones) & ~rubout)) & high_bits) != 0;
}

}  // namespace names

// Folds the name into out, eight bytes at a time (the last eight may
// overlap the eight before: folding is the same done twice); false when it
// holds a control character.
inline bool fold_checked(std::string_view name, char* out)
{
    std::size_t size = name.size();
    if (size < 8) {
        unsigned char all = 0xFF;
        for (std::size_t i = 0; i < size; ++i) {
            unsigned char c = names::folded_byte(name[i]);
            out[i] = static_cast<char>(c);
            all = c == 0 ? 0 : all;
        }
        return all != 0;
    }
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8)
        if (!names::fold_word(name.data() + i, out + i))
            return false;
    return i == size || names::fold_word(name.data() + size - 8, out + size - 8);
}

// Whether the name holds a control character. Eight bytes at a time: eight
// that may hold one go to the table (a tab is no control in a name).
inline bool has_control(std::string_view name)
{
    std::size_t size = name.size();
    if (size < 8)
        return names::has_control_byte(name.data(), size);
    auto word_has_control = [&name](std::size_t at) {
        std::uint64_t word;
        std::memcpy(&word, name.data() + at, 8);
        return names::control_in_word(word) && names::has_control_byte(name.data() + at, 8);
    };
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8)
        if (word_has_control(i))
            return true;
    return i != size && word_has_control(size - 8);
}

}  // namespace topten
