// A stand-in command interpreter for measuring ROSTRUM's own memory. Run as
// "copy_lister -c COMMAND", it ignores the command and does what the
// lister's redirection would: copies the file BENCH_LISTING into
// TOPTEN.TXT, then, when BENCH_TAIL is set, extends TOPTEN.TXT by that many
// bytes without writing them (a sparse tail); or, when BENCH_LINK is set,
// makes TOPTEN.TXT a symbolic link to that file. Linked static and small,
// so that the peak memory of a run is ROSTRUM's own.
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

int main()
{
    if (const char* link = std::getenv("BENCH_LINK")) {
        unlink("TOPTEN.TXT");
        return symlink(link, "TOPTEN.TXT") == 0 ? 0 : 1;
    }
    const char* from = std::getenv("BENCH_LISTING");
    int in = from ? open(from, O_RDONLY) : -1;
    int out = open("TOPTEN.TXT", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0)
        return 1;
    char buffer[4096];
    ssize_t n;
    off_t size = 0;
    while ((n = read(in, buffer, sizeof buffer)) > 0) {
        if (write(out, buffer, static_cast<std::size_t>(n)) != n)
            return 1;
        size += n;
    }
    if (const char* tail = std::getenv("BENCH_TAIL"))
        return ftruncate(out, size + std::atoll(tail)) == 0 ? 0 : 1;
    return 0;
}
