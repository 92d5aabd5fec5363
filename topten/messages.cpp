#include "topten/messages.h"

#include <cstdlib>

#include "topten/escape.h"

namespace topten {

void fail(const std::string& message)
{
    system::write_errors("topten: " + escape_controls(message) + "\n");
    std::exit(1);
}

void cannot_read(const char* path, system::Outcome outcome)
{
    fail(std::string("cannot read ") + path + ": " + outcome.failure);
}

void report(std::string_view path, long number, std::string_view problem)
{
    system::write_errors(escape_controls(path) + ":" + std::to_string(number) + ": " +
                         escape_controls(problem) + "\n");
}

}  // namespace topten
