// The whole caller log read into the tally: each line in the log's form,
// the lines that cannot be read reported (ten one by one, then how many
// more and where), and a log without a call in the period refused, so that
// no bulletin of empty ranks replaces the last good one.
#pragma once

#include "topten/dates.h"
#include "topten/log_format.h"
#include "topten/settings.h"
#include "topten/tally.h"

namespace topten {

struct Period {
    Day first;
    Day last;
    long days;  // 0: the whole log
};

// Counts the log's calls in the period. format is the declared one, or
// nullptr for the default form.
void count_calls(const char* path, const LogFormat* format, const ReadingSettings& settings,
                 const Period& period, Tally& tally);

}  // namespace topten
