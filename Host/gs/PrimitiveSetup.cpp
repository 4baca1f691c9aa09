// Primitive set-up: the vertex queue that XYZ2/XYZF2 (drawing) and
// XYZ3/XYZF3 (no drawing) fill, and the per-primitive state taken from the
// drawing context that PRIM (or PRMODE) selects.

#include "Host/gs/DrawWorkers.hpp"
#include "Host/gs/GsState.hpp"
#include "Host/gs/Undrawn.hpp"
#include "Host/gs/MipSpans.hpp"
#include "Host/gs/Rasterizer.hpp"
#include "Host/gs/Wide.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

#include <immintrin.h>

namespace Host::Gs {

namespace {

uint32_t DepthMax(uint32_t psm) {
    switch (psm) {
    case PSMZ24:
        return 0xFFFFFF;
    case PSMZ16:
    case PSMZ16S:
        return 0xFFFF;
    default:
        return 0xFFFFFFFF;
    }
}

// The views of a primitive's texture, from TEX0, CLAMP, TEX1 and MIPTBP1/2:
// its levels when it is mip-mapped, or the one.
struct TextureViews {
    bool Chain = false;
    MipChain Mips;
    TextureView One;
};

void PrepareViews(const DrawContext &c, TextureViews &t) {
    t.Chain = PrepareMipChain(c, &t.Mips);
    if (!t.Chain)
        PrepareTexture(c, &t.One);
}

// What of the texture a primitive's pixels use: one view and filter, or the
// levels pixel by pixel; K takes part.
void PickTexture(const TextureViews &t, DrawSetup &d) {
    d.Tex = TextureView{};
    d.PerPixelLod = false;
    d.Linear = false;
    d.Mips = nullptr;
    if (!d.Tme)
        return;
    if (t.Chain) {
        d.Tex = t.Mips.Level[0];
        uint32_t level = 0, weight = 0;
        PickMipLevels(t.Mips, d.Tex.K, &level, &weight);
        if (d.Tex.Lcm && !d.Fst && weight == 0) {
            // One level for the whole primitive: its own view, one filter.
            d.Linear = d.Tex.K <= 0.0f ? d.Tex.MagLinear : t.Mips.MinMode >= 4;
            d.Tex = t.Mips.Level[level];
        } else {
            d.Mips = &t.Mips;
            d.PerPixelLod = true;
        }
        return;
    }
    d.Tex = t.One;
    if (d.Tex.MagLinear == d.Tex.MinLinear) {
        d.Linear = d.Tex.MagLinear;
    } else if (d.Tex.Lcm || d.Fst) {
        d.Linear = d.Tex.K <= 0.0f ? d.Tex.MagLinear : d.Tex.MinLinear;
    } else {
        d.PerPixelLod = true;
    }
}

// PickTexture, and the size of the view picked.
void ChooseTexture(const TextureViews &t, DrawSetup &d) {
    PickTexture(t, d);
    d.TexSize = _mm_set_pd(double(d.Tex.Height), double(d.Tex.Width));
}

// TEX1's K changed alone: the views take it and the choice is made again.
void TakeLodConstant(const DrawContext &c, TextureViews &t, DrawSetup &d) {
    const float k = LodConstant(c.Tex1);
    for (TextureView &v : t.Mips.Level)
        v.K = k;
    t.One.K = k;
    ChooseTexture(t, d);
}

void Setup(const GsState &s, DrawSetup &d, TextureViews &t) {
    uint32_t attributes = static_cast<uint32_t>(s.PrModeCont ? s.Prim : s.PrMode);
    d.Iip = Bits(attributes, 3, 1), d.Tme = Bits(attributes, 4, 1), d.Fge = Bits(attributes, 5, 1);
    d.Abe = Bits(attributes, 6, 1), d.Fst = Bits(attributes, 8, 1);
    d.Ctxt = Bits(attributes, 9, 1);
    const DrawContext &c = s.Context[d.Ctxt];
    d.FramePsm = Bits(c.Frame, 24, 6);
    // Only colour and depth formats can be drawn into; others draw as 32-bit.
    if (!IsDrawablePsm(d.FramePsm))
        d.FramePsm = PSMCT32;
    d.Frame = &LayoutOf(d.FramePsm);
    d.Fbp = Bits(c.Frame, 0, 9) * 32;
    d.Fbw = Bits(c.Frame, 16, 6);
    d.Fbmsk = Bits(c.Frame, 32, 32);
    d.ZPsm = Bits(c.Zbuf, 24, 4) | 0x30;
    if (!IsDrawablePsm(d.ZPsm))
        d.ZPsm = PSMZ32;
    d.Depth = &LayoutOf(d.ZPsm);
    d.Zbp = Bits(c.Zbuf, 0, 9) * 32;
    d.ZMax = DepthMax(d.ZPsm);
    d.ZWrite = !Bits(c.Zbuf, 32, 1);
    d.OfX = static_cast<int32_t>(Bits(c.XyOffset, 0, 16));
    d.OfY = static_cast<int32_t>(Bits(c.XyOffset, 32, 16));
    d.ScX0 = static_cast<int32_t>(Bits(c.Scissor, 0, 11));
    d.ScX1 = static_cast<int32_t>(Bits(c.Scissor, 16, 11));
    // A worker draws the rows of its band.
    d.ScY0 = std::max(static_cast<int32_t>(Bits(c.Scissor, 32, 11)), tBandY0);
    d.ScY1 = std::min(static_cast<int32_t>(Bits(c.Scissor, 48, 11)), tBandY1);
    d.ColumnLo = _mm_set1_pd(double(d.ScX0)), d.ColumnHi = _mm_set1_pd(double(d.ScX1) + 1.0);
    d.Ate = Bits(c.Test, 0, 1), d.Atst = Bits(c.Test, 1, 3), d.Aref = Bits(c.Test, 4, 8);
    d.Afail = Bits(c.Test, 12, 2), d.Date = Bits(c.Test, 14, 1), d.Datm = Bits(c.Test, 15, 1);
    d.Zte = Bits(c.Test, 16, 1), d.Ztst = Bits(c.Test, 17, 2);
    d.BlendA = Bits(c.Alpha, 0, 2), d.BlendB = Bits(c.Alpha, 2, 2), d.BlendC = Bits(c.Alpha, 4, 2);
    d.BlendD = Bits(c.Alpha, 6, 2), d.Fix = Bits(c.Alpha, 32, 8);
    d.Pabe = s.Pabe, d.ColClamp = s.ColClamp, d.Fba = Bits(c.Fba, 0, 1), d.Dither = s.Dthe;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            d.Dimx[y][x] = static_cast<int32_t>(Bits(s.Dimx, y * 16 + x * 4, 3) << 29) >> 29;
    d.ScanMsk = static_cast<uint32_t>(s.ScanMsk);
    d.FogR = Bits(s.FogCol, 0, 8), d.FogG = Bits(s.FogCol, 8, 8), d.FogB = Bits(s.FogCol, 16, 8);
    d.StqDepth = d.Tme && !d.Fst && !d.Fge && (d.Zte || d.ZWrite);
    if (d.Tme)
        PrepareViews(c, t);
    ChooseTexture(t, d);
}

// The set-ups of the last primitives of a few kinds (attributes), each kept
// while nothing it reads changes: strips and meshes draw many primitives
// under one state, and a second pass in the other context goes between.
struct CachedSetup {
    DrawSetup D;
    TextureViews Views;
    uint64_t Generation = ~0ull, Attributes = ~0ull, Lod = ~0ull, Use = 0;
    // The keys of the texture cache entries the views point at: a set-up
    // worked out since for another kind may have made them other textures.
    uint64_t Keys[kMaxMipLevel + 1][3] = {};
    // TheTextureCounts().EntriesChanged when the views were last found to be the keys'.
    uint64_t EntriesSeen = ~0ull;
    // The context's TEX1 the views' K came from.
    uint64_t Tex1 = ~0ull;
    MipDetail::ChoiceSetups Choices;

