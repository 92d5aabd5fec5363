#include "topten_board.h"

#include <cstdlib>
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

}  // namespace

ListerResult run_topten_com(const DosBoard& board, const ListerRun& run, int seconds)
{
    fs::create_directories(board.host_path("C:\\TT"));
    fs::create_directories(board.host_path("C:\\L\\W"));
    fs::copy_file(TOPTEN_DOS_COM, board.host_path("C:\\TT\\TOPTEN.COM"), fs::copy_options::overwrite_existing);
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
