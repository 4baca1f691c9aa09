/*
 * Decodes textures from the GS's local memory into 32-bit texels, keeps them in a small cache and
 * samples mip chains from it. A lookup finds or refills an entry by its key and decodes no texels;
 * these are made later in tiles of 8 by 8, as the decode functions are called. The cache keeps a
 * union of the pages that decoded entries lie on, so a write to memory can tell quickly whether it
 * touches one. Such a write drops the tiles but leaves the entry, its key and its palette, ready
 * to be decoded again or moved to another base. Views hold pointers to entries, so a later lookup
 * may put another texture behind an old view.
 */
#include "Host/gs/TextureSampler.hpp"

#include "Host/gs/Clut.hpp"
#include "Host/gs/DrawWorkers.hpp"

#include <cstring>

namespace Host::Gs {

namespace {

// Room for the seven levels of one mip-mapped texture and one more.
constexpr int kCacheEntries = 8;

// Clock goes up by one with each lookup and is stamped into LastUse, so the smaller LastUse is the
// older entry. The two flags and Decoded may claim more than is there, which costs time, but must
// never claim less: a write would then leave stale texels behind.
struct TextureCache {
    TextureCacheEntry Entries[kCacheEntries];
    uint64_t Clock = 0;
    bool AnyValid = false;
    // Whether an entry may hold decoded tiles: with none, a write
    // invalidates nothing.
    bool AnyDecoded = false;
    // The pages of the entries holding decoded tiles (and perhaps a few
    // more): a page outside them invalidates nothing.
    uint64_t Decoded[LOCAL_MEMORY_PAGES / 64] = {};
};

[[gnu::always_inline]] inline TextureCache &Cache() {
    return Mine<struct TextureCacheTag, TextureCache>::Get();
}

// The decoded pages again from the entries that hold decoded tiles.
void GatherDecodedPages(TextureCache &cache) {
    TheTextureCounts().DecodedPagesChanged += 1;
    std::memset(cache.Decoded, 0, sizeof(cache.Decoded));
    // Starting again from zero is the way pages leave the union: NoteDecoded only adds them, and
    // two entries may share a page, so one entry's pages can't simply be cleared from it.
    for (const TextureCacheEntry &e : cache.Entries)
        if (e.Valid && e.TilesValid > 0)
            for (uint32_t i = 0; i < LOCAL_MEMORY_PAGES / 64; ++i)
                cache.Decoded[i] |= e.Pages[i];
}

bool IsIndexed(uint32_t psm) {
    return psm == PSMT8 || psm == PSMT4 || psm == PSMT8H || psm == PSMT4HL || psm == PSMT4HH;
}

bool Uses16BitColour(uint32_t psm) {
    return psm == PSMCT16 || psm == PSMCT16S || psm == PSMZ16 || psm == PSMZ16S;
}

bool Uses24BitColour(uint32_t psm) {
    return psm == PSMCT24 || psm == PSMZ24;
}

uint32_t Colour(const TextureCacheEntry &e, uint32_t raw) {
    if (IsIndexed(e.Psm)) {
        const ClutBuffer &c = State().Clut;
        bool eightBit = e.Psm == PSMT8 || e.Psm == PSMT8H;
        uint32_t index = eightBit ? raw : (e.Csa * 16 + raw);
        if (e.Cpsm == PSMCT32 || e.Cpsm == PSMCT24)
            return ClutEntry32(c, index);
        return ExpandTexel16(ClutEntry16(c, index), e.Texa);
    }
    if (Uses16BitColour(e.Psm))
        return ExpandTexel16(raw, e.Texa);
    if (Uses24BitColour(e.Psm))
        return ExpandTexel24(raw, e.Texa);
    return raw;
}

// Callback for ForEachPage; pages is a bit set of 64-bit words, so page 70 is bit 6 of word 1. It
// only sets bits, so the caller clears the set first.
void MarkPage(uint32_t page, void *arg) {
    auto *pages = static_cast<uint64_t *>(arg);
    pages[page >> 6] |= 1ull << (page & 63);
}

// Rounds up to the next power: 1 gives 0, 5 gives 3, 8 gives 3.
uint32_t Log2(uint32_t v) {
    uint32_t n = 0;
    while ((1u << n) < v)
        ++n;
    return n;
}

// The page marks of a texture moved by a whole number of pages, wrapping
// round memory as the pages themselves do.
void RotatePages(uint64_t *pages, uint32_t by) {
    // The mask below needs LOCAL_MEMORY_PAGES to be a power of two. It also makes a move downwards
    // work: by arrives as a wrapped unsigned difference, and -2 becomes LOCAL_MEMORY_PAGES - 2,
    // the same place going round.
    constexpr uint32_t kWords = LOCAL_MEMORY_PAGES / 64;
    by &= LOCAL_MEMORY_PAGES - 1;
    if (by == 0)
        return;
    // Read from a copy, since words already rewritten are needed again for later ones.
    uint64_t from[kWords];
    std::memcpy(from, pages, sizeof(from));
    // Moving by 70 pages is one word and 6 bits: word i takes word i - 1 shifted up by 6, and the
    // top 6 bits of word i - 2 below them. Adding kWords first keeps the unsigned indexes from
    // going under zero.
    const uint32_t words = by >> 6, bits = by & 63;
    for (uint32_t i = 0; i < kWords; ++i) {
        const uint64_t low = from[(i + kWords - words) % kWords];
        const uint64_t high = from[(i + kWords - words - 1) % kWords];
        // With bits at 0 the other half would be shifted by 64, which C++ leaves undefined.
        pages[i] = bits ? (low << bits | high >> (64 - bits)) : low;
    }
}

// An entry with nothing decoded serves a texture that differs only in its
// base: the palette and the tiles' state stay as they are, the page marks
// follow the base.
void Retarget(TextureCacheEntry &e, const uint64_t *key, uint32_t tbp, uint64_t texa) {
    // Taken before Tbp is overwritten, as the distance to move comes from both bases. The cache's
    // Decoded needs no update here, because an entry without tiles adds nothing to it.
    const uint32_t from = e.Tbp;
    TheTextureCounts().EntriesChanged += 1;
    std::memcpy(e.Key, key, sizeof(e.Key));
    e.Tbp = tbp;
    e.Texa = texa;
    // A base off a page boundary marks two pages for each: the same shape
    // only when both bases are off or both on.
    if (((from & 31) != 0) == ((tbp & 31) != 0)) {
        // A page is 32 base units, so going from base 64 to base 96 turns the marks by 3 - 2 = 1
        // page.
        RotatePages(e.Pages, (tbp >> 5) - (from >> 5));
    } else {
        std::memset(e.Pages, 0, sizeof(e.Pages));
        ForEachPage(LayoutOf(e.Psm), e.Tbp, e.Tbw, 0, 0, e.Width - 1, e.Height - 1, MarkPage, e.Pages);
    }
}

// retarget: whether an undecoded entry of another base may be taken (not
// while the levels of one mip chain are looked up: one may be another's).
TextureCacheEntry &Lookup(uint64_t tex0, bool retarget) {
    // An exact key wins; failing that an undecoded entry that differs in its base, and last a
    // victim chosen by age, which is refilled. In each case the entry's texels may still have to
    // be decoded before use.
    TextureCache &cache = Cache();
    const GsState &s = State();
    uint32_t psm = Bits(tex0, 20, 6);
    // Larger size fields count as 10, so no side is longer than 1024 texels. The key below keeps
    // the fields as given.
    uint32_t tw = Bits(tex0, 26, 4), th = Bits(tex0, 30, 4);
    tw = tw > 10 ? 10 : tw;
    th = th > 10 ? 10 : th;
    uint64_t key[3];
    // Base, width, format and size; the CLUT and TEXA where they matter.
    key[0] = tex0 & ((1ull << 34) - 1);
    bool indexed = IsIndexed(psm);
    // The palette is copied into the entry, so the CLUT's Generation is in the key: once it
    // changes, the old copy no longer matches. The fields sit at bits 0, 8 and 16 and don't
    // overlap.
    key[1] = indexed
                 ? (Bits(tex0, 51, 4) | uint64_t(Bits(tex0, 56, 5)) << 8 | uint64_t(s.Clut.Generation) << 16)
                 : 0;
    // TEXA supplies alpha to 16-bit and 24-bit colours, and to indexed textures whose palette is
    // 16-bit. For other formats it stays out of the key, so changing it doesn't cost them their
    // entry.
    bool texa = !indexed ? (Uses16BitColour(psm) || Uses24BitColour(psm))
                         : !(Bits(tex0, 51, 4) == PSMCT32 || Bits(tex0, 51, 4) == PSMCT24);
    // Kept are the two alphas (bits 0-7 and 32-39) and the flag in bit 15. Bit 63 tells a TEXA of
    // zero from one that doesn't matter.
    key[2] = texa ? (s.Texa & 0xFF000080FFull) | 1ull << 63 : 0;
    cache.Clock += 1;
    TextureCacheEntry *victim = &cache.Entries[0], *moved = nullptr;
    constexpr uint64_t kBase = (1ull << 14) - 1;
    for (TextureCacheEntry &e : cache.Entries) {
        if (e.Valid && std::memcmp(e.Key, key, sizeof(key)) == 0) {
            e.LastUse = cache.Clock;
            return e;
        }
        // The exclusive or leaves the bits in which the keys differ; outside the low 14, the base,
        // there may be none.
        if (retarget && e.Valid && e.TilesValid == 0 && ((e.Key[0] ^ key[0]) & ~kBase) == 0 &&
            e.Key[1] == key[1] && e.Key[2] == key[2])
            moved = &e;
        if (!e.Valid || e.LastUse < victim->LastUse)
            victim = &e;
    }
    // Acted on after the whole loop, so that an exact match further along is preferred.
    if (moved) {
        Retarget(*moved, key, Bits(tex0, 0, 14), s.Texa);
        moved->LastUse = cache.Clock;
        return *moved;
    }
    TextureCacheEntry &e = *victim;
    // Must be read before TilesValid is reset below. The old texture's pages are still in the
    // union then, and the gathering at the end, once Pages holds the new ones, takes them out.
    const bool hadTiles = e.Valid && e.TilesValid > 0;
    TheTextureCounts().EntriesChanged += 1;
    e.Valid = true;
    std::memcpy(e.Key, key, sizeof(key));
    e.Psm = psm;
    e.Tbp = Bits(tex0, 0, 14);
    e.Tbw = Bits(tex0, 14, 6);
    e.Cpsm = Bits(tex0, 51, 4);
    e.Csa = Bits(tex0, 56, 5);
    e.Texa = s.Texa;
    e.Width = 1u << tw;
    e.Height = 1u << th;
    e.WidthShift = tw;
    // Rounded up, so a texture 4 texels wide still has one tile across; one of 256 has 32 and a
    // TilesShift of 5.
    uint32_t tilesX = (e.Width + 7) / 8, tilesY = (e.Height + 7) / 8;
    e.TilesShift = Log2(tilesX);
    size_t texels = size_t(e.Width) * e.Height;
    // The buffer only grows. It keeps whatever was decoded before, so a texel may be read only
    // when its tile's bit is set in TileValid.
    if (e.Capacity < texels) {
        e.Texels = MakeCArray<uint32_t>(texels);
        e.Capacity = texels;
    }
    e.Tiles = tilesY << e.TilesShift;
    e.TilesValid = 0;
    e.QuadsValid = e.AlphaQuadsValid = false;
    e.TileValid.assign((size_t(e.Tiles) + 63) / 64, 0);
    std::memset(e.Pages, 0, sizeof(e.Pages));
    // Marks the pages of the whole texture at once, though nothing is decoded yet; they join the
    // cache's union with the first tile (NoteDecoded).
    ForEachPage(LayoutOf(psm), e.Tbp, e.Tbw, 0, 0, e.Width - 1, e.Height - 1, MarkPage, e.Pages);
    e.LastUse = cache.Clock;
    e.Indexed = indexed;
    if (indexed) {
        // Colour() for each index, its choices made once.
        const ClutBuffer &c = s.Clut;
        // A 4-bit texture sees sixteen CLUT entries from Csa * 16 on: a Csa of 3 gives entries 48
        // to 63 as Palette[0] to Palette[15]. An 8-bit one takes 256 from the start, whatever its
        // Csa.
        const bool eightBit = psm == PSMT8 || psm == PSMT8H;
        const uint32_t count = eightBit ? 256 : 16, first = eightBit ? 0 : e.Csa * 16;
        if (e.Cpsm == PSMCT32 || e.Cpsm == PSMCT24)
            for (uint32_t i = 0; i < count; ++i)
                e.Palette[i] = ClutEntry32(c, first + i);
        else
            for (uint32_t i = 0; i < count; ++i)
                e.Palette[i] = ExpandTexel16(ClutEntry16(c, first + i), e.Texa);
    }
    cache.AnyValid = true;
    if (hadTiles)
        GatherDecodedPages(cache);
    return e;
}

// Counts tiles of an entry newly decoded (their valid bits set): its pages
// become ones a write must look at.
void NoteDecoded(TextureCacheEntry &e, uint32_t tiles) {
    TextureCache &cache = Cache();
    if (e.TilesValid == 0 || !cache.AnyDecoded)
        TheTextureCounts().DecodedPagesChanged += 1;
    // The first tile brings in the pages of the whole entry, so later tiles have none to add.
    if (e.TilesValid == 0)
        for (uint32_t i = 0; i < LOCAL_MEMORY_PAGES / 64; ++i)
            cache.Decoded[i] |= e.Pages[i];
    e.TilesValid += tiles;
    cache.AnyDecoded = true;
}

#if defined(__SSE2__)
// ExpandTexel16's constants for eight texels at a time.
struct Expand16 {
    // The alphas lie in the high byte of each 16-bit lane, where they join blue; Aem is a mask of
    // all ones or all zeros.
    __m128i Ta0, Ta1, Aem;
    explicit Expand16(uint64_t texa)
        : Ta0(_mm_set1_epi16(static_cast<int16_t>(Bits(texa, 0, 8) << 8))),
          Ta1(_mm_set1_epi16(static_cast<int16_t>(Bits(texa, 32, 8) << 8))),
          Aem(_mm_set1_epi16(Bits(texa, 15, 1) ? -1 : 0)) {}
};

// ExpandTexel16 of the 16-bit units at eight unit addresses.
inline void ExpandEight16(const uint8_t *bytes, const uint32_t *units, const Expand16 &x, uint32_t *out) {
    const auto at = [&](int k) {
        uint16_t h;
        std::memcpy(&h, bytes + units[k] * 2u, 2);
        return static_cast<int>(h);
    };
    __m128i v = _mm_cvtsi32_si128(at(0));
    v = _mm_insert_epi16(v, at(1), 1), v = _mm_insert_epi16(v, at(2), 2), v = _mm_insert_epi16(v, at(3), 3);
    v = _mm_insert_epi16(v, at(4), 4), v = _mm_insert_epi16(v, at(5), 5), v = _mm_insert_epi16(v, at(6), 6);
    v = _mm_insert_epi16(v, at(7), 7);
    // Red in bits 3-7, green in 11-15; blue in 3-7 of the high half, alpha above it.
    const __m128i rg = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(v, _mm_set1_epi16(0x1F)), 3),
                                    _mm_slli_epi16(_mm_and_si128(v, _mm_set1_epi16(0x3E0)), 6));
    const __m128i b = _mm_srli_epi16(_mm_and_si128(v, _mm_set1_epi16(0x7C00)), 7);
    // The arithmetic shift spreads a unit's top bit over its lane, giving a mask that picks Ta1
    // where it is set and Ta0 where it isn't.
    const __m128i high = _mm_srai_epi16(v, 15);
    const __m128i black =
        _mm_and_si128(x.Aem, _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(0x7FFF)), _mm_setzero_si128()));
    const __m128i a =
        _mm_andnot_si128(black, _mm_or_si128(_mm_and_si128(high, x.Ta1), _mm_andnot_si128(high, x.Ta0)));
    const __m128i ba = _mm_or_si128(b, a);
    // Interleaving puts red and green in the low half of each texel and blue and alpha in the high
    // half. With a Ta1 of 0x80, the unit 0xFC00 has rg 0 and ba 0x80F8, and comes out as
    // 0x80F80000.
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi16(rg, ba));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 4), _mm_unpackhi_epi16(rg, ba));
}
#endif

} // namespace

