// What the board's callers see of a bulletin, cell by cell, worked out
// here from the bulletin's bytes: the yardstick for every form.
#pragma once

#include <string>
#include <vector>

namespace rostrum::view_tests {

struct Cell {
    unsigned char byte;  // code page 437
    std::string colour;  // in the VGA palette, "#AAAAAA"
    bool operator==(const Cell&) const = default;
};
using Cells = std::vector<std::vector<Cell>>;

// The lines (CR LF or LF ends one) of cells: the colour codes take none,
// and colour the cells after them; grey before the first.
Cells cells_of(const std::string& bulletin);

// The same with each control byte as the code page 437 forms show it: a
// small square, a blank for NUL.
Cells with_stand_ins(Cells cells);

// The cells that ANSI art draws, read with the SGR sequences the forms
// use; false, with what was wrong in problem, for any other control byte
// or sequence.
bool cells_of_ansi(const std::string& art, Cells& cells, std::string& problem);

// The sample bulletin with the board title and five callers' names holding
// what a crafted caller log can carry: ESC, 0x1A, TAB, BS, DEL, C1 bytes,
// NUL, the HTML specials, and a backslash sequence that is no colour code.
std::string hostile_bulletin();
// Its board title, as the heading line holds it.
std::string hostile_title();

// Text for a failure message: control bytes and bytes from 0x80 as \xNN.
std::string shown(const std::string& bytes);

}  // namespace rostrum::view_tests
