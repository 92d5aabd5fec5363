// The MS-DOS ZIP as a DOS sysop gets it: what it holds, in DOS's own
// shapes, and its NIGHTLY.BAT running the night in DOSBox from a FAT floppy
// the ZIP was unpacked onto.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/version.h"
#include "common/files.h"
#include "dos_board.h"
#include "package_files.h"

namespace rostrum::dos {
namespace {

namespace fs = std::filesystem;
using test_files::quoted_for_shell;
using test_files::read_file;

const std::string zip_name = "ROSTRUM-DOS-" ROSTRUM_VERSION ".zip";

std::set<std::string> expected_names()
{
    std::set<std::string> names = {"CALLERS.LOG", "FILE_ID.DIZ", "LICENSE.TXT",
                                   "NIGHTLY.BAT", "ROSTRUM.COM", "ROSTRUM.TXT"};
    if (ROSTRUM_DOS_TOPTEN_BUILT)
        names.insert("TOPTEN.COM");
    return names;
}

// The ZIP unpacked into a scratch directory of the test's own.
class Unpacked {
public:
    Unpacked()
    {
        std::string pattern = (fs::temp_directory_path() / "rostrum-dos-zip-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("no temporary directory");
        path_ = pattern;
        test_packages::unpack_zip(test_packages::package_path(zip_name), path_);
    }
    ~Unpacked() { test_files::remove_tree(path_); }
    Unpacked(const Unpacked&) = delete;
    Unpacked& operator=(const Unpacked&) = delete;

    std::string path(const std::string& name) const { return path_ + "/" + name; }
    std::string read(const std::string& name) const { return read_file(path(name)); }
    std::vector<std::string> names() const { return test_files::names_in(path_); }

private:
    std::string path_;
};

std::string find_tool(const std::string& name)
{
    for (const char* directory : {"/usr/bin", "/bin", "/usr/sbin", "/sbin"})
        if (fs::exists(std::string(directory) + "/" + name))
            return std::string(directory) + "/" + name;
    return {};
}

TEST(DosZip, HoldsItsFilesIn83CapitalsAndEveryTextInCrLf)
{
    std::vector<std::string> entries = test_packages::zip_entries(test_packages::package_path(zip_name));
    EXPECT_EQ(std::set<std::string>(entries.begin(), entries.end()), expected_names());
    EXPECT_EQ(entries.size(), expected_names().size()) << "a name twice, or a directory";
    const std::regex dos_name("[A-Z0-9_$~!#%&@^'(){}-]{1,8}(\\.[A-Z0-9_$~!#%&@^'(){}-]{1,3})?");
    for (const std::string& entry : entries)
        EXPECT_TRUE(std::regex_match(entry, dos_name)) << entry << " is no 8.3 name in capitals";

    Unpacked unpacked;
    EXPECT_EQ(unpacked.read("ROSTRUM.COM"), read_file(ROSTRUM_DOS_COM));
    for (const std::string& name : unpacked.names()) {
        if (name.ends_with(".COM"))
            continue;
        EXPECT_TRUE(test_packages::has_crlf_lines(unpacked.read(name))) << name << " is not all CR LF lines";
    }
    EXPECT_EQ(unpacked.read("CALLERS.LOG"),
              test_packages::with_crlf(read_file(std::string(ROSTRUM_EXAMPLES) + "/CALLERS.LOG")));
    EXPECT_EQ(unpacked.read("NIGHTLY.BAT"), read_file(std::string(DOS_EXAMPLES) + "/NIGHTLY.BAT"));
    EXPECT_EQ(unpacked.read("ROSTRUM.TXT"), read_file(std::string(DOS_EXAMPLES) + "/ROSTRUM.TXT"));
}

// The description a board's file area shows: at most 10 lines of at most
// 45 columns, code page 437 with no control byte, CR LF, and the version
// on its first line.
TEST(DosZip, FileIdDizHasTheShapeBoardsShow)
{
    Unpacked unpacked;
    const std::string diz = unpacked.read("FILE_ID.DIZ");
    ASSERT_TRUE(test_packages::has_crlf_lines(diz)) << diz;
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < diz.size(); at = diz.find("\r\n", at) + 2)
        lines.push_back(diz.substr(at, diz.find("\r\n", at) - at));
    EXPECT_LE(lines.size(), 10u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), 45u) << "line " << i + 1 << ": " << lines[i];
        for (char c : lines[i]) {
            auto byte = static_cast<unsigned char>(c);
            EXPECT_TRUE(byte >= 0x20 && byte != 0x7F && byte != 0xFF) << "line " << i + 1 << " holds byte " << int(byte);
        }
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines[0].starts_with("ROSTRUM v" ROSTRUM_VERSION " ")) << lines[0];
}

