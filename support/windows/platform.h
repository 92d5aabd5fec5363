// The platform on Windows: plain Win32, no C runtime stdio.
//
// The folder's files share what is declared here. No system header is
// included, so that the mapping of the system's error values can be built
// and tested anywhere.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/platform.h"

namespace rostrum {

class WindowsPlatform final : public Platform {
public:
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
};

// How Windows' last-error values stand for the causes the error table
// tells apart.
Cause cause_of_error(std::uint32_t error);

namespace windows {

// The longest path, in UTF-16 units, the platform hands to the system.
inline constexpr std::size_t longest_path = 1024;

// Names reach the platform as UTF-8 bytes; the system takes UTF-16.
// False for a name that does not fit or is not UTF-8.
bool wide_name(std::string_view name, wchar_t (&out)[longest_path]);

// The cause of the calling thread's last error.
Cause last_cause();

// Standard output is the console (start.cpp).
bool output_is_console();

// The console (console.cpp): opened at start, the cursor shown for the
// lister and hidden after it, put back when the console goes away.
void open_screen();
void show_cursor_for_lister();
void hide_cursor();
void restore_cursor_on_close();

// The attributes the bulletin goes in with, from those of the file it
// replaces: hidden and system as they were, and always archive, so that a
// backup sees the bulletin as changed. (The values are the system's own
// FILE_ATTRIBUTE_HIDDEN, _SYSTEM and _ARCHIVE.)
constexpr std::uint32_t attributes_of_bulletin(std::uint32_t replaced)
{
    constexpr std::uint32_t hidden = 0x02, system = 0x04, archive = 0x20;
    return (replaced & (hidden | system)) | archive;
}

// Files (files.cpp): what an ending console event must remove.
void remove_temporary_on_close();

// How often a rename refused because another program holds one of the
// files for a moment is tried, and how long apart: about a second in all.
inline constexpr int rename_attempts = 10;
inline constexpr std::uint32_t rename_pause_ms = 100;

}  // namespace windows

}  // namespace rostrum
