// Where rostrum-view writes a form: a file it replaces whole, never half,
// and standard output, where a full device is a failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/small_disk.h"
#include "cells.h"
#include "e2e/harness.h"
#include "view_options.h"

namespace rostrum::view_tests {
namespace {

using e2e::Board;
using e2e::Options;
using e2e::Result;
using Names = std::vector<std::string>;
using test_files::fixture;

// The forms rostrum-view can write here, with the name the recipe gives each.
struct Form {
    std::string format;
    std::string file;
};
// Unlike the nightly recipe's list, this one has the terminal form, which rostrum-view can write
// to a file as well.
std::vector<Form> forms()
{
    std::vector<Form> all = {{"terminal", "TOPTEN.VIEW"}, {"ansi", "TOPTEN.ANS"}, {"text", "TOPTEN.ASC"},
                             {"html", "TOPTEN.HTML"}};
    if (VIEW_DRAWS_PNG)
        all.push_back({"png", "TOPTEN.PNG"});
    return all;
}

// Text that no form of the bulletin would equal, and short enough to take a single page on the
// small disk.
const std::string old_form = "last night's form, which must stay whole\r\n";

// The mask can only be read by setting another, so it is put back at once. It belongs to the whole
// process: a file made by another thread in between would get its bits unmasked.
mode_t test_umask()
{
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// The ANSI file's SAUCE date is the day of the run; two runs on either
// side of midnight may differ there and nowhere else.
std::string without_day(std::string form, const std::string& format)
{
    // The date is found from the end, as the record closes the file: with 500 bytes it starts at
    // 500 - 128 + 82 = 454. A form shorter than the record is left as it is, since the subtraction
    // would wrap round.
    if (format == "ansi" && form.size() >= 128)
        form.replace(form.size() - 128 + 82, 8, "YYYYMMDD");
    return form;
}

TEST(Output, TheFileIsReplacedWholeByWhatStandardOutputWouldGet)
{
    for (const Form& form : forms()) {
        SCOPED_TRACE(form.format);
        // A new board for each form, as the link and the file it points to would still be there
        // from the last one.
        Board board;
        board.write("TOPTEN.TXT", fixture("bulletin_mud_flats.bin"));
        // What standard output gets is the reference for both files written below.
        Result to_output = e2e::run(board, view({"--format=" + form.format, "TOPTEN.TXT"}));
        ASSERT_EQ(to_output.status, 0) << to_output.errors;

        // A new file gets the permission bits a redirection would give it.
        Result made = e2e::run(board, view({"--format=" + form.format, "--output=" + form.file, "TOPTEN.TXT"}));
        EXPECT_EQ(made.status, 0) << made.errors;
        EXPECT_EQ(made.output, "");
        EXPECT_EQ(made.errors, "");
        EXPECT_EQ(without_day(board.read(form.file), form.format), without_day(to_output.output, form.format));
        // With a umask of 022 this is 0644. The mask 07777 drops the file type and keeps the
        // permission bits with setuid, setgid and sticky.
        EXPECT_EQ(e2e::ownership_of(e2e::path_in(board, form.file)).mode & 07777, 0666u & ~test_umask());

        // One there already keeps its own; through a symbolic link, the
        // file it points to is replaced and the link stays.
        board.write("../published", old_form, 0640);
        // The link's target counts from the directory the link is in, so it lies outside the
        // board's directory and does not show in its names.
        ASSERT_EQ(symlink("../published", e2e::path_in(board, "LINK").c_str()), 0);
        Result replaced = e2e::run(board, view({"--format=" + form.format, "-o", "LINK", "TOPTEN.TXT"}));
        EXPECT_EQ(replaced.status, 0) << replaced.errors;
        EXPECT_EQ(without_day(board.read("../published"), form.format), without_day(to_output.output, form.format));
        EXPECT_EQ(e2e::ownership_of(board.directory() + "/../published").mode & 07777, 0640u);
        struct stat link {};
        // lstat looks at the link itself, where stat would follow it: a rename over LINK would
        // leave a regular file here.
        EXPECT_EQ(lstat(e2e::path_in(board, "LINK").c_str(), &link), 0);
        EXPECT_TRUE(S_ISLNK(link.st_mode));
        // Sorted because the form's name varies. Any temporary file left behind would be one name
        // too many.
        Names names = {"LINK", "TOPTEN.TXT", form.file};
        std::sort(names.begin(), names.end());
        EXPECT_EQ(board.names(), names);
    }
}

TEST(Output, OnlyARegularFileIsReplaced)
{
    Board board;
    board.write("TOPTEN.TXT", fixture("bulletin_mud_flats.bin"));
    ASSERT_EQ(mkdir(e2e::path_in(board, "DIRECTORY").c_str(), 0755), 0);
    // Nobody reads this FIFO, so a program that simply opened it for writing would wait for a
    // reader and hang. It has to look at the file's type first.
    ASSERT_EQ(mkfifo(e2e::path_in(board, "FIFO").c_str(), 0644), 0);
    for (const char* name : {"DIRECTORY", "FIFO"}) {
        SCOPED_TRACE(name);
        Result result = e2e::run(board, view({"--format=text", "-o", name, "TOPTEN.TXT"}));
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.errors, "rostrum-view: cannot write " + std::string(name) + ": not a regular file\n");
    }
    Result missing = e2e::run(board, view({"--format=text", "-o", "GONE/TOPTEN.ASC", "TOPTEN.TXT"}));
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.errors, "rostrum-view: cannot write GONE/TOPTEN.ASC: No such file or directory\n");
    // The refused runs made nothing, neither here nor inside DIRECTORY. The parentheses keep the
    // commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(board.names(), (Names{"DIRECTORY", "FIFO", "TOPTEN.TXT"}));
    EXPECT_EQ(Board::names_in(e2e::path_in(board, "DIRECTORY")), Names{});
}

using test_files::SmallDisk;

TEST(Output, AFullDiskLeavesTheOldFileWholeAndNoTemporaryFile)
{
    for (const Form& form : forms()) {
        SCOPED_TRACE(form.format);
        Board board;
        SmallDisk disk(board.directory() + "/disk");
        // Skipping returns from the whole test, so the other forms are not tried either.
        if (!disk.mounted())
            GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
        board.write("TOPTEN.TXT", fixture("bulletin_mud_flats.bin"));
        board.write("disk/" + form.file, old_form);
        // The old form's page and the filler take every page there is.
        board.write("disk/FILLER", std::string(64 * 1024 - 4096, 'x'));
        // The filler is 61440 bytes, 15 of the disk's 16 pages of 4096, and the old form has the
        // last. The new form must be written beside the old one before it replaces it, so its
        // first page already fails.
        Result result = e2e::run(board, view({"--format=" + form.format, "-o", "disk/" + form.file, "TOPTEN.TXT"}));
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.errors, "rostrum-view: cannot write disk/" + form.file + ": No space left on device\n");
        EXPECT_EQ(board.read("disk/" + form.file), old_form);
        EXPECT_EQ(Board::names_in(board.directory() + "/disk"), (Names{"FILLER", form.file}));
    }
}

