#include "Host/gs/Rasterizer.hpp"

#include "Host/gs/DrawWorkers.hpp"

#include "Host/gs/IndexedSpans.hpp"
#include "Host/gs/SpriteRun.hpp"
#include "Host/gs/Wide.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include <emmintrin.h>

namespace Host::Gs {

namespace {

// Interpolated values of a vertex: colour, fog, depth, texture coordinates
// (STQ with S and T in texels, UV in texels).
enum { A_R, A_G, A_B, A_A, A_F, A_Z, A_S, A_T, A_Q, A_U, A_V, A_COUNT };
// Pairs worked out together: (R, G), (B, A), (F, Z), (S, T), (Q, U), (V, -).
static_assert(A_B == A_R + 2 && A_F == A_B + 2 && A_S == A_F + 2 && A_Q == A_S + 2 && A_V == A_Q + 2);

struct Attributes {
    double v[A_COUNT + 1]; // and one more: the values go in pairs
};

Attributes Of(const DrawSetup &d, const Vertex &v) {
    Attributes a;
    a.v[A_R] = v.R, a.v[A_G] = v.G, a.v[A_B] = v.B, a.v[A_A] = v.A, a.v[A_F] = v.F;
    a.v[A_Z] = v.Z;
    a.v[A_S] = double(v.S) * d.Tex.Width;
    a.v[A_T] = double(v.T) * d.Tex.Height;
    a.v[A_Q] = v.Q;
    a.v[A_U] = double(v.U) / 16.0;
    a.v[A_V] = double(v.V) / 16.0;
    return a;
}

// Divisions rounding up and down, for d > 0; in 32 bits where the
// operands fit (the same quotient, a much quicker division).
inline bool Fits32(int64_t v) {
    return v >= -(int64_t(1) << 30) && v < (int64_t(1) << 30);
}

[[gnu::always_inline]] inline int64_t CeilDiv(int64_t n, int64_t d) {
    if (Fits32(n) && Fits32(d)) {
        const int32_t n32 = static_cast<int32_t>(n), d32 = static_cast<int32_t>(d);
        return n32 >= 0 ? (n32 + d32 - 1) / d32 : -((-n32) / d32);
    }
    return n >= 0 ? (n + d - 1) / d : -((-n) / d);
}

[[gnu::always_inline]] inline int64_t FloorDiv(int64_t n, int64_t d) {
    if (Fits32(n) && Fits32(d)) {
        const int32_t n32 = static_cast<int32_t>(n), d32 = static_cast<int32_t>(d);
        return n32 >= 0 ? n32 / d32 : -((-n32 + d32 - 1) / d32);
    }
    return n >= 0 ? n / d : -((-n + d - 1) / d);
}

// ceil(v / 16), for any sign.
constexpr int64_t CeilDiv16(int64_t v) {
    return (v + 15) >> 4;
}

// Rounded to 16 fractional bits, saturating: clamped (NaN kept, the
// constant first), truncated, and one less where the truncation went up.
// Of the low lane; the high one is not read (nor cleared first). Built for
// AVX2 processors (kRound), the floor is one rounding instruction: the
// clamped value is whole below 2^53 or NaN, whose floor converts as the
// truncation does.
template <bool kRound = false> [[gnu::always_inline]] inline int64_t Fix16Z(__m128d v) {
    __m128d f = _mm_add_sd(_mm_mul_sd(v, _mm_set_sd(65536.0)), _mm_set_sd(0.5));
    f = _mm_min_sd(_mm_set_sd(1.0e15), _mm_max_sd(_mm_set_sd(-1.0e15), f));
    if constexpr (kRound) {
        f[0] = std::floor(f[0]);
        return _mm_cvttsd_si64(f);
    }
    const int64_t i = _mm_cvttsd_si64(f);
    return i - _mm_comigt_sd(_mm_cvtsi64_sd(_mm_setzero_pd(), i), f);
}

// Fix16Z<true> of v / 2^16, given v, known not to be NaN: the constants
// second, read from memory, which gives the same clamp.
[[gnu::always_inline]] inline int64_t Fix16ZOfScaled(__m128d v) {
    __m128d f = _mm_add_sd(v, _mm_set_sd(0.5));
    f = _mm_min_sd(_mm_max_sd(f, _mm_set_sd(-1.0e15)), _mm_set_sd(1.0e15));
    f[0] = std::floor(f[0]);
    return _mm_cvttsd_si64(f);
}

// Fix16Z<true> of a value known not to be NaN (nor made NaN by the
// scaling).
[[gnu::always_inline]] inline int64_t Fix16ZOfNumber(__m128d v) {
    return Fix16ZOfScaled(_mm_mul_sd(v, _mm_set_sd(65536.0)));
}

[[gnu::always_inline]] inline int64_t Fix16Z(double v) {
    return Fix16Z(_mm_set_sd(v));
}

[[gnu::always_inline]] inline int32_t Fix16(double v) {
    return static_cast<int32_t>(std::clamp<int64_t>(Fix16Z(v), INT32_MIN, INT32_MAX));
}

// The first pixel at or right of an edge from (xa, ya) to (xb, yb), yb > ya
// (12.4), on row r: ceil((A + B r) / Den), A = xa (yb - ya) - (xb - xa) ya,
// B = 16 (xb - xa), Den = 16 (yb - ya). Worked out in double precision:
// A + B r and Den are whole numbers below 2^53 (the corners lie within
// 2^16, so that A, B and Den come out exact too), and the correctly
// rounded quotient of two such lies nearer to the exact one than 1 / Den,
// between the same whole numbers: its ceiling is the exact one.

// The values a primitive's pixels use.
struct Needed {
    bool Fog, Depth, Stq, Uv;
    explicit Needed(const DrawSetup &d)
        : Fog(d.Fge), Depth(d.Zte || d.ZWrite), Stq(d.Tme && !d.Fst), Uv(d.Tme && d.Fst) {}
};

// Fix16 of two values at once, to the bit: clamping to the 32-bit range
// before the floor gives what clamping after it does (NaN becomes INT32_MIN
// either way).
[[gnu::always_inline]] inline __m128i Fix16Pair(__m128d v) {
    __m128d f = _mm_add_pd(_mm_mul_pd(v, _mm_set1_pd(65536.0)), _mm_set1_pd(0.5));
    f = _mm_max_pd(_mm_set1_pd(-2147483648.0), _mm_min_pd(_mm_set1_pd(2147483647.0), f));
    const __m128i i = _mm_cvttpd_epi32(f);
    const __m128i above = _mm_castpd_si128(_mm_cmpgt_pd(_mm_cvtepi32_pd(i), f));
    return _mm_add_epi32(i, _mm_shuffle_epi32(above, _MM_SHUFFLE(3, 3, 2, 0)));
}

// Fix16 of values k and k + 1, stored in order.
[[gnu::always_inline]] inline void Fix16Two(const double *v, int k, int32_t *first, int32_t *second) {
    const __m128i f = Fix16Pair(_mm_loadu_pd(v + k));
    *first = _mm_cvtsi128_si32(f), *second = _mm_cvtsi128_si32(_mm_shuffle_epi32(f, 1));
}

// The x steps of a span, the same for every row of a primitive; the colour
// steps where asked (else they are left as they are).
void FillSteps(Span &s, const double *step, const Needed &n, bool rgba = true) {
    if (rgba) {
        Fix16Two(step, A_R, &s.dR, &s.dG);
        Fix16Two(step, A_B, &s.dB, &s.dA);
    }
    s.dF = n.Fog ? Fix16(step[A_F]) : 0;
    s.dZ = n.Depth ? Fix16Z(step[A_Z]) : 0;
    if (n.Stq) {
        s.dS = static_cast<float>(step[A_S]), s.dT = static_cast<float>(step[A_T]);
        s.dQ = static_cast<float>(step[A_Q]);
    }
    if (n.Uv)
        Fix16Two(step, A_U, &s.dU, &s.dV);
}

// The values at a span's first pixel (the colour where asked).
[[gnu::always_inline]] inline void FillStart(Span &s, const double *at, const Needed &n, bool uv,
                                             bool rgba = true) {
    if (rgba) {
        Fix16Two(at, A_R, &s.R, &s.G);
        Fix16Two(at, A_B, &s.B, &s.A);
    }
    s.F = n.Fog ? Fix16(at[A_F]) : 0;
    s.Z = n.Depth ? Fix16Z(at[A_Z]) : 0;
    if (n.Stq)
        s.S = static_cast<float>(at[A_S]), s.T = static_cast<float>(at[A_T]),
        s.Q = static_cast<float>(at[A_Q]);
    if (n.Uv)
        Fix16Two(at, A_U, &s.U, &s.V);
    s.UseUV = uv;
}

// Which of a triangle's planes change over the pixels. A plane whose x and
// y steps are both zero gives its first vertex's value at every pixel
// (v + 0 x + 0 y is v for finite x and y): it is worked out once.
struct Varying {
    bool Rgba, F, Z, St, Q, Uv;
};

inline bool Flat(const double *dx, const double *dy, int k) {
    return dx[k] == 0.0 && dy[k] == 0.0;
}

// The values at a triangle row's first pixel: each plane that varies at
// o = (ox, oy) from the first vertex, as FillStart takes them, two values at a
// time; the others are already in the span.
[[gnu::always_inline]] inline void RowStart(Span &s, const double *at, const double *dx, const double *dy,
                                            __m128d o, const Varying &v) {
    const __m128d x = _mm_unpacklo_pd(o, o), y = _mm_unpackhi_pd(o, o);
    const double ox = _mm_cvtsd_f64(o), oy = _mm_cvtsd_f64(y);
    auto plane = [&](int k) {
        return _mm_add_pd(_mm_add_pd(_mm_loadu_pd(at + k), _mm_mul_pd(_mm_loadu_pd(dx + k), x)),
                          _mm_mul_pd(_mm_loadu_pd(dy + k), y));
    };
    auto one = [&](int k) { return at[k] + dx[k] * ox + dy[k] * oy; };
    if (v.Rgba) {
        const __m128i rg = Fix16Pair(plane(A_R)), ba = Fix16Pair(plane(A_B));
        s.R = _mm_cvtsi128_si32(rg), s.G = _mm_cvtsi128_si32(_mm_shuffle_epi32(rg, 1));
        s.B = _mm_cvtsi128_si32(ba), s.A = _mm_cvtsi128_si32(_mm_shuffle_epi32(ba, 1));
    }
    if (v.F)
        s.F = Fix16(one(A_F));
    if (v.Z)
        s.Z = Fix16Z(one(A_Z));
    if (v.St) {
        const __m128 st = _mm_cvtpd_ps(plane(A_S));
        s.S = _mm_cvtss_f32(st), s.T = _mm_cvtss_f32(_mm_shuffle_ps(st, st, 1));
    }
    if (v.Q)
        s.Q = static_cast<float>(one(A_Q));
    if (v.Uv) {
        const __m128i u = Fix16Pair(plane(A_U));
        s.U = _mm_cvtsi128_si32(u), s.V = _mm_cvtsi128_si32(_mm_shuffle_epi32(u, 1));
    }
}

void Fill(Span &s, const double *at, const double *step, bool uv, const Needed &n) {
    FillSteps(s, step, n);
    FillStart(s, at, n, uv);
}

struct Box {
    int32_t X0 = 1 << 30, Y0 = 1 << 30, X1 = -(1 << 30), Y1 = -(1 << 30);
    void Add(int32_t x0, int32_t x1, int32_t y) {
        X0 = std::min(X0, x0), X1 = std::max(X1, x1), Y0 = std::min(Y0, y), Y1 = std::max(Y1, y);
    }
};

void Emit(const DrawSetup &d, Span &s, Box &box) {
    s.X0 = std::max(s.X0, d.ScX0);
    int32_t end = std::min(s.X1, d.ScX1 + 1);
    if (end <= s.X0)
        return;
    s.X1 = end;
    DrawSpan(d, s);
    box.Add(s.X0, s.X1 - 1, s.Y);
}

// The spans of a primitive, drawn a group at a time so that the pixel
// pipeline sets up once for many of them; the same order as one by one.
class SpanBatch {
public:
    explicit SpanBatch(const DrawSetup &d) : mD(d) {}
    SpanBatch(const SpanBatch &) = delete;
    SpanBatch &operator=(const SpanBatch &) = delete;

