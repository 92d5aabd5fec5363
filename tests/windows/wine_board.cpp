#include "wine_board.h"
#include "cases/listing_cases.h"
#include "common/processes.h"
#include "common/waiting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iconv.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace rostrum::windows_tests {

using test_files::check;
using test_files::quoted_for_shell;
using test_files::read_file;

namespace {

constexpr const char* nobody = "65534";

// Wine's programs run without address space layout randomization: where
// the kernel picks the places, a program's start now and then finds the
// page that wine must map at its fixed address already taken
// (STATUS_CONFLICTING_ADDRESSES, c0000018), and the program does not run.
const std::vector<std::string> fixed_layout = {"/usr/bin/setarch", "-R"};

// A run of this test that did not end within the tests' patience: the
// test's later runs are not started, so that a program that hangs (one
// reading past the end of its command line, say) fails its test within
// that bound rather than once per run.
bool a_run_hung = false;

// The program's arguments as wine gets them: through the runner when the
// command line must be exact.
std::vector<std::string> command_for(const WineRun& run)
{
    std::vector<std::string> command = fixed_layout;
    command.push_back(WINE_PROGRAM);
    if (run.exact_tail || !run.comspec.empty()) {
        command.push_back(RUNNER_EXE);
    } else {
        command.push_back(run.program);
        command.insert(command.end(), run.arguments.begin(), run.arguments.end());
    }
    if (run.unprivileged)
        command.insert(command.begin(), {"/usr/bin/setpriv", std::string("--reuid=") + nobody,
                                         std::string("--regid=") + nobody, "--clear-groups"});
    return command;
}

// The runner's command line: the program's Windows name, quoted, then the
// tail or the arguments joined by blanks.
std::string runner_command_line(const WineRun& run)
{
    std::string line = "\"" + WineBoard::windows_path(run.program) + "\"";
    if (run.exact_tail)
        return line + utf8_from_cp437(run.tail);
    for (const std::string& argument : run.arguments)
        line += " " + argument;
    return line;
}

}  // namespace

std::vector<pid_t> processes_in(const std::string& directory)
{
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code error;
        auto cwd = std::filesystem::read_symlink(entry.path() / "cwd", error);
        if (!error && cwd == directory)
            found.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return found;
}

bool ended(pid_t process)
{
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string pid, name, state;
    if (!(stat >> pid >> name >> state))
        return true;
    return state == "Z" || state == "X";
}

std::string report_line(const std::string& message)
{
    return cases::report_start(message).substr(2);
}

std::string utf8_from_cp437(const std::string& bytes)
{
    iconv_t converter = iconv_open("UTF-8", "CP437");
    check(converter != reinterpret_cast<iconv_t>(-1), "iconv_open");
    std::string in = bytes;
    std::string out(bytes.size() * 4 + 4, '\0');
    char* from = in.data();
    char* to = out.data();
    std::size_t from_left = in.size();
    std::size_t to_left = out.size();
    std::size_t done = iconv(converter, &from, &from_left, &to, &to_left);
    iconv_close(converter);
    check(done != static_cast<std::size_t>(-1), "iconv");
    out.resize(out.size() - to_left);
    return out;
}

bool running_as_root()
{
    return geteuid() == 0;
}

bool has_prefix_for_nobody()
{
    return access((std::string(WINE_PREFIX_NOBODY) + "/drive_c").c_str(), F_OK) == 0;
}

WineBoard::WineBoard()
{
    char pattern[] = "/tmp/rostrum-wine-XXXXXX";
    check(mkdtemp(pattern) != nullptr, "mkdtemp");
    root_ = pattern;
    directory_ = root_ + "/board";
    // Open to every user, so that a test may run the program unprivileged.
    check(chmod(root_.c_str(), 0755) == 0, "chmod");
    check(mkdir(directory_.c_str(), 0777) == 0 && chmod(directory_.c_str(), 0777) == 0, "mkdir");
}

WineBoard::~WineBoard()
{
    // A held lister, or anything else of a run, goes before its directory
    // does: let go, then ended with whatever is left.
    let_lister_go();
    test_processes::end_sessions_of(this);
    test_files::remove_tree(root_);
}

std::string WineBoard::windows_path(const std::string& path)
{
    std::string windows = "Z:" + path;
    std::replace(windows.begin(), windows.end(), '/', '\\');
    return windows;
}

