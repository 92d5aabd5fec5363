#include "topten/settings.h"

#include <string_view>

#include "topten/files.h"
#include "topten/messages.h"
#include "topten/system.h"
#include "topten/text.h"

namespace topten {

namespace {

constexpr const char* settings_name = "TOPTEN.CFG";

bool same_letters(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 'a' + 'A') : a[i];
        char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 'a' + 'A') : b[i];
        if (x != y)
            return false;
    }
    return true;
}

// One setting's value, and where it was given ("TOPTEN_OTHER=" or
// "FILE:LINE: OTHER="), for a message.
struct Given {
    std::string value;
    std::string where;
    bool set = false;
};

struct Settings {
    Given format, other, empty;
};

// The settings of TOPTEN.CFG beside the log, or else in the current
// directory, if there is one.
void read_file(const char* log_path, Settings& settings)
{
    std::string beside_log = std::string(log_path, system::directory_part(log_path)) + settings_name;
    std::string path = beside_log;
    system::Input file;
    if (!open_if_there(path, file)) {
        path = settings_name;
        if (path == beside_log || !open_if_there(path, file))
            return;
    }
    long stopped = read_lines(file, path.c_str(), [&](const Line& line) {
        std::string at = path + ":" + std::to_string(line.number) + ": ";
        if (line.too_long)
            fail(at + "line longer than " + std::to_string(longest_line) + " bytes");
        std::string_view text = trimmed(line.text);
        if (text.empty() || text.front() == ';' || text.front() == '#')
            return;
        std::size_t equals = text.find('=');
        std::string_view key = trimmed(text.substr(0, equals == std::string_view::npos ? 0 : equals));
        Given* given = nullptr;
        if (equals != std::string_view::npos) {
            if (same_letters(key, "FORMAT"))
                given = &settings.format;
            else if (same_letters(key, "OTHER"))
                given = &settings.other;
            else if (same_letters(key, "EMPTY"))
                given = &settings.empty;
        }
        if (given == nullptr)
            fail(at + "not a setting (FORMAT=, OTHER= or EMPTY=): " + std::string(text));
        given->value = trimmed(text.substr(equals + 1));
        given->where = at + std::string(key) + "=";
        given->set = true;
    });
    report_stopped(path.c_str(), stopped);
}

// The environment's setting, when it is set and not empty, wins.
void read_environment(const char* name, Given& given)
{
    const char* value = system::setting(name);
    if (value == nullptr || *value == '\0')
        return;
    given.value = value;
    given.where = std::string(name) + "=";
    given.set = true;
}

// Whether the setting has the value (in any case) rather than the other,
// its default; anything else is a failure.
bool choice(const Given& given, std::string_view value, std::string_view default_value)
{
    if (!given.set || same_letters(given.value, default_value))
        return false;
    if (same_letters(given.value, value))
        return true;
    fail(given.where + given.value + ": neither " + std::string(value) + " nor " + std::string(default_value));
}

}  // namespace

ReadingSettings reading_settings(const char* log_path)
{
    Settings settings;
    read_file(log_path, settings);
    read_environment("TOPTEN_FORMAT", settings.format);
    read_environment("TOPTEN_OTHER", settings.other);
    read_environment("TOPTEN_EMPTY", settings.empty);

    ReadingSettings reading;
    reading.format = settings.format.value;
    reading.format_given = settings.format.where + settings.format.value;
    reading.skip_other = choice(settings.other, "skip", "report");
    reading.allow_empty = choice(settings.empty, "allow", "fail");
    return reading;
}

}  // namespace topten
