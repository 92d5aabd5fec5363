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

// A log of the default form ("2026-12-20 10:00 Name") written the way the
// board at hand writes it.
std::string month_day_year(const std::string& log)
{
    std::string written;
    for (std::size_t at = 0; at < log.size();) {
        std::size_t end = log.find("\r\n", at);
        std::string line = log.substr(at, end - at);
        written += line.substr(5, 2) + "/" + line.substr(8, 2) + "/" + line.substr(2, 2) + line.substr(10) + "\r\n";
        at = end + 2;
    }
    return written;
}

std::string logons_amid_events(const std::string& log)
{
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::string written;
    for (std::size_t at = 0, n = 0; at < log.size(); ++n) {
        std::size_t end = log.find("\r\n", at);
        std::string line = log.substr(at, end - at);
        int day = std::stoi(line.substr(8, 2));
        int hour = std::stoi(line.substr(11, 2));
        std::string when = std::string(months[std::stoi(line.substr(5, 2)) - 1]) + (day < 10 ? "  " : " ") +
                           std::to_string(day) + " " + line.substr(0, 4) + " " +
                           std::to_string(hour % 12 == 0 ? 12 : hour % 12) + line.substr(13, 3) +
                           (hour < 12 ? "a" : "p");
        std::string node = " (node " + std::to_string(n % 4 + 1) + ")";
        written += when + " Logon: " + line.substr(17) + node + "\r\n";
        written += when + " Logoff: " + line.substr(17) + node + "\r\n";
        if (n % 50 == 0)
            written += "*** " + when + " event: nightly maintenance\r\n";
        at = end + 2;
    }
    return written;
}

// The whole night on the project's own programs: NIGHTLY.BAT runs
// ROSTRUM.COM, which runs TOPTEN.COM (beside it on the PATH) on the
// board's log; the bulletin is the one the Linux topten's listing makes.
// A board's own log form is declared as a DOS sysop does it: SET in the
// board's batch file before NIGHTLY.BAT (the field names' small letters
// kept), or TOPTEN.CFG beside the log (C:\BBS\TOPTEN.CFG for
// C:\BBS\CALLERS.LOG). Without a log, or with one that holds no call of the
// period, the lister fails, and the board keeps its bulletin.
TEST(DosRecipe, TheNightRunsOnRostrumAndTopten)
{
    struct Night {
        const char* what;
        std::string log;
        std::vector<std::string> settings;  // set before NIGHTLY.BAT
        std::string cfg;                    // TOPTEN.CFG beside the log
        bool published;
    };
    const std::string busy = busy_board(3000);
    const Night nights[] = {
        {"the sample board", example("../CALLERS.LOG"), {}, "", true},
        {"a board of 10,000 callers", distinct_callers(10000), {}, "", true},
        {"the board's form declared with SET", month_day_year(busy),
         {"TOPTEN_FORMAT={MM}/{DD}/{YY} {hh}:{mm} {NAME}"}, "", true},
        {"the board's form in TOPTEN.CFG beside the log", logons_amid_events(busy), {},
         "; the board's log\r\nFORMAT={MON} {D} {YYYY} {h}:{mm}{AP} Logon: {NAME} ({*})\r\nOTHER=skip\r\n", true},
        {"no caller log", "", {}, "", false},
        {"a log that holds no call of the period", "2025-12-01 10:00 Nora Vale\r\n", {}, "", false},
        {"a declared form's log that holds no call of the period", month_day_year("2025-12-01 10:00 Nora Vale\r\n"),
         {"TOPTEN_FORMAT={MM}/{DD}/{YY} {hh}:{mm} {NAME}"}, "", false},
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
        if (!night.cfg.empty())
            files.push_back({"TOPTEN.CFG", night.cfg});
        for (const auto& [name, content] : files)
            board.write("C:\\BBS\\" + name, content);
        std::vector<std::string> environment = {"TOPTEN_TODAY=2026-12-22"};
        environment.insert(environment.end(), night.settings.begin(), night.settings.end());
        std::vector<std::string> lines;
        for (const std::string& setting : environment)
            lines.push_back("SET " + setting);
        lines.push_back("CALL C:\\BBS\\NIGHTLY.BAT");
        lines.push_back("ECHO the night goes on>C:\\BBS\\AFTER.TXT");
        board.run(lines, 60);
        EXPECT_EQ(board.read("C:\\BBS\\AFTER.TXT"), "the night goes on\r\n");
        std::string published = board.read("C:\\BBS\\BULLETIN\\TOPTEN.TXT");
        ListerResult linux_run = run_topten_linux({{"c10", "240"}, environment, files});
        if (night.published) {
            ASSERT_EQ(linux_run.status, 0) << linux_run.errors;
            EXPECT_EQ(linux_run.errors, "");
            EXPECT_EQ(published, cases::expected_bulletin("MUD FLATS BBS", entries_of(linux_run.output)));
        } else {
            EXPECT_EQ(linux_run.status, 1);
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
    for (const char* message :
         {"topten: cannot read FILE: No such file or directory", "topten: FILE holds no call in the last DAYS days",
          "topten: out of memory", "topten: usage: topten c<N> <DAYS>",
          "topten: TOPTEN_TODAY is not a date (YYYY-MM-DD)",
          "topten: cannot write the listing: No space left on device", "topten: TOPTEN_FORMAT=FORMAT: the format lacks",
          "topten: TOPTEN_OTHER=VALUE: neither skip nor report", "topten: TOPTEN_EMPTY=VALUE: neither allow nor fail",
          "topten: TOPTEN.CFG:LINE: not a setting (FORMAT=, OTHER= or EMPTY=)",
          "topten: internal error: stack overflow", "FILE: N more lines cannot be read, from line",
          "FILE:LINE: reading stopped at an end-of-file mark (0x1A)"})
        EXPECT_NE(text.find("\r\n" + std::string(message)), std::string::npos) << message;
    for (const char* setting : {"TOPTEN_LOG", "TOPTEN_EXCLUDE", "TOPTEN_TODAY", "TOPTEN.EXC", "TOPTEN_FORMAT",
                                "TOPTEN_OTHER", "TOPTEN_EMPTY", "\r\n    OTHER=skip\r\n", "C:\\BBS\\TOPTEN.CFG",
                                "SET TOPTEN_FORMAT={MM}/{DD}/{YY} {hh}:{mm} {NAME}\r\n"})
        EXPECT_NE(text.find(setting), std::string::npos) << setting;
    // The four logs and the formats that read them, each under its line.
    for (const char* example : {"    12/01/26 10:00 Nora Vale\r\n"
                                "        {MM}/{DD}/{YY} {hh}:{mm} {NAME}\r\n",
                                "    01.12.2026 22:14:05 Nora Vale\r\n"
                                "        {DD}.{MM}.{YYYY} {hh}:{mm}:{ss} {NAME}\r\n",
                                "    \"Vale, Nora\",12-01-2026,10:00pm\r\n"
                                "        \"{NAME}\",{MM}-{DD}-{YYYY},{h}:{mm}{AP}\r\n",
                                "    Dec  1 2026 9:05a Logon: Nora Vale (node 2)\r\n"
                                "        {MON} {D} {YYYY} {h}:{mm}{AP} Logon: {NAME} ({*})\r\n"})
        EXPECT_NE(text.find(example), std::string::npos) << example;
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
