// The console behaviour on a real (pseudo-)terminal.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <unistd.h>

#include "app/version.h"
#include "harness.h"

namespace rostrum::e2e {
namespace {

const std::string prompt = "\r\nHit any key to return to system";

// A capability of a terminal's entry as tput, a program of its own, gives
// it (-x: its clear without the scrollback's).
std::string capability_of(const std::string& terminal, const std::string& name)
{
    return output_of("tput -x -T " + terminal + " " + name + " 2>/dev/null");
}

::testing::AssertionResult same_modes(const termios& a, const termios& b)
{
    if (a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
        a.c_lflag == b.c_lflag)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hex << "iflag " << a.c_iflag << "/" << b.c_iflag
                                         << " oflag " << a.c_oflag << "/" << b.c_oflag << " cflag "
                                         << a.c_cflag << "/" << b.c_cflag << " lflag " << a.c_lflag
                                         << "/" << b.c_lflag;
}

TEST(Terminal, CompleteRunClearsTheScreenAndShowsTheBanner)
{
    Board board;
    board.lister_writes(fixture("listing_sample.txt"));
    Terminal terminal(board, {});
    EXPECT_EQ(terminal.finish(), 0);
    EXPECT_EQ(terminal.shown,
              show_cursor + hide_cursor + clear_sequence + banner_line() + show_cursor);
    EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
}

TEST(Terminal, HelpAndVersionDrawNothing)
{
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        Board board;
        board.lister("echo ran > ../lister-ran");
        Options options;
        options.arguments = {option};
        Terminal terminal(board, options);
        EXPECT_EQ(terminal.finish(), 0);
        EXPECT_TRUE(terminal.shown.starts_with(option[2] == 'h' ? "Usage: rostrum" : "rostrum " ROSTRUM_VERSION "\n"))
            << terminal.shown;
        EXPECT_EQ(terminal.shown.find('\x1b'), std::string::npos);
        EXPECT_EQ(terminal.shown.find('<'), std::string::npos);  // no sequence of the test terminal
        EXPECT_EQ(board.read("../lister-ran"), "");
        EXPECT_TRUE(board.names().empty());
    }
}

TEST(Terminal, TheCursorIsShownWhileTheListerRuns)
{
    // Whatever the cursor was when the program started (hidden, say, by
    // the board software), the lister runs with it shown.
    Board board;
    board.lister("echo 'the lister runs' >&2; cat '" + std::string(ROSTRUM_FIXTURES) +
                 "/listing_sample.txt'");
    Terminal terminal(board, {});
    EXPECT_EQ(terminal.finish(), 0);
    EXPECT_EQ(terminal.shown, show_cursor + "the lister runs\n" + hide_cursor + clear_sequence +
                                  banner_line() + show_cursor);
}

TEST(Terminal, OnlyWhatTheTerminalCanDoIsDrawn)
{
    struct Case {
        std::string type;
        std::string shown;
    };
    const Case cases[] = {
        {"", banner_line()},                  // no TERM
        {"dumb", banner_line()},              // an entry without the sequences
        {"no-such-terminal", banner_line()},  // no entry
        // A cursor that cannot be shown again is not hidden.
        {"rostrum-test-clear-only", "<clear>" + banner_line()},
        // Padding delays are left out; "$<x>" is no delay, and stays.
        {"rostrum-test-padded",
         "<show>$<x><hide><normal><clear>" + banner_line() + "<show>$<x>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Board board;
        board.lister_writes(fixture("listing_sample.txt"));
        Options options;
        options.terminal_type = c.type;
        Terminal terminal(board, options);
        EXPECT_EQ(terminal.finish(), 0);
        EXPECT_EQ(terminal.shown, c.shown);
        EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
    }
}

TEST(Terminal, ARealTerminalGetsTheSequencesOfItsEntry)
{
    std::string show = capability_of("xterm", "cnorm");
    std::string hide = capability_of("xterm", "civis");
    std::string clear = capability_of("xterm", "sgr0") + capability_of("xterm", "clear");
    if (show.empty() || hide.empty() || clear.empty())
        GTEST_SKIP() << "no xterm entry to compare with (tput, ncurses-base)";
    Board board;
    board.lister_writes(fixture("listing_sample.txt"));
    Options options;
    options.terminal_type = "xterm";
    Terminal terminal(board, options);
    EXPECT_EQ(terminal.finish(), 0);
    EXPECT_EQ(terminal.shown, show + hide + clear + banner_line() + show);
}

// What each terminal gets before the banner: the cursor shown (for the
// lister), hidden, then the attributes reset and the screen cleared, as
// its entry gives them but without padding: vt100's clear asks for 50 ms.
TEST(Terminal, EveryTerminalIsClearedBeforeTheBannerWithoutPadding)
{
    struct Case {
        std::string type;
        std::string show;
        std::string hide;
        std::string clear;
    };
    const Case cases[] = {
        {"vt100", "", "", "\x1b[m\x0f\x1b[H\x1b[J"},
        {"vt102", "", "", "\x1b[m\x0f\x1b[H\x1b[J"},
        {"vt220", "\x1b[?25h", "\x1b[?25l", "\x1b[m\x1b(B\x1b[H\x1b[J"},
        {"linux", "\x1b[?25h\x1b[?0c", "\x1b[?25l\x1b[?1c", "\x1b[m\x0f\x1b[H\x1b[J"},
        {"screen", "\x1b[34h\x1b[?25h", "\x1b[?25l", "\x1b[m\x0f\x1b[H\x1b[J"},
        {"xterm", "\x1b[?12l\x1b[?25h", "\x1b[?25l", "\x1b(B\x1b[m\x1b[H\x1b[2J"},
        {"xterm-256color", "\x1b[?12l\x1b[?25h", "\x1b[?25l", "\x1b(B\x1b[m\x1b[H\x1b[2J"},
        {"tmux-256color", "\x1b[34h\x1b[?25h", "\x1b[?25l", "\x1b[m\x0f\x1b[H\x1b[J"},
        {"rxvt", "\x1b[?25h", "\x1b[?25l", "\x1b[m\x0f\x1b[H\x1b[2J"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        if (capability_of(c.type, "clear").empty()) {
            ADD_FAILURE() << "no terminfo entry for " << c.type << " (ncurses-base)";
            continue;
        }
        Board board;
        board.lister_writes(fixture("listing_sample.txt"));
        Options options;
        options.terminal_type = c.type;
        Terminal terminal(board, options);
        EXPECT_EQ(terminal.finish(), 0);
        EXPECT_EQ(terminal.shown, c.show + c.hide + c.clear + banner_line() + c.show);
        EXPECT_EQ(terminal.shown.find('\0'), std::string::npos);
    }
}

TEST(Terminal, AfterAReportWaitsForOneKeyWithoutEcho)
{
    // Keys typed before the key wait, while the lister runs, are echoed
    // by the terminal as usual; the wait throws them away.
    Board board;
    board.lister(Board::held_until("../go") + "; rm -f TOPTEN.TXT");
    Terminal terminal(board, {});
    ASSERT_TRUE(terminal.wait_for(show_cursor)) << terminal.shown;
    terminal.type("abc");
    ASSERT_TRUE(terminal.wait_for("abc")) << terminal.shown;
    board.write("../go", "");
    ASSERT_TRUE(terminal.wait_for(prompt)) << terminal.shown;
    std::size_t after_prompt = terminal.shown.size();
    // In raw mode with nothing left to read: the typed keys were thrown
    // away, none of them taken for the key.
    ASSERT_TRUE(eventually(
        [&] { return (terminal.modes().c_lflag & ICANON) == 0 && terminal.pending_input() == 0; },
        "the terminal in raw mode with the keys typed before thrown away"))
        << "still " << terminal.pending_input() << " typed bytes to read";
    EXPECT_TRUE(terminal.running());
    terminal.type("x");
    EXPECT_EQ(terminal.finish(), 1);
    EXPECT_EQ(terminal.shown.substr(after_prompt), "\r\n" + show_cursor);
    EXPECT_NE(terminal.shown.find("File not found in module ROSTRUM  at address "), std::string::npos);
    EXPECT_TRUE(same_modes(terminal.modes(), terminal.found()));
}

// An arrow, a function key, a letter in UTF-8: each sends several bytes,
// all of them taken with the key, so that none is left for the shell.
TEST(Terminal, TheKeyWaitLeavesNothingOfTheKey)
{
    struct Case {
        const char* what;
        std::string key;
    };
    const Case cases[] = {
        {"Up arrow", "\x1b[A"},
        {"F1", "\x1bOP"},
        {"F5", "\x1b[15~"},
        {"a UTF-8 letter", "\xc3\xa9"},
        {"a UTF-8 letter outside the first plane", "\xf0\x9f\x98\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Board board;
        board.lister("rm -f TOPTEN.TXT");
        Terminal terminal(board, {});
        ASSERT_TRUE(terminal.wait_for(prompt)) << terminal.shown;
        ASSERT_TRUE(terminal.wait_for_key_wait());
        terminal.type(c.key);
        EXPECT_EQ(terminal.finish(), 1);
        EXPECT_EQ(terminal.pending_input(), 0);
        EXPECT_TRUE(same_modes(terminal.modes(), terminal.found()));
    }
}

// Nothing is changed once the report is out: a run left waiting for a key
// (an unattended console) lets the next night's run do its work.
TEST(Terminal, ARunWaitingForAKeyHoldsNoLock)
{
    Board board;
    board.lister("if [ -e ../first-ran ]; then cat '" + std::string(ROSTRUM_FIXTURES) +
                 "/listing_sample.txt'; else touch ../first-ran; rm -f TOPTEN.TXT; fi");
    Terminal terminal(board, {});
    ASSERT_TRUE(terminal.wait_for(prompt)) << terminal.shown;
    ASSERT_TRUE(terminal.wait_for_key_wait());
    Result second = run(board);
    EXPECT_EQ(second.status, 0) << second.output;
    EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
    EXPECT_TRUE(terminal.running());
    terminal.type("x");
    EXPECT_EQ(terminal.finish(), 1);
    EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
    EXPECT_EQ(board.names(), std::vector<std::string>{"TOPTEN.TXT"});
}

TEST(Terminal, ANonBlockingInputWaitsForTheKeyWithoutSpinning)
{
    Board board;
    board.lister("rm -f TOPTEN.TXT");
    Terminal terminal(board, {}, Terminal::Redirect::input_nonblocking);
    ASSERT_TRUE(terminal.wait_for(prompt)) << terminal.shown;
    long before = processor_ticks(terminal.pid());
    ASSERT_GE(before, 0);
    // A second to measure in; a program that spins takes most of it.
    usleep(1000 * 1000);
    long spent = processor_ticks(terminal.pid()) - before;
    EXPECT_TRUE(terminal.running()) << "ended without a key";
    EXPECT_LT(spent, sysconf(_SC_CLK_TCK) / 10) << "processor time while waiting for a key";
    terminal.type("x");
    EXPECT_EQ(terminal.finish(), 1);
    EXPECT_TRUE(terminal.shown.ends_with(prompt + "\r\n" + show_cursor)) << terminal.shown;
    EXPECT_TRUE(same_modes(terminal.modes(), terminal.found()));
}

TEST(Terminal, WithStandardInputClosedARunIsComplete)
{
    // Descriptor 0 is then the terminal's device, which the program opens
    // first to draw on.
    Board board;
    board.lister_writes(fixture("listing_sample.txt"));
    Terminal terminal(board, {}, Terminal::Redirect::input_closed);
    EXPECT_EQ(terminal.finish(), 0);
    EXPECT_EQ(terminal.shown,
              show_cursor + hide_cursor + clear_sequence + banner_line() + show_cursor);
    EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
}

TEST(Terminal, WithStandardInputClosedAReportWaitsForNoKey)
{
    // As with input from elsewhere: no key can come, so none is asked for.
    Board board;
    board.lister("rm -f TOPTEN.TXT");
    Terminal terminal(board, {}, Terminal::Redirect::input_closed);
    EXPECT_EQ(terminal.finish(), 1);
    EXPECT_EQ(without_address(terminal.shown),
              show_cursor + hide_cursor + clear_sequence + expected_output("File not found") + show_cursor);
}

TEST(Terminal, WithoutOneNoSequenceReachesTheOutputFile)
{
    // No controlling terminal, and standard output a file, though TERM
    // names a terminal that has every sequence.
    if (capability_of("xterm", "civis").empty())
        GTEST_SKIP() << "no xterm entry (tput, ncurses-base)";
    struct Case {
        const char* lister;
        int status;
        std::string output;
    };
    const Case cases[] = {
        {"cat '" ROSTRUM_FIXTURES "/listing_sample.txt'", 0, banner_line()},
        {"rm -f TOPTEN.TXT", 1, expected_output("File not found")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lister);
        Board board;
        board.lister(c.lister);
        Options options;
        options.environment = {"TERM=xterm"};
        Result result = run(board, options);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(without_address(result.output), c.output);
    }
}

TEST(Terminal, NoPromptWhenOutputIsRedirected)
{
    Board board;
    board.lister("rm -f TOPTEN.TXT");
    Terminal terminal(board, {}, Terminal::Redirect::output_to_file);
    EXPECT_EQ(terminal.finish(), 1);
    // The screen is still cleared; the report goes into the file.
    EXPECT_EQ(terminal.shown, show_cursor + hide_cursor + clear_sequence + show_cursor);
    std::string output = board.read("../stdout");
    EXPECT_TRUE(output.starts_with(banner_line() + "\r\nFile not found in module ROSTRUM  at address "))
        << output;
    EXPECT_EQ(output.find("Hit any key"), std::string::npos);
}

TEST(Terminal, NoPromptWhenInputIsRedirected)
{
    Board board;
    board.lister("rm -f TOPTEN.TXT");
    Terminal terminal(board, {}, Terminal::Redirect::input_from_null);
    EXPECT_EQ(terminal.finish(), 1);
    EXPECT_NE(terminal.shown.find("File not found in module ROSTRUM"), std::string::npos);
    EXPECT_EQ(terminal.shown.find("Hit any key"), std::string::npos);
}

// Started without a controlling terminal but with output on one: the
// screen is standard output, and a report waits for a key there.
TEST(Terminal, WithoutAControllingTerminalTheScreenIsStandardOutput)
{
    Board board;
    board.lister_writes(fixture("listing_sample.txt"));
    Terminal terminal(board, {}, Terminal::Redirect::not_controlling);
    EXPECT_EQ(terminal.finish(), 0);
    EXPECT_EQ(terminal.shown,
              show_cursor + hide_cursor + clear_sequence + banner_line() + show_cursor);
    EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
}

TEST(Terminal, WithoutAControllingTerminalAReportWaitsForAKey)
{
    Board board;
    board.lister("rm -f TOPTEN.TXT");
    Terminal terminal(board, {}, Terminal::Redirect::not_controlling);
    ASSERT_TRUE(terminal.wait_for(prompt)) << terminal.shown;
    ASSERT_TRUE(terminal.wait_for_key_wait());
    terminal.type("x");
    EXPECT_EQ(terminal.finish(), 1);
    EXPECT_TRUE(terminal.shown.starts_with(show_cursor + hide_cursor + clear_sequence))
        << terminal.shown;
    EXPECT_TRUE(terminal.shown.ends_with(prompt + "\r\n" + show_cursor)) << terminal.shown;
}

TEST(Terminal, TerminationDuringTheKeyWaitRestoresTheTerminal)
{
    // Every signal whose default ends the process, and that it does not ignore.
    for (int signal_number : {SIGTERM, SIGHUP, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF}) {
        SCOPED_TRACE(strsignal(signal_number));
        Board board;
        board.lister("rm -f TOPTEN.TXT");
        Terminal terminal(board, {});
        ASSERT_TRUE(terminal.wait_for(prompt)) << terminal.shown;
        ASSERT_TRUE(terminal.wait_for_key_wait());
        kill(terminal.pid(), signal_number);
        EXPECT_EQ(terminal.finish(), 128 + signal_number);
        EXPECT_TRUE(terminal.shown.ends_with(show_cursor));
        EXPECT_TRUE(same_modes(terminal.modes(), terminal.found()));
    }
}

// An ending signal that comes as the cursor is hidden after the lister,
// at the hide sequence's write, still leaves it shown.
TEST(Terminal, ASignalAsTheCursorIsHiddenLeavesItShown)
{
    if (!have_strace())
        GTEST_SKIP() << "needs strace to send the signal at that write";
    Board board;
    board.lister_writes(fixture("listing_sample.txt"));
    // The screen's second write is the hide after the lister's show.
    Options options = traced({"-o", "/dev/null", "-P", "/dev/tty", "-e", "trace=write", "-e",
                              "inject=write:signal=SIGTERM:when=2"});
    Terminal terminal(board, options);
    EXPECT_EQ(terminal.finish(), 128 + SIGTERM);
    // Whether the hide went out or not, a show comes after the lister's.
    ASSERT_TRUE(terminal.shown.starts_with(show_cursor)) << terminal.shown;
    EXPECT_TRUE(terminal.shown.substr(show_cursor.size()).ends_with(show_cursor)) << terminal.shown;
    EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("listing_sample.txt"));
}

TEST(Terminal, CtrlCDoesNotStopTheRun)
{
    Board board;
    // The lister gets the user's Ctrl-C; ROSTRUM ignores it and goes on.
    board.lister("kill -INT $PPID; cat '" + std::string(ROSTRUM_FIXTURES) + "/listing_sample.txt'");
    Terminal terminal(board, {});
    EXPECT_EQ(terminal.finish(), 0);
    EXPECT_EQ(board.read("TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
}

}  // namespace
}  // namespace rostrum::e2e