void WineBoard::lister_writes(const std::string& listing)
{
    std::string path = root_ + "/listing.bin";
    std::ofstream(path, std::ios::binary) << listing;
    chmod(path.c_str(), 0644);
    lister_environment_.push_back("ROSTRUM_TEST_LISTING=" + windows_path(path));
}

void WineBoard::lister_holds(bool holds)
{
    std::erase_if(lister_environment_,
                  [](const std::string& entry) { return entry.starts_with("ROSTRUM_TEST_HOLD="); });
    if (holds)
        lister_environment_.push_back("ROSTRUM_TEST_HOLD=" + windows_path(root_ + "/lister-go"));
}

void WineBoard::let_lister_go() const
{
    std::ofstream(root_ + "/lister-go", std::ios::binary).flush();
}

std::string WineBoard::lister_command_line() const
{
    return read_file(root_ + "/lister-command-line");
}

std::string WineBoard::lister_cursor() const
{
    return read_file(root_ + "/lister-cursor");
}

void WineBoard::write(const std::string& name, const std::string& content) const
{
    std::string path = directory_ + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    chmod(path.c_str(), 0666);
}

std::string WineBoard::read(const std::string& name) const
{
    return read_file(directory_ + "/" + name);
}

bool WineBoard::exists(const std::string& name) const
{
    return access((directory_ + "/" + name).c_str(), F_OK) == 0;
}

std::vector<std::string> WineBoard::names() const
{
    return test_files::names_in(directory_);
}

std::vector<std::string> WineBoard::environment_for(const WineRun& run) const
{
    std::vector<std::string> environment = {
        "PATH=/usr/bin:/bin",
        "HOME=" + root_,
        "LANG=C.UTF-8",
        "WINEDEBUG=-all",
        std::string("WINEPREFIX=") + (run.unprivileged ? WINE_PREFIX_NOBODY : WINE_PREFIX),
        std::string("WINEPATH=") + windows_path(TEST_PROGRAMS),
        "ROSTRUM_TEST_RECORD=" + windows_path(root_ + "/lister-command-line"),
        "ROSTRUM_TEST_CURSOR=" + windows_path(root_ + "/lister-cursor"),
    };
    environment.insert(environment.end(), lister_environment_.begin(), lister_environment_.end());
    if (run.exact_tail || !run.comspec.empty())
        environment.push_back("ROSTRUM_TEST_COMMAND=" + runner_command_line(run));
    if (!run.comspec.empty())
        environment.push_back("ROSTRUM_TEST_COMSPEC=" + run.comspec);
    environment.insert(environment.end(), run.environment.begin(), run.environment.end());
    return environment;
}

pid_t start_in(const std::string& directory, const std::vector<std::string>& command,
               const std::vector<std::string>& environment, const std::string& output,
               const std::string& errors)
{
    pid_t child = fork();
    check(child >= 0, "fork");
    if (child == 0) {
        if (chdir(directory.c_str()) != 0)
            _exit(122);
        int in = open("/dev/null", O_RDONLY);
        int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (in < 0 || out < 0 || err < 0)
            _exit(122);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        setsid();  // no controlling terminal: wine makes no console
        test_files::execute(command, environment);
    }
    return child;
}

Result wait_for_end(pid_t child, const std::string& output, const std::string& errors)
{
    Result result;
    int status = 0;
    bool ended = child > 0 && test_files::eventually(
                                  [&] {
                                      pid_t waited = waitpid(child, &status, WNOHANG);
                                      return waited == child || (waited < 0 && errno != EINTR);
                                  },
                                  "the run (process " + std::to_string(child) + ") to end");
    if (child > 0 && !ended) {
        a_run_hung = true;
        // Its leader is not waited for yet, so the group is still its own.
        kill(-child, SIGKILL);
        waitpid(child, &status, 0);
    }
    if (child > 0) {
        test_processes::leader_reaped(child);
        test_processes::end_session(child);
    }
    if (ended)
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.output = read_file(output);
    result.errors = read_file(errors);
    return result;
}

pid_t WineBoard::start(const WineRun& run) const
{
    if (a_run_hung) {
        ADD_FAILURE() << "not started: an earlier run of this test did not end";
        return -1;
    }
    pid_t child = start_in(directory_, command_for(run), environment_for(run), root_ + "/stdout" + run.name,
                           root_ + "/stderr" + run.name);
    test_processes::track_session(this, child);
    return child;
}