    // The next span, to be filled in and then committed; its X0, X1 lie
    // inside the scissor and X0 < X1.
    Span &Next() { return mSlots.S[mCount]; }
    void Commit() {
        if (++mCount == kSpans)
            Flush();
    }
    void Flush() {
        DrawSpans(mD, mSlots.S, mCount);
        mCount = 0;
    }

private:
    static constexpr int kSpans = 32;
    const DrawSetup &mD;
    // Filled before use: not initialised for every primitive.
    union Slots {
        Slots() {}
        Span S[kSpans];
    } mSlots;
    int mCount = 0;
};

// The pages a drawn box of a buffer touches are invalidated for the texture
// cache; most primitives lie in one page, which is worked out here.
void Invalidate(const PsmLayout &l, uint32_t bp, uint32_t bw, uint32_t x0, uint32_t y0, uint32_t x1,
                uint32_t y1) {
    x0 &= 2047, x1 &= 2047, y0 &= 2047, y1 &= 2047;
    const uint32_t px = x0 >> l.PageWidthShift, py = y0 >> l.PageHeightShift;
    const uint32_t perRow = std::max((bw * 64) >> l.PageWidthShift, 1u), spill = (bp & 31) ? 1 : 0;
    // Pages no cached texture has read from are left alone.
    if (!TexturePagesCached((bp >> 5) + py * perRow + px, (bp >> 5) + (y1 >> l.PageHeightShift) * perRow +
                                                              (x1 >> l.PageWidthShift) + spill))
        return;
    if ((bp & 31) != 0 || px != x1 >> l.PageWidthShift || py != y1 >> l.PageHeightShift) {
        ForEachPage(l, bp, bw, x0, y0, x1, y1, InvalidatePage, nullptr);
        return;
    }
    InvalidatePage(((bp >> 5) + py * perRow + px) & (LOCAL_MEMORY_PAGES - 1), nullptr);
}

void InvalidateBox(const DrawSetup &d, const Box &box) {
    if (box.X1 < box.X0 || !TextureTilesDecoded())
        return;
    uint32_t x0 = static_cast<uint32_t>(box.X0), x1 = static_cast<uint32_t>(box.X1);
    uint32_t y0 = static_cast<uint32_t>(box.Y0), y1 = static_cast<uint32_t>(box.Y1);
    Invalidate(*d.Frame, d.Fbp, d.Fbw, x0, y0, x1, y1);
    if (d.ZWrite)
        Invalidate(*d.Depth, d.Zbp, d.Fbw, x0, y0, x1, y1);
}

void Finish(const DrawSetup &d, const Box &box) {
    State().Primitives += 1;
    InvalidateBox(d, box);
}

// Spans of consecutive triangles, held to be drawn together: the pixel
// pipeline's set-up for a call is shared by many small triangles. They are
// drawn as they would be one triangle at a time as long as no two of them
// cover the same pixel and the textures sampled lie in no page that is
// drawn into (the texture cache would have let go of them in between).
// Each span carries its own colour and steps, flat or shaded.
struct Held {
    static constexpr int kSpans = 128, kRows = 2048;
    // Spans drawn at a time: the indexed span kernel takes a mesh cell's two
    // triangles (and the next cell's) together, the others go 64 at a time.
    int Limit = 64;
    bool Open = false;
    bool Across = false; // kept from one hold to the next (a program's packets)
    const DrawSetup *D = nullptr;
    int8_t Apart = -1; // whether D's textures and buffers lie apart; -1 not known
    int Boxes = 0;
    int Sprites = 0; // held sprites (HeldSprites), drawn before the spans
    Span S[kSpans];
    // Past the last held span: a row stores through it with no index to scale.
    Span *End = S;
    // S + Limit: a triangle's room is a difference of addresses, no count.
    Span *Full = S + Limit;
    int Count() const { return static_cast<int>(End - S); }
    Box Drawn[kSpans];
    // The pages D's frame and depth buffer can be drawn in (none: z1 < z0).
    uint32_t F0 = 0, F1 = 0, Z0 = 1, Z1 = 0;
    // The hull of the held spans of a row, by row: rows lie in 0 to 2047,
    // columns in 0 to 2048. Eight bytes, a scaled index away.
    struct Row {
        int16_t X0 = 0, X1 = 0;
        uint32_t Stamp = 0;
    } Rows[kRows];
    static_assert(sizeof(Row) == 8);
    uint32_t Stamp = 1;     // rows of another stamp hold nothing
    uint64_t Writes = 0;    // triangles held (HeldWrites)
    uint32_t RowsStamp = 0; // Stamp as a triangle's rows begin
    uint64_t *Primitives = &State().Primitives;
    // What TexturesApart found for the last few set-ups, while no set-up has
    // changed since but for its K (which leaves the textures and their
    // pages as they are): strips of a few set-ups take turns.
    uint64_t Changes = 0; // set-ups said to change
    struct Kept {
        const DrawSetup *D = nullptr;
        uint64_t Changes = 0;
        int8_t Apart = 0;
        uint32_t F0 = 0, F1 = 0, Z0 = 1, Z1 = 0;
    } Apartness[4];
    uint32_t NextKept = 0;
    // Whether the pages F0 to F1 and Z0 to Z1 held decoded tiles, as found
    // for the last two sets of pages, while TheTextureCounts().DecodedPagesChanged stays Seen:
    // a strip's passes (with depth and without) take turns.
    struct LetGo {
        uint64_t Seen = ~0ull;
        uint32_t F0 = 0, F1 = 0, Z0 = 1, Z1 = 0;
        bool Any = false;
    } LetGoes[2];
    uint32_t NextLetGo = 0;
    // Something is held or put off (PutOff).
    bool Any() const;
    // Nothing is held, though spans may be put off.
    bool NoneHeld() const { return End == S && Boxes == 0 && Sprites == 0; }
};

// The spans of a model's first pass held last, put off while the detail
// pass that draws them again comes: their set-up (null: none put off),
// their count, and the S, T and steps of those the detail pass has written
// its own over (DrawStripRows). While they are put off, whatever else would
// hold a triangle or a sprite draws them first (Holds, DrawSprite), and a
// span written again elsewhere than it lay follows a draw of them: all
// that is held is spans written again where they lay.
struct PutOff {
    const DrawSetup *D = nullptr;
    int Count = 0;
    SpanSt St[Held::kSpans];
};

// The drawing thread's own (PerThread.hpp).
[[gnu::always_inline]] inline PutOff &ThePutOff() {
    return Mine<struct PutOffTag, PutOff>::Get();
}

inline bool Held::Any() const {
    return End != S || Boxes > 0 || Sprites > 0 || ThePutOff().D;
}

[[gnu::always_inline]] inline Held &TheHeld() {
    return Mine<struct HeldTag, Held>::Get();
}

void DrawHeldSprites();

// Pages [first, last] (first <= last) set in a mask of memory's pages.
void MarkPages(uint64_t *mask, uint32_t first, uint32_t last) {
    for (uint32_t w = first >> 6; w <= last >> 6; ++w) {
        uint64_t bits = ~0ull;
        if (w == first >> 6)
            bits &= ~0ull << (first & 63);
        if (w == last >> 6)
            bits &= ~0ull >> (63 - (last & 63));
        mask[w] |= bits;
    }
}

// Whether D's textures lie apart from the pages it draws in; those pages are
// kept (all of memory when they are not known).
bool TexturesApart(const DrawSetup &d, Held &h) {
    uint32_t f0 = 0, f1 = 0, z0 = 1, z1 = 0;
    const bool known = PagesOf(*d.Frame, d.Fbp, d.Fbw, d, f0, f1) &&
                       (!d.ZWrite || PagesOf(*d.Depth, d.Zbp, d.Fbw, d, z0, z1));
    h.F0 = known ? f0 : 0, h.F1 = known ? f1 : LOCAL_MEMORY_PAGES - 1;
    h.Z0 = known ? z0 : 1, h.Z1 = known ? z1 : 0;
    if (!d.Tme)
        return true;
    if (!known)
        return false;
    // The pages drawn in, and each level's against them a word at a time.
    constexpr uint32_t kWords = LOCAL_MEMORY_PAGES / 64;
    uint64_t drawn[kWords] = {};
    MarkPages(drawn, f0, f1);
    if (z0 <= z1)
        MarkPages(drawn, z0, z1);
    auto apart = [&](const TextureView &v) {
        if (!v.Entry)
            return false;
        uint64_t shared = 0;
        for (uint32_t w = 0; w < kWords; ++w)
            shared |= v.Entry->Pages[w] & drawn[w];
        return shared == 0;
    };
    if (d.Mips)
        for (uint32_t i = 0; i <= d.Mips->MaxLevel && i <= kMaxMipLevel; ++i)
            if (!apart(d.Mips->Level[i]))
                return false;
    return apart(d.Tex);
}

// TexturesApart(d, h), as found last for d where no set-up changed since.
[[gnu::noinline]] int8_t KeptTexturesApart(const DrawSetup &d, Held &h) {
    for (const Held::Kept &k : h.Apartness)
        if (k.D == &d && k.Changes == h.Changes) {
            h.F0 = k.F0, h.F1 = k.F1, h.Z0 = k.Z0, h.Z1 = k.Z1;
            return k.Apart;
        }
    const int8_t apart = TexturesApart(d, h) ? 1 : 0;
    h.Apartness[h.NextKept] = Held::Kept{&d, h.Changes, apart, h.F0, h.F1, h.Z0, h.Z1};
    h.NextKept = (h.NextKept + 1) % 4;
    return apart;
}

// Whether a triangle joins the held spans. Spans put off are drawn first
// (the triangle's could take their place), but by the strip drawn again
// over them while nothing else is held (keepDeferred).
[[gnu::always_inline]] inline bool Holds(Held &h, const DrawSetup &d, bool keepDeferred = false) {
    if (!h.Open)
        return false;
    if (ThePutOff().D && !keepDeferred) [[unlikely]]
        DrawHeldSpans();
    if (h.D != &d) {
        // Another set-up, itself unchanged.
        if (!keepDeferred)
            DrawHeldSpans();
        h.D = &d, h.Apart = -1;
    }
    if (h.Apart < 0) {
        h.Apart = KeptTexturesApart(d, h);
        // Most set-ups write depth, which the indexed kernel never does.
        h.Limit = !d.ZWrite && d.Tme && IndexedSpansMayApply(d) ? Held::kSpans : 64;
        h.Full = h.S + h.Limit;
    }
    return h.Apart != 0;
}

// The next held span on row y over [x0, x1), at `end` (past the last held
// span, kept in a register while a triangle's rows run and stored back
// after them): drawn first what it would overlap, `end` then the first.
[[gnu::always_inline]] inline Span &NextHeld(Held &h, Span *&end, int32_t y, int32_t x0, int32_t x1) {
    Held::Row &r = h.Rows[y & (Held::kRows - 1)];
    if (r.Stamp == h.Stamp) {
        if (x0 >= r.X1 || r.X0 >= x1) {
            r.X0 = static_cast<int16_t>(std::min<int32_t>(r.X0, x0));
            r.X1 = static_cast<int16_t>(std::max<int32_t>(r.X1, x1));
            return *end;
        }
        // Drawn first, a row of another stamp holds nothing.
        h.End = end;
        DrawHeldSpans();
        end = h.End;
    }
    r = Held::Row{static_cast<int16_t>(x0), static_cast<int16_t>(x1), h.Stamp};
    return *end;
}

// A held triangle's box: its pages are let go of once the spans are drawn.
[[gnu::always_inline]] inline void HeldBox(Held &h, const Box &box) {
    *h.Primitives += 1;
    if (box.X1 >= box.X0) {
        h.Drawn[h.Boxes] = box;
        if (++h.Boxes == Held::kSpans)
            DrawHeldSpans();
    }
}

bool RowVisible(const DrawSetup &d, int32_t y) {
    return y >= d.ScY0 && y <= d.ScY1;
}

void OnePixel(const DrawSetup &d, int32_t x, int32_t y, const double *at, Box &box) {
    if (!RowVisible(d, y))
        return;
    double zero[A_COUNT] = {};
    Span s;
    s.Y = y, s.X0 = x, s.X1 = x + 1;
    Fill(s, at, zero, d.Fst, Needed(d));
    Emit(d, s, box);
}

} // namespace

void DrawPoint(const DrawSetup &d, const Vertex &v) {
    Box box;
    Attributes a = Of(d, v);
    int32_t x = (static_cast<int32_t>(v.X) - d.OfX + 8) >> 4,
            y = (static_cast<int32_t>(v.Y) - d.OfY + 8) >> 4;
    OnePixel(d, x, y, a.v, box);
    Finish(d, box);
}

void DrawLine(const DrawSetup &d, const Vertex &va, const Vertex &vb) {
    Box box;
    Attributes a = Of(d, va), b = Of(d, vb);
    if (!d.Iip)
        for (int k = A_R; k <= A_A; ++k)
            a.v[k] = b.v[k];
    int64_t x0 = int64_t(va.X) - d.OfX, y0 = int64_t(va.Y) - d.OfY;
    int64_t x1 = int64_t(vb.X) - d.OfX, y1 = int64_t(vb.Y) - d.OfY;
    int64_t dx = x1 - x0, dy = y1 - y0;
    bool xMajor = std::llabs(dx) >= std::llabs(dy);
    int64_t major0 = xMajor ? x0 : y0, major1 = xMajor ? x1 : y1;
    int64_t minor0 = xMajor ? y0 : x0, dMinor = xMajor ? dy : dx, dMajor = major1 - major0;
    if (dMajor == 0) {
        Finish(d, box);
        return;
    }
    // The first end point is drawn, the last is not.
    int64_t first, last;
    if (dMajor > 0) {
        first = CeilDiv(major0, 16);
        last = CeilDiv(major1, 16) - 1;
    } else {
        first = CeilDiv(major1 + 1, 16);
        last = CeilDiv(major0 + 1, 16) - 1;
    }
    for (int64_t p = first; p <= last; ++p) {
        double t = double(p * 16 - major0) / double(dMajor);
        double at[A_COUNT];
        for (int k = 0; k < A_COUNT; ++k)
            at[k] = a.v[k] + (b.v[k] - a.v[k]) * t;
        // Nearest pixel of the minor axis: floor(minor / 16 + 1/2) of the
        // exact minor coordinate n / dMajor.
        int64_t n = minor0 * dMajor + dMinor * (p * 16 - major0);
        int64_t m =
            dMajor > 0 ? FloorDiv(n + 8 * dMajor, 16 * dMajor) : FloorDiv(-n - 8 * dMajor, -16 * dMajor);
        int32_t x = static_cast<int32_t>(xMajor ? p : m), y = static_cast<int32_t>(xMajor ? m : p);
        OnePixel(d, x, y, at, box);
    }
    Finish(d, box);
}

// R, G, B, A of a span of one colour (a vertex's four bytes): whole
// numbers, whose Fix16 is the number shifted.
inline void OneColour(Span &s, int32_t rgba) {
    static_assert(offsetof(Span, A) == offsetof(Span, R) + 12);
    const __m128i zero = _mm_setzero_si128();
    const __m128i c = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(rgba), zero), zero);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(&s.R), _mm_slli_epi32(c, 16));
}

