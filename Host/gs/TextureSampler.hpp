#pragma once
// Texture sampling: texels of any format (through the CLUT and TEXA where the
// format asks), the wrap modes of CLAMP, nearest and bilinear filtering.
// Decoded texels are kept in a small cache of 8 x 8 tiles that writes to the
// pages under a texture invalidate, so a texture is decoded once however
// many primitives sample it.

#include "Host/gs/GsMemory.hpp"
#include "Host/gs/GsState.hpp"

#include <cstdint>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Host::Gs {

struct TextureCacheEntry {
    bool Valid = false;
    uint64_t Key[3] = {};
    uint32_t Psm = 0, Tbp = 0, Tbw = 0, Cpsm = 0, Csa = 0;
    uint64_t Texa = 0;
    uint32_t Width = 0, Height = 0, WidthShift = 0, TilesShift = 0;
    CArray<uint32_t> Texels; // RGBA, R in the low byte; only decoded tiles are set
    size_t Capacity = 0;
    std::vector<uint64_t, CAllocator<uint64_t>> TileValid;
    uint32_t TilesValid = 0, Tiles = 0; // when all are valid no tile is looked at
    uint64_t Pages[LOCAL_MEMORY_PAGES / 64] = {};
    uint64_t LastUse = 0;
    // An indexed format's colours by index, taken from the CLUT when the
    // entry was made (the CLUT's generation is part of the key).
    bool Indexed = false;
    uint32_t Palette[256] = {};
    // For repeating bilinear filtering of a small texture: the 2 x 2 texels
    // from each one (itself, right, below, below right, wrapping around),
    // made from the decoded texels and stale whenever a tile is.
    CArray<uint32_t> Quads;
    size_t QuadCapacity = 0;
    bool QuadsValid = false;
    // The alphas of the same 2 x 2 texels, a byte each in one word (itself
    // lowest): a detail pass filters only those. Made from the quads, and
    // stale with them.
    CArray<uint32_t> AlphaQuads;
    size_t AlphaQuadCapacity = 0;
    bool AlphaQuadsValid = false;
    // A texture of at most 16 texel places (rows of 1 << WidthShift): the
    // quads again as four columns, one for each of the 2 x 2 texels, by
    // place, so eight pixels look theirs up in registers. Made with the
    // quads, valid with them where SmallQuads.
    bool SmallQuads = false;
    alignas(32) uint32_t QuadColumns[4][16] = {};
};

struct TextureView {
    TextureCacheEntry *Entry = nullptr;
    uint32_t Width = 1, Height = 1;
    uint32_t Wms = 0, Wmt = 0, MinU = 0, MaxU = 0, MinV = 0, MaxV = 0;
    bool MagLinear = false, MinLinear = false;
    bool Lcm = true;
    float K = 0.0f;
    uint32_t L = 0;
    bool Tcc = false;
    uint32_t Tfx = 0;
};

// The drawing thread's texture cache's counts (PerThread.hpp).
struct TextureCounts {
    // The times an entry came to hold another texture or was let go: a
    // view found to be what it was stays so while this stays.
    uint64_t EntriesChanged = 0;
    // The times the pages of decoded tiles (TexturePagesCached, and
    // TextureTilesDecoded) may have changed: an answer of theirs stays while
    // this stays.
    uint64_t DecodedPagesChanged = 0;
};
[[gnu::always_inline]] inline TextureCounts &TheTextureCounts() {
    return Mine<struct TextureCountsTag, TextureCounts>::Get();
}

// TEX1's K, the level of detail's constant, in levels.
inline float LodConstant(uint64_t tex1) {
    const int32_t k = static_cast<int32_t>(Bits(tex1, 32, 12) << 20) >> 20;
    return static_cast<float>(k) / 16.0f;
}

// Sets up the view of the texture that TEX0, CLAMP and TEX1 of a context
// describe.
void PrepareTexture(const DrawContext &c, TextureView *view);

