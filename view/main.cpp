// rostrum-view: shows a bulletin on the terminal the way the board shows it
// to callers, or writes it as ANSI art, plain text, a web page or an image.
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <unistd.h>

#include "view/arguments.h"
#include "view/bulletin_lines.h"
#include "view/failure.h"
#include "view/forms.h"
#include "view/input.h"
#include "view/output.h"

namespace rostrum::view {
namespace {

// Colour goes only to a terminal that shows it, unless asked for.
bool colour_wanted(const Arguments& arguments)
{
    if (arguments.colour != ColourChoice::automatic)
        return arguments.colour == ColourChoice::always;
    const char* no_colour = std::getenv("NO_COLOR");
    const char* terminal = std::getenv("TERM");
    // A dumb terminal shows escape sequences as text.
    bool dumb = terminal != nullptr && std::string_view(terminal) == "dumb";
    return !arguments.output && isatty(STDOUT_FILENO) == 1 && !dumb &&
           (no_colour == nullptr || *no_colour == '\0');
}

// The day of the run, by the local clock, as YYYYMMDD.
std::string today()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    char day[16] = "";
    if (localtime_r(&now, &local) == nullptr || std::strftime(day, sizeof day, "%Y%m%d", &local) == 0)
        fail("cannot tell the day");
    return day;
}

std::string form_of(const Arguments& arguments, const BulletinLines& lines)
{
    switch (arguments.format) {
    case Format::terminal: return terminal_form(lines, colour_wanted(arguments));
    case Format::ansi: return ansi_file(lines, today());
    case Format::text: return text_form(lines);
    case Format::html: return html_form(lines);
    case Format::png: break;
    }
    std::string png;
    std::string problem;
    if (!png_form(ansi_art(lines), png, problem))
        fail("cannot draw the png form: " + problem);
    return png;
}

}  // namespace
}  // namespace rostrum::view

int main(int argc, char** argv)
{
    using namespace rostrum::view;
    std::setlocale(LC_ALL, "");
    // A file size limit is a failure to write, said so, not a signal.
    std::signal(SIGXFSZ, SIG_IGN);
    Arguments arguments = parse_arguments(argc, argv);
    if (arguments.format == Format::png && !arguments.output && isatty(STDOUT_FILENO) == 1)
        fail("will not write the png form to a terminal: name a file with --output, "
             "or redirect standard output");
    BulletinLines lines = lines_of(read_bulletin(arguments.path));
    std::string form = form_of(arguments, lines);
    if (arguments.output)
        replace_file(*arguments.output, form);
    else
        write_standard_output(form);
    return 0;
}
