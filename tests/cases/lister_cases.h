// Caller logs with the listing and the messages topten must give for
// them: one table, run through topten on Linux, TOPTEN.COM in DOSBox
// (which must also list byte for byte what Linux lists) and TOPTEN.EXE
// under wine alike.
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace rostrum::cases {

struct ListerCase {
    const char* name;  // a test name: letters, digits and underscores
    std::vector<std::string> arguments;
    // With TOPTEN_TODAY=2026-12-22 unless it says otherwise.
    std::vector<std::string> environment;
    // Files by their path from the directory topten runs in ("../X": in
    // the one above it); 8.3 names, as DOS has them.
    std::vector<std::pair<std::string, std::string>> files;
    int status;
    std::string errors;  // all of standard error
    // Lines the listing holds, one after the other; empty: no listing.
    std::string listed;
};

const std::vector<ListerCase>& lister_cases();
// The short log of the table's first cases: calls with and without a time,
// a name in two cases, the sysop, a line that is no call, and calls just
// outside and just inside the last 240 days of 2026-12-22 and after it.
const std::string& short_log();
// The case's settings, TOPTEN_TODAY among them.
std::vector<std::string> lister_environment(const ListerCase& lister_case);

void PrintTo(const ListerCase& lister_case, std::ostream* out);

}  // namespace rostrum::cases
