#include "topten/escape.h"

namespace topten {

std::string escape_controls(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    auto is_c1 = [](unsigned char byte) { return byte >= 0x80 && byte <= 0x9F; };
    std::string escaped;
    auto escape = [&escaped](unsigned char byte) {
        escaped += "\\x";
        escaped += hex[byte >> 4];
        escaped += hex[byte & 0xF];
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte == 0xC2 && i + 1 < text.size() && is_c1(static_cast<unsigned char>(text[i + 1]))) {
            // The same controls in UTF-8.
            escape(byte);
            escape(static_cast<unsigned char>(text[++i]));
        } else if (byte < 0x20 || byte == 0x7F || is_c1(byte)) {
            escape(byte);
        } else {
            escaped += text[i];
        }
    }
    return escaped;
}

}  // namespace topten