    template <class F> void ForEachView(F f) {
        if (!D.Tme)
            return;
        if (!Views.Chain) {
            f(Views.One, Keys[0]);
            return;
        }
        for (uint32_t level = 0; level <= Views.Mips.MaxLevel; ++level)
            f(Views.Mips.Level[level], Keys[level]);
    }
    bool Fits(const GsState &s, uint64_t attributes) const {
        return Generation == s.SetupGeneration && Attributes == attributes;
    }
    bool SameTextures() {
        if (EntriesSeen == TheTextureCounts().EntriesChanged)
            return true;
        bool same = true;
        ForEachView([&](const TextureView &v, const uint64_t *key) {
            same = same && v.Entry->Valid && std::memcmp(v.Entry->Key, key, sizeof(v.Entry->Key)) == 0;
        });
        if (same)
            EntriesSeen = TheTextureCounts().EntriesChanged;
        return same;
    }
};

constexpr int kCachedSetups = 4;

// A drawing thread's kept set-ups (PerThread.hpp).
struct KeptSetups {
    CachedSetup Cached[kCachedSetups];
    CachedSetup *Last = nullptr; // the set-up of the last primitive
    uint64_t Clock = 0;
    KeptSetups() {
        MipDetail::KeptSetups &k = MipDetail::TheKeptSetups();
        k.At = reinterpret_cast<uintptr_t>(Cached);
        k.Size = sizeof(Cached);
    }
};

[[gnu::always_inline]] inline KeptSetups &Kept() {
    return Mine<struct SetupsTag, KeptSetups>::Get();
}

// The set-up of another kind of primitive than the last, or of one under
// changed registers. The context's TEX1 is part of what a kept set-up is
// found by: a model's strips take turns with two K values, and each finds
// its own kept rather than bringing one set-up up to date strip by strip.
[[gnu::noinline]] const DrawSetup &OtherSetup(const GsState &s, uint64_t attributes) {
    KeptSetups &kept = Kept();
    CachedSetup *const cached = kept.Cached;
    CachedSetup *&last = kept.Last;
    const uint64_t tex1 = s.Context[Bits(attributes, 9, 1)].Tex1;
    CachedSetup *c = last && last->Fits(s, attributes) && last->Tex1 == tex1 ? last : nullptr;
    // One kept under another K: the same views, which only need K.
    CachedSetup *other = nullptr;
    for (int i = 0; i < kCachedSetups && !c; ++i) {
        CachedSetup &e = cached[i];
        if (e.Fits(s, attributes) && e.SameTextures()) {
            if (e.Tex1 == tex1)
                c = &e;
            else if (!other || e.Use > other->Use)
                other = &e;
        }
    }
    if (!c) {
        // Held triangles are drawn under the set-up they were held with.
        DrawHeldSpans(true);
        c = cached;
        for (int i = 1; i < kCachedSetups; ++i)
            if (c == other || (&cached[i] != other && cached[i].Use < c->Use))
                c = &cached[i];
        if (other) {
            // Its views are copied and take this K, as a fresh set-up's would.
            c->D = other->D;
            c->Views = other->Views;
            std::memcpy(c->Keys, other->Keys, sizeof(c->Keys));
            c->EntriesSeen = other->EntriesSeen;
            if (c->D.Tme)
                TakeLodConstant(s.Context[c->D.Ctxt], c->Views, c->D);
        } else {
            c->D = DrawSetup{};
            Setup(s, c->D, c->Views);
            c->ForEachView([](const TextureView &v, uint64_t *key) {
                std::memcpy(key, v.Entry->Key, sizeof(v.Entry->Key));
            });
            c->EntriesSeen = TheTextureCounts().EntriesChanged;
        }
        c->Generation = s.SetupGeneration;
        c->Attributes = attributes;
        c->Tex1 = tex1;
        c->Choices.Made = 0;
        MipDetail::TheKeptSetups().Made += 1;
        State().SetupBuilds += 1;
    }
    // Only K changed, and this set-up is the one kept for it (or the other
    // context's K changed): it stays as it is.
    c->Lod = s.LodGeneration;
    c->Use = ++kept.Clock;
    last = c;
    return c->D;
}

} // namespace

MipDetail::ChoiceSetups *MipDetail::ChoiceSetupsOf(const DrawSetup &d) {
    CachedSetup *const cached = Kept().Cached;
    const auto at = reinterpret_cast<uintptr_t>(&d) - reinterpret_cast<uintptr_t>(cached);
    if (at >= sizeof(CachedSetup) * kCachedSetups)
        return nullptr;
    CachedSetup &c = cached[at / sizeof(CachedSetup)];
    return &c.D == &d ? &c.Choices : nullptr;
}

namespace {

const DrawSetup &CurrentSetup(const GsState &s) {
    const uint64_t attributes = (s.PrModeCont ? s.Prim : s.PrMode) & 0x7F8;
    // No texture is looked up between two primitives of the same kind.
    KeptSetups &kept = Kept();
    CachedSetup *const last = kept.Last;
    if (last && last->Fits(s, attributes) && last->Lod == s.LodGeneration) {
        last->Use = ++kept.Clock;
        return last->D;
    }
    return OtherSetup(s, attributes);
}

} // namespace

namespace {

// The vertices each primitive type needs; 0 for the reserved type.
constexpr uint8_t kNeeded[8] = {1, 2, 2, 3, 3, 3, 2, 0};

} // namespace

namespace {

// What the registers give a vertex, and the primitive it joins.
struct VertexRegisters {
    uint64_t Rgbaq, St;
    uint32_t U, V, Type;
};

VertexRegisters RegistersOf(const GsState &s) {
    return VertexRegisters{s.Rgbaq, s.St, Bits(s.Uv, 0, 14), Bits(s.Uv, 16, 14), Bits(s.Prim, 0, 3)};
}

// A vertex at (x, y, z) with fog f and what the registers give it.
[[gnu::always_inline]] inline void PlaceVertex(Vertex &v, const VertexRegisters &r, uint32_t x, uint32_t y,
                                               uint32_t z, uint32_t f) {
    v.X = x;
    v.Y = y;
    v.Z = z;
    // R, G, B, A in one store: the rasteriser reads them as one word, which
    // four byte stores would hold up.
    static_assert(offsetof(Vertex, A) == offsetof(Vertex, R) + 3);
    const uint32_t rgba = Bits(r.Rgbaq, 0, 32);
    std::memcpy(&v.R, &rgba, 4);
    v.F = static_cast<uint8_t>(f);
    // S and T in one store too (ST holds S low, T high): the rasteriser
    // reads them as one.
    static_assert(offsetof(Vertex, T) == offsetof(Vertex, S) + 4);
    std::memcpy(&v.S, &r.St, 8);
    const uint32_t qBits = Bits(r.Rgbaq, 32, 32);
    std::memcpy(&v.Q, &qBits, 4);
    v.U = r.U;
    v.V = r.V;
}

// The vertex joins the queue; `setup` gives the set-up of a primitive to draw.
template <class SetupOf>
[[gnu::always_inline]] inline void QueueVertex(GsState &s, const VertexRegisters &r, uint32_t x, uint32_t y,
                                               uint32_t z, uint32_t f, bool draw, SetupOf &&setup) {
    // Below the count a primitive needs: a slot is always free. Built in
    // place: a copy of a vertex just stored field by field waits for the
    // stores.
    PlaceVertex(s.Queue[s.Order[s.QueueCount]], r, x, y, z, f);
    const uint32_t type = r.Type;
    Vertex *q = s.Queue;
    uint8_t *o = s.Order;
    const uint32_t needed = kNeeded[type];
    if (needed == 0) {
        s.QueueCount = 0;
        return;
    }
    if (++s.QueueCount < needed)
        return;
    if (draw) {
        const DrawSetup &d = setup();
        switch (type) {
        case PRIM_TRIANGLE:
        case PRIM_TRISTRIP:
        case PRIM_TRIFAN:
            DrawTriangle(d, q[o[0]], q[o[1]], q[o[2]]);
            break;
        case PRIM_POINT:
            DrawHeldSpans();
            DrawPoint(d, q[o[0]]);
            break;
        case PRIM_SPRITE:
            DrawSprite(d, q[o[0]], q[o[1]]); // draws the held spans first
            break;
        default:
            DrawHeldSpans();
            DrawLine(d, q[o[0]], q[o[1]]);
            break;
        }
    }
    // What the next vertex joins.
    switch (type) {
    case PRIM_LINESTRIP:
        std::swap(o[0], o[1]);
        s.QueueCount = 1;
        break;
    case PRIM_TRISTRIP: {
        const uint8_t oldest = o[0];
        o[0] = o[1], o[1] = o[2], o[2] = oldest;
        s.QueueCount = 2;
        break;
    }
    case PRIM_TRIFAN:
        std::swap(o[1], o[2]);
        s.QueueCount = 2;
        break;
    default:
        s.QueueCount = 0;
        break;
    }
}

} // namespace

void AddVertex(GsState &s, uint32_t x, uint32_t y, uint32_t z, uint32_t f, bool draw) {
    // Without pixels no primitive is set up: what the vertex may draw is
    // left undrawn.
    if (__builtin_expect(!SetsUp(), 0)) {
        NoteVertex(s, x, y, draw);
        return;
    }
    QueueVertex(s, RegistersOf(s), x, y, z, f, draw, [&]() -> const DrawSetup & { return CurrentSetup(s); });
}

namespace {

// The most vertices of a packet whose triangles are worked out together.
constexpr size_t kBatchVertices = 64;

// A quadword of two loops side by side.
__attribute__((target("avx2"), always_inline)) inline __m256i TwoLoops(const uint8_t *at) {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(at))),
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + 48)), 1);
}

