// What topten says on standard error: its failures, and the lines of a
// file it cannot read. Every byte that comes from a file or a setting is
// shown escaped, so that none acts on the terminal.
#pragma once

#include <string>
#include <string_view>

#include "topten/system.h"

namespace topten {

// "topten: MESSAGE", then the run ends with exit status 1.
[[noreturn]] void fail(const std::string& message);
[[noreturn]] void cannot_read(const char* path, system::Outcome outcome);
// "FILE:LINE: PROBLEM".
void report(std::string_view path, long number, std::string_view problem);

}  // namespace topten