// A triangle's corners top to bottom (12.4, after the offset), its rows
// inside the scissor and the first corner (in the order sent) in pixels.
struct Corners {
    __m128d C[3];   // (x, y) in 12.4
    int64_t Y1;     // the middle corner's y
    bool ShortLeft; // the short edges left of the long one
    int64_t First, Last;
    int32_t Left, Right; // the columns the corners span inside the scissor
    __m128d P0;
};

// A span copied 16 bytes at a time from one in memory: a copy made field by
// field would be read back before its stores are done.
[[gnu::always_inline]] inline void CopySpan(Span &out, const Span &s) {
    static_assert(sizeof(Span) % 8 == 0 && std::is_trivially_copyable_v<Span>);
    const auto *from = reinterpret_cast<const __m128i *>(&s);
    auto *to = reinterpret_cast<__m128i *>(&out);
    for (size_t i = 0; i < sizeof(Span) / 16; ++i)
        _mm_storeu_si128(to + i, _mm_loadu_si128(from + i));
    if constexpr (sizeof(Span) % 16 != 0)
        _mm_storel_epi64(to + sizeof(Span) / 16, _mm_loadl_epi64(from + sizeof(Span) / 16));
}

// A span's row y over [x0, x1), x0 and x1 the low lanes of xs: the columns
// in one store.
[[gnu::always_inline]] inline void PlaceRow(Span &s, int32_t y, __m128i xs) {
    static_assert(offsetof(Span, X1) == offsetof(Span, X0) + 4);
    s.Y = y;
    _mm_storel_epi64(reinterpret_cast<__m128i *>(&s.X0), xs);
}

// A triangle's spans: write(span, y, xs, (x, y)) fills in each, row y over
// [x0, x1) (PlaceRow's xs), (x, y) its first pixel relative to the first
// corner; held where it can be, else drawn in batches. kWhere: where they
// went is worked out (HeldRows; else From is null).
template <bool kWide, bool kWhere, class Write>
[[gnu::always_inline]] inline HeldRows TriangleRows(const DrawSetup &d, const Corners &t, Write write) {
    Held &held = TheHeld();
    bool hold = Holds(held, d);
    // Room for every row the triangle can have, made before its rows: none
    // of them tests for a full batch. One taller than a batch is not held.
    if (const int64_t rows = t.Last - t.First + 1;
        hold && reinterpret_cast<intptr_t>(held.Full) - reinterpret_cast<intptr_t>(held.End) <
                    rows * static_cast<intptr_t>(sizeof(Span))) {
        if (rows > held.Limit)
            hold = false;
        else
            DrawHeldSpans();
    }
    // Held spans are drawn after held sprites.
    if (!hold && held.Any())
        DrawHeldSpans();
    SpanBatch batch(d);
    // The drawn spans' box: the corners' columns over the rows drawn (the
    // pages let go of are those the triangle can cover); their rows run
    // down, one span a row.
    int32_t boxY0 = -1, boxY1 = -1;
    // The corners, whole numbers: each half's two edges (A, B and Den as
    // above) worked out at once.
    const __m128d c0 = t.C[0], c1 = t.C[1], c2 = t.C[2];
    const bool shortLeft = t.ShortLeft;
    // Edges clamped to the scissor's columns: the ceiling of the clamped
    // quotient is the clamped ceiling, and a span empty either way stays so.
    const __m128d lo = d.ColumnLo, hi = d.ColumnHi;
    const __m128d one = _mm_set1_pd(1.0);
    // The rows above the middle corner, then the others: the short edge of
    // each half and the long edge as the lanes (left, right).
    const int64_t middle = CeilDiv16(t.Y1);
    // The loop made twice, held and not: no test of which for every row.
    // The held spans' end goes through memory only around the rows.
    Span *end = held.End;
    // The draws of held spans so far: one between its rows lets go of the
    // first (kept in memory, as where they go is, while the rows run).
    if (kWhere && hold)
        held.RowsStamp = held.Stamp;
    auto halves = [&](auto holding) __attribute__((always_inline)) {
        constexpr bool kHold = decltype(holding)::value;
        // Each half made apart: which corners its edges join is known as it is built.
        auto oneHalf = [&](auto which) __attribute__((always_inline)) {
            constexpr bool half = decltype(which)::value;
            const int64_t first = half ? std::max(t.First, middle) : t.First;
            const int64_t last = half ? t.Last : std::min(t.Last, middle - 1);
            if (first > last)
                return;
            // The short edge from corner 0 to 1 or 1 to 2, the long one from 0 to 2.
            const __m128d shortFrom = half ? c1 : c0, shortTo = half ? c2 : c1;
            const __m128d fromL = shortLeft ? shortFrom : c0, fromR = shortLeft ? c0 : shortFrom;
            const __m128d toL = shortLeft ? shortTo : c2, toR = shortLeft ? c2 : shortTo;
            const __m128d xa = _mm_unpacklo_pd(fromL, fromR), ya = _mm_unpackhi_pd(fromL, fromR);
            const __m128d dx = _mm_sub_pd(_mm_unpacklo_pd(toL, toR), xa);
            const __m128d dy = _mm_sub_pd(_mm_unpackhi_pd(toL, toR), ya);
            const __m128d sixteen = _mm_set1_pd(16.0);
            const __m128d a = _mm_sub_pd(_mm_mul_pd(xa, dy), _mm_mul_pd(dx, ya));
            const __m128d b = _mm_mul_pd(sixteen, dx), den = _mm_mul_pd(sixteen, dy);
            __m128d rowD = _mm_set1_pd(double(first));
            for (int64_t row = first; row <= last; ++row, rowD = _mm_add_pd(rowD, one)) {
                __m128d q = _mm_div_pd(_mm_add_pd(a, _mm_mul_pd(b, rowD)), den);
                q = _mm_min_pd(_mm_max_pd(q, lo), hi);
                // The ceilings: on AVX2 processors one rounding of the pair
                // toward +infinity, written out (this template is built for
                // the baseline, which has no such intrinsic; two scalar
                // roundings and their shuffles lengthen each row's chain).
                // The clamped q is not NaN nor below 0 (a scissor's columns
                // are not), so the truncation's sum below gives the same bits.
                __m128d x;
                if constexpr (kWide) {
                    asm("vroundpd $10, %1, %0" : "=x"(x) : "x"(q));
                } else {
                    const __m128d cut = _mm_cvtepi32_pd(_mm_cvttpd_epi32(q));
                    x = _mm_add_pd(cut, _mm_and_pd(_mm_cmplt_pd(cut, q), one));
                }
                const __m128i xi = _mm_cvttpd_epi32(x);
                const int32_t x0 = _mm_cvtsi128_si32(xi), x1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(xi, 1));
                if (x1 <= x0)
                    continue;
                const auto y32 = static_cast<int32_t>(row);
                boxY0 = boxY0 < 0 ? y32 : boxY0, boxY1 = y32;
                Span &out = kHold ? NextHeld(held, end, y32, x0, x1) : batch.Next();
                write(out, y32, xi, _mm_sub_pd(_mm_unpacklo_pd(x, rowD), t.P0));
                if (kHold)
                    ++end; // room was made with the triangle's
                else
                    batch.Commit();
            }
        };
        oneHalf(std::false_type{});
        oneHalf(std::true_type{});
    };
    Span *from = nullptr;
    bool together = false;
    if (hold) {
        halves(std::true_type{});
        if constexpr (kWhere)
            from = held.End, together = held.Stamp == held.RowsStamp;
        held.End = end;
    } else {
        halves(std::false_type{});
    }
    Box box;
    if (boxY0 >= 0)
        box = Box{t.Left, boxY0, t.Right, boxY1};
    if (!hold) {
        batch.Flush();
        Finish(d, box);
        return {nullptr, nullptr};
    }
    held.Writes += 1;
    const HeldRows rows = together ? HeldRows{from, end} : HeldRows{nullptr, nullptr};
    HeldBox(held, box);
    return rows;
}

void DrawTriangle(const DrawSetup &d, const Vertex &va, const Vertex &vb, const Vertex &vc) {
    const TriangleRowRange rows = RowsInside(d, va, vb, vc);
    if (rows.First > rows.Last) {
        // Finished with nothing drawn.
        *TheHeld().Primitives += 1;
        return;
    }
    DrawTriangleRows(d, va, vb, vc, rows);
}

