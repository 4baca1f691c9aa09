#include "Host/gs/SpriteRun.hpp"

#include <algorithm>
#include <cstring>

#if !defined(__SSE2__)
#error "the sprite path works on SSE2 vectors"
#endif
#include <emmintrin.h>

namespace Host::Gs {

namespace {

constexpr uint32_t kMaxColumns = 2048;
constexpr int32_t kChunk = 64;
// Sprites reading the pages they draw into are checked texel by texel up
// to this many texels; larger ones take the general path.
constexpr uint32_t kMostCheckedTexels = 8192;

enum : uint8_t { WRITE_FRAME = 1, WRITE_ALPHA = 2 };

// How a texel's stored value becomes its colour, as the texture cache
// decodes it.
enum TexelKind : uint8_t { TEX_WORD, TEX_WORD24, TEX_HALF, TEX_BYTE_INDEX, TEX_NIBBLE_INDEX, TEX_WORD_INDEX };

struct Texels {
    TexelKind Kind;
    const uint8_t *Bytes;
    const uint32_t *Palette;
    uint64_t Texa;
    uint32_t Shift, Mask; // TEX_WORD_INDEX: where the index sits in its word
};

TexelKind KindOf(const TextureCacheEntry &e, const PsmLayout &l) {
    if (e.Indexed)
        return l.UnitBits == 8 ? TEX_BYTE_INDEX : (l.UnitBits == 4 ? TEX_NIBBLE_INDEX : TEX_WORD_INDEX);
    if (l.UnitBits == 16)
        return TEX_HALF;
    return l.ValueBits == 32 ? TEX_WORD : TEX_WORD24;
}

inline uint32_t Word(const uint8_t *bytes, uint32_t unit) {
    uint32_t w;
    std::memcpy(&w, bytes + unit * 4u, 4);
    return w;
}

inline uint32_t Half(const uint8_t *bytes, uint32_t unit) {
    uint16_t h;
    std::memcpy(&h, bytes + unit * 2u, 2);
    return h;
}

// The palette index of an indexed texel.
template <TexelKind K> inline uint32_t IndexAt(const Texels &t, uint32_t unit) {
    if constexpr (K == TEX_BYTE_INDEX)
        return t.Bytes[unit];
    else if constexpr (K == TEX_NIBBLE_INDEX)
        return (t.Bytes[unit >> 1] >> ((unit & 1) * 4)) & 0xFu;
    else
        return (Word(t.Bytes, unit) >> t.Shift) & t.Mask;
}

template <TexelKind K> inline uint32_t TexelAt(const Texels &t, uint32_t unit) {
    if constexpr (K == TEX_WORD)
        return Word(t.Bytes, unit);
    else if constexpr (K == TEX_WORD24)
        return ExpandTexel24(Word(t.Bytes, unit) & 0xFFFFFF, t.Texa);
    else if constexpr (K == TEX_HALF)
        return ExpandTexel16(Half(t.Bytes, unit), t.Texa);
    else
        return t.Palette[IndexAt<K>(t, unit)];
}

// The texel columns of a sprite's pixels: for each, the page offset and the
// column inside the page of its texel (bilinear: of its left and right
// texels, and the weight of the right one).
struct Columns {
    uint32_t Page[2][kMaxColumns];
    uint16_t In[2][kMaxColumns];
    uint16_t Weight[kMaxColumns];
    uint32_t MinX, MaxX;
};

Columns &TheColumns() {
    static Columns *c = new Columns();
    return *c;
}

void FillColumns(const TextureView &tv, const PsmLayout &l, bool linear, int32_t u, int32_t du, uint32_t n,
                 Columns &c) {
    const uint32_t ws = l.PageWidthShift, pus = l.UnitShift + 5, wm = l.PageWidth - 1;
    c.MinX = ~0u, c.MaxX = 0;
    auto put = [&](int k, uint32_t i, uint32_t x) {
        c.Page[k][i] = (x >> ws) << pus;
        c.In[k][i] = static_cast<uint16_t>(x & wm);
        c.MinX = std::min(c.MinX, x), c.MaxX = std::max(c.MaxX, x);
    };
    uint32_t at = static_cast<uint32_t>(u);
    for (uint32_t i = 0; i < n; ++i, at += static_cast<uint32_t>(du)) {
        const int32_t v = static_cast<int32_t>(at);
        if (!linear) {
            put(0, i, WrapCoordinate(v >> 16, tv.Wms, tv.Width, tv.MinU, tv.MaxU));
            continue;
        }
        const int32_t v0 = v - 0x8000;
        c.Weight[i] = static_cast<uint16_t>((static_cast<uint32_t>(v0) >> 8) & 0xFF);
        put(0, i, WrapCoordinate(v0 >> 16, tv.Wms, tv.Width, tv.MinU, tv.MaxU));
        put(1, i, WrapCoordinate((v0 >> 16) + 1, tv.Wms, tv.Width, tv.MinU, tv.MaxU));
    }
}

// The texel rows of one pixel row (bilinear: the upper and lower rows and
// the weight of the lower).
struct TexelRows {
    uint32_t Y[2], Weight;
};

TexelRows RowsOf(const TextureView &tv, bool linear, int32_t v) {
    if (!linear) {
        const uint32_t y = WrapCoordinate(v >> 16, tv.Wmt, tv.Height, tv.MinV, tv.MaxV);
        return {{y, y}, 0};
    }
    const int32_t v0 = v - 0x8000;
    return {{WrapCoordinate(v0 >> 16, tv.Wmt, tv.Height, tv.MinV, tv.MaxV),
             WrapCoordinate((v0 >> 16) + 1, tv.Wmt, tv.Height, tv.MinV, tv.MaxV)},
            (static_cast<uint32_t>(v0) >> 8) & 0xFF};
}

inline uint32_t UnitOf(const RowAddress &r, const Columns &c, int k, uint32_t i) {
    return (r.Base + c.Page[k][i] + r.Table[c.In[k][i]]) & r.Mask;
}

// The texels of pixels [i0, i0 + n) of a row.
template <TexelKind K, bool Linear>
void Fetch(const Texels &t, const RowAddress &top, const RowAddress &bottom, uint32_t fv, const Columns &c,
           uint32_t i0, uint32_t n, uint32_t *out) {
    for (uint32_t k = 0; k < n; ++k) {
        const uint32_t i = i0 + k;
        if constexpr (!Linear) {
            out[k] = TexelAt<K>(t, UnitOf(top, c, 0, i));
        } else {
            out[k] = Lerp2D(TexelAt<K>(t, UnitOf(top, c, 0, i)), TexelAt<K>(t, UnitOf(top, c, 1, i)),
                            TexelAt<K>(t, UnitOf(bottom, c, 0, i)), TexelAt<K>(t, UnitOf(bottom, c, 1, i)),
                            c.Weight[i], fv);
        }
    }
}

typedef void (*FetchFn)(const Texels &, const RowAddress &, const RowAddress &, uint32_t, const Columns &,
                        uint32_t, uint32_t, uint32_t *);

template <bool Linear> FetchFn FetchFor(TexelKind k) {
    switch (k) {
    case TEX_WORD:
        return Fetch<TEX_WORD, Linear>;
    case TEX_WORD24:
        return Fetch<TEX_WORD24, Linear>;
    case TEX_HALF:
        return Fetch<TEX_HALF, Linear>;
    case TEX_BYTE_INDEX:
        return Fetch<TEX_BYTE_INDEX, Linear>;
    case TEX_NIBBLE_INDEX:
        return Fetch<TEX_NIBBLE_INDEX, Linear>;
    default:
        return Fetch<TEX_WORD_INDEX, Linear>;
    }
}

// Frame pixels by their storage, as the pixel pipeline keeps them.
enum Storage { WORD, WORD24, HALF };

Storage StorageOf(const PsmLayout &l) {
    return l.UnitBits == 16 ? HALF : (l.ValueBits == 24 ? WORD24 : WORD);
}

inline uint32_t LoadPixel(Storage k, const uint8_t *m, uint32_t unit) {
    return k == HALF ? Half(m, unit) : (k == WORD24 ? Word(m, unit) & 0xFFFFFF : Word(m, unit));
}

inline void StorePixel(Storage k, uint8_t *m, uint32_t unit, uint32_t v) {
    if (k == HALF) {
        const uint16_t h = static_cast<uint16_t>(v);
        std::memcpy(m + unit * 2u, &h, 2);
    } else if (k == WORD24) {
        const uint32_t w = (Word(m, unit) & 0xFF000000u) | (v & 0xFFFFFF);
        std::memcpy(m + unit * 4u, &w, 4);
    } else {
        std::memcpy(m + unit * 4u, &v, 4);
    }
}

inline uint32_t To16(uint32_t c) {
    return ((c & 0xFF) >> 3) | ((c >> 11) & 0x1F) << 5 | ((c >> 19) & 0x1F) << 10 | (c >> 31) << 15;
}

inline uint32_t Mask16(uint32_t m) {
    return ((m >> 3) & 0x1F) | ((m >> 11) & 0x1F) << 5 | ((m >> 19) & 0x1F) << 10 | ((m >> 31) & 1) << 15;
}

// A frame value as RGBA for blending: 16-bit pixels widened, 24-bit ones
// with alpha 0x80.
inline uint32_t Destination(uint32_t frameBits, uint32_t v) {
    if (frameBits == 16)
        return ((v & 0x1F) << 3) | (((v >> 5) & 0x1F) << 11) | (((v >> 10) & 0x1F) << 19) |
               ((v & 0x8000) ? 0x80u << 24 : 0);
    return frameBits == 24 ? (v & 0xFFFFFF) | 0x80000000u : v;
}

bool PassesAlpha(uint32_t method, uint32_t a, uint32_t ref) {
    switch (method) {
    case 0:
        return false;
    case 1:
        return true;
    case 2:
        return a < ref;
    case 3:
        return a <= ref;
    case 4:
        return a == ref;
    case 5:
        return a >= ref;
    case 6:
        return a > ref;
    default:
        return a != ref;
    }
}

inline __m128i Widen2(uint32_t a, uint32_t b) {
    return _mm_unpacklo_epi8(
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(a)), _mm_cvtsi32_si128(static_cast<int>(b))),
        _mm_setzero_si128());
}

