// Runs ROSTRUM.EXE under wine as a black box: in a temporary board
// directory (drive Z: names the Linux root), with the tests' stand-in lister
// on wine's PATH, in the build's own wine prefix, standard input on
// /dev/null and standard output kept, or on a console of its own in tmux.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "common/files.h"

namespace rostrum::windows_tests {

struct WineRun {
    std::string program = ROSTRUM_EXE;
    // The program's arguments, from which wine makes its command line.
    std::vector<std::string> arguments = {"mud_flats_bbs"};
    // Or exactly this command tail (code page 437 bytes) after the
    // program's name, given through the tests' runner.
    bool exact_tail = false;
    std::string tail;
    // The program's "ComSpec" entry through the runner: empty for wine's
    // own, "-" for none.
    std::string comspec;
    std::vector<std::string> environment;  // NAME=value entries beside the board's
    bool unprivileged = false;             // run by "nobody" in that user's own prefix
    std::string name;                      // keeps this run's output apart
};

struct Result {
    int status = -1;
    std::string output;
    std::string errors;
};

// What a run on a console showed: the window's rows and the cursor.
struct Screen {
    int status = -1;
    std::vector<std::string> rows;  // UTF-8, trailing blanks cut
    std::string cursor;             // "cursor COLUMN,ROW visible V size S"
    bool ended_early = false;       // the program ended before the last keys came
    int input_left = -1;            // events left in the console input after it
};

// The terminal of a console run, for a test that types on it as a person
// would while the program runs.
class Terminal {
public:
    Terminal(std::string socket, std::string status_file)
        : socket_(std::move(socket)), status_file_(std::move(status_file)) {}
    // What the terminal shows now.
    std::string capture() const;
    // Waits until it shows the text; false when the run ended first or the
    // tests' patience passed (a failure of the test, saying so).
    bool wait_for(const std::string& text) const;
    void send_keys(const std::string& keys) const;  // tmux's key names
    bool run_ended() const;

private:
    std::string socket_;
    std::string status_file_;
};

class WineBoard {
public:
    WineBoard();
    ~WineBoard();
    WineBoard(const WineBoard&) = delete;
    WineBoard& operator=(const WineBoard&) = delete;

    const std::string& directory() const { return directory_; }
    const std::string& root() const { return root_; }
    // The name wine's programs know a Linux path by.
    static std::string windows_path(const std::string& path);

    // The stand-in lister writes exactly these bytes; a board without one
    // writes nothing.
    void lister_writes(const std::string& listing);
    // The lister of the runs started from now on, once started, waits
    // until it is let go: by the test, or by the runner's "lister:KEYS".
    void lister_holds(bool holds = true);
    void let_lister_go() const;
    // The command line the lister was started with, once it has run.
    std::string lister_command_line() const;
    // The console's cursor as the lister found it: "visible V size S".
    std::string lister_cursor() const;

    void write(const std::string& name, const std::string& content) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    std::vector<std::string> names() const;

    // Each run is a session of its own, which the board ends, with whatever
    // is left of it (a held lister, its interpreter), before it goes.
    Result run(const WineRun& run = {}) const;
    // The same in two halves, for a test that acts while the program runs.
    pid_t start(const WineRun& run) const;
    Result wait(pid_t child, const WineRun& run) const;

    // On a console: wine in a tmux session of its own (80 by 25), the
    // program started by the runner with these options (-k MS:KEYS ...).
    Screen run_on_console(const std::vector<std::string>& runner_options,
                          const WineRun& run = {},
                          const std::function<void(const Terminal&)>& meanwhile = {}) const;

private:
    std::vector<std::string> environment_for(const WineRun& run) const;

    std::string root_;
    std::string directory_;
    std::vector<std::string> lister_environment_;
};

// A program started in the directory with no controlling terminal,
// standard input on /dev/null, its output and errors kept in these files.
pid_t start_in(const std::string& directory, const std::vector<std::string>& command,
               const std::vector<std::string>& environment, const std::string& output,
               const std::string& errors);
// Waits for it to end: its status (128 + the signal that ended it) and
// what the files hold. A run that has not ended within the tests'
// patience is a failure of the test, saying so: it is ended (status -1),
// and the test's later runs are not started.
Result wait_for_end(pid_t child, const std::string& output, const std::string& errors);

// The Linux processes of wine's programs whose current directory is this
// one: a run's own, started by the test.
std::vector<pid_t> processes_in(const std::string& directory);
// Whether the process has ended: gone, or a zombie not yet reaped.
bool ended(pid_t process);

// The report line without its call site, which differs from build to
// build, nor the CR LF before it.
std::string report_line(const std::string& message);
using test_files::fixture;
// Code page 437 bytes as UTF-8.
std::string utf8_from_cp437(const std::string& bytes);
// Running as root: the tests of refusals run as "nobody", in a prefix of
// that user's own, which is made only where that user can reach the build.
bool running_as_root();
bool has_prefix_for_nobody();

}  // namespace rostrum::windows_tests
