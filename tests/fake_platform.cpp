#include "fake_platform.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "app/run.h"
#include "support/errors.h"

namespace rostrum::testing {

const FakePlatform::Failure* FakePlatform::planned(const std::string& call)
{
    calls.push_back(call);
    int occurrence = ++occurrences_[call];
    int nth = ++fallible_calls;
    for (const Failure& failure : failures) {
        if (failure.call.empty() ? failure.occurrence == nth
                                 : failure.call == call && failure.occurrence == occurrence)
            return &failure;
    }
    return nullptr;
}

void FakePlatform::run_program()
{
    try {
        rostrum::run(*this);
    } catch (const ProcessExit& exit) {
        exit_status = exit.status;
    }
}

int FakePlatform::reported_error() const
{
    // The report names its error by message; map it back through the table.
    for (int number = 1; number < 256; ++number) {
        std::string_view message = error_message(static_cast<ErrorNumber>(number));
        if (!message.empty() &&
            output.find("\r\n" + std::string(message) + " in module ROSTRUM  at address ") !=
                std::string::npos)
            return number;
    }
    return 0;
}

StartUp FakePlatform::start_up()
{
    calls.push_back("start_up");
    return start;
}

ConsoleFlags FakePlatform::console_flags()
{
    return flags;
}

std::string_view FakePlatform::command_tail()
{
    return tail;
}

bool FakePlatform::environment_entry(std::size_t index, std::string_view& entry)
{
    if (index >= environment.size())
        return false;
    entry = environment[index];
    return true;
}

std::string_view FakePlatform::default_interpreter()
{
    return "/bin/sh";
}

StartResult FakePlatform::run_interpreter(std::string_view path, std::span<const char> bytes,
                                          FileHandle errors_to)
{
    calls.push_back("run_interpreter");
    interpreter = path;
    record.assign(bytes.data(), bytes.size());
    screen += "show ";
    if (interpreter_result == StartResult::ran) {
        if (lister)
            lister(*this);
        if (errors_to == no_file) {
            errors += lister_complaint;
            shown += lister_complaint;
        } else {
            files.at(open_.at(errors_to).name) += lister_complaint;
        }
    }
    screen += "hide ";
    return interpreter_result;
}

void FakePlatform::clear_screen()
{
    screen += "clear ";
    shown += "<clear>";
}

void FakePlatform::write_console_line(std::string_view text)
{
    output += text;
    output += "\r\n";
    shown += text;
    shown += "\r\n";
}

void FakePlatform::restore_cursor()
{
    screen += "show ";
}

void FakePlatform::write_error_output(std::string_view bytes)
{
    errors += bytes;
    shown += bytes;
}

Cause FakePlatform::lock_directory_of(std::string_view name)
{
    if (const Failure* failure = planned("lock_directory_of"))
        return failure->cause;
    if (locked_elsewhere)
        return Cause::sharing_violation;
    locked = name;
    lock_held = true;
    return Cause::none;
}

void FakePlatform::release_lock()
{
    calls.push_back("release_lock");
    lock_held = false;
}

Cause FakePlatform::open_for_reading(std::string_view name, FileHandle& handle)
{
    if (const Failure* failure = planned("open_for_reading"))
        return failure->cause;
    if (!files.contains(std::string(name)))
        return Cause::file_not_found;
    handle = next_handle_++;
    open_[handle] = Open{std::string(name)};
    return Cause::none;
}

Cause FakePlatform::read(FileHandle handle, std::span<char> into, std::size_t& got)
{
    if (const Failure* failure = planned("read"))
        return failure->cause;
    Open& file = open_.at(handle);
    const std::string& content = files.at(file.name);
    got = std::min(into.size(), content.size() - std::min(file.position, content.size()));
    std::copy_n(content.data() + file.position, got, into.data());
    file.position += got;
    return Cause::none;
}

Cause FakePlatform::close(FileHandle handle)
{
    open_.erase(handle);
    if (const Failure* failure = planned("close"))
        return failure->cause;
    return Cause::none;
}

Cause FakePlatform::check_writable(std::string_view name)
{
    if (const Failure* failure = planned("check_writable"))
        return failure->cause;
    if (!files.contains(std::string(name)))
        return Cause::file_not_found;
    return Cause::none;
}

Cause FakePlatform::write(FileHandle handle, std::span<const char> bytes, std::size_t& stored)
{
    writes.push_back(bytes.size());
    std::string& content = files.at(open_.at(handle).name);
    if (const Failure* failure = planned("write")) {
        stored = std::min(failure->stored, bytes.size());
        content.append(bytes.data(), stored);
        return failure->cause;
    }
    content.append(bytes.data(), bytes.size());
    stored = bytes.size();
    return Cause::none;
}

Cause FakePlatform::flush(FileHandle)
{
    if (const Failure* failure = planned("flush"))
        return failure->cause;
    return Cause::none;
}

Cause FakePlatform::create_temporary(std::string_view beside, std::string_view name,
                                     FileHandle& handle)
{
    if (const Failure* failure = planned("create_temporary"))
        return failure->cause;
    if (files.contains(std::string(name)))
        return Cause::exists;
    handle = next_handle_++;
    open_[handle] = Open{std::string(name)};
    files[std::string(name)] = "";
    temporary_ = name;
    beside_ = beside;
    return Cause::none;
}

Cause FakePlatform::take_attributes(FileHandle)
{
    if (const Failure* failure = planned("take_attributes"))
        return failure->cause;
    return Cause::none;
}

Cause FakePlatform::open_temporary(FileHandle& handle)
{
    if (const Failure* failure = planned("open_temporary"))
        return failure->cause;
    handle = next_handle_++;
    open_[handle] = Open{temporary_};
    return Cause::none;
}

Cause FakePlatform::rename_temporary()
{
    if (const Failure* failure = planned("rename_temporary"))
        return failure->cause;
    files[beside_] = files.at(temporary_);
    files.erase(temporary_);
    temporary_.clear();
    return Cause::none;
}

void FakePlatform::remove_temporary()
{
    calls.push_back("remove_temporary");
    if (!temporary_.empty())
        files.erase(temporary_);
    temporary_.clear();
}

void FakePlatform::list_directory_of(std::string_view, std::string_view, EntryVisitor visit)
{
    if (planned("list_directory_of"))
        return;
    std::vector<std::string> names;
    for (const auto& [name, content] : files)
        names.push_back(name);
    for (const std::string& name : names)
        visit(name, !not_regular.contains(name));
}

Cause FakePlatform::remove_beside(std::string_view, std::string_view name)
{
    if (const Failure* failure = planned("remove_beside"))
        return failure->cause;
    files.erase(std::string(name));
    return Cause::none;
}

void FakePlatform::write_report(std::string_view bytes)
{
    output += bytes;
    shown += bytes;
}

void FakePlatform::wait_for_key()
{
    calls.push_back("wait_for_key");
    ++keys_waited;
}

CallSite FakePlatform::call_site_of(const void* return_address)
{
    call_site_addresses.push_back(return_address);
    return {0x0001, 0x012F};
}

void FakePlatform::exit_process(int status)
{
    calls.push_back("exit_process");
    throw ProcessExit{status};
}

std::string sample_listing()
{
    std::ifstream file(ROSTRUM_FIXTURES "/listing_sample.txt", std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

}  // namespace rostrum::testing