// Two loops' taken values from their ST, (X, Y) and Z lanes (two loops in
// each register) after the offset and scale (two corners' offsets, Z's
// lanes none); Z (24 bits) converts alike as a signed word.
__attribute__((target("avx2"), always_inline)) inline void
TakeLoops(TakenCorner *t, __m256i st, __m256i xyz, __m256i offsets, __m256i order, __m256d scale) {
    // (X, Y) of both, then Z of the first, the second, the second, the first.
    const __m256i lanes = _mm256_sub_epi32(_mm256_permutevar8x32_epi32(xyz, order), offsets);
    const __m256d xy = _mm256_cvtepi32_pd(_mm256_castsi256_si128(lanes));
    _mm_store_pd(&t[0].X, _mm256_castpd256_pd128(xy));
    _mm_store_pd(&t[1].X, _mm256_extractf128_pd(xy, 1));
    const __m256d z = _mm256_cvtepi32_pd(_mm256_extracti128_si256(lanes, 1));
    const __m256d stq0 =
                      _mm256_mul_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(_mm256_castsi256_ps(st))), scale),
                  stq1 = _mm256_mul_pd(_mm256_cvtps_pd(_mm_castsi128_ps(_mm256_extracti128_si256(st, 1))),
                                       scale);
    _mm256_store_pd(t[0].Stqz, _mm256_blend_pd(stq0, z, 8));
    _mm256_store_pd(t[1].Stqz, _mm256_blend_pd(stq1, _mm256_permute_pd(z, 5), 8));
}