// The levels of a mip-mapped texture: level 0 is TEX0's, levels 1-3 take
// their base and width from MIPTBP1, 4-6 from MIPTBP2; each halves the
// size of the one before (down to one texel).
constexpr uint32_t kMaxMipLevel = 6;
struct MipChain {
    TextureView Level[kMaxMipLevel + 1];
    uint32_t MaxLevel = 0; // MXL
    uint32_t MinMode = 0;  // MMIN, 2 to 5
};
// Sets up levels 0 to MXL when TEX1 asks for mip-mapping (MXL > 0 and a
// mip-map MMIN); false otherwise.
bool PrepareMipChain(const DrawContext &c, MipChain *chain);
// The level of detail picks a level (nearest modes) or two with the weight
// of the second in 1/256 (linear modes).
void PickMipLevels(const MipChain &chain, float lod, uint32_t *level, uint32_t *weight);
// The texel of a pixel at base-level coordinates (16 fractional bits) and
// level of detail lod > 0.
uint32_t SampleMip(const MipChain &chain, float lod, int32_t u, int32_t t);
void DecodeTile(TextureCacheEntry &e, uint32_t tile);
// Decodes `count` tiles (at most eight) of a row of tiles from `tile` on,
// none of them decoded yet.
void DecodeTileRun(TextureCacheEntry &e, uint32_t tile, uint32_t count);
// Decodes the tiles not yet decoded.
void DecodeAllTiles(TextureCacheEntry &e);
// The 2 x 2 texels from each texel of a texture whose tiles are all decoded,
// four words each by the texel's index; null for larger textures.
const uint32_t *MakeRepeatQuads(TextureCacheEntry &e);
inline const uint32_t *RepeatQuads(TextureCacheEntry &e) {
    return e.QuadsValid ? e.Quads.get() : MakeRepeatQuads(e);
}
// The quads as columns (QuadColumns) of an entry whose quads are made; null
// where the texture is larger.
inline const uint32_t *RepeatQuadColumns(const TextureCacheEntry &e) {
    return e.SmallQuads ? &e.QuadColumns[0][0] : nullptr;
}
// Of an entry whose quads are made.
const uint32_t *MakeRepeatAlphaQuads(TextureCacheEntry &e);
inline const uint32_t *RepeatAlphaQuads(TextureCacheEntry &e) {
    return e.AlphaQuadsValid ? e.AlphaQuads.get() : MakeRepeatAlphaQuads(e);
}
// Whether any cached texture holds decoded tiles that a write could make
// stale.
bool TextureTilesDecoded();
// Whether a cached texture holding decoded tiles may have read from a page
// first to last (a write to others makes no texel stale).
bool TexturePagesCached(uint32_t first, uint32_t last);

// A 16-bit texel as RGBA with the alphas of TEXA (TA0, TA1; AEM makes
// black transparent).
inline uint32_t ExpandTexel16(uint32_t v, uint32_t ta0, uint32_t ta1, bool aem) {
    uint32_t r = (v & 0x1F) << 3, g = ((v >> 5) & 0x1F) << 3, b = ((v >> 10) & 0x1F) << 3;
    uint32_t a = (v & 0x8000) ? ta1 : ta0;
    if (aem && (v & 0x7FFF) == 0)
        a = 0;
    return r | g << 8 | b << 16 | a << 24;
}

inline uint32_t ExpandTexel16(uint32_t v, uint64_t texa) {
    return ExpandTexel16(v, Bits(texa, 0, 8), Bits(texa, 32, 8), Bits(texa, 15, 1) != 0);
}

// A 24-bit texel as RGBA under TEXA (TA0, AEM).
inline uint32_t ExpandTexel24(uint32_t v, uint64_t texa) {
    uint32_t rgb = v & 0xFFFFFF;
    uint32_t a = (Bits(texa, 15, 1) && rgb == 0) ? 0 : Bits(texa, 0, 8);
    return rgb | a << 24;
}

inline uint32_t WrapCoordinate(int32_t i, uint32_t mode, uint32_t size, uint32_t min, uint32_t max) {
    switch (mode) {
    case 0:
        return static_cast<uint32_t>(i) & (size - 1);
    case 1:
        return i < 0 ? 0 : (static_cast<uint32_t>(i) >= size ? size - 1 : static_cast<uint32_t>(i));
    case 2: {
        int32_t lo = static_cast<int32_t>(min), hi = static_cast<int32_t>(max);
        int32_t c = i < lo ? lo : (i > hi ? hi : i);
        return static_cast<uint32_t>(c) & (size - 1);
    }
    default:
        return ((static_cast<uint32_t>(i) & min) | max) & (size - 1);
    }
}

