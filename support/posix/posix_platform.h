// The platform on Linux and other POSIX systems.
#pragma once

#include "support/platform.h"

namespace rostrum {

// Carries out the platform operations through direct system calls, keeping signal, screen and
// cleanup state in globals shared with the signal handler. Call start_up before drawing or
// creating a replacement, since it records the process id and screen descriptor those steps use.
// One replacement can be pending at a time: create_replacement, write, then commit_replacement or
// discard_replacement, which both close the handle.
class PosixPlatform final : public Platform {
public:
    PosixPlatform(int argc, char** argv);

    StartUp start_up() override;
    ConsoleFlags console_flags() override;
    std::string_view command_tail() override;
    bool environment_entry(std::size_t index, std::string_view& entry) override;
    std::string_view default_interpreter() override;
    // The first byte of the record counts the three-character switch too, so it must be at least
    // 3: 9 means a 6-character line at offset 4.
    StartResult run_interpreter(std::string_view path, std::span<const char> record) override;

    void clear_screen() override;
    void write_console_line(std::string_view text) override;
    void restore_cursor() override;

    Cause lock_directory_of(std::string_view name) override;
    Cause open_for_reading(std::string_view name, FileHandle& handle) override;
    Cause read(FileHandle handle, std::span<char> into, std::size_t& got) override;
    Cause close(FileHandle handle) override;
    Cause check_writable(std::string_view name) override;
    Cause create_replacement(std::string_view name, FileHandle& handle) override;
    // On failure, stored still tells how many bytes went out.
    Cause write(FileHandle handle, std::span<const char> bytes, std::size_t& stored) override;
    // Data is flushed before the rename, so a failed flush leaves the target untouched.
    Cause commit_replacement(FileHandle handle) override;
    void discard_replacement(FileHandle handle) override;

    void write_report(std::string_view bytes) override;
    void wait_for_key() override;
    CallSite call_site_of(const void* return_address) override;

    [[noreturn]] void exit_process(int status) override;

private:
    bool output_is_terminal();

    // Holds no terminator; arguments beyond 126 characters are cut off.
    char command_tail_[126];
    std::size_t command_tail_length_ = 0;
    std::size_t environment_size_ = 0;
    int output_is_terminal_ = -1;  // not yet asked
};

// How a POSIX system's failure answers stand for the causes the error
// table tells apart.
Cause cause_of_errno(int error);

}  // namespace rostrum