Result WineBoard::wait(pid_t child, const WineRun& run) const
{
    return wait_for_end(child, root_ + "/stdout" + run.name, root_ + "/stderr" + run.name);
}

Result WineBoard::run(const WineRun& run) const
{
    return wait(start(run), run);
}

std::string Terminal::capture() const
{
    return test_files::output_of("tmux -L " + socket_ + " capture-pane -p 2>/dev/null");
}

bool Terminal::wait_for(const std::string& text) const
{
    bool shown = false;
    test_files::eventually(
        [&] { return (shown = capture().find(text) != std::string::npos) || run_ended(); },
        "the console to show \"" + text + "\"");
    return shown;
}

void Terminal::send_keys(const std::string& keys) const
{
    std::system(("tmux -L " + socket_ + " send-keys " + keys + " >/dev/null 2>&1").c_str());
}

bool Terminal::run_ended() const
{
    return access(status_file_.c_str(), F_OK) == 0;
}

Screen WineBoard::run_on_console(const std::vector<std::string>& runner_options,
                                 const WineRun& run,
                                 const std::function<void(const Terminal&)>& meanwhile) const
{
    WineRun on_console = run;
    on_console.exact_tail = true;
    if (on_console.tail.empty())
        for (const std::string& argument : run.arguments)
            on_console.tail += " " + argument;
    std::string script = root_ + "/console.sh";
    std::string status_file = root_ + "/console-status";
    {
        std::ofstream out(script, std::ios::binary);
        // A Ctrl-C typed on the terminal must not end the shell: a handler,
        // since an ignored SIGINT would be handed on to wine.
        out << "trap 'true' INT\n"
            << "cd " << quoted_for_shell(directory_) << " || exit\n"
            << "echo 'left on the screen before the run'\n";
        for (const std::string& entry : environment_for(on_console))
            out << "export " << quoted_for_shell(entry) << "\n";
        for (const std::string& word : fixed_layout)
            out << quoted_for_shell(word) << " ";
        out << quoted_for_shell(WINE_PROGRAM) << " " << quoted_for_shell(RUNNER_EXE) << " -c";
        for (const std::string& option : runner_options)
            out << " " << quoted_for_shell(option);
        out << " -s " << quoted_for_shell(windows_path(root_ + "/SCREEN.TXT"))
            << "; echo $? > " << quoted_for_shell(status_file + ".new")
            << " && mv " << quoted_for_shell(status_file + ".new") << " "
            << quoted_for_shell(status_file) << "\nsleep 60\n";
    }
    std::string socket = "rostrum-wine-" + std::to_string(getpid()) + "-" +
                         root_.substr(root_.size() - 6);
    // The terminal's own input and output are the console; the runner puts
    // the program on it.
    std::string command = "tmux -L " + socket + " -f /dev/null new-session -d -x 80 -y 25 " +
                          quoted_for_shell("sh " + quoted_for_shell(script)) + " 2>&1";
    Screen screen;
    if (a_run_hung) {
        ADD_FAILURE() << "not started: an earlier run of this test did not end";
        return screen;
    }
    check(std::system(command.c_str()) == 0, "tmux new-session");
    // The terminal's shell leads a session of its own, which the board ends
    // with whatever is left of the run in it.
    std::string pane = test_files::output_of("tmux -L " + socket + " display-message -p '#{pane_pid}'");
    if (std::atoi(pane.c_str()) > 0)
        test_processes::track_session(this, std::atoi(pane.c_str()), false);
    if (meanwhile)
        meanwhile(Terminal(socket, status_file));
    if (!test_files::eventually([&] { return access(status_file.c_str(), F_OK) == 0; },
                                "the run on the console to end"))
        a_run_hung = true;
    std::system(("tmux -L " + socket + " kill-server >/dev/null 2>&1").c_str());

    std::string status = read_file(status_file);
    screen.status = status.empty() ? -1 : std::atoi(status.c_str());
    std::istringstream lines(read_file(root_ + "/SCREEN.TXT"));
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("cursor "))
            screen.cursor = line;
        else if (line.starts_with("ended early "))
            screen.ended_early = line == "ended early 1";
        else if (line.starts_with("input left "))
            screen.input_left = std::atoi(line.c_str() + 11);
        else
            screen.rows.push_back(line);
    }
    return screen;
}

}  // namespace rostrum::windows_tests
