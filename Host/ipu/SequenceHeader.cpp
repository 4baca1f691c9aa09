/*
 * Finds the first MPEG sequence header in a byte buffer and reads sizes, picture rate and colour
 * format from it. A start code search gives the byte positions, and a bit reader then walks the
 * fields from there. The start code that follows decides between MPEG-1 defaults and the MPEG-2
 * extension, which widens the sizes and scales the rate.
 */
#include "Host/ipu/SequenceHeader.hpp"

namespace {

// Reads big-endian bit fields, highest bit first. Get does no bounds check, so the caller must
// first prove the bits are there, by Has or by a byte count.
struct Bits {
    const uint8_t *p;
    int size;
    int at = 0; // in bits
    bool Has(int n) const { return at + n <= size * 8; }
    unsigned Get(int n) {
        unsigned v = 0;
        for (int i = 0; i < n; ++i, ++at)
            v = v << 1 | ((p[at >> 3] >> (7 - (at & 7))) & 1u);
        return v;
    }
};

// Offset of the first start code `code` at or after `from`, or -1.
int FindStartCode(const uint8_t *d, int size, int from, int code) {
    // The bound keeps the code byte at i + 3 readable. A negative `code` matches any start code.
    for (int i = from; i + 3 < size; ++i)
        if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1 && (code < 0 || d[i + 3] == code))
            return i;
    return -1;
}

// frame_rate_code 1..8 as numerator / denominator.
constexpr int kRates[9][2] = {{0, 1},  {24000, 1001}, {24, 1},       {25, 1}, {30000, 1001},
                              {30, 1}, {50, 1},       {60000, 1001}, {60, 1}};

} // namespace

bool ReadMpegSequenceHeader(const uint8_t *data, int size, MpegSequenceInfo *info) {
    if (!data || size < 12 || !info)
        return false;
    const int at = FindStartCode(data, size, 0, 0xB3);
    if (at < 0)
        return false;
    // Filled locally and copied out at the end, so a failed read leaves *info as it was.
    MpegSequenceInfo s;
    Bits b{data + at + 4, size - at - 4};
    if (!b.Has(64))
        return false;
    s.horizontal_size = static_cast<int>(b.Get(12));
    s.vertical_size = static_cast<int>(b.Get(12));
    b.Get(4); // aspect_ratio_information
    s.frame_rate_code = static_cast<int>(b.Get(4));
    b.Get(18 + 1 + 10 + 1); // bit_rate_value, marker, vbv_buffer_size_value, constrained
    for (int matrix = 0; matrix < 2; ++matrix) {
        // The 64 bits checked above cover both flags only if no matrix is loaded. A first matrix
        // moves the second flag from bit 63 to bit 575.
        if (!b.Has(1))
            return false;
        if (b.Get(1)) {
            if (!b.Has(64 * 8))
                return false;
            b.at += 64 * 8;
        }
    }
    int num = 0, den = 1;
    if (s.frame_rate_code >= 1 && s.frame_rate_code <= 8) {
        num = kRates[s.frame_rate_code][0];
        den = kRates[s.frame_rate_code][1];
    }
    // The next start code says whether this is MPEG-2: a sequence extension.
    const int next = FindStartCode(data, size, at + 4 + (b.at + 7) / 8, -1);
    // Ten bytes are the start code and the 48 bits read below, so those reads need no Has.
    if (next >= 0 && next + 10 <= size && data[next + 3] == 0xB5 && (data[next + 4] >> 4) == 1) {
        Bits e{data + next + 4, size - next - 4};
        e.Get(4); // extension_start_code_identifier
        e.Get(8); // profile_and_level_indication
        s.mpeg2 = true;
        s.progressive_sequence = e.Get(1) != 0;
        s.chroma_format = static_cast<int>(e.Get(2));
        // The extension carries bits 12 and 13 of each size: a 1 here adds 4096.
        s.horizontal_size |= static_cast<int>(e.Get(2)) << 12;
        s.vertical_size |= static_cast<int>(e.Get(2)) << 12;
        e.Get(12 + 1 + 8 + 1); // bit_rate_extension, marker, vbv, low_delay
        const int n = static_cast<int>(e.Get(2)), d = static_cast<int>(e.Get(5));
        // Code 4 with n = 1 and d = 0 gives 60000 / 1001. A reserved code keeps num at 0, and so
        // the rate.
        num *= n + 1;
        den *= d + 1;
        // An MPEG-2 stream's colours default to these unless it says otherwise.
        s.matrix_coefficients = 1;
        const int display = FindStartCode(data, size, next + 4, -1);
        // Eight bytes hold the start code and 32 bits: 7 skipped, the colour flag, and three
        // colour bytes of which the last is the matrix.
        if (display >= 0 && display + 8 <= size && data[display + 3] == 0xB5 &&
            (data[display + 4] >> 4) == 2) {
            Bits v{data + display + 4, size - display - 4};
            v.Get(4 + 3); // identifier, video_format
            if (v.Get(1))
                s.matrix_coefficients = (v.Get(24) & 0xFF);
        }
    } else {
        s.progressive_sequence = true;
        s.chroma_format = 1;
        s.matrix_coefficients = 5;
    }
    if (s.horizontal_size == 0 || s.vertical_size == 0 || s.chroma_format == 0)
        return false;
    s.frame_rate = num > 0 ? static_cast<float>(num) / static_cast<float>(den) : 0.0f;
    *info = s;
    return true;
}
