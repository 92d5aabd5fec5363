#include "support/temporary_files.h"

#include "support/runtime.h"

namespace rostrum {

namespace {

constexpr std::string_view stem = temporary_pattern.substr(0, temporary_digit);
constexpr std::string_view extension = temporary_pattern.substr(temporary_digit + 1);

// The directory the visitor below removes from.
std::string_view stale_beside;

void remove_if_stale(std::string_view name, bool regular)
{
    if (regular && is_temporary_name(name))
        platform().remove_beside(stale_beside, name);
}

}  // namespace

bool is_temporary_name(std::string_view name)
{
    return name.size() == temporary_pattern.size() && name.starts_with(stem) &&
           name[temporary_digit] >= '0' && name[temporary_digit] <= '9' && name.ends_with(extension);
}

Cause create_temporary_beside(std::string_view name, FileHandle& handle)
{
    char temporary[temporary_pattern.size()];
    temporary_pattern.copy(temporary, sizeof temporary);
    Cause cause = Cause::exists;
    for (char digit = '0'; digit <= '9' && cause == Cause::exists; ++digit) {
        temporary[temporary_digit] = digit;
        cause = platform().create_temporary(name, {temporary, sizeof temporary}, handle);
    }
    return cause;
}

void remove_stale_temporaries(std::string_view name)
{
    stale_beside = name;
    platform().list_directory_of(name, temporary_pattern, remove_if_stale);
}

}  // namespace rostrum