namespace {

// Texels tx .. tx + w - 1 (at most 64) of rows ty .. ty + h - 1, w a
// multiple of eight or the texture's width.
void DecodeRows(TextureCacheEntry &e, uint32_t tx, uint32_t w, uint32_t ty, uint32_t h) {
    const LocalMemory &m = State().Memory;
    const PsmLayout &l = LayoutOf(e.Psm);
    // Holds the unit addresses of one row, which is why w may not pass 64.
    uint32_t units[64];
    const BufferRows rows(l, e.Tbp, e.Tbw);
#if defined(__SSE2__)
    const Expand16 expand(e.Texa);
#endif
    for (uint32_t y = ty; y < ty + h; ++y) {
        const RowAddress row = rows.Row(y);
        uint32_t *out = &e.Texels[(y << e.WidthShift) + tx];
        row.Fill(tx, w, units);
        if (e.Indexed && l.UnitBits == 8) {
            const uint8_t *bytes = m.Bytes();
            for (uint32_t x = 0; x < w; ++x)
                out[x] = e.Palette[bytes[units[x]]];
        } else if (e.Indexed && l.UnitBits == 32) {
            // The index in the high bits of a word (frames read back as indexes).
            const uint8_t *bytes = m.Bytes();
            // With a ValueShift of 28 and 4 ValueBits, the word 0xA1234567 gives index 10.
            const uint32_t shift = l.ValueShift, mask = (1u << l.ValueBits) - 1;
            for (uint32_t x = 0; x < w; ++x) {
                uint32_t v;
                std::memcpy(&v, bytes + units[x] * 4u, 4);
                out[x] = e.Palette[(v >> shift) & mask];
            }
        } else if (e.Indexed) {
            // Indexes in units of other sizes, such as 4 bits, go through ReadUnit.
            for (uint32_t x = 0; x < w; ++x)
                out[x] = e.Palette[m.ReadUnit(l, units[x]) & 0xFF];
        } else if (l.UnitBits == 32 && l.ValueBits == 32) {
            // Colour as stored.
            const uint8_t *bytes = m.Bytes();
            for (uint32_t x = 0; x < w; ++x)
                std::memcpy(&out[x], bytes + units[x] * 4u, 4);
        } else if (l.UnitBits == 16) {
            const uint8_t *bytes = m.Bytes();
            uint32_t x = 0;
#if defined(__SSE2__)
            for (; x + 8 <= w; x += 8)
                ExpandEight16(bytes, units + x, expand, out + x);
#endif
            // Finishes what doesn't fill eight, such as the rows of a texture 4 texels wide.
            for (; x < w; ++x) {
                uint16_t h;
                std::memcpy(&h, bytes + units[x] * 2u, 2);
                out[x] = ExpandTexel16(h, e.Texa);
            }
        } else {
            // Left for here are formats like 24-bit colour, whose alpha Colour() has to make from
            // TEXA.
            for (uint32_t x = 0; x < w; ++x)
                out[x] = Colour(e, m.ReadUnit(l, units[x]));
        }
    }
}

} // namespace

