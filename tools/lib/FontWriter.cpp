/*
 * Serialises a font into one little-endian chunk: an 8-byte chunk header, two 256-byte names, the
 * font header, the glyph table and the kern table. WriteFontChunk appends these in order to one
 * buffer, computes the table offsets beforehand and patches both size fields at the end.
 * AddFontChunk passes the same bytes on to a ChunkWriter.
 */
#include "tools/lib/FontWriter.hpp"

#include <algorithm>
#include <cstring>

namespace fontw {

namespace {

constexpr uint32_t kFontChunk = 0x00030201;
constexpr int32_t kGlyph16 = 0x40000;
// Must equal the bytes pushed for the header below, 32 of fields and 24 words of 4, since the
// glyph table offset is taken from it.
constexpr size_t kHeaderSize = 128;

void Put16(std::vector<uint8_t> &b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t> &b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Overwrites four bytes already in the buffer; it does not grow it.
void Set32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// Copies at most 255 bytes into a zeroed 256-byte field, so a terminating zero remains.
void Name(std::vector<uint8_t> &b, const std::string &s) {
    const size_t n = std::min<size_t>(s.size(), 255);
    const size_t at = b.size();
    b.resize(at + 256, 0);
    std::memcpy(&b[at], s.data(), n);
}

} // namespace

std::vector<uint8_t> WriteFontChunk(const Font &font, FontLayout *layout) {
    // Sorts a copy, leaving the caller's font as it was; glyphs with equal codes keep their order.
    std::vector<Glyph> glyphs = font.Glyphs;
    std::stable_sort(glyphs.begin(), glyphs.end(),
                     [](const Glyph &a, const Glyph &b) { return a.Unicode < b.Unicode; });
    std::vector<uint8_t> b;
    Put32(b, kFontChunk);
    Put32(b, 0);
    Name(b, font.Name);
    Name(b, font.TextureName);
    // Always 520 (8 + 2 * 256). Offsets stored in the font header count from here, not from the
    // chunk's start.
    const size_t header = b.size();
    const size_t entry = font.Glyph16 ? 16 : 12;
    const size_t glyphTable = kHeaderSize;
    size_t kernTable = glyphTable + entry * glyphs.size();
    kernTable = (kernTable + 3) & ~size_t(3);
    // The header.
    b.insert(b.end(), {'F', 'O', 'N', 'T'});
    Put32(b, 0); // size, patched
    Put16(b, 1);
    Put16(b, static_cast<uint16_t>(glyphs.size()));
    Put32(b, static_cast<uint32_t>(font.Glyph16 ? kGlyph16 : 0));
    b.push_back(0);
    b.push_back(0);
    b.push_back(font.Ascent);
    b.push_back(font.Descent);
    Put32(b, static_cast<uint32_t>(glyphTable));
    Put32(b, static_cast<uint32_t>(kernTable));
    Put32(b, 0);
    for (int s = 0; s < 24; ++s)
        Put32(b, s == 1 ? static_cast<uint32_t>(font.LineHeight) : 0);
    // Glyphs; the 16-byte form's kern lists one after another.
    std::vector<Kern> kerns = font.Glyph16 ? std::vector<Kern>() : font.SharedKerns;
    for (const Glyph &g : glyphs) {
        Put16(b, g.Unicode);
        b.push_back(g.Width);
        b.push_back(g.Height);
        Put16(b, g.U);
        Put16(b, g.V);
        b.push_back(static_cast<uint8_t>(g.AdvanceY));
        b.push_back(static_cast<uint8_t>(g.OffsetX));
        b.push_back(static_cast<uint8_t>(g.OffsetY));
        // Both forms share the 11 bytes above. This one adds five, the other a single zero, so
        // AdvanceX is written only here.
        if (font.Glyph16) {
            const size_t n = std::min<size_t>(g.Kerns.size(), 255);
            b.push_back(static_cast<uint8_t>(n));
            // The start index counts kern entries, so it must be taken before the list is
            // appended: lists of 3, 0 and 2 start at 0, 0 and 3.
            Put16(b, static_cast<uint16_t>(n ? kerns.size() : 0));
            Put16(b, static_cast<uint16_t>(g.AdvanceX));
            kerns.insert(kerns.end(), g.Kerns.begin(), g.Kerns.begin() + static_cast<std::ptrdiff_t>(n));
        } else {
            b.push_back(0);
        }
    }
    b.resize(header + kernTable, 0);
    // The kern table offset points at this count, with the 4-byte entries behind it.
    Put32(b, static_cast<uint32_t>(kerns.size()));
    for (const Kern &k : kerns) {
        Put16(b, k.Previous);
        b.push_back(static_cast<uint8_t>(k.Value));
        b.push_back(k.Code);
    }
    b.resize((b.size() + 3) & ~size_t(3), 0);
    // Patched after the last padding so both sizes include it. This one counts from the "FONT"
    // mark, the next leaves out the 8-byte chunk header.
    Set32(b, header + 4, static_cast<uint32_t>(b.size() - header));
    Set32(b, 4, static_cast<uint32_t>(b.size() - 8));
    if (layout) {
        layout->Header = header;
        layout->GlyphTable = header + glyphTable;
        layout->KernTable = header + kernTable;
    }
    return b;
}

void AddFontChunk(ChunkWriter &w, const Font &font) {
    const std::vector<uint8_t> chunk = WriteFontChunk(font);
    // The id is passed separately, so the chunk's own 8-byte header is skipped.
    w.AddChunk(kFontChunk, chunk.data() + 8, chunk.size() - 8);
}

} // namespace fontw
