#include "Host/gs/SpriteKernels.hpp"

namespace Host::Gs {

namespace {

using namespace SpriteKernels;

template <Storage K>
void DrawRows(const DrawSetup &d, const SpriteRows &s, const Prepared &p, const Columns &c, FilteredRows &f) {
    // Untested pixels of frames that keep pixel pairs side by side go two at a time.
    const bool paired = p.FramePairs && !p.Test.Ate && !p.Test.DepthRead;
    // Modulating by 0x80 in every channel leaves the texel as it is.
    const int tf = p.Tf == TF_MODULATE && p.Colour == 0x80808080u ? TF_PLAIN : p.Tf;
    // Equations other than those the set-up picks out that have their own loops.
    const int equation = static_cast<int>(d.BlendA | d.BlendB << 2 | d.BlendC << 4 | d.BlendD << 6);
    const BlendKind blends =
        p.Blends == BLEND_OTHER && equation == BLEND_LESS_FIXED ? BLEND_LESS_FIXED : p.Blends;
    const bool linear = d.Tme && d.Linear;
    RowsFn rows;
    if constexpr (K == WORD)
        rows = linear ? WordLinearRows(tf, p.Simple, blends, paired)
                      : WordNearestRows(tf, p.Simple, blends, paired);
    else if constexpr (K == WORD24)
        rows = Word24Rows(linear, tf, p.Simple, blends, paired);
    else
        rows = HalfRows(linear, tf, p.Simple, blends, paired);
    rows(d, s, p, c, f);
}

// The key of a small nearest sprite's shape; false when it is not one.
bool ShapeKeyOf(const SpriteRows &s, const Prepared &p, ShapeKey &k) {
    const uint32_t rows = static_cast<uint32_t>(s.Y1 - s.Y0 + 1);
    if (s.X1 - s.X0 > static_cast<int32_t>(kShapeColumns) || rows > kShapeRows)
        return false;
    k.X0 = s.X0, k.X1 = s.X1, k.Y0 = s.Y0, k.Y1 = s.Y1, k.U = s.U, k.dU = s.dU;
    for (uint32_t y = 0; y < kShapeRows; ++y)
        k.V[y] = y < rows ? s.V[y] : 0;
    k.State = p.Shape;
    return true;
}

bool SameKey(const ShapeKey &a, const ShapeKey &b) {
    static_assert(sizeof(ShapeKey) % 16 == 0);
    __m128i diff = _mm_setzero_si128();
    for (size_t i = 0; i < sizeof(ShapeKey); i += 16)
        diff = _mm_or_si128(diff, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(
                                                    reinterpret_cast<const uint8_t *>(&a) + i)),
                                                _mm_loadu_si128(reinterpret_cast<const __m128i *>(
                                                    reinterpret_cast<const uint8_t *>(&b) + i))));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(diff, _mm_setzero_si128())) == 0xFFFF;
}

// The kept shape of a sprite, made when it is not kept.
const KeptShape *ShapeOf(Work &w, const DrawSetup &d, const SpriteRows &s, const Prepared &p) {
    ShapeKey key;
    if (!ShapeKeyOf(s, p, key))
        return nullptr;
    uint32_t hash = static_cast<uint32_t>(key.X0) * 0x9E3779B1u +
                    static_cast<uint32_t>(key.Y0) * 0x85EBCA6Bu + static_cast<uint32_t>(key.U) * 0xC2B2AE35u +
                    static_cast<uint32_t>(key.V[0]) * 0x27D4EB2Fu + key.X1 + key.Y1 * 0x165667B1u;
    hash = (hash ^ (hash >> 16)) * 0x7FEB352Du;
    KeptShape *set = &w.Shapes[(((hash ^ (hash >> 15)) >> 24) % kShapeSets) * kShapeWays];
    KeptShape *victim = set;
    for (uint32_t i = 0; i < kShapeWays; ++i) {
        KeptShape &k = set[i];
        if (k.Valid && SameKey(k.Key, key)) {
            k.LastUse = ++w.ShapeClock;
            return &k;
        }
        if (!k.Valid || k.LastUse < victim->LastUse)
            victim = &k;
    }
    KeptShape &k = *victim;
    k.Key = key, k.Valid = true, k.LastUse = ++w.ShapeClock, k.Made = ++w.ShapesMade;
    const uint32_t n = static_cast<uint32_t>(s.X1 - s.X0);
    Columns &c = w.C;
    NearestColumns(w.Kept, d.Tex, *p.TexLayout, s.U, s.dU, n, c);
    k.Apart = BitsApart(d, s, p.Tex, *p.TexLayout, c, p.FrameBits, p.RowWrap);
    k.MinX = c.MinX, k.MaxX = c.MaxX;
    TexelRowRange(d, s, &k.MinY, &k.MaxY);
    k.Count = 0, k.MaxTexel = 0, k.MaxPixel = 0;
    const BufferRows texRows(*p.TexLayout, 0, d.Tex.Entry->Tbw), frameRows(*d.Frame, 0, d.Fbw);
    for (int32_t y = s.Y0; y <= s.Y1; ++y) {
        if ((d.ScanMsk == 2 && !(y & 1)) || (d.ScanMsk == 3 && (y & 1)))
            continue;
        const RowAddress top = texRows.Row(p.RowWrap(s.V[y - s.Y0] >> 16));
        const RowAddress frameRow = frameRows.Row(static_cast<uint32_t>(y));
        frameRow.Fill(static_cast<uint32_t>(s.X0), n, k.Pixel + k.Count);
        for (uint32_t i = 0; i < n; ++i, ++k.Count) {
            k.Texel[k.Count] = UnitOf(top, c, 0, i);
            k.MaxTexel = std::max(k.MaxTexel, k.Texel[k.Count]);
            k.MaxPixel = std::max(k.MaxPixel, k.Pixel[k.Count]);
            k.PixelByte[k.Count] = k.Pixel[k.Count] * 4u;
        }
    }
    return &k;
}

