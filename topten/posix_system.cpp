// topten's system services on Linux.
#include "topten/system.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace topten::system {

namespace {

Outcome failed()
{
    return {std::strerror(errno), errno == ENOENT || errno == ENOTDIR};
}

Outcome write_all(int descriptor, std::string_view text)
{
    while (!text.empty()) {
        ssize_t written = ::write(descriptor, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return failed();
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

}  // namespace

Outcome open_input(const char* path, Input& input)
{
    int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return failed();
    input.handle = descriptor;
    return {};
}

std::size_t directory_part(std::string_view path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

std::size_t input_block_size()
{
    return 64 * 1024;
}

Outcome read_input(Input input, char* buffer, std::size_t size, std::size_t& read)
{
    ssize_t got;
    do
        got = ::read(static_cast<int>(input.handle), buffer, size);
    while (got < 0 && errno == EINTR);
    if (got < 0)
        return failed();
    read = static_cast<std::size_t>(got);
    return {};
}

void close_input(Input input)
{
    ::close(static_cast<int>(input.handle));
}

Outcome write_output(std::string_view text)
{
    return write_all(STDOUT_FILENO, text);
}

void write_errors(std::string_view text)
{
    (void)write_all(STDERR_FILENO, text);
}

const char* setting(const char* name)
{
    return std::getenv(name);
}

LocalTime local_time_now()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min};
}

// The program addresses all of its memory.
BlockMemory& caller_memory()
{
    return heap_blocks();
}

}  // namespace topten::system
