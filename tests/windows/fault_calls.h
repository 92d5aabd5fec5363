// The calls the tests' build of ROSTRUM.EXE lists with ROSTRUM_CALLS: one
// "call NUMBER NAME" line for each fallible call, numbered from 1.
#pragma once

#include <string>
#include <vector>

namespace rostrum::windows_tests {

// The names of the calls in such a list, in order.
std::vector<std::string> call_names(const std::string& list);

// The calls a complete run of the tests' build makes (with the sample
// listing), by name, in order.
std::vector<std::string> calls_of_a_complete_run();

}  // namespace rostrum::windows_tests