// A kept shape's pixels from their indexed texels, the texture's units
// from tex and the frame's from frame on, in the order the rows have them.
template <Storage K, TexelKind T>
void DrawShape(const Prepared &p, const KeptShape &k, uint32_t tex, uint32_t frame) {
    uint8_t *bytes = p.Memory;
    const Texels tx = p.Tex;
    const Tests t = p.Test;
    const uint32_t *colour = p.FoldedColour, *texel = k.Texel, *pixel = k.Pixel;
    const uint8_t *flags = p.FoldedFlags;
    const uint32_t count = k.Count;
    if (K == WORD && t.Keep == 0x00FFFFFFu) {
        // Alpha bytes only: a pixel writes its alpha or nothing.
        uint8_t *alpha = bytes + frame * 4u + 3;
        const uint8_t *alphas = p.FoldedAlpha;
        const uint32_t *at = k.PixelByte;
        // Byte indexes straight from their bytes.
        const uint8_t *texels = tx.Bytes + tex;
        auto index = [&](uint32_t i) {
            return T == TEX_BYTE_INDEX ? texels[texel[i]] : IndexAt<T>(tx, tex + texel[i]);
        };
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t x = index(i);
            if (flags[x] == (WRITE_FRAME | WRITE_ALPHA))
                alpha[at[i]] = alphas[x];
        }
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t index = IndexAt<T>(tx, tex + texel[i]);
        Put<K>(t, bytes, frame + pixel[i], flags[index], colour[index]);
    }
}

// The same where every texel writes its alpha alone.
template <TexelKind T>
void DrawAlphaShape(const Prepared &p, const KeptShape &k, uint32_t tex, uint32_t frame) {
    uint8_t *alpha = p.Memory + frame * 4u + 3;
    const uint8_t *alphas = p.FoldedAlpha, *texels = p.Tex.Bytes + tex;
    const uint32_t *texel = k.Texel, *at = k.PixelByte, *end = texel + k.Count;
    auto index = [&](uint32_t i) {
        return T == TEX_BYTE_INDEX ? texels[texel[i]] : IndexAt<T>(p.Tex, tex + texel[i]);
    };
    // Four at a time, walking the lists (an index would be worked out
    // again for each).
    for (; end - texel >= 4; texel += 4, at += 4) {
        const uint8_t a = alphas[index(0)], b = alphas[index(1)];
        const uint8_t c = alphas[index(2)], e = alphas[index(3)];
        alpha[at[0]] = a, alpha[at[1]] = b, alpha[at[2]] = c, alpha[at[3]] = e;
    }
    for (; texel != end; ++texel, ++at)
        alpha[at[0]] = alphas[index(0)];
}

template <Storage K> auto ShapeLoopOf(TexelKind kind) -> decltype(Prepared::DrawShape) {
    switch (kind) {
    case TEX_BYTE_INDEX:
        return DrawShape<K, TEX_BYTE_INDEX>;
    case TEX_NIBBLE_INDEX:
        return DrawShape<K, TEX_NIBBLE_INDEX>;
    default:
        return DrawShape<K, TEX_WORD_INDEX>;
    }
}

