// How the view tests run rostrum-view.
#pragma once

#include <string>
#include <vector>

#include "e2e/harness.h"

namespace rostrum::view_tests {

// rostrum-view with these arguments in a UTF-8 locale.
inline e2e::Options view(const std::vector<std::string>& arguments)
{
    e2e::Options options;
    options.program = VIEW_PROGRAM;
    options.arguments = arguments;
    options.environment = {"LC_ALL=C.UTF-8"};
    return options;
}

}  // namespace rostrum::view_tests