namespace {

// Four doubles, S, T, Z and Q (or their steps), worked out lane by lane:
// one register where the code is built for AVX2 processors.
typedef double Quad __attribute__((vector_size(32)));
typedef float Quad4f __attribute__((vector_size(16)));

// A triangle's corners in pixels, (x, y) pairs: the first, and the other
// two relative to it lane by lane (the corners' differences are exact, and
// so is their scaling by a power of two), and the cross product dd of the
// two: what the planes of its values are worked out from.
struct CornerSteps {
    __m128d P0, Dx1, Dy1, Dx2, Dy2, Dd;
};
[[gnu::always_inline]] inline CornerSteps StepsOf(__m128d pa, __m128d pb, __m128d pc) {
    const __m128d sixteenth = _mm_set1_pd(1.0 / 16.0);
    const __m128d e1 = _mm_mul_pd(_mm_sub_pd(pb, pa), sixteenth),
                  e2 = _mm_mul_pd(_mm_sub_pd(pc, pa), sixteenth);
    CornerSteps c;
    c.P0 = _mm_mul_pd(pa, sixteenth);
    c.Dx1 = _mm_unpacklo_pd(e1, e1), c.Dy1 = _mm_unpackhi_pd(e1, e1);
    c.Dx2 = _mm_unpacklo_pd(e2, e2), c.Dy2 = _mm_unpackhi_pd(e2, e2);
    c.Dd = _mm_sub_pd(_mm_mul_pd(c.Dx1, c.Dy2), _mm_mul_pd(c.Dx2, c.Dy1));
    return c;
}

// The steps over x and y of a pair of values given at the three corners.
[[gnu::always_inline]] inline void PairPlanes(const CornerSteps &c, __m128d v0, __m128d v1, __m128d v2,
                                              __m128d &stepX, __m128d &stepY) {
    const __m128d a1 = _mm_sub_pd(v1, v0), a2 = _mm_sub_pd(v2, v0);
    stepX = _mm_div_pd(_mm_sub_pd(_mm_mul_pd(a1, c.Dy2), _mm_mul_pd(a2, c.Dy1)), c.Dd);
    stepY = _mm_div_pd(_mm_sub_pd(_mm_mul_pd(a2, c.Dx1), _mm_mul_pd(a1, c.Dx2)), c.Dd);
}

// The set-up and rows of a triangle, made part of each of the two below
// (kWide: the one for AVX2 processors; kTaken: the corners' values taken
// already, in `taken`).
template <bool kWide, bool kTaken = false>
[[gnu::always_inline]] inline HeldRows
TriangleOf(const DrawSetup &d, const Vertex &va, const Vertex &vb, const Vertex &vc, TriangleRowRange rows,
           const TakenCorner *const *taken = nullptr, TakenBounds bounds = {}) {
    Box box;
    // The corners as (x, y) pairs, in 12.4: X and Y read as one word, the
    // offset taken from both at once.
    static_assert(offsetof(Vertex, Y) == offsetof(Vertex, X) + 4 &&
                  offsetof(DrawSetup, OfY) == offsetof(DrawSetup, OfX) + 4);
    const __m128i offset = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(&d.OfX));
    auto corner = [&](const Vertex &v) {
        return _mm_sub_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(&v.X)), offset);
    };
    // As doubles: whole numbers within 2^17, whose differences come out
    // exact.
    __m128d pa, pb, pc;
    int64_t left, right;
    if constexpr (kTaken) {
        // The columns worked out with the strip's rows, the triangles with
        // none not drawn.
        pa = _mm_load_pd(&taken[0]->X), pb = _mm_load_pd(&taken[1]->X), pc = _mm_load_pd(&taken[2]->X);
        left = bounds.Left, right = bounds.Right;
    }
    __m128i ia, ib, ic;
    if constexpr (!kTaken) {
        ia = corner(va), ib = corner(vb), ic = corner(vc);
        // The columns of the three at once, as (x, y) pairs.
        typedef int Ints __attribute__((vector_size(16)));
        const Ints xa = reinterpret_cast<Ints>(ia), xb = reinterpret_cast<Ints>(ib),
                   xc = reinterpret_cast<Ints>(ic);
        const Ints lowAB = xa < xb ? xa : xb, highAB = xa > xb ? xa : xb;
        const Ints low = lowAB < xc ? lowAB : xc, high = highAB > xc ? highAB : xc;
        // No column between the corners inside the scissor (none of the
        // rows' spans can reach past the corners' columns): nothing to set up.
        left = std::max<int64_t>(CeilDiv16(low[0]), d.ScX0);
        right = std::min<int64_t>(CeilDiv16(high[0]) - 1, d.ScX1);
        if (left > right) {
            Finish(d, box);
            return {TheHeld().End, TheHeld().End};
        }
        pa = _mm_cvtepi32_pd(ia), pb = _mm_cvtepi32_pd(ib), pc = _mm_cvtepi32_pd(ic);
    }
    // Top to bottom (ordered as before the offset); equal heights keep their
    // order. Odd: swapped an odd number of times (each flips the sign of the
    // corners' cross product).
    uint32_t Y0 = va.Y, Y1 = vb.Y, Y2 = vc.Y;
    __m128d C0 = pa, C1 = pb, C2 = pc;
    bool odd = false;
    if (Y1 < Y0)
        std::swap(Y0, Y1), std::swap(C0, C1), odd = true;
    if (Y2 < Y1) {
        std::swap(Y1, Y2), std::swap(C1, C2), odd = !odd;
        if (Y1 < Y0)
            std::swap(Y0, Y1), std::swap(C0, C1), odd = !odd;
    }
    Corners t{{C0, C1, C2}, int64_t(Y1) - d.OfY, false, rows.First, rows.Last, 0, 0, _mm_setzero_pd()};
    t.Left = static_cast<int32_t>(left);
    t.Right = static_cast<int32_t>(right);
    // Three corners in a line (dd below is 0): nothing drawn. The corners'
    // differences and their products are exact in doubles, so that dd is.
    // R, G, B, A lie together: read as one word.
    static_assert(offsetof(Vertex, A) == offsetof(Vertex, R) + 3);
    int32_t c0, c1, c2;
    std::memcpy(&c2, &vc.R, 4);
    c0 = c1 = c2;
    if (d.Iip)
        std::memcpy(&c0, &va.R, 4), std::memcpy(&c1, &vb.R, 4);
    const bool colourPlanes = ((c0 ^ c1) | (c0 ^ c2)) != 0;
    const CornerSteps corners = StepsOf(pa, pb, pc);
    t.P0 = corners.P0;
    const __m128d dx1 = corners.Dx1, dy1 = corners.Dy1, dx2 = corners.Dx2, dy2 = corners.Dy2, dd = corners.Dd;
    const double area = _mm_cvtsd_f64(dd);
    if (area == 0) {
        Finish(d, box);
        return {TheHeld().End, TheHeld().End};
    }
    t.ShortLeft = odd ? area > 0 : area < 0;
    static Span blank;
    if ((kWide || !colourPlanes) && d.StqDepth) {
        // STQ and depth, the strips of models: the same values lane by lane;
        // one colour, or in the copy for AVX2 processors shaded too, R, G, B
        // and A four lanes at once.
        static_assert(offsetof(Vertex, T) == offsetof(Vertex, S) + 4 &&
                      offsetof(Vertex, Q) == offsetof(Vertex, S) + 8);
        const __m128d size = d.TexSize;
        // The planes' values at the first corner and their steps: in the copy
        // for AVX2 processors four lanes at once, S, T, Q and Z in that
        // order (S, T and Q converted together); in the other as the pairs
        // (S, T) and (Z, Q).
        __m128d st[3]{}, zq[3]{};
        __m128d stX{}, stY{}, zqX{}, zqY{};
        Quad at0{}, atX{}, atY{};
        int stFlat = 0, zqFlat = 0;
        if constexpr (kWide) {
            const Quad scale = __builtin_shufflevector(size, _mm_set1_pd(1.0), 0, 1, 2, 3);
            auto take = [&](const Vertex &u, int i, Quad &to) __attribute__((target("avx2"))) {
                if constexpr (kTaken) {
                    std::memcpy(&to, taken[i]->Stqz, sizeof(to));
                    return;
                }
                // U, read as the fourth lane, is replaced with Z: one
                // conversion and one blend (the vector forms split them
                // into halves and joins). The lambda is built for AVX2
                // itself: the template around it is not, and a 256-bit
                // operand needs the target where the asm is checked.
                Quad f;
                asm("vcvtps2pd %1, %0" : "=x"(f) : "m"(*reinterpret_cast<const Quad4f *>(&u.S)));
                const double z = u.Z;
                asm("vblendpd $8, %2, %1, %0" : "=x"(to) : "x"(f * scale), "x"(Quad{z, z, z, z}));
            };
            Quad v1, v2;
            take(va, 0, at0), take(vb, 1, v1), take(vc, 2, v2);
            const Quad a1 = v1 - at0, a2 = v2 - at0;
            const double sdx1 = _mm_cvtsd_f64(dx1), sdy1 = _mm_cvtsd_f64(dy1);
            const double sdx2 = _mm_cvtsd_f64(dx2), sdy2 = _mm_cvtsd_f64(dy2), sdd = _mm_cvtsd_f64(dd);
            atX = (a1 * sdy2 - a2 * sdy1) / sdd;
            atY = (a2 * sdx1 - a1 * sdx2) / sdd;
            typedef long long Quad64 __attribute__((vector_size(32)));
            const Quad64 flat = (atX == 0) & (atY == 0);
            const int low = _mm_movemask_pd(_mm_castsi128_pd(__builtin_shufflevector(flat, flat, 0, 1)));
            const int high = _mm_movemask_pd(_mm_castsi128_pd(__builtin_shufflevector(flat, flat, 3, 2)));
            stFlat = low, zqFlat = high;
            // The first corner's pairs, for the rows of the values that do
            // not vary.
            st[0] = __builtin_shufflevector(at0, at0, 0, 1), zq[0] = __builtin_shufflevector(at0, at0, 3, 2);
            zqX = __builtin_shufflevector(atX, atX, 3, 2);
        } else {
            auto take = [&](const Vertex &u, int i) {
                double pair;
                std::memcpy(&pair, &u.S, 8);
                st[i] = _mm_mul_pd(_mm_cvtps_pd(_mm_castpd_ps(_mm_set_sd(pair))), size);
                zq[i] = _mm_set_pd(double(u.Q), double(u.Z));
            };
            take(va, 0), take(vb, 1), take(vc, 2);
            PairPlanes(corners, st[0], st[1], st[2], stX, stY);
            PairPlanes(corners, zq[0], zq[1], zq[2], zqX, zqY);
            const __m128d zero = _mm_setzero_pd();
            stFlat = _mm_movemask_pd(_mm_and_pd(_mm_cmpeq_pd(stX, zero), _mm_cmpeq_pd(stY, zero)));
            zqFlat = _mm_movemask_pd(_mm_and_pd(_mm_cmpeq_pd(zqX, zero), _mm_cmpeq_pd(zqY, zero)));
        }
        const bool varyZ = !(zqFlat & 1), varyQ = !(zqFlat & 2), varySt = stFlat != 3;
        // The spans are written whole, a row at a time, from the parts the
        // rows share: one colour, no fog, no UV, the STQ steps, not UV mode,
        // no shift; the values that do not vary are those of the first corner.
        static_assert(offsetof(Span, R) == 12 && offsetof(Span, F) == 28 && offsetof(Span, dF) == 48 &&
                      offsetof(Span, Z) == 56 && offsetof(Span, dZ) == 64 && offsetof(Span, U) == 72 &&
                      offsetof(Span, dV) == 84 && offsetof(Span, S) == 88 && offsetof(Span, Q) == 96 &&
                      offsetof(Span, dS) == 100 && offsetof(Span, dQ) == 108 &&
                      offsetof(Span, UseUV) == 112 && offsetof(Span, Shift) == 116 && sizeof(Span) == 120);
        const int64_t stepZ = Fix16Z<kWide>(zqX);
        // dS, dT, dQ and a zero word: UseUV false and its padding.
        __m128 steps;
        if constexpr (kWide) {
            const Quad4f f = __builtin_convertvector(atX, Quad4f);
            steps = __builtin_shufflevector(f, Quad4f{}, 0, 1, 2, 4);
        } else {
            const __m128 stepSt = _mm_cvtpd_ps(stX), stepZq = _mm_cvtpd_ps(zqX);
            steps = _mm_movelh_ps(stepSt, _mm_shuffle_ps(stepZq, stepZq, _MM_SHUFFLE(3, 3, 2, 1)));
        }
        // The values that do not vary, those of the first corner: worked out
        // only for the rows of triangles with such values.
        struct Still {
            __m128 St, Q;
            int64_t Z;
        };
        const __m128i zeroPart = _mm_setzero_si128();
        const __m128i colour = _mm_slli_epi32(
            _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(c0), zeroPart), zeroPart), 16);
        // Shaded: the colour's planes, worked out as the other triangles'
        // pairs (R, G) and (B, A) are, and its steps: (F, dR, dG, dB) and
        // (dB, dA, dF and the padding) as the rows store them.
        Quad rgba0{}, rgbaX{}, rgbaY{};
        __m128i shadedSteps = zeroPart, shadedStepsHigh = zeroPart;
        // The lanes of S, T, Q and Z that do not vary (S and T as a pair),
        // which shaded rows take from the first corner as the others do:
        // -0 plus the planes' zero steps could come out +0.
        typedef long long Quad64 __attribute__((vector_size(32)));
        Quad64 stillLanes{};
        if constexpr (kWide) {
            if (colourPlanes) {
                const long long flatSt = stFlat == 3 ? -1 : 0;
                stillLanes = Quad64{flatSt, flatSt, (zqFlat & 2) ? -1 : 0, (zqFlat & 1) ? -1 : 0};
                typedef int Four __attribute__((vector_size(16)));
                auto widened = [&](int32_t c) {
                    return reinterpret_cast<Four>(
                        _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(c), zeroPart), zeroPart));
                };
                rgba0 = __builtin_convertvector(widened(c0), Quad);
                const Quad a1 = __builtin_convertvector(widened(c1), Quad) - rgba0,
                           a2 = __builtin_convertvector(widened(c2), Quad) - rgba0;
                const double sdx1 = _mm_cvtsd_f64(dx1), sdy1 = _mm_cvtsd_f64(dy1);
                const double sdx2 = _mm_cvtsd_f64(dx2), sdy2 = _mm_cvtsd_f64(dy2), sdd = _mm_cvtsd_f64(dd);
                rgbaX = (a1 * sdy2 - a2 * sdy1) / sdd;
                rgbaY = (a2 * sdx1 - a1 * sdx2) / sdd;
                const __m128i rg = Fix16Pair(__builtin_shufflevector(rgbaX, rgbaX, 0, 1)),
                              ba = Fix16Pair(__builtin_shufflevector(rgbaX, rgbaX, 2, 3));
                const __m128i all = _mm_unpacklo_epi64(rg, ba); // dR, dG, dB, dA
                shadedSteps = _mm_slli_si128(all, 4), shadedStepsHigh = _mm_srli_si128(all, 8);
            }
        }
        // The planes with Z first, (Z, S, T, Q), Z's scaled by 2^16 for its
        // Fix16: exactly (no value of a plane comes near the ends of a
        // double's range), so that a row's sum is the scaled one.
        Quad zAt0{}, zAtX{}, zAtY{};
        if constexpr (kWide) {
            const Quad scaled = {65536.0, 1.0, 1.0, 1.0};
            zAt0 = __builtin_shufflevector(at0, at0, 3, 0, 1, 2) * scaled;
            zAtX = __builtin_shufflevector(atX, atX, 3, 0, 1, 2) * scaled;
            zAtY = __builtin_shufflevector(atY, atY, 3, 0, 1, 2) * scaled;
        }
        // Rows of triangles whose values all vary (nearly all) test for none.
        auto rows = [&](auto allVary, Still still, auto shadedRows) __attribute__((always_inline)) {
            constexpr bool all = decltype(allVary)::value;
            constexpr bool shaded = decltype(shadedRows)::value;
            return TriangleRows<kWide, kTaken>(
                d, t, [&](Span & out, int32_t y, __m128i xs, __m128d o) __attribute__((always_inline)) {
                    auto *bytes = reinterpret_cast<char *>(&out);
                    auto put = [&](size_t at, __m128i v) {
                        _mm_storeu_si128(reinterpret_cast<__m128i *>(bytes + at), v);
                    };
                    PlaceRow(out, y, xs);
                    if constexpr (shaded) {
                        put(offsetof(Span, F), shadedSteps);
                        put(offsetof(Span, dB), shadedStepsHigh);
                    } else {
                        put(offsetof(Span, R), colour);
                        if constexpr (kWide) {
                            // F to dF, the padding and Z's first word (Z is
                            // stored below) in one store.
                            typedef long long Quad64 __attribute__((vector_size(32)));
                            const Quad64 none{};
                            std::memcpy(bytes + offsetof(Span, F), &none, sizeof(none));
                        } else {
                            put(offsetof(Span, F), zeroPart);  // F, dR, dG, dB
                            put(offsetof(Span, dB), zeroPart); // dB, dA, dF and the padding
                        }
                    }
                    // Unshaded rows whose values all vary (nearly all) work
                    // them out with Z first: its Fix16 from the low lane, no
                    // permute at the end of the row's chain. S, T and Q go in
                    // with Z's word in dV, which the zero store after puts back.
                    constexpr bool zFirst = kWide && all && !shaded;
                    if constexpr (zFirst) {
                        const Quad x = __builtin_shufflevector(o, o, 0, 0, 0, 0);
                        const Quad y2 = __builtin_shufflevector(o, o, 1, 1, 1, 1);
                        const Quad v = (zAt0 + zAtX * x) + zAtY * y2;
                        _mm_storeu_ps(reinterpret_cast<float *>(&out.dV), __builtin_convertvector(v, Quad4f));
                        out.Z = Fix16ZOfScaled(__builtin_shufflevector(v, v, 0, 1));
                    }
                    put(offsetof(Span, U), zeroPart); // U, V, dU, dV
                    if constexpr (!kWide)
                        _mm_storeu_ps(&out.dS, steps);
                    out.Shift = 0;
                    out.dZ = stepZ;
                    __m128 st2 = still.St;
                    int64_t z = still.Z;
                    __m128 q = still.Q;
                    if constexpr (zFirst) {
                        _mm_storeu_ps(&out.dS, steps);
                        return;
                    }
                    if constexpr (kWide) {
                        if (all || varySt || varyZ || varyQ) {
                            const Quad x = __builtin_shufflevector(o, o, 0, 0, 0, 0);
                            const Quad y2 = __builtin_shufflevector(o, o, 1, 1, 1, 1);
                            Quad v = (at0 + atX * x) + atY * y2;
                            if constexpr (shaded)
                                v = stillLanes ? at0 : v;
                            const Quad4f f = __builtin_convertvector(v, Quad4f);
                            if constexpr (all) {
                                // S, T, Q and dS's word (stored again below)
                                // in one store.
                                _mm_storeu_ps(&out.S, f);
                            } else {
                                if (varySt)
                                    st2 = f;
                                if (varyQ)
                                    q = __builtin_shufflevector(f, f, 2, 2, 2, 2);
                            }
                            // Z's lane comes from whole corner values and
                            // finite steps (dd is at least 1/256): a number.
                            if (all || varyZ)
                                z = Fix16ZOfNumber(__builtin_shufflevector(v, v, 3, 2));
                            if constexpr (shaded) {
                                const Quad c = (rgba0 + rgbaX * x) + rgbaY * y2;
                                const __m128i rg = Fix16Pair(__builtin_shufflevector(c, c, 0, 1)),
                                              ba = Fix16Pair(__builtin_shufflevector(c, c, 2, 3));
                                put(offsetof(Span, R), _mm_unpacklo_epi64(rg, ba));
                            }
                        }
                        if constexpr (!all) {
                            _mm_storel_pi(reinterpret_cast<__m64 *>(&out.S), st2);
                            _mm_store_ss(&out.Q, q);
                        }
                        out.Z = z;
                        _mm_storeu_ps(&out.dS, steps);
                        return;
                    }
                    const __m128d x = _mm_unpacklo_pd(o, o), y2 = _mm_unpackhi_pd(o, o);
                    if (all || varySt)
                        st2 = _mm_cvtpd_ps(
                            _mm_add_pd(_mm_add_pd(st[0], _mm_mul_pd(stX, x)), _mm_mul_pd(stY, y2)));
                    _mm_storel_pi(reinterpret_cast<__m64 *>(&out.S), st2);
                    if (all || varyZ || varyQ) {
                        const __m128d v =
                            _mm_add_pd(_mm_add_pd(zq[0], _mm_mul_pd(zqX, x)), _mm_mul_pd(zqY, y2));
                        if (all || varyZ)
                            z = Fix16Z(v);
                        if (all || varyQ) {
                            q = _mm_cvtpd_ps(v);
                            q = _mm_shuffle_ps(q, q, 1);
                        }
                    }
                    out.Z = z;
                    _mm_store_ss(&out.Q, q);
                });
        };
        if constexpr (kWide) {
            // Shaded rows work out every plane (those that do not vary
            // taken as they are): few triangles, no copy for those.
            if (colourPlanes)
                return rows(std::true_type{}, Still{}, std::true_type{});
        }
        // All vary: neither Z nor Q flat, and S or T not. Counted, the one
        // test of the flat lanes at once pays in the copy for the baseline,
        // not in the other.
        if (kWide ? varySt && varyZ && varyQ : static_cast<unsigned>(stFlat | zqFlat << 2) <= 2)
            return rows(std::true_type{}, Still{}, std::false_type{});
        Still still{_mm_setzero_ps(), _mm_set_ss(1.0f), varyZ ? 0 : Fix16Z<kWide>(zq[0])};
        if (!(varySt && varyQ)) {
            const __m128 atQ = _mm_cvtpd_ps(zq[0]);
            still.St = _mm_cvtpd_ps(st[0]), still.Q = _mm_shuffle_ps(atQ, atQ, 1);
        }
        return rows(std::false_type{}, still, std::false_type{});
    }
    const int32_t colours[3] = {c0, c1, c2};
    const Vertex *v[3] = {&va, &vb, &vc};
    const Needed needed(d);
    // Only the values the pixels use are taken, a pair at a time; the lanes
    // of the pairs not taken are neither written nor read.
    Attributes at[3];
    // S and T lie together: converted and scaled together.
    static_assert(offsetof(Vertex, T) == offsetof(Vertex, S) + 4);
    const __m128d size = d.TexSize;
    for (int i = 0; i < 3; ++i) {
        const Vertex &u = *v[i];
        double *a = at[i].v;
        if (colourPlanes) {
            // Widened and converted two at a time.
            const __m128i c = _mm_unpacklo_epi16(
                _mm_unpacklo_epi8(_mm_cvtsi32_si128(colours[i]), _mm_setzero_si128()), _mm_setzero_si128());
            _mm_storeu_pd(a + A_R, _mm_cvtepi32_pd(c));
            _mm_storeu_pd(a + A_B, _mm_cvtepi32_pd(_mm_shuffle_epi32(c, _MM_SHUFFLE(3, 2, 3, 2))));
        }
        if (needed.Fog || needed.Depth) {
            a[A_F] = needed.Fog ? u.F : 0.0;
            a[A_Z] = needed.Depth ? u.Z : 0.0;
        }
        if (needed.Stq) {
            double st;
            std::memcpy(&st, &u.S, 8);
            _mm_storeu_pd(a + A_S, _mm_mul_pd(_mm_cvtps_pd(_mm_castpd_ps(_mm_set_sd(st))), size));
        }
        if (needed.Stq || needed.Uv) {
            a[A_Q] = needed.Stq ? u.Q : 0.0;
            a[A_U] = needed.Uv ? double(u.U) / 16.0 : 0.0;
        }
        if (needed.Uv) {
            a[A_V] = double(u.V) / 16.0;
            a[A_COUNT] = 0.0;
        }
    }
    // Planes of the values over the pixel coordinates, two values at a time.
    double dx[A_COUNT + 1], dy[A_COUNT + 1];
    auto planes = [&](int k) {
        __m128d stepX, stepY;
        PairPlanes(corners, _mm_loadu_pd(at[0].v + k), _mm_loadu_pd(at[1].v + k), _mm_loadu_pd(at[2].v + k),
                   stepX, stepY);
        _mm_storeu_pd(dx + k, stepX), _mm_storeu_pd(dy + k, stepY);
    };
    if (colourPlanes) {
        planes(A_R);
        planes(A_B);
    }
    if (needed.Fog || needed.Depth)
        planes(A_F);
    if (needed.Stq)
        planes(A_S);
    if (needed.Stq || needed.Uv)
        planes(A_Q);
    if (needed.Uv)
        planes(A_V);
    Varying varying;
    varying.Rgba =
        colourPlanes && !(Flat(dx, dy, A_R) && Flat(dx, dy, A_G) && Flat(dx, dy, A_B) && Flat(dx, dy, A_A));
    varying.F = needed.Fog && !Flat(dx, dy, A_F);
    varying.Z = needed.Depth && !Flat(dx, dy, A_Z);
    varying.St = needed.Stq && !(Flat(dx, dy, A_S) && Flat(dx, dy, A_T));
    varying.Q = needed.Stq && !Flat(dx, dy, A_Q);
    varying.Uv = needed.Uv && !(Flat(dx, dy, A_U) && Flat(dx, dy, A_V));
    // The steps, and the values of the planes that do not vary; copied from
    // a blank span (not const: a known blank becomes a slow string store).
    Span s = blank;
    // One colour: steps of 0, as in the blank span.
    FillSteps(s, dx, needed, colourPlanes);
    // Only the planes that do not vary: the rows work out the others.
    Needed flat = needed;
    flat.Fog = needed.Fog && !varying.F, flat.Depth = needed.Depth && !varying.Z;
    flat.Stq = needed.Stq && !(varying.St && varying.Q), flat.Uv = needed.Uv && !varying.Uv;
    FillStart(s, at[0].v, flat, d.Fst, colourPlanes && !varying.Rgba);
    if (!colourPlanes)
        OneColour(s, colours[0]);
    return TriangleRows<kWide, kTaken>(
        d, t, [&](Span & out, int32_t y, __m128i xs, __m128d o) __attribute__((always_inline)) {
            // Copied before the row's values are written into the copy: a copy
            // of values just stored would wait for the stores.
            CopySpan(out, s);
            PlaceRow(out, y, xs);
            RowStart(out, at[0].v, dx, dy, o, varying);
        });
}

} // namespace