// The vertices of loops as the strips' place() makes them, their values as
// the triangles' set-up takes them (offset and scale: the set-up's OfX, OfY
// and TexSize, (1, 1) after) and their X and Y, two loops in each 256-bit
// register (a call of its own: AVX2 throughout).
__attribute__((target("avx2"))) void PlaceLoopsWide(TakenCorner *v, int32_t *xs, int32_t *ys,
                                                    const uint8_t *data, size_t loops, uint64_t uv,
                                                    uint64_t offsets, const double *scales) {
    const __m256i offset =
        _mm256_setr_epi64x(static_cast<long long>(offsets), static_cast<long long>(offsets), 0, 0);
    const __m256i order = _mm256_setr_epi32(0, 1, 4, 5, 2, 6, 6, 2);
    // X of both loops, then Y of both.
    const __m256i columnsRows = _mm256_setr_epi32(0, 4, 1, 5, 0, 0, 0, 0);
    const __m256d scale = _mm256_loadu_pd(scales);
    const __m256i xyLanes = _mm256_setr_epi32(0xFFFF, 0xFFFF, 0, 0, 0xFFFF, 0xFFFF, 0, 0),
                  zLane = _mm256_setr_epi32(0, 0, 0xFFFFFF, 0, 0, 0, 0xFFFFFF, 0),
                  fLane = _mm256_setr_epi32(0xFF, 0, 0, 0, 0xFF, 0, 0, 0), bytes = _mm256_set1_epi32(0xFF);
    auto word = [&](const uint8_t *at) {
        uint32_t w;
        std::memcpy(&w, at, 4);
        return static_cast<int32_t>(w & 0xFFFF);
    };
    size_t k = 0;
    for (; k + 2 <= loops; k += 2, data += 96) {
        const __m256i st = TwoLoops(data), rgbaq = TwoLoops(data + 16), xyzf = TwoLoops(data + 32);
        const __m256i words = _mm256_and_si256(rgbaq, bytes), halves = _mm256_packs_epi32(words, words);
        const __m256i rgba = _mm256_packus_epi16(halves, halves);
        const __m256i shifted = _mm256_srli_epi32(xyzf, 4);
        const __m256i xy = _mm256_and_si256(xyzf, xyLanes), z = _mm256_and_si256(shifted, zLane);
        const __m256i first = _mm256_or_si256(_mm256_or_si256(xy, z), _mm256_slli_si256(rgba, 12));
        const __m256i second = _mm256_or_si256(_mm256_slli_si256(st, 4),
                                               _mm256_and_si256(_mm256_srli_si256(shifted, 12), fLane));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(&v[k].V.X), _mm256_castsi256_si128(first));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(&v[k].V.F), _mm256_castsi256_si128(second));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(&v[k + 1].V.X), _mm256_extracti128_si256(first, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(&v[k + 1].V.F), _mm256_extracti128_si256(second, 1));
        std::memcpy(&v[k].V.U, &uv, 8);
        std::memcpy(&v[k + 1].V.U, &uv, 8);
        const __m128i both = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(xy, columnsRows));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(xs + k), both);
        _mm_storeh_pd(reinterpret_cast<double *>(ys + k), _mm_castsi128_pd(both));
        TakeLoops(v + k, st, _mm256_or_si256(xy, z), offset, order, scale);
    }
    if (k < loops) {
        const __m128i st = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data));
        const __m128i rgba = PackedRgba4(_mm_loadu_si128(reinterpret_cast<const __m128i *>(data + 16)));
        const __m128i xyzf = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + 32));
        const __m128i shifted = _mm_srli_epi32(xyzf, 4);
        const __m128i xy = _mm_and_si128(xyzf, _mm256_castsi256_si128(xyLanes)),
                      z = _mm_and_si128(shifted, _mm256_castsi256_si128(zLane));
        const __m128i first = _mm_or_si128(_mm_or_si128(xy, z), _mm_slli_si128(rgba, 12));
        const __m128i second = _mm_or_si128(
            _mm_slli_si128(st, 4), _mm_and_si128(_mm_srli_si128(shifted, 12), _mm256_castsi256_si128(fLane)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(&v[k].V.X), first);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(&v[k].V.F), second);
        std::memcpy(&v[k].V.U, &uv, 8);
        xs[k] = word(data + 32), ys[k] = word(data + 36);
        // Into the slot after it too, which the odd count leaves free.
        TakeLoops(v + k, _mm256_zextsi128_si256(st), _mm256_zextsi128_si256(_mm_or_si128(xy, z)), offset,
                  order, scale);
    }
}

