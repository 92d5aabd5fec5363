/*
 * Lists the fallible calls of a run by parsing its error output, so a call's number is its index
 * plus one.
 */
#include "fault_calls.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cases/listing_cases.h"
#include "wine_board.h"

namespace rostrum::windows_tests {

std::vector<std::string> call_names(const std::string& list)
{
    std::vector<std::string> calls;
    std::istringstream lines(list);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string call, number, name;
        // Other lines are skipped; "call 7 CreateFileW" gives CreateFileW, its number unchecked.
        if (words >> call >> number >> name && call == "call")
            calls.push_back(name);
    }
    return calls;
}

std::vector<std::string> calls_of_a_complete_run()
{
    WineBoard board;
    board.lister_writes(cases::sample_listing());
    WineRun run;
    run.program = ROSTRUM_FAULTS_EXE;
    // With 1 the list arrives in the run's errors, not in a file.
    run.environment = {"ROSTRUM_CALLS=1"};
    Result result = board.run(run);
    EXPECT_EQ(result.status, 0) << result.output;
    return call_names(result.errors);
}

}  // namespace rostrum::windows_tests
