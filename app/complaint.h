// The lister's complaint on a console. The clear after the lister would
// wipe what it wrote there, so while it runs the interpreter's standard
// error goes to a temporary file beside the listing, which is written to
// standard error after the clear and the banner, whether the night goes
// well or not. Where standard error is no console (a log), it goes where
// the program's own goes, as it is written, and no file is made.
#pragma once

#include "support/platform.h"

namespace rostrum {

// The file the interpreter's standard error is to go to, or no_file.
FileHandle collect_complaint();
// After the interpreter: the complaint is kept for show_complaint, or,
// when the run ends before the banner, dropped.
void keep_complaint(FileHandle handle);
void drop_complaint();
void show_complaint();

}  // namespace rostrum
