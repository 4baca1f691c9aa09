#pragma once
// Reads an MPEG video sequence header and, for MPEG-2, its sequence
// extension: what the picture decoder is sized by.

#include <cstdint>

struct MpegSequenceInfo {
    int horizontal_size = 0;
    int vertical_size = 0;
    int frame_rate_code = 0;
    bool mpeg2 = false;
    bool progressive_sequence = true;
    int chroma_format = 1; // 1 4:2:0, 2 4:2:2, 3 4:4:4
    int matrix_coefficients = 5;
    float frame_rate = 0.0f; // pictures per second, 0 for a reserved code
};

// Looks for the first sequence header in the `size` bytes at `data` and
// reads it (and a sequence extension right behind it). False when there is
// none, or it is cut short, or its sizes are 0.
bool ReadMpegSequenceHeader(const uint8_t *data, int size, MpegSequenceInfo *info);

// Macroblock rows of a coded picture: an interlaced MPEG-2 sequence codes
// its frames as two fields, in pairs of rows.
inline int MpegMacroblockRows(const MpegSequenceInfo &info) {
    if (info.mpeg2 && !info.progressive_sequence)
        return 2 * ((info.vertical_size + 31) / 32);
    return (info.vertical_size + 15) / 16;
}
inline int MpegMacroblockColumns(const MpegSequenceInfo &info) {
    return (info.horizontal_size + 15) / 16;
}
