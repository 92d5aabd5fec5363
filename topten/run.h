// The lister's whole run, the same on every system: its entry for each
// system (topten/posix_main.cpp, ...) hands it the arguments.
#pragma once

namespace topten {

// Writes the listing, or one line on standard error; gives the exit status.
int run(int argc, const char* const* argv);

}  // namespace topten
