// The start and the ending on a POSIX system: the command tail and the
// environment, the signals the run ignores or catches, the screen and the
// console flags, the call site and the exit.
#include "support/posix/platform.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

extern char** environ;
extern "C" char __executable_start;

namespace rostrum {

namespace posix {

Cleanup cleanup;
ScreenSequences screen;
volatile pid_t own_process;
struct sigaction found_dispositions[std::size(ignored_signals) + std::size(ending_signals)];

EndingSignalsHeld::EndingSignalsHeld()
{
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal_number : ending_signals)
        sigaddset(&ending, signal_number);
    sigprocmask(SIG_BLOCK, &ending, &saved_);
}

EndingSignalsHeld::~EndingSignalsHeld()
{
    sigprocmask(SIG_SETMASK, &saved_, nullptr);
}

}  // namespace posix

using namespace posix;

namespace {

template <std::size_t N, std::size_t M>
constexpr std::array<int, N + M> joined(const int (&first)[N], const int (&second)[M])
{
    std::array<int, N + M> all{};
    for (std::size_t i = 0; i < N; ++i)
        all[i] = first[i];
    for (std::size_t i = 0; i < M; ++i)
        all[N + i] = second[i];
    return all;
}

constexpr auto inherited_signals = joined(ignored_signals, ending_signals);

// Where the found disposition of the signal is kept; null for a signal
// the run does not change.
const struct sigaction* found_disposition(int signal_number)
{
    for (std::size_t i = 0; i < inherited_signals.size(); ++i)
        if (inherited_signals[i] == signal_number)
            return &found_dispositions[i];
    return nullptr;
}

bool ignored_at_start(int signal_number)
{
    const struct sigaction* found = found_disposition(signal_number);
    return found != nullptr && found->sa_handler == SIG_IGN;
}

// An ending signal: leave no temporary file behind and the terminal as it
// was found, then die of the signal as the sender meant.
void on_termination(int signal_number)
{
    int saved_errno = errno;
    // Found ignored (nohup, say): it is put back to ignored before it can
    // be taken, and should it come here all the same, it is ignored.
    if (ignored_at_start(signal_number)) {
        sigaction(signal_number, found_disposition(signal_number), nullptr);
        errno = saved_errno;
        return;
    }
    // The child of vfork, before its exec: it shares the program's memory,
    // so it leaves the cleanup to the program and dies of the signal as the
    // interpreter would have.
    if (getpid() != own_process) {
        kill(getpid(), signal_number);  // taken when the handler returns
        errno = saved_errno;
        return;
    }
    if (cleanup.temporary_active)
        unlink(cleanup.temporary_path);
    restore_terminal();
    if (cleanup.cursor_hidden)
        write_screen(screen.show_cursor);
    errno = saved_errno;
    raise(signal_number);  // the handler was reset on entry
}

}  // namespace

PosixPlatform::PosixPlatform(int argc, char** argv)
{
    // The command tail: the arguments joined by single blanks.
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (i > 1 && command_tail_length_ < sizeof command_tail_)
            command_tail_[command_tail_length_++] = ' ';
        command_tail_length_ += argument.copy(command_tail_ + command_tail_length_,
                                              sizeof command_tail_ - command_tail_length_);
    }
    while (environ != nullptr && environ[environment_size_] != nullptr)
        ++environment_size_;
}

StartUp PosixPlatform::start_up()
{
    own_process = getpid();

    // Each disposition is read and set in one call.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    std::size_t i = 0;
    for (int signal_number : ignored_signals)
        sigaction(signal_number, &ignore, &found_dispositions[i++]);

    struct sigaction terminate {};
    terminate.sa_handler = on_termination;
    terminate.sa_flags = SA_RESETHAND;
    sigfillset(&terminate.sa_mask);
    // Unless one was ignored when the program started (nohup, say): that
    // one is put back. They are held meanwhile: what was found is only
    // known once the call has returned, and a signal found ignored that
    // comes in between is dropped when it is put back to ignored.
    {
        EndingSignalsHeld held;
        for (int signal_number : ending_signals) {
            struct sigaction& found = found_dispositions[i++];
            sigaction(signal_number, &terminate, &found);
            if (found.sa_handler == SIG_IGN)
                sigaction(signal_number, &found, nullptr);
        }
    }

    // Asked before anything is opened: a standard input or output that is
    // closed would otherwise be the terminal's device opened here.
    input_is_terminal_ = isatty(STDIN_FILENO) == 1;
    error_is_terminal_ = isatty(STDERR_FILENO) == 1;
    output_is_terminal();
    int screen_fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (screen_fd < 0 && output_is_terminal())
        screen_fd = STDOUT_FILENO;
    cleanup.screen_fd = screen_fd;
    if (screen_fd >= 0)
        screen = look_up_screen_sequences(screen_fd);
    return StartUp::ready;
}

ConsoleFlags PosixPlatform::console_flags()
{
    return {output_is_terminal(), input_is_terminal_, error_is_terminal_};
}

// Asked once: standard output stays what it was at start for the whole run.
bool PosixPlatform::output_is_terminal()
{
    if (output_is_terminal_ < 0)
        output_is_terminal_ = isatty(STDOUT_FILENO) == 1;
    return output_is_terminal_ == 1;
}

std::string_view PosixPlatform::command_tail()
{
    return {command_tail_, command_tail_length_};
}

bool PosixPlatform::environment_entry(std::size_t index, std::string_view& entry)
{
    if (index >= environment_size_)
        return false;
    entry = environ[index];
    return true;
}

CallSite PosixPlatform::call_site_of(const void* return_address)
{
    // An offset into the executable image, the same from run to run.
    auto offset = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(return_address) -
                                             reinterpret_cast<std::uintptr_t>(&__executable_start));
    return {static_cast<std::uint16_t>(offset >> 16), static_cast<std::uint16_t>(offset & 0xFFFF)};
}

void PosixPlatform::exit_process(int status)
{
    _exit(status);
}

}  // namespace rostrum
