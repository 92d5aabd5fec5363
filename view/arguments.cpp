#include "view/arguments.h"

#include <cstdlib>
#include <string_view>

#include "app/version.h"
#include "view/failure.h"
#include "view/output.h"

namespace rostrum::view {
namespace {

constexpr std::string_view synopsis =
    "rostrum-view [--format=FORMAT] [--output=FILE | -o FILE] [--color=WHEN] [FILE]";

constexpr std::string_view usage =
    "Usage: rostrum-view [--format=FORMAT] [--output=FILE | -o FILE] [--color=WHEN] [FILE]\n"
    "Shows a bulletin the way the board's callers see it, or writes it in a form\n"
    "for boards and the web. FILE \"-\", or none, is standard input.\n"
    "\n"
    "  --format=FORMAT  terminal (the default): its colour codes as colours and\n"
    "                   its code page 437 bytes as the characters a PC screen\n"
    "                   shows, in the character set of the locale;\n"
    "                   ansi: ANSI art with a SAUCE record, as boards show it;\n"
    "                   text: code page 437 without the colour codes;\n"
    "                   html: one self-contained web page;\n"
    "                   png: the image of the ANSI art\n"
    "  --output=FILE, -o FILE\n"
    "                   replace FILE whole (written beside it, flushed, then\n"
    "                   renamed over it) instead of writing to standard output\n"
    "  --color=WHEN     the terminal form's colour: auto (the default: when\n"
    "                   standard output is a terminal other than TERM=dumb and\n"
    "                   NO_COLOR is not set), always or never;\n"
    "                   without colour the colour codes are removed;\n"
    "                   --color alone is --color=always\n"
    "  --help           show this help and exit\n"
    "  --version        show the version and exit\n"
    "\n"
    "Exit status: 0 when the bulletin was shown or written; 1 when it cannot be\n"
    "read, is empty, cannot be written, or the arguments are wrong.\n";

constexpr std::string_view version =
    "rostrum-view " ROSTRUM_VERSION "\n"
    "Copyright (c) 2026 The ROSTRUM authors\n"
    "License MIT: see the LICENSE file that comes with it.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

[[noreturn]] void answer(std::string_view text)
{
    write_standard_output(text);
    std::_Exit(0);
}

[[noreturn]] void usage_error(const std::string& problem)
{
    fail(problem + "\nUsage: " + std::string(synopsis) + "  (--help tells more)");
}

Format format_named(std::string_view name)
{
    struct Named {
        std::string_view name;
        Format format;
    };
    constexpr Named formats[] = {{"terminal", Format::terminal}, {"ansi", Format::ansi},
                                 {"text", Format::text},         {"html", Format::html},
                                 {"png", Format::png}};
    for (const Named& named : formats)
        if (named.name == name)
            return named.format;
    usage_error("--format takes terminal, ansi, text, html or png, not \"" + std::string(name) + "\"");
}

ColourChoice colour_named(std::string_view when)
{
    if (when == "auto")
        return ColourChoice::automatic;
    if (when == "always")
        return ColourChoice::always;
    if (when == "never")
        return ColourChoice::never;
    usage_error("--color takes auto, always or never, not \"" + std::string(when) + "\"");
}

}  // namespace

Arguments parse_arguments(int argc, char** argv)
{
    Arguments arguments;
    bool file_named = false;
    bool options_ended = false;
    // The value of an option: after its "=", or the next argument.
    auto value = [&](int& i, std::string_view argument, std::string_view option) -> std::string {
        if (argument.size() > option.size())
            return std::string(argument.substr(option.size() + 1));
        if (i + 1 >= argc)
            usage_error(std::string(option) + " needs a value");
        return argv[++i];
    };
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        auto is = [&](std::string_view option) {
            return argument == option || (argument.starts_with(option) && argument[option.size()] == '=');
        };
        if (options_ended) {
            // A file, below.
        } else if (argument == "--") {
            options_ended = true;
            continue;
        } else if (argument == "--help") {
            answer(usage);
        } else if (argument == "--version") {
            answer(version);
        } else if (argument == "--color") {
            arguments.colour = ColourChoice::always;
            continue;
        } else if (argument.starts_with("--color=")) {
            arguments.colour = colour_named(argument.substr(8));
            continue;
        } else if (is("--format")) {
            arguments.format = format_named(value(i, argument, "--format"));
            continue;
        } else if (is("--output") || argument == "-o") {
            std::string file = value(i, argument, argument == "-o" ? "-o" : "--output");
            if (file.empty())
                usage_error("--output needs a file name");
            arguments.output = file;
            continue;
        } else if (argument.size() > 1 && argument[0] == '-') {
            usage_error("unknown option " + std::string(argument));
        }
        if (file_named)
            usage_error("one file at most");
        file_named = true;
        arguments.path = argument == "-" ? nullptr : argv[i];
    }
    return arguments;
}

}  // namespace rostrum::view
