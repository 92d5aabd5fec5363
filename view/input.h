// Reading the bulletin rostrum-view shows.
#pragma once

#include <string>

namespace rostrum::view {

// The whole file, or standard input when path is null; an empty one or one
// that cannot be read ends the program with a message.
std::string read_bulletin(const char* path);

}  // namespace rostrum::view