TEST(Output, ARunEndedWhileItWritesLeavesTheOldFileWhole)
{
    if (!e2e::have_strace())
        GTEST_SKIP() << "needs strace to end the program at its calls";
    struct Case {
        std::string call;
        int signal;
        bool temporary_left;  // only SIGKILL gives the program no chance to remove it
    };
    // The runs end at the first write, at the fsync that follows the data, and at the rename that
    // would put the new file in place: until that is done the old name must still give the old
    // contents.
    const Case cases[] = {
        {"write", SIGKILL, true}, {"fsync", SIGKILL, true}, {"rename", SIGKILL, true},
        {"write", SIGTERM, false}, {"fsync", SIGHUP, false}, {"write", SIGINT, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call + " " + strsignal(c.signal));
        Board board;
        board.write("TOPTEN.TXT", fixture("bulletin_mud_flats.bin"));
        board.write("TOPTEN.HTML", old_form);
        std::string signal_name = c.signal == SIGKILL ? "SIGKILL" : c.signal == SIGTERM ? "SIGTERM"
                                  : c.signal == SIGHUP ? "SIGHUP" : "SIGINT";
        // The rename may reach the kernel as renameat or renameat2 (on
        // arm64, which has no rename).
        std::string calls = c.call == "rename" ? "rename,renameat,renameat2" : c.call;
        // The signal comes at the first of the listed calls. strace's own trace goes to /dev/null,
        // so it does not mix with the program's errors.
        Options options = e2e::traced({"-o", "/dev/null", "-e", "trace=" + calls, "-e",
                                       "inject=" + calls + ":signal=" + signal_name + ":when=1"});
        options.program = VIEW_PROGRAM;
        options.arguments = {"--format=html", "-o", "TOPTEN.HTML", "TOPTEN.TXT"};
        Result result = e2e::run(board, options);
        // A run ended by a signal counts as 128 and its number, as in a shell: 143 for SIGTERM,
        // 137 for SIGKILL. A program that caught the signal, cleaned up and exited with 0 or 1
        // would fail here.
        EXPECT_EQ(result.status, 128 + c.signal) << result.errors;
        EXPECT_EQ(board.read("TOPTEN.HTML"), old_form);
        Names names = board.names();
        // With the two known names taken out, whatever remains is a temporary file.
        std::erase(names, "TOPTEN.HTML");
        std::erase(names, "TOPTEN.TXT");
        if (c.temporary_left) {
            // Asserted, not expected, because the next line reads names[0].
            ASSERT_EQ(names.size(), 1u);
            EXPECT_TRUE(names[0].starts_with(".rostrum-view-")) << names[0];
        } else {
            EXPECT_EQ(names, Names{});
        }
    }
}

