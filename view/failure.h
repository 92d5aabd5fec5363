// How rostrum-view ends when something goes wrong: one line on standard
// error and exit status 1.
#pragma once

#include <string>

namespace rostrum::view {

[[noreturn]] void fail(const std::string& message);

}  // namespace rostrum::view
