// Runs ROSTRUM.COM in DOSBox as a sysop's machine would: drive C: is a
// temporary directory with \BIN (ROSTRUM.COM, the loader, the stand-in
// lister and interpreter, on PATH) and \BOARD, the bulletin directory,
// where the run starts.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "cases/listing_cases.h"

namespace rostrum::dos {

// The last line of LOADER.LOG: what the loader found after the run.
struct LoaderSummary {
    std::map<std::string, std::string> fields;  // exit, v00, brk, free, ...
    const std::string& operator[](const std::string& key) const;
    int exit_code() const;
    // Vectors 00h, 04h, 23h, 24h and the Ctrl-Break setting as before.
    bool restored() const;
};

// The loader's log: one line per system call, then the summary.
struct LoaderLog {
    std::vector<std::string> lines;
    LoaderSummary summary;
    // The lines of the program's own calls ("P ...") of one function.
    std::vector<std::string> calls_of(int function) const;
};

// SCREEN.TXT: the screen as the program left it.
struct Screen {
    int mode = -1, columns = 0, rows = 0, cursor_row = -1, cursor_column = -1;
    int cursor_shape = -1;
    std::vector<std::string> text;  // one string per row, `columns` bytes each
    std::string cells;              // SCREEN.BIN: character and attribute bytes
};

// One of several runs of ROSTRUM.COM in one DOS session, under the loader,
// each in a board directory of its own (C:\R1, C:\R2, ...).
struct BoardRun {
    std::string options;  // the loader's
    std::string before{};  // a DOS line typed first, if any
};

struct BoardRunResult {
    std::string directory;  // "C:\Rn"
    LoaderLog log;
    std::string output;     // its standard output (redirected to a file)
};

class DosBoard {
public:
    DosBoard();
    ~DosBoard();
    DosBoard(const DosBoard&) = delete;
    DosBoard& operator=(const DosBoard&) = delete;

    // A DOS path ("C:\BOARD\TOPTEN.TXT", or relative to C:\) on the host.
    std::string host_path(std::string_view dos_path) const;
    void write(std::string_view dos_path, const std::string& content) const;
    std::string read(std::string_view dos_path) const;
    // The names in a DOS directory, sorted.
    std::vector<std::string> names(std::string_view dos_directory) const;

    // The stand-in lister writes these bytes to its standard output.
    void lister_writes(const std::string& listing) const;

    // Types the lines at the DOS prompt, after PATH, LISTING and CD \BOARD
    // are set up; DOSBox ends after the last one, or is stopped after
    // `seconds` (a test failure, saying so): long enough for a loaded
    // machine.
    void run(const std::vector<std::string>& lines, int seconds = 60) const;
    // The same with DOSBox run by an ordinary user (under root, "nobody"),
    // so that a file without write permission is refused as on a machine
    // where it is read-only.
    void run_as_ordinary_user(const std::vector<std::string>& lines, int seconds = 60) const;
    void make_read_only(std::string_view dos_path) const;

    // Runs ROSTRUM.COM with this command tail (after its name) once per
    // run, in one session, and gives what each did.
    std::vector<BoardRunResult> run_each(const std::vector<BoardRun>& runs,
                                    const std::string& tail = " mud_flats_bbs", int seconds = 120) const;

    LoaderLog loader_log(std::string_view dos_path = "C:\\BIN\\LOADER.LOG") const;
    Screen screen() const;

private:
    void run_dosbox(const std::vector<std::string>& lines, int seconds, bool ordinary_user) const;
    std::string root_;
};

// Whether DosBoard::run_as_ordinary_user can work here.
bool can_run_as_ordinary_user();

// The banner line a complete run writes to a redirected standard output,
// and a report's first part, up to the call site.
using cases::banner_line;
using cases::report_start;

// The call site in a report ("SSSS:OOOO") as offset into ROSTRUM.COM's
// image; -1 when the text holds no report.
long report_offset(const std::string& output);

// The function of ROSTRUM.COM that holds this address, from the link map;
// empty when none does.
std::string function_at(long address);

// The memory ROSTRUM.COM needs to start, its prefix included, in
// paragraphs, from the link map.
unsigned memory_paragraphs();

}  // namespace rostrum::dos
