#include "view/failure.h"

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

namespace rostrum::view {

[[noreturn]] void fail(const std::string& message)
{
    std::string line = "rostrum-view: " + message + "\n";
    // Standard error may be gone too; the exit status says it all then.
    for (std::size_t done = 0; done < line.size();) {
        ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    std::_Exit(1);
}

}  // namespace rostrum::view