// The last strip (not a fan) drawn by the copy for AVX2 processors, and
// where its triangles' spans went, while they may lie held as they left
// them: the next strip of the same corners but for S and T, under a set-up
// of the same geometry, writes those alone (DrawStripRows).
struct HeldStrip {
    // HeldWrites() after it: any other held triangle since writes spans.
    uint64_t Writes = ~0ull;
    size_t Loops = 0;
    HeldGeometry Geometry;
    uint64_t Draw = 0, Empty = 0; // its triangles drawn, and those with no row or column inside
    HeldRows Rows[kBatchVertices];
    // Each vertex's X, Y, Z and colour, and F, S, T and Q (S and T not
    // compared), as placed; its triangles' bounds.
    struct Key {
        __m128i Xyzc, Fstq;
    } Keys[kBatchVertices];
    TakenBounds Bounds[kBatchVertices];
};
[[gnu::always_inline]] inline HeldStrip &TheHeldStrip() {
    return Mine<struct HeldStripTag, HeldStrip>::Get();
}

// Whether the spans of the triangles in `draw` (a bit each) followed one
// another, none drawn before the last's end: else the later ones took the
// place of others.
bool HeldTogether(const HeldRows *rows, uint64_t draw) {
    const Span *next = nullptr;
    for (; draw != 0; draw &= draw - 1) {
        const HeldRows &r = rows[__builtin_ctzll(draw)];
        if (!r.From || (next && r.From != next))
            return false;
        next = r.To;
    }
    return true;
}