void DrawTriangleRowsNarrow(const DrawSetup &d, const Vertex &va, const Vertex &vb, const Vertex &vc,
                            TriangleRowRange rows) {
    TriangleOf<false>(d, va, vb, vc, rows);
}

// The same operations in the same order: the three-operand encodings save
// the copies of registers the two-operand ones need, and the model strips'
// rows work out their S, T, Z and Q in one 256-bit register.
__attribute__((target("avx2"))) void DrawTriangleRowsWide(const DrawSetup &d, const Vertex &va,
                                                          const Vertex &vb, const Vertex &vc,
                                                          TriangleRowRange rows) {
    TriangleOf<true>(d, va, vb, vc, rows);
}

__attribute__((target("avx2"))) HeldRows DrawTakenTriangleRows(const DrawSetup &d, const TakenCorner &ta,
                                                               const TakenCorner &tb, const TakenCorner &tc,
                                                               const TakenBounds &bounds) {
    const TakenCorner *const taken[3] = {&ta, &tb, &tc};
    return TriangleOf<true, true>(d, ta.V, tb.V, tc.V, {bounds.First, bounds.Last}, taken, bounds);
}

__attribute__((target("avx2"))) void DrawStripRows(const DrawSetup &d, const TakenCorner *v,
                                                   const TakenBounds *bounds, uint64_t draw, HeldRows *rows) {
    Held &held = TheHeld();
    // Held spans are kept to be drawn again only where they are held; a
    // first pass put off stays so while the strip writes its spans again.
    const bool again = draw != 0 && Holds(held, d, ThePutOff().D && held.NoneHeld());
    for (; draw != 0; draw &= draw - 1) {
        const int t = __builtin_ctzll(draw);
        const TakenCorner &ta = v[t], &tb = v[t + 1], &tc = v[t + 2];
        const TakenBounds &bd = bounds[t];
        HeldRows r = rows[t];
        // As the spans were held, with room for its rows as TriangleRows
        // makes it (else it makes the room, which lets go of them).
        if (again && r.From != r.To && held.End == r.From &&
            reinterpret_cast<intptr_t>(held.Full) - reinterpret_cast<intptr_t>(held.End) >=
                (int64_t(bd.Last) - bd.First + 1) * static_cast<intptr_t>(sizeof(Span))) {
            // The planes of S and T as the set-up works them out (the same
            // operations lane by lane as its four lanes), and the first corner.
            const CornerSteps corners = StepsOf(_mm_load_pd(&ta.X), _mm_load_pd(&tb.X), _mm_load_pd(&tc.X));
            const __m128d p0 = corners.P0, at0 = _mm_load_pd(ta.Stqz);
            __m128d atX, atY;
            PairPlanes(corners, at0, _mm_load_pd(tb.Stqz), _mm_load_pd(tc.Stqz), atX, atY);
            // From the planes where S or T varies, else the first corner's
            // (a -0 plus zero steps would come out +0).
            const __m128d zero = _mm_setzero_pd();
            const bool varySt =
                _mm_movemask_pd(_mm_and_pd(_mm_cmpeq_pd(atX, zero), _mm_cmpeq_pd(atY, zero))) != 3;
            const __m128 first = _mm_cvtpd_ps(at0), steps = _mm_cvtpd_ps(atX);
            const int32_t boxY0 = r.From->Y, boxY1 = r.To[-1].Y;
            // S and T at a span's first pixel.
            auto stAt = [&](const Span &sp) __attribute__((always_inline)) {
                if (!varySt)
                    return first;
                const __m128d o = _mm_sub_pd(_mm_set_pd(double(sp.Y), double(sp.X0)), p0);
                const __m128d x = _mm_unpacklo_pd(o, o), y2 = _mm_unpackhi_pd(o, o);
                return _mm_cvtpd_ps(_mm_add_pd(_mm_add_pd(at0, _mm_mul_pd(atX, x)), _mm_mul_pd(atY, y2)));
            };
            auto write = [&](Span & out, __m128 st) __attribute__((always_inline)) {
                _mm_storel_pi(reinterpret_cast<__m64 *>(&out.S), st);
                _mm_storel_pi(reinterpret_cast<__m64 *>(&out.dS), steps);
            };
            Span *end = r.To;
            const uint32_t stamp = held.Stamp;
            if (ThePutOff().D) {
                // Over spans put off, written where they lie, the rows are
                // not looked at (whatever else would be held draws those
                // spans first: Holds); the first pass's S, T and steps are
                // kept before the detail's take their place.
                static_assert(offsetof(Span, T) == offsetof(Span, S) + 4 &&
                              offsetof(Span, dT) == offsetof(Span, dS) + 4 &&
                              offsetof(SpanSt, dS) == offsetof(SpanSt, S) + 8);
                SpanSt *kept = ThePutOff().St + (r.From - held.S);
                for (Span *at = r.From; at != r.To; ++at, ++kept) {
                    std::memcpy(&kept->S, &at->S, 8);
                    std::memcpy(&kept->dS, &at->dS, 8);
                    write(*at, stAt(*at));
                }
            } else {
                const Span *from = r.From;
                end = r.From;
                for (; from != r.To; ++from, ++end) {
                    Span &out = NextHeld(held, end, from->Y, from->X0, from->X1);
                    // The rows are those held when the spans were made, none
                    // of which overlaps: out is the row as it lies. Were held
                    // spans drawn, the rest moves down (ahead of where it is
                    // read).
                    const __m128 st = stAt(*from);
                    if (&out != from)
                        CopySpan(out, *from);
                    write(out, st);
                }
            }
            held.End = end;
            held.Writes += 1;
            if (held.Stamp != stamp)
                r = {nullptr, nullptr};
            HeldBox(held, Box{bd.Left, boxY0, bd.Right, boxY1});
        } else {
            r = DrawTakenTriangleRows(d, ta, tb, tc, bd);
        }
        rows[t] = r;
    }
}

