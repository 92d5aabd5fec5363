#include "view/colours.h"
#include "view/forms.h"
#include "view/locale_characters.h"

namespace rostrum::view {
namespace {

// The colour on black, so that the shades do not wash out on a light
// terminal.
std::string terminal_sequence(int colour)
{
    return "\x1b[0;" + std::string(colours[static_cast<std::size_t>(colour)].terminal) + ";40m";
}

}  // namespace

std::string terminal_form(const BulletinLines& lines, bool in_colour)
{
    LocaleCharacters characters;
    std::string shown;
    // Text before the first colour code is grey, on black too.
    bool painted = false;
    for (const Line& line : lines) {
        for (const Run& run : line.runs) {
            if (in_colour && (run.coded || (!painted && !run.bytes.empty()))) {
                shown += terminal_sequence(run.colour);
                painted = true;
            }
            characters.append(run.bytes, shown);
        }
        shown += line.end;
    }
    if (in_colour)
        shown += "\x1b[0m";
    return shown;
}

}  // namespace rostrum::view
