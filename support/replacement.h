// How a file is replaced, whole, on every system: the new content goes to
// a temporary file beside it, which takes the file's attributes before a
// byte is written, is flushed to the medium, closed, and renamed over the
// file in one step. Whatever fails, the temporary file goes and the file
// stays as it was.
#pragma once

#include <string_view>

#include "support/platform.h"

namespace rostrum {

// Opens the replacement of the file for writing; raises the error of the
// step that fails.
FileHandle begin_replacement(std::string_view name);

// Puts what was written in the file's place; the cause of the failure, if
// any, by then with the temporary file gone.
Cause finish_replacement(FileHandle handle);

// The replacement is thrown away.
void give_up_replacement(FileHandle handle);

}  // namespace rostrum