void DecodeTile(TextureCacheEntry &e, uint32_t tile) {
    DecodeTileRun(e, tile, 1);
}

// Decodes count neighbouring tiles of one tile row, at most eight since DecodeRows takes 64
// texels. None of them may be decoded already: count is added to TilesValid unchecked, and
// TilesValid reaching Tiles is what says that an entry is complete.
void DecodeTileRun(TextureCacheEntry &e, uint32_t tile, uint32_t count) {
    // The low TilesShift bits are the tile's column and the rest its row: with a shift of 5, tile
    // 37 is column 5 of row 1 and starts at texel (40, 8).
    const uint32_t tx = (tile & ((1u << e.TilesShift) - 1)) * 8, ty = (tile >> e.TilesShift) * 8;
    // A side shorter than a tile is decoded just as far as it goes, so nothing is written past the
    // texture's own texels.
    DecodeRows(e, tx, e.Width < 8 ? e.Width : 8 * count, ty, e.Height < 8 ? e.Height : 8);
    for (uint32_t t = tile; t < tile + count; ++t)
        e.TileValid[t >> 6] |= 1ull << (t & 63);
    NoteDecoded(e, count);
}

void DecodeAllTiles(TextureCacheEntry &e) {
#if defined(__SSE2__)
    // A 16-bit colour texture with nothing decoded: a whole row at a time.
    const PsmLayout &l = LayoutOf(e.Psm);
    // The short way sets the valid bits outright and counts every tile as new, hence the test for
    // none decoded. Widths are powers of two, so from 8 on each piece of a row is a multiple of
    // eight, as ExpandEight16 needs.
    if (e.TilesValid == 0 && !e.Indexed && l.UnitBits == 16 && e.Width >= 8) {
        const BufferRows rows(l, e.Tbp, e.Tbw);
        const Expand16 expand(e.Texa);
        const uint8_t *bytes = State().Memory.Bytes();
        uint32_t units[64];
        for (uint32_t y = 0; y < e.Height; ++y) {
            const RowAddress row = rows.Row(y);
            uint32_t *out = &e.Texels[size_t(y) << e.WidthShift];
            for (uint32_t x = 0; x < e.Width; x += 64) {
                const uint32_t n = e.Width - x < 64 ? e.Width - x : 64;
                row.Fill(x, n, units);
                for (uint32_t i = 0; i < n; i += 8)
                    ExpandEight16(bytes, units + i, expand, out + x + i);
            }
        }
        // Tiles across are a power of two: the valid bits are the first Tiles.
        for (uint32_t tile = 0; tile < e.Tiles; tile += 64)
            e.TileValid[tile >> 6] = e.Tiles - tile >= 64 ? ~0ull : (1ull << (e.Tiles - tile)) - 1;
        NoteDecoded(e, e.Tiles);
        return;
    }
#endif
    // The count ends the walk once the last missing tile is in, and at once for an entry already
    // complete.
    for (uint32_t tile = 0; tile < e.Tiles && e.TilesValid != e.Tiles; ++tile)
        if (!(e.TileValid[tile >> 6] >> (tile & 63) & 1))
            DecodeTile(e, tile);
}

