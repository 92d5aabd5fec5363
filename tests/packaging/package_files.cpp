#include "package_files.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include "common/files.h"

namespace rostrum::test_packages {

namespace fs = std::filesystem;
using test_files::quoted_for_shell;
using test_files::read_file;

namespace {

void run(const std::string& command)
{
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

// A scratch directory for one Linux night, removed at the end.
class Scratch {
public:
    Scratch()
    {
        std::string pattern = (fs::temp_directory_path() / "rostrum-linux-night-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("no temporary directory");
        path_ = pattern;
        fs::create_directory(path_ + "/bin");
        fs::create_symlink(TOPTEN_LINUX, path_ + "/bin/topten");
    }
    ~Scratch() { test_files::remove_tree(path_); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    // Runs the command here with only the lister's settings and PATH.
    void run_here(const std::string& command, const std::string& caller_log, const std::string& today) const
    {
        run("cd " + quoted_for_shell(path_) + " && env -i PATH=" + quoted_for_shell(path_ + "/bin:/usr/bin:/bin") +
            " TOPTEN_LOG=" + quoted_for_shell(caller_log) + " TOPTEN_TODAY=" + quoted_for_shell(today) + " " +
            command + " </dev/null");
    }
    std::string read(const std::string& name) const { return read_file(path_ + "/" + name); }

private:
    std::string path_;
};

}  // namespace

std::string package_path(const std::string& name)
{
    return std::string(ROSTRUM_TEST_PACKAGES) + "/" + name;
}

std::vector<std::string> zip_entries(const std::string& zip)
{
    if (!fs::exists(zip))
        throw std::runtime_error("no package " + zip);
    std::istringstream listing(test_files::output_of(quoted_for_shell(CMAKE_COMMAND) + " -E tar tf " +
                                                     quoted_for_shell(zip)));
    std::vector<std::string> entries;
    for (std::string line; std::getline(listing, line);)
        entries.push_back(line);
    return entries;
}

void unpack_zip(const std::string& zip, const std::string& directory)
{
    run("cd " + quoted_for_shell(directory) + " && " + quoted_for_shell(CMAKE_COMMAND) + " -E tar xf " +
        quoted_for_shell(zip));
}

bool has_crlf_lines(const std::string& text)
{
    if (text.empty() || !text.ends_with("\r\n"))
        return false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\n' && (at == 0 || text[at - 1] != '\r'))
            return false;
        if (text[at] == '\r' && (at + 1 == text.size() || text[at + 1] != '\n'))
            return false;
    }
    return true;
}

std::string with_crlf(const std::string& text)
{
    std::string result;
    for (char c : text) {
        if (c == '\n')
            result += '\r';
        result += c;
    }
    return result;
}

std::string linux_listing(const std::string& caller_log, const std::string& today)
{
    Scratch scratch;
    scratch.run_here("topten c10 240 >LISTING.TXT", caller_log, today);
    return scratch.read("LISTING.TXT");
}

std::string linux_bulletin(const std::string& caller_log, const std::string& today)
{
    Scratch scratch;
    scratch.run_here(quoted_for_shell(ROSTRUM_LINUX) + " mud_flats_bbs >/dev/null", caller_log, today);
    return scratch.read("TOPTEN.TXT");
}

}  // namespace rostrum::test_packages
