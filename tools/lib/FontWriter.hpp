#pragma once
// Writes front-end font chunks (0x30201): the font and texture names, the
// 128-byte font header and the glyph and kern tables behind it, in the
// 16-byte glyph form (a kern list per glyph) or the 12-byte form (one
// shared list). Used by the disc builder and by tests.

#include "tools/lib/ChunkWriter.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fontw {

struct Kern {
    uint16_t Previous = 0; // the character before
    int8_t Value = 0;      // pixels
    uint8_t Code = 0;      // the 12-byte form's list: the glyph's code (low byte)
};

struct Glyph {
    uint16_t Unicode = 0;
    uint8_t Width = 0, Height = 0;
    uint16_t U = 0, V = 0; // top-left texel of the image
    int8_t AdvanceY = 0;
    int8_t OffsetX = 0, OffsetY = 0; // image position from the pen (y down from the line top)
    int16_t AdvanceX = 0;
    std::vector<Kern> Kerns; // 16-byte form: this glyph after each Previous
};

struct Font {
    std::string Name;        // at most 255 characters
    std::string TextureName; // at most 255 characters
    bool Glyph16 = true;
    uint8_t Ascent = 0, Descent = 0;
    int32_t LineHeight = 0;        // the FONT_HEIGHT state
    std::vector<Glyph> Glyphs;     // written sorted by Unicode
    std::vector<Kern> SharedKerns; // the 12-byte form's list
};

// Where the tables landed, from the chunk's first byte.
struct FontLayout {
    size_t Header = 0;
    size_t GlyphTable = 0;
    size_t KernTable = 0;
};

// The whole chunk, header included.
std::vector<uint8_t> WriteFontChunk(const Font &font, FontLayout *layout = nullptr);
void AddFontChunk(ChunkWriter &w, const Font &font);

} // namespace fontw
