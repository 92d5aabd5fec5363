// The fault sweep: every system call of a complete run that can fail is
// failed in turn with every MS-DOS error code the program tells apart, and
// every call that reaches the disk meets every kind of critical error. Each
// run must end with the error its cause gives, exit code 1, TOPTEN.TXT
// holding the complete caller listing or the complete bulletin and nothing
// else in the directory, vectors and Ctrl-Break setting restored and no
// memory lost; or, where the failure may not stop the night (the files an
// earlier run left, the lister's complaint), complete. Many runs go in one
// DOS session, and sessions side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <future>
#include <string>
#include <vector>

#include "cases/listing_cases.h"
#include "dos_board.h"
#include "support/errors.h"

namespace rostrum::dos {
namespace {

using Names = std::vector<std::string>;

// The loader's classes of calls (see loader.asm).
const int fallible_functions[] = {0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42,
                                  0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4E,
                                  0x4F, 0x56, 0x57, 0x5A, 0x5B, 0x5C, 0x68, 0x6C};
const int disk_functions[] = {0x0D, 0x39, 0x3A, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41,
                              0x43, 0x4E, 0x4F, 0x56, 0x5A, 0x5B, 0x68, 0x6C};

// The file steps whose errors the error table gives by cause; `besides`: a
// step the night goes on without (before the listing is opened: what an
// earlier run left, and the lister's complaint, its file and its handle).
enum class Step { open_listing, check_bulletin, create_bulletin, transfer, besides, other };

// One of the program's own calls in the loader's log.
struct Call {
    int function = 0;
    int subfunction = 0;
    std::string name;
    Step step = Step::other;
};

Call parse_call(const std::string& line, bool listing_opened)
{
    // "P AAAA BBBB CCCC DDDD [name] = ..."
    Call call;
    call.function = std::stoi(line.substr(2, 2), nullptr, 16);
    call.subfunction = std::stoi(line.substr(4, 2), nullptr, 16);
    std::size_t name_at = 22;
    std::size_t end = line.find(" =", name_at);  // " = " or, refused, " =C"
    if (line.size() > name_at && line[name_at - 1] == ' ' && line[name_at] != '=' && end != std::string::npos)
        call.name = line.substr(name_at, end - name_at);
    bool topten = call.name.starts_with("TOPTEN.") || call.name.starts_with("ROSTRUM") ||
                  call.name.find("\\TOPTEN.") != std::string::npos;
    if (!listing_opened && !(call.function == 0x3D && call.name == "TOPTEN.TXT")) {
        if (call.function == 0x4E || call.function == 0x4F || call.function == 0x45 ||
            call.function == 0x46 || call.function == 0x0D || call.name.starts_with("ROSTRUM") ||
            (call.function == 0x3E && call.name.empty()))
            call.step = Step::besides;
        return call;
    }
    if (call.function == 0x3D && call.name == "TOPTEN.TXT")
        call.step = call.subfunction == 0 ? Step::open_listing : Step::check_bulletin;
    else if ((call.function == 0x5B || call.function == 0x3C) && topten)
        call.step = Step::create_bulletin;
    else if ((call.function == 0x3F || call.function == 0x40 || call.function == 0x3E) && topten)
        call.step = Step::transfer;
    // With the bulletin in place: deleting the old listing, putting its
    // attributes on the bulletin.
    else if ((call.function == 0x41 || (call.function == 0x43 && call.subfunction == 1)) && topten)
        call.step = Step::transfer;
    return call;
}

template <std::size_t N>
bool among(int function, const int (&functions)[N])
{
    return std::find(std::begin(functions), std::end(functions), function) != std::end(functions);
}

// The errors an MS-DOS error code stands for, step by step, as the
// program's documentation gives them; 0: not given there, any report or a
// complete run will do.
struct Row {
    int code;  // the error code, or -1 for a write that stores less
    int open_listing;
    int check_bulletin;
    int create_bulletin;
    int transfer;
};

const Row rows[] = {
    {0x02, 53, 0, 53, 75},   // file not found
    {0x03, 76, 76, 76, 75},  // path not found
    {0x04, 53, 67, 67, 75},  // no free handle
    {0x05, 75, 75, 67, 75},  // access denied
    {0x06, 53, 75, 67, 75},  // invalid handle
    {0x08, 7, 7, 7, 75},     // not enough memory
    {0x0C, 53, 75, 67, 75},  // invalid access code: any other refusal
    {0x20, 70, 70, 70, 70},  // sharing violation
    {0x21, 70, 70, 70, 70},  // lock violation
    {-1, 0, 0, 0, 61},
};

int expected_error(const Call& call, const Row& row)
{
    if (row.code < 0)
        return call.function == 0x40 && call.step == Step::transfer ? row.transfer : -1;
    switch (call.step) {
    case Step::open_listing: return row.open_listing;
    case Step::check_bulletin: return row.check_bulletin;
    case Step::create_bulletin: return row.create_bulletin;
    case Step::transfer: return row.transfer;
    case Step::besides:
    case Step::other: return 0;
    }
    return 0;
}

// The hardware failure table: critical error code to error number.
int critical_error(int code)
{
    switch (code) {
    case 0x00: return 70;
    case 0x01: return 68;
    case 0x02: return 71;
    case 0x07: return 72;
    case 0x0A: return 25;
    default: return 57;
    }
}
const int critical_codes[] = {0x00, 0x01, 0x02, 0x07, 0x0A, 0x0C};

struct Trial {
    std::string options;
    std::string what;
    int expected;  // the first report's error number; 0 for any outcome
    bool banner = false;  // the call writes the banner
    std::string deleting; // the file the call deletes, which may stay
    bool besides = false; // the night goes on without it: it completes
};

std::string hex(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value) & 0xFFFFu);
    return text;
}

