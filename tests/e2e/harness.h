// Runs the built program as a black box: in a temporary board directory,
// with a fake lister first on PATH, standard output captured, and no
// controlling terminal unless a test asks for a pseudo-terminal.
#pragma once

#include <string>
#include <sys/types.h>
#include <termios.h>
#include <vector>

#include "cases/listing_cases.h"
#include "common/files.h"
#include "common/waiting.h"

namespace rostrum::e2e {

class Board {
public:
    Board();
    ~Board();
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    // The directory the program runs in, and the folder that holds the
    // fake lister and anything else a test puts on PATH.
    const std::string& directory() const { return directory_; }
    const std::string& bin() const { return bin_; }
    // Where a run's standard output and standard error are kept; runs at
    // the same time keep theirs apart by a name of their own.
    std::string output_path(const std::string& run = "") const { return root_ + "/stdout" + run; }
    std::string errors_path(const std::string& run = "") const { return root_ + "/stderr" + run; }

    // The fake lister: a shell script body run as `topten c10 240`.
    void lister(const std::string& script);
    // Shell commands for a lister that waits, looking every few
    // milliseconds, until the file (a name beside the board directory,
    // such as "../go") is there (or, with "-s", holds something); after the
    // tests' patience it gives up, exit status 3, so that a lister nobody
    // lets go never waits for ever.
    static std::string held_until(const std::string& name, const std::string& test = "-e");
    // A lister that writes exactly these bytes to its standard output.
    void lister_writes(const std::string& listing);

