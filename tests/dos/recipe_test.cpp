// The DOS sysop's recipe: NIGHTLY.BAT, run in DOSBox as the board's night
// would run it, and ROSTRUM.TXT, the text installed beside ROSTRUM.COM.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "cases/listing_cases.h"
#include "dos_board.h"
#include "support/errors.h"
#include "support/runtime.h"

namespace rostrum::dos {
namespace {

std::string example(const std::string& name)
{
    std::ifstream file(std::string(DOS_EXAMPLES) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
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
        board.run({"CALL C:\\BBS\\NIGHTLY.BAT", "ECHO the night goes on>C:\\BBS\\AFTER.TXT"});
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
    EXPECT_NE(text.find(std::string(return_prompt)), std::string::npos);
    // The batch file as it is shipped, line for line.
    const std::string batch = example("NIGHTLY.BAT");
    for (const char* command : {"CD \\BBS\\WORK\r\n", "ROSTRUM MUD_FLATS_BBS<NUL\r\n", "IF ERRORLEVEL 1 GOTO NOBULL\r\n",
                                "COPY /B TOPTEN.TXT C:\\BBS\\BULLETIN\\TOPTEN.TXT >NUL\r\n"}) {
        EXPECT_NE(batch.find(command), std::string::npos) << command;
        EXPECT_NE(text.find("    " + std::string(command)), std::string::npos) << command;
    }
}

}  // namespace
}  // namespace rostrum::dos
