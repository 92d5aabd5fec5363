#include "view/input.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "view/failure.h"

namespace rostrum::view {

std::string read_bulletin(const char* path)
{
    std::string name = path ? path : "standard input";
    int file = path ? open(path, O_RDONLY | O_CLOEXEC) : STDIN_FILENO;
    if (file < 0)
        fail("cannot read " + name + ": " + std::strerror(errno));
    std::string content;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(file, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail("cannot read " + name + ": " + std::strerror(errno));
        if (n == 0)
            break;
        content.append(buffer, static_cast<std::size_t>(n));
    }
    if (path)
        close(file);
    if (content.empty())
        fail(name + " is empty");
    return content;
}

}  // namespace rostrum::view