// Stores for each texel the four that a bilinear sample there needs (itself, right, below, below
// right), wrapping at the edges, so that they can be fetched together. Returns null unless every
// tile is decoded and the texture is small enough. The result holds while QuadsValid does:
// refilling the entry or dropping its tiles clears it.
const uint32_t *MakeRepeatQuads(TextureCacheEntry &e) {
    // Four times the texels: kept to textures that stay in the cache.
    constexpr size_t kMaxTexels = 64 * 64;
    const size_t texels = size_t(e.Width) * e.Height;
    if (e.TilesValid != e.Tiles || texels > kMaxTexels)
        return nullptr;
    if (e.QuadCapacity < texels) {
        e.Quads = MakeCArray<uint32_t>(texels * 4);
        e.QuadCapacity = texels;
    }
    // Sizes are powers of two, so the masks wrap: in a texture 8 wide the right neighbour of
    // column 7 is (7 + 1) & 7 = 0, and below the last row comes row 0.
    const uint32_t mu = e.Width - 1, mv = e.Height - 1, shift = e.WidthShift;
    const uint32_t *t = e.Texels.get();
    for (uint32_t y = 0; y <= mv; ++y) {
        const uint32_t *row = t + (y << shift), *below = t + (((y + 1) & mv) << shift);
        uint32_t *q = e.Quads.get() + (size_t(y) << shift) * 4;
        uint32_t x = 0;
#if defined(__SSE2__)
        // Four texels at a time but the last four, whose right ones wrap.
        for (; x + 4 <= mu; x += 4, q += 16) {
            const auto load = [](const uint32_t *p) {
                return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            };
            // The loads for the right neighbours start one texel on and so reach column x + 4,
            // which the loop's condition keeps within the row.
            const __m128i a = load(row + x), ar = load(row + x + 1), b = load(below + x),
                          br = load(below + x + 1);
            // top0 holds texel, right, texel, right for the first two columns and bottom0 the same
            // from the row below; joining their halves gives each column's quad in the order of
            // the plain loop.
            const __m128i top0 = _mm_unpacklo_epi32(a, ar), top1 = _mm_unpackhi_epi32(a, ar);
            const __m128i bottom0 = _mm_unpacklo_epi32(b, br), bottom1 = _mm_unpackhi_epi32(b, br);
            const auto store = [&](int k, __m128i v) {
                _mm_storeu_si128(reinterpret_cast<__m128i *>(q + 4 * k), v);
            };
            store(0, _mm_unpacklo_epi64(top0, bottom0)), store(1, _mm_unpackhi_epi64(top0, bottom0));
            store(2, _mm_unpacklo_epi64(top1, bottom1)), store(3, _mm_unpackhi_epi64(top1, bottom1));
        }
#endif
        for (; x <= mu; ++x, q += 4) {
            const uint32_t right = (x + 1) & mu;
            q[0] = row[x], q[1] = row[right], q[2] = below[x], q[3] = below[right];
        }
    }
    // A texture of at most 16 texels, such as 4 by 4, also gets its quads turned round: a table of
    // 16 for each corner, indexed by the texel's place.
    const uint32_t places = e.Height << shift;
    e.SmallQuads = places <= 16;
    if (e.SmallQuads)
        for (uint32_t c = 0; c < 4; ++c)
            for (uint32_t at = 0; at < 16; ++at)
                // Places past a row's texels are never looked up.
                e.QuadColumns[c][at] =
                    at < places && (at & ((1u << shift) - 1)) <= mu ? e.Quads[size_t(at) * 4 + c] : 0;
    e.QuadsValid = true;
    return e.Quads.get();
}

