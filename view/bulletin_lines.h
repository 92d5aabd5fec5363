// The bulletin as the board shows it: lines of text, each cut into runs
// of one colour where its colour codes stand.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rostrum::view {

struct Run {
    int colour;          // an index into the colour table
    bool coded;          // begun by a colour code (false: the text before the first)
    std::string bytes;   // code page 437, no line end; may be empty
};

struct Line {
    std::vector<Run> runs;
    std::string_view end;  // "\r\n", "\n", or "" for a last line without one
};

using BulletinLines = std::vector<Line>;

// Only CR LF and LF end a line; a CR on its own is a byte of the text.
BulletinLines lines_of(std::string_view bulletin);

// The first line's bytes without its colour codes and trailing blanks.
std::string heading_line(const BulletinLines& lines);
// The board title in the heading line: what comes before " Top Ten
// Callers:", or else the whole line, without trailing blanks.
std::string board_title(const BulletinLines& lines);

}  // namespace rostrum::view