uint64_t HeldWrites() {
    return TheHeld().Writes;
}

void DrawTriangleRows(const DrawSetup &d, const Vertex &va, const Vertex &vb, const Vertex &vc,
                      TriangleRowRange rows) {
    if (gWideKernels)
        DrawTriangleRowsWide(d, va, vb, vc, rows);
    else
        DrawTriangleRowsNarrow(d, va, vb, vc, rows);
}

// The feeding thread, recording, holds nothing: the workers hold what it
// would (outside a tag's data, which the workers run as it is).
void HoldTriangleSpans(bool hold) {
    if (Recording()) {
        if (!Record::InRun())
            Record::Simple(Record::REC_HOLD, hold);
        return;
    }
    Held &h = TheHeld();
    // With nothing held no row holds anything either.
    if (!hold && !h.Across && h.Any())
        DrawHeldSpans();
    h.Open = hold;
}

void KeepHeldSpans(bool keep) {
    if (Recording()) {
        if (!Record::InRun())
            Record::Simple(Record::REC_KEEP, keep);
        return;
    }
    TheHeld().Across = keep;
    if (!keep)
        DrawAnyHeldSpans();
}

void DrawAnyHeldSpans() {
    if (Recording()) {
        if (!Record::InRun())
            Record::Simple(Record::REC_DRAW_HELD);
        return;
    }
    if (TheHeld().Any())
        DrawHeldSpans();
}

bool AnyHeldSpans() {
    return TheHeld().Any();
}

