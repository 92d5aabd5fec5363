// TOPTEN.COM run in DOSBox the way a board runs it, and the Linux topten
// run on the same files, for the tests that compare the two.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "dos_board.h"

namespace rostrum::dos {

// Files by their path from the directory topten runs in ("../X": in the
// one above it).
using ListerFiles = std::vector<std::pair<std::string, std::string>>;

struct ListerRun {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;  // NAME=VALUE
    ListerFiles files;
    std::string loader_options{};           // the loader's, for TOPTEN.COM
    std::string program = TOPTEN_DOS_COM;   // the TOPTEN.COM run
};

struct ListerResult {
    int status = -1;
    std::string output;  // standard output: the listing
    std::string errors;  // standard error
};

// A busy board's log over two years (2025 and 2026), with CR LF: regulars
// who call most days, at all hours, in any case, some names in code page
// 437, one with a comma.
std::string busy_board(std::size_t lines);
// A log of callers who each call once, every name 30 bytes.
std::string distinct_callers(int callers);

// TOPTEN.COM (build/dos) in C:\TT, run under the loader in C:\L\W with the
// files there and above, its standard error caught by ERRTO. The loader's
// log is C:\L\LOADER.LOG.
ListerResult run_topten_com(const DosBoard& board, const ListerRun& run, int seconds = 60);

// The Linux topten (build/topten) in a directory of its own with the same
// files and settings, and nothing else in its environment.
ListerResult run_topten_linux(const ListerRun& run);

}  // namespace rostrum::dos
