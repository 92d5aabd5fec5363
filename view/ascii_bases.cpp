#include "view/ascii_bases.h"

namespace rostrum::view {
namespace {

struct Base {
    char32_t letter;
    std::string_view base;
};

// Every letter of code page 437 that has one.
constexpr Base bases[] = {
    {U'\u00C7', "C"}, {U'\u00FC', "u"}, {U'\u00E9', "e"}, {U'\u00E2', "a"}, {U'\u00E4', "a"},
    {U'\u00E0', "a"}, {U'\u00E5', "a"}, {U'\u00E7', "c"}, {U'\u00EA', "e"}, {U'\u00EB', "e"},
    {U'\u00E8', "e"}, {U'\u00EF', "i"}, {U'\u00EE', "i"}, {U'\u00EC', "i"}, {U'\u00C4', "A"},
    {U'\u00C5', "A"}, {U'\u00C9', "E"}, {U'\u00E6', "ae"}, {U'\u00C6', "AE"}, {U'\u00F4', "o"},
    {U'\u00F6', "o"}, {U'\u00F2', "o"}, {U'\u00FB', "u"}, {U'\u00F9', "u"}, {U'\u00FF', "y"},
    {U'\u00D6', "O"}, {U'\u00DC', "U"}, {U'\u0192', "f"}, {U'\u00E1', "a"}, {U'\u00ED', "i"},
    {U'\u00F3', "o"}, {U'\u00FA', "u"}, {U'\u00F1', "n"}, {U'\u00D1', "N"}, {U'\u00AA', "a"},
    {U'\u00BA', "o"}, {U'\u00DF', "ss"},
};

}  // namespace

std::string_view ascii_base(char32_t letter)
{
    for (const Base& base : bases)
        if (base.letter == letter)
            return base.base;
    return {};
}

}  // namespace rostrum::view