    void write(const std::string& name, const std::string& content, int mode = 0644);
    std::string read(const std::string& name) const;
    // The names in the board directory, or in any directory, sorted.
    std::vector<std::string> names() const { return names_in(directory_); }
    static std::vector<std::string> names_in(const std::string& directory);

private:
    std::string root_;
    std::string directory_;
    std::string bin_;
};

// The path of a file in the board directory.
std::string path_in(const Board& board, const std::string& name);

// A file's owner, group and permission bits.
struct Ownership {
    uid_t owner;
    gid_t group;
    mode_t mode;
};
Ownership ownership_of(const std::string& path);

// A terminal whose terminfo entry the tests compile themselves, with
// sequences no real terminal uses, so that what reaches the screen shows
// where it came from.
inline const std::string test_terminal_type = "rostrum-test";
inline const std::string test_terminal_entry =
    "rostrum-test|terminal of the tests,\n"
    "\tclear=<clear>, sgr0=<normal>, civis=<hide>, cnorm=<show>,\n"
    "rostrum-test-clear-only|terminal of the tests that cannot show a hidden cursor,\n"
    "\tclear=<clear>, civis=<hide>,\n"
    "rostrum-test-padded|terminal of the tests whose sequences ask for padding,\n"
    "\tclear=<clear>$<50>$<19>, sgr0=<normal>$<2*/>, civis=<hide>$<1.5>$<9>, cnorm=<show>$<x>,\n";

struct Options {
    std::string program = ROSTRUM_PROGRAM;
    std::vector<std::string> wrapper;     // a program that runs it, with its arguments
    std::vector<std::string> arguments = {"mud_flats_bbs"};
    std::vector<std::string> environment;  // beside PATH, which leads to the fake lister
    bool unprivileged = false;             // run as an ordinary user even under root
    long file_size_limit = -1;             // RLIMIT_FSIZE in bytes, -1 for none
    bool output_to_gone_reader = false;    // standard output a pipe nobody reads
    std::vector<int> ignored_signals;      // ignored when the program starts, as a job's would be
    std::string run_name;                  // keeps this run's output apart
    std::string input = "/dev/null";       // the file standard input reads, "" for none (closed)
    // TERM on a pseudo-terminal, empty for none; the test terminal's entry
    // is found through TERMINFO.
    std::string terminal_type = test_terminal_type;
};

struct Result {
    int status = -1;  // the exit status, or 128 + the signal that ended it
    std::string output;
    std::string errors;
};

// Each run is a session of its own, which the board ends, with whatever
// is left of it, before it goes.
Result run(const Board& board, const Options& options = {});
// The same in two halves, for a test that acts while the program runs.
pid_t start(const Board& board, const Options& options);
// Waits for the end, for the tests' patience at most: when the run has not
// ended by then, the test fails saying so, the run's processes are ended
// and the status is -1.
Result wait(const Board& board, pid_t child, const Options& options = {});
// The same with a bound of the test's own.
Result wait_at_most(const Board& board, pid_t child, int timeout_ms, const Options& options = {});

// The same for a run whose processes may be stopped, or about to stop, at
// any time (by strace's signal=SIGSTOP): continues them all again and
// again until it has ended.
Result continued_until_ended(const Board& board, pid_t child, int timeout_ms);

// Whether an unprivileged run is possible here: as root, by changing to
// the ordinary user "nobody"; otherwise the tests already run as one.
bool can_run_unprivileged();

// Whether strace is there, for the tests that hold or fail the program's
// system calls with it.
bool have_strace();
// Options that run the program under strace (quiet) with these arguments.
Options traced(const std::vector<std::string>& arguments);

// The program that runs the tests' programs when the machine does not run
// them itself (qemu-user, through binfmt_misc, for another architecture's
// build), empty when they run natively. Such an emulator answers for the
// process it runs in ways a kernel would not, and the few tests that lean
// on those answers skip, naming it.
const std::string& emulator();

// Which of the program's calls of this name, counted from 1, is the first
// whose traced line (descriptors named) holds the text, in a complete run
// under strace: the number to fail or hold with strace's when=. 0 when
// none is.
int call_number(const Board& board, const std::string& call, const std::string& text);

using test_files::eventually;
using test_files::fixture;
using test_files::output_of;
using test_files::patience;
inline constexpr int patience_ms = static_cast<int>(patience.count());

// The bytes the program writes to standard output on a complete run.
using cases::banner_line;

// The output with the call site's digits of each report replaced by
// "SSSS:OOOO", which differ from build to build.
std::string without_address(std::string output);
// The output of a run that ends with a report of this message, as
// without_address gives it: the banner first unless the run ended before it.
std::string expected_output(const std::string& message, bool banner = true);
// The function addr2line names for the call site in the program's report.
std::string function_at_call_site(const std::string& output);


// The program on a pseudo-terminal, which is its controlling terminal:
// standard input and output on it unless a test redirects one of them.
// With not_controlling, they are on it but the program has no controlling
// terminal, as when a service starts it with output on a terminal.
class Terminal {
public:
    // input_closed: no standard input at all; input_nonblocking: the
    // terminal as standard input, opened without blocking.
    enum class Redirect {
        none,
        input_from_null,
        output_to_file,
        not_controlling,
        input_closed,
        input_nonblocking
    };

    Terminal(const Board& board, const Options& options, Redirect redirect = Redirect::none);
    ~Terminal();

    // Waits until what the terminal showed so far holds the text; the test
    // fails, saying what it waited for, when the bound passes first.
    bool wait_for(const std::string& text, int timeout_ms = patience_ms);
    void type(const std::string& keys);
    bool running();
    // Waits for the program to end and reads the rest of the screen; -1,
    // and a failure of the test, when it has not ended within the bound.
    int finish(int timeout_ms = patience_ms);
    termios modes() const;
    // Waits until the program waits for a key: blocked reading the terminal.
    bool wait_for_key_wait(int timeout_ms = patience_ms);
    // How many bytes typed on the terminal no program has read yet.
    int pending_input() const;

    // The terminal's modes before the program started.
    const termios& found() const { return found_; }
    pid_t pid() const { return child_; }

    std::string shown;  // every byte the terminal received

private:
    void read_available(int timeout_ms);
    int master_ = -1;
    int slave_ = -1;  // kept open, for the input queue after the program ends
    pid_t child_ = -1;
    int status_ = -1;
    termios found_{};
};

// The processor time a process has used so far, in clock ticks.
long processor_ticks(pid_t process);

// What the program draws with on the test terminal.
inline const std::string clear_sequence = "<normal><clear>";
inline const std::string show_cursor = "<show>";
inline const std::string hide_cursor = "<hide>";

}  // namespace rostrum::e2e