// The error number of the first full report in the output, 0 for none.
int reported_error(const std::string& output)
{
    for (int number = 1; number < 256; ++number) {
        std::string_view message = error_message(static_cast<ErrorNumber>(number));
        if (!message.empty() && output.find(report_start(message)) != std::string::npos)
            return number;
    }
    return 0;
}

bool is_short_report(const std::string& output)
{
    for (const char* text : {"DOS memory-arena error", "Far heap corrupt", "Out of memory"})
        if (output.ends_with("\r\n" + std::string(text) + "\r\n"))
            return true;
    return false;
}

// Runs the trials in one DOS session and checks each; gives the failures.
std::string run_trials(const std::vector<Trial>& trials, const std::string& listing,
                       const std::string& version)
{
    DosBoard board;
    board.lister_writes(listing);
    std::vector<BoardRun> runs;
    for (const Trial& trial : trials)
        runs.push_back({version + trial.options});
    std::vector<BoardRunResult> results = board.run_each(runs, " mud_flats_bbs", 240);

    const std::string bulletin = cases::expected_bulletin("MUD FLATS BBS", cases::sample_entries());
    std::string failures;
    for (std::size_t i = 0; i < trials.size(); ++i) {
        const Trial& trial = trials[i];
        const LoaderSummary& summary = results[i].log.summary;
        const std::string& output = results[i].output;
        const std::string& directory = results[i].directory;
        Names names = board.names(directory);
        // A file of an earlier run, or of the complaint, that could not be
        // deleted stays for the next night.
        if (trial.besides && trial.deleting.starts_with("ROSTRUM"))
            std::erase(names, trial.deleting);
        std::string content = names == Names{"TOPTEN.TXT"} ? board.read(directory + "\\TOPTEN.TXT") : "";
        std::string problems;
        int error = reported_error(output);
        // A complete run in spite of the failure; the banner is short when
        // its own write failed.
        bool complete = summary.exit_code() == 0 && error == 0 && !is_short_report(output) &&
                        content == bulletin && (trial.banner || output == banner_line());
        if (trial.expected != 0 && error != trial.expected)
            problems += " error " + std::to_string(error) + " instead of " + std::to_string(trial.expected) + ";";
        if (trial.besides && !complete)
            problems += " not complete;";
        if (!complete) {
            if (summary.exit_code() != 1)
                problems += " exit code " + std::to_string(summary.exit_code()) + ";";
            if (error == 0 && !is_short_report(output))
                problems += " no report;";
            bool left_right = names.empty() || (names == Names{"TOPTEN.TXT"} &&
                                                (content == listing || content == bulletin));
            // A refused delete of the old listing leaves it beside the bulletin.
            Names with_old = {"TOPTEN.TXT", trial.deleting};
            std::sort(with_old.begin(), with_old.end());
            if (!trial.deleting.empty() && names == with_old &&
                board.read(directory + "\\TOPTEN.TXT") == bulletin &&
                board.read(directory + "\\" + trial.deleting) == listing)
                left_right = true;
            if (!left_right) {
                problems += " left:";
                for (const std::string& name : names)
                    problems += " " + name;
                problems += ";";
            }
        }
        if (!summary.restored())
            problems += " vectors or break setting not restored;";
        if (summary["open"] != "0")
            problems += " files left open: " + summary["open"] + ";";
        const std::string& free = summary["free"];
        if (free.size() != 9 || free.substr(0, 4) != free.substr(5))
            problems += " largest free block " + free + ";";
        if (!problems.empty())
            failures += trial.what + " (" + trial.options + "):" + problems + " output: " + output + "\n";
    }
    return failures;
}

