#pragma once
// The game's wide (UCS-2) text as UTF-8, for comparing with the sample texts.

#include <string>

namespace TestSupport {

template <class Wide> std::string Utf8FromWide(const Wide *text) {
    std::string out;
    for (; text && *text; ++text) {
        const unsigned int c = static_cast<unsigned short>(*text);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace TestSupport
