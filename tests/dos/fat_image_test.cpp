// ROSTRUM.COM on a real FAT disk: a floppy image made by mkfs.fat, mounted
// in DOSBox as drive A: and read back with mtools. DOSBox's own drive C:
// is a host directory, which neither keeps attributes nor ever runs full.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "cases/listing_cases.h"
#include "common/files.h"
#include "dos_board.h"

namespace rostrum::dos {
namespace {

namespace fs = std::filesystem;
using test_files::quoted_for_shell;

constexpr long cluster_bytes = 512;  // one sector a cluster

std::string find_tool(const std::string& name)
{
    std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    path += ":/usr/sbin:/sbin";
    for (std::size_t at = 0; at <= path.size();) {
        std::size_t end = path.find(':', at);
        if (end == std::string::npos)
            end = path.size();
        fs::path candidate = fs::path(path.substr(at, end - at)) / name;
        if (end > at && fs::exists(candidate))
            return candidate.string();
        at = end + 1;
    }
    return {};
}

// What a command writes to standard output; its status 0 or the test fails.
std::string output_of(const std::string& command)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        throw std::runtime_error("cannot run " + command);
    std::string output;
    std::array<char, 4096> buffer;
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0)
        output.append(buffer.data(), n);
    int status = pclose(pipe.release());
    if (status != 0)
        throw std::runtime_error(command + " failed: " + output);
    return output;
}

// A 1.44 MB floppy image with a file that fills it up to `free_clusters`.
class FloppyImage {
public:
    FloppyImage(const DosBoard& board, const std::string& dos_path, long free_clusters)
        : path_{board.host_path(dos_path)}
    {
        output_of(quoted_for_shell(find_tool("mkfs.fat")) + " -C -s 1 -n BOARD " + quoted_for_shell(path_) +
                  " 1440 2>&1");
        long filler = free_bytes() - free_clusters * cluster_bytes;
        if (filler > 0) {
            std::string host_filler = path_ + ".filler";
            std::ofstream{host_filler, std::ios::binary};
            fs::resize_file(host_filler, static_cast<std::uintmax_t>(filler));
            mtools("mcopy", quoted_for_shell(host_filler) + " ::FILLER.DAT");
            fs::remove(host_filler);
        }
    }

    long free_bytes() const
    {
        std::string listing = mtools("mdir", "::");
        std::size_t end = listing.rfind(" bytes free");
        if (end == std::string::npos)
            throw std::runtime_error("mdir gives no free space: " + listing);
        std::size_t start = listing.rfind('\n', end) + 1;
        std::string digits;
        for (char c : listing.substr(start, end - start))
            if (c >= '0' && c <= '9')
                digits += c;
        return std::stol(digits);
    }

