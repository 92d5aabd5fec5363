// What the tests that run a built program as a black box do with files,
// directories and commands on the Linux machine that runs them.
#pragma once

#include <string>
#include <vector>

namespace rostrum::test_files {

// Ends the test with the step's name when it failed.
void check(bool ok, const char* what);

// The file's bytes, empty when it cannot be read.
std::string read_file(const std::string& path);
// A file of tests/fixtures.
std::string fixture(const std::string& name);

// Removes the file, or the directory and all below it, even where a test
// took away the permissions.
void remove_tree(const std::string& path);
// The names in a directory but "." and "..", sorted; none when it cannot
// be read.
std::vector<std::string> names_in(const std::string& directory);

// The text as one word for sh, whatever it holds.
std::string quoted_for_shell(const std::string& text);
// What a shell command writes to standard output.
std::string output_of(const std::string& command);

// In a child: becomes the program, command[0], with exactly this
// environment; ends with status 122 when it cannot.
[[noreturn]] void execute(std::vector<std::string> command, std::vector<std::string> environment);

}  // namespace rostrum::test_files
