// The Windows ZIP as a Windows sysop gets it: what it holds, and its
// nightly.bat, run from the folder it was unpacked into on the wine
// prefix's drive C:, making the night's bulletin with the ZIP's own
// ROSTRUM.EXE, TOPTEN.EXE and sample log.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "app/version.h"
#include "package_files.h"
#include "wine_board.h"

namespace rostrum::windows_tests {
namespace {

namespace fs = std::filesystem;
using test_files::read_file;

const std::string zip_name = "ROSTRUM-WINDOWS-" ROSTRUM_VERSION ".zip";

// The ZIP unpacked into a folder of the test's own on drive C: of the
// build's wine prefix.
class Unpacked {
public:
    Unpacked()
    {
        std::string pattern = std::string(WINE_PREFIX) + "/drive_c/rostrum-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("no folder on drive C:");
        path_ = pattern;
        test_packages::unpack_zip(test_packages::package_path(zip_name), path_);
    }
    ~Unpacked() { test_files::remove_tree(path_); }
    Unpacked(const Unpacked&) = delete;
    Unpacked& operator=(const Unpacked&) = delete;

    const std::string& path() const { return path_; }
    // Its name on drive C:.
    std::string windows_path() const { return "C:\\" + fs::path(path_).filename().string(); }
    std::string read(const std::string& name) const { return read_file(path_ + "/" + name); }
    std::vector<std::string> names() const { return test_files::names_in(path_); }

private:
    std::string path_;
};

TEST(WindowsZip, HoldsTheProgramsAndTheirTextsInCrLf)
{
    std::vector<std::string> entries = test_packages::zip_entries(test_packages::package_path(zip_name));
    const std::set<std::string> expected = {"CALLERS.LOG", "LICENSE.TXT", "README.TXT",
                                            "ROSTRUM.EXE", "TOPTEN.EXE", "nightly.bat"};
    EXPECT_EQ(std::set<std::string>(entries.begin(), entries.end()), expected);
    EXPECT_EQ(entries.size(), expected.size()) << "a name twice, or a folder";

    Unpacked unpacked;
    EXPECT_EQ(unpacked.read("ROSTRUM.EXE"), read_file(ROSTRUM_EXE));
    EXPECT_EQ(unpacked.read("TOPTEN.EXE"), read_file(TOPTEN_EXE));
    for (const char* text : {"CALLERS.LOG", "LICENSE.TXT", "README.TXT", "nightly.bat"})
        EXPECT_TRUE(test_packages::has_crlf_lines(unpacked.read(text))) << text << " is not all CR LF lines";
    EXPECT_EQ(unpacked.read("CALLERS.LOG"),
              test_packages::with_crlf(read_file(std::string(ROSTRUM_EXAMPLES) + "/CALLERS.LOG")));
    EXPECT_EQ(unpacked.read("nightly.bat"), read_file(std::string(ROSTRUM_EXAMPLES) + "/nightly.bat"));

    // README.TXT is README.md's Windows part as plain text.
    const std::string readme = unpacked.read("README.TXT");
    EXPECT_TRUE(readme.starts_with("ROSTRUM " ROSTRUM_VERSION " for Windows\r\n")) << readme.substr(0, 80);
    for (const char* part : {"\r\nThe Windows ZIP\r\n---------------\r\n",
                             "\r\nWindows: nightly.bat and the Task Scheduler\r\n",
                             "\r\nCopy ROSTRUM.EXE and TOPTEN.EXE into a work directory"})
        EXPECT_NE(readme.find(part), std::string::npos) << part;
    for (const char* markup : {"`", "**", "<!--", "\r\n#"})
        EXPECT_EQ(readme.find(markup), std::string::npos) << "Markdown's " << markup << " is left in README.TXT";
}

// The sysop's night: nightly.bat from the unpacked folder, which is also
// the work directory where ROSTRUM.EXE and TOPTEN.EXE lie, the ZIP's log
// as TOPTEN_LOG, the bulletin published to a directory of its own. No
// stand-in lister is anywhere on the way: the bulletin must be what the
// Linux programs make of the same log.
TEST(WindowsZip, ItsNightlyBatchFileMakesTheNightsBulletin)
{
    Unpacked unpacked;
    WineBoard board;
    const std::string today = "2026-12-22";
    std::string bulletins = board.root() + "/bulletins";
    ASSERT_EQ(mkdir(bulletins.c_str(), 0777), 0);
    std::vector<std::string> environment = {
        "PATH=/usr/bin:/bin",
        "HOME=" + board.root(),
        "LANG=C.UTF-8",
        "WINEDEBUG=-all",
        std::string("WINEPREFIX=") + WINE_PREFIX,
        "TOPTEN_LOG=" + unpacked.windows_path() + "\\CALLERS.LOG",
        "TOPTEN_TODAY=" + today,
    };
    std::string output = board.root() + "/night-output", errors = board.root() + "/night-errors";
    Result night = wait_for_end(start_in(unpacked.path(),
                                         {WINE_PROGRAM, "cmd", "/c", "nightly.bat", unpacked.windows_path(),
                                          WineBoard::windows_path(bulletins), "mud_flats_bbs"},
                                         environment, output, errors),
                                output, errors);
    EXPECT_EQ(night.status, 0) << night.output << night.errors;
    EXPECT_NE(night.output.find("nightly: bulletin published to "), std::string::npos) << night.output;
    EXPECT_EQ(read_file(bulletins + "/TOPTEN.TXT"),
              test_packages::linux_bulletin(unpacked.path() + "/CALLERS.LOG", today));
    EXPECT_EQ(test_files::names_in(bulletins), std::vector<std::string>{"TOPTEN.TXT"});
}

}  // namespace
}  // namespace rostrum::windows_tests