    // The names in the root directory, sorted, as mtools gives them.
    std::vector<std::string> names() const
    {
        std::string listing = mtools("mdir", "-b ::");
        std::vector<std::string> found;
        for (std::size_t at = 0, end; (end = listing.find('\n', at)) != std::string::npos; at = end + 1) {
            std::string name = listing.substr(at, end - at);
            if (name.starts_with("::/"))
                name = name.substr(3);
            if (!name.empty())
                found.push_back(name);
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    std::string read(const std::string& name) const
    {
        return mtools("mtype", "::" + name);
    }

    // The attribute letters mattrib shows for the file ("A", "AHS", "").
    std::string attributes(const std::string& name) const
    {
        std::string line = mtools("mattrib", "::" + name);
        std::string letters;
        for (char c : line.substr(0, line.find("::")))
            if (c != ' ')
                letters += c;
        return letters;
    }

private:
    std::string mtools(const std::string& tool, const std::string& arguments) const
    {
        return output_of("MTOOLS_SKIP_CHECK=1 " + quoted_for_shell(find_tool(tool)) + " -i " +
                         quoted_for_shell(path_) + " " + arguments);
    }

    std::string path_;
};

bool fat_tools_missing(std::string& which)
{
    for (const char* tool : {"mkfs.fat", "mcopy", "mdir", "mtype", "mattrib"})
        if (find_tool(tool).empty())
            which += std::string(which.empty() ? "" : ", ") + tool;
    return !which.empty();
}

// Mounts each image as A: in turn, runs ROSTRUM.COM in its root, where the
// lister writes the listing, and keeps each run's log and output on C:.
std::vector<BoardRunResult> run_on_images(const DosBoard& board, const std::vector<std::string>& images)
{
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < images.size(); ++i) {
        std::string n = std::to_string(i + 1);
        lines.insert(lines.end(), {"IMGMOUNT A " + images[i] + " -t floppy", "A:",
                                   "C:\\BIN\\LOADER /LC:\\BIN\\R" + n + ".LOG C:\\BIN\\ROSTRUM.COM mud_flats_bbs > C:\\BIN\\R" +
                                       n + ".OUT",
                                   "C:", "IMGMOUNT -U A"});
    }
    board.run(lines);
    std::vector<BoardRunResult> results;
    for (std::size_t i = 0; i < images.size(); ++i) {
        std::string n = std::to_string(i + 1);
        results.push_back({images[i], board.loader_log("C:\\BIN\\R" + n + ".LOG"), board.read("C:\\BIN\\R" + n + ".OUT")});
    }
    return results;
}

#define SKIP_WITHOUT_FAT_TOOLS()                                                 \
    do {                                                                         \
        std::string missing;                                                     \
        if (fat_tools_missing(missing))                                          \
            GTEST_SKIP() << "this machine lacks " << missing << " (Debian: dosfstools, mtools)"; \
    } while (false)

TEST(DosFatDisk, TheBulletinHasTheArchiveAttribute)
{
    SKIP_WITHOUT_FAT_TOOLS();
    DosBoard board;
    board.lister_writes(cases::sample_listing());
    FloppyImage image(board, "C:\\A1.IMG", 1000);
    std::vector<BoardRunResult> results = run_on_images(board, {"C:\\A1.IMG"});
    EXPECT_EQ(results[0].log.summary.exit_code(), 0);
    EXPECT_EQ(image.names(), (std::vector<std::string>{"FILLER.DAT", "TOPTEN.TXT"}));
    EXPECT_EQ(image.read("TOPTEN.TXT"), cases::expected_bulletin("MUD FLATS BBS", cases::sample_entries()));
    // DOSBox leaves out the attributes set afterwards: what shows is the
    // attribute the file was created with.
    EXPECT_EQ(image.attributes("TOPTEN.TXT"), "A");
}

// With the listing written, 0 to 3 clusters are left; the bulletin needs 3.
// A disk with no free cluster takes writes and stores nothing: the run must
// never end well without the bulletin on the disk, and otherwise the
// listing stays.
TEST(DosFatDisk, ANearlyFullDiskKeepsTheListing)
{
    SKIP_WITHOUT_FAT_TOOLS();
    DosBoard board;
    const std::string listing = cases::sample_listing();
    board.lister_writes(listing);
    const long listing_clusters = (static_cast<long>(listing.size()) + cluster_bytes - 1) / cluster_bytes;
    const long bulletin_clusters = 3;
    std::vector<std::unique_ptr<FloppyImage>> images;
    std::vector<std::string> names;
    for (long left = 0; left <= bulletin_clusters; ++left) {
        names.push_back("C:\\F" + std::to_string(left) + ".IMG");
        images.push_back(std::make_unique<FloppyImage>(board, names.back(), listing_clusters + left));
        ASSERT_EQ(images.back()->free_bytes(), (listing_clusters + left) * cluster_bytes);
    }
    std::vector<BoardRunResult> results = run_on_images(board, names);
    const std::string bulletin = cases::expected_bulletin("MUD FLATS BBS", cases::sample_entries());
    for (long left = 0; left <= bulletin_clusters; ++left) {
        SCOPED_TRACE(std::to_string(left) + " clusters left beside the listing");
        const BoardRunResult& result = results[static_cast<std::size_t>(left)];
        const FloppyImage& image = *images[static_cast<std::size_t>(left)];
        EXPECT_EQ(image.names(), (std::vector<std::string>{"FILLER.DAT", "TOPTEN.TXT"}));
        std::string content = image.read("TOPTEN.TXT");
        if (left < bulletin_clusters) {
            EXPECT_EQ(result.log.summary.exit_code(), 1);
            EXPECT_TRUE(result.output.starts_with(banner_line() + report_start("Disk full"))) << result.output;
            EXPECT_EQ(content, listing);
        } else {
            EXPECT_EQ(result.log.summary.exit_code(), 0);
            EXPECT_EQ(content, bulletin);
        }
        EXPECT_EQ(result.log.summary["open"], "0");
    }
}

}  // namespace
}  // namespace rostrum::dos