inline __m128i Alphas(__m128i v) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF);
}

inline __m128i Choose(__m128i mask, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// What every pixel of a sprite shares.
struct Pixels {
    uint32_t Fragment; // the sprite's colour
    bool Decal, Tcc;
    bool Ate;
    uint32_t Atst, Aref;
    uint8_t Failed; // what a pixel failing the alpha test writes
    bool DepthRead;
    uint32_t Ztst, Zv;
    Storage Frame, Depth;
    uint32_t FrameBits, Fbmsk, Mask16;
    // Blending: (A - B) C / 128 + D, inputs 0 Cs, 1 Cd, 2 (and 3) zero.
    bool Blend, Pabe, Clamp, UsesDestination;
    uint32_t A, B, C, D;
    __m128i Fix, Fba;
    uint8_t *Bytes;
};

// The texture function and blending of two pixels (Cs from their texels,
// Cd from the frame), in 16-bit lanes.
inline __m128i Shade(const Pixels &p, __m128i t, __m128i cd) {
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0), max = _mm_set1_epi16(255);
    const __m128i c = Widen2(p.Fragment, p.Fragment);
    __m128i cs;
    if (p.Decal) {
        cs = p.Tcc ? t : Choose(alphaLanes, c, t);
    } else {
        const __m128i product = _mm_min_epi16(_mm_srli_epi16(_mm_mullo_epi16(t, c), 7), max);
        cs = p.Tcc ? product : Choose(alphaLanes, c, product);
    }
    __m128i v = cs;
    if (p.Blend) {
        auto input = [&](uint32_t sel) { return sel == 0 ? cs : (sel == 1 ? cd : _mm_setzero_si128()); };
        const __m128i k = p.C == 0 ? Alphas(cs) : (p.C == 1 ? Alphas(cd) : p.Fix);
        const __m128i diff = _mm_sub_epi16(input(p.A), input(p.B));
        const __m128i lo = _mm_mullo_epi16(diff, k), hi = _mm_mulhi_epi16(diff, k);
        const __m128i p0 = _mm_srai_epi32(_mm_unpacklo_epi16(lo, hi), 7);
        const __m128i p1 = _mm_srai_epi32(_mm_unpackhi_epi16(lo, hi), 7);
        const __m128i blended = _mm_add_epi16(_mm_packs_epi32(p0, p1), input(p.D));
        v = p.Pabe ? Choose(_mm_cmpgt_epi16(Alphas(cs), _mm_set1_epi16(0x7F)), blended, cs) : blended;
    }
    v = p.Clamp ? _mm_min_epi16(_mm_max_epi16(v, _mm_setzero_si128()), max) : _mm_and_si128(v, max);
    return Choose(alphaLanes, _mm_or_si128(cs, p.Fba), v);
}

