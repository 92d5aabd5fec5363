// How the caller log is read, as the board sets it: in TOPTEN.CFG beside
// the log (or, when there is none there, in the current directory), and
// in the environment, which wins over the file.
//
//     FORMAT=   TOPTEN_FORMAT   the log's line form (topten/log_format.h); unset, the default
//     OTHER=    TOPTEN_OTHER    skip: a line not in that form is passed over; report (the default)
//     EMPTY=    TOPTEN_EMPTY    allow: no call in the period gives a listing of empty ranks
//
// In the file, one setting a line; blank lines and lines that begin with
// ; or # are passed over, and a later line wins over an earlier one.
#pragma once

#include <string>

namespace topten {

struct ReadingSettings {
    std::string format;  // empty: the default form
    // Where the format was set, and the format as it was given, for a
    // message: "TOPTEN_FORMAT=..." or "FILE:LINE: FORMAT=...".
    std::string format_given;
    bool skip_other = false;
    bool allow_empty = false;
};

// The settings for the log at log_path. A TOPTEN.CFG that is there but
// cannot be read, a line in it that is no setting, and a value that is
// none of a setting's values are failures.
ReadingSettings reading_settings(const char* log_path);

}  // namespace topten
