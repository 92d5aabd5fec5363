// The files of ROSTRUM.COM: the listing read, the run's temporary file
// beside the file it serves, put in TOPTEN.TXT's place by two renames, so
// that at every moment a whole file stands under one of the names, and the
// directory's listing.
#include "support/dos/calls.h"
#include "support/paths.h"
#include "support/temporary_files.h"

namespace rostrum::dos {

namespace {

// The temporary file, the file it is made beside and will take the place
// of, and the name that file stands under for a moment while it does.
struct Temporary {
    bool active = false;
    bool short_of_room = false;  // the drive has less free room than the bulletin may need
    bool target_exists = false;
    char digit = 0;  // of its name's
    u16 target_attributes = 0;
    char target[longest_name + 1] = {};
    char path[longest_name + 1] = {};
    char aside[longest_name + 1] = {};
};

Temporary temporary;

u16 extended_error()
{
    RegisterBlock registers{0x5900};
    call(registers);
    return registers.ax;
}

// After a write-protected medium, or once a failed replacement is gone,
// the system's disk buffers are reset; a critical error during the reset
// is answered "ignore".
void reset_disk_buffers()
{
    critical_error_busy = 1;
    call(0x0D00);
    critical_error_busy = 0;
}

// The cause of a failed call; done gives Cause::none.
Cause cause_of(CallResult result, u16 code)
{
    if (result == CallResult::done)
        return Cause::none;
    bool known = extended_error_known();
    u16 extended = known ? extended_error() : 0;
    if (result == CallResult::refused)
        return cause_of_refusal(code, extended, known);
    if ((code & 0xFF) == 0)
        reset_disk_buffers();
    return cause_of_critical_error(code, extended, known);
}

Cause file_call(RegisterBlock& registers)
{
    CallResult result = call(registers);
    return cause_of(result, registers.ax);
}

// Once the bulletin is in place: a write-behind cache holds it, and the
// directory entries of the renames, until its buffers go to the disk.
Cause write_disk_buffers()
{
    RegisterBlock registers{0x0D00};
    return file_call(registers);
}

// The new file's data and directory entry to the disk before it is
// closed and renamed (function 68h, MS-DOS 3.30 and later). A system that
// does not know the function has nothing to commit.
Cause commit_file(FileHandle handle)
{
    constexpr u16 unknown_function = 0x01;
    if (!files_can_be_committed())
        return Cause::none;
    RegisterBlock registers{0x6800, static_cast<u16>(handle)};
    CallResult result = call(registers);
    if (result == CallResult::refused && registers.ax == unknown_function)
        return Cause::none;
    return cause_of(result, registers.ax);
}

// Whether the target's drive has fewer free clusters than a file of this
// size needs. A disk with no free cluster may take writes and store
// nothing: the bulletin would be lost, and the listing with it. A drive
// that cannot tell is given the benefit of the doubt.
bool short_of_room(const char* target, std::size_t bytes)
{
    u8 drive = 0;  // the current one
    if (target[0] != '\0' && target[1] == ':')
        drive = static_cast<u8>((target[0] | 0x20) - 'a' + 1);  // A: or a: is 1
    // After a critical error the answer is the handler's, not the drive's;
    // the next call meets the trouble again and reports it.
    RegisterBlock registers{0x3600, 0, 0, drive};
    if (call(registers) != CallResult::done || registers.ax == 0xFFFF)
        return false;
    std::uint32_t cluster_bytes = static_cast<std::uint32_t>(registers.ax) * registers.cx;
    if (cluster_bytes == 0)
        return false;
    std::uint32_t clusters = (static_cast<std::uint32_t>(bytes) + cluster_bytes - 1) / cluster_bytes;
    return registers.bx < clusters;
}

u16 attributes_of(const char* name, CallResult& result)
{
    RegisterBlock registers{0x4300, 0, 0, near_address(name)};
    result = call(registers);
    return result == CallResult::done ? registers.cx : registers.ax;
}

Cause set_attributes(const char* name, u16 attributes)
{
    RegisterBlock registers{0x4301, 0, attributes, near_address(name)};
    return file_call(registers);
}

Cause rename_file(const char* from, const char* to)
{
    RegisterBlock registers{0x5600, 0, 0, near_address(from), 0, near_address(to)};
    return file_call(registers);
}

Cause delete_file(const char* name)
{
    RegisterBlock registers{0x4100, 0, 0, near_address(name)};
    return file_call(registers);
}

// The attributes a bulletin keeps from the file it replaces: read-only,
// hidden, system. It always has the archive attribute, which tells backup
// programs that the file is new.
constexpr u16 kept_attributes = 0x07;
constexpr u16 hidden_or_system = 0x06;
constexpr u16 new_file_attributes = 0x20;  // archive

// Another file in the directory of `path`; false when the name is too long.
bool name_beside(const char* path, std::string_view name, char (&out)[longest_name + 1])
{
    using namespace std::string_view_literals;
    std::size_t length = directory_length(std::string_view{path}, "\\/:"sv);
    if (length + name.size() > longest_name)
        return false;
    for (std::size_t i = 0; i < length; ++i)
        out[i] = path[i];
    for (std::size_t i = 0; i < name.size(); ++i)
        out[length + i] = name[i];
    out[length + name.size()] = '\0';
    return true;
}

// The old file goes aside under the first free name of the temporary
// files' rule other than the new file's: MS-DOS renames no file to a name
// that is taken.
Cause set_aside()
{
    Temporary& t = temporary;
    char name[temporary_pattern.size()];
    temporary_pattern.copy(name, sizeof name);
    Cause cause = Cause::access_denied;
    for (char digit = '0'; digit <= '9' && cause == Cause::access_denied; ++digit) {
        if (digit == t.digit)
            continue;
        name[temporary_digit] = digit;
        if (!name_beside(t.target, {name, sizeof name}, t.aside))
            return Cause::path_not_found;
        cause = rename_file(t.target, t.aside);
    }
    return cause;
}

Cause create_new_file(const char* name, FileHandle& handle)
{
    // Create-new (5Bh, MS-DOS 3.0 and later) refuses to replace a file that
    // appeared meanwhile; on MS-DOS 2 the name was just found free.
    RegisterBlock registers{static_cast<u16>(extended_error_known() ? 0x5B00 : 0x3C00), 0,
                            new_file_attributes, near_address(name)};
    Cause cause = file_call(registers);
    if (cause == Cause::none)
        handle = registers.ax;
    // The name was free, so a refused access can only mean a full directory.
    if (cause == Cause::access_denied)
        cause = Cause::no_room;
    return cause;
}

// Puts the closed new file in the target's place. Should the second rename
// fail, the old file goes back under its own name. The attributes go on
// last: MS-DOS renames no hidden or system file.
Cause put_in_place()
{
    Temporary& t = temporary;
    if (!t.target_exists) {
        Cause cause = rename_file(t.path, t.target);
        t.active = cause != Cause::none;
        return cause;
    }
    bool hidden = (t.target_attributes & hidden_or_system) != 0;
    Cause cause = hidden ? set_attributes(t.target, 0) : Cause::none;
    if (cause == Cause::none)
        cause = set_aside();
    if (cause != Cause::none) {
        if (hidden)
            set_attributes(t.target, t.target_attributes);
        return cause;
    }
    cause = rename_file(t.path, t.target);
    if (cause != Cause::none) {
        // Should even that fail, both files stay: the listing under the
        // aside name, the bulletin under the new one.
        if (rename_file(t.aside, t.target) != Cause::none)
            t.active = false;
        if (hidden)
            set_attributes(t.target, t.target_attributes);
        return cause;
    }
    // The bulletin is in place: a failure from here on is reported, but
    // there is no temporary file left to remove.
    t.active = false;
    cause = delete_file(t.aside);
    Cause kept = t.target_attributes != new_file_attributes
                     ? set_attributes(t.target, t.target_attributes)
                     : Cause::none;
    return cause != Cause::none ? cause : kept;
}

}  // namespace

bool copy_name(std::string_view name, char (&out)[longest_name + 1])
{
    if (name.size() > longest_name)
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\0')
            return false;
        out[i] = name[i];
    }
    out[name.size()] = '\0';
    return true;
}