inline uint8_t AlphaFlags(const Pixels &p, uint32_t cs) {
    const uint8_t all = WRITE_FRAME | WRITE_ALPHA;
    return !p.Ate || PassesAlpha(p.Atst, cs >> 24, p.Aref) ? all : p.Failed;
}

// The source colour (after the texture function) of a texel, for the alpha test.
inline uint32_t SourceOf(const Pixels &p, uint32_t texel) {
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0), max = _mm_set1_epi16(255);
    const __m128i t = Widen2(texel, 0), c = Widen2(p.Fragment, 0);
    __m128i cs;
    if (p.Decal) {
        cs = p.Tcc ? t : Choose(alphaLanes, c, t);
    } else {
        const __m128i product = _mm_min_epi16(_mm_srli_epi16(_mm_mullo_epi16(t, c), 7), max);
        cs = p.Tcc ? product : Choose(alphaLanes, c, product);
    }
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(cs, cs)));
}

// Writes a pixel's value under the frame mask and what it may write.
inline void Put(const Pixels &p, uint32_t unit, uint32_t was, uint8_t write, uint32_t c) {
    if (!(write & WRITE_FRAME))
        return;
    const bool alpha = (write & WRITE_ALPHA) != 0;
    uint32_t value;
    if (p.FrameBits == 16) {
        const uint32_t m = p.Mask16 | (alpha ? 0u : 0x8000u);
        value = (was & m) | (To16(c) & ~m);
    } else {
        const uint32_t m = p.Fbmsk | (alpha && p.FrameBits == 32 ? 0u : 0xFF000000u);
        value = (was & m) | (c & ~m);
    }
    if (value != was)
        StorePixel(p.Frame, p.Bytes, unit, value);
}