// The set-up's part of the kept shapes' keys; a new number when it changes.
void PrepareShapeState(const DrawSetup &d, Work &w, Prepared &p) {
    if (!p.Folded)
        return;
    p.DrawShape = p.Frame == WORD     ? ShapeLoopOf<WORD>(p.Tex.Kind)
                  : p.Frame == WORD24 ? ShapeLoopOf<WORD24>(p.Tex.Kind)
                                      : ShapeLoopOf<HALF>(p.Tex.Kind);
    if (p.Frame == WORD && p.Test.Keep == 0x00FFFFFFu && p.AllWrite)
        p.DrawShape = p.Tex.Kind == TEX_BYTE_INDEX     ? DrawAlphaShape<TEX_BYTE_INDEX>
                      : p.Tex.Kind == TEX_NIBBLE_INDEX ? DrawAlphaShape<TEX_NIBBLE_INDEX>
                                                       : DrawAlphaShape<TEX_WORD_INDEX>;
    const TextureView &tv = d.Tex;
    const ShapeState now{tv.Entry->Tbw, d.Fbw,       d.Fbmsk,     d.ScanMsk, tv.Wms,  tv.Wmt,
                         tv.Width,      tv.Height,   tv.MinU,     tv.MaxU,   tv.MinV, tv.MaxV,
                         p.Tex.Kind,    p.FrameBits, p.TexLayout, d.Frame};
    if (p.ShapeStateId != 0 && std::memcmp(&now, &p.Shape, sizeof(ShapeState)) == 0)
        return;
    p.Shape = now;
    p.ShapeStateId = ++w.States;
}

// The shape a sprite's hint keeps, while it holds under the prepared set-up.
[[gnu::always_inline]] inline const KeptShape *HintedShape(Work &w, const SpriteRows &s, const Prepared &p) {
    const KeptShape *k = static_cast<const KeptShape *>(s.Hint ? s.Hint->Shape : nullptr);
    if (!k || k->Made != s.Hint->Made || s.Hint->State != p.ShapeStateId)
        return nullptr;
    w.Shapes[k - w.Shapes.get()].LastUse = ++w.ShapeClock;
    return k;
}

// Draws a kept shape at the set-up's bases; false when it may not be drawn there.
[[gnu::always_inline]] inline bool DrawShapeAt(const DrawSetup &d, const SpriteRows &s, const Prepared &p,
                                               const KeptShape &k) {
    if (!k.Apart && !PagesApart(d, s, *p.TexLayout, k.MinX, k.MaxX, k.MinY, k.MaxY))
        return false;
    // Units past the end of the memory wrap: those take the rows' way.
    if (k.MaxTexel >= p.TexUnitsLeft || k.MaxPixel >= p.FrameUnitsLeft)
        return false;
    p.DrawShape(p, k, p.TexUnit, p.FrameUnit);
    return true;
}

// Draws a small indexed sprite whose pixels do not depend on the frame from
// its kept shape; false when it has none that may be drawn where it is.
bool DrawKeptShape(Work &w, const DrawSetup &d, const SpriteRows &s, const Prepared &p) {
    const KeptShape *k = HintedShape(w, s, p);
    if (!k) {
        k = ShapeOf(w, d, s, p);
        if (!k)
            return false;
        if (s.Hint)
            *s.Hint = SpriteHint{k, k->Made, p.ShapeStateId};
    }
    return DrawShapeAt(d, s, p, *k);
}

} // namespace

bool SpriteRunApplies(const DrawSetup &d) {
    // Depth is at most tested, and only 16-bit frames dither.
    const bool texture =
        !d.Tme || (!d.PerPixelLod && (d.Tex.Tfx == 0 || d.Tex.Tfx == 1) && d.Tex.Entry != nullptr);
    return texture && !d.Fge && !d.Date && !d.ZWrite && !(d.Dither && d.Frame->UnitBits == 16);
}

bool DrawHintedSpriteRun(const DrawSetup &d, const SpriteRows &s) {
    Work &w = TheWork();
    const Prepared &p = w.P;
    const GsState &gs = State();
    // The set-up DrawSpriteRun took last (so one SpriteRunApplies let
    // through), unchanged since, under the same colour and depth.
    if (p.At != &d || p.Builds != gs.SetupBuilds || p.Generation != gs.SetupGeneration ||
        p.Colour != s.Colour || p.Test.Zv != std::min(s.Z, d.ZMax) || !p.Folded || p.Test.DepthRead)
        return false;
    const KeptShape *k = HintedShape(w, s, p);
    return k && DrawShapeAt(d, s, p, *k);
}

