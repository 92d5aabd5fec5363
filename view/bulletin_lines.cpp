#include "view/bulletin_lines.h"

#include "view/colours.h"

namespace rostrum::view {

BulletinLines lines_of(std::string_view bulletin)
{
    BulletinLines lines;
    Line line;
    line.runs.push_back({grey, false, ""});
    auto end_line = [&](std::string_view end) {
        line.end = end;
        int colour = line.runs.back().colour;
        lines.push_back(std::move(line));
        // The colour goes on into the next line.
        line = Line{};
        line.runs.push_back({colour, false, ""});
    };
    for (std::size_t i = 0; i < bulletin.size(); ++i) {
        char byte = bulletin[i];
        if (byte == '\n') {
            end_line("\n");
        } else if (byte == '\r' && i + 1 < bulletin.size() && bulletin[i + 1] == '\n') {
            end_line("\r\n");
            ++i;
        } else if (int colour = colour_code_at(bulletin, i); colour >= 0) {
            line.runs.push_back({colour, true, ""});
            i += colours[static_cast<std::size_t>(colour)].code.size() - 1;
        } else {
            line.runs.back().bytes += byte;
        }
    }
    bool text_left = line.runs.size() > 1 || !line.runs.back().bytes.empty();
    if (text_left)
        lines.push_back(std::move(line));
    return lines;
}

namespace {

std::string without_trailing_blanks(std::string text)
{
    std::size_t end = text.find_last_not_of(' ');
    text.erase(end == std::string::npos ? 0 : end + 1);
    return text;
}

}  // namespace

std::string heading_line(const BulletinLines& lines)
{
    std::string heading;
    if (!lines.empty())
        for (const Run& run : lines.front().runs)
            heading += run.bytes;
    return without_trailing_blanks(heading);
}

std::string board_title(const BulletinLines& lines)
{
    std::string title = heading_line(lines);
    constexpr std::string_view tail = " Top Ten Callers:";
    if (title.ends_with(tail))
        title.erase(title.size() - tail.size());
    return without_trailing_blanks(title);
}

}  // namespace rostrum::view