// version: loader options for the system version ("" for DOSBox's 5.0).
void sweep(const std::string& listing, const std::string& version, bool extended_errors)
{
    // The calls of a complete run.
    DosBoard reference;
    reference.lister_writes(listing);
    reference.run({"C:\\BIN\\LOADER " + version + "C:\\BIN\\ROSTRUM.COM mud_flats_bbs > C:\\BIN\\OUT.TXT"});
    LoaderLog log = reference.loader_log();
    ASSERT_EQ(log.summary.exit_code(), 0);
    std::vector<Call> fallible;
    std::vector<Call> disk;
    bool after_check = false;
    bool listing_opened = false;
    for (const std::string& line : log.lines) {
        if (!line.starts_with("P ") || line.size() < 22)
            continue;
        Call call = parse_call(line, listing_opened);
        listing_opened = listing_opened || call.step == Step::open_listing;
        // Closing the file opened to check that it may be written belongs
        // to opening the bulletin.
        if (after_check && call.function == 0x3E)
            call.step = Step::check_bulletin;
        after_check = call.step == Step::check_bulletin && call.function == 0x3D;
        if (among(call.function, fallible_functions))
            fallible.push_back(call);
        if (among(call.function, disk_functions))
            disk.push_back(call);
    }
    ASSERT_EQ(std::to_string(fallible.size()), log.summary["fallible"]);
    ASSERT_EQ(std::to_string(disk.size()), log.summary["disk"]);

    std::vector<Trial> trials;
    for (std::size_t n = 1; n <= fallible.size(); ++n) {
        const Call& call = fallible[n - 1];
        std::string what = "call " + std::to_string(n) + " " + hex(call.function) + " " + call.name;
        bool banner = call.function == 0x40 && call.name.empty();
        std::string deleting = call.function == 0x41 ? call.name : "";
        for (const Row& row : rows) {
            // Sharing and lock violations have no error code before 3.0.
            if (!extended_errors && (row.code == 0x20 || row.code == 0x21))
                continue;
            int expected = expected_error(call, row);
            if (expected < 0)
                continue;
            std::string option = row.code < 0 ? "/SFF:" + hex(static_cast<int>(n)) + ":1"
                                               : "/FFF:" + hex(static_cast<int>(n)) + ":" + hex(row.code);
            trials.push_back({option, what, expected, banner, deleting, call.step == Step::besides});
        }
    }
    for (std::size_t n = 1; n <= disk.size(); ++n) {
        const Call& call = disk[n - 1];
        std::string what = "disk call " + std::to_string(n) + " " + hex(call.function) + " " + call.name;
        bool banner = call.function == 0x40 && call.name.empty();
        std::string deleting = call.function == 0x41 ? call.name : "";
        // The banner to a redirected standard output is no file step.
        bool besides = call.step == Step::besides;
        for (int code : critical_codes)
            trials.push_back({"/CFF:" + hex(static_cast<int>(n)) + ":" + hex(code), what,
                              banner || besides ? 0 : critical_error(code), banner, deleting, besides});
    }

    // Sessions side by side, each with its share of the trials.
    const std::size_t sessions = 8;
    std::vector<std::future<std::string>> results;
    for (std::size_t s = 0; s < sessions; ++s) {
        std::vector<Trial> share;
        for (std::size_t i = s; i < trials.size(); i += sessions)
            share.push_back(trials[i]);
        results.push_back(std::async(std::launch::async, run_trials, share, listing, version));
    }
    std::string failures;
    for (auto& result : results)
        failures += result.get();
    EXPECT_EQ(failures, "");
    std::printf("fault sweep%s: %zu (call, cause) pairs over %zu fallible calls and %zu disk calls\n",
                version.empty() ? "" : (" with " + version).c_str(), trials.size(), fallible.size(),
                disk.size());
}

TEST(DosFaultSweep, EveryCallFailedWithEveryCause)
{
    sweep(cases::sample_listing(), "", true);
}

TEST(DosFaultSweep, OnDos210)
{
    sweep(cases::sample_listing(), "/V2:A ", false);
}

TEST(DosFaultSweep, AListingReadInManyBlocks)
{
    // A long first header line: the listing takes several reads.
    std::string sample = cases::sample_listing();
    sweep(std::string(1500, 'h') + "\r\n" + sample.substr(sample.find("\r\n") + 2), "", true);
}

}  // namespace
}  // namespace rostrum::dos
