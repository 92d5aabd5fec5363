// How the black-box tests wait: for a condition, never for a time, each
// wait with a bound of its own, and a failure that says what was waited
// for when the bound passes first.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace rostrum::test_files {

// How long a test waits for any one thing: long enough for a machine loaded
// far beyond its cores, and well inside the test's own timeout.
inline constexpr std::chrono::milliseconds patience{60000};

// Waits until the condition holds, looking again every few milliseconds.
// When the bound passes first: a test failure that names what was waited
// for ("the temporary file is created"), and false.
bool eventually(const std::function<bool()>& condition, const std::string& what,
                std::chrono::milliseconds bound = patience);

// The same without the failure, for a test that decides itself.
bool within(const std::function<bool()>& condition, std::chrono::milliseconds bound = patience);

}  // namespace rostrum::test_files
