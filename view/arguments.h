// rostrum-view's command line.
#pragma once

#include <optional>
#include <string>

namespace rostrum::view {

enum class Format { terminal, ansi, text, html, png };
enum class ColourChoice { automatic, always, never };

struct Arguments {
    Format format = Format::terminal;
    ColourChoice colour = ColourChoice::automatic;
    std::optional<std::string> output;  // standard output when empty
    const char* path = nullptr;         // standard input when null
};

// The arguments; --help and --version are answered here, and wrong
// arguments end the program with a message.
Arguments parse_arguments(int argc, char** argv);

}  // namespace rostrum::view
