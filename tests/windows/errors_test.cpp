// The network's errors through the whole program: the fault build fails
// the caller listing's open with each, and the report says what it means
// (a share that is not there, one the sysop may not read, the connection
// gone), from the function that opened the listing.
#include <gtest/gtest.h>

#include <cstdio>

#include "cases/listing_cases.h"
#include "fault_calls.h"
#include "wine_board.h"

namespace rostrum::windows_tests {
namespace {

// The function at a report's address, by the fault build's symbols.
std::string function_at(const std::string& output)
{
    std::size_t at = output.find(" at address ");
    if (at == std::string::npos || output.size() < at + 21)
        return "";
    std::string site = output.substr(at + 12, 9);
    unsigned long offset = std::stoul(site.substr(0, 4), nullptr, 16) << 16 |
                           std::stoul(site.substr(5, 4), nullptr, 16);
    char address[32];
    std::snprintf(address, sizeof address, "0x%lx", 0x140000000UL + offset);
    std::string command =
        std::string(ADDR2LINE) + " -f -C -e " + ROSTRUM_FAULTS_SYMBOLS + " " + address;
    std::string answer = test_files::output_of(command);
    return answer.substr(0, answer.find_first_of("(\n"));
}

Result run_failing(std::size_t call, unsigned error)
{
    WineBoard board;
    board.lister_writes(cases::sample_listing());
    WineRun run;
    run.program = ROSTRUM_FAULTS_EXE;
    run.environment = {"ROSTRUM_FAIL=" + std::to_string(call) + ":" + std::to_string(error)};
    Result result = board.run(run);
    EXPECT_EQ(board.read("TOPTEN.TXT"), cases::sample_listing()) << "the listing stays";
    return result;
}

// The number of the call that opens the caller listing: of the files
// opened after the lister, the one whose failure the reader reports.
std::size_t listing_open()
{
    std::vector<std::string> calls = calls_of_a_complete_run();
    bool lister_ran = false;
    for (std::size_t n = 1; n <= calls.size(); ++n) {
        lister_ran = lister_ran || calls[n - 1] == "CreateProcessW";
        if (!lister_ran || calls[n - 1] != "CreateFileW")
            continue;
        Result result = run_failing(n, 3);  // ERROR_PATH_NOT_FOUND
        if (result.output.find(report_line("Path not found")) != std::string::npos &&
            function_at(result.output) == "rostrum::read_caller_listing")
            return n;
    }
    return 0;
}

struct NetworkError {
    unsigned error;
    const char* message;
};

TEST(NetworkErrors, OpeningTheListingReportsWhatTheyMean)
{
    const std::size_t call = listing_open();
    ASSERT_NE(call, 0u) << "no open of the listing found";
    const NetworkError errors[] = {
        {53, "Path not found"},          // ERROR_BAD_NETPATH: no such server
        {67, "Path not found"},          // ERROR_BAD_NET_NAME: no such share
        {65, "Path/File access error"},  // ERROR_NETWORK_ACCESS_DENIED
        {1326, "Path/File access error"},  // ERROR_LOGON_FAILURE
        {64, "Device unavailable"},      // ERROR_NETNAME_DELETED: the connection lost
        {70, "Disk not ready"},          // ERROR_SHARING_PAUSED: the server paused
        {2, "File not found"},           // not the network's: no such file
    };
    for (const NetworkError& network_error : errors) {
        SCOPED_TRACE("error " + std::to_string(network_error.error));
        Result result = run_failing(call, network_error.error);
        EXPECT_EQ(result.status, 1) << result.output;
        EXPECT_NE(result.output.find(report_line(network_error.message)), std::string::npos)
            << result.output;
        EXPECT_EQ(function_at(result.output), "rostrum::read_caller_listing") << result.output;
    }
}

}  // namespace
}  // namespace rostrum::windows_tests