// A packet's strip from its first vertex: the vertices placed in a copy of
// their own, the rows inside the scissor of all triangles worked out eight
// at a time, then the triangles drawn. The queue's slots are left as vertex
// by vertex would leave them.
template <bool kWide, class Place, class SetupOf>
[[gnu::always_inline]] inline void BatchedTriangles(GsState &s, const uint8_t *data, size_t loops,
                                                    Place &place, SetupOf &setup, uint64_t uv) {
    typedef int32_t Lanes __attribute__((vector_size(32)));
    struct Batch {
        // With their values as the triangles' set-up takes them in the copy
        // for AVX2 processors.
        std::conditional_t<kWide, TakenCorner, Vertex> V[kBatchVertices];
        // Room past the last for the eight lanes of the last triangles.
        int32_t X[kWide ? kBatchVertices + 8 : 1], Y[kBatchVertices + 8];
        // Each triangle's first and last row, side by side: one load; in the
        // copy for AVX2 processors its bounds, its columns with them.
        int32_t Rows[kWide ? 1 : 2 * (kBatchVertices + 8)];
        TakenBounds Bounds[kWide ? kBatchVertices + 8 : 1];
    } b;
    // Strips drawn by the copy for AVX2 processors are compared with the
    // last one (HeldStrip).
    constexpr bool kAgain = kWide;
    HeldStrip &last = TheHeldStrip();
    const size_t triangles = loops - 2;
    auto drawn = [&](size_t t) {
        uint32_t w3;
        std::memcpy(&w3, data + (t + 2) * 48 + 44, 4);
        return !((w3 >> 15) & 1);
    };
    size_t t = 0;
    while (t < triangles && !drawn(t))
        ++t;
    // The vertices by number, whichever copy.
    auto vertex = [&](size_t k) -> Vertex & {
        if constexpr (kWide)
            return b.V[k].V;
        else
            return b.V[k];
    };
    if constexpr (kWide) {
        // The set-up's offset and scale, or any where no triangle is drawn.
        uint64_t offset = 0;
        double scale[4] = {1.0, 1.0, 1.0, 1.0};
        if (t < triangles) {
            const DrawSetup &ds = setup();
            static_assert(offsetof(DrawSetup, OfY) == offsetof(DrawSetup, OfX) + 4);
            std::memcpy(&offset, &ds.OfX, 8);
            std::memcpy(scale, &ds.TexSize, 16);
        }
        PlaceLoopsWide(b.V, b.X, b.Y, data, loops, uv, offset, scale);
    } else {
        for (size_t k = 0; k < loops; ++k) {
            place(b.V[k], data + k * 48);
            uint32_t y;
            std::memcpy(&y, data + k * 48 + 36, 4);
            b.Y[k] = static_cast<int32_t>(y & 0xFFFF);
        }
    }
    const Lanes none = {};
    std::memcpy(&b.Y[loops], &none, sizeof(none));
    if constexpr (kWide)
        std::memcpy(&b.X[loops], &none, sizeof(none));
    if (t < triangles) {
        const DrawSetup &ds = setup();
        // The triangles to draw, a bit each, and whether the strip's spans
        // may lie held as the last strip left them: of STQ and depth only
        // (the others' rows work their S and T out otherwise), of the same
        // corners but S and T, drawn alike (its bounds are the last's too).
        uint64_t draw = 0;
        bool again = false;
        // The vertices' words as HeldStrip keeps them.
        auto key = [&](size_t k) {
            const Vertex &v = vertex(k);
            return HeldStrip::Key{_mm_loadu_si128(reinterpret_cast<const __m128i *>(&v.X)),
                                  _mm_loadu_si128(reinterpret_cast<const __m128i *>(&v.F))};
        };
        if constexpr (kAgain) {
            for (size_t k = t; k < triangles; ++k)
                draw |= uint64_t(drawn(k)) << k;
            again = ds.StqDepth && last.Writes == HeldWrites() && last.Loops == loops && last.Draw == draw &&
                    last.Geometry == HeldGeometry(ds);
            if (again) {
                // X, Y, Z and the colour; F and Q (not S and T): the bits
                // that differ, gathered over the vertices (the first alone
                // tells most other strips apart).
                const __m128i fq = _mm_setr_epi32(-1, 0, 0, -1);
                auto differs = [&](size_t k) {
                    const HeldStrip::Key mine = key(k), &theirs = last.Keys[k];
                    return _mm_or_si128(_mm_xor_si128(mine.Xyzc, theirs.Xyzc),
                                        _mm_and_si128(_mm_xor_si128(mine.Fstq, theirs.Fstq), fq));
                };
                auto alike = [](__m128i bits) {
                    return _mm_movemask_epi8(_mm_cmpeq_epi8(bits, _mm_setzero_si128())) == 0xFFFF;
                };
                again = alike(differs(0));
                if (again) {
                    __m128i differ = _mm_setzero_si128();
                    for (size_t k = 1; k < loops; ++k)
                        differ = _mm_or_si128(differ, differs(k));
                    again = alike(differ);
                }
            }
        }
        // Triangles with no row or no column inside, a bit each.
        uint64_t empty = 0;
        if constexpr (kAgain) {
            if (again)
                empty = last.Empty;
        }
        if (!again) {
            // RowsInside, lane by lane (the heights fit in 32 bits); in the copy
            // for AVX2 processors the columns the corners span inside the
            // scissor too, as the triangles' set-up would find them.
            const Lanes ofY = none + ds.OfY, scY0 = none + ds.ScY0, scY1 = none + ds.ScY1;
            const Lanes ofX = none + ds.OfX, scX0 = none + ds.ScX0, scX1 = none + ds.ScX1;
            // The rows (or columns) each lane's three corners span inside the
            // scissor: from the least corner to the greatest, as the set-up rounds them.
            // Its 256-bit arguments pass only within this template, built one way:
            // the other ABI clang warns of is never met. Passed by reference or
            // as words, g++ builds the lanes worse.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wpsabi"
#endif
            auto inside = [&](const int32_t *at, Lanes of, Lanes sc0, Lanes sc1, Lanes &first, Lanes &last) {
                Lanes v0, v1, v2;
                std::memcpy(&v0, at, sizeof(v0));
                std::memcpy(&v1, at + 1, sizeof(v1));
                std::memcpy(&v2, at + 2, sizeof(v2));
                const Lanes low01 = v0 < v1 ? v0 : v1, high01 = v0 < v1 ? v1 : v0;
                const Lanes least = low01 < v2 ? low01 : v2, most = high01 < v2 ? v2 : high01;
                const Lanes l = (least - of + 15) >> 4, r = ((most - of + 15) >> 4) - 1;
                first = l < sc0 ? sc0 : l, last = r < sc1 ? r : sc1;
            };
            for (size_t at = 0; at < triangles; at += 8) {
                Lanes first, last;
                inside(&b.Y[at], ofY, scY0, scY1, first, last);
                const Lanes low4 = __builtin_shufflevector(first, last, 0, 8, 1, 9, 2, 10, 3, 11),
                            high4 = __builtin_shufflevector(first, last, 4, 12, 5, 13, 6, 14, 7, 15);
                if constexpr (kWide) {
                    Lanes left, right;
                    inside(&b.X[at], ofX, scX0, scX1, left, right);
                    // The lanes' bits gathered by halves (this template is built for the
                    // baseline: no mask instruction).
                    const Lanes bits = ((first > last) | (left > right)) & Lanes{1, 2, 4, 8, 16, 32, 64, 128};
                    const Lanes four = bits | __builtin_shufflevector(bits, bits, 4, 5, 6, 7, 0, 1, 2, 3);
                    const Lanes two = four | __builtin_shufflevector(four, four, 2, 3, 0, 1, 2, 3, 0, 1);
                    const Lanes one = two | __builtin_shufflevector(two, two, 1, 0, 1, 0, 1, 0, 1, 0);
                    empty |= uint64_t(static_cast<uint32_t>(one[0])) << at;
                    // Four words a triangle: first, last, left, right.
                    typedef long long Pairs __attribute__((vector_size(32)));
                    const Lanes lowLr = __builtin_shufflevector(left, right, 0, 8, 1, 9, 2, 10, 3, 11),
                                highLr = __builtin_shufflevector(left, right, 4, 12, 5, 13, 6, 14, 7, 15);
                    const Pairs rl = reinterpret_cast<Pairs>(low4), rh = reinterpret_cast<Pairs>(high4);
                    const Pairs cl = reinterpret_cast<Pairs>(lowLr), ch = reinterpret_cast<Pairs>(highLr);
                    const Pairs q0 = __builtin_shufflevector(rl, cl, 0, 4, 1, 5),
                                q1 = __builtin_shufflevector(rl, cl, 2, 6, 3, 7),
                                q2 = __builtin_shufflevector(rh, ch, 0, 4, 1, 5),
                                q3 = __builtin_shufflevector(rh, ch, 2, 6, 3, 7);
                    static_assert(sizeof(TakenBounds) == 16);
                    std::memcpy(&b.Bounds[at], &q0, sizeof(q0));
                    std::memcpy(&b.Bounds[at + 2], &q1, sizeof(q1));
                    std::memcpy(&b.Bounds[at + 4], &q2, sizeof(q2));
                    std::memcpy(&b.Bounds[at + 6], &q3, sizeof(q3));
                } else {
                    std::memcpy(&b.Rows[2 * at], &low4, sizeof(low4));
                    std::memcpy(&b.Rows[2 * at + 8], &high4, sizeof(high4));
                }
            }
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
        }
        uint64_t culled = 0;
        const uint64_t writes = kAgain ? HeldWrites() : 0;
        if (again) {
            if constexpr (kAgain) {
                culled = static_cast<uint64_t>(__builtin_popcountll(draw & empty));
                DrawStripRows(ds, b.V, last.Bounds, draw & ~empty, last.Rows);
            }
        } else {
            for (; t < triangles; ++t) {
                if (!drawn(t))
                    continue;
                const auto &v0 = b.V[t];
                if constexpr (kWide) {
                    if ((empty >> t) & 1)
                        culled += 1;
                    else
                        last.Rows[t] = DrawTakenTriangleRows(ds, v0, b.V[t + 1], b.V[t + 2], b.Bounds[t]);
                } else {
                    int64_t pair;
                    std::memcpy(&pair, &b.Rows[2 * t], 8);
                    const TriangleRowRange rows = {static_cast<int32_t>(pair), pair >> 32};
                    if (rows.First > rows.Last)
                        culled += 1;
                    else
                        DrawTriangleRowsNarrow(ds, v0, b.V[t + 1], b.V[t + 2], rows);
                }
            }
        }
        if constexpr (kAgain) {
            // Whether the triangles' spans went one after another.
            const bool together = HeldTogether(last.Rows, draw & ~empty);
            // A strip that held nothing leaves nothing to draw again; one
            // drawn again leaves the last one's vertices and bounds as they
            // are, the same but for S and T.
            last.Writes = together && HeldWrites() != writes ? HeldWrites() : ~0ull;
            if (!again && last.Writes != ~0ull) {
                last.Loops = loops, last.Geometry = HeldGeometry(ds), last.Draw = draw, last.Empty = empty;
                for (size_t k = 0; k < loops; ++k)
                    last.Keys[k] = key(k);
                std::memcpy(last.Bounds, b.Bounds, triangles * sizeof(TakenBounds));
            }
        }
        s.Primitives += culled;
    }
    // The slots as the vertices one by one leave them (padding too): a
    // strip's turn by one for each triangle.
    static constexpr uint8_t kTurns[3][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}};
    uint8_t *const order = s.Order;
    const uint8_t o[3] = {order[0], order[1], order[2]}, *turn = kTurns[triangles % 3];
    const uint8_t o0 = o[turn[0]], o1 = o[turn[1]], o2 = o[turn[2]];
    std::memcpy(&s.Queue[o0], &vertex(loops - 2), sizeof(Vertex));
    std::memcpy(&s.Queue[o1], &vertex(loops - 1), sizeof(Vertex));
    std::memcpy(&s.Queue[o2], &vertex(loops - 3), sizeof(Vertex));
    order[0] = o0, order[1] = o1, order[2] = o2;
}

