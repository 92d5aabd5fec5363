// Code page 437 bytes as the characters a PC screen shows, in the
// character set of the locale.
#pragma once

#include <iconv.h>
#include <string>
#include <string_view>

namespace rostrum::view {

class LocaleCharacters {
public:
    LocaleCharacters();  // for the locale set with setlocale
    ~LocaleCharacters();
    LocaleCharacters(const LocaleCharacters&) = delete;
    LocaleCharacters& operator=(const LocaleCharacters&) = delete;

    // Appends each byte's character; never a control character.
    void append(std::string_view bytes, std::string& out) const;

private:
    std::string character_for(unsigned char byte) const;
    bool no_control_in(const std::string& text) const;

    std::string codeset_;
    bool utf8_;
    iconv_t exact_;
    iconv_t transliterating_;
    std::string shown_[256];
};

// The character in UTF-8.
std::string utf8_of(char32_t c);

}  // namespace rostrum::view
