// topten's text files (the caller log, the exclusion file, TOPTEN.CFG),
// read line by line.
#pragma once

#include <string>

#include "topten/lines.h"
#include "topten/messages.h"
#include "topten/system.h"

namespace topten {

system::Input open_or_fail(const char* path);

// Opens the file that the path names, if it is there; false when it is
// not. One that is there but cannot be opened is a failure.
bool open_if_there(const std::string& path, system::Input& file);

// Says so when a 0x1A byte left out more than line ends, at that line.
void report_stopped(const char* path, long stopped);

// Calls each(line) for each line of the file, up to its end or a 0x1A
// byte, then closes it; a file that cannot be read is a failure. Gives the
// line where a 0x1A left out more than line ends (0 otherwise), for
// report_stopped.
template <typename Each>
long read_lines(system::Input file, const char* path, Each each)
{
    LineSource source(file);
    Line line;
    while (source.next(line))
        each(line);
    if (!source.outcome())
        cannot_read(path, source.outcome());
    long stopped = source.stopped_early();
    system::close_input(file);
    return stopped;
}

}  // namespace topten