template <bool kWide>
[[gnu::always_inline]] inline void StripVerticesOf(GsState &s, const uint8_t *data, size_t loops) {
    // Vertex data changes nothing a set-up reads: one look-up for the loops.
    const DrawSetup *d = nullptr;
    auto setup = [&]() -> const DrawSetup & {
        if (!d)
            d = &CurrentSetup(s);
        return *d;
    };
    // The registers as each loop leaves them, stored after the last.
    VertexRegisters r = RegistersOf(s);
    // A loop's ST and RGBAQ into the registers; its XYZF2 words left in w.
    auto take = [&](const uint8_t *at, uint32_t *w) {
        std::memcpy(w, at, 16);
        r.St = uint64_t(w[0]) | uint64_t(w[1]) << 32;
        const uint32_t q = w[2];
        std::memcpy(w, at + 16, 16);
        r.Rgbaq = PackedRgba(w) | uint64_t(q) << 32;
        std::memcpy(w, at + 32, 16);
    };
    if ((r.Type == PRIM_TRISTRIP || r.Type == PRIM_TRIFAN) && s.QueueCount < 3) {
        // Strips, the most of what comes this way, and fans (the clipped
        // triangles): the queue as QueueVertex leaves it, its count and
        // order kept here until the last loop. A strip from its first vertex
        // is placed whole (BatchedTriangles); fans, of three or four
        // vertices mostly, cost less vertex by vertex.
        Vertex *queue = s.Queue;
        uint32_t count = s.QueueCount;
        // A vertex in three stores, as PlaceVertex fills it: X, Y, Z and the
        // colour; F (the padding after it zero), S, T and the Q of ST; U, V.
        static_assert(offsetof(Vertex, Y) == 4 && offsetof(Vertex, Z) == 8 && offsetof(Vertex, R) == 12 &&
                      offsetof(Vertex, F) == 16 && offsetof(Vertex, S) == 20 && offsetof(Vertex, T) == 24 &&
                      offsetof(Vertex, Q) == 28 && offsetof(Vertex, U) == 32 && offsetof(Vertex, V) == 36);
        const __m128i xyLanes = _mm_setr_epi32(0xFFFF, 0xFFFF, 0, 0),
                      zLane = _mm_setr_epi32(0, 0, 0xFFFFFF, 0), fLane = _mm_setr_epi32(0xFF, 0, 0, 0);
        const uint64_t uv = uint64_t(r.U) | uint64_t(r.V) << 32;
        auto place = [&](Vertex &v, const uint8_t *at) {
            const __m128i st = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
            const __m128i rgba = PackedRgba4(_mm_loadu_si128(reinterpret_cast<const __m128i *>(at + 16)));
            const __m128i xyzf = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + 32));
            const __m128i shifted = _mm_srli_epi32(xyzf, 4);
            const __m128i first =
                _mm_or_si128(_mm_or_si128(_mm_and_si128(xyzf, xyLanes), _mm_and_si128(shifted, zLane)),
                             _mm_slli_si128(rgba, 12));
            const __m128i second =
                _mm_or_si128(_mm_slli_si128(st, 4), _mm_and_si128(_mm_srli_si128(shifted, 12), fLane));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(&v.X), first);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(&v.F), second);
            std::memcpy(&v.U, &uv, 8);
        };
        if (count == 0 && loops >= 3 && loops <= kBatchVertices && r.Type == PRIM_TRISTRIP) {
            BatchedTriangles<kWide>(s, data, loops, place, setup, uv);
            data += loops * 48;
            count = 2;
        } else {
            uint8_t o0 = s.Order[0], o1 = s.Order[1], o2 = s.Order[2];
            size_t k = 0;
            // The strip's first two vertices draw nothing; a packet mostly
            // starts a strip.
            if (count == 0 && loops >= 2) {
                place(queue[o0], data);
                place(queue[o1], data + 48);
                k = 2, data += 96, count = 2;
            }
            for (; k < loops && count < 2; ++k, data += 48, ++count)
                place(queue[count == 0 ? o0 : o1], data);
            // The slots by address while the loops run.
            Vertex *v0 = &queue[o0], *v1 = &queue[o1], *v2 = &queue[o2];
            // The kind chosen once for the loops: a strip's next vertex takes
            // the oldest slot, a fan's the one after its centre.
            auto run = [&](auto fan) __attribute__((always_inline)) {
                for (; k < loops; ++k, data += 48) {
                    place(*v2, data);
                    uint32_t w3;
                    std::memcpy(&w3, data + 44, 4);
                    if (!((w3 >> 15) & 1)) {
                        // No row inside the scissor: counted, no call.
                        const DrawSetup &ds = setup();
                        // The triangles' copy of the same kind as this one.
                        if (const TriangleRowRange rows = RowsInside(ds, *v0, *v1, *v2);
                            rows.First > rows.Last)
                            s.Primitives += 1;
                        else if constexpr (kWide)
                            DrawTriangleRowsWide(ds, *v0, *v1, *v2, rows);
                        else
                            DrawTriangleRowsNarrow(ds, *v0, *v1, *v2, rows);
                    }
                    if constexpr (decltype(fan)::value) {
                        std::swap(v1, v2);
                    } else {
                        Vertex *const oldest = v0;
                        v0 = v1, v1 = v2, v2 = oldest;
                    }
                }
            };
            if (r.Type == PRIM_TRIFAN)
                run(std::true_type{});
            else
                run(std::false_type{});
            s.Order[0] = static_cast<uint8_t>(v0 - queue), s.Order[1] = static_cast<uint8_t>(v1 - queue);
            s.Order[2] = static_cast<uint8_t>(v2 - queue);
        }
        s.QueueCount = count;
        // The registers as the last loop leaves them.
        if (loops > 0) {
            uint32_t w[4];
            take(data - 48, w);
        }
    } else {
        for (size_t k = 0; k < loops; ++k, data += 48) {
            uint32_t w[4];
            take(data, w);
            QueueVertex(s, r, w[0] & 0xFFFF, w[1] & 0xFFFF, (w[2] >> 4) & 0xFFFFFF, (w[3] >> 4) & 0xFF,
                        !((w[3] >> 15) & 1), setup);
        }
    }
    if (loops > 0) {
        s.St = r.St;
        s.Rgbaq = r.Rgbaq;
        const uint32_t q = Bits(r.Rgbaq, 32, 32);
        std::memcpy(&s.InternalQ, &q, 4);
    }
}

