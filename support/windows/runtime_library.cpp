// What the C++ library would otherwise bring in for the core: its checks
// that end the program. The core never indexes past a string's end; should
// a check ever fire, the run ends with status 1. Defined here, they keep
// the library's exception classes, strings and formatting (about 150 KB)
// out of the file.
#include <windows.h>

namespace std {

[[noreturn]] void __throw_out_of_range_fmt(const char*, ...)
{
    ExitProcess(1);
}

}  // namespace std
