// The files of ROSTRUM.COM: the listing read, and TOPTEN.TXT replaced by
// the bulletin through a new file beside it and two renames, so that at
// every moment a whole file stands under one of the names.
#include "support/dos/calls.h"

namespace rostrum::dos {

namespace {

// The file that will take TOPTEN.TXT's place, and the name the old file
// stands under for a moment while it does.
struct Replacement {
    bool active = false;
    bool short_of_room = false;  // the drive has less free room than it may need
    bool target_exists = false;
    u16 target_attributes = 0;
    char target[longest_name + 1] = {};
    char new_name[longest_name + 1] = {};
    char aside_name[longest_name + 1] = {};
};

Replacement replacement;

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

// The markers of the names beside the target: a new file, and the old
// file while the new one takes its place.
constexpr char new_marker = 'N';
constexpr char aside_marker = 'O';

// A name beside the target: the same directory and stem, the extension
// made of the marker and a digit. Gives the first one no file has yet. A
// new file found under a name is an unfinished bulletin of a run cut off
// in the middle: it is deleted and its name taken. An old file may be the
// only copy of a listing, and stays.
Cause free_name_beside(const char* target, char marker, char (&out)[longest_name + 1])
{
    // The stem: up to the last dot of the final part of the name, if any.
    std::size_t length = 0;
    std::size_t final_part = 0;
    for (; target[length] != '\0'; ++length)
        if (target[length] == '\\' || target[length] == '/' || target[length] == ':')
            final_part = length + 1;
    std::size_t dot = length;
    for (std::size_t i = final_part; i < length; ++i)
        if (target[i] == '.')
            dot = i;
    if (dot + 4 > longest_name)
        return Cause::other;
    for (std::size_t i = 0; i < dot; ++i)
        out[i] = target[i];
    out[dot] = '.';
    out[dot + 1] = '$';
    out[dot + 2] = marker;
    out[dot + 4] = '\0';
    for (char digit = '0'; digit <= '9'; ++digit) {
        out[dot + 3] = digit;
        CallResult result;
        u16 code = attributes_of(out, result);
        if (result == CallResult::refused && code == 2)
            return Cause::none;
        if (result != CallResult::done)
            return cause_of(result, code);
        if (marker == new_marker) {
            RegisterBlock registers{0x4100, 0, 0, near_address(out)};
            result = call(registers);
            if (result == CallResult::done)
                return Cause::none;
            if (result == CallResult::critical_error)
                return cause_of(result, registers.ax);
        }
    }
    return Cause::too_many_open;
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

void give_up_replacement()
{
    delete_file(replacement.new_name);
    replacement.active = false;
    reset_disk_buffers();
}

// Puts the closed new file in the target's place. Should the second rename
// fail, the old file goes back under its own name.
Cause put_in_place()
{
    Replacement& r = replacement;
    if (!r.target_exists)
        return rename_file(r.new_name, r.target);
    bool hidden = (r.target_attributes & hidden_or_system) != 0;
    Cause cause = hidden ? set_attributes(r.target, 0) : Cause::none;
    if (cause == Cause::none)
        cause = free_name_beside(r.target, aside_marker, r.aside_name);
    if (cause == Cause::none)
        cause = rename_file(r.target, r.aside_name);
    if (cause != Cause::none) {
        if (hidden)
            set_attributes(r.target, r.target_attributes);
        return cause;
    }
    cause = rename_file(r.new_name, r.target);
    if (cause != Cause::none) {
        // Should even that fail, both files stay: the listing under the
        // aside name, the bulletin under the new one.
        if (rename_file(r.aside_name, r.target) != Cause::none)
            r.active = false;
        if (hidden)
            set_attributes(r.target, r.target_attributes);
        return cause;
    }
    // The bulletin is in place: a failure from here on is reported, but
    // there is no replacement left to give up.
    r.active = false;
    cause = delete_file(r.aside_name);
    Cause kept = r.target_attributes != new_file_attributes
                     ? set_attributes(r.target, r.target_attributes)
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

void give_up_any_replacement()
{
    if (replacement.active)
        give_up_replacement();
}

// MS-DOS runs one program at a time: there is no other run to lock out.
Cause DosPlatform::lock_directory_of(std::string_view)
{
    return Cause::other;
}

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

Cause DosPlatform::create_replacement(std::string_view name, FileHandle& handle)
{
    Replacement& r = replacement;
    if (!copy_name(name, r.target))
        return Cause::path_not_found;
    CallResult result;
    u16 attributes = attributes_of(r.target, result);
    r.target_exists = result == CallResult::done;
    r.target_attributes = (attributes & kept_attributes) | new_file_attributes;
    if (result != CallResult::done && !(result == CallResult::refused && attributes == 2))
        return cause_of(result, attributes);
    // Asked before the new file takes a directory entry; told at the first
    // write, as a full disk is.
    r.short_of_room = short_of_room(r.target, largest_replacement_);
    Cause cause = free_name_beside(r.target, new_marker, r.new_name);
    if (cause == Cause::none)
        cause = create_new_file(r.new_name, handle);
    if (cause == Cause::none)
        r.active = true;
    return cause;
}

Cause DosPlatform::write(FileHandle handle, std::span<const char> bytes, std::size_t& stored)
{
    if (replacement.active && replacement.short_of_room)
        return Cause::no_room;
    RegisterBlock registers{0x4000, static_cast<u16>(handle), static_cast<u16>(bytes.size()),
                            near_address(bytes.data())};
    Cause cause = file_call(registers);
    if (cause == Cause::none)
        stored = registers.ax;
    return cause;
}

Cause DosPlatform::commit_replacement(FileHandle handle)
{
    // Committed where the system can, then closed, which writes the last
    // buffers and the directory entry: the file is whole on the disk
    // before any rename.
    Cause cause = commit_file(handle);
    Cause closed = close(handle);
    if (cause == Cause::none)
        cause = closed;
    if (cause == Cause::none)
        cause = put_in_place();
    if (cause == Cause::none) {
        replacement.active = false;
        return write_disk_buffers();
    }
    // Whatever the failure left on the disk goes there too, but it is the
    // failure that is reported.
    if (replacement.active)
        give_up_replacement();
    else
        reset_disk_buffers();
    return cause;
}

void DosPlatform::discard_replacement(FileHandle handle)
{
    close(handle);
    give_up_any_replacement();
}

}  // namespace rostrum::dos
