#include "harness.h"

#include "app/board_phone.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rostrum::e2e {

namespace {

constexpr uid_t nobody = 65534;

void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(what);
}

std::string slurp(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

void remove_tree(const std::string& path)
{
    struct stat status;
    if (lstat(path.c_str(), &status) != 0)
        return;
    if (S_ISDIR(status.st_mode)) {
        chmod(path.c_str(), 0700);
        if (DIR* directory = opendir(path.c_str())) {
            while (dirent* entry = readdir(directory)) {
                std::string name = entry->d_name;
                if (name != "." && name != "..")
                    remove_tree(path + "/" + name);
            }
            closedir(directory);
        }
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

}  // namespace

Board::Board()
{
    char pattern[] = "/tmp/rostrum-e2e-XXXXXX";
    check(mkdtemp(pattern) != nullptr, "mkdtemp");
    root_ = pattern;
    directory_ = root_ + "/board";
    bin_ = root_ + "/bin";
    // Open to every user, so that a test may run the program unprivileged.
    check(chmod(root_.c_str(), 0755) == 0, "chmod");
    check(mkdir(directory_.c_str(), 0777) == 0 && chmod(directory_.c_str(), 0777) == 0, "mkdir");
    check(mkdir(bin_.c_str(), 0755) == 0, "mkdir");
}

Board::~Board()
{
    remove_tree(root_);
}

void Board::lister(const std::string& script)
{
    std::string path = bin_ + "/topten";
    std::ofstream(path, std::ios::binary) << "#!/bin/sh\n" << script << "\n";
    chmod(path.c_str(), 0755);
}

void Board::lister_writes(const std::string& listing)
{
    std::string path = root_ + "/listing";
    std::ofstream(path, std::ios::binary) << listing;
    chmod(path.c_str(), 0644);
    lister("cat '" + path + "'");
}

void Board::write(const std::string& name, const std::string& content, int mode)
{
    std::string path = directory_ + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    chmod(path.c_str(), static_cast<mode_t>(mode));
}

std::string Board::read(const std::string& name) const
{
    return slurp(directory_ + "/" + name);
}

std::vector<std::string> Board::names() const
{
    std::vector<std::string> names;
    if (DIR* directory = opendir(directory_.c_str())) {
        while (dirent* entry = readdir(directory)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(directory);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool can_run_unprivileged()
{
    if (geteuid() != 0)
        return true;
    pid_t child = fork();
    if (child == 0)
        _exit(setgroups(0, nullptr) == 0 && setgid(nobody) == 0 && setuid(nobody) == 0 ? 0 : 1);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

Result run(const Board& board, const Options& options)
{
    std::string output_path = board.bin() + "/../stdout";
    std::string errors_path = board.bin() + "/../stderr";
    std::vector<std::string> environment = {"PATH=" + board.bin() + ":/usr/bin:/bin"};
    environment.insert(environment.end(), options.environment.begin(), options.environment.end());

    pid_t child = fork();
    check(child >= 0, "fork");
    if (child == 0) {
        setsid();  // no controlling terminal: nothing is drawn
        int input = open("/dev/null", O_RDONLY);
        int output = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int errors = open(errors_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (input < 0 || output < 0 || errors < 0 || chdir(board.directory().c_str()) != 0)
            _exit(120);
        dup2(input, 0);
        dup2(output, 1);
        dup2(errors, 2);
        if (options.file_size_limit >= 0) {
            rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                         static_cast<rlim_t>(options.file_size_limit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (options.unprivileged && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0))
            _exit(121);
        std::vector<char*> arguments = {const_cast<char*>(ROSTRUM_PROGRAM)};
        for (const std::string& argument : options.arguments)
            arguments.push_back(const_cast<char*>(argument.c_str()));
        arguments.push_back(nullptr);
        std::vector<char*> entries;
        for (const std::string& entry : environment)
            entries.push_back(const_cast<char*>(entry.c_str()));
        entries.push_back(nullptr);
        execve(ROSTRUM_PROGRAM, arguments.data(), entries.data());
        _exit(122);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    Result result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.output = slurp(output_path);
    result.errors = slurp(errors_path);
    return result;
}

std::string fixture(const std::string& name)
{
    return slurp(std::string(ROSTRUM_FIXTURES) + "/" + name);
}

std::string banner_line()
{
    return " ROSTRUM v0.50 by Abel Q. Fenwicke     -     Call THE GRIMWOLD " ROSTRUM_BOARD_PHONE "\r\n";
}

}  // namespace rostrum::e2e