// Packs the alphas of each quad into one word. It reads Quads without checking them, so
// MakeRepeatQuads must have succeeded for the entry's present texels first.
const uint32_t *MakeRepeatAlphaQuads(TextureCacheEntry &e) {
    const size_t texels = size_t(e.Width) * e.Height;
    if (e.AlphaQuadCapacity < texels) {
        e.AlphaQuads = MakeCArray<uint32_t>(texels);
        e.AlphaQuadCapacity = texels;
    }
    const uint32_t *q = e.Quads.get();
    uint32_t *out = e.AlphaQuads.get();
    // The texel's own alpha goes in the lowest byte, then right, below and below right: alphas
    // 0x10, 0x20, 0x30 and 0x40 give 0x40302010.
    for (size_t i = 0; i < texels; ++i, q += 4)
        out[i] = q[0] >> 24 | (q[1] >> 16 & 0xFF00u) | (q[2] >> 8 & 0xFF0000u) | (q[3] & 0xFF000000u);
    e.AlphaQuadsValid = true;
    return out;
}

// False is certain, true is not: Lookup may refill the last decoded entry without clearing the
// flag.
bool TextureTilesDecoded() {
    return Cache().AnyDecoded;
}

// Whether a write to pages first to last, both included, might touch decoded texels. A range that
// is reversed or runs past the end of memory gets true, the answer that makes nobody skip an
// invalidation.
bool TexturePagesCached(uint32_t first, uint32_t last) {
    if (last >= LOCAL_MEMORY_PAGES || first > last)
        return true;
    const uint64_t *pages = Cache().Decoded;
    const uint32_t w0 = first >> 6, w1 = last >> 6;
    // For pages 60 to 130, head keeps bits 60-63 of word 0 and tail bits 0-2 of word 2; word 1
    // between them is tested whole. When both ends share a word, both masks apply to it.
    const uint64_t head = ~0ull << (first & 63), tail = ~0ull >> (63 - (last & 63));
    if (w0 == w1)
        return (pages[w0] & head & tail) != 0;
    if ((pages[w0] & head) || (pages[w1] & tail))
        return true;
    for (uint32_t w = w0 + 1; w < w1; ++w)
        if (pages[w])
            return true;
    return false;
}