// The pixels of a chunk of a row from their texels.
void Draw(const Pixels &p, uint32_t n, const uint32_t *texel, const uint32_t *unit,
          const uint32_t *depthUnit) {
    uint8_t write[kChunk];
    for (uint32_t i = 0; i < n; ++i)
        write[i] = p.Ate ? AlphaFlags(p, SourceOf(p, texel[i])) : WRITE_FRAME | WRITE_ALPHA;
    if (p.DepthRead)
        for (uint32_t i = 0; i < n; ++i) {
            if (!write[i])
                continue;
            const uint32_t stored = LoadPixel(p.Depth, p.Bytes, depthUnit[i]);
            const bool pass = p.Ztst == 2 ? p.Zv >= stored : (p.Ztst == 3 ? p.Zv > stored : false);
            if (!pass)
                write[i] = 0;
        }
    for (uint32_t i = 0; i < n; i += 2) {
        const bool two = i + 1 < n;
        const uint32_t was0 = LoadPixel(p.Frame, p.Bytes, unit[i]);
        const uint32_t was1 = two ? LoadPixel(p.Frame, p.Bytes, unit[i + 1]) : 0;
        const __m128i cd = Widen2(Destination(p.FrameBits, was0), Destination(p.FrameBits, was1));
        const __m128i out = Shade(p, Widen2(texel[i], two ? texel[i + 1] : 0), cd);
        const __m128i packed = _mm_packus_epi16(out, out);
        Put(p, unit[i], was0, write[i], static_cast<uint32_t>(_mm_cvtsi128_si32(packed)));
        if (two)
            Put(p, unit[i + 1], was1, write[i + 1],
                static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_epi64(packed, 32))));
    }
}

// Pages [0, 512) as bits.
struct PageSet {
    uint64_t Bits[LOCAL_MEMORY_PAGES / 64] = {};
    bool Meets(const PageSet &o) const {
        for (uint32_t i = 0; i < LOCAL_MEMORY_PAGES / 64; ++i)
            if (Bits[i] & o.Bits[i])
                return true;
        return false;
    }
};

void Mark(uint32_t page, void *arg) {
    auto *s = static_cast<PageSet *>(arg);
    s->Bits[page >> 6] |= 1ull << (page & 63);
}