TEST(Output, AFullDeviceOrAShortWriteIsAFailure)
{
    // The whole output or a failure said so: never a part of it with exit
    // status 0.
    struct Case {
        std::vector<std::string> arguments;
        long file_size_limit;  // -1: standard output is /dev/full
        std::string errors;
    };
    // Standard output has no file name, so these messages name none, unlike those for --output.
    const std::string full = "rostrum-view: cannot write: No space left on device\n";
    const std::string limit = "rostrum-view: cannot write: File too large\n";
    std::vector<Case> cases = {
        {{"--help"}, -1, full},
        {{"--version"}, -1, full},
        {{"--help"}, 100, limit},
    };
    // Each form is longer than 100 bytes, so the limit cuts every one of them.
    for (const Form& form : forms()) {
        cases.push_back({{"--format=" + form.format, "TOPTEN.TXT"}, -1, full});
        cases.push_back({{"--format=" + form.format, "TOPTEN.TXT"}, 100, limit});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + (c.file_size_limit < 0 ? " to /dev/full" : " past a file size limit"));
        Board board;
        board.write("TOPTEN.TXT", fixture("bulletin_mud_flats.bin"));
        Options options = view(c.arguments);
        if (c.file_size_limit < 0) {
            // The program and its arguments follow the wrapper's words, so the shell gets the
            // program as $0 and the rest as $@. exec puts the program in the shell's place, and
            // the status is its own.
            options.wrapper = {"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/full"};
        } else {
            // A write past the limit also raises SIGXFSZ, which by default ends a process. Exit
            // status 1 with a message shows that the program got the error instead.
            options.file_size_limit = c.file_size_limit;
        }
        Result result = e2e::run(board, options);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.errors, c.errors);
        if (c.file_size_limit >= 0) {
            // The write that reaches the limit is cut short there without an error, and only the
            // next one fails. A program that ignored the short count would stop at 100 bytes and
            // report success.
            EXPECT_EQ(result.output.size(), static_cast<std::size_t>(c.file_size_limit));
        }
    }
}

}  // namespace
}  // namespace rostrum::view_tests
