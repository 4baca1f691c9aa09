/*
 * Converts ASCII text to full-width Shift-JIS through a 128-entry table built at compile time; the
 * string converter looks up one byte at a time and stores each code with its bytes swapped.
 */
#include "ovurmemcard/source/lib/ps2/Sjis.hpp"

#include <array>
#include <cstring>

#include "ovurmemcard/source/lib/ps2/SjisTables.hpp"

namespace Ovurmc {

namespace {

// The two tables folded into one lookup of the 128 ASCII codes.
constexpr std::array<uint16_t, 128> BuildLookup() {
    std::array<uint16_t, 128> codes{};
    for (const SjisPair &p : ascii_special)
        codes[p.ascii] = p.sjis;
    for (int run = 0; run < 3; ++run)
        for (int i = 0; i < kAsciiRunLength[run]; ++i)
            codes[ascii_table[run].ascii + i] = static_cast<uint16_t>(ascii_table[run].sjis + i);
    return codes;
}

constexpr std::array<uint16_t, 128> kLookup = BuildLookup();

} // namespace

uint16_t Sjis::Ascii2Sjis(unsigned char c) const {
    return c < 128 ? kLookup[c] : 0;
}

size_t Sjis::Ascii2SjisString(const unsigned char *asciiStr, unsigned short *sjisStr, size_t capacity) const {
    if (!sjisStr || capacity == 0)
        return 0;
    size_t n = asciiStr ? std::strlen(reinterpret_cast<const char *>(asciiStr)) : 0;
    // One unit is kept for the closing zero: capacity 4 takes at most 3 characters.
    if (n > capacity - 1)
        n = capacity - 1;
    for (size_t i = 0; i < n; ++i) {
        const uint16_t code = Ascii2Sjis(asciiStr[i]);
        // The letter A (0x41) has code 0x8260 and is stored as 0x6082, which little-endian memory
        // holds as 82 60.
        sjisStr[i] = static_cast<unsigned short>((code >> 8) | (code << 8));
    }
    sjisStr[n] = 0;
    return n;
}

} // namespace Ovurmc
