// The program entry on Linux and other POSIX systems.
#include <cerrno>
#include <string_view>
#include <unistd.h>

#include "app/run.h"
#include "app/version.h"
#include "support/posix/platform.h"

namespace {

constexpr std::string_view usage =
    "Usage: rostrum BOARD_NAME\n"
    "Makes the board's top ten callers bulletin in the current directory: runs\n"
    "\"topten c10 240 >TOPTEN.TXT\" through the command interpreter ($COMSPEC,\n"
    "else /bin/sh), reads that caller listing back and replaces TOPTEN.TXT with\n"
    "the framed, coloured bulletin. The arguments, joined by blanks, make the\n"
    "board title: letters in capitals, every '_' a blank.\n"
    "\n"
    "Exit status: 0 when the bulletin is in place; 1 after a failure, which is\n"
    "reported on standard output and leaves TOPTEN.TXT as the lister left it.\n"
    "\n"
    "  -h, --help  show this help and exit (as the only argument)\n"
    "  --version   show the version and exit (as the only argument)\n";

constexpr std::string_view version =
    "rostrum " ROSTRUM_VERSION "\n"
    "Copyright (c) 2026 The ROSTRUM authors\n"
    "License MIT: see the LICENSE file that comes with it.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// "-h", "--help" or "--version" alone answers and ends; any other command
// tail is the board title ("rostrum -h x" names a board "-H X").
bool answered_option(int argc, char** argv)
{
    if (argc != 2)
        return false;
    std::string_view argument = argv[1];
    std::string_view answer = argument == "--help" || argument == "-h" ? usage
                              : argument == "--version" ? version
                                                        : std::string_view{};
    if (answer.empty())
        return false;
    while (!answer.empty()) {
        ssize_t n = write(STDOUT_FILENO, answer.data(), answer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            _exit(1);
        answer.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (answered_option(argc, argv))
        return 0;
    rostrum::PosixPlatform platform{argc, argv};
    rostrum::run(platform);
}
