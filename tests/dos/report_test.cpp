// ROSTRUM.COM's fatal error report in DOSBox: the call site it prints,
// the return prompt and key wait on the console, and the critical error
// of a write-protected disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cases/listing_cases.h"
#include "dos_board.h"

namespace rostrum::dos {
namespace {

const std::string rostrum_com = "C:\\BIN\\ROSTRUM.COM";


TEST(DosCallSite, NamesTheFunctionOfTheFailingStep)
{
    struct Case {
        const char* options;
        const char* function;  // how its name begins
    };
    const Case failures[] = {
        {"/F3D:1:2=TOPTEN.TXT", "rostrum::read_caller_listing("},
        {"/C3F:1:2=TOPTEN.TXT", "rostrum::read_caller_listing("},
        // A full buffer is written out while a line is written.
        {"/F40:1:5=TOPTEN.*", "rostrum::write_bulletin("},
        {"/C40:1:A=TOPTEN.*", "rostrum::write_bulletin("},
        // The rest is written when the bulletin is closed.
        {"/S40:3:1=TOPTEN.*", "rostrum::write_bulletin("},
        {"/F4B:1:2", "rostrum::run("},
    };
    DosBoard board;
    board.lister_writes(cases::sample_listing());
    std::vector<BoardRun> runs;
    for (const Case& c : failures)
        runs.push_back({c.options});
    std::vector<BoardRunResult> results = board.run_each(runs);
    for (std::size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(failures[i].options);
        const std::string& output = results[i].output;
        // The segment is the program's own: a .COM runs in its PSP's.
        std::size_t at = output.find(" at address ");
        ASSERT_NE(at, std::string::npos) << output;
        EXPECT_EQ(output.substr(at + 12, 4), results[i].log.summary["psp"]);
        std::string function = function_at(report_offset(output));
        EXPECT_TRUE(function.starts_with(failures[i].function)) << function << "\n" << output;
    }
}

// ------------------------------------------------------------ the key wait

const std::string prompt = "Hit any key to return to system";

std::string padded(const std::string& text, int columns)
{
    std::string row = text;
    row.resize(static_cast<std::size_t>(columns), ' ');
    return row;
}

TEST(DosKeyWait, KeysTypedBeforeThePromptDoNotEndItTheNextKeyDoes)
{
    DosBoard board;
    // No listing at all: "Input past end of file" after the banner. An "x"
    // typed at once, long before the prompt; Enter four ticks after the
    // key wait began.
    board.lister_writes("");
    board.run({"C:\\BIN\\LOADER /D /K1:2D78 /k4:1C0D " + rostrum_com + " mud_flats_bbs"});
    LoaderLog log = board.loader_log();
    std::vector<std::string> waits = log.calls_of(0x0C);
    ASSERT_EQ(waits.size(), 1u);
    // Function 0Ch with 07h, answered by the Enter key, not the "x".
    EXPECT_TRUE(waits[0].starts_with("P 0C07 ")) << waits[0];
    EXPECT_TRUE(waits[0].ends_with("= 0C0D  ")) << waits[0];
    EXPECT_EQ(log.summary.exit_code(), 1);
    EXPECT_TRUE(log.summary.restored());

    Screen screen = board.screen();
    ASSERT_EQ(screen.rows, 25);
    std::string banner = banner_line().substr(0, 76);
    EXPECT_EQ(screen.text[0], padded(banner, 80));
    EXPECT_EQ(screen.text[1], padded("", 80));
    std::string report = screen.text[2];
    EXPECT_TRUE(report.starts_with("Input past end of file in module ROSTRUM  at address ")) << report;
    EXPECT_EQ(screen.text[3], padded("", 80));
    // No echo of the key: the prompt stands alone on its row, and the CR LF
    // after the key leaves the cursor at the start of the next one.
    EXPECT_EQ(screen.text[4], padded(prompt, 80));
    EXPECT_EQ(screen.cursor_row, 5);
    EXPECT_EQ(screen.cursor_column, 0);
    for (int row = 5; row < screen.rows; ++row)
        EXPECT_EQ(screen.text[static_cast<std::size_t>(row)], padded("", 80)) << "row " << row + 1;
    std::string shape = log.summary["shape"];
    EXPECT_EQ(screen.cursor_shape, std::stoi(shape.substr(0, 4), nullptr, 16));
}

TEST(DosKeyWait, AKeyDuringThePauseIsDiscardedToo)
{
    DosBoard board;
    board.lister_writes("");
    // The report and the prompt take far less than a tick; the pause after
    // the prompt lasts about five. A "y" two ticks after the report began
    // falls into the pause, Enter comes after the wait began.
    // The same "y" sixteen ticks after the report began, when the wait has
    // begun, ends it.
    board.run({"C:\\BIN\\LOADER /j2:1579 /k4:1C0D " + rostrum_com + " mud_flats_bbs",
               "C:\\BIN\\LOADER /LC:\\BIN\\LATE.LOG /j10:1579 " + rostrum_com + " mud_flats_bbs"});
    std::vector<std::string> waits = board.loader_log().calls_of(0x0C);
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_TRUE(waits[0].ends_with("= 0C0D  ")) << waits[0];
    std::vector<std::string> late = board.loader_log("C:\\BIN\\LATE.LOG").calls_of(0x0C);
    ASSERT_EQ(late.size(), 1u);
    EXPECT_TRUE(late[0].ends_with("= 0C79  ")) << late[0];
}

TEST(DosKeyWait, WithStandardInputRedirectedThereIsNoPromptAndNoWait)
{
    DosBoard board;
    board.lister_writes("");
    board.run({"C:\\BIN\\LOADER /D " + rostrum_com + " mud_flats_bbs < NUL"});
    LoaderLog log = board.loader_log();
    EXPECT_TRUE(log.calls_of(0x0C).empty());
    EXPECT_EQ(log.summary.exit_code(), 1);
    Screen screen = board.screen();
    ASSERT_GE(screen.text.size(), 4u);
    EXPECT_TRUE(screen.text[2].starts_with("Input past end of file in module ROSTRUM  at address "));
    for (const std::string& row : screen.text)
        EXPECT_EQ(row.find("Hit any key"), std::string::npos) << row;
    EXPECT_EQ(screen.cursor_row, 3);
    EXPECT_EQ(screen.cursor_column, 0);
}

TEST(DosKeyWait, WithStandardOutputRedirectedThereIsNoPromptAndNoWait)
{
    DosBoard board;
    board.lister_writes("");
    board.run({"C:\\BIN\\LOADER " + rostrum_com + " mud_flats_bbs > C:\\BIN\\OUT.TXT"});
    LoaderLog log = board.loader_log();
    EXPECT_TRUE(log.calls_of(0x0C).empty());
    std::string output = board.read("C:\\BIN\\OUT.TXT");
    EXPECT_TRUE(output.starts_with(banner_line() + report_start("Input past end of file"))) << output;
    EXPECT_EQ(output.find("Hit any key"), std::string::npos);
}

TEST(DosKeyWait, NoneAfterAShortReport)
{
    DosBoard board;
    board.lister_writes(cases::sample_listing());
    board.run({"C:\\BIN\\LOADER /D /V2:0 /K1:2D78 " + rostrum_com + " mud_flats_bbs"});
    LoaderLog log = board.loader_log();
    EXPECT_TRUE(log.calls_of(0x0C).empty());
    EXPECT_EQ(log.summary.exit_code(), 1);
    EXPECT_TRUE(log.summary.restored());
    Screen screen = board.screen();
    std::string shown;
    for (const std::string& row : screen.text)
        shown += row;
    EXPECT_NE(shown.find("Requires DOS 2.10 or later"), std::string::npos);
    EXPECT_EQ(shown.find("Hit any key"), std::string::npos);
}

// ------------------------------------------------------------ the ending

TEST(DosEnding, AFailureWhileClosingAfterAReportIsASecondReport)
{
    DosBoard board;
    board.lister_writes(cases::sample_listing());
    // The read is refused; the ending then cannot close the listing either.
    board.run({"C:\\BIN\\LOADER /F3F:1:5=TOPTEN.TXT /F3E:1:6=TOPTEN.TXT " + rostrum_com +
               " mud_flats_bbs > C:\\BIN\\OUT.TXT"});
    LoaderLog log = board.loader_log();
    std::string output = board.read("C:\\BIN\\OUT.TXT");
    std::string report = report_start("Path/File access error") + log.summary["psp"] + ":";
    ASSERT_TRUE(output.starts_with(banner_line() + report)) << output;
    std::string rest = output.substr(banner_line().size() + report.size() + 6);
    EXPECT_TRUE(rest.starts_with(report)) << output;
    EXPECT_EQ(rest.size(), report.size() + 6) << output;
    // The channel counts as closed: the close is not tried again.
    EXPECT_EQ(log.calls_of(0x3E).size(), 1u);
    EXPECT_EQ(log.summary.exit_code(), 1);
    EXPECT_TRUE(log.summary.restored());
    EXPECT_EQ(board.read("C:\\BOARD\\TOPTEN.TXT"), cases::sample_listing());
}

// ------------------------------------------------------------ critical errors

TEST(DosCriticalError, AWriteProtectedDiskHasTheBuffersResetAnsweringIgnoreMeanwhile)
{
    DosBoard board;
    board.lister_writes(cases::sample_listing());
    // The write meets a write-protected disk; the disk reset that follows
    // meets a critical error in its turn.
    board.run({"C:\\BIN\\LOADER /C40:1:0=TOPTEN.* /C0D:1:C " + rostrum_com +
               " mud_flats_bbs > C:\\BIN\\OUT.TXT"});
    LoaderLog log = board.loader_log();
    std::vector<std::string> resets = log.calls_of(0x0D);
    // That reset, and the one once the unfinished bulletin is deleted.
    ASSERT_EQ(resets.size(), 2u);
    EXPECT_TRUE(resets[1].ends_with("= 0D00  ")) << resets[1];
    // The critical error during the reset, and the handler's answer 0: ignore.
    EXPECT_TRUE(resets[0].ends_with(" ! 0C")) << resets[0];
    auto reset = std::find(log.lines.begin(), log.lines.end(), resets[0]);
    ASSERT_LT(reset + 1, log.lines.end());
    EXPECT_EQ(*(reset + 1), "< 00");
    std::string output = board.read("C:\\BIN\\OUT.TXT");
    EXPECT_TRUE(output.starts_with(banner_line() + report_start("Permission denied"))) << output;
    EXPECT_EQ(log.summary.exit_code(), 1);
    EXPECT_TRUE(log.summary.restored());
    EXPECT_EQ(board.names("C:\\BOARD"), std::vector<std::string>{"TOPTEN.TXT"});
    EXPECT_EQ(board.read("C:\\BOARD\\TOPTEN.TXT"), cases::sample_listing());
}

TEST(DosCriticalError, TheFileBeingClosedIsClosed)
{
    struct Case {
        const char* what;
        const char* options;
        const char* name;
    };
    const Case closes[] = {
        {"the listing's close", "/C3E:1:2=TOPTEN.TXT", "TOPTEN.TXT"},
        {"the new file's close", "/C3E:3:2=TOPTEN.*", "TOPTEN.$N0"},
    };
    DosBoard board;
    board.lister_writes(cases::sample_listing());
    std::vector<BoardRun> runs;
    for (const Case& c : closes)
        runs.push_back({c.options});
    std::vector<BoardRunResult> results = board.run_each(runs);
    for (std::size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(closes[i].what);
        const LoaderLog& log = results[i].log;
        // The close that met the error, then the handler's own, and no
        // other: the channel is freed.
        std::vector<std::string> closed;
        for (const std::string& line : log.calls_of(0x3E))
            if (line.find(closes[i].name) != std::string::npos)
                closed.push_back(line);
        ASSERT_EQ(closed.size(), 2u);
        EXPECT_TRUE(closed[0].ends_with(" ! 02")) << closed[0];
        EXPECT_TRUE(closed[1].find(" = ") != std::string::npos) << closed[1];
        EXPECT_TRUE(results[i].output.starts_with(banner_line() + report_start("Disk not ready")))
            << results[i].output;
        EXPECT_EQ(log.summary.exit_code(), 1);
        EXPECT_EQ(board.names(results[i].directory), std::vector<std::string>{"TOPTEN.TXT"});
        EXPECT_EQ(board.read(results[i].directory + "\\TOPTEN.TXT"), cases::sample_listing());
    }
}

TEST(DosCriticalError, ASecondOneWhileTheFileIsClosedAgainIsIgnored)
{
    DosBoard board;
    board.lister_writes(cases::sample_listing());
    std::vector<BoardRunResult> results = board.run_each({{"/C3E:1:2=TOPTEN.TXT /C3E:2:C=TOPTEN.TXT"}});
    const LoaderLog& log = results[0].log;
    std::vector<std::string> closed = log.calls_of(0x3E);
    ASSERT_EQ(closed.size(), 2u);
    EXPECT_TRUE(closed[1].ends_with(" ! 0C")) << closed[1];
    auto again = std::find(log.lines.begin(), log.lines.end(), closed[1]);
    ASSERT_LT(again + 1, log.lines.end());
    EXPECT_EQ(*(again + 1), "< 00");
    EXPECT_EQ(log.summary["open"], "0");
    // The first error is the one reported.
    EXPECT_TRUE(results[0].output.starts_with(banner_line() + report_start("Disk not ready")))
        << results[0].output;
    EXPECT_EQ(log.summary.exit_code(), 1);
    EXPECT_TRUE(log.summary.restored());
}

}  // namespace
}  // namespace rostrum::dos