// MS-DOS runs one program at a time: the directory is always the run's
// own, and what an earlier run left there is its to remove.
Cause DosPlatform::lock_directory_of(std::string_view)
{
    return Cause::none;
}

void DosPlatform::release_lock() {}

Cause DosPlatform::open_for_reading(std::string_view name, FileHandle& handle)
{
    char path[longest_name + 1];
    if (!copy_name(name, path))
        return Cause::path_not_found;
    RegisterBlock registers{0x3D00, 0, 0, near_address(path)};
    Cause cause = file_call(registers);
    if (cause == Cause::none)
        handle = registers.ax;
    return cause;
}

Cause DosPlatform::read(FileHandle handle, std::span<char> into, std::size_t& got)
{
    RegisterBlock registers{0x3F00, static_cast<u16>(handle), static_cast<u16>(into.size()),
                            near_address(into.data())};
    Cause cause = file_call(registers);
    if (cause == Cause::none)
        got = registers.ax;
    return cause;
}

Cause DosPlatform::close(FileHandle handle)
{
    RegisterBlock registers{0x3E00, static_cast<u16>(handle)};
    CallResult result = call(registers);
    Cause cause = cause_of(result, registers.ax);
    // A close the critical-error handler cut short left the handle open:
    // it is closed once more, a critical error then answered "ignore", so
    // that the system frees it before anything else is done to the file.
    if (result == CallResult::critical_error) {
        critical_error_busy = 1;
        call(registers = RegisterBlock{0x3E00, static_cast<u16>(handle)});
        critical_error_busy = 0;
    }
    return cause;
}

