// What the tests of the DOS and Windows ZIPs do with the packages the
// tests' fixture made (make_packages.sh), and the night the build's Linux
// programs make of the same caller log, to compare with.
#pragma once

#include <string>
#include <vector>

namespace rostrum::test_packages {

// A package made by the fixture, by its file name.
std::string package_path(const std::string& name);

// The names of the entries in the ZIP, as the ZIP holds them, in order.
std::vector<std::string> zip_entries(const std::string& zip);
// Unpacks the ZIP into the directory, which must exist.
void unpack_zip(const std::string& zip, const std::string& directory);

// Every line ends in CR LF, the last one too, and no CR stands alone.
bool has_crlf_lines(const std::string& text);
// The text with every LF made CR LF, as the packages carry the examples.
std::string with_crlf(const std::string& text);

// The listing the build's Linux topten makes of the caller log, ranking
// as on `today`, and the bulletin the build's Linux rostrum makes of it.
std::string linux_listing(const std::string& caller_log, const std::string& today);
std::string linux_bulletin(const std::string& caller_log, const std::string& today);

}  // namespace rostrum::test_packages
