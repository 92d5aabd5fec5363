// How the end-to-end tests run topten.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "harness.h"

namespace rostrum::e2e {

// topten with these arguments and settings, and no others.
inline Options topten_with(std::vector<std::string> arguments, std::vector<std::string> environment)
{
    Options options;
    options.program = TOPTEN_PROGRAM;
    options.arguments = std::move(arguments);
    options.environment = std::move(environment);
    return options;
}

// The same on the tests' day, 2026-12-22.
inline Options topten(std::vector<std::string> arguments, std::vector<std::string> environment = {})
{
    environment.push_back("TOPTEN_TODAY=2026-12-22");
    return topten_with(std::move(arguments), std::move(environment));
}

}  // namespace rostrum::e2e
