// Every failure ROSTRUM.COM can meet, with the cause MS-DOS gives for it,
// made by the loader: the report byte for byte, exit code 1, TOPTEN.TXT as
// it must be left, no other file, vectors and Ctrl-Break setting restored.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cases/listing_cases.h"
#include "dos_board.h"
#include "support/errors.h"

namespace rostrum::dos {
namespace {

using Names = std::vector<std::string>;

enum class Left { nothing, listing, bulletin };

struct FailureRow {
    const char* what;
    std::string options;      // the loader's
    int error;                // the full report's error number, 0 for none
    const char* short_report; // or the short report's text
    Left left;
    bool banner;              // the banner came before the failure
    std::string listing = cases::sample_listing();
};

// What a row's run must have written to standard output.
struct Expected {
    std::string before_site;  // everything up to the call site
    bool full = false;
    std::string whole;        // a short report's or a silent run's whole output
};

Expected expected_output(const FailureRow& row, const std::string& psp)
{
    Expected expected;
    std::string banner = row.banner ? banner_line() : "";
    if (row.error != 0) {
        expected.full = true;
        expected.before_site =
            banner + report_start(error_message(static_cast<ErrorNumber>(row.error))) + psp + ":";
    } else if (row.short_report != nullptr) {
        expected.whole = banner + "\r\n" + row.short_report + "\r\n";
    } else {
        expected.whole = banner;
    }
    return expected;
}

bool is_hex4(const std::string& text)
{
    return text.size() == 4 && text.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

// Runs every row in one DOS session, each in its own board directory, and
// checks each.
void run_rows(const std::vector<FailureRow>& rows)
{
    DosBoard board;
    std::vector<BoardRun> runs;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::string file = "C:\\BIN\\L" + std::to_string(i + 1) + ".DAT";
        board.write(file, rows[i].listing);
        runs.push_back({rows[i].options, "SET LISTING=" + file});
    }
    std::vector<BoardRunResult> results = board.run_each(runs, " mud_flats_bbs", 120);

    for (std::size_t i = 0; i < rows.size(); ++i) {
        const FailureRow& row = rows[i];
        SCOPED_TRACE(std::string(row.what) + " (" + row.options + ")");
        const LoaderLog& log = results[i].log;
        const std::string& output = results[i].output;
        Expected expected = expected_output(row, log.summary["psp"]);
        if (expected.full) {
            EXPECT_TRUE(output.starts_with(expected.before_site)) << output;
            EXPECT_EQ(output.size(), expected.before_site.size() + 6) << output;
            if (output.size() >= expected.before_site.size() + 4) {
                EXPECT_TRUE(is_hex4(output.substr(expected.before_site.size(), 4))) << output;
            }
            EXPECT_TRUE(output.ends_with("\r\n")) << output;
        } else {
            EXPECT_EQ(output, expected.whole);
        }
        // Every byte of a report by direct console output, and no key wait
        // when standard output is not the console.
        std::size_t report_bytes = output.size() - (row.banner ? banner_line().size() : 0);
        if (row.error != 0 || row.short_report != nullptr) {
            EXPECT_EQ(log.calls_of(0x06).size(), report_bytes);
        }
        EXPECT_TRUE(log.calls_of(0x0C).empty());
        bool silent = row.error == 0 && row.short_report == nullptr;
        EXPECT_EQ(log.summary.exit_code(), silent ? 0 : 1);
        EXPECT_TRUE(log.summary.restored()) << log.lines.back();
        EXPECT_EQ(log.summary["open"], "0") << "files left open";
        std::string free = log.summary["free"];
        EXPECT_EQ(free.substr(0, 4), free.substr(5)) << "largest free block before:after";
        const std::string& directory = results[i].directory;
        switch (row.left) {
        case Left::nothing:
            EXPECT_EQ(board.names(directory), Names{});
            break;
        case Left::listing:
            EXPECT_EQ(board.names(directory), Names{"TOPTEN.TXT"});
            EXPECT_EQ(board.read(directory + "\\TOPTEN.TXT"), row.listing);
            break;
        case Left::bulletin:
            EXPECT_EQ(board.names(directory), Names{"TOPTEN.TXT"});
            EXPECT_EQ(board.read(directory + "\\TOPTEN.TXT"),
                      cases::expected_bulletin("MUD FLATS BBS", cases::sample_entries()));
            break;
        }
    }
}

const std::string on_dos_2 = "/V2:A ";
// Function 59h's answer for a sharing violation: code 20h, class 0Ah
// (locked), action 02h (retry later), locus 02h (block device).
const std::string sharing = "/X20:A02:200 ";

// The loader's option that leaves about this many paragraphs more free
// than ROSTRUM.COM needs to start (fewer, when negative).
std::string memory_beside_need(int paragraphs)
{
    unsigned need = memory_paragraphs();
    EXPECT_NE(need, 0u) << "no __memory_paragraphs in the link map";
    char option[16];
    std::snprintf(option, sizeof option, "/M%X", static_cast<unsigned>(static_cast<int>(need) + paragraphs));
    return option;
}

TEST(DosFailures, AtStartUp)
{
    run_rows({
        {"a system older than 2.0 ends at once, without a word", "/V1:0", 0, nullptr, Left::nothing, false},
        {"2.0 is too old", "/V2:0", 0, "Requires DOS 2.10 or later", Left::nothing, false},
        {"too little memory for the data", memory_beside_need(-0x40), 0, "Out of memory", Left::nothing, false},
        // The processor check itself, unchanged, with the FLAGS that an
        // 8086 and an 80286 store.
        {"an 8086", "/P8", 0, "Requires an 80386 or later", Left::nothing, false},
        {"an 80286", "/P2", 0, "Requires an 80386 or later", Left::nothing, false},
    });
}

TEST(DosFailures, RunningTheLister)
{
    run_rows({
        {"no memory to load the interpreter", "/F4B:1:8", 7, nullptr, Left::nothing, false},
        // Memory really too short: room for ROSTRUM.COM, none for the
        // interpreter once ROSTRUM.COM has given back what it can.
        {"too little memory left for the interpreter", memory_beside_need(0x20), 7, nullptr, Left::nothing, false},
        {"no interpreter at its path", "/F4B:1:2", 5, nullptr, Left::nothing, false},
        {"an interpreter that cannot be loaded", "/F4B:1:B", 5, nullptr, Left::nothing, false},
        {"memory records damaged when memory is handed back", "/F4A:1:7", 0, "DOS memory-arena error",
         Left::nothing, false},
        {"the block refused when memory is handed back", "/F4A:1:9", 0, "Far heap corrupt", Left::nothing,
         false},
        {"memory records damaged when memory is taken back", "/F4A:2:7", 0, "DOS memory-arena error",
         Left::listing, false},
        {"the block refused when memory is taken back", "/F4A:2:9", 0, "Far heap corrupt", Left::listing,
         false},
        {"no memory can be taken back at all", "/F4A:2:8 /F4A:3:8", 7, nullptr, Left::listing, false},
        {"a refused start is judged after memory is taken back", "/F4B:1:8 /F4A:2:8 /F4A:3:8", 7, nullptr,
         Left::nothing, false},
    });
}

TEST(DosFailures, ReadingTheCallerListing)
{
    std::string long_item = "h\r\nh\r\nh\r\nh\r\n" + std::string(33000, 'x') + "\r\n";
    run_rows({
        {"an empty listing", "", 62, nullptr, Left::listing, true, ""},
        {"thirteen lines", "", 62, nullptr, Left::listing, true,
         cases::sample_listing().substr(0, cases::sample_listing().rfind("10."))},
        {"an item too long for the string space", "", 14, nullptr, Left::listing, true, long_item},
        {"open: file not found", "/F3D:1:2=TOPTEN.TXT", 53, nullptr, Left::listing, true},
        {"open: path not found", "/F3D:1:3=TOPTEN.TXT", 76, nullptr, Left::listing, true},
        {"open: access denied", "/F3D:1:5=TOPTEN.TXT", 75, nullptr, Left::listing, true},
        {"open: access denied, a sharing violation", sharing + "/F3D:1:5=TOPTEN.TXT", 70, nullptr,
         Left::listing, true},
        {"open: a sharing violation's own code", "/F3D:1:20=TOPTEN.TXT", 70, nullptr, Left::listing, true},
        {"open: no free handle", "/F3D:1:4=TOPTEN.TXT", 53, nullptr, Left::listing, true},
        {"open: no memory", "/F3D:1:8=TOPTEN.TXT", 7, nullptr, Left::listing, true},
        {"open: another refusal", "/F3D:1:C=TOPTEN.TXT", 53, nullptr, Left::listing, true},
        {"open on 2.10: access denied, no extended error", on_dos_2 + sharing + "/F3D:1:5=TOPTEN.TXT", 75,
         nullptr, Left::listing, true},
        {"read: access denied", "/F3F:1:5=TOPTEN.TXT", 75, nullptr, Left::listing, true},
        {"read: invalid handle", "/F3F:1:6=TOPTEN.TXT", 75, nullptr, Left::listing, true},
        {"read: a lock violation by the extended error", "/X21:A02:200 /F3F:1:5=TOPTEN.TXT", 70, nullptr,
         Left::listing, true},
        {"read on 2.10: any refusal", on_dos_2 + "/X21:A02:200 /F3F:1:5=TOPTEN.TXT", 75, nullptr,
         Left::listing, true},
        {"close: invalid handle", "/F3E:1:6=TOPTEN.TXT", 75, nullptr, Left::listing, true},
        {"read: drive not ready", "/C3F:1:2=TOPTEN.TXT", 71, nullptr, Left::listing, true},
        {"read: unknown media", "/C3F:1:7=TOPTEN.TXT", 72, nullptr, Left::listing, true},
        {"read: unknown unit", "/C3F:1:1=TOPTEN.TXT", 68, nullptr, Left::listing, true},
        {"read: sector not found", "/C3F:1:8=TOPTEN.TXT", 57, nullptr, Left::listing, true},
        {"read: general failure", "/C3F:1:C=TOPTEN.TXT", 57, nullptr, Left::listing, true},
        {"read: a critical error that is a sharing violation", sharing + "/C3F:1:C=TOPTEN.TXT", 70, nullptr,
         Left::listing, true},
        {"read on 2.10: drive not ready", on_dos_2 + "/C3F:1:2=TOPTEN.TXT", 71, nullptr, Left::listing,
         true},
        {"read on 2.10: a critical error, no extended error", on_dos_2 + sharing + "/C3F:1:C=TOPTEN.TXT",
         57, nullptr, Left::listing, true},
        {"open: drive not ready", "/C3D:1:2=TOPTEN.TXT", 71, nullptr, Left::listing, true},
        {"close: drive not ready", "/C3E:1:2=TOPTEN.TXT", 71, nullptr, Left::listing, true},
    });
}

TEST(DosFailures, WritingTheBulletin)
{
    run_rows({
        {"open: read-only", "/F3D:2:5=TOPTEN.TXT", 75, nullptr, Left::listing, true},
        {"open: read-only, a sharing violation", sharing + "/F3D:2:5=TOPTEN.TXT", 70, nullptr,
         Left::listing, true},
        {"open on 2.10: read-only", on_dos_2 + sharing + "/F3D:2:5=TOPTEN.TXT", 75, nullptr, Left::listing,
         true},
        {"open: path not found", "/F3D:2:3=TOPTEN.TXT", 76, nullptr, Left::listing, true},
        {"open: no free handle", "/F3D:2:4=TOPTEN.TXT", 67, nullptr, Left::listing, true},
        {"open: no memory", "/F3D:2:8=TOPTEN.TXT", 7, nullptr, Left::listing, true},
        {"open: another refusal", "/F3D:2:C=TOPTEN.TXT", 75, nullptr, Left::listing, true},
        {"open: write-protected", "/C3D:2:0=TOPTEN.TXT", 70, nullptr, Left::listing, true},
        // The new file's name was found free just before: access denied
        // there is MS-DOS's answer for a directory with no room left. (The
        // first file made is the one the lister's complaint goes to.)
        {"create: the directory is full", "/F5B:2:5", 67, nullptr, Left::listing, true},
        {"create: path not found", "/F5B:2:3", 76, nullptr, Left::listing, true},
        {"create: file not found", "/F5B:2:2", 53, nullptr, Left::listing, true},
        {"create: no free handle", "/F5B:2:4", 67, nullptr, Left::listing, true},
        {"create on 2.10: the directory is full", on_dos_2 + "/F3C:2:5", 67, nullptr, Left::listing, true},
        {"create: another refusal", "/F5B:2:C", 67, nullptr, Left::listing, true},
        {"write: the disk is full", "/S40:1:40=ROSTRUM*", 61, nullptr, Left::listing, true},
        {"write: the last block is stored short", "/S40:3:1=ROSTRUM*", 61, nullptr, Left::listing, true},
        {"write: access denied", "/F40:1:5=ROSTRUM*", 75, nullptr, Left::listing, true},
        {"write: a lock violation", "/X21:A02:200 /F40:1:5=ROSTRUM*", 70, nullptr, Left::listing, true},
        {"write on 2.10: any refusal", on_dos_2 + "/X21:A02:200 /F40:1:5=ROSTRUM*", 75, nullptr, Left::listing,
         true},
        {"write: write-protected", "/C40:1:0=ROSTRUM*", 70, nullptr, Left::listing, true},
        {"write: write fault", "/C40:1:A=ROSTRUM*", 25, nullptr, Left::listing, true},
        {"write: drive not ready", "/C40:1:2=ROSTRUM*", 71, nullptr, Left::listing, true},
        {"write: general failure", "/C40:1:C=ROSTRUM*", 57, nullptr, Left::listing, true},
        {"write on 2.10: write-protected", on_dos_2 + "/C40:1:0=ROSTRUM*", 70, nullptr, Left::listing, true},
        {"write on 2.10: write fault", on_dos_2 + "/C40:2:A=ROSTRUM*", 25, nullptr, Left::listing, true},
        {"close: access denied", "/F3E:3:5=ROSTRUM*", 75, nullptr, Left::listing, true},
        {"close: drive not ready", "/C3E:3:2=ROSTRUM*", 71, nullptr, Left::listing, true},
    });
}

TEST(DosRealFaults, AReadOnlyListingIsReadThenRefusedForTheBulletin)
{
    if (!can_run_as_ordinary_user())
        GTEST_SKIP() << "cannot run DOSBox as an ordinary user here, and root ignores permissions";
    DosBoard board;
    // The lister's redirection cannot write the file either, so the
    // listing already there is read and then cannot be replaced.
    board.lister_writes(cases::sample_listing());
    board.write("C:\\BOARD\\TOPTEN.TXT", cases::sample_listing());
    board.make_read_only("C:\\BOARD\\TOPTEN.TXT");
    board.run_as_ordinary_user({"C:\\BIN\\LOADER C:\\BIN\\ROSTRUM.COM mud_flats_bbs > C:\\BIN\\OUT.TXT"});
    LoaderLog log = board.loader_log();
    std::string output = board.read("C:\\BIN\\OUT.TXT");
    std::string expected = banner_line() + report_start("Path/File access error") + log.summary["psp"] + ":";
    EXPECT_TRUE(output.starts_with(expected)) << output;
    EXPECT_EQ(output.size(), expected.size() + 6);
    EXPECT_EQ(log.summary.exit_code(), 1);
    EXPECT_TRUE(log.summary.restored());
    EXPECT_EQ(board.names("C:\\BOARD"), Names{"TOPTEN.TXT"});
    EXPECT_EQ(board.read("C:\\BOARD\\TOPTEN.TXT"), cases::sample_listing());
}

}  // namespace
}  // namespace rostrum::dos
