#pragma once
// ASCII to full-width Shift-JIS, for the names the console's own card
// browser shows.

#include <cstddef>
#include <cstdint>

namespace Ovurmc {

class Sjis {
public:
    enum CharType { CT_ASCII = 0, CT_SJIS = 1, CT_UNKNOWN = 2 };

    // The Shift-JIS code of c, 0 when there is none.
    uint16_t Ascii2Sjis(unsigned char c) const;
    // Each byte's code, lead byte first in memory, then a zero unit. At
    // most capacity units are written, the zero included; a longer text is
    // cut. Returns the number of characters written.
    size_t Ascii2SjisString(const unsigned char *asciiStr, unsigned short *sjisStr, size_t capacity) const;
};

} // namespace Ovurmc
