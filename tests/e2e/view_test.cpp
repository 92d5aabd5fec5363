// The preview in a real terminal: tmux runs it, and the screen it shows is
// read back and measured.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "harness.h"

namespace rostrum::e2e {
namespace {

std::string output_of(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

std::u32string decode_utf8(const std::string& text)
{
    std::u32string decoded;
    for (std::size_t i = 0; i < text.size();) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length && i + k < text.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        decoded.push_back(c);
        i += static_cast<std::size_t>(length);
    }
    return decoded;
}

std::vector<std::u32string> screen_rows(const std::string& screen)
{
    std::vector<std::u32string> rows;
    std::size_t start = 0;
    for (std::size_t end; (end = screen.find('\n', start)) != std::string::npos; start = end + 1)
        rows.push_back(decode_utf8(screen.substr(start, end - start)));
    return rows;
}

class Tmux {
public:
    Tmux() : socket_("rostrum-view-test-" + std::to_string(getpid())) {}
    ~Tmux() { output_of(tmux() + " kill-server 2>/dev/null"); }

    void start(const std::string& command)
    {
        output_of(tmux() + " new-session -d -x 100 -y 30 \"" + command + "; sleep 60\"");
    }
    std::string wait_for(const std::string& text)
    {
        std::string screen;
        for (int i = 0; i < 100 && screen.find(text) == std::string::npos; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            screen = output_of(tmux() + " capture-pane -p");
        }
        return screen;
    }

private:
    std::string tmux() const { return "TERM=xterm tmux -u -f /dev/null -L " + socket_; }
    std::string socket_;
};

TEST(Preview, ShowsThePanelAsCallersSeeIt)
{
    if (output_of("command -v tmux").empty())
        GTEST_SKIP() << "tmux is not installed";
    Tmux tmux;
    tmux.start(std::string(VIEW_PROGRAM) + " " + ROSTRUM_FIXTURES + "/bulletin_mud_flats.bin");
    std::string screen = tmux.wait_for("\u255B");
    std::vector<std::u32string> rows = screen_rows(screen);
    ASSERT_GE(rows.size(), 13u) << screen;
    EXPECT_EQ(rows[0], U"MUD FLATS BBS Top Ten Callers:");  // the pane drops trailing blanks
    for (std::size_t line = 3; line <= 13; ++line) {
        const std::u32string& row = rows[line - 1];
        SCOPED_TRACE("line " + std::to_string(line));
        EXPECT_EQ(row.size(), 73u);
        EXPECT_EQ(row.find(U'\\'), std::u32string::npos);  // colour codes take no column
        if (line < 4 || line > 11 || row.size() < 73)
            continue;
        const char32_t* expected = line == 4 ? U"\u2552\u2564\u2555"
                                   : line == 11 ? U"\u2558\u2567\u255B"
                                                : U"\u2502\u2502\u2502";
        EXPECT_EQ((std::u32string{row[7], row[38], row[69]}), expected);
    }
    EXPECT_EQ(rows[5].substr(8, 30), U"     99    CALLER 01          ");
}

TEST(Preview, RefusesAMissingFile)
{
    Board board;
    Options options;
    options.program = VIEW_PROGRAM;
    options.arguments = {};
    Result result = run(board, options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, "rostrum-view: cannot read TOPTEN.TXT: No such file or directory\n");
}

}  // namespace
}  // namespace rostrum::e2e
