#include "view/colours.h"
#include "view/forms.h"
#include "view/sauce.h"

namespace rostrum::view {

std::string ansi_art(const BulletinLines& lines)
{
    std::string art;
    for (const Line& line : lines) {
        for (const Run& run : line.runs) {
            if (run.coded)
                art += "\x1b[0;" + std::string(colours[static_cast<std::size_t>(run.colour)].pc_ansi) + "m";
            // A caller's name can never start an escape sequence.
            art += without_controls(run.bytes);
        }
        if (!line.end.empty())
            art += "\r\n";
    }
    art += "\x1b[0m";
    return art;
}

std::string ansi_file(const BulletinLines& lines, std::string_view day)
{
    std::string art = ansi_art(lines);
    Sauce sauce;
    sauce.title = without_controls(board_title(lines));
    sauce.date = day;
    sauce.file_size = art.size();
    sauce.columns = 80;
    sauce.lines = lines.size();
    return art + '\x1a' + sauce_record(sauce);
}

}  // namespace rostrum::view
