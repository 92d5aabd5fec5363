// The DOS sysop's recipe: NIGHTLY.BAT, run in DOSBox as the board's night
// would run it, and ROSTRUM.TXT, the text installed beside ROSTRUM.COM.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "cases/listing_cases.h"
#include "dos_board.h"
#include "topten_board.h"
#include "support/errors.h"
#include "support/runtime.h"

namespace rostrum::dos {
namespace {

std::string example(const std::string& name)
{
    std::ifstream file(std::string(DOS_EXAMPLES) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// The ten entries a caller listing gives the bulletin: each rank's line,
// unquoted, its first 37 bytes (all that can reach the bulletin) without
// the rank prefix, in 30 bytes.
cases::Entries entries_of(const std::string& listing)
{
    cases::Entries entries;
    std::size_t at = 0;
    for (int line = 0; line < 14; ++line) {
        std::size_t end = listing.find("\r\n", at);
        std::string item = listing.substr(at, end - at);
        at = end + 2;
        if (line < 4)
            continue;
        if (item.size() >= 2 && item.front() == '"')
            item = item.substr(1, item.size() - 2);
        std::string entry = item.substr(0, 37).substr(line < 13 ? 7 : 8);
        entry.resize(30, ' ');
        entries[static_cast<std::size_t>(line - 4)] = entry;
    }
    return entries;
}

struct Night {
    const char* what;
    bool lister_there;
    std::string listing;  // what the lister writes
    bool published;       // the new bulletin replaces the board's
};

TEST(DosRecipe, TheNightlyBatchFilePublishesOnlyAGoodNightsBulletin)
{
    const std::string sample = cases::sample_listing();
    const Night nights[] = {
        {"a good night", true, sample, true},
        {"a lister that fails after part of its listing", true, sample.substr(0, sample.find("5.")), false},
        {"a lister that writes nothing", true, "", false},
        {"no lister at all", false, "", false},
    };
    const std::string last_good = "the bulletin of the last good night\r\n";
    for (const Night& night : nights) {
        SCOPED_TRACE(night.what);
        DosBoard board;
        board.lister_writes(night.listing);
        if (!night.lister_there)
            std::filesystem::remove(board.host_path("C:\\BIN\\TOPTEN.COM"));
        std::filesystem::create_directories(board.host_path("C:\\BBS\\WORK"));
        std::filesystem::create_directories(board.host_path("C:\\BBS\\BULLETIN"));
        board.write("C:\\BBS\\BULLETIN\\TOPTEN.TXT", last_good);
        board.write("C:\\BBS\\NIGHTLY.BAT", example("NIGHTLY.BAT"));
        // Standard output on the console, as in a board's event: a report
        // that waited for a key would hold the night until DOSBox is stopped.
        board.run({"CALL C:\\BBS\\NIGHTLY.BAT", "ECHO the night goes on>C:\\BBS\\AFTER.TXT"}, 30);
        EXPECT_EQ(board.read("C:\\BBS\\AFTER.TXT"), "the night goes on\r\n");
        std::string published = board.read("C:\\BBS\\BULLETIN\\TOPTEN.TXT");
        if (night.published) {
            EXPECT_EQ(published, cases::expected_bulletin("MUD FLATS BBS", cases::sample_entries()));
        } else {
            EXPECT_EQ(published, last_good);
        }
        EXPECT_EQ(board.names("C:\\BBS\\BULLETIN"), std::vector<std::string>{"TOPTEN.TXT"});
    }
}

// The whole night on the project's own programs: NIGHTLY.BAT runs
// ROSTRUM.COM, which runs TOPTEN.COM (beside it on the PATH) on the
// board's log; the bulletin is the one the Linux topten's listing makes.
// Without a log the lister fails, and the board keeps its bulletin.
TEST(DosRecipe, TheNightRunsOnRostrumAndTopten)
{
    struct Night {
        const char* what;
        std::string log;
        bool published;
    };
    const Night nights[] = {
        {"the sample board", example("../CALLERS.LOG"), true},
        {"a board of 10,000 callers", distinct_callers(10000), true},
        {"no caller log", "", false},
    };
    const std::string last_good = "the bulletin of the last good night\r\n";
    for (const Night& night : nights) {
        SCOPED_TRACE(night.what);
        DosBoard board;
        std::filesystem::copy_file(TOPTEN_DOS_COM, board.host_path("C:\\BIN\\TOPTEN.COM"),
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::create_directories(board.host_path("C:\\BBS\\WORK"));
        std::filesystem::create_directories(board.host_path("C:\\BBS\\BULLETIN"));
        board.write("C:\\BBS\\BULLETIN\\TOPTEN.TXT", last_good);
        board.write("C:\\BBS\\NIGHTLY.BAT", example("NIGHTLY.BAT"));
        ListerFiles files = {{"TOPTEN.EXC", example("../TOPTEN.EXC")}};
        if (!night.log.empty())
            files.push_back({"CALLERS.LOG", night.log});
        for (const auto& [name, content] : files)
            board.write("C:\\BBS\\" + name, content);
        board.run({"SET TOPTEN_TODAY=2026-12-22", "CALL C:\\BBS\\NIGHTLY.BAT",
                   "ECHO the night goes on>C:\\BBS\\AFTER.TXT"},
                  60);
        EXPECT_EQ(board.read("C:\\BBS\\AFTER.TXT"), "the night goes on\r\n");
        std::string published = board.read("C:\\BBS\\BULLETIN\\TOPTEN.TXT");
        if (night.published) {
            ListerResult linux_run = run_topten_linux({{"c10", "240"}, {"TOPTEN_TODAY=2026-12-22"}, files});
            ASSERT_EQ(linux_run.status, 0) << linux_run.errors;
            EXPECT_EQ(published, cases::expected_bulletin("MUD FLATS BBS", entries_of(linux_run.output)));
        } else {
            EXPECT_EQ(published, last_good);
        }
        EXPECT_EQ(board.names("C:\\BBS\\BULLETIN"), std::vector<std::string>{"TOPTEN.TXT"});
    }
}

// A plain DOS text: code page 437, CR LF line ends, at most 80 columns,
// and every message the program can give explained.
TEST(DosRecipe, RostrumTxtIsAPlainDosTextThatExplainsEveryMessage)
{
    const std::string text = example("ROSTRUM.TXT");
    ASSERT_FALSE(text.empty());
    EXPECT_TRUE(text.ends_with("\r\n"));
    std::size_t line = 1;
    for (std::size_t at = 0; at < text.size(); ++line) {
        std::size_t end = text.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "line " << line << " has no CR LF";
        std::string row = text.substr(at, end - at);
        EXPECT_LE(row.size(), 80u) << "line " << line;
        for (char c : row) {
            auto byte = static_cast<unsigned char>(c);
            EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << "line " << line << " holds byte " << int(byte);
        }
        at = end + 2;
    }
    for (int number = 1; number < 256; ++number) {
        std::string_view message = error_message(static_cast<ErrorNumber>(number));
        if (!message.empty()) {
            EXPECT_NE(text.find("\r\n" + std::string(message) + "\r\n"), std::string::npos) << message;
        }
    }
    for (ShortReport report : {ShortReport::system_too_old, ShortReport::out_of_memory,
                               ShortReport::memory_arena_error, ShortReport::far_heap_corrupt})
        EXPECT_NE(text.find("\r\n" + std::string(short_report_text(report)) + "\r\n"), std::string::npos)
            << short_report_text(report);
    EXPECT_NE(text.find("\r\nRequires an 80386 or later\r\n"), std::string::npos);
    // TOPTEN.COM's, each a line of its own.
    for (const char* message : {"topten: cannot read FILE: No such file or directory", "topten: FILE holds no call",
                                "topten: out of memory", "topten: usage: topten c<N> <DAYS>",
                                "topten: TOPTEN_TODAY is not a date (YYYY-MM-DD)",
                                "topten: cannot write the listing: No space left on device"})
        EXPECT_NE(text.find("\r\n" + std::string(message)), std::string::npos) << message;
    for (const char* setting : {"TOPTEN_LOG", "TOPTEN_EXCLUDE", "TOPTEN_TODAY", "TOPTEN.EXC"})
        EXPECT_NE(text.find(setting), std::string::npos) << setting;
    EXPECT_NE(text.find(std::string(return_prompt)), std::string::npos);
    // The batch file as it is shipped, line for line.
    const std::string batch = example("NIGHTLY.BAT");
    for (const char* command : {"SET TOPTEN_LOG=C:\\BBS\\CALLERS.LOG\r\n", "CD \\BBS\\WORK\r\n", "ROSTRUM MUD_FLATS_BBS<NUL\r\n", "IF ERRORLEVEL 1 GOTO NOBULL\r\n",
                                "COPY /B TOPTEN.TXT C:\\BBS\\BULLETIN\\TOPTEN.TXT >NUL\r\n"}) {
        EXPECT_NE(batch.find(command), std::string::npos) << command;
        EXPECT_NE(text.find("    " + std::string(command)), std::string::npos) << command;
    }
}

}  // namespace
}  // namespace rostrum::dos