// The bits of its storage word a texel's value comes from.
uint32_t ReadBits(TexelKind k, uint32_t unit, const PsmLayout &l) {
    switch (k) {
    case TEX_WORD:
        return 0xFFFFFFFFu;
    case TEX_WORD24:
        return 0x00FFFFFFu;
    case TEX_HALF:
        return 0xFFFFu << ((unit & 1) * 16);
    case TEX_BYTE_INDEX:
        return 0xFFu << ((unit & 3) * 8);
    case TEX_NIBBLE_INDEX:
        return 0xFu << ((unit & 7) * 4);
    default:
        return ((1u << l.ValueBits) - 1) << l.ValueShift;
    }
}

} // namespace

bool SpriteRunApplies(const DrawSetup &d) {
    // Depth is at most tested, and only 16-bit frames dither.
    return d.Tme && !d.PerPixelLod && (d.Tex.Tfx == 0 || d.Tex.Tfx == 1) && !d.Fge && !d.Date && !d.ZWrite &&
           !(d.Dither && d.Frame->UnitBits == 16) && d.Tex.Entry != nullptr;
}

bool DrawSpriteRun(const DrawSetup &d, const SpriteRows &s) {
    const uint32_t n = static_cast<uint32_t>(s.X1 - s.X0);
    if (s.X1 <= s.X0 || s.Y1 < s.Y0 || n > kMaxColumns)
        return false;
    const TextureView &tv = d.Tex;
    const TextureCacheEntry &e = *tv.Entry;
    const PsmLayout &tl = LayoutOf(e.Psm);
    const bool linear = d.Linear;
    const Span &first = *s.First;
    Columns &cols = TheColumns();
    FillColumns(tv, tl, linear, first.U, first.dU, n, cols);
    const Texels tex{KindOf(e, tl), State().Memory.Bytes(),
                     e.Palette,     e.Texa,
                     tl.ValueShift, tl.ValueBits >= 32 ? 0xFFFFFFFFu : (1u << tl.ValueBits) - 1};
    const uint32_t frameBits = d.Frame->ValueBits == 24 ? 24 : d.Frame->UnitBits;
    const bool depthRead = d.Zte && d.Ztst != 1;
    const uint32_t x0 = static_cast<uint32_t>(s.X0), x1 = static_cast<uint32_t>(s.X1 - 1);
    const uint32_t y0 = static_cast<uint32_t>(s.Y0), y1 = static_cast<uint32_t>(s.Y1);
    // Reads must not see this sprite's own writes: the frame's pages against
    // the texels' (and the depth buffer's, when tested).
    PageSet frame;
    ForEachPage(*d.Frame, d.Fbp, d.Fbw, x0, y0, x1, y1, Mark, &frame);
    if (depthRead) {
        PageSet depth;
        ForEachPage(*d.Depth, d.Zbp, d.Fbw, x0, y0, x1, y1, Mark, &depth);
        if (depth.Meets(frame))
            return false;
    }
    uint32_t minY = ~0u, maxY = 0;
    for (int32_t y = s.Y0; y <= s.Y1; ++y) {
        const TexelRows r = RowsOf(tv, linear, s.V[y - s.Y0]);
        minY = std::min({minY, r.Y[0], r.Y[1]}), maxY = std::max({maxY, r.Y[0], r.Y[1]});
    }
    PageSet texels;
    ForEachPage(tl, e.Tbp, e.Tbw, cols.MinX, minY, cols.MaxX, maxY, Mark, &texels);
    if (texels.Meets(frame)) {
        // Only bits that no pixel writes may be read.
        const uint32_t written = frameBits == 16   ? (~Mask16(d.Fbmsk) & 0xFFFFu) * 0x10001u
                                 : frameBits == 24 ? ~d.Fbmsk & 0x00FFFFFFu
                                                   : ~d.Fbmsk;
        const bool perTexel =
            tex.Kind == TEX_HALF || tex.Kind == TEX_BYTE_INDEX || tex.Kind == TEX_NIBBLE_INDEX;
        if (!perTexel) {
            if (ReadBits(tex.Kind, 0, tl) & written)
                return false;
        } else {
            const uint32_t rows = static_cast<uint32_t>(s.Y1 - s.Y0 + 1);
            if (uint64_t(rows) * n * (linear ? 4 : 1) > kMostCheckedTexels)
                return false;
            const BufferRows tr(tl, e.Tbp, e.Tbw);
            for (int32_t y = s.Y0; y <= s.Y1; ++y) {
                const TexelRows r = RowsOf(tv, linear, s.V[y - s.Y0]);
                for (int k = 0; k < (linear ? 2 : 1); ++k) {
                    const RowAddress ra = tr.Row(r.Y[k]);
                    for (uint32_t i = 0; i < n; ++i)
                        for (int j = 0; j < (linear ? 2 : 1); ++j)
                            if (ReadBits(tex.Kind, UnitOf(ra, cols, j, i), tl) & written)
                                return false;
                }
            }
        }
    }
    Pixels p;
    p.Fragment =
        (first.R >> 16 < 0 ? 0u : std::min<uint32_t>(255u, static_cast<uint32_t>(first.R >> 16))) |
        (first.G >> 16 < 0 ? 0u : std::min<uint32_t>(255u, static_cast<uint32_t>(first.G >> 16))) << 8 |
        (first.B >> 16 < 0 ? 0u : std::min<uint32_t>(255u, static_cast<uint32_t>(first.B >> 16))) << 16 |
        (first.A >> 16 < 0 ? 0u : std::min<uint32_t>(255u, static_cast<uint32_t>(first.A >> 16))) << 24;
    p.Decal = tv.Tfx == 1, p.Tcc = tv.Tcc;
    p.Ate = d.Ate, p.Atst = d.Atst, p.Aref = d.Aref;
    p.Failed = d.Afail == 1 ? WRITE_FRAME | WRITE_ALPHA : (d.Afail == 3 ? WRITE_FRAME : 0);
    p.DepthRead = depthRead, p.Ztst = d.Ztst;
    const int64_t zi = first.Z >> 16;
    p.Zv = zi < 0 ? 0u : (zi > int64_t(d.ZMax) ? d.ZMax : static_cast<uint32_t>(zi));
    p.Frame = StorageOf(*d.Frame), p.Depth = StorageOf(*d.Depth);
    p.FrameBits = frameBits, p.Fbmsk = d.Fbmsk, p.Mask16 = Mask16(d.Fbmsk);
    p.Blend = d.Abe, p.Pabe = d.Pabe, p.Clamp = d.ColClamp;
    p.A = d.BlendA, p.B = d.BlendB, p.C = d.BlendC, p.D = d.BlendD;
    p.UsesDestination = d.Abe && (p.A == 1 || p.B == 1 || p.C == 1 || p.D == 1);
    p.Fix = _mm_set1_epi16(static_cast<int16_t>(d.Fix));
    p.Fba = _mm_set_epi16(d.Fba ? 0x80 : 0, 0, 0, 0, d.Fba ? 0x80 : 0, 0, 0, 0);
    p.Bytes = State().Memory.Bytes();
    const FetchFn fetch = linear ? FetchFor<true>(tex.Kind) : FetchFor<false>(tex.Kind);
    const BufferRows texRows(tl, e.Tbp, e.Tbw), frameRows(*d.Frame, d.Fbp, d.Fbw),
        depthRows(*d.Depth, d.Zbp, d.Fbw);
    alignas(16) uint32_t texel[kChunk], unit[kChunk], depthUnit[kChunk];
    for (int32_t y = s.Y0; y <= s.Y1; ++y) {
        if ((d.ScanMsk == 2 && !(y & 1)) || (d.ScanMsk == 3 && (y & 1)))
            continue;
        const TexelRows r = RowsOf(tv, linear, s.V[y - s.Y0]);
        const RowAddress top = texRows.Row(r.Y[0]), bottom = texRows.Row(r.Y[1]);
        const RowAddress frameRow = frameRows.Row(static_cast<uint32_t>(y));
        const RowAddress depthRow = depthRows.Row(static_cast<uint32_t>(y));
        for (uint32_t i = 0; i < n; i += kChunk) {
            const uint32_t m = std::min<uint32_t>(kChunk, n - i);
            fetch(tex, top, bottom, r.Weight, cols, i, m, texel);
            frameRow.Fill(x0 + i, m, unit);
            if (depthRead)
                depthRow.Fill(x0 + i, m, depthUnit);
            Draw(p, m, texel, unit, depthUnit);
        }
    }
    return true;
}

} // namespace Host::Gs
