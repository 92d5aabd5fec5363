// rostrum-view [FILE]: shows a bulletin on the terminal the way the board
// shows it to callers: colour codes as colours, code page 437 as Unicode.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <string>
#include <string_view>

namespace {

struct Colour {
    std::string_view code;
    std::string_view ansi;
};

constexpr Colour colours[] = {
    {"\\gy", "\x1b[0;37m"},  // grey
    {"\\rd", "\x1b[0;31m"},  // red
    {"\\gr", "\x1b[0;32m"},  // green
    {"\\cy", "\x1b[0;36m"},  // cyan
    {"\\dg", "\x1b[0;90m"},  // dark grey
};
constexpr std::string_view reset = "\x1b[0m";

[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "rostrum-view: %s\n", message.c_str());
    std::exit(1);
}

std::string read_file(const char* path)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        fail(std::string("cannot read ") + path + ": " + std::strerror(errno));
    std::string content;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        content.append(buffer, n);
    if (std::ferror(file))
        fail(std::string("cannot read ") + path + ": " + std::strerror(errno));
    std::fclose(file);
    return content;
}

// Code page 437 text as UTF-8, through the system's converter.
class Cp437 {
public:
    Cp437() : converter_(iconv_open("UTF-8", "CP437"))
    {
        if (converter_ == reinterpret_cast<iconv_t>(-1))
            fail(std::string("no code page 437 converter: ") + std::strerror(errno));
    }
    ~Cp437() { iconv_close(converter_); }

    void append(std::string_view text, std::string& out)
    {
        char* in = const_cast<char*>(text.data());
        std::size_t in_left = text.size();
        while (in_left > 0) {
            char buffer[4096];
            char* to = buffer;
            std::size_t to_left = sizeof buffer;
            std::size_t done = iconv(converter_, &in, &in_left, &to, &to_left);
            out.append(buffer, static_cast<std::size_t>(to - buffer));
            if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
                out += '?';  // every byte has a character; this is only a guard
                ++in;
                --in_left;
            }
        }
    }

private:
    iconv_t converter_;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 2)
        fail("usage: rostrum-view [FILE]  (TOPTEN.TXT when no file is named)");
    std::string bulletin = read_file(argc == 2 ? argv[1] : "TOPTEN.TXT");

    Cp437 cp437;
    std::string shown;
    std::size_t run_start = 0;
    for (std::size_t i = 0; i < bulletin.size(); ++i) {
        for (const Colour& colour : colours) {
            if (std::string_view(bulletin).substr(i, 3) == colour.code) {
                cp437.append(std::string_view(bulletin).substr(run_start, i - run_start), shown);
                shown += colour.ansi;
                i += 2;
                run_start = i + 1;
                break;
            }
        }
    }
    cp437.append(std::string_view(bulletin).substr(run_start), shown);
    shown += reset;
    if (std::fwrite(shown.data(), 1, shown.size(), stdout) != shown.size() || std::fflush(stdout) != 0)
        fail(std::string("cannot write: ") + std::strerror(errno));
    return 0;
}