namespace {

void PrepareView(const DrawContext &c, TextureView *view, bool retarget) {
    TextureCacheEntry &e = Lookup(c.Tex0, retarget);
    // Borrowed from the cache, not owned: a later lookup may refill this entry for another
    // texture.
    view->Entry = &e;
    view->Width = e.Width;
    view->Height = e.Height;
    view->Wms = Bits(c.Clamp, 0, 2);
    view->Wmt = Bits(c.Clamp, 2, 2);
    view->MinU = Bits(c.Clamp, 4, 10);
    view->MaxU = Bits(c.Clamp, 14, 10);
    view->MinV = Bits(c.Clamp, 24, 10);
    view->MaxV = Bits(c.Clamp, 34, 10);
    view->Lcm = Bits(c.Tex1, 0, 1) != 0;
    view->MagLinear = Bits(c.Tex1, 5, 1) != 0;
    uint32_t mmin = Bits(c.Tex1, 6, 3);
    // Without mip-mapping the minifying filter works on the base level.
    view->MinLinear = mmin == 1 || mmin == 4 || mmin == 5;
    view->L = Bits(c.Tex1, 19, 2);
    view->K = LodConstant(c.Tex1);
    view->Tcc = Bits(c.Tex0, 34, 1) != 0;
    view->Tfx = Bits(c.Tex0, 35, 2);
}

} // namespace