// The ZIP unpacked onto a FAT floppy, which DOSBox mounts as A: with A:\ on
// the PATH; the board's directories and its caller log (the ZIP's
// CALLERS.LOG) are on C: as the batch file names them. The ZIP's
// TOPTEN.COM, which the PATH finds first, ranks the log (were it not
// there, the tests' stand-in after it would write the listing that the
// Linux topten makes of the log), so that the published bulletin must be
// the Linux night's of the same log.
TEST(DosZip, ItsNightlyBatchFileRunsTheNightFromAFatFloppy)
{
    for (const char* tool : {"mkfs.fat", "mcopy"})
        if (find_tool(tool).empty())
            GTEST_SKIP() << "this machine lacks " << tool << " (Debian: dosfstools, mtools)";
    Unpacked unpacked;
    const std::string today = "2026-12-22";
    DosBoard board;
    board.lister_writes(test_packages::linux_listing(unpacked.path("CALLERS.LOG"), today));
    const std::string image = board.host_path("C:\\ROSTRUM.IMG");
    std::string make = quoted_for_shell(find_tool("mkfs.fat")) + " -C -n ROSTRUM " + quoted_for_shell(image) +
                       " 1440 >/dev/null";
    for (const std::string& name : unpacked.names())
        make += " && MTOOLS_SKIP_CHECK=1 " + quoted_for_shell(find_tool("mcopy")) + " -i " + quoted_for_shell(image) +
                " " + quoted_for_shell(unpacked.path(name)) + " ::" + name;
    ASSERT_EQ(std::system(make.c_str()), 0) << make;

    // The only ROSTRUM.COM the night can find is the floppy's.
    fs::remove(board.host_path("C:\\BIN\\ROSTRUM.COM"));
    fs::create_directories(board.host_path("C:\\BBS\\WORK"));
    fs::create_directories(board.host_path("C:\\BBS\\BULLETIN"));
    board.write("C:\\BBS\\BULLETIN\\TOPTEN.TXT", "the bulletin of the last good night\r\n");
    board.write("C:\\BBS\\CALLERS.LOG", read_file(unpacked.path("CALLERS.LOG")));
    board.run({"IMGMOUNT A C:\\ROSTRUM.IMG -t floppy", "SET PATH=A:\\;C:\\BIN;Z:\\",
               "SET TOPTEN_TODAY=" + today, "CALL A:\\NIGHTLY.BAT",
               "ECHO the night goes on>C:\\BBS\\AFTER.TXT"});
    EXPECT_EQ(board.read("C:\\BBS\\AFTER.TXT"), "the night goes on\r\n");
    EXPECT_EQ(board.read("C:\\BBS\\BULLETIN\\TOPTEN.TXT"),
              test_packages::linux_bulletin(unpacked.path("CALLERS.LOG"), today));
    EXPECT_EQ(board.names("C:\\BBS\\BULLETIN"), std::vector<std::string>{"TOPTEN.TXT"});
}

}  // namespace
}  // namespace rostrum::dos
