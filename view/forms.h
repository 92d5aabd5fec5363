// The forms rostrum-view writes a bulletin in, each from the same lines.
#pragma once

#include <string>
#include <string_view>

#include "view/bulletin_lines.h"

namespace rostrum::view {

// The preview for a terminal, in the locale's character set; with colour,
// in the terminal's colours on black.
std::string terminal_form(const BulletinLines& lines, bool in_colour);

// ANSI art, the bytes a board sends: code page 437 with the colour codes
// as SGR sequences, CR LF line ends and a reset at the end.
std::string ansi_art(const BulletinLines& lines);
// The ANSI file: the art, an end-of-file byte and a SAUCE record that
// describes it, dated with the day (YYYYMMDD).
std::string ansi_file(const BulletinLines& lines, std::string_view day);

// The text without the colour codes: code page 437, CR LF line ends.
std::string text_form(const BulletinLines& lines);

// One self-contained HTML5 page in UTF-8.
std::string html_form(const BulletinLines& lines);

// The image of the ANSI art, as the standard renderer draws it in its
// 80-column code page 437 font. False, with the reason in problem, when it
// cannot be drawn.
bool png_form(std::string_view ansi_art, std::string& png, std::string& problem);

// Code page 437 bytes with every control byte replaced by its stand-in.
std::string without_controls(std::string_view bytes);

}  // namespace rostrum::view
