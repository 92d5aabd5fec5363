#include "topten/files.h"

namespace topten {

system::Input open_or_fail(const char* path)
{
    system::Input file;
    if (auto opened = system::open_input(path, file); !opened)
        cannot_read(path, opened);
    return file;
}

bool open_if_there(const std::string& path, system::Input& file)
{
    system::Outcome opened = system::open_input(path.c_str(), file);
    if (!opened && !opened.no_such_file)
        cannot_read(path.c_str(), opened);
    return static_cast<bool>(opened);
}

void report_stopped(const char* path, long stopped)
{
    if (stopped != 0)
        report(path, stopped, "reading stopped at an end-of-file mark (0x1A); what follows it is left out");
}

}  // namespace topten
