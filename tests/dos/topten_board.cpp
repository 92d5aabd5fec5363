#include "topten_board.h"

#include <cstdlib>
#include <random>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include "common/files.h"

namespace rostrum::dos {
namespace fs = std::filesystem;

using test_files::quoted_for_shell;
using test_files::read_file;

namespace {

void write_files(const std::string& directory, const ListerFiles& files)
{
    for (const auto& [name, content] : files) {
        fs::path path = fs::path(directory) / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
}

std::string two(int n)
{
    return (n < 10 ? "0" : "") + std::to_string(n);
}

// Day `day` from 2025-01-01, in the log's form.
std::string date(int day)
{
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int year = 2025;
    int month = 0;
    for (;;) {
        int in_year = year % 4 == 0 ? 366 : 365;
        if (day < in_year)
            break;
        day -= in_year;
        ++year;
    }
    for (;; ++month) {
        int length = lengths[month] + (month == 1 && year % 4 == 0 ? 1 : 0);
        if (day < length)
            break;
        day -= length;
    }
    return std::to_string(year) + "-" + two(month + 1) + "-" + two(day + 1);
}

}  // namespace

// A busy board over two years (2025 and 2026): regulars who call most
// days, at all hours, in any case, some names in code page 437, with CR LF.
std::string busy_board(std::size_t lines)
{
    static const char* const first[] = {"Nora", "Otto", "Peg", "Sal", "Ben", "Ida", "Cora", "J\x81rgen",
                                        "Fran\x87oise", "Smith,", "Dot", "Abe"};
    static const char* const last[] = {"Vale", "Brisk", "Lantern", "Tide", "Hollow", "Quill", "Fen",
                                       "M\x81ller", "Ren\x82", "John", "Moss", "Holt", "Finch"};
    std::mt19937 random(2026);
    std::string log;
    for (std::size_t i = 0; i < lines; ++i) {
        int day = static_cast<int>(i * 730 / lines);
        std::string name = std::string(first[random() % 12]) + " " + last[random() % 13];
        if (random() % 5 == 0)
            for (char& c : name)
                c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        log += date(day) + " " + two(static_cast<int>(random() % 24)) + ":" + two(static_cast<int>(random() % 60)) +
               " " + name + "\r\n";
    }
    return log;
}

// Callers who each call once, every name 30 bytes.
std::string distinct_callers(int callers)
{
    std::string log;
    for (int n = 0; n < callers; ++n) {
        std::string name = "Caller Number " + std::to_string(100000 + n) + " of the Board";
        name.resize(30, '.');
        log += date(700 + n % 30) + " " + two(n / 60 % 24) + ":" + two(n % 60) + " " + name + "\r\n";
    }
    return log;
}

ListerResult run_topten_com(const DosBoard& board, const ListerRun& run, int seconds)
{
    fs::create_directories(board.host_path("C:\\TT"));
    fs::create_directories(board.host_path("C:\\L\\W"));
    fs::copy_file(run.program, board.host_path("C:\\TT\\TOPTEN.COM"), fs::copy_options::overwrite_existing);
    fs::copy_file(std::string(DOS_TEST_PROGRAMS) + "/ERRTO.COM", board.host_path("C:\\BIN\\ERRTO.COM"),
                  fs::copy_options::overwrite_existing);
    write_files(board.host_path("C:\\L\\W"), run.files);
    std::vector<std::string> lines = {"CD \\L\\W"};
    for (const std::string& setting : run.environment)
        lines.push_back("SET " + setting);
    std::string command = "C:\\BIN\\ERRTO.COM C:\\L\\ERR.TXT C:\\BIN\\LOADER.COM /LC:\\L\\LOADER.LOG ";
    if (!run.loader_options.empty())
        command += run.loader_options + " ";
    command += "C:\\TT\\TOPTEN.COM";
    for (const std::string& argument : run.arguments)
        command += " " + argument;
    lines.push_back(command + " > C:\\L\\OUT.TXT");
    board.run(lines, seconds);
    ListerResult result;
    result.status = board.loader_log("C:\\L\\LOADER.LOG").summary.exit_code();
    result.output = board.read("C:\\L\\OUT.TXT");
    result.errors = board.read("C:\\L\\ERR.TXT");
    return result;
}

ListerResult run_topten_linux(const ListerRun& run)
{
    std::string pattern = (fs::temp_directory_path() / "rostrum-topten-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("no temporary directory");
    std::string work = pattern + "/L/W";
    fs::create_directories(work);
    write_files(work, run.files);
    std::string command = "cd " + quoted_for_shell(work) + " && env -i";
    for (const std::string& setting : run.environment)
        command += " " + quoted_for_shell(setting);
    command += " " + quoted_for_shell(TOPTEN_LINUX);
    for (const std::string& argument : run.arguments)
        command += " " + quoted_for_shell(argument);
    command += " >" + quoted_for_shell(pattern + "/out") + " 2>" + quoted_for_shell(pattern + "/err");
    int status = std::system(command.c_str());
    ListerResult result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.output = read_file(pattern + "/out");
    result.errors = read_file(pattern + "/err");
    fs::remove_all(pattern);
    return result;
}

}  // namespace rostrum::dos