namespace rostrum::dos {
namespace {

// ------------------------------------------------------------ processor faults

TEST(DosProcessorFault, ADivideErrorOrOverflowEndsTheRunThroughTheEnding)
{
    struct Case {
        const char* what;
        const char* options;
    };
    // The loader raises the interrupt right after one of the program's
    // calls, as the processor would after a faulting instruction there.
    const Case faults[] = {
        {"a divide error while the listing is read", "/I3F:1:0=TOPTEN.TXT"},
        {"an overflow while the bulletin is written", "/I40:1:4=TOPTEN.*"},
    };
    DosBoard board;
    board.lister_writes(cases::sample_listing());
    std::vector<BoardRun> runs;
    for (const Case& c : faults)
        runs.push_back({c.options});
    std::vector<BoardRunResult> results = board.run_each(runs);
    for (std::size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(faults[i].what);
        const LoaderLog& log = results[i].log;
        // The interrupt was raised, and the run went on to its ending.
        bool raised = std::any_of(log.lines.begin(), log.lines.end(),
                                  [](const std::string& line) { return line.ends_with(" I"); });
        EXPECT_TRUE(raised);
        EXPECT_EQ(log.summary.exit_code(), 1);
        EXPECT_TRUE(log.summary.restored()) << log.lines.back();
        std::string free = log.summary["free"];
        EXPECT_EQ(free.substr(0, 4), free.substr(5));
        // No error number belongs to them: no report, only the banner.
        EXPECT_EQ(results[i].output, banner_line());
        EXPECT_EQ(board.names(results[i].directory), std::vector<std::string>{"TOPTEN.TXT"});
        EXPECT_EQ(board.read(results[i].directory + "\\TOPTEN.TXT"), cases::sample_listing());
    }
}

}  // namespace
}  // namespace rostrum::dos
