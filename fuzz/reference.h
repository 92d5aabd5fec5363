// A second reading of a caller listing, deliberately simple and written
// straight from the listing's item rules, for the fuzzers to compare the
// real reader against. It works on the whole file at once.
#pragma once

#include <string>
#include <vector>

namespace rostrum::fuzz {

struct ReferenceListing {
    int error = 0;                     // 62 or 14 when the run must fail
    std::vector<std::string> entries;  // otherwise ten entries of 30 bytes
};

inline std::string item_value(const std::string& collected)
{
    std::size_t i = 0;
    while (i < collected.size() && (collected[i] == ' ' || collected[i] == '\t'))
        ++i;
    if (i < collected.size() && collected[i] == '"') {
        std::size_t close = collected.find('"', i + 1);
        return collected.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
    }
    std::string value = collected.substr(i);
    while (!value.empty() && value.back() == ' ')
        value.pop_back();
    return value;
}

inline ReferenceListing reference_reading(std::string data)
{
    ReferenceListing result;
    data = data.substr(0, data.find('\x1A'));  // nothing after 0x1A counts
    const std::size_t n = data.size();
    std::size_t i = 0;
    std::vector<std::string> values;
    while (values.size() < 14) {
        // Every byte the item takes counts toward the string space: blanks
        // skipped, NULs and LFs dropped and bytes collected; the closing
        // quote and the comma or line end that ends the item do not.
        std::size_t taken = 0;
        while (i < n && data[i] == ' ')
            ++i, ++taken;
        if (taken > 32767) {
            result.error = 14;
            return result;
        }
        if (i == n) {
            result.error = 62;
            return result;
        }
        std::string collected;
        if (data[i] == '"') {
            collected += '"';
            ++taken;
            for (++i; i < n && data[i] != '"'; ++i, ++taken)
                if (data[i] != '\0')
                    collected += data[i];
            if (i < n) {
                ++i;  // the closing quote
                while (i < n && data[i] == ' ')
                    ++i, ++taken;
                if (i < n && data[i] == ',')
                    ++i;
                else if (i < n && data[i] == '\r' && ++i < n && data[i] == '\n')
                    ++i;
            }
        } else {
            while (i < n) {
                char c = data[i++];
                if (c == ',')
                    break;
                if (c == '\r') {
                    if (i < n && data[i] == '\n')
                        ++i;
                    break;
                }
                ++taken;
                if (c == '\n') {
                    while (i < n && data[i] == '\n')
                        ++i, ++taken;
                    if (i < n && data[i] == '\r')
                        ++i, ++taken;
                    continue;
                }
                if (c != '\0')
                    collected += c;
            }
        }
        if (taken > 32767) {
            result.error = 14;
            return result;
        }
        values.push_back(item_value(collected));
    }
    for (std::size_t rank = 1; rank <= 10; ++rank) {
        const std::string& item = values[3 + rank];
        std::string entry = rank < 10 ? (item.size() < 8 ? "" : item.substr(7))
                                      : (item.size() < 9 ? "" : item.substr(8, 29));
        entry.resize(30, ' ');
        result.entries.push_back(entry);
    }
    return result;
}

// The board title from a command tail, from its rules.
inline std::string reference_title(const std::string& tail)
{
    std::string cut = tail.substr(0, 126);
    cut = cut.substr(0, cut.find_first_of(std::string("\r\0", 2)));
    std::size_t start = cut.find_first_not_of(' ');
    std::string title = start == std::string::npos ? "" : cut.substr(start);
    for (char& c : title) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
        if (c == '_')
            c = ' ';
    }
    return title;
}

}  // namespace rostrum::fuzz
