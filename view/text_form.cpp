#include "view/forms.h"

namespace rostrum::view {

// No byte of a caller's name may act on the screen of whoever shows the
// text: TYPE under ANSI.SYS takes ESC as the start of a sequence and
// stops at 0x1A.
std::string text_form(const BulletinLines& lines)
{
    std::string text;
    for (const Line& line : lines) {
        for (const Run& run : line.runs)
            text += without_controls(run.bytes);
        if (!line.end.empty())
            text += "\r\n";
    }
    return text;
}

}  // namespace rostrum::view