void NarrowStripVertices(GsState &s, const uint8_t *data, size_t loops) {
    StripVerticesOf<false>(s, data, loops);
}

// The same operations in the same order: the three-operand encodings save
// the copies of registers the two-operand ones need.
__attribute__((target("avx2"))) void WideStripVertices(GsState &s, const uint8_t *data, size_t loops) {
    StripVerticesOf<true>(s, data, loops);
}

} // namespace

void AddStripVertices(GsState &s, const uint8_t *data, size_t loops) {
    if (__builtin_expect(!SetsUp(), 0)) {
        // No primitive set up: the registers as the last loop leaves them.
        if (loops > 0) {
            if (Bits(s.Prim, 0, 3) == PRIM_SPRITE) {
                for (size_t k = 0; k < loops; ++k) {
                    uint32_t xy[4];
                    std::memcpy(xy, data + k * 48 + 32, 16);
                    NoteVertex(s, xy[0] & 0xFFFF, xy[1] & 0xFFFF, !((xy[3] >> 15) & 1));
                }
            } else {
                NotePrimitives(s);
            }
            uint32_t w[4];
            const uint8_t *last = data + (loops - 1) * 48;
            std::memcpy(w, last, 16);
            WritePackedSt(s, w);
            std::memcpy(w, last + 16, 16);
            WritePackedRgbaq(s, w);
        }
        return;
    }
    if (gWideKernels)
        WideStripVertices(s, data, loops);
    else
        NarrowStripVertices(s, data, loops);
}

size_t AddSpriteListVertices(GsState &s, const uint8_t *data, size_t sprites) {
    // Without pixels the writes one by one cost less than the set-up.
    if (sprites == 0 || Bits(s.Prim, 0, 3) != PRIM_SPRITE || s.QueueCount != 0 || !SetsUp())
        return 0;
    // Vertex data changes nothing a set-up reads: one look-up for the list.
    const DrawSetup &d = CurrentSetup(s);
    // The corners take all but position, depth and UV from the registers.
    const VertexRegisters r = RegistersOf(s);
    const uint32_t fog = Bits(s.Fog, 56, 8);
    Vertex v[2];
    PlaceVertex(v[0], r, 0, 0, 0, fog);
    PlaceVertex(v[1], r, 0, 0, 0, fog);
    uint64_t w[4] = {};
    for (size_t k = 0; k < sprites; ++k, data += 32) {
        std::memcpy(w, data, 32);
        for (int i = 0; i < 2; ++i) {
            v[i].U = Bits(w[2 * i], 0, 14), v[i].V = Bits(w[2 * i], 16, 14);
            v[i].X = Bits(w[2 * i + 1], 0, 16), v[i].Y = Bits(w[2 * i + 1], 16, 16);
            v[i].Z = Bits(w[2 * i + 1], 32, 32);
        }
        DrawSprite(d, v[0], v[1]);
    }
    // As the writes leave the registers and the queue.
    s.Uv = w[2];
    s.Queue[s.Order[0]] = v[0];
    s.Queue[s.Order[1]] = v[1];
    return sprites;
}

} // namespace Host::Gs
