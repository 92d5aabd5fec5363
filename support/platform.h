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
    exists,             // a file to be made new already has the name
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
    bool error_is_console = false;
};

// Where the program's own code called the service that failed, as the
// fatal error report prints it: two 16-bit halves.
struct CallSite {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;
};

using FileHandle = int;
inline constexpr FileHandle no_file = -1;

// A directory entry as a listing gives it; `regular` when it is a regular
// file itself, not a link, a directory or a device.
using EntryVisitor = void (*)(std::string_view name, bool regular);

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
    // Its standard error goes to the open file `errors`, or, for no_file
    // (or where the system will not hand the file over), where the
    // program's own goes. The cursor is shown for that time and hidden
    // again afterwards.
    virtual StartResult run_interpreter(std::string_view path, std::span<const char> record,
                                        FileHandle errors) = 0;

    // The screen and the console.
    virtual void clear_screen() = 0;
    virtual void write_console_line(std::string_view text) = 0;
    virtual void restore_cursor() = 0;
    // Standard error, as it stands (the core writes to it only when it is
    // the console).
    virtual void write_error_output(std::string_view bytes) = 0;

    // One run at a time: holds an exclusive lock on the directory that holds
    // the named file until release_lock or the end of the process.
    // Cause::sharing_violation when another process holds it; any other
    // cause means the file system cannot lock it, and the run goes on
    // without the lock.
    virtual Cause lock_directory_of(std::string_view name) = 0;
    virtual void release_lock() = 0;

    // Files. Only a regular file is read or replaced: any other kind of file
    // (a device, a pipe, a directory) is refused as Cause::access_denied.
    // A file opened for reading is read from its start in blocks.
    virtual Cause open_for_reading(std::string_view name, FileHandle& handle) = 0;
    virtual Cause read(FileHandle handle, std::span<char> into, std::size_t& got) = 0;
    virtual Cause close(FileHandle handle) = 0;

    // Whether the file may be replaced: it is only checked for being
    // writable. A missing file is Cause::file_not_found, and no failure.
    virtual Cause check_writable(std::string_view name) = 0;
    virtual Cause write(FileHandle handle, std::span<const char> bytes,
                        std::size_t& stored) = 0;
    // Writes what the system holds of the file out to the medium.
    virtual Cause flush(FileHandle handle) = 0;

    // The run's temporary file, under the name the core gives it
    // (support/temporary_files.h), made new and open for writing in the
    // directory of the file that `beside` names, once links are followed
    // where the system has them: Cause::exists when the name is taken. From
    // then until it is renamed or removed the platform knows it, and removes
    // it should the run be ended from outside (a signal, the console
    // closed). There is one at a time.
    virtual Cause create_temporary(std::string_view beside, std::string_view name,
                                   FileHandle& handle) = 0;
    // It takes what the file it was made beside keeps besides its bytes
    // (owner, group and permission bits; attributes), where the system lets
    // it do so before the rename.
    virtual Cause take_attributes(FileHandle handle) = 0;
    // Opened again, for reading from its start.
    virtual Cause open_temporary(FileHandle& handle) = 0;
    // Closed: renamed over the file it was made beside, in one step where
    // the system can, so that the file then holds it whole.
    virtual Cause rename_temporary() = 0;
    virtual void remove_temporary() = 0;

    // The directory that holds the name `beside` (a link there is not
    // followed): its entries that match the pattern, where ? stands for any
    // one character (a system may give others too); and one of them
    // removed, a link itself and never what it points to.
    virtual void list_directory_of(std::string_view beside, std::string_view pattern,
                                   EntryVisitor visit) = 0;
    virtual Cause remove_beside(std::string_view beside, std::string_view name) = 0;

    // The fatal error report and the key wait after it.
    virtual void write_report(std::string_view bytes) = 0;
    virtual void wait_for_key() = 0;
    virtual CallSite call_site_of(const void* return_address) = 0;

    [[noreturn]] virtual void exit_process(int status) = 0;

protected:
    ~Platform() = default;
};

}  // namespace rostrum
