// An in-memory platform for the core's tests: a simulated directory, a
// recorded console, and any call made to fail with any cause.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/platform.h"

namespace rostrum::testing {

// Thrown by exit_process so that a test gets control back after the run.
struct ProcessExit {
    int status;
};

class FakePlatform final : public Platform {
public:
    // The simulated current directory: file name to content; the names that
    // are no regular file (a link, a directory).
    std::map<std::string, std::string> files;
    std::set<std::string> not_regular;
    std::string tail;
    std::vector<std::string> environment;
    StartUp start = StartUp::ready;
    ConsoleFlags flags;
    StartResult interpreter_result = StartResult::ran;
    // Another run holds the lock on the board's directory.
    bool locked_elsewhere = false;
    // What the interpreter does when it runs (the lister's work), and what
    // it writes to its standard error.
    std::function<void(FakePlatform&)> lister;
    std::string lister_complaint;

    // Fails the given occurrence (counted from 1) of a named call, or the
    // nth fallible call of any name; a write may store `stored` bytes.
    struct Failure {
        std::string call;  // empty: any fallible call
        int occurrence;
        Cause cause;
        std::size_t stored = 0;
    };
    std::vector<Failure> failures;
    void fail(std::string call, int occurrence, Cause cause, std::size_t stored = 0)
    {
        failures.push_back({std::move(call), occurrence, cause, stored});
    }

    // What the run did.
    std::vector<std::string> calls;   // every platform call by name, in order
    std::string output;               // standard output: banner and reports
    std::string errors;               // standard error, the interpreter's too
    // Everything shown, in order: standard output, standard error, and
    // "<clear>" for the clear.
    std::string shown;
    std::string screen;               // what was drawn: "clear", "show", "hide"
    std::string interpreter;          // the path the interpreter was run from
    std::string record;               // the command tail record handed to it
    std::string locked;               // the name whose directory was locked
    bool lock_held = false;
    std::vector<std::size_t> writes;  // the size of each write
    int keys_waited = 0;
    // The return address each report's call site was taken from, in order.
    std::vector<const void*> call_site_addresses;
    int fallible_calls = 0;
    std::optional<int> exit_status;

    // Runs the program over this platform; true when it ended.
    void run_program();
    // The error number in the last full report, 0 when there was none.
    int reported_error() const;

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
    struct Open {
        std::string name;
        std::size_t position = 0;
    };
    std::map<FileHandle, Open> open_;
    // The run's temporary file and the file it was made beside, while there is one.
    std::string temporary_;
    std::string beside_;
    FileHandle next_handle_ = 3;
    std::map<std::string, int> occurrences_;

    // Counts the call; the failure planned for it, if any.
    const Failure* planned(const std::string& call);
};

// The caller listing a lister writes: four header lines and ten entry
// lines, each CR LF.
std::string sample_listing();

}  // namespace rostrum::testing
