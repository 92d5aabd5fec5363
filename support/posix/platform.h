// The platform on Linux and other POSIX systems, and what its files share:
// the record the signal handler reads to put things right, the screen's
// sequences, the signals the run changes, and small helpers.
#pragma once

#include <climits>
#include <csignal>
#include <cstddef>
#include <iterator>
#include <span>
#include <string_view>
#include <sys/types.h>
#include <termios.h>

#include "support/platform.h"
#include "support/posix/screen_sequences.h"

namespace rostrum {

class PosixPlatform final : public Platform {
public:
    PosixPlatform(int argc, char** argv);

    StartUp start_up() override;
    ConsoleFlags console_flags() override;
    std::string_view command_tail() override;
    bool environment_entry(std::size_t index, std::string_view& entry) override;
    std::string_view default_interpreter() override;
    StartResult run_interpreter(std::string_view path, std::span<const char> record,
                                FileHandle errors) override;

    void clear_screen() override;
    void write_console_line(std::string_view text) override;
    void restore_cursor() override;
    void write_error_output(std::string_view bytes) override;

    Cause lock_directory_of(std::string_view name) override;
    void release_lock() override;
    Cause open_for_reading(std::string_view name, FileHandle& handle) override;
    Cause read(FileHandle handle, std::span<char> into, std::size_t& got) override;
    Cause close(FileHandle handle) override;
    Cause check_writable(std::string_view name) override;
    Cause write(FileHandle handle, std::span<const char> bytes, std::size_t& stored) override;
    Cause flush(FileHandle handle) override;
    Cause create_temporary(std::string_view beside, std::string_view name,
                           FileHandle& handle) override;
    Cause take_attributes(FileHandle handle) override;
    Cause open_temporary(FileHandle& handle) override;
    Cause rename_temporary() override;
    void remove_temporary() override;
    void list_directory_of(std::string_view beside, std::string_view pattern,
                           EntryVisitor visit) override;
    Cause remove_beside(std::string_view beside, std::string_view name) override;

    void write_report(std::string_view bytes) override;
    void wait_for_key() override;
    CallSite call_site_of(const void* return_address) override;

    [[noreturn]] void exit_process(int status) override;

private:
    bool output_is_terminal();

    char command_tail_[126];
    std::size_t command_tail_length_ = 0;
    std::size_t environment_size_ = 0;
    int output_is_terminal_ = -1;  // not yet asked
    bool input_is_terminal_ = false;
    bool error_is_terminal_ = false;
};

// How a POSIX system's failure answers stand for the causes the error
// table tells apart.
Cause cause_of_errno(int error);

namespace posix {

// What the signal handler needs to put right before the program dies:
// plain data, read there without locks.
struct Cleanup {
    volatile sig_atomic_t screen_fd = -1;
    volatile sig_atomic_t cursor_hidden = 0;
    volatile sig_atomic_t terminal_altered = 0;
    volatile sig_atomic_t temporary_active = 0;
    struct termios saved_terminal;
    char temporary_path[PATH_MAX];
};

extern Cleanup cleanup;

// From the terminal's own entry, looked up at start.
extern ScreenSequences screen;

// The program's own process, as opposed to the child of vfork before it
// has become the interpreter.
extern volatile pid_t own_process;

// The signals the run ignores: Ctrl-C and Ctrl-\ do not end it, a file
// size limit is a full disk rather than the end of the process, and output
// to a pipe whose reader has gone is lost rather than fatal.
inline constexpr int ignored_signals[] = {SIGINT, SIGQUIT, SIGXFSZ, SIGPIPE};

// The signals whose default is to end the process: the run removes its
// temporary file and restores the terminal first, then dies of the signal.
inline constexpr int ending_signals[] = {SIGTERM,   SIGHUP,  SIGALRM, SIGUSR1, SIGUSR2,  SIGXCPU,
                                         SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT};

// The dispositions the program found at start, the ignored signals first
// and then the ending ones, in the order above; handed to the interpreter.
extern struct sigaction
    found_dispositions[std::size(ignored_signals) + std::size(ending_signals)];

// Holds off the ending signals while a step and the cleanup record must
// change together: a signal that comes meanwhile takes effect afterwards.
class EndingSignalsHeld {
public:
    EndingSignalsHeld();
    ~EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

private:
    sigset_t saved_;
};

// Writes all of the bytes, again after an interruption; 0 or the errno.
int write_all(int fd, const char* bytes, std::size_t length, std::size_t& stored);

// Writes the sequence to the screen, if there is one.
void write_screen(const Sequence& sequence);

// The name as a C string; false when it does not fit or holds a NUL.
bool copy_name(std::string_view name, char (&out)[PATH_MAX]);

// The cursor around the lister: shown for it, whatever the program found
// at start, and hidden again afterwards.
void show_cursor_for_lister();
void hide_cursor();

// Puts back the terminal settings the key wait changed.
void restore_terminal();

}  // namespace posix

}  // namespace rostrum