namespace {

// Whether a texture holding decoded tiles may lie in the pages held spans
// draw in.
[[gnu::always_inline]] inline bool DecodedWhereDrawn(Held &h) {
    for (const Held::LetGo &c : h.LetGoes)
        if (c.Seen == TheTextureCounts().DecodedPagesChanged && c.F0 == h.F0 && c.F1 == h.F1 &&
            c.Z0 == h.Z0 && c.Z1 == h.Z1)
            return c.Any;
    Held::LetGo &c = h.LetGoes[h.NextLetGo];
    h.NextLetGo ^= 1;
    c.Any = TextureTilesDecoded() &&
            (TexturePagesCached(h.F0, h.F1) || (h.Z0 <= h.Z1 && TexturePagesCached(h.Z0, h.Z1)));
    c.Seen = TheTextureCounts().DecodedPagesChanged, c.F0 = h.F0, c.F1 = h.F1, c.Z0 = h.Z0, c.Z1 = h.Z1;
    return c.Any;
}

// The held spans, sprites and boxes let go of once drawn (or put off).
void Emptied(Held &h) {
    h.End = h.S, h.Boxes = 0;
    if (++h.Stamp == 0) {
        for (Held::Row &r : h.Rows)
            r.Stamp = 0;
        h.Stamp = 1;
    }
}

// The first pass put off, drawn before what is held: with the held spans
// where they are all of its own drawn again by the detail pass (PutOff),
// both in one go where the pixel pipeline can (true: the held spans are
// drawn). Else alone, its S and T put back in its spans for it.
bool DrawDeferred(Held &h) {
    const DrawSetup &first = *ThePutOff().D;
    const int count = ThePutOff().Count;
    ThePutOff().D = nullptr;
    if (h.Count() == count && h.D != &first && DrawSpansTwice(first, ThePutOff().St, *h.D, h.S, count))
        return true;
    // Only the spans written again hold the detail's S and T (all that are
    // held: any other triangle draws the first pass before it is held).
    const int written = std::min(h.Count(), count);
    SpanSt now[Held::kSpans];
    auto swap = [&](const SpanSt *from, SpanSt *to) {
        for (int i = 0; i < written; ++i) {
            Span &sp = h.S[i];
            if (to)
                to[i] = SpanSt{sp.S, sp.T, sp.dS, sp.dT};
            sp.S = from[i].S, sp.T = from[i].T, sp.dS = from[i].dS, sp.dT = from[i].dT;
        }
    };
    swap(ThePutOff().St, now);
    DrawSpans(first, h.S, count);
    swap(now, nullptr);
    return false;
}

[[gnu::noinline]] void DrawWhatIsHeld(Held &h, bool setupChanges) {
    const bool drawn = ThePutOff().D && DrawDeferred(h);
    if (h.Sprites > 0)
        DrawHeldSprites();
    if (h.End != h.S && !drawn)
        DrawSpans(*h.D, h.S, h.Count());
    // No texture in the pages drawn in: nothing to let go of.
    if (h.Boxes > 0 && DecodedWhereDrawn(h))
        for (int i = 0; i < h.Boxes; ++i)
            InvalidateBox(*h.D, h.Drawn[i]);
    Emptied(h);
    if (setupChanges)
        h.Apart = -1, h.Changes += 1;
}

// Registers of the other context than held spans were made under (context
// `ctxt`) whose writes change no set-up and read no memory: a first pass's
// spans may wait across them for its detail pass, which sets them (its
// texture, filter, clamp and blend). Each register's two contexts' lie
// side by side, the first's at an even address.
bool OtherContextsOnly(uint32_t address, uint64_t value, uint32_t ctxt) {
    static_assert(REG_TEX0_1 % 2 == 0 && REG_TEX0_2 == REG_TEX0_1 + 1 && REG_CLAMP_1 % 2 == 0 &&
                  REG_CLAMP_2 == REG_CLAMP_1 + 1 && REG_TEX1_1 % 2 == 0 && REG_TEX1_2 == REG_TEX1_1 + 1 &&
                  REG_MIPTBP1_1 % 2 == 0 && REG_MIPTBP1_2 == REG_MIPTBP1_1 + 1 && REG_MIPTBP2_1 % 2 == 0 &&
                  REG_MIPTBP2_2 == REG_MIPTBP2_1 + 1 && REG_ALPHA_1 % 2 == 0 &&
                  REG_ALPHA_2 == REG_ALPHA_1 + 1);
    if ((address & 1) == ctxt)
        return false;
    switch (address) {
    case REG_TEX0_1:
    case REG_TEX0_2:
        return !Tex0MayLoadClut(value);
    case REG_CLAMP_1:
    case REG_CLAMP_2:
    case REG_TEX1_1:
    case REG_TEX1_2:
    case REG_MIPTBP1_1:
    case REG_MIPTBP1_2:
    case REG_MIPTBP2_1:
    case REG_MIPTBP2_2:
    case REG_ALPHA_1:
    case REG_ALPHA_2:
        return true;
    default:
        return false;
    }
}

} // namespace

void DrawHeldSpansBefore(uint32_t address, uint64_t value) {
    Held &h = TheHeld();
    if (!h.Any())
        return;
    const DrawSetup *under = ThePutOff().D ? ThePutOff().D : h.D;
    if (OtherContextsOnly(address, value, under ? under->Ctxt : 0)) {
        // The held spans put off for a detail pass to draw them again (its
        // set-up's registers come first; DrawStripRows keeps their S and T
        // as it writes its own over them). Boxes whose pages hold decoded
        // textures are let go of as they are drawn: those are drawn now.
        if (!ThePutOff().D && h.Sprites == 0 && h.End != h.S && !(h.Boxes > 0 && DecodedWhereDrawn(h))) {
            ThePutOff().D = h.D, ThePutOff().Count = h.Count();
            Emptied(h);
            return;
        }
        if (ThePutOff().D && h.NoneHeld())
            return;
    }
    DrawHeldSpans();
}

void DrawHeldSpans(bool setupChanges) {
    Held &h = TheHeld();
    // Most register writes come with nothing held: no row has the stamp
    // either (a row takes it only with a span held on it).
    if (h.Any())
        DrawWhatIsHeld(h, setupChanges);
    else if (setupChanges)
        h.Apart = -1, h.Changes += 1;
}

// A corner's texel coordinates, as Of() gives them.
void Corner(const DrawSetup &d, const Vertex &v, double *u, double *t) {
    if (d.Fst) {
        *u = double(v.U) / 16.0, *t = double(v.V) / 16.0;
        return;
    }
    const double q = v.Q;
    *u = double(v.S) * d.Tex.Width / q, *t = double(v.T) * d.Tex.Height / q;
}

// Where a sprite's pixels lie and how its texel coordinates step.
struct SpriteGeometry {
    double U0, T0, dU, dT;
    int64_t Cx0, Cx1, Cy0, Cy1; // columns [Cx0, Cx1), rows Cy0..Cy1
    // UV sprites: the corners' V and y (12.4, after the offset).
    bool Uv;
    int64_t V0, V1, Y0, Y1;
};

SpriteGeometry GeometryOf(const DrawSetup &d, const Vertex &va, const Vertex &vb, int64_t x0, int64_t y0,
                          int64_t x1, int64_t y1) {
    SpriteGeometry g;
    // Texel coordinates at the two corners; a sprite maps them linearly.
    double u1, t1;
    Corner(d, va, &g.U0, &g.T0), Corner(d, vb, &u1, &t1);
    g.dU = (u1 - g.U0) * 16.0 / double(x1 - x0), g.dT = (t1 - g.T0) * 16.0 / double(y1 - y0);
    g.Cx0 = std::max<int64_t>(CeilDiv16(std::min(x0, x1)), d.ScX0);
    g.Cx1 = std::min<int64_t>(CeilDiv16(std::max(x0, x1)), int64_t(d.ScX1) + 1);
    g.Cy0 = std::max<int64_t>(CeilDiv16(std::min(y0, y1)), d.ScY0);
    g.Cy1 = std::min<int64_t>(CeilDiv16(std::max(y0, y1)) - 1, d.ScY1);
    g.Uv = d.Fst, g.V0 = va.V, g.V1 = vb.V, g.Y0 = y0, g.Y1 = y1;
    return g;
}

// The rows' V of a UV sprite whose rows all lie on whole 16.16 values: with
// D = Y1 - Y0 (below 2^16) dividing both 65536 (V1 - V0) and
// N = 4096 (V0 D + (V1 - V0)(16 Cy0 - Y0)), the doubles round nowhere and
// Fix16(T0 + dT (row - y0 / 16)) is N / D, a row adding 65536 (V1 - V0) / D.
// False, with nothing written, where that does not hold or a value would
// leave 32 bits (the doubles clamp it).
bool ExactRowsV(const SpriteGeometry &g, int32_t *rowV) {
    const int64_t dv = g.V1 - g.V0, den = g.Y1 - g.Y0;
    if (!g.Uv || den == 0)
        return false;
    const int64_t n = 4096 * (g.V0 * den + dv * (g.Cy0 * 16 - g.Y0));
    if ((65536 * dv) % den != 0 || n % den != 0)
        return false;
    const int64_t step = 65536 * dv / den, first = n / den, last = first + step * (g.Cy1 - g.Cy0);
    if (std::min(first, last) < INT32_MIN || std::max(first, last) > INT32_MAX)
        return false;
    for (int64_t row = 0; row <= g.Cy1 - g.Cy0; ++row)
        rowV[row] = static_cast<int32_t>(first + step * row);
    return true;
}

// Each row's V of a sprite with rows (Cy0 <= Cy1) into rowV.
void RowsVOf(const SpriteGeometry &g, int64_t y0, int32_t *rowV) {
    if (!ExactRowsV(g, rowV))
        for (int64_t row = g.Cy0; row <= g.Cy1; ++row)
            rowV[row - g.Cy0] = Fix16(g.T0 + g.dT * (double(row * 16 - y0) / 16.0));
}

// The sprite run's rows of a sprite with rows, their V in rowV.
SpriteRows RowsWith(const SpriteGeometry &g, int64_t x0, const Vertex &vb, const int32_t *rowV) {
    const uint32_t colour = vb.R | vb.G << 8 | vb.B << 16 | uint32_t(vb.A) << 24;
    SpriteRows rows{static_cast<int32_t>(g.Cx0),
                    static_cast<int32_t>(g.Cx1),
                    static_cast<int32_t>(g.Cy0),
                    static_cast<int32_t>(g.Cy1),
                    Fix16(g.U0 + g.dU * (double(g.Cx0 * 16 - x0) / 16.0)),
                    Fix16(g.dU),
                    rowV,
                    colour,
                    vb.Z};
    // RowsVOf's V: whole steps of one sign, or Fix16 of T0 + dT x for x
    // rising with the row, each step of which rounds monotonically (no NaN
    // from finite T0 and dT), then floors and clamps.
    rows.Ordered = std::isfinite(g.T0) && std::isfinite(g.dT);
    return rows;
}

// The sprite run's rows of a sprite with rows (Cy0 <= Cy1), each row's V
// into rowV.
SpriteRows RowsOf(const SpriteGeometry &g, int64_t x0, int64_t y0, const Vertex &vb, int32_t *rowV) {
    RowsVOf(g, y0, rowV);
    return RowsWith(g, x0, vb, rowV);
}

// The rows' V of the last large sprite, by all they are worked out from:
// passes draw strip after strip over the same rows, which differ only in U.
struct LastRowsV {
    bool Valid = false, Uv = false;
    int64_t V0 = 0, V1 = 0, Y0 = 0, Y1 = 0, Cy0 = 0, Cy1 = 0, RowY0 = 0;
    uint64_t T0 = 0, dT = 0; // the doubles' bits
    int32_t V[2048];
};

[[gnu::always_inline]] inline LastRowsV &TheLastRowsV() {
    return Mine<struct LastRowsVTag, LastRowsV>::Get();
}

// Whether the kept rows' V are those of a sprite's rows.
bool RowsVKept(const SpriteGeometry &g, int64_t y0) {
    const LastRowsV &k = TheLastRowsV();
    uint64_t t0, dt;
    std::memcpy(&t0, &g.T0, sizeof t0), std::memcpy(&dt, &g.dT, sizeof dt);
    return k.Valid && k.Uv == g.Uv && k.V0 == g.V0 && k.V1 == g.V1 && k.Y0 == g.Y0 && k.Y1 == g.Y1 &&
           k.Cy0 == g.Cy0 && k.Cy1 == g.Cy1 && k.RowY0 == y0 && k.T0 == t0 && k.dT == dt;
}

const int32_t *KeptRowsV(const SpriteGeometry &g, int64_t y0) {
    LastRowsV &k = TheLastRowsV();
    if (!RowsVKept(g, y0)) {
        uint64_t t0, dt;
        std::memcpy(&t0, &g.T0, sizeof t0), std::memcpy(&dt, &g.dT, sizeof dt);
        RowsVOf(g, y0, k.V);
        k.Valid = true, k.Uv = g.Uv, k.V0 = g.V0, k.V1 = g.V1, k.Y0 = g.Y0, k.Y1 = g.Y1;
        k.Cy0 = g.Cy0, k.Cy1 = g.Cy1, k.RowY0 = y0, k.T0 = t0, k.dT = dt;
    }
    return k.V;
}

// The rows of small UV sprites seen lately, by their corners after the
// offset, their UVs and the scissor: passes draw the same few sprites page
// after page, and the sprite run keeps what it made of them with them.
constexpr int kKeptSpriteRows = 4, kKeptSpriteSetBits = 9, kKeptSpriteSets = 1 << kKeptSpriteSetBits;

