// topten on Windows: the arguments as UTF-8, split by the system's own rule.
#include <windows.h>

#include <string>
#include <vector>

#include "topten/run.h"

// Turns the process's wide command line into a null-terminated array of UTF-8 arguments, hands it
// to run and returns its exit status.
int main()
{
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 0; wide != nullptr && i < count; ++i) {
        int n = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        // n counts the ending zero: "c10" gives 4, so the string gets 3.
        std::string argument(n > 0 ? static_cast<std::size_t>(n - 1) : 0, '\0');
        if (n > 1)
            WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, argument.data(), n, nullptr, nullptr);
        arguments.push_back(argument);
    }
    std::vector<const char*> argv;
    // Pointers are taken only once the vector has stopped growing, since growth moves the strings.
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    return topten::run(static_cast<int>(arguments.size()), argv.data());
}
