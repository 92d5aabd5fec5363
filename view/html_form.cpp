#include <string_view>

#include "view/colours.h"
#include "view/forms.h"
#include "view/locale_characters.h"
#include "view/pc_screen.h"

namespace rostrum::view {
namespace {

// Each byte as the character a PC screen shows, HTML-escaped.
std::string html_text(std::string_view bytes)
{
    std::string out;
    for (char byte : bytes) {
        char32_t character = pc_character(static_cast<unsigned char>(byte));
        switch (character) {
        case U'&': out += "&amp;"; break;
        case U'<': out += "&lt;"; break;
        case U'>': out += "&gt;"; break;
        case U'"': out += "&quot;"; break;
        default: out += utf8_of(character);
        }
    }
    return out;
}

// The class of a colour's spans: its code's two letters.
std::string_view class_of(int colour)
{
    return colours[static_cast<std::size_t>(colour)].code.substr(1);
}

std::string style()
{
    std::string style = "html, body { margin: 0; background: ";
    style += background_vga;
    style += "; }\npre { margin: 0; padding: 1em; width: 80ch; font: 16px/1 monospace; color: ";
    style += colours[grey].vga;
    style += "; background: ";
    style += background_vga;
    style += "; }\n";
    for (std::size_t i = 0; i < colours.size(); ++i) {
        style += '.';
        style += class_of(static_cast<int>(i));
        style += " { color: ";
        style += colours[i].vga;
        style += "; }\n";
    }
    return style;
}

// One line's text in spans, one for each run of one colour.
std::string spans(const Line& line)
{
    std::string out;
    std::size_t i = 0;
    while (i < line.runs.size()) {
        int colour = line.runs[i].colour;
        std::string text;
        for (; i < line.runs.size() && line.runs[i].colour == colour; ++i)
            text += line.runs[i].bytes;
        if (text.empty())
            continue;
        out += "<span class=\"";
        out += class_of(colour);
        out += "\">";
        out += html_text(text);
        out += "</span>";
    }
    return out;
}

}  // namespace

std::string html_form(const BulletinLines& lines)
{
    std::string heading = heading_line(lines);
    std::string title = heading.empty() ? "Bulletin" : html_text(heading);
    std::string page =
        "<!DOCTYPE html>\n"
        "<html lang=\"en\">\n"
        "<head>\n"
        "<meta charset=\"utf-8\">\n"
        // Nothing from anywhere: the page opens offline and calls no one.
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>" + title + "</title>\n"
        "<style>\n" + style() + "</style>\n"
        "</head>\n"
        "<body>\n"
        "<pre>";
    for (const Line& line : lines)
        page += spans(line) + (line.end.empty() ? "" : "\n");
    page += "</pre>\n"
            "</body>\n"
            "</html>\n";
    return page;
}

}  // namespace rostrum::view