Cause DosPlatform::check_writable(std::string_view name)
{
    char path[longest_name + 1];
    if (!copy_name(name, path))
        return Cause::path_not_found;
    RegisterBlock registers{0x3D01, 0, 0, near_address(path)};
    Cause cause = file_call(registers);
    if (cause == Cause::none)
        cause = close(registers.ax);
    return cause;
}

Cause DosPlatform::create_temporary(std::string_view beside, std::string_view name,
                                    FileHandle& handle)
{
    Temporary& t = temporary;
    t.active = false;
    t.short_of_room = false;
    if (!copy_name(beside, t.target) || !name_beside(t.target, name, t.path))
        return Cause::path_not_found;
    t.digit = name.size() > temporary_digit ? name[temporary_digit] : '\0';
    CallResult result;
    u16 code = attributes_of(t.path, result);
    if (result == CallResult::done)
        return Cause::exists;
    if (!(result == CallResult::refused && code == 2))
        return cause_of(result, code);
    Cause cause = create_new_file(t.path, handle);
    t.active = cause == Cause::none;
    return cause;
}

// The file's attributes are noted for after the renames, and the drive's
// free room asked before the first byte is written; a drive short of it is
// told at the first write, as a full disk is.
Cause DosPlatform::take_attributes(FileHandle)
{
    Temporary& t = temporary;
    CallResult result;
    u16 attributes = attributes_of(t.target, result);
    t.target_exists = result == CallResult::done;
    t.target_attributes = (attributes & kept_attributes) | new_file_attributes;
    if (result != CallResult::done && !(result == CallResult::refused && attributes == 2))
        return cause_of(result, attributes);
    t.short_of_room = short_of_room(t.target, largest_replacement_);
    return Cause::none;
}

Cause DosPlatform::open_temporary(FileHandle& handle)
{
    RegisterBlock registers{0x3D00, 0, 0, near_address(temporary.path)};
    Cause cause = file_call(registers);
    if (cause == Cause::none)
        handle = registers.ax;
    return cause;
}

Cause DosPlatform::write(FileHandle handle, std::span<const char> bytes, std::size_t& stored)
{
    if (temporary.active && temporary.short_of_room)
        return Cause::no_room;
    RegisterBlock registers{0x4000, static_cast<u16>(handle), static_cast<u16>(bytes.size()),
                            near_address(bytes.data())};
    Cause cause = file_call(registers);
    if (cause == Cause::none)
        stored = registers.ax;
    return cause;
}

// Committed where the system can before it is closed, which writes the
// last buffers and the directory entry: the file is whole on the disk
// before any rename.
Cause DosPlatform::flush(FileHandle handle)
{
    return commit_file(handle);
}

Cause DosPlatform::rename_temporary()
{
    Cause cause = put_in_place();
    return cause != Cause::none ? cause : write_disk_buffers();
}

// Whatever the failure left on the disk goes there too.
void DosPlatform::remove_temporary()
{
    if (temporary.active)
        delete_file(temporary.path);
    temporary.active = false;
    reset_disk_buffers();
}

// Found through the default disk transfer area, the second half of the
// program's prefix (the command tail was copied from there at the start).
void DosPlatform::list_directory_of(std::string_view beside, std::string_view pattern,
                                    EntryVisitor visit)
{
    char search[longest_name + 1];
    if (!copy_name(beside, search) || !name_beside(search, pattern, search))
        return;
    constexpr u16 hidden_and_system = 0x06;
    const char* found = reinterpret_cast<const char*>(0x80 + 0x1E);
    RegisterBlock registers{0x4E00, 0, hidden_and_system, near_address(search)};
    while (call(registers) == CallResult::done) {
        std::size_t length = 0;
        while (length < 13 && found[length] != '\0')
            ++length;
        visit({found, length}, true);
        registers = RegisterBlock{0x4F00};
    }
}

Cause DosPlatform::remove_beside(std::string_view beside, std::string_view name)
{
    char path[longest_name + 1];
    if (!copy_name(beside, path) || !name_beside(path, name, path))
        return Cause::path_not_found;
    return delete_file(path);
}

}  // namespace rostrum::dos
