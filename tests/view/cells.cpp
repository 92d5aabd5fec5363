/*
 * Reads a bulletin's bytes and a piece of ANSI art into the same kind of grid, a byte and a colour
 * per cell, so that a test can compare the two with ==. cells_of gives the expected grid,
 * with_stand_ins then swaps its control bytes, and cells_of_ansi reads the art back, failing on
 * what it does not know. Both readers start in grey, carry the colour across line ends and add no
 * line after a final line end. The hostile bulletin is the sample one with its title and five
 * names overwritten.
 */
#include "cells.h"

#include <cstdio>
#include <map>

#include "common/files.h"

namespace rostrum::view_tests {
namespace {

struct Code {
    std::string code;
    std::string colour;
};
const Code codes[] = {
    {"\\gy", "#AAAAAA"}, {"\\rd", "#AA0000"}, {"\\gr", "#00AA00"}, {"\\cy", "#00AAAA"}, {"\\dg", "#555555"},
};
const std::string grey = "#AAAAAA";

}  // namespace

Cells cells_of(const std::string& bulletin)
{
    Cells cells(1);
    std::string colour = grey;
    for (std::size_t i = 0; i < bulletin.size(); ++i) {
        if (bulletin.compare(i, 2, "\r\n") == 0 || bulletin[i] == '\n') {
            // On CR LF this steps onto the LF, and the loop steps past it. A CR with no LF after
            // it falls through and becomes a cell.
            i += bulletin[i] == '\r';
            cells.emplace_back();
            continue;
        }
        bool coded = false;
        for (const Code& code : codes)
            if (bulletin.compare(i, 3, code.code) == 0) {
                colour = code.colour;
                // Two here and one from the loop pass the three bytes of the code. The byte now at
                // i is a letter, so no later code, each starting with a backslash, can match it.
                i += 2;
                coded = true;
            }
        if (!coded)
            cells.back().push_back({static_cast<unsigned char>(bulletin[i]), colour});
    }
    if (cells.back().empty())
        cells.pop_back();  // after the last line end
    return cells;
}

Cells with_stand_ins(Cells cells)
{
    for (auto& line : cells)
        for (Cell& cell : line)
            if (cell.byte < 0x20 || cell.byte == 0x7F)
                cell.byte = cell.byte == 0 ? ' ' : 0xFE;
    return cells;
}

bool cells_of_ansi(const std::string& art, Cells& cells, std::string& problem)
{
    const std::map<std::string, std::string> sequences = {
        {"\x1b[0;37m", "#AAAAAA"}, {"\x1b[0;31m", "#AA0000"}, {"\x1b[0;32m", "#00AA00"},
        {"\x1b[0;36m", "#00AAAA"}, {"\x1b[0;1;30m", "#555555"}, {"\x1b[0m", grey},
    };
    cells.assign(1, {});
    std::string colour = grey;
    for (std::size_t i = 0; i < art.size(); ++i) {
        unsigned char byte = static_cast<unsigned char>(art[i]);
        if (art.compare(i, 2, "\r\n") == 0) {
            cells.emplace_back();
            ++i;
        } else if (byte == 0x1B) {
            std::size_t end = art.find('m', i);
            // The whole sequence up to its m must be a key of the map, so a screen clear followed
            // by text with an m in it is refused too.
            auto known = end == std::string::npos ? sequences.end() : sequences.find(art.substr(i, end + 1 - i));
            if (known == sequences.end()) {
                problem = "an unknown sequence at byte " + std::to_string(i) + ": " + shown(art.substr(i, 8));
                return false;
            }
            colour = known->second;
            i = end;
        } else if (byte < 0x20 || byte == 0x7F) {
            problem = "the control byte " + shown(art.substr(i, 1)) + " at byte " + std::to_string(i);
            return false;
        } else {
            cells.back().push_back({byte, colour});
        }
    }
    if (cells.back().empty())
        cells.pop_back();
    return true;
}

std::string hostile_title()
{
    return "<B>&\"\x1b[5mEVIL\x1a\x9b";
}

std::string hostile_bulletin()
{
    // Literals are split where a hex escape would swallow the next digit or letter, and the second
    // name gives its length because it holds a NUL.
    const std::string names[] = {
        "\x1b[2J\x1b]0;OWNED\x07",              // a screen clear, a window title and a bell
        std::string("EVE\x1a" "END\tTAB\0NUL", 15),  // the end of a DOS file, a tab, a NUL
        "\x9b" "31m\x9d" "0;T\x85\x90\x81",      // CSI, OSC and NEL as C1 bytes, then E-acute, u-umlaut
        "<b>&amp;\"Q\"</b>",
        "BS\x08\x08\x7f\\xx\\GY\\gy",            // backspaces, DEL, no colour codes but the last
    };
    std::string bulletin = test_files::fixture("bulletin_mud_flats.bin");
    bulletin.replace(0, 13, hostile_title());
    for (int rank = 1; rank <= 5; ++rank) {
        std::string caller = "CALLER 0" + std::to_string(rank) + std::string(10, ' ');
        std::string name = names[rank - 1];
        // Padded to the 19 bytes it replaces, so what follows keeps its place; the fifth name's
        // \gy still takes three bytes and no cells.
        name.resize(caller.size(), ' ');
        bulletin.replace(bulletin.find(caller), caller.size(), name);
    }
    return bulletin;
}

std::string shown(const std::string& bytes)
{
    std::string out;
    for (char c : bytes) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace rostrum::view_tests