struct KeptSprite {
    int32_t Key[12];
    SpriteRows Rows;
    int32_t V[kKeptSpriteRows];
    SpriteHint Hint;
};

struct KeptSprites {
    KeptSprite Way[kKeptSpriteSets][2] = {};
    uint8_t Older[kKeptSpriteSets] = {}; // the way to replace next
};

// Zero until used: no set-up at start.
[[gnu::always_inline]] inline KeptSprites &TheKeptSprites() {
    return Mine<struct KeptSpritesTag, KeptSprites>::Get();
}

inline bool SameSpriteKey(const int32_t *a, const int32_t *b) {
    __m128i diff = _mm_setzero_si128();
    for (int i = 0; i < 12; i += 4)
        diff = _mm_or_si128(diff, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(a + i)),
                                                _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + i))));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(diff, _mm_setzero_si128())) == 0xFFFF;
}

[[gnu::always_inline]] inline void FinishRows(const DrawSetup &d, const SpriteRows &rows) {
    Box box;
    box.X0 = rows.X0, box.X1 = rows.X1 - 1, box.Y0 = rows.Y0, box.Y1 = rows.Y1;
    Finish(d, box);
}

// Draws and finishes a UV sprite through the sprite run from its kept rows,
// keeping them when they are not kept; false when it must take the other
// ways.
// g is the sprite's geometry when *made says it was worked out.
[[gnu::always_inline]] inline bool DrawKeptSprite(const DrawSetup &d, const Vertex &va, const Vertex &vb,
                                                  int64_t x0, int64_t y0, int64_t x1, int64_t y1,
                                                  SpriteGeometry &g, bool &made) {
    // Empty slots (all zero) never match: a sprite with x0 == x1 draws nothing and is not kept.
    const int32_t key[12] = {static_cast<int32_t>(x0),
                             static_cast<int32_t>(y0),
                             static_cast<int32_t>(x1),
                             static_cast<int32_t>(y1),
                             static_cast<int32_t>(va.U),
                             static_cast<int32_t>(va.V),
                             static_cast<int32_t>(vb.U),
                             static_cast<int32_t>(vb.V),
                             d.ScX0,
                             d.ScX1,
                             d.ScY0,
                             d.ScY1};
    uint32_t hash =
        static_cast<uint32_t>(key[0]) * 0x9E3779B1u + static_cast<uint32_t>(key[1]) * 0x85EBCA6Bu +
        static_cast<uint32_t>(key[4]) * 0xC2B2AE35u + static_cast<uint32_t>(key[5]) * 0x27D4EB2Fu +
        static_cast<uint32_t>(key[2]) + static_cast<uint32_t>(key[3]) * 0x165667B1u;
    hash = (hash ^ (hash >> 16)) * 0x7FEB352Du;
    const uint32_t set = (hash ^ (hash >> 15)) >> (32 - kKeptSpriteSetBits);
    KeptSprites &kept = TheKeptSprites();
    KeptSprite *k = nullptr;
    for (int i = 0; i < 2 && !k; ++i)
        if (SameSpriteKey(kept.Way[set][i].Key, key)) {
            k = &kept.Way[set][i];
            kept.Older[set] = static_cast<uint8_t>(1 - i);
        }
    const uint32_t colour = vb.R | vb.G << 8 | vb.B << 16 | uint32_t(vb.A) << 24;
    // Held sprites are drawn before a kept sprite is.
    Held &h = TheHeld();
    if (k) {
        k->Rows.Colour = colour, k->Rows.Z = vb.Z;
        if (h.Sprites > 0)
            DrawHeldSprites();
        if (k->Hint.Shape && DrawHintedSpriteRun(d, k->Rows)) {
            FinishRows(d, k->Rows);
            return true;
        }
    }
    if (!SpriteRunApplies(d))
        return false;
    if (!k) {
        g = GeometryOf(d, va, vb, x0, y0, x1, y1), made = true;
        if (g.Cx1 <= g.Cx0 || g.Cy1 < g.Cy0 || g.Cy1 - g.Cy0 >= kKeptSpriteRows)
            return false;
        const int way = kept.Older[set];
        kept.Older[set] = static_cast<uint8_t>(1 - way);
        k = &kept.Way[set][way];
        std::memcpy(k->Key, key, sizeof(key));
        k->Rows = RowsOf(g, x0, y0, vb, k->V);
        k->Hint = SpriteHint{};
        k->Rows.Hint = &k->Hint;
        if (h.Sprites > 0)
            DrawHeldSprites();
    }
    if (!DrawSpriteRun(d, k->Rows))
        return false;
    FinishRows(d, k->Rows);
    return true;
}

// Sprites the smear's draw takes, side by side over the same rows (the
// kept rows' V) with the same texel step, each from its own texel column:
// passes send a strip of them, and one run draws them for less than one
// run each. Held while a packet holds triangles, drawn before anything
// else may see the memory; they cover no pixel twice and read no page
// they write (or are drawn one by one), so drawn together they draw what
// they would one after another.
void DrawAnySprite(const DrawSetup &d, const Vertex &vb, const SpriteGeometry &g, int64_t x0, int64_t y0,
                   bool mayHold);

namespace {

struct HeldSprites {
    static constexpr int kMost = 64;
    const DrawSetup *D = nullptr;
    SpriteRows Rows{}; // all of them
    struct Piece {
        SpriteGeometry G;
        int64_t X0, Y0;
        Vertex Vb;
    } Pieces[kMost];
    RunPiece Starts[kMost];
};

[[gnu::always_inline]] inline HeldSprites &TheHeldSprites() {
    return Mine<struct HeldSpritesTag, HeldSprites>::Get();
}

void DrawHeldSprites() {
    Held &h = TheHeld();
    HeldSprites &hs = TheHeldSprites();
    const int count = h.Sprites;
    h.Sprites = 0;
    const DrawSetup &d = *hs.D;
    if (count > 1 ? DrawJoinedSpriteRun(d, hs.Rows) : DrawSpriteRun(d, hs.Rows)) {
        for (int i = 0; i < count; ++i) {
            const SpriteGeometry &g = hs.Pieces[i].G;
            Finish(d, Box{static_cast<int32_t>(g.Cx0), static_cast<int32_t>(g.Cy0),
                          static_cast<int32_t>(g.Cx1 - 1), static_cast<int32_t>(g.Cy1)});
        }
        return;
    }
    for (int i = 0; i < count; ++i) {
        const HeldSprites::Piece &p = hs.Pieces[i];
        DrawAnySprite(d, p.Vb, p.G, p.X0, p.Y0, false);
    }
}

// Holds a sprite that continues the held ones; false when it does not.
[[gnu::always_inline]] inline bool JoinHeld(Held &h, const DrawSetup &d, const Vertex &vb,
                                            const SpriteGeometry &g, int64_t x0, int64_t y0) {
    HeldSprites &hs = TheHeldSprites();
    if (&d != hs.D || h.Sprites == HeldSprites::kMost || !RowsVKept(g, y0))
        return false;
    const SpriteRows rows = RowsWith(g, x0, vb, hs.Rows.V);
    SpriteRows &all = hs.Rows;
    if (rows.X0 != all.X1 || rows.dU != all.dU || rows.Colour != all.Colour || rows.Z != all.Z ||
        rows.X1 - all.X0 > 2048)
        return false;
    hs.Starts[h.Sprites] = RunPiece{static_cast<uint32_t>(rows.X0 - all.X0), rows.U};
    all.X1 = rows.X1;
    hs.Pieces[h.Sprites++] = HeldSprites::Piece{g, x0, y0, vb};
    all.Pieces = hs.Starts, all.PieceCount = static_cast<uint32_t>(h.Sprites);
    return true;
}

} // namespace

// A sprite the kept rows do not draw.
[[gnu::noinline]] void DrawAnySprite(const DrawSetup &d, const Vertex &vb, const SpriteGeometry &g,
                                     int64_t x0, int64_t y0, bool mayHold) {
    Box box;
    const double u0 = g.U0, t0 = g.T0, du = g.dU, dt = g.dT;
    const int64_t cx0 = g.Cx0, cx1 = g.Cx1, cy0 = g.Cy0, cy1 = g.Cy1;
    if (cx1 <= cx0) {
        Finish(d, box);
        return;
    }
    Held &h = TheHeld();
    if (cy0 <= cy1 && SpriteRunApplies(d)) {
        if (h.Sprites > 0) {
            if (JoinHeld(h, d, vb, g, x0, y0))
                return;
            DrawHeldSprites();
        }
        // Straight from local memory: the rows share all but V.
        const SpriteRows rows = RowsWith(g, x0, vb, KeptRowsV(g, y0));
        bool held = false;
        const bool hold = mayHold && h.Open;
        if (DrawSpriteRun(d, rows, hold ? &held : nullptr)) {
            if (held) {
                HeldSprites &hs = TheHeldSprites();
                hs.D = &d, hs.Rows = rows;
                hs.Pieces[0] = HeldSprites::Piece{g, x0, y0, vb};
                hs.Starts[0] = RunPiece{0, rows.U};
                h.Sprites = 1;
                return;
            }
            FinishRows(d, rows);
            return;
        }
    }
    if (h.Sprites > 0)
        DrawHeldSprites();
    const Attributes b = Of(d, vb);
    double at[A_COUNT], step[A_COUNT] = {};
    for (int k = 0; k < A_COUNT; ++k)
        at[k] = b.v[k];
    step[A_U] = du;
    // Sprites map texel coordinates linearly: the UV path for both kinds.
    Needed needed(d);
    needed.Uv = d.Tme;
    needed.Stq = false;
    auto rowSpan = [&](int64_t row) {
        Span s;
        s.Y = static_cast<int32_t>(row);
        s.X0 = static_cast<int32_t>(cx0);
        s.X1 = static_cast<int32_t>(cx1);
        Fill(s, at, step, true, needed);
        s.Q = static_cast<float>(at[A_Q]);
        return s;
    };
    if (cy0 <= cy1 && !d.Tme) {
        Span s = rowSpan(cy0);
        if (DrawFlatSprite(d, s, static_cast<int32_t>(cy1))) {
            box.Add(s.X0, s.X1 - 1, static_cast<int32_t>(cy0));
            box.Add(s.X0, s.X1 - 1, static_cast<int32_t>(cy1));
            Finish(d, box);
            return;
        }
    }
    for (int64_t row = cy0; row <= cy1; ++row) {
        at[A_U] = u0 + du * (double(cx0 * 16 - x0) / 16.0);
        at[A_V] = t0 + dt * (double(row * 16 - y0) / 16.0);
        Span s = rowSpan(row);
        Emit(d, s, box);
    }
    Finish(d, box);
}

void DrawSprite(const DrawSetup &d, const Vertex &va, const Vertex &vb) {
    // Passes draw sprite after sprite with no spans held.
    Held &h = TheHeld();
    if (h.End != h.S || h.Boxes > 0 || ThePutOff().D)
        DrawHeldSpans();
    const int64_t x0 = int64_t(va.X) - d.OfX, y0 = int64_t(va.Y) - d.OfY;
    const int64_t x1 = int64_t(vb.X) - d.OfX, y1 = int64_t(vb.Y) - d.OfY;

    if (x0 == x1 || y0 == y1) {
        Finish(d, Box{});
        return;
    }
    // None of its rows in a worker's band: nothing to work out there.
    if (tWorker && (CeilDiv16(std::min(y0, y1)) > d.ScY1 || CeilDiv16(std::max(y0, y1)) - 1 < d.ScY0)) {
        Finish(d, Box{});
        return;
    }
    SpriteGeometry g;
    bool made = false;
    if (d.Fst && DrawKeptSprite(d, va, vb, x0, y0, x1, y1, g, made))
        return;
    if (!made)
        g = GeometryOf(d, va, vb, x0, y0, x1, y1);
    DrawAnySprite(d, vb, g, x0, y0, true);
}

} // namespace Host::Gs
