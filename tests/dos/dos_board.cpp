#include "dos_board.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include "common/files.h"

namespace rostrum::dos {
namespace fs = std::filesystem;

using test_files::quoted_for_shell;
using test_files::read_file;

namespace {

const char* const dos_programs[] = {"LOADER.COM", "TOPTEN.COM", "FAKESHEL.COM"};

int hex(const std::string& text)
{
    return text.empty() ? -1 : static_cast<int>(std::stol(text, nullptr, 16));
}

}  // namespace

const std::string& LoaderSummary::operator[](const std::string& key) const
{
    static const std::string missing;
    auto found = fields.find(key);
    return found == fields.end() ? missing : found->second;
}

int LoaderSummary::exit_code() const
{
    return hex((*this)["exit"]) & 0xFF;
}

bool LoaderSummary::restored() const
{
    const std::string& brk = (*this)["brk"];
    return (*this)["v00"] == "same" && (*this)["v04"] == "same" && (*this)["v23"] == "same" &&
           (*this)["v24"] == "same" && brk.size() == 5 && brk.substr(0, 2) == brk.substr(3);
}

std::vector<std::string> LoaderLog::calls_of(int function) const
{
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "P %02X", function);
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.starts_with(prefix))
            found.push_back(line);
    return found;
}

DosBoard::DosBoard()
{
    std::string pattern = (fs::temp_directory_path() / "rostrum-dos-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("no temporary directory");
    root_ = pattern;
    fs::create_directories(root_ + "/c/BIN");
    fs::create_directories(root_ + "/c/BOARD");
    fs::copy_file(ROSTRUM_DOS_COM, root_ + "/c/BIN/ROSTRUM.COM");
    for (const char* program : dos_programs)
        fs::copy_file(std::string(DOS_TEST_PROGRAMS) + "/" + program, root_ + "/c/BIN/" + program);
}

DosBoard::~DosBoard()
{
    if (std::getenv("ROSTRUM_KEEP_DOS_BOARDS") == nullptr) {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
}

std::string DosBoard::host_path(std::string_view dos_path) const
{
    std::string path(dos_path);
    if (path.size() >= 2 && (path[1] == ':'))
        path = path.substr(2);
    std::replace(path.begin(), path.end(), '\\', '/');
    if (!path.starts_with("/"))
        path = "/" + path;
    return root_ + "/c" + path;
}

void DosBoard::write(std::string_view dos_path, const std::string& content) const
{
    std::ofstream(host_path(dos_path), std::ios::binary) << content;
}

std::string DosBoard::read(std::string_view dos_path) const
{
    return read_file(host_path(dos_path));
}

std::vector<std::string> DosBoard::names(std::string_view dos_directory) const
{
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(host_path(dos_directory)))
        found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
}

void DosBoard::lister_writes(const std::string& listing) const
{
    write("C:\\BIN\\LISTING.DAT", listing);
}

void DosBoard::run(const std::vector<std::string>& lines, int seconds) const
{
    run_dosbox(lines, seconds, false);
}

void DosBoard::run_as_ordinary_user(const std::vector<std::string>& lines, int seconds) const
{
    run_dosbox(lines, seconds, true);
}

std::vector<BoardRunResult> DosBoard::run_each(const std::vector<BoardRun>& runs, const std::string& tail,
                                          int seconds) const
{
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        std::string n = std::to_string(i + 1);
        if (!runs[i].before.empty())
            lines.push_back(runs[i].before);
        lines.push_back("MD \\R" + n);
        lines.push_back("CD \\R" + n);
        lines.push_back("C:\\BIN\\LOADER /LC:\\BIN\\R" + n + ".LOG " + runs[i].options +
                        " C:\\BIN\\ROSTRUM.COM" + tail + " > C:\\BIN\\R" + n + ".OUT");
    }
    run(lines, seconds);
    std::vector<BoardRunResult> results;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        std::string n = std::to_string(i + 1);
        results.push_back({"C:\\R" + n, loader_log("C:\\BIN\\R" + n + ".LOG"), read("C:\\BIN\\R" + n + ".OUT")});
    }
    return results;
}

