// What a PC screen shows for each code page 437 byte, and what stands in
// for the bytes an ANSI renderer or a terminal would act on.
#pragma once

namespace rostrum::view {

// The character a PC screen shows for the byte: the control bytes too
// (a face for 0x01, an arrow for 0x1B, a house for 0x7F), a blank for 0x00.
char32_t pc_character(unsigned char byte);

// Whether a renderer would act on the byte rather than draw it: 0x00 to
// 0x1F (ESC, SUB, TAB, BS, ...) and 0x7F.
bool is_control(unsigned char byte);

// The code page 437 byte written in place of a control byte in the forms
// that are code page 437 themselves: a blank for 0x00, as a PC screen
// shows it, a small square for every other one.
unsigned char stand_in(unsigned char control);

}  // namespace rostrum::view
