// The run's temporary files and the rule that tells them apart: each lies
// beside the file it serves, named ROSTRUMn.TMP with n a digit. Eight and
// three capitals, as every system can name a file; no dot in front, which
// some systems hide; and no process number, so that what a run ended from
// outside leaves is known to the next run as its own, and removed.
#pragma once

#include <cstddef>
#include <string_view>

#include "support/platform.h"

namespace rostrum {

// The names of the rule as the system's name patterns give them, and where
// the digit stands.
inline constexpr std::string_view temporary_pattern = "ROSTRUM?.TMP";
inline constexpr std::size_t temporary_digit = temporary_pattern.find('?');

bool is_temporary_name(std::string_view name);

// Makes the first temporary file whose name is free beside the file the
// name stands for; Cause::exists when every name is taken.
Cause create_temporary_beside(std::string_view name, FileHandle& handle);

// Removes what earlier runs left beside the named file: regular files of
// the rule's names, nothing else. Only a run that holds the lock on the
// directory may do it, so that no other run's file goes.
void remove_stale_temporaries(std::string_view name);

}  // namespace rostrum