void DosBoard::make_read_only(std::string_view dos_path) const
{
    fs::permissions(host_path(dos_path), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

void DosBoard::run_dosbox(const std::vector<std::string>& lines, int seconds, bool ordinary_user) const
{
    std::string user;
    if (ordinary_user && geteuid() == 0) {
        // The board becomes nobody's; DOSBox runs as nobody.
        std::string chown = "chown -R nobody " + quoted_for_shell(root_);
        if (std::system(chown.c_str()) != 0)
            throw std::runtime_error("cannot give the board to nobody");
        user = "runuser -u nobody -- ";
    }
    std::string command = user + "env DOSBOX=" + quoted_for_shell(DOSBOX) +
                          " DOS_RUN_TIMEOUT=" + std::to_string(seconds) + " " + quoted_for_shell(DOS_RUN) +
                          " -l " + quoted_for_shell(root_ + "/dosbox.log") + " " +
                          quoted_for_shell(root_ + "/c") +
                          " 'SET PATH=C:\\BIN;Z:\\' 'SET LISTING=C:\\BIN\\LISTING.DAT' 'CD \\BOARD'";
    for (const std::string& line : lines)
        command += " " + quoted_for_shell(line);
    int status = std::system(command.c_str());
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("waited " + std::to_string(seconds) +
                                 " s for this, in vain: DOSBox to run the lines and end (status " +
                                 std::to_string(status) + "): " + read_file(root_ + "/dosbox.log"));
}

LoaderLog DosBoard::loader_log(std::string_view dos_path) const
{
    LoaderLog log;
    std::istringstream text(read(dos_path));
    std::string line;
    while (std::getline(text, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        log.lines.push_back(line);
    }
    if (!log.lines.empty() && log.lines.back().starts_with("exit=")) {
        std::istringstream fields(log.lines.back());
        std::string field;
        while (fields >> field) {
            std::size_t equals = field.find('=');
            log.summary.fields[field.substr(0, equals)] = field.substr(equals + 1);
        }
    }
    return log;
}

Screen DosBoard::screen() const
{
    Screen screen;
    std::string text = read("C:\\BIN\\SCREEN.TXT");
    std::size_t end = text.find("\r\n");
    if (end == std::string::npos)
        return screen;
    std::map<std::string, std::string> fields;
    std::istringstream header(text.substr(0, end));
    std::string field;
    while (header >> field) {
        std::size_t equals = field.find('=');
        fields[field.substr(0, equals)] = field.substr(equals + 1);
    }
    screen.mode = hex(fields["mode"]);
    screen.columns = hex(fields["cols"]);
    screen.rows = hex(fields["rows"]);
    screen.cursor_row = hex(fields["row"]);
    screen.cursor_column = hex(fields["col"]);
    screen.cursor_shape = hex(fields["shape"]);
    std::size_t at = end + 2;
    for (int row = 0; row < screen.rows && at + screen.columns <= text.size(); ++row) {
        screen.text.push_back(text.substr(at, static_cast<std::size_t>(screen.columns)));
        at += static_cast<std::size_t>(screen.columns) + 2;
    }
    screen.cells = read("C:\\BIN\\SCREEN.BIN");
    return screen;
}

bool can_run_as_ordinary_user()
{
    return geteuid() != 0 || std::system("runuser -u nobody -- true 2>/dev/null") == 0;
}

long report_offset(const std::string& output)
{
    std::size_t at = output.find(" at address ");
    if (at == std::string::npos || output.size() < at + 12 + 9)
        return -1;
    return std::stol(output.substr(at + 12 + 5, 4), nullptr, 16);
}

std::string function_at(long address)
{
    // With a section per function, the map names each .text section and
    // gives its address and size, on its line or the next.
    std::ifstream map(ROSTRUM_DOS_MAP);
    std::string line;
    std::string section;
    while (std::getline(map, line)) {
        std::istringstream fields(line);
        std::string first;
        fields >> first;
        if (first.starts_with(".text.")) {
            section = first.substr(6);
            if (!(fields >> first))
                continue;  // the address is on the next line
        } else if (section.empty()) {
            continue;
        }
        std::string size;
        if (!first.starts_with("0x") || !(fields >> size) || !size.starts_with("0x")) {
            section.clear();
            continue;
        }
        long start = std::stol(first, nullptr, 16);
        long length = std::stol(size, nullptr, 16);
        std::string name = section;
        section.clear();
        if (address >= start && address < start + length) {
            int status = 0;
            char* demangled = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
            if (status == 0 && demangled != nullptr)
                name = demangled;
            std::free(demangled);
            return name;
        }
    }
    return {};
}

unsigned memory_paragraphs()
{
    std::ifstream map(ROSTRUM_DOS_MAP);
    std::string line;
    while (std::getline(map, line)) {
        std::istringstream fields(line);
        std::string value, name;
        if (fields >> value >> name && name == "__memory_paragraphs")
            return static_cast<unsigned>(std::stoul(value, nullptr, 16));
    }
    return 0;
}

}  // namespace rostrum::dos
