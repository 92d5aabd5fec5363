// The platform on MS-DOS 2.10 or later with a PC text screen: ROSTRUM.COM.
//
// start.cpp: the start and the ending; console.cpp: the screen, the report
// and the key wait; files.cpp: the listing, the replacement of the bulletin;
// interpreter.cpp: running the lister; causes.cpp: refusals as causes.
// The system's services themselves are in calls.h and interrupts.S.
#pragma once

#include <cstdint>

#include "support/platform.h"

namespace rostrum::dos {

using u8 = std::uint8_t;
using u16 = std::uint16_t;

class DosPlatform final : public Platform {
public:
    // The most bytes a replacement can hold: a drive with less room is
    // full before the first byte is written.
    constexpr explicit DosPlatform(std::size_t largest_replacement)
        : largest_replacement_{largest_replacement}
    {
    }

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
    std::size_t largest_replacement_;
};

// The divide-error and overflow handlers end here: the run ends through
// the ending, leaving no temporary file behind.
[[noreturn]] void end_after_arithmetic_fault(DosPlatform& platform);

// causes.cpp. A refused call: the error code the call gave and, on MS-DOS
// 3.0 and later, the extended error (function 59h) the system gave after it.
Cause cause_of_refusal(std::uint16_t error_code, std::uint16_t extended_error,
                       bool extended_error_known);
// A critical error: the failure code the system passed to the handler.
Cause cause_of_critical_error(std::uint16_t failure_code, std::uint16_t extended_error,
                              bool extended_error_known);

// start.cpp: what the start found, and the program's hold on the system,
// given up while the lister runs and taken back afterwards.
bool extended_error_known();  // MS-DOS 3.0 or later
bool files_can_be_committed();  // MS-DOS 3.30 or later
ConsoleFlags found_console();
void install_own_handlers();
void restore_found_handlers();
void take_break_setting();     // notes the user's setting, then checking off
void restore_break_setting();  // the user's setting again

// console.cpp: the screen as the start found it, and the cursor around the
// lister's run.
void note_screen();
void show_cursor_for_lister();
void take_screen_back();

// files.cpp: a name as the system takes it: ASCIIZ in the program's segment. False
// when it is too long or holds a NUL.
constexpr u16 longest_name = 127;  // the NUL not counted
bool copy_name(std::string_view name, char (&out)[longest_name + 1]);

}  // namespace rostrum::dos
