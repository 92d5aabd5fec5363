// The operations the run needs from the system, and nothing more.
//
// The portable core reaches the system only through this interface: one
// implementation per platform lives in its own folder below support/, and
// the tests substitute a fake one that can fail any call with any cause.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace rostrum {

// Why the system refused a file operation, in the terms the error table
// distinguishes. Each platform sorts its own failure answers into these.
enum class Cause : std::uint8_t {
    none,               // the call succeeded
    file_not_found,     // the file does not exist
    path_not_found,     // a directory on the path does not exist
    access_denied,      // may not be opened, read or written this way
    sharing_violation,  // another process holds the file or a lock on it
    write_protected,    // the medium may not be written
    no_room,            // the medium or the directory is full
    too_many_open,      // no free file handle
    no_memory,          // no memory for the operation
    not_ready,          // the drive is not ready (no medium)
    unknown_unit,       // the drive or device does not exist
    unknown_media,      // the medium's format is not recognised
    write_fault,        // the drive reports a write fault
    device_error,       // any other hardware failure
    other,              // any other refusal
};

// How starting the command interpreter went.
enum class StartResult : std::uint8_t {
    ran,              // it ran and has ended (its own result is not looked at)
    no_memory,        // it could not be loaded for lack of memory
    refused,          // it could not be started for any other reason
    arena_damaged,    // the system's memory records were found damaged
    memory_refused,   // memory could not be handed back for another reason
    memory_lost,      // the memory given up could not be taken back at all
};

// How the program's start-up went.
enum class StartUp : std::uint8_t {
    ready,
    system_too_old,
    no_memory,
};

struct ConsoleFlags {
    bool output_is_console = false;
    bool input_is_console = false;
};

// Where the program's own code called the service that failed, as the
// fatal error report prints it: two 16-bit halves.
struct CallSite {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;
};

using FileHandle = int;

class Platform {
public:
    // Start-up and the program's inputs.
    virtual StartUp start_up() = 0;
    virtual ConsoleFlags console_flags() = 0;
    virtual std::string_view command_tail() = 0;
    // The environment's entries ("NAME=value") in order; false past the last.
    virtual bool environment_entry(std::size_t index, std::string_view& entry) = 0;
    virtual std::string_view default_interpreter() = 0;

    // Runs the command interpreter with the given command tail record
    // (count byte, switch, command line, CR) and waits until it has ended.
    // The cursor is shown for that time and hidden again afterwards.
    virtual StartResult run_interpreter(std::string_view path,
                                        std::span<const char> record) = 0;

    // The screen and the console.
    virtual void clear_screen() = 0;
    virtual void write_console_line(std::string_view text) = 0;
    virtual void restore_cursor() = 0;

    // One run at a time: holds an exclusive lock on the directory that holds
    // the named file until the process ends, or until the key wait after a
    // report, which changes nothing more. Cause::sharing_violation when
    // another process holds it; any other cause means the file system cannot
    // lock it, and the run goes on without the lock.
    virtual Cause lock_directory_of(std::string_view name) = 0;

    // Files. Only a regular file is read or replaced: any other kind of file
    // (a device, a pipe, a directory) is refused as Cause::access_denied.
    // A file opened for reading is read from its start in blocks.
    virtual Cause open_for_reading(std::string_view name, FileHandle& handle) = 0;
    virtual Cause read(FileHandle handle, std::span<char> into, std::size_t& got) = 0;
    virtual Cause close(FileHandle handle) = 0;

    // Replacing a file: the existing file, if any, is only checked for being
    // writable; the new content goes to a replacement that takes the file's
    // place on commit, whole, or is discarded, leaving the file as it was.
    // A missing file is reported as Cause::file_not_found and is no failure.
    virtual Cause check_writable(std::string_view name) = 0;
    virtual Cause create_replacement(std::string_view name, FileHandle& handle) = 0;
    virtual Cause write(FileHandle handle, std::span<const char> bytes,
                        std::size_t& stored) = 0;
    // Flushes the replacement to the medium, closes it and puts it in
    // place. On failure the replacement is gone and the file is unchanged.
    virtual Cause commit_replacement(FileHandle handle) = 0;
    virtual void discard_replacement(FileHandle handle) = 0;

    // The fatal error report and the key wait after it. The key wait first
    // gives up the directory's lock: the report is out and the replacement
    // gone by then, and a later run must not wait for someone's key.
    virtual void write_report(std::string_view bytes) = 0;
    virtual void wait_for_key() = 0;
    virtual CallSite call_site_of(const void* return_address) = 0;

    [[noreturn]] virtual void exit_process(int status) = 0;

protected:
    ~Platform() = default;
};

}  // namespace rostrum
