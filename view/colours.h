// The board's five colour codes and what each form makes of them: the one
// table that the preview, the ANSI art, the HTML page and the image share.
#pragma once

#include <array>
#include <string_view>

namespace rostrum::view {

struct Colour {
    std::string_view code;          // as the bulletin holds it: a backslash and two letters
    std::string_view pc_ansi;       // SGR parameters a PC ANSI renderer knows
    std::string_view terminal;      // SGR parameters for a terminal of today
    std::string_view vga;           // the colour in the VGA palette
};

// PC ANSI has no 90: its dark grey is bold black. Many terminals of today
// draw bold black as black, which vanishes on the black background, so
// the preview asks for their bright black instead.
inline constexpr std::array<Colour, 5> colours = {{
    {"\\gy", "37", "37", "#AAAAAA"},   // grey
    {"\\rd", "31", "31", "#AA0000"},   // red
    {"\\gr", "32", "32", "#00AA00"},   // green
    {"\\cy", "36", "36", "#00AAAA"},   // cyan
    {"\\dg", "1;30", "90", "#555555"},  // dark grey
}};

// Text before the first colour code.
inline constexpr int grey = 0;

// Everything is drawn on this.
inline constexpr std::string_view background_vga = "#000000";

// The colour whose code starts at text[at], or -1 when none does (an
// unknown backslash sequence is ordinary text).
inline int colour_code_at(std::string_view text, std::size_t at)
{
    for (std::size_t i = 0; i < colours.size(); ++i)
        if (text.substr(at, colours[i].code.size()) == colours[i].code)
            return static_cast<int>(i);
    return -1;
}

}  // namespace rostrum::view
