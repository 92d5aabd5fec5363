// The console on a POSIX system: the screen's sequences, the banner's
// lines, the report and the key wait.
#include "support/posix/platform.h"

#include <cerrno>
#include <ctime>
#include <poll.h>
#include <unistd.h>

namespace rostrum {

namespace posix {

int write_all(int fd, const char* bytes, std::size_t length, std::size_t& stored)
{
    stored = 0;
    while (stored < length) {
        ssize_t n = ::write(fd, bytes + stored, length - stored);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        stored += static_cast<std::size_t>(n);
    }
    return 0;
}

void write_screen(const Sequence& sequence)
{
    std::size_t stored = 0;
    if (cleanup.screen_fd >= 0)
        write_all(cleanup.screen_fd, sequence.bytes, sequence.length, stored);
}

void show_cursor_for_lister()
{
    cleanup.cursor_hidden = 1;
    write_screen(screen.show_cursor);
    cleanup.cursor_hidden = 0;
}

// Marked first: an ending signal while the sequence goes out still shows
// the cursor again, and showing a shown cursor does no harm.
void hide_cursor()
{
    if (cleanup.screen_fd >= 0) {
        cleanup.cursor_hidden = 1;
        write_screen(screen.hide_cursor);
    }
}

void restore_terminal()
{
    if (cleanup.terminal_altered) {
        tcsetattr(STDIN_FILENO, TCSANOW, &cleanup.saved_terminal);
        cleanup.terminal_altered = 0;
    }
}

}  // namespace posix

using namespace posix;

namespace {

void write_quietly(int fd, const char* bytes, std::size_t length)
{
    std::size_t stored = 0;
    write_all(fd, bytes, length, stored);
}

// The first byte or bytes of a key, or the end of input. A terminal
// opened without blocking is waited on until a key is there, rather than
// read again and again.
void read_key(char* into, std::size_t size)
{
    for (;;) {
        if (::read(STDIN_FILENO, into, size) >= 0)
            return;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd input{STDIN_FILENO, POLLIN, 0};
            poll(&input, 1, -1);
        } else if (errno != EINTR) {
            return;
        }
    }
}

// Reads a key and what else the same key sent: an arrow or a function
// key sends an escape sequence, a letter in UTF-8 several bytes, and any
// of it left over would reach the next program that reads the terminal.
// What has not come within a moment after the last byte is not the key's,
// and is thrown away with anything else typed meanwhile.
void take_whole_key()
{
    char key[64];
    read_key(key, sizeof key);
    for (int round = 0; round < 8; ++round) {
        struct pollfd input = {STDIN_FILENO, POLLIN, 0};
        int ready = poll(&input, 1, 50);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || ::read(STDIN_FILENO, key, sizeof key) <= 0)
            break;
    }
    tcflush(STDIN_FILENO, TCIFLUSH);
}

void show_cursor()
{
    if (cleanup.cursor_hidden) {
        write_screen(screen.show_cursor);
        cleanup.cursor_hidden = 0;
    }
}

}  // namespace

void PosixPlatform::clear_screen()
{
    write_screen(screen.clear);
    if (!cleanup.cursor_hidden)
        hide_cursor();
}

void PosixPlatform::write_console_line(std::string_view text)
{
    // The line and its CR LF in one write where they fit the buffer.
    char line[256];
    if (text.size() + 2 <= sizeof line) {
        text.copy(line, text.size());
        line[text.size()] = '\r';
        line[text.size() + 1] = '\n';
        write_quietly(STDOUT_FILENO, line, text.size() + 2);
        return;
    }
    write_quietly(STDOUT_FILENO, text.data(), text.size());
    write_quietly(STDOUT_FILENO, "\r\n", 2);
}

void PosixPlatform::restore_cursor()
{
    show_cursor();
}

void PosixPlatform::write_report(std::string_view bytes)
{
    write_quietly(STDOUT_FILENO, bytes.data(), bytes.size());
}

void PosixPlatform::write_error_output(std::string_view bytes)
{
    write_quietly(STDERR_FILENO, bytes.data(), bytes.size());
}

void PosixPlatform::wait_for_key()
{
    struct termios quiet;
    if (tcgetattr(STDIN_FILENO, &cleanup.saved_terminal) == 0) {
        quiet = cleanup.saved_terminal;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
        quiet.c_cc[VMIN] = 1;
        quiet.c_cc[VTIME] = 0;
        cleanup.terminal_altered = 1;
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    // A short pause, then whatever was typed so far is thrown away.
    struct timespec pause = {0, 300 * 1000 * 1000};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
    tcflush(STDIN_FILENO, TCIFLUSH);
    take_whole_key();
    restore_terminal();
}

}  // namespace rostrum