// Makes sure the tile holding texel (x, y) is decoded.
inline void EnsureTexel(TextureCacheEntry &e, uint32_t x, uint32_t y) {
    uint32_t tile = ((y >> 3) << e.TilesShift) + (x >> 3);
    if (!(e.TileValid[tile >> 6] >> (tile & 63) & 1))
        DecodeTile(e, tile);
}

inline uint32_t Texel(const TextureView &v, uint32_t x, uint32_t y) {
    TextureCacheEntry &e = *v.Entry;
    if (e.TilesValid != e.Tiles) {
        uint32_t tile = ((y >> 3) << e.TilesShift) + (x >> 3);
        if (!(e.TileValid[tile >> 6] >> (tile & 63) & 1))
            DecodeTile(e, tile);
    }
    return e.Texels[(y << e.WidthShift) + x];
}

// u and v in texels with 16 fractional bits.
inline uint32_t SampleNearest(const TextureView &v, int32_t u, int32_t t) {
    uint32_t x = WrapCoordinate(u >> 16, v.Wms, v.Width, v.MinU, v.MaxU);
    uint32_t y = WrapCoordinate(t >> 16, v.Wmt, v.Height, v.MinV, v.MaxV);
    return Texel(v, x, y);
}

// Per byte: (a (256 - f) + b f) / 256, two bytes at a time.
inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t f) {
    uint32_t g = 256 - f;
    uint32_t even = (((a & 0x00FF00FFu) * g + (b & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
    uint32_t odd = ((((a >> 8) & 0x00FF00FFu) * g + ((b >> 8) & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
    return even | odd << 8;
}

// Bilinear weighting of four texels (c01 right of c00, c10 below it): first
// along u, then along v, each with the byte truncation of Lerp.
inline uint32_t Lerp2D(uint32_t c00, uint32_t c01, uint32_t c10, uint32_t c11, uint32_t fu, uint32_t fv) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    __m128i left = _mm_unpacklo_epi8(_mm_set_epi32(0, 0, static_cast<int>(c10), static_cast<int>(c00)), zero);
    __m128i right =
        _mm_unpacklo_epi8(_mm_set_epi32(0, 0, static_cast<int>(c11), static_cast<int>(c01)), zero);
    __m128i wu = _mm_set1_epi16(static_cast<short>(fu)), gu = _mm_set1_epi16(static_cast<short>(256 - fu));
    __m128i rows = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(left, gu), _mm_mullo_epi16(right, wu)), 8);
    __m128i bottom = _mm_srli_si128(rows, 8);
    __m128i wv = _mm_set1_epi16(static_cast<short>(fv)), gv = _mm_set1_epi16(static_cast<short>(256 - fv));
    __m128i out = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(rows, gv), _mm_mullo_epi16(bottom, wv)), 8);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(out, out)));
#else
    return Lerp(Lerp(c00, c01, fu), Lerp(c10, c11, fu), fv);
#endif
}

inline uint32_t SampleBilinear(const TextureView &v, int32_t u, int32_t t) {
    int32_t u0 = u - 0x8000, t0 = t - 0x8000;
    uint32_t fu = (static_cast<uint32_t>(u0) >> 8) & 0xFF, ft = (static_cast<uint32_t>(t0) >> 8) & 0xFF;
    uint32_t x0 = WrapCoordinate(u0 >> 16, v.Wms, v.Width, v.MinU, v.MaxU);
    uint32_t x1 = WrapCoordinate((u0 >> 16) + 1, v.Wms, v.Width, v.MinU, v.MaxU);
    uint32_t y0 = WrapCoordinate(t0 >> 16, v.Wmt, v.Height, v.MinV, v.MaxV);
    uint32_t y1 = WrapCoordinate((t0 >> 16) + 1, v.Wmt, v.Height, v.MinV, v.MaxV);
    return Lerp2D(Texel(v, x0, y0), Texel(v, x1, y0), Texel(v, x0, y1), Texel(v, x1, y1), fu, ft);
}

} // namespace Host::Gs