void PrepareTexture(const DrawContext &c, TextureView *view) {
    PrepareView(c, view, true);
}

// Returns false, leaving chain untouched, when there are no further levels or the minifying filter
// isn't one of the four that use them (2 to 5).
bool PrepareMipChain(const DrawContext &c, MipChain *chain) {
    uint32_t mxl = Bits(c.Tex1, 2, 3), mmin = Bits(c.Tex1, 6, 3);
    if (mxl == 0 || mmin < 2 || mmin > 5)
        return false;
    mxl = mxl > kMaxMipLevel ? kMaxMipLevel : mxl;
    chain->MaxLevel = mxl;
    chain->MinMode = mmin;
    PrepareTexture(c, &chain->Level[0]);
    uint32_t tw = Bits(c.Tex0, 26, 4), th = Bits(c.Tex0, 30, 4);
    tw = tw > 10 ? 10 : tw;
    th = th > 10 ? 10 : th;
    for (uint32_t level = 1; level <= mxl; ++level) {
        // Each register holds three levels of 20 bits, a 14-bit base and a 6-bit width. Level 5 is
        // the second of MipTbp2: (5 - 1) % 3 = 1, so its fields start at bit 20.
        uint64_t bases = level <= 3 ? c.MipTbp1 : c.MipTbp2;
        int at = static_cast<int>((level - 1) % 3) * 20;
        uint64_t tbp = Bits(bases, at, 14), tbw = Bits(bases, at + 14, 6);
        // Each level halves the size and stops at one texel: from 1024 (10), level 3 is 128 (7).
        uint64_t w = tw > level ? tw - level : 0, h = th > level ? th - level : 0;
        DrawContext lc = c;
        // Replaces base, buffer width and size, and keeps the format and CLUT fields, which the
        // levels share.
        lc.Tex0 = (c.Tex0 & ~((1ull << 20) - 1) & ~(0xFFull << 26)) | tbp | tbw << 14 | w << 26 | h << 30;
        TextureView &v = chain->Level[level];
        // No retargeting here: once sizes stop at one texel, two levels can differ in nothing but
        // their base, and the second would take over the entry that the first one's view points
        // to.
        PrepareView(lc, &v, false);
        // Region clamps are given in base-level texels.
        if (v.Wms == 2)
            v.MinU >>= level, v.MaxU >>= level;
        // At level 2, limits of 64 and 255 become 16 and 63.
        if (v.Wmt == 2)
            v.MinV >>= level, v.MaxV >>= level;
    }
    return true;
}