namespace {

enum RunMode { RUN_DRAW, RUN_HOLD, RUN_JOINED };

// DrawSpriteRun; held, a sprite the smear's draw takes is left undrawn
// (*held set); joined, only the smear's draw draws.
bool SpriteRun(const DrawSetup &d, const SpriteRows &s, RunMode mode, bool *held) {
    const uint32_t n = static_cast<uint32_t>(s.X1 - s.X0);
    if (s.X1 <= s.X0 || s.Y1 < s.Y0 || n > kMaxColumns)
        return false;
    Work &w = TheWork();
    Prepared &p = w.P;
    const GsState &gs = State();
    const uint64_t generation = gs.SetupGeneration;
    // The set-up kept where the last one was, unchanged since, is the same.
    const bool same = p.At == &d && p.Builds == gs.SetupBuilds;
    if (p.Generation != generation || p.Colour != s.Colour || p.Test.Zv != std::min(s.Z, d.ZMax) ||
        (!same && std::memcmp(&p.Key, &d, sizeof(DrawSetup)) != 0)) {
        Prepare(d, s.Colour, s.Z, p);
        PrepareShapeState(d, w, p);
        std::memcpy(static_cast<void *>(&p.Key), &d, sizeof(DrawSetup));
        p.Generation = generation;
    }
    p.At = &d, p.Builds = gs.SetupBuilds;
    if (mode == RUN_JOINED && !SmearSetUp(d, p))
        return false;
    // Depth is only read, from pages the frame does not share.
    if (p.Test.DepthRead) {
        uint32_t f0, f1, z0, z1;
        const uint32_t x0 = static_cast<uint32_t>(s.X0), x1 = static_cast<uint32_t>(s.X1 - 1);
        PageRange(*d.Frame, d.Fbp, d.Fbw, x0, static_cast<uint32_t>(s.Y0), x1, static_cast<uint32_t>(s.Y1),
                  &f0, &f1);
        PageRange(*d.Depth, d.Zbp, d.Fbw, x0, static_cast<uint32_t>(s.Y0), x1, static_cast<uint32_t>(s.Y1),
                  &z0, &z1);
        if (f1 >= LOCAL_MEMORY_PAGES || z1 >= LOCAL_MEMORY_PAGES || !(f1 < z0 || z1 < f0))
            return false;
    }
    if (p.Folded && !p.Test.DepthRead && DrawKeptShape(w, d, s, p))
        return true;
    Columns &c = w.C;
    if (d.Tme) {
        if (!d.Linear && n <= kKeptColumns)
            NearestColumns(w.Kept, d.Tex, *p.TexLayout, s.U, s.dU, n, c);
        else
            FillColumns(d.Tex, *p.TexLayout, d.Linear, s.U, s.dU, n, c, s.Pieces, s.PieceCount), c.Places = 0;
        if (!ReadsOnlyUnwritten(d, s, p.Tex, *p.TexLayout, c, p.FrameBits, p.RowWrap))
            return false;
    }
    if (mode == RUN_JOINED && !Smears(d, p, c))
        return false;
    if (p.Folded) {
        if (p.Frame == WORD)
            IndexedRowsOf<WORD>(p.Tex.Kind, d, s, p, c);
        else if (p.Frame == WORD24)
            IndexedRowsOf<WORD24>(p.Tex.Kind, d, s, p, c);
        else
            IndexedRowsOf<HALF>(p.Tex.Kind, d, s, p, c);
        return true;
    }
    if (p.Copy16) {
        if (p.Tex.Aem)
            Copy16Rows<true>(d, s, p, c);
        else
            Copy16Rows<false>(d, s, p, c);
        return true;
    }
    const uint32_t x0 = static_cast<uint32_t>(s.X0);
    if (p.AlphaCopy && c.Contiguous && InOnePage(p.TexRows, c.First, n) && InOnePage(p.FrameRows, x0, n) &&
        (!p.Test.DepthRead || InOnePage(p.DepthRows, x0, n))) {
        if (p.Test.DepthRead)
            AlphaCopyPageRows<true>(d, s, p, c.First, x0, n);
        else
            AlphaCopyPageRows<false>(d, s, p, c.First, x0, n);
        return true;
    }
    if (p.AlphaFill) {
        AlphaFillRows<false>(d, s, p);
        return true;
    }
    if (p.WordFill) {
        AlphaFillRows<true>(d, s, p);
        return true;
    }
    if (Smears(d, p, c)) {
        if (mode == RUN_HOLD)
            *held = true;
        else
            Smear(d, s, p, c, w.F);
        return true;
    }
    switch (p.Frame) {
    case WORD:
        DrawRows<WORD>(d, s, p, c, w.F);
        break;
    case WORD24:
        DrawRows<WORD24>(d, s, p, c, w.F);
        break;
    default:
        DrawRows<HALF>(d, s, p, c, w.F);
        break;
    }
    return true;
}

} // namespace

bool DrawSpriteRun(const DrawSetup &d, const SpriteRows &s, bool *held) {
    if (held)
        *held = false;
    return SpriteRun(d, s, held ? RUN_HOLD : RUN_DRAW, held);
}

bool DrawJoinedSpriteRun(const DrawSetup &d, const SpriteRows &s) {
    return SpriteRun(d, s, RUN_JOINED, nullptr);
}

} // namespace Host::Gs