// Gives the level to sample and how far to blend towards the next, in 256ths; a weight of 0 means
// that one level is enough. The first test is written as a negation so that a NaN, too, ends at
// level 0.
void PickMipLevels(const MipChain &chain, float lod, uint32_t *level, uint32_t *weight) {
    const float top = static_cast<float>(chain.MaxLevel);
    *weight = 0;
    if (!(lod > 0.0f)) {
        *level = 0;
        return;
    }
    if (lod >= top) {
        *level = chain.MaxLevel;
        return;
    }
    // Filters 2 and 4 take a single level, so an lod of 1.5 gives level 2; 3 and 5 go on to blend
    // two.
    if (chain.MinMode == 2 || chain.MinMode == 4) {
        // The nearest level, halves rounding up.
        uint32_t l = static_cast<uint32_t>(lod + 0.5f);
        *level = l > chain.MaxLevel ? chain.MaxLevel : l;
        return;
    }
    // An lod of 2.25 gives level 2 and weight 64. As lod is below MaxLevel here, level + 1 exists.
    uint32_t l = static_cast<uint32_t>(lod);
    *level = l;
    *weight = static_cast<uint32_t>((lod - static_cast<float>(l)) * 256.0f);
}

namespace {

// The filter within a level: 4 and 5 are bilinear, 2 and 3 nearest.
uint32_t SampleLevel(const MipChain &chain, uint32_t level, int32_t u, int32_t t) {
    const TextureView &v = chain.Level[level];
    // Coordinates halve with each level.
    u >>= level;
    t >>= level;
    return chain.MinMode >= 4 ? SampleBilinear(v, u, t) : SampleNearest(v, u, t);
}

} // namespace

// The second level is sampled only for a weight other than 0, which PickMipLevels gives only when
// there is a next level.
uint32_t SampleMip(const MipChain &chain, float lod, int32_t u, int32_t t) {
    uint32_t level, weight;
    PickMipLevels(chain, lod, &level, &weight);
    uint32_t c = SampleLevel(chain, level, u, t);
    if (weight == 0)
        return c;
    return Lerp(c, SampleLevel(chain, level + 1, u, t), weight);
}

// Called for a page that has been written. An entry marking it loses all its tiles, not just those
// on the page, since the marks don't tell which tiles lie where. The page indexes the bit sets
// unchecked and must be below LOCAL_MEMORY_PAGES.
void InvalidatePage(uint32_t page, void *) {
    // Written by the feeding thread: the workers' texels of it go too.
    if (Recording())
        Record::Invalidated(page);
    TextureCache &cache = Cache();
    if (!cache.AnyDecoded || !cache.AnyValid || !(cache.Decoded[page >> 6] >> (page & 63) & 1))
        return;
    bool decoded = false;
    for (TextureCacheEntry &e : cache.Entries)
        if (e.Valid && (e.Pages[page >> 6] >> (page & 63) & 1) && e.TilesValid > 0) {
            // The entry itself stays valid: its key and palette still hold, and with no tiles left
            // it may also be moved to another base (Retarget).
            std::fill(e.TileValid.begin(), e.TileValid.end(), 0);
            e.TilesValid = 0;
            e.QuadsValid = e.AlphaQuadsValid = false;
        } else {
            // Entries the write missed decide whether anything decoded remains.
            decoded = decoded || (e.Valid && e.TilesValid > 0);
        }
    cache.AnyDecoded = decoded;
    GatherDecodedPages(cache);
}

void InvalidateAllTextures() {
    if (Recording())
        Record::Simple(Record::REC_INVALIDATE_ALL);
    // Sprite runs compare this number with the one they prepared under, so a change makes them
    // prepare again.
    State().SetupGeneration += 1;
    TextureCache &cache = Cache();
    TheTextureCounts().EntriesChanged += 1;
    // Buffers and tile counts stay as they were, which is why TilesValid means something only
    // together with Valid.
    for (TextureCacheEntry &e : cache.Entries)
        e.Valid = false;
    cache.AnyValid = false;
    cache.AnyDecoded = false;
    TheTextureCounts().DecodedPagesChanged += 1;
    std::memset(cache.Decoded, 0, sizeof(cache.Decoded));
}

} // namespace Host::Gs
