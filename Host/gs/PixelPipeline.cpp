#include "Host/gs/PixelKernels.hpp"

namespace Host::Gs {

namespace {

using namespace PixelKernels;

// The instance of the fast path a primitive's spans take.
FastRunFn FastRunFor(Storage depth, bool linear, bool gouraud, BlendKind blend) {
    if (depth == HALF)
        return HalfRun(linear, gouraud, blend);
    if (!linear)
        return NearestRun(depth, gouraud, blend);
    return depth == WORD ? WordLinearRun(gouraud, blend) : Word24LinearRun(gouraud, blend);
}

// Asks for the cache lines of pixels x0 .. x1 - 1 of a row. A line holds
// two rows of one column, so the row two below this one is the nearest
// that needs new lines: asked for now, they have come when it is drawn.
void PrefetchRow(const PsmLayout &l, const RowAddress &row, int32_t x0, int32_t x1, const uint8_t *bytes) {
    const int32_t step = static_cast<int32_t>(256 / l.UnitBits);
    for (int32_t x = x0 & ~(step - 1); x < x1; x += step)
        _mm_prefetch(reinterpret_cast<const char *>(bytes) +
                         ((row(static_cast<uint32_t>(x)) * l.UnitBits) >> 3),
                     _MM_HINT_T0);
}

void PrefetchRow(const PsmLayout &l, uint32_t bp, uint32_t bw, uint32_t y, int32_t x0, int32_t x1,
                 const uint8_t *bytes) {
    PrefetchRow(l, RowAddress(l, bp, bw, y), x0, x1, bytes);
}

// What every span of a primitive shares, worked out once for all of them.
struct SpanConstants {
    uint32_t frameBits, mask16;
    // Everything the loops read, held here: every store into local memory
    // could otherwise alias the set-up and force it to be read again.
    bool depthRead, zWrite;
    uint32_t ztst, zMax, fbmsk;
    Storage frameStorage, depthStorage;
    uint8_t *bytes;
    uint32_t fogColour;
    Blending blending; // with the dither row of the span drawn last

    explicit SpanConstants(const DrawSetup &d)
        : frameBits(d.Frame->ValueBits == 24 ? 24 : d.Frame->UnitBits), mask16(Mask16(d.Fbmsk)),
          depthRead(d.Zte && d.Ztst != 1), zWrite(d.ZWrite), ztst(d.Ztst), zMax(d.ZMax), fbmsk(d.Fbmsk),
          frameStorage(StorageOf(*d.Frame)), depthStorage(StorageOf(*d.Depth)), bytes(State().Memory.Bytes()),
          fogColour(d.FogR | d.FogG << 8 | d.FogB << 16), blending{
                                                              d.Abe,
                                                              d.Pabe,
                                                              d.ColClamp,
                                                              d.Dither && frameBits == 16,
                                                              d.BlendA == 0 && d.BlendB == 1 && d.BlendD == 1,
                                                              d.BlendC,
                                                              _mm_set1_epi16(static_cast<int16_t>(d.Fix)),
                                                              _mm_set_epi16(d.Fba ? 0x80 : 0, 0, 0, 0,
                                                                            d.Fba ? 0x80 : 0, 0, 0, 0),
                                                              BlendInput(d.BlendA),
                                                              BlendInput(d.BlendB),
                                                              BlendInput(d.BlendD),
                                                              {}} {}
};

// Untextured, unfogged spans of one colour into a 32-bit frame: the colour,
// its alpha test and, unblended, the value written are the same for every
// pixel, so a run is only addressed, depth-tested and stored. Reads and
// writes keep the general path's order, run by run, so that a frame and a
// depth buffer sharing memory come out the same.
bool FlatPathApplies(const DrawSetup &d, Storage frame) {
    return !d.Tme && !d.Fge && !d.Date && frame == WORD && d.Frame->ValueBits == 32;
}

inline void StoreAll(uint8_t *bytes, const uint32_t *unit, int32_t n, uint32_t value) {
    for (int32_t i = 0; i < n; ++i)
        std::memcpy(bytes + unit[i] * 4u, &value, 4);
}

// The depths of a run written untested.
template <Storage K>
void DepthStores(uint8_t *m, const Span &sp, int32_t first, int32_t n, const uint32_t *unit, uint32_t zMax) {
    int64_t z = sp.Z + sp.dZ * first;
    auto clamp = [zMax](int64_t v) {
        const int64_t zi = v >> 16;
        return zi < 0 ? 0u : (zi > zMax ? zMax : static_cast<uint32_t>(zi));
    };
    if (sp.dZ == 0) {
        const uint32_t zv = clamp(z);
        for (int32_t i = 0; i < n; ++i)
            Store<K>(m, unit[i], zv);
        return;
    }
    for (int32_t i = 0; i < n; ++i, z += sp.dZ)
        Store<K>(m, unit[i], clamp(z));
}

template <bool Eight = false>
void DepthValues(const Span &sp, int32_t first, int32_t n, uint32_t zMax, uint32_t *out);

// Four pixels of a run from an even x by their units: whole words in pairs
// (a 24-bit depth's word with its top byte), halfwords one by one.
template <Storage K> inline __m128i LoadFour(const uint8_t *m, const uint32_t *unit) {
    return Load4 < K == HALF ? HALF : WORD, K != HALF > (m, unit);
}

template <Storage K> inline void StoreFour(uint8_t *m, const uint32_t *unit, __m128i v) {
    Store4<K == HALF ? HALF : WORD, K != HALF>(m, unit, v);
}

// Calls four(i) for the pixels of a run that LoadFour and StoreFour can
// take four at a time (from an even x), one(i) for those before and after.
template <class Four, class One> inline void InFours(int32_t x, int32_t n, Four four, One one) {
    int32_t i = 0;
    if ((x & 1) && n > 0)
        one(i++);
    for (; i + 4 <= n; i += 4)
        four(i);
    for (; i < n; ++i)
        one(i);
}

// The depth test and writes of flat pixels: four from an even x (the lanes
// that passed are all ones), or one.
template <Storage Depth, bool Read, bool Write> struct FlatDepthTest {
    __m128i OnEqual, OnGreater, Bias, Keep, Value;
    uint32_t Ztst;

    explicit FlatDepthTest(uint32_t ztst)
        : OnEqual(_mm_set1_epi32(ztst == 2 ? -1 : 0)),
          OnGreater(_mm_set1_epi32(ztst == 2 || ztst == 3 ? -1 : 0)),
          Bias(_mm_set1_epi32(INT32_MIN)), // unsigned order as signed
          Keep(_mm_set1_epi32(Depth == WORD24 ? static_cast<int>(0xFF000000u) : 0)),
          Value(_mm_set1_epi32(Depth == WORD24 ? 0xFFFFFF : -1)), Ztst(ztst) {}

    // Whether the stored words are read (and so loaded).
    static constexpr bool Loads = Read || (Write && Depth == WORD24);

    // The lanes of four depth words that pass.
    __m128i Passes(__m128i words, __m128i zs) const {
        if constexpr (!Read)
            return _mm_set1_epi32(-1);
        const __m128i stored = _mm_and_si128(words, Value);
        const __m128i greater = _mm_cmpgt_epi32(_mm_xor_si128(zs, Bias), _mm_xor_si128(stored, Bias));
        return _mm_or_si128(_mm_and_si128(greater, OnGreater),
                            _mm_and_si128(_mm_cmpeq_epi32(zs, stored), OnEqual));
    }
    // The words after the writes of the lanes that passed.
    __m128i Written(__m128i words, __m128i zs, __m128i pass) const {
        return Select(pass, _mm_or_si128(_mm_and_si128(words, Keep), zs), words);
    }
    __m128i Four(uint8_t *bytes, const uint32_t *dunit, __m128i zs) const {
        const __m128i words = Loads ? LoadFour<Depth>(bytes, dunit) : _mm_setzero_si128();
        const __m128i pass = Passes(words, zs);
        if (Write && _mm_movemask_ps(_mm_castsi128_ps(pass)))
            StoreFour<Depth>(bytes, dunit, Written(words, zs, pass));
        return pass;
    }
    bool One(uint8_t *bytes, uint32_t dunit, uint32_t zv) const {
        bool ok = true;
        if constexpr (Read) {
            const uint32_t stored = Load<Depth>(bytes, dunit);
            ok = Ztst == 2 ? zv >= stored : (Ztst == 3 && zv > stored);
        }
        if (Write && ok)
            Store<Depth>(bytes, dunit, zv);
        return ok;
    }
};

// The frame writes of flat pixels that passed: each takes its value under
// the mask where that changes it (depth may share the frame's memory: a
// pixel already holding its value is not written again).
struct FlatFrameWrite {
    __m128i M;
    uint32_t Mask;

    explicit FlatFrameWrite(uint32_t mask) : M(_mm_set1_epi32(static_cast<int>(mask))), Mask(mask) {}

    __m128i Masked(__m128i was, __m128i v) const {
        return _mm_or_si128(_mm_and_si128(was, M), _mm_andnot_si128(M, v));
    }
    void Four(uint8_t *bytes, const uint32_t *unit, __m128i was, __m128i v, __m128i pass) const {
        const __m128i out = Masked(was, v);
        uint32_t bits = static_cast<uint32_t>(
            _mm_movemask_ps(_mm_castsi128_ps(_mm_andnot_si128(_mm_cmpeq_epi32(out, was), pass))));
        if (bits == 0xF) {
            StoreFour<WORD>(bytes, unit, out);
            return;
        }
        alignas(16) uint32_t four[4];
        _mm_store_si128(reinterpret_cast<__m128i *>(four), out);
        for (; bits; bits &= bits - 1) {
            const int k = __builtin_ctz(bits);
            Store<WORD>(bytes, unit[k], four[k]);
        }
    }
    void One(uint8_t *bytes, uint32_t unit, uint32_t was, uint32_t v) const {
        const uint32_t out = (was & Mask) | (v & ~Mask);
        if (out != was)
            Store<WORD>(bytes, unit, out);
    }
};

// A flat run in the general path's order: the frame read, then depth tested
// and written, then the frame written, each over the whole run (a frame and
// a depth buffer sharing memory come out the same).
struct FlatRun {
    uint8_t *Bytes;
    const uint32_t *Unit, *Dunit;
    int32_t X, N;
    uint32_t Z;             // every pixel's depth, without a list
    const uint32_t *Depths; // or each pixel's

    __m128i DepthsAt(int32_t i) const {
        return Depths ? _mm_loadu_si128(reinterpret_cast<const __m128i *>(Depths + i))
                      : _mm_set1_epi32(static_cast<int>(Z));
    }
    uint32_t DepthAt(int32_t i) const { return Depths ? Depths[i] : Z; }

    void Read(uint32_t *old) const {
        InFours(
            X, N,
            [*this, old](int32_t i) {
                _mm_storeu_si128(reinterpret_cast<__m128i *>(old + i), LoadFour<WORD>(Bytes, Unit + i));
            },
            [*this, old](int32_t i) { old[i] = Load<WORD>(Bytes, Unit[i]); });
    }
    // Bit i is set when pixel i passed.
    template <class T> uint64_t Tested(const T &test) const {
        uint64_t passed = 0;
        InFours(
            X, N,
            [*this, test, &passed](int32_t i) {
                const __m128i pass = test.Four(Bytes, Dunit + i, DepthsAt(i));
                passed |= uint64_t(static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(pass)))) << i;
            },
            [*this, test, &passed](int32_t i) {
                passed |= uint64_t(test.One(Bytes, Dunit[i], DepthAt(i))) << i;
            });
        return passed;
    }
    // Values one for all pixels or each pixel's.
    void Write(const FlatFrameWrite &w, uint64_t passed, const uint32_t *old, const uint32_t *value,
               bool each) const {
        const __m128i one = _mm_set1_epi32(static_cast<int>(*value));
        InFours(
            X, N,
            [*this, w, passed, old, value, each, one](int32_t i) {
                const uint32_t live = static_cast<uint32_t>(passed >> i) & 0xF;
                if (!live)
                    return;
                const __m128i v = each ? _mm_loadu_si128(reinterpret_cast<const __m128i *>(value + i)) : one;
                w.Four(Bytes, Unit + i, _mm_loadu_si128(reinterpret_cast<const __m128i *>(old + i)), v,
                       LanesOf(live));
            },
            [*this, w, passed, old, value, each](int32_t i) {
                if (passed >> i & 1)
                    w.One(Bytes, Unit[i], old[i], value[each ? i : 0]);
            });
    }
};

inline uint32_t FlatColour(const Span &sp);

// What every pixel of a flat primitive of one colour writes, after the
// alpha test.
struct FlatChoice {
    uint32_t Colour, Source, Mask;
    bool Any, DepthWrite, Depth, Frame, Unblended;

    FlatChoice(const DrawSetup &d, const SpanConstants &c, uint32_t colour) : Colour(colour) {
        const uint8_t all = WRITE_FRAME | WRITE_ALPHA | (c.zWrite ? WRITE_DEPTH : 0);
        uint8_t flags = all;
        if (d.Ate && !AlphaTest(d.Atst, colour >> 24, d.Aref))
            flags = d.Afail == 1 ? WRITE_FRAME | WRITE_ALPHA
                                 : (d.Afail == 2 ? (all & WRITE_DEPTH) : (d.Afail == 3 ? WRITE_FRAME : 0));
        Any = flags != 0;
        DepthWrite = (flags & WRITE_DEPTH) != 0;
        Depth = c.depthRead || DepthWrite, Frame = (flags & WRITE_FRAME) != 0;
        Unblended = !c.blending.On || (d.BlendA == d.BlendB && d.BlendD == 0);
        Mask = c.fbmsk | ((flags & WRITE_ALPHA) ? 0u : 0xFF000000u);
        // Unblended, the frame takes the colour with FBA's bit.
        Source = colour | (d.Fba ? 0x80000000u : 0u);
    }
};

template <Storage Depth>
void FlatSpan(const DrawSetup &d, const SpanConstants &c, const Span &sp, const RowAddress &frameRow,
              const RowAddress &depthRow) {
    const FlatChoice f(d, c, FlatColour(sp));
    if (!f.Any)
        return;
    const Blending &b = c.blending;
    const uint32_t colour = f.Colour, source = f.Source, m = f.Mask;
    const bool depthWrite = f.DepthWrite, depth = f.Depth, frame = f.Frame, unblended = f.Unblended;
    // Every pixel writes the same value, depth untested: plain stores, when
    // frame and depth lie in pages of their own.
    const bool stores = frame && unblended && m == 0 && !c.depthRead;
    const uint32_t frameShift = LayoutOf(PSMCT32).UnitShift, depthShift = d.Depth->UnitShift;
    uint8_t *bytes = c.bytes;
    const FlatFrameWrite w(m);
    alignas(16) uint32_t unit[kRun + 4], dunit[kRun + 4], old[kRun + 4], cs[kRun + 4], out[kRun + 4],
        depths[kRun + 4];
    if (!unblended)
        std::fill(cs, cs + kRun + 1, colour);
    auto runs = [&](const auto &test) {
        for (int32_t at = sp.X0; at < sp.X1; at += kRun) {
            const int32_t first = at - sp.X0, n = std::min(kRun, sp.X1 - at);
            if (frame)
                frameRow.Fill(static_cast<uint32_t>(at), static_cast<uint32_t>(n), unit);
            if (depth)
                depthRow.Fill(static_cast<uint32_t>(at), static_cast<uint32_t>(n), dunit);
            if (stores) {
                if (!depth) {
                    StoreAll(bytes, unit, n, source);
                    continue;
                }
                // A run is no wider than a page: it lies in at most two.
                const uint32_t f0 = unit[0] >> (frameShift + 5), f1 = unit[n - 1] >> (frameShift + 5);
                const uint32_t d0 = dunit[0] >> (depthShift + 5), d1 = dunit[n - 1] >> (depthShift + 5);
                if (f0 != d0 && f0 != d1 && f1 != d0 && f1 != d1) {
                    DepthStores<Depth>(bytes, sp, first, n, dunit, c.zMax);
                    StoreAll(bytes, unit, n, source);
                    continue;
                }
            }
            // One depth for a sprite's run, or each pixel's.
            const int64_t zi = (sp.Z + sp.dZ * first) >> 16;
            const uint32_t z = zi < 0 ? 0u : (zi > c.zMax ? c.zMax : static_cast<uint32_t>(zi));
            if (sp.dZ != 0 && depth)
                DepthValues(sp, first, n, c.zMax, depths);
            const FlatRun r{bytes, unit, dunit, at, n, z, sp.dZ != 0 ? depths : nullptr};
            if (!frame) {
                r.Tested(test);
                continue;
            }
            r.Read(old);
            const uint64_t passed = r.Tested(test);
            if (!unblended) {
                old[n] = 0;
                Blend(b, at, n, cs, old, out);
            }
            r.Write(w, passed, old, unblended ? &source : out, !unblended);
        }
    };
    if (c.depthRead)
        depthWrite ? runs(FlatDepthTest<Depth, true, true>(c.ztst))
                   : runs(FlatDepthTest<Depth, true, false>(c.ztst));
    else
        depthWrite ? runs(FlatDepthTest<Depth, false, true>(c.ztst))
                   : runs(FlatDepthTest<Depth, false, false>(c.ztst));
}

// Blocks of local memory, marked.
struct BlockMarks {
    uint64_t Bits[LOCAL_MEMORY_SIZE / BLOCK_BYTES / 64] = {};
    void Set(uint32_t b, bool on) {
        const uint64_t bit = 1ull << (b & 63);
        Bits[(b >> 6) & 255] = on ? Bits[(b >> 6) & 255] | bit : Bits[(b >> 6) & 255] & ~bit;
    }
    bool Has(uint32_t b) const { return (Bits[(b >> 6) & 255] >> (b & 63)) & 1; }
};

// The depth test and writes of a sprite's one depth on four words of a
// column: the depth passes over stored depths below a threshold (z + 1 for
// GEQUAL, z for GREATER, 0 for NEVER: none), in unsigned order; above every
// 32-bit depth, all pass.
template <Storage Depth, bool Read> struct ColumnDepthTest {
    __m128i Threshold, All, Value, Bias, Z;

    ColumnDepthTest(uint32_t ztst, uint32_t z)
        : Value(_mm_set1_epi32(Depth == WORD24 ? 0xFFFFFF : -1)),
          // 24-bit depths compare as they are; 32-bit ones as signed, biased.
          Bias(_mm_set1_epi32(Depth == WORD ? INT32_MIN : 0)), Z(_mm_set1_epi32(static_cast<int>(z))) {
        const uint64_t t = ztst == 2 ? uint64_t(z) + 1 : (ztst == 3 ? z : 0);
        All = _mm_set1_epi32(t >> 32 ? -1 : 0);
        Threshold = _mm_xor_si128(_mm_set1_epi32(static_cast<int>(static_cast<uint32_t>(t))), Bias);
    }
    // The lanes that pass.
    __m128i Passes(__m128i words) const {
        if constexpr (!Read)
            return _mm_set1_epi32(-1);
        const __m128i stored = _mm_xor_si128(Depth == WORD24 ? _mm_and_si128(words, Value) : words, Bias);
        return _mm_or_si128(_mm_cmpgt_epi32(Threshold, stored), All);
    }
    // The words with the depth written where they passed (a 24-bit depth
    // keeps the top byte).
    __m128i Written(__m128i words, __m128i pass) const {
        return _mm_xor_si128(words, _mm_and_si128(_mm_and_si128(_mm_xor_si128(words, Z), pass), Value));
    }
};

// Columns of rows two apart in one block (y and y + 2, y % 8 below 6) lie
// 16 words apart in every 32-bit format: a block holds four columns of two
// rows, 16 words each.
constexpr uint32_t kColumnWords = 16;

// The rows of a flat sprite drawn unblended into a 32-bit frame over a
// depth buffer of 32-bit units. Two rows from an even y share their
// columns (8 x 2 pixels, 16 words in a row): where the pair's frame and
// depth blocks differ, no pixel's writes reach what another reads, and the
// pair is drawn a column at a time, each pixel read, tested and written
// once. Other rows are drawn as spans.
template <Storage Depth, bool Read, bool Write>
void FlatSpriteBand(const DrawSetup &d, const SpanConstants &c, const FlatChoice &f, Span &row, int32_t y1) {
    const FlatDepthTest<Depth, Read, Write> test(c.ztst);
    const FlatFrameWrite w(f.Mask);
    const int64_t zi = row.Z >> 16;
    const uint32_t z = zi < 0 ? 0u : (zi > c.zMax ? c.zMax : static_cast<uint32_t>(zi));
    const ColumnDepthTest<Depth, Read> columnTest(c.ztst, z);
    // The bits of a frame word written: those outside the mask.
    const __m128i v = _mm_set1_epi32(static_cast<int>(f.Source)),
                  unmasked = _mm_set1_epi32(static_cast<int>(~f.Mask));
    const int32_t x0 = row.X0, x1 = row.X1;
    const int32_t c0 = std::min((x0 + 7) & ~7, x1), c1 = std::max(c0, x1 & ~7);
    const BufferRows frames(*d.Frame, d.Fbp, d.Fbw), depths(*d.Depth, d.Zbp, d.Fbw);
    uint8_t *bytes = c.bytes;
    // Frame and depth in pages of their own: every pair is apart.
    const bool apart = !f.Depth || FrameAndDepthApart(d);
    BlockMarks marks;
    auto pixel = [&](uint32_t fu, uint32_t du) {
        if (test.One(bytes, du, z) && f.Frame)
            w.One(bytes, fu, Load<WORD>(bytes, fu), f.Source);
    };
    // The columns of a pair of rows, by their first frame and depth words
    // (four more: they are moved on four at a time).
    alignas(16) uint32_t frameColumns[2048 / 8 + 4], depthColumns[2048 / 8 + 4];
    // By value: stores into local memory could alias the constants.
    auto columns = [columnTest, v, unmasked, bytes, &frameColumns, &depthColumns](int32_t count, auto frame) {
        for (int32_t j = 0; j < count; ++j) {
            __m128i *dp = reinterpret_cast<__m128i *>(bytes + size_t(depthColumns[j]) * 4);
            __m128i *fp = reinterpret_cast<__m128i *>(bytes + size_t(frameColumns[j]) * 4);
#pragma GCC unroll 4
            for (int k = 0; k < 4; ++k) {
                const __m128i words = Read || Write ? _mm_load_si128(dp + k) : _mm_setzero_si128();
                const __m128i pass = columnTest.Passes(words);
                if (Write)
                    _mm_store_si128(dp + k, columnTest.Written(words, pass));
                if constexpr (!Read && decltype(frame)::value == 2) {
                    // Every pixel passes and every bit is written: a fill.
                    _mm_store_si128(fp + k, v);
                } else if (decltype(frame)::value) {
                    const __m128i was = _mm_load_si128(fp + k);
                    _mm_store_si128(fp + k, _mm_xor_si128(was, _mm_and_si128(_mm_xor_si128(was, v),
                                                                             _mm_and_si128(pass, unmasked))));
                }
            }
        }
    };
    const int32_t count = (c1 - c0) / 8;
    // The pair drawn last as columns (-1: none), and whether its blocks
    // were apart: a pair in the same blocks has its columns 16 words on.
    int32_t lastPair = -1;
    bool lastApart = false;
    for (int32_t y = row.Y; y <= y1;) {
        const RowAddress fr = frames.Row(static_cast<uint32_t>(y)), dr = depths.Row(static_cast<uint32_t>(y));
        bool pair = !(y & 1) && y < y1;
        const bool next = pair && lastPair == y - 2 && (y & 7) != 0;
        if (next) {
            const __m128i on = _mm_set1_epi32(static_cast<int>(kColumnWords));
            for (int32_t j = 0; j < count; j += 4) {
                __m128i *fc = reinterpret_cast<__m128i *>(frameColumns + j);
                __m128i *dc = reinterpret_cast<__m128i *>(depthColumns + j);
                _mm_store_si128(fc, _mm_add_epi32(_mm_load_si128(fc), on));
                _mm_store_si128(dc, _mm_add_epi32(_mm_load_si128(dc), on));
            }
            pair = lastApart;
        } else if (pair) {
            for (int32_t j = 0; j < count; ++j) {
                frameColumns[j] = fr(static_cast<uint32_t>(c0 + 8 * j));
                depthColumns[j] = dr(static_cast<uint32_t>(c0 + 8 * j));
            }
        }
        if (pair && !apart && !next) {
            // The pair's blocks: its columns', and those of the pixels
            // before and after them (32-bit blocks are 8 pixels wide).
            auto frameBlocks = [&](bool on) {
                for (int32_t j = 0; j < count; ++j)
                    marks.Set(frameColumns[j] >> 6, on);
                marks.Set(fr(static_cast<uint32_t>(x0)) >> 6, on);
                marks.Set(fr(static_cast<uint32_t>(x1 - 1)) >> 6, on);
            };
            frameBlocks(true);
            for (int32_t j = 0; j < count; ++j)
                pair = pair && !marks.Has(depthColumns[j] >> 6);
            pair = pair && !marks.Has(dr(static_cast<uint32_t>(x0)) >> 6) &&
                   !marks.Has(dr(static_cast<uint32_t>(x1 - 1)) >> 6);
            frameBlocks(false);
        }
        if (!(y & 1) && y < y1)
            lastPair = y, lastApart = pair;
        if (!pair) {
            row.Y = y++;
            DrawSpan(d, row);
            continue;
        }
        const RowAddress fr1 = frames.Row(static_cast<uint32_t>(y + 1)),
                         dr1 = depths.Row(static_cast<uint32_t>(y + 1));
        auto pixels = [&](int32_t from, int32_t to) {
            for (int32_t x = from; x < to; ++x) {
                pixel(fr(static_cast<uint32_t>(x)), dr(static_cast<uint32_t>(x)));
                pixel(fr1(static_cast<uint32_t>(x)), dr1(static_cast<uint32_t>(x)));
            }
        };
        pixels(x0, c0);
        if (f.Frame && !Read && f.Mask == 0)
            columns(count, std::integral_constant<int, 2>());
        else if (f.Frame)
            columns(count, std::integral_constant<int, 1>());
        else
            columns(count, std::integral_constant<int, 0>());
        pixels(c1, x1);
        y += 2;
    }
}

// Runs of whole blocks (64 words each, from word Start on) that take one
// value outside the bits kept: a frame under its mask, a 24-bit depth
// keeping its top byte.
struct BlockRun {
    uint32_t Start, Blocks;
};
using BlockFillFn = void (*)(uint8_t *bytes, const BlockRun *runs, int32_t count, uint32_t value,
                             uint32_t keep);

template <bool Keep>
void FillBlocks(uint8_t *bytes, const BlockRun *runs, int32_t count, uint32_t value, uint32_t keep) {
    const __m128i v = _mm_set1_epi32(static_cast<int>(value)), k = _mm_set1_epi32(static_cast<int>(keep)),
                  put = _mm_andnot_si128(k, v);
    for (int32_t j = 0; j < count; ++j) {
        __m128i *p = reinterpret_cast<__m128i *>(bytes + size_t(runs[j].Start) * 4);
        for (__m128i *end = p + size_t(runs[j].Blocks) * 16; p < end; p += 16)
#pragma GCC unroll 16
            for (int i = 0; i < 16; ++i)
                _mm_store_si128(p + i, Keep ? _mm_or_si128(_mm_and_si128(_mm_load_si128(p + i), k), put) : v);
    }
}

template <bool Keep>
__attribute__((target("avx2"))) void FillBlocksWide(uint8_t *bytes, const BlockRun *runs, int32_t count,
                                                    uint32_t value, uint32_t keep) {
    const __m256i v = _mm256_set1_epi32(static_cast<int>(value)),
                  k = _mm256_set1_epi32(static_cast<int>(keep)), put = _mm256_andnot_si256(k, v);
    for (int32_t j = 0; j < count; ++j) {
        __m256i *p = reinterpret_cast<__m256i *>(bytes + size_t(runs[j].Start) * 4);
        for (__m256i *end = p + size_t(runs[j].Blocks) * 8; p < end; p += 8)
#pragma GCC unroll 8
            for (int i = 0; i < 8; ++i)
                _mm256_store_si256(
                    p + i, Keep ? _mm256_or_si256(_mm256_and_si256(_mm256_load_si256(p + i), k), put) : v);
    }
}

BlockFillFn BlockFillFor(bool keep) {
    static const bool wide = WideKernels();
    return wide ? (keep ? FillBlocksWide<true> : FillBlocksWide<false>)
                : (keep ? FillBlocks<true> : FillBlocks<false>);
}

// The whole blocks of rows y0 .. y1 - 1 and columns x0 .. x1 - 1 (all
// multiples of eight) of a buffer of 32-bit units (pages of 64 x 32
// pixels, 2048 words): whole pages at once, other blocks one by one;
// what lies next to each other in memory joins one run.
void FillBufferBlocks(uint8_t *bytes, const BufferRows &b, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                      uint32_t value, uint32_t keep) {
    const BlockFillFn fill = BlockFillFor(keep != 0);
    BlockRun runs[4 * 2048 / 8];
    int32_t count = 0;
    auto add = [&](uint32_t start, uint32_t blocks) {
        if (count > 0 && runs[count - 1].Start + runs[count - 1].Blocks * 64 == start)
            runs[count - 1].Blocks += blocks;
        else
            runs[count++] = BlockRun{start, blocks};
    };
    for (int32_t y = y0; y < y1;) {
        const bool pages = (b.Start & 2047) == 0 && (y & 31) == 0 && y + 32 <= y1;
        const RowAddress r = b.Row(static_cast<uint32_t>(y));
        count = 0;
        for (int32_t x = x0; x < x1;) {
            if (pages && (x & 63) == 0 && x + 64 <= x1) {
                add(r(static_cast<uint32_t>(x)) & ~2047u, 32);
                x += 64;
                continue;
            }
            add(r(static_cast<uint32_t>(x)) & ~63u, 1);
            if (pages)
                for (int32_t k = 8; k < 32; k += 8)
                    add(b.Row(static_cast<uint32_t>(y + k))(static_cast<uint32_t>(x)) & ~63u, 1);
            x += 8;
        }
        fill(bytes, runs, count, value, keep);
        y += pages ? 32 : 8;
    }
}

// A sprite untested by depth writes one value into every pixel: its whole
// blocks are filled, the rest drawn as before. Writing both frame and
// depth, it takes them in pages of their own, or where they share words,
// a colour the depth's write leaves as it is (a depth clear through a
// colour view): then every word ends the same whatever the order.
template <Storage Depth, bool Read, bool Write>
void FlatSpriteRows(const DrawSetup &d, const SpanConstants &c, const FlatChoice &f, Span &row, int32_t y1) {
    const int32_t bx0 = (row.X0 + 7) & ~7, bx1 = row.X1 & ~7, by0 = (row.Y + 7) & ~7, by1 = (y1 + 1) & ~7;
    const bool blocks = d.Frame->UnitShift == 6 && d.Depth->UnitShift == 6;
    const int64_t zi = row.Z >> 16;
    const uint32_t z = zi < 0 ? 0u : (zi > c.zMax ? c.zMax : static_cast<uint32_t>(zi));
    const uint32_t keep = Depth == WORD24 ? 0xFF000000u : 0u;
    const bool settled = f.Mask == 0 && ((f.Source & keep) | z) == f.Source;
    if (Read || bx0 >= bx1 || by0 >= by1 || !blocks ||
        (f.Frame && f.Depth && !settled && !FrameAndDepthApart(d))) {
        FlatSpriteBand<Depth, Read, Write>(d, c, f, row, y1);
        return;
    }
    if (f.Frame && f.Mask != 0xFFFFFFFFu)
        FillBufferBlocks(c.bytes, BufferRows(*d.Frame, d.Fbp, d.Fbw), bx0, bx1, by0, by1, f.Source, f.Mask);
    if (Write)
        FillBufferBlocks(c.bytes, BufferRows(*d.Depth, d.Zbp, d.Fbw), bx0, bx1, by0, by1, z, keep);
    Span part = row;
    auto band = [&](int32_t x0, int32_t x1, int32_t ya, int32_t yb) {
        if (x0 < x1 && ya <= yb) {
            part.X0 = x0, part.X1 = x1, part.Y = ya;
            FlatSpriteBand<Depth, Read, Write>(d, c, f, part, yb);
        }
    };
    band(row.X0, row.X1, row.Y, by0 - 1);
    band(row.X0, bx0, by0, by1 - 1);
    band(bx1, row.X1, by0, by1 - 1);
    band(row.X0, row.X1, by1, y1);
}

} // namespace

bool DrawFlatSprite(const DrawSetup &d, Span &row, int32_t y1) {
    if (d.Tme || d.Fge || d.ScanMsk >= 2 || row.X1 <= row.X0 || y1 < row.Y)
        return false;
    SpanConstants c(d);
    if (!FlatPathApplies(d, c.frameStorage) || c.depthStorage == HALF)
        return false;
    const FlatChoice f(d, c, FlatColour(row));
    if (!f.Unblended)
        return false;
    if (!f.Any)
        return true;
    auto rows = [&](auto depth) {
        constexpr Storage K = decltype(depth)::value;
        if (c.depthRead)
            f.DepthWrite ? FlatSpriteRows<K, true, true>(d, c, f, row, y1)
                         : FlatSpriteRows<K, true, false>(d, c, f, row, y1);
        else
            f.DepthWrite ? FlatSpriteRows<K, false, true>(d, c, f, row, y1)
                         : FlatSpriteRows<K, false, false>(d, c, f, row, y1);
    };
    if (c.depthStorage == WORD)
        rows(std::integral_constant<Storage, WORD>());
    else
        rows(std::integral_constant<Storage, WORD24>());
    return true;
}

namespace {

FastSpan FastSpanOf(const DrawSetup &d, const SpanConstants &c) {
    return FastSpan{d.Linear, d.Tex.Tfx == 1, d.Tex.Tcc, c.depthRead,        c.zWrite,
                    c.ztst,   c.zMax,         c.fbmsk,   c.blending,         d.Ate,
                    d.Atst,   d.Aref,         d.Afail,   DepthAfterAlpha(d), FrameAndDepthApart(d)};
}

BlendKind FastBlendKind(const DrawSetup &d, const SpanConstants &c) {
    // (A - A) C + Cs is Cs: no blending at all.
    const bool unblended = !c.blending.On || (d.BlendA == d.BlendB && d.BlendD == 0);
    return unblended ? (c.fbmsk == 0 ? BLEND_OFF_UNMASKED : BLEND_OFF)
                     : (c.blending.Usual                                  ? BLEND_USUAL
                        : d.BlendA == 1 && d.BlendB == 2 && d.BlendD == 2 ? BLEND_SCALED
                                                                          : BLEND_OTHER);
}

inline uint32_t FlatColour(const Span &sp) {
    // The four channels side by side, clamped to bytes by the saturating
    // packs (a 16.16 value's integer part fits 16 bits).
    static_assert(offsetof(Span, G) == offsetof(Span, R) + 4 && offsetof(Span, B) == offsetof(Span, R) + 8 &&
                  offsetof(Span, A) == offsetof(Span, R) + 12);
    const __m128i c = _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(&sp.R)), 16);
    const __m128i w = _mm_packs_epi32(c, c);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(w, w)));
}

// Whether no depth of a run's pixels lies outside the buffer's range.
bool DepthsInRange(const Span &sp, int32_t first, int32_t n, uint32_t zMax) {
    const int64_t z = sp.Z + sp.dZ * first, zEnd = z + sp.dZ * (n - 1);
    // A negative depth's whole part is above every zMax as unsigned: both
    // ends tested with one compare each.
    return static_cast<uint64_t>(z >> 16) <= zMax && static_cast<uint64_t>(zEnd >> 16) <= zMax;
}

// DepthValues' loop in range, eight at a time while more than four are
// left, then four (no more is written past the run than by four at a time).
// z >> 16 of a depth in range is below 2^32: its bytes 2 to 5.
// From the first eight depths (z + k dZ, 16 fractional bits, in low and
// high) on, by step (8 dZ in each lane). FirstAlone: the first eight (most
// short spans' only one) before the loop.
template <bool FirstAlone = false, int Whole = 0>
[[gnu::always_inline]] __attribute__((target("avx2"))) inline void
DepthsFromEight(__m256i low, __m256i high, __m256i step, int32_t n, uint32_t *out) {
    // Each half's two depths to its first two lanes, and to its last two.
    const __m256i first = _mm256_setr_epi8(2, 3, 4, 5, 10, 11, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1, 2, 3,
                                           4, 5, 10, 11, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i last = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 2, 3, 4, 5, 10, 11, 12, 13, -1, -1,
                                          -1, -1, -1, -1, -1, -1, 2, 3, 4, 5, 10, 11, 12, 13);
    auto eight = [&](int32_t i) __attribute__((target("avx2"), always_inline)) {
        // Halves 0 1 4 5 | 2 3 6 7, then in order.
        const __m256i d =
            _mm256_blend_epi32(_mm256_shuffle_epi8(low, first), _mm256_shuffle_epi8(high, last), 0xCC);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + i),
                            _mm256_permute4x64_epi64(d, _MM_SHUFFLE(3, 1, 2, 0)));
    };
    auto next = [&]() __attribute__((target("avx2"), always_inline)) {
        low = _mm256_add_epi64(low, step), high = _mm256_add_epi64(high, step);
    };
    if constexpr (Whole > 0) {
        WholeEights<Whole>(eight, next);
        return;
    }
    Eights(
        n, FirstAlone, [&]() __attribute__((target("avx2"), always_inline)) { eight(0); }, eight, next,
        [&](int32_t i) __attribute__((target("avx2"), always_inline)) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i),
                             _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_shuffle_epi8(low, first),
                                                                             _MM_SHUFFLE(3, 1, 2, 0))));
        });
}

// FirstAlone, Whole: as DepthsFromEight's.
template <bool FirstAlone = false, int Whole = 0>
__attribute__((target("avx2"))) inline void DepthsByEight(int64_t z, int64_t dz, int32_t n, uint32_t *out) {
    // Sums modulo 2^64, as those of z + k dZ: the steps 0, dZ, 2 dZ, 3 dZ
    // made in the lanes from dZ and 2 dZ.
    const __m256i zero = _mm256_setzero_si256(), d1 = _mm256_set1_epi64x(dz), d2 = _mm256_add_epi64(d1, d1);
    const __m256i d4 = _mm256_add_epi64(d2, d2);
    const __m256i low =
        _mm256_add_epi64(_mm256_add_epi64(_mm256_set1_epi64x(z), _mm256_blend_epi32(zero, d1, 0xCC)),
                         _mm256_blend_epi32(zero, d2, 0xF0));
    DepthsFromEight<FirstAlone, Whole>(low, _mm256_add_epi64(low, d4), _mm256_add_epi64(d4, d4), n, out);
}

// The same four at a time, from the first four (z01, z23) on by step (4 dZ
// in each lane): every depth is not negative here, so the logical shift is
// the arithmetic one.
[[gnu::always_inline]] inline void DepthsFromFour(__m128i z01, __m128i z23, __m128i step, int32_t n,
                                                  uint32_t *out) {
    for (int32_t i = 0; i < n; i += 4, z01 = _mm_add_epi64(z01, step), z23 = _mm_add_epi64(z23, step)) {
        const __m128i low = _mm_shuffle_epi32(_mm_srli_epi64(z01, 16), _MM_SHUFFLE(3, 1, 2, 0));
        const __m128i high = _mm_shuffle_epi32(_mm_srli_epi64(z23, 16), _MM_SHUFFLE(3, 1, 2, 0));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_unpacklo_epi64(low, high));
    }
}

// Depths of a run's pixels, clamped to the buffer's range; in range, up to
// three more past them are written (the arrays have room).
// Eight: eight at a time (only where the 256-bit kernels may run).
template <bool Eight>
[[gnu::always_inline]] inline void DepthValues(const Span &sp, int32_t first, int32_t n, uint32_t zMax,
                                               uint32_t *out) {
    int64_t z = sp.Z + sp.dZ * first;
    if (DepthsInRange(sp, first, n, zMax)) {
        if constexpr (Eight) {
            DepthsByEight(z, sp.dZ, n, out);
            return;
        }
        // Z and dZ in one load: the sums are those of z + k dZ (modulo 2^64).
        static_assert(offsetof(Span, dZ) == offsetof(Span, Z) + 8);
        const __m128i zd = _mm_loadu_si128(reinterpret_cast<const __m128i *>(&sp.Z));
        const __m128i dz = _mm_unpackhi_epi64(zd, zd), dz2 = _mm_add_epi64(dz, dz);
        const __m128i z01 = _mm_add_epi64(_mm_set1_epi64x(z), _mm_unpacklo_epi64(_mm_setzero_si128(), dz));
        DepthsFromFour(z01, _mm_add_epi64(z01, dz2), _mm_add_epi64(dz2, dz2), n, out);
        return;
    }
    for (int32_t i = 0; i < n; ++i, z += sp.dZ) {
        const int64_t zi = z >> 16;
        out[i] = zi < 0 ? 0u : (zi > zMax ? zMax : static_cast<uint32_t>(zi));
    }
}

// DepthValues of a span of one depth past the range (a backdrop at the
// far plane): four at a time, as in range.
void OneDepth(const Span &sp, int32_t n, uint32_t zMax, uint32_t *out) {
    const int64_t zi = sp.Z >> 16;
    const uint32_t z = zi < 0 ? 0u : (zi > zMax ? zMax : static_cast<uint32_t>(zi));
    const __m128i four = _mm_set1_epi32(static_cast<int>(z));
    for (int32_t i = 0; i < n; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), four);
}

// Frame and depth of one page geometry (pages of one size and units): a
// span's page and its row of the page tables are the same in both, and so
// worked out once.
struct PairRows {
    uint32_t FrameStart, DepthStart, PerRow, HeightShift, HeightMask, WidthShift, WidthMask, PageUnitShift,
        Mask;
    const uint16_t *FrameTable, *DepthTable;
    bool Applies;
    // A row's page row (below 2048 >> HeightShift) times PerRow fits 16 bits.
    bool Fours;

    PairRows(const BufferRows &frame, const BufferRows &depth)
        : FrameStart(frame.Start), DepthStart(depth.Start), PerRow(frame.PerRow),
          HeightShift(frame.HeightShift), HeightMask(frame.HeightMask), WidthShift(frame.WidthShift),
          WidthMask(frame.WidthMask), PageUnitShift(frame.PageUnitShift), Mask(frame.Mask),
          FrameTable(frame.Table), DepthTable(depth.Table),
          Applies(frame.PerRow == depth.PerRow && frame.HeightShift == depth.HeightShift &&
                  frame.WidthShift == depth.WidthShift && frame.PageUnitShift == depth.PageUnitShift &&
                  frame.Mask == depth.Mask),
          Fours((2047u >> frame.HeightShift) * frame.PerRow < 65536u) {}

    // The units of pixels x .. x + w - 1 of row y, and up to three more
    // (the layouts' tables may be read up to three entries past a row).
    // Wide: called from the 256-bit kernels.
    template <bool Wide = false>
    [[gnu::always_inline]] void Fill(uint32_t y, int32_t x, int32_t w, uint32_t *frameOut,
                                     uint32_t *depthOut) const {
        const uint32_t at = static_cast<uint32_t>(x) & 2047, in = at & WidthMask;
        y &= 2047;
        if (in + static_cast<uint32_t>(w) > WidthMask + 1) {
            if constexpr (Wide)
                AcrossWide(y, at, w, frameOut, depthOut);
            else
                Across(y, at, w, frameOut, depthOut);
            return;
        }
        Piece((y >> HeightShift) * PerRow, (y & HeightMask) << WidthShift, at, w, frameOut, depthOut);
    }

    // What Fill works out for a span before its loop, for spans [0, count)
    // four at a time: the frame's and depth's units of the page of its first
    // pixel, where its pixels start in the tables, and whether it runs into
    // the next page (bit i). Where Fours, as Fill does: the products of the
    // 16-bit halves are the whole ones.
    struct Starts {
        static constexpr int kSpans = 64;
        alignas(16) uint32_t Frame[kSpans], Depth[kSpans], Table[kSpans];
        uint64_t Across;
    };
    [[gnu::always_inline]] void Start(const Span *spans, int count, Starts &out) const {
        static_assert(offsetof(Span, Y) == 0 && offsetof(Span, X0) == 4 && offsetof(Span, X1) == 8);
        const __m128i wrap = _mm_set1_epi32(2047), widthMask = _mm_set1_epi32(static_cast<int>(WidthMask));
        const __m128i width = _mm_set1_epi32(static_cast<int>(WidthMask + 1));
        const __m128i heightMask = _mm_set1_epi32(static_cast<int>(HeightMask));
        const __m128i perRow = _mm_set1_epi32(static_cast<int>(PerRow));
        const __m128i frameStart = _mm_set1_epi32(static_cast<int>(FrameStart)),
                      depthStart = _mm_set1_epi32(static_cast<int>(DepthStart));
        const __m128i heightShift = _mm_cvtsi32_si128(static_cast<int>(HeightShift)),
                      widthShift = _mm_cvtsi32_si128(static_cast<int>(WidthShift)),
                      unitShift = _mm_cvtsi32_si128(static_cast<int>(PageUnitShift));
        uint64_t across = 0;
        for (int i = 0; i < count; i += 4) {
            // Y, X0 and X1 of four spans (the last again past the end).
            auto row = [&](int k) __attribute__((always_inline)) {
                return _mm_loadu_si128(reinterpret_cast<const __m128i *>(&spans[k].Y));
            };
            __m128i r0, r1, r2, r3;
            if (i + 4 <= count) {
                r0 = row(i), r1 = row(i + 1), r2 = row(i + 2), r3 = row(i + 3);
            } else {
                r0 = row(i), r1 = row(std::min(i + 1, count - 1)), r2 = row(std::min(i + 2, count - 1));
                r3 = row(count - 1);
            }
            const __m128i lo01 = _mm_unpacklo_epi32(r0, r1), lo23 = _mm_unpacklo_epi32(r2, r3);
            const __m128i hi01 = _mm_unpackhi_epi32(r0, r1), hi23 = _mm_unpackhi_epi32(r2, r3);
            const __m128i y = _mm_and_si128(_mm_unpacklo_epi64(lo01, lo23), wrap);
            const __m128i x0 = _mm_unpackhi_epi64(lo01, lo23), x1 = _mm_unpacklo_epi64(hi01, hi23);
            const __m128i at = _mm_and_si128(x0, wrap), in = _mm_and_si128(at, widthMask);
            // Spans of pixels are at most a run wide here: the sum is small.
            const __m128i cross = _mm_cmpgt_epi32(_mm_add_epi32(in, _mm_sub_epi32(x1, x0)), width);
            const __m128i pageRow = _mm_mullo_epi16(_mm_srl_epi32(y, heightShift), perRow);
            const __m128i tableRow = _mm_sll_epi32(_mm_and_si128(y, heightMask), widthShift);
            const __m128i page =
                _mm_sll_epi32(_mm_add_epi32(pageRow, _mm_srl_epi32(at, widthShift)), unitShift);
            _mm_store_si128(reinterpret_cast<__m128i *>(out.Frame + i), _mm_add_epi32(frameStart, page));
            _mm_store_si128(reinterpret_cast<__m128i *>(out.Depth + i), _mm_add_epi32(depthStart, page));
            _mm_store_si128(reinterpret_cast<__m128i *>(out.Table + i), _mm_add_epi32(tableRow, in));
            across |= uint64_t(_mm_movemask_ps(_mm_castsi128_ps(cross))) << i;
        }
        out.Across = across;
    }

    // Fill for span i of those Start worked out for.
    // Eight: eight units at a time (only where the 256-bit kernels may run).
    // Whole: as many whole eights (WholeEights) where the span stays in its page.
    template <bool Eight = false, int Whole = 0>
    [[gnu::always_inline]] void FillAt(const Starts &s, int i, const Span &sp, int32_t w, uint32_t *frameOut,
                                       uint32_t *depthOut) const {
        if ((s.Across >> i) & 1) {
            const uint32_t y = static_cast<uint32_t>(sp.Y) & 2047, at = static_cast<uint32_t>(sp.X0) & 2047;
            if constexpr (Eight)
                AcrossWide(y, at, w, frameOut, depthOut);
            else
                Across(y, at, w, frameOut, depthOut);
            return;
        }
        if (Eight)
            ByEight<Whole>(s.Frame[i], s.Depth[i], FrameTable + s.Table[i], DepthTable + s.Table[i], w,
                           frameOut, depthOut);
        else
            Four(s.Frame[i], s.Depth[i], FrameTable + s.Table[i], DepthTable + s.Table[i], w, frameOut,
                 depthOut);
    }

private:
    // Four's loop eight at a time while more than four are left, then four:
    // no more is read or written past the piece than by four at a time.
    // Whole: that many whole eights, k not read: up to seven entries are
    // read past the row (the tables lie one after another in one object).
    template <int Whole = 0>
    __attribute__((target("avx2"))) void ByEight(uint32_t frameBase, uint32_t depthBase, const uint16_t *ft,
                                                 const uint16_t *dt, int32_t k, uint32_t *frameOut,
                                                 uint32_t *depthOut) const {
        const __m256i frame8 = _mm256_set1_epi32(static_cast<int>(frameBase)),
                      depth8 = _mm256_set1_epi32(static_cast<int>(depthBase)),
                      mask = _mm256_set1_epi32(static_cast<int>(Mask));
        auto eight = [&](int32_t i) __attribute__((target("avx2"), always_inline)) {
            const __m256i f =
                _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(ft + i)));
            const __m256i z =
                _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(dt + i)));
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(frameOut + i),
                                _mm256_and_si256(_mm256_add_epi32(f, frame8), mask));
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(depthOut + i),
                                _mm256_and_si256(_mm256_add_epi32(z, depth8), mask));
        };
        if constexpr (Whole > 0) {
            WholeEights<Whole>(eight, [] {});
            return;
        }
        Eights(
            k, true, [&]() __attribute__((target("avx2"), always_inline)) { eight(0); }, eight, [] {},
            [&](int32_t i) __attribute__((target("avx2"), always_inline)) {
                const __m128i f =
                    _mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(ft + i)));
                const __m128i z =
                    _mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(dt + i)));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(frameOut + i),
                                 _mm_and_si128(_mm_add_epi32(f, _mm256_castsi256_si128(frame8)),
                                               _mm256_castsi256_si128(mask)));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(depthOut + i),
                                 _mm_and_si128(_mm_add_epi32(z, _mm256_castsi256_si128(depth8)),
                                               _mm256_castsi256_si128(mask)));
            });
    }

    // Pixels x .. x + k - 1 of one row of a page, four at a time, and up to
    // three more.
    [[gnu::always_inline]] void Piece(uint32_t pageRow, uint32_t tableRow, uint32_t x, int32_t k,
                                      uint32_t *frameOut, uint32_t *depthOut) const {
        const uint32_t page = (pageRow + (x >> WidthShift)) << PageUnitShift;
        Four(FrameStart + page, DepthStart + page, FrameTable + tableRow + (x & WidthMask),
             DepthTable + tableRow + (x & WidthMask), k, frameOut, depthOut);
    }

    [[gnu::always_inline]] void Four(uint32_t frameBase, uint32_t depthBase, const uint16_t *ft,
                                     const uint16_t *dt, int32_t k, uint32_t *frameOut,
                                     uint32_t *depthOut) const {
        const __m128i frame4 = _mm_set1_epi32(static_cast<int>(frameBase)),
                      depth4 = _mm_set1_epi32(static_cast<int>(depthBase)),
                      mask = _mm_set1_epi32(static_cast<int>(Mask));
        for (int32_t i = 0; i < k; i += 4) {
            const __m128i f = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(ft + i)),
                                                 _mm_setzero_si128());
            const __m128i z = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(dt + i)),
                                                 _mm_setzero_si128());
            _mm_storeu_si128(reinterpret_cast<__m128i *>(frameOut + i),
                             _mm_and_si128(_mm_add_epi32(f, frame4), mask));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(depthOut + i),
                             _mm_and_si128(_mm_add_epi32(z, depth4), mask));
        }
    }

    // A stretch that runs into the next page: page by page.
    [[gnu::noinline]] void Across(uint32_t y, uint32_t at, int32_t w, uint32_t *frameOut,
                                  uint32_t *depthOut) const {
        Pieces(y, at, w, frameOut, depthOut);
    }

    // Across for the 256-bit kernels. Their callers leave the registers'
    // upper halves in use, and legacy SSE code run so waits on them: this
    // copy is encoded as they are.
    __attribute__((target("avx2"), noinline)) void AcrossWide(uint32_t y, uint32_t at, int32_t w,
                                                              uint32_t *frameOut, uint32_t *depthOut) const {
        Pieces(y, at, w, frameOut, depthOut);
    }

    [[gnu::always_inline]] void Pieces(uint32_t y, uint32_t at, int32_t w, uint32_t *frameOut,
                                       uint32_t *depthOut) const {
        const uint32_t pageRow = (y >> HeightShift) * PerRow, tableRow = (y & HeightMask) << WidthShift;
        for (int32_t i = 0; i < w;) {
            const uint32_t x = (at + static_cast<uint32_t>(i)) & 2047, in = x & WidthMask;
            const int32_t k = std::min(static_cast<int32_t>(WidthMask + 1 - in), w - i);
            // The next page's piece writes over what this one's last group
            // puts past it.
            Piece(pageRow, tableRow, x, k, frameOut + i, depthOut + i);
            i += k;
        }
    }
};

// What every primitive of one set-up shares beyond its registers, kept
// while the set-up stays: a strip draws all its primitives under one.
struct Plan {
    DrawSetup Key;
    std::optional<SpanConstants> C;
    std::optional<FastSpan> F;
    std::optional<RunConstants> K;
    // The rows of frame and depth, and of the two together.
    std::optional<BufferRows> FrameRows, DepthRows;
    std::optional<PairRows> Pair;
    CoordinateConstants Coordinates = TheCoordinateConstants();
    // The fast path's instances for flat and Gouraud spans.
    FastRunFn FlatRun = nullptr, ShadedRun = nullptr;
    // Whether spans take the fast path, whether short ones may be drawn
    // together, and whether the set-up keeps colours where the source
    // alpha is 0.
    bool Fast = false, Batches = false, AlphaZero = false;
};

bool Batches(const DrawSetup &d, const SpanConstants &c);
bool KeepsColourAtAlphaZero(const DrawSetup &d, const SpanConstants &c);

// Out of line: made for a few set-ups a frame, inlined it costs its callers
// on every call.
__attribute__((noinline)) void Make(Plan &p, const DrawSetup &d) {
    std::memcpy(static_cast<void *>(&p.Key), &d, sizeof(DrawSetup));
    const SpanConstants &c = p.C.emplace(d);
    p.F.emplace(FastSpanOf(d, c));
    const BlendKind blend = FastBlendKind(d, c);
    p.F->K = &p.K.emplace(*p.F, blend);
    p.FlatRun = FastRunFor(c.depthStorage, d.Linear, false, blend);
    p.ShadedRun = FastRunFor(c.depthStorage, d.Linear, true, blend);
    p.FrameRows.emplace(*d.Frame, d.Fbp, d.Fbw);
    p.DepthRows.emplace(*d.Depth, d.Zbp, d.Fbw);
    p.Pair.emplace(*p.FrameRows, *p.DepthRows);
    p.Fast = FastPathApplies(d, c.frameStorage);
    p.Batches = Batches(d, c);
    p.AlphaZero = KeepsColourAtAlphaZero(d, c);
}

// The plans of the last few set-ups, the last used looked at first (a
// primitive's mip levels take turns).
Plan &PlanOf(const DrawSetup &d) {
    constexpr int kKept = 4; // a power of two: the turns wrap with a mask
    static_assert((kKept & (kKept - 1)) == 0);
    struct Plans {
        Plan Of[kKept];
        int Last = 0, Next = 0;
        // For each plan, a kept set-up's place found to hold its key, while
        // the kept set-ups' Made is `made`: that set-up needs no compare.
        struct {
            const DrawSetup *At = nullptr;
            uint64_t Made = 0;
        } Seen[kKept];
    };
    Plans &own = Mine<struct PlansTag, Plans>::Get();
    Plan *const plans = own.Of;
    int &last = own.Last, &next = own.Next;
    auto *const seen = own.Seen;
    const uint64_t made = MipDetail::TheKeptSetups().Made;
    const bool kept = MipDetail::IsKeptSetup(d);
    if (kept)
        for (int i = 0; i < kKept; ++i) {
            const int k = (last + i) & (kKept - 1);
            if (seen[k].At == &d && seen[k].Made == made) {
                last = k;
                return plans[k];
            }
        }
    for (int i = 0; i < kKept; ++i) {
        const int k = (last + i) & (kKept - 1);
        // The texture and the chain first: a primitive's levels differ there,
        // near the end of what the whole compare goes through.
        const DrawSetup &key = plans[k].Key;
        if (plans[k].C && key.Tex.Entry == d.Tex.Entry && key.Mips == d.Mips &&
            std::memcmp(&key, &d, sizeof(DrawSetup)) == 0) {
            last = k;
            if (kept)
                seen[k].At = &d, seen[k].Made = made;
            return plans[k];
        }
    }
    Plan &p = plans[next];
    seen[next].At = kept ? &d : nullptr, seen[next].Made = made;
    last = next, next = (next + 1) % kKept;
    Make(p, d);
    return p;
}

inline bool IsFlat(const Span &sp) {
    return sp.dR == 0 && sp.dG == 0 && sp.dB == 0 && sp.dA == 0;
}

// The runs of a span on the fast path, drawn one at a time from the left.
struct FastRuns {
    const DrawSetup &D;
    const FastSpan &F;
    const Span &Sp;
    const RowAddress FrameRow, DepthRow;
    const uint32_t ZMax;
    uint8_t *const Bytes;
    const bool Flat;
    const FastRunFn Run;
    // The coordinates eight at a time where the 256-bit kernels run.
    const bool Wide;
    int32_t At;
    float S, T, Q;
    const uint32_t FlatPair[2];
    alignas(16) uint32_t Colour[kRun + 4], Unit[kRun + 4], Dest[kRun + 4], Depth[kRun + 4];
    alignas(16) int32_t U[kRun + 4], V[kRun + 4];

    FastRuns(const DrawSetup &d, const Plan &p, const Span &sp, const RowAddress &frame,
             const RowAddress &depth)
        : D(d), F(*p.F), Sp(sp), FrameRow(frame), DepthRow(depth), ZMax(p.C->zMax), Bytes(p.C->bytes),
          Flat(IsFlat(sp)), Run(Flat ? p.FlatRun : p.ShadedRun), Wide(WideKernels()), At(sp.X0), S(sp.S),
          T(sp.T), Q(sp.Q), FlatPair{FlatColour(sp), FlatColour(sp)} {}

    // Draws the next run; false when none was left.
    bool Next() {
        if (At >= Sp.X1)
            return false;
        const int32_t first = At - Sp.X0, n = std::min(kRun, Sp.X1 - At);
        if (Wide)
            Coordinates<false, false, true>(Sp, first, n, S, T, Q, U, V, nullptr, Sp.Shift,
                                            TheCoordinateConstants());
        else
            Coordinates(Sp, first, n, S, T, Q, U, V, nullptr);
        FrameRow.Fill(static_cast<uint32_t>(At), static_cast<uint32_t>(n), Unit);
        DepthRow.Fill(static_cast<uint32_t>(At), static_cast<uint32_t>(n), Dest);
        // Depths in range are left to the run.
        const bool inRange = DepthsInRange(Sp, first, n, ZMax);
        if (!inRange && Sp.dZ == 0)
            OneDepth(Sp, n, ZMax, Depth);
        else if (!inRange)
            DepthValues(Sp, first, n, ZMax, Depth);
        PadRun(n, Unit, Dest, U, V, nullptr);
        const RunPixels px{U,
                           V,
                           Unit,
                           Dest,
                           inRange ? nullptr : Depth,
                           Colour,
                           FlatPair,
                           Sp.Z + Sp.dZ * first,
                           Sp.dZ,
                           &Sp,
                           first,
                           (At & 1) == 0};
        Run(F, D, n, px, Bytes);
        At += n;
        return true;
    }
};

void DrawOne(const DrawSetup &d, Plan &p, const Span &sp) {
    SpanConstants &c = *p.C;
    if (sp.X1 <= sp.X0)
        return;
    // SCANMSK 2 drops the even rows, 3 the odd ones.
    if ((d.ScanMsk == 2 && !(sp.Y & 1)) || (d.ScanMsk == 3 && (sp.Y & 1)))
        return;
    RowAddress frameRow(*d.Frame, d.Fbp, d.Fbw, static_cast<uint32_t>(sp.Y));
    RowAddress depthRow(*d.Depth, d.Zbp, d.Fbw, static_cast<uint32_t>(sp.Y));
    const uint32_t frameBits = c.frameBits;
    const uint32_t mask16 = c.mask16;
    const bool flat = sp.dR == 0 && sp.dG == 0 && sp.dB == 0 && sp.dA == 0;
    const bool depthRead = c.depthRead, zWrite = c.zWrite;
    const uint32_t ztst = c.ztst, zMax = c.zMax, fbmsk = c.fbmsk;
    const Storage frameStorage = c.frameStorage, depthStorage = c.depthStorage;
    uint8_t *bytes = c.bytes;
    // Spans of a few pixels belong to small primitives whose lines the
    // neighbours have mostly brought in already: asking costs more.
    const bool prefetch = sp.X1 - sp.X0 >= kPrefetchWidth;
    if (prefetch) {
        PrefetchRow(*d.Frame, d.Fbp, d.Fbw, static_cast<uint32_t>(sp.Y + 2), sp.X0, sp.X1, bytes);
        // The next primitive of a strip or mesh mostly lies to the right: its
        // lines of this row are asked for too, long before it is drawn.
        PrefetchRow(*d.Frame, frameRow, sp.X1, sp.X1 + kAhead, bytes);
    }
    if (prefetch && (depthRead || zWrite)) {
        PrefetchRow(*d.Depth, d.Zbp, d.Fbw, static_cast<uint32_t>(sp.Y + 2), sp.X0, sp.X1, bytes);
        PrefetchRow(*d.Depth, depthRow, sp.X1, sp.X1 + kAhead, bytes);
    }
    const uint32_t fogColour = c.fogColour;
    Blending &blending = c.blending;
    // One pixel more than a run, so that pairs never read past the end.
    alignas(16) uint32_t colour[kRun + 4], texel[kRun + 1], unit[kRun + 4], old[kRun + 1], dest[kRun + 4];
    alignas(16) int32_t u[kRun + 4], v[kRun + 4];
    alignas(16) float q[kRun + 4];
    uint8_t write[kRun];
    float s = sp.S, t = sp.T, qq = sp.Q;
    if (flat && FlatPathApplies(d, frameStorage)) {
        WithStorage(depthStorage,
                    [&](auto k) { FlatSpan<decltype(k)::value>(d, c, sp, frameRow, depthRow); });
        return;
    }
    if (p.Fast) {
        FastRuns runs(d, p, sp, frameRow, depthRow);
        while (runs.Next()) {
        }
        return;
    }
    // The dither row (the fast path draws no 16-bit frames, so never dithers).
    for (int k = 0; k < 4; ++k)
        blending.Dimx[k] = d.Dimx[sp.Y & 3][k];
    for (int32_t at = sp.X0; at < sp.X1; at += kRun) {
        int32_t first = at - sp.X0, n = std::min(kRun, sp.X1 - at);
        colour[n] = texel[n] = old[n] = dest[n] = 0;
        if (flat)
            std::fill(colour, colour + n, Pack(Channel(sp.R), Channel(sp.G), Channel(sp.B), Channel(sp.A)));
        else
            Fragments(sp, first, n, colour);
        if (d.Tme) {
            Coordinates(sp, first, n, s, t, qq, u, v, q);
            Sample(d, n, u, v, q, texel);
            Combine(d.Tex.Tfx, d.Tex.Tcc, n, texel, colour);
        }
        if (d.Fge)
            Fog(sp, first, n, fogColour, colour);
        // What each pixel may write after the alpha test.
        uint8_t all = WRITE_FRAME | WRITE_ALPHA | (zWrite ? WRITE_DEPTH : 0);
        std::fill(write, write + n, all);
        if (d.Ate) {
            uint8_t failed = d.Afail == 1
                                 ? WRITE_FRAME | WRITE_ALPHA
                                 : (d.Afail == 2 ? (all & WRITE_DEPTH) : (d.Afail == 3 ? WRITE_FRAME : 0));
            for (int32_t i = 0; i < n; ++i)
                if (!AlphaTest(d.Atst, colour[i] >> 24, d.Aref))
                    write[i] = failed;
        }
        frameRow.Fill(static_cast<uint32_t>(at), static_cast<uint32_t>(n), unit);
        WithStorage(frameStorage, [&](auto k) {
            for (int32_t i = 0; i < n; ++i)
                old[i] = Load<decltype(k)::value>(bytes, unit[i]);
        });
        if (d.Date && frameBits != 24) {
            for (int32_t i = 0; i < n; ++i) {
                uint32_t bit = frameBits == 16 ? (old[i] >> 15) & 1 : (old[i] >> 31) & 1;
                if (bit != (d.Datm ? 1u : 0u))
                    write[i] = 0;
            }
        }
        // Depth: the test, then the writes of the pixels that passed.
        if (depthRead || zWrite) {
            uint32_t *dunit = dest; // filled with colours only after this
            depthRow.Fill(static_cast<uint32_t>(at), static_cast<uint32_t>(n), dunit);
            WithStorage(depthStorage, [&](auto k) {
                Depths<decltype(k)::value>(bytes, sp, first, n, dunit, depthRead, ztst, zMax, write);
            });
        }
        // The destination as RGBA: 24-bit buffers read with alpha 0x80.
        for (int32_t i = 0; i < n; ++i)
            dest[i] = frameBits == 16 ? Expand16(old[i])
                                      : (frameBits == 24 ? (old[i] & 0xFFFFFF) | 0x80000000u : old[i]);
        Blend(blending, at, n, colour, dest, colour);
        // The masked writes.
        for (int32_t i = 0; i < n; ++i) {
            if (!(write[i] & WRITE_FRAME))
                continue;
            uint32_t was = old[i], c = colour[i], value;
            bool alpha = (write[i] & WRITE_ALPHA) != 0;
            if (frameBits == 16) {
                uint32_t m = mask16 | (alpha ? 0u : 0x8000u);
                value = (was & m) | (To16(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, c >> 24) & ~m);
            } else {
                uint32_t m = fbmsk | (alpha && frameBits == 32 ? 0u : 0xFF000000u);
                value = (was & m) | (c & ~m);
            }
            if (value != was)
                old[i] = value, write[i] |= WRITE_CHANGED;
            else
                write[i] &= static_cast<uint8_t>(~WRITE_CHANGED);
        }
        WithStorage(frameStorage, [&](auto k) {
            for (int32_t i = 0; i < n; ++i)
                if (write[i] & WRITE_CHANGED)
                    Store<decltype(k)::value>(bytes, unit[i], old[i]);
        });
    }
}

} // namespace

bool PagesOf(const PsmLayout &l, uint32_t bp, uint32_t bw, const DrawSetup &d, uint32_t &first,
             uint32_t &last) {
    uint32_t perRow = (bw * 64) >> l.PageWidthShift;
    perRow = perRow == 0 ? 1 : perRow;
    auto page = [&](int32_t x, int32_t y) {
        return (bp >> 5) + (static_cast<uint32_t>(y & 2047) >> l.PageHeightShift) * perRow +
               (static_cast<uint32_t>(x & 2047) >> l.PageWidthShift);
    };
    first = page(d.ScX0, d.ScY0);
    last = page(d.ScX1, d.ScY1) + ((bp & 31) ? 1 : 0);
    return d.ScX0 <= d.ScX1 && d.ScY0 <= d.ScY1 && last < LOCAL_MEMORY_PAGES;
}

namespace {

// Short spans of one primitive are drawn together, one run for several:
// what a run sets up is shared and pairs of pixels run on across spans.
// The pixels come out as they would span by span, as long as the texels
// are decoded already (drawing cannot change what is sampled) and frame
// and depth lie in pages of their own (no pixel's depth is another's colour).
bool Batches(const DrawSetup &d, const SpanConstants &c) {
    uint32_t f0, f1;
    if (!FastPathApplies(d, c.frameStorage) || d.ScanMsk >= 2 || !PagesOf(*d.Frame, d.Fbp, d.Fbw, d, f0, f1))
        return false;
    return (!c.depthRead && !c.zWrite && c.depthStorage != WORD24) || FrameAndDepthApart(d);
}

bool Decoded(const DrawSetup &d) {
    return d.Tex.Entry->TilesValid == d.Tex.Entry->Tiles;
}

// The units of pixels x .. x + w - 1 of a row, and up to three more past
// them when that is quicker (the runs' arrays have room, and what lies past
// a span is written over by the next span or the run's padding). A span
// that stays in one row of a page takes them four at a time (the layouts'
// tables may be read up to three entries past a row).
[[gnu::always_inline]] inline void FillUnits(const RowAddress &row, int32_t x, int32_t w, uint32_t *out) {
    const uint32_t at = static_cast<uint32_t>(x) & 2047, in = at & row.WidthMask;
    if (in + static_cast<uint32_t>(w) > row.WidthMask + 1) {
        if (w < 8)
            row.FillShort(static_cast<uint32_t>(x), static_cast<uint32_t>(w), out);
        else
            row.Fill(static_cast<uint32_t>(x), static_cast<uint32_t>(w), out);
        return;
    }
    const __m128i base =
        _mm_set1_epi32(static_cast<int>(row.Base + ((at >> row.WidthShift) << row.PageUnitShift)));
    const __m128i mask = _mm_set1_epi32(static_cast<int>(row.Mask));
    const uint16_t *t = row.Table + in;
    for (int32_t i = 0; i < w; i += 4) {
        const __m128i units = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(t + i)),
                                                 _mm_setzero_si128());
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i),
                         _mm_and_si128(_mm_add_epi32(units, base), mask));
    }
}

// Room past a run in the short-span drawer's arrays: a span of k eights
// (WholeEights) of more than k - 1 eights' pixels, within the run, writes
// at most 7 past it. The four-at-a-time drawer writes at most 3 past: its
// arrays and kept runs stay as small as that needs.
template <bool Wide> constexpr int32_t kShortSlack = Wide ? 8 : 4;

// The frame and depth units and the depths of the runs of a recent call,
// by the places and depths of its spans: a model's second pass (a detail
// map) draws the spans of its first pass again, with other texels only.
// Slack: the room past each run (kShortSlack).
template <int32_t Slack> struct RunPlaces {
    static constexpr int kSpans = 256, kRuns = 16;
    // A span's Y, X0 and X1 (and a lane of 0), and its Z and dZ, as they lie in it.
    struct Place {
        __m128i Row, Depths;
    };
    static_assert(offsetof(Span, X0) == offsetof(Span, Y) + 4 &&
                  offsetof(Span, X1) == offsetof(Span, Y) + 8 && offsetof(Span, dZ) == offsetof(Span, Z) + 8);
    static __m128i RowOf(const Span &sp) {
        return _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(&sp.Y)),
                             _mm_set_epi32(0, -1, -1, -1));
    }
    static __m128i DepthsOf(const Span &sp) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(&sp.Z));
    }
    // Bits set where a span differs from a place.
    static __m128i Differs(const Span &sp, const Place &k) {
        return _mm_or_si128(_mm_xor_si128(RowOf(sp), k.Row), _mm_xor_si128(DepthsOf(sp), k.Depths));
    }
    struct Arrays {
        alignas(16) uint32_t Unit[kRun + Slack], Dest[kRun + Slack], Depth[kRun + Slack];
    };
    const PsmLayout *Frame = nullptr, *Depth = nullptr;
    uint32_t Fbp = 0, Zbp = 0, Fbw = 0;
    // -1 when nothing is kept.
    int Count = -1;
    Place Spans[kSpans];
    // One more than kept: the runs past them share it.
    Arrays Runs[kRuns + 1];

    // The set-up and the first span are those kept: the others are
    // compared as the call scans its spans.
    bool StartsAs(const DrawSetup &d, const Span &first) const {
        return Count > 0 && d.Frame == Frame && d.Depth == Depth && d.Fbp == Fbp && d.Zbp == Zbp &&
               d.Fbw == Fbw &&
               _mm_movemask_epi8(_mm_cmpeq_epi32(Differs(first, Spans[0]), _mm_setzero_si128())) == 0xFFFF;
    }
    // What a call's spans are kept under, once Spans holds its first kSpans.
    void KeepSetUp(const DrawSetup &d, int count) {
        Count = count <= kSpans ? count : -1;
        Frame = d.Frame, Depth = d.Depth, Fbp = d.Fbp, Zbp = d.Zbp, Fbw = d.Fbw;
    }
    void Keep(const DrawSetup &d, const Span *spans, int count) {
        KeepSetUp(d, count);
        for (int i = 0; i < Count; ++i)
            Keep(spans[i], i);
    }
    void Keep(const Span &sp, int i) { Spans[i] = Place{RowOf(sp), DepthsOf(sp)}; }
};

// The two calls' places kept last, and which is kept over next: one set for
// each drawer's slack (a process draws with one of them).
template <int32_t Slack> struct RecentPlaces {
    RunPlaces<Slack> Places[2];
    int Next = 0;
};
// The drawing thread's own (PerThread.hpp).
template <int32_t Slack> RecentPlaces<Slack> &TheRecentPlaces() {
    return Mine<RecentPlaces<Slack>, RecentPlaces<Slack>>::Get();
}

// Coordinates for the whole of a short span (Coordinates from its start).
// Steady: the span takes STQ and its Q stays (tested over the call's spans).
// Whole: as SteadyQCoordinates' (Steady only).
template <bool Unshifted, bool OnceQ, bool Steady = false, int Whole = 0>
[[gnu::always_inline]] inline void ShortSpanCoordinates(const Span &sp, int32_t n, int32_t *u, int32_t *v,
                                                        uint32_t shift, const CoordinateConstants &k) {
    static_assert(Whole == 0 || Steady);
    if constexpr (Steady) {
        SteadyQCoordinates<Unshifted, Whole>(sp, n, u, v, shift);
        return;
    }
    float s, t, q;
    Coordinates<Unshifted, true, false, OnceQ>(sp, 0, n, s, t, q, u, v, nullptr, shift, k);
}

// Depths for the whole of a short span (DepthValues), with its step as kept.
// zOut: the bits above the largest run of ones from bit 0 whose whole part
// is at most zMax (all of zMax << 16 and every fraction where zMax is a
// format's, 2^k - 1); the depths are in range where neither end has one of
// them, as a negative one has. One test for both ends.
// Whole: in range, as DepthsFromEight's (Eight only).
template <bool Eight, int Whole = 0>
[[gnu::always_inline]] inline void ShortSpanDepths(const Span &sp, int32_t n, uint32_t zMax, uint64_t zOut,
                                                   uint32_t *out) {
    if (!Eight ||
        ((static_cast<uint64_t>(sp.Z) | static_cast<uint64_t>(sp.Z + sp.dZ * (n - 1))) & zOut) != 0) {
        DepthValues<Eight>(sp, 0, n, zMax, out);
        return;
    }
    if constexpr (Eight)
        // Its steps made anew: steps kept in memory from span to span were
        // read back across the stores that made them whenever a triangle's
        // spans gave way to the next's, which waits longer than making them.
        DepthsByEight<true, Whole>(sp.Z, sp.dZ, n, out);
}

// Fragments of a whole short span four pixels at a time (the wide
// drawers'): up to three past it are written (the runs' arrays have room).
// Packing to bytes saturates as Clamp255 clamps.
__attribute__((target("avx2"))) inline void FragmentsByFour(const Span &sp, int32_t n, uint32_t *out) {
    static_assert(offsetof(Span, A) == offsetof(Span, R) + 12 &&
                  offsetof(Span, dA) == offsetof(Span, dR) + 12);
    const __m128i at = _mm_loadu_si128(reinterpret_cast<const __m128i *>(&sp.R)),
                  step = _mm_loadu_si128(reinterpret_cast<const __m128i *>(&sp.dR)),
                  twice = _mm_add_epi32(step, step);
    // Pixels 0 and 2 of each four in the halves of one, 1 and 3 of the other:
    // their pack is in order but for its doubled halves.
    __m256i even = _mm256_inserti128_si256(_mm256_castsi128_si256(at), _mm_add_epi32(at, twice), 1);
    __m256i odd = _mm256_add_epi32(even, _mm256_broadcastsi128_si256(step));
    const __m256i four = _mm256_broadcastsi128_si256(_mm_add_epi32(twice, twice));
    for (int32_t i = 0; i < n; i += 4) {
        const __m256i words = _mm256_packs_epi32(_mm256_srai_epi32(even, 16), _mm256_srai_epi32(odd, 16));
        const __m256i bytes = _mm256_packus_epi16(words, words);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i),
                         _mm256_castsi256_si128(_mm256_permute4x64_epi64(bytes, _MM_SHUFFLE(3, 1, 2, 0))));
        even = _mm256_add_epi32(even, four), odd = _mm256_add_epi32(odd, four);
    }
}

// The spans of a call, run by run (of up to `run` pixels): each one with
// pixels placed by place(i, span, width) at n pixels into the run, the run
// drawn first (draw(n), n back to 0) where the span would not fit. No span
// is longer than a run: an empty run never fills up.
template <class Draw, class Place>
[[gnu::always_inline]] inline void InRuns(const Span *spans, int count, int32_t &n, Draw &draw, Place &&place,
                                          int32_t run = kRun) {
    for (int i = 0; i < count; ++i) {
        const Span &sp = spans[i];
        const int32_t w = sp.X1 - sp.X0;
        if (w <= 0)
            continue;
        if (n + w > run) {
            draw(n);
            n = 0;
        }
        place(i, sp, w);
        n += w;
    }
}

// Where Q stays (Steady), a span of up to three eights is drawn by whole
// eights: span(k) with k of them (1 to 3) chosen by its width for all of its
// loops, whose own tests of it each mispredicted; span(0) for the others.
template <bool Steady, class Body> [[gnu::always_inline]] inline void ByWholeEights(int32_t w, Body &span) {
    if constexpr (Steady) {
        if (w <= 8)
            span(std::integral_constant<int, 1>());
        else if (w <= 16)
            span(std::integral_constant<int, 2>());
        else if (w <= 24)
            span(std::integral_constant<int, 3>());
        else
            span(std::integral_constant<int, 0>());
    } else {
        span(std::integral_constant<int, 0>());
    }
}

// Shifted: `shift` is every span's (a mip level's drawn alone), else each
// span's own. Draws the spans up to the first longer than a run (the
// first is not) and returns how many.
// Wide: the pixel loops eight at a time (see DrawShortSpansWide).
template <bool Shifted, bool Wide = false>
int DrawShortSpans(const DrawSetup &d, const Plan &p, const Span *spans, int count, uint32_t shift) {
    // One block: the loop below reaches every array from one address (kept
    // apart, each one's was held on the stack and read back for each span).
    struct Arrays {
        alignas(16) int32_t U[kRun + kShortSlack<Wide>], V[kRun + kShortSlack<Wide>];
        alignas(16) uint32_t Colour[kRun + kShortSlack<Wide>];
    } arrays;
    int32_t *const u = arrays.U, *const v = arrays.V;
    uint32_t *const colour = arrays.Colour;
    const SpanConstants &c = *p.C;
    // One colour for the run only when every span has it: spans without a
    // step along x may still differ from row to row. (Spans whose values
    // differ but clamp to one colour are shaded: that draws the same.)
    const uint32_t flatColour = FlatColour(spans[0]), flatPair[2] = {flatColour, flatColour};
    // Each span's R, G, B and A agree with the first's above their
    // fractions, and its steps are 0: four channels at a time.
    static_assert(offsetof(Span, A) == offsetof(Span, R) + 12 &&
                  offsetof(Span, dA) == offsetof(Span, dR) + 12);
    auto channels = [](const int32_t &first) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(&first));
    };
    // Units and depths worked out by a call over the same spans are taken
    // as they are (its lines have come in too). The first span tells most
    // calls apart; the others are compared, or kept, in the scan below.
    using RunPlaces = Gs::RunPlaces<kShortSlack<Wide>>;
    auto &recentPlaces = TheRecentPlaces<kShortSlack<Wide>>();
    RunPlaces *same = nullptr;
    for (RunPlaces &k : recentPlaces.Places)
        if (k.StartsAs(d, spans[0])) {
            same = &k;
            break;
        }
    RunPlaces &fresh = recentPlaces.Places[recentPlaces.Next];
    // What differs is gathered over every span: most calls are of one
    // colour. The spans end at the first long one.
    const __m128i first = channels(spans[0].R);
    __m128i off = _mm_setzero_si128(), differs = _mm_setzero_si128();
    int shortSpans = 0;
    // Their own shifts too, where they take them: most are 0.
    uint32_t shifts = 0;
    // dQ and the UV flag (and its padding, which at worst takes the longer
    // way) of every span: where every dQ is 0 or -0 and none takes UV, each
    // span's coordinates are made by one reciprocal, with no test of its own.
    static_assert(offsetof(Span, UseUV) == offsetof(Span, dQ) + 4);
    uint64_t steps = 0;
    // Against: 1 compares each span with the same one's, 2 keeps it in fresh.
    auto scan = [&](int end, auto against) __attribute__((always_inline)) {
        for (; shortSpans < end && spans[shortSpans].X1 - spans[shortSpans].X0 <= kRun; ++shortSpans) {
            const Span &sp = spans[shortSpans];
            off = _mm_or_si128(
                off, _mm_or_si128(_mm_srli_epi32(_mm_xor_si128(channels(sp.R), first), 16), channels(sp.dR)));
            if (!Shifted)
                shifts |= sp.Shift;
            if (Wide) {
                uint64_t word;
                std::memcpy(&word, &sp.dQ, 8);
                steps |= word;
            }
            if (decltype(against)::value == 1)
                differs = _mm_or_si128(differs, RunPlaces::Differs(sp, same->Spans[shortSpans]));
            else if (decltype(against)::value == 2)
                fresh.Keep(sp, shortSpans);
        }
    };
    // Past the kept spans only the scan itself.
    const int keptEnd = std::min(count, RunPlaces::kSpans);
    if (same)
        scan(keptEnd, std::integral_constant<int, 1>());
    else
        scan(keptEnd, std::integral_constant<int, 2>());
    if (shortSpans == keptEnd)
        scan(count, std::integral_constant<int, 0>());
    count = shortSpans;
    const bool steady = Wide && (steps & 0xFF7FFFFFFFull) == 0;
    const bool flat = _mm_movemask_epi8(_mm_cmpeq_epi32(off, _mm_setzero_si128())) == 0xFFFF;
    const FastSpan &f = *p.F;
    const FastRunFn run = flat ? p.FlatRun : p.ShadedRun;
    const bool kept = same && count == same->Count &&
                      _mm_movemask_epi8(_mm_cmpeq_epi32(differs, _mm_setzero_si128())) == 0xFFFF;
    RunPlaces &places = kept ? *same : fresh;
    if (!kept) {
        recentPlaces.Next ^= 1;
        if (same)
            fresh.Keep(d, spans, count);
        else
            fresh.KeepSetUp(d, count);
    }
    int runs = 0;
    typename RunPlaces::Arrays *a = &places.Runs[0];
    RunPixels px{u, v, a->Unit, a->Dest, a->Depth, colour, flatPair};
    // Lines are not asked for: a short span's mostly came in with its
    // neighbours', and asking cost more than the misses it saved.
    px.Asked = true;
    // A copy: stores into the runs' arrays could otherwise alias the plan's.
    const PairRows pairRows = *p.Pair;
    const uint64_t zOut = ~(std::bit_floor((uint64_t(c.zMax) << 16 | 0xFFFF) + 1) - 1);
    auto draw = [&](int32_t n) {
        PadWith(u, n), PadWith(v, n);
        if (!flat)
            PadWith(colour, n);
        if (!kept)
            PadWith(a->Unit, n), PadWith(a->Dest, n);
        run(f, d, n, px, c.bytes);
        ++runs;
        a = &places.Runs[std::min(runs, RunPlaces::kRuns)];
        px.FrameUnit = a->Unit, px.DepthUnit = a->Dest, px.Depth = a->Depth;
    };
    int32_t n = 0;
    // Frame and depth of one page geometry: where each span's units start,
    // four spans at a time before they are placed.
    PairRows::Starts starts;
    // Spans of no shift store their coordinates as made.
    auto place = [&](auto unshifted, auto placed, auto paired, auto shaded, auto steadyQ)
        __attribute__((always_inline)) {
        // No span is longer than a run (the scan ended at the first that is).
        InRuns(
            spans, count, n, draw, [&](int i, const Span &sp, int32_t w) __attribute__((always_inline)) {
                // Drawn by whole eights where Q stays (ByWholeEights).
                auto span = [&](auto whole) __attribute__((always_inline)) {
                    constexpr int Whole = decltype(whole)::value;
                    // Unshifted: every span's own shift is 0, not read again.
                    const uint32_t by = decltype(unshifted)::value ? 0 : Shifted ? shift : sp.Shift;
                    // Wide: V from U's place (else the loop holds both addresses on
                    // the stack and reads them back for each span).
                    int32_t *const at = arrays.U + n, *const vAt =
                                                          Wide ? at + (arrays.V - arrays.U) : arrays.V + n;
                    ShortSpanCoordinates<decltype(unshifted)::value, Wide, decltype(steadyQ)::value, Whole>(
                        sp, w, at, vAt, by, p.Coordinates);
                    if constexpr (decltype(shaded)::value) {
                        if constexpr (Wide)
                            FragmentsByFour(sp, w, colour + n);
                        else
                            Fragments(sp, 0, w, colour + n);
                    }
                    if (!decltype(placed)::value) {
                        uint32_t *unit = a->Unit, *dest = a->Dest;
                        if (decltype(paired)::value == 2) {
                            pairRows.FillAt<Wide, Whole>(starts, i, sp, w, unit + n, dest + n);
                        } else if (decltype(paired)::value == 1) {
                            pairRows.Fill<Wide>(static_cast<uint32_t>(sp.Y), sp.X0, w, unit + n, dest + n);
                        } else {
                            FillUnits(p.FrameRows->Row(static_cast<uint32_t>(sp.Y)), sp.X0, w, unit + n);
                            FillUnits(p.DepthRows->Row(static_cast<uint32_t>(sp.Y)), sp.X0, w, dest + n);
                        }
                        ShortSpanDepths<Wide, Whole>(sp, w, c.zMax, zOut, a->Depth + n);
                    }
                };
                ByWholeEights<Wide &&decltype(steadyQ)::value>(w, span);
            });
    };
    // Each instance with only the work it does, so that its values stay in
    // registers.
    auto placeKept = [&](auto unshifted) __attribute__((always_inline)) {
        auto shadeAs = [&](auto placed, auto paired, auto steadyQ) __attribute__((always_inline)) {
            if (flat)
                place(unshifted, placed, paired, std::false_type(), steadyQ);
            else
                place(unshifted, placed, paired, std::true_type(), steadyQ);
        };
        auto shade = [&](auto placed, auto paired) __attribute__((always_inline)) {
            if (Wide && steady)
                shadeAs(placed, paired, std::bool_constant<Wide>());
            else
                shadeAs(placed, paired, std::false_type());
        };
        using Apart = std::integral_constant<int, 0>;
        using Paired = std::integral_constant<int, 1>;
        using Started = std::integral_constant<int, 2>;
        if (kept) {
            shade(std::true_type(), Apart());
        } else if (pairRows.Applies && pairRows.Fours && count <= PairRows::Starts::kSpans) {
            pairRows.Start(spans, count, starts);
            shade(std::false_type(), Started());
        } else if (pairRows.Applies) {
            shade(std::false_type(), Paired());
        } else {
            shade(std::false_type(), Apart());
        }
    };
    if (!Shifted && shifts == 0)
        placeKept(std::true_type());
    else
        placeKept(std::false_type());
    if (n > 0)
        draw(n);
    // Runs past those kept were not: the next call over these spans works
    // them out again.
    if (runs > RunPlaces::kRuns)
        places.Count = -1;
    return count;
}

// DrawShortSpans with its loops eight pixels at a time, all in one body:
// every loop as it is in the four-at-a-time one, lane by lane.
template <bool Shifted>
__attribute__((target("avx2"), flatten)) int
DrawShortSpansWide(const DrawSetup &d, const Plan &p, const Span *spans, int count, uint32_t shift) {
    return DrawShortSpans<Shifted, true>(d, p, spans, count, shift);
}

// Two passes of the same spans drawn together run by run (DrawSpansTwice):
// runs that both passes draw with their loops of eights (TwoPassTablesOf)
// go to DrawTwoPassEights, the others to each pass's run in turn. All
// spans are short and of one colour, under set-ups of one frame and depth.
// Steady: every span's Q stays (DrawShortSpans' test).
template <Storage DepthStorage, bool Steady>
__attribute__((target("avx2"), flatten)) void
DrawShortSpansTwice(const DrawSetup &d1, const Plan &p1, uint32_t shift1, const SpanSt *firstSt,
                    const DrawSetup &d2, const Plan &p2, uint32_t shift2, const Span *spans, int count) {
    static_assert(TwoPassArrays::kSize >= 2 * kRun + kShortSlack<true>);
    TwoPassArrays a;
    const SpanConstants &c = *p1.C;
    const uint32_t flatColour = FlatColour(spans[0]), flatPair[2] = {flatColour, flatColour};
    RunPixels px1{a.U1, a.V1, a.Unit, a.Dest, a.Depth, a.Colour, flatPair};
    RunPixels px2{a.U2, a.V2, a.Unit, a.Dest, a.Depth, a.Colour, flatPair};
    px1.Asked = px2.Asked = true;
    const PairRows pairRows = *p1.Pair;
    const uint64_t zOut = ~(std::bit_floor((uint64_t(c.zMax) << 16 | 0xFFFF) + 1) - 1);
    const FastSpan &f1 = *p1.F, &f2 = *p2.F;
    // Where both passes take their loop together from the start, every run
    // does, and runs are twice as long (each pass's own takes up to kRun).
    TwoPassTables tables;
    const bool together = TwoPassTablesOf(f1, d1, f2, d2, tables);
    auto draw = [&](int32_t n) {
        // Copies of the last pixel up to the eighth, for a run of fewer
        // (TestedThenScaledRun, which reads no further than a run of eight
        // or more), or three past it (each pass's run).
        auto pad = [&](auto *array) {
            PadWith(array, n);
            if (n < 4)
                PadWith(array, n + 4);
        };
        auto padAll = [&] {
            pad(a.U1), pad(a.V1), pad(a.U2), pad(a.V2), pad(a.Unit), pad(a.Dest), pad(a.Depth);
        };
        if (n < 8)
            padAll();
        if (together || TwoPassTablesOf(f1, d1, f2, d2, tables)) {
            DrawTwoPassEights<DepthStorage>(f1, d1, f2, d2, n, px1, a, c.bytes, tables);
            return;
        }
        if (n >= 8)
            padAll();
        p1.FlatRun(f1, d1, n, px1, c.bytes);
        p2.FlatRun(f2, d2, n, px2, c.bytes);
    };
    // Each pass's coordinates as its own drawer makes them. Where Q stays,
    // the passes' one reciprocal of it, and one loop for any shift (a
    // shift by 0 leaves them as they are): the two passes' shifts differ.
    float reciprocal = 0;
    auto coordinates = [&](const Span &sp, int32_t w, int32_t *u, int32_t *v, uint32_t shift, const Plan &p,
                           auto whole) __attribute__((always_inline)) {
        constexpr int Whole = decltype(whole)::value;
        if constexpr (Steady) {
            SteadyQCoordinatesBy<false, Whole>(sp, w, u, v, shift, reciprocal);
        } else if (shift == 0) {
            ShortSpanCoordinates<true, true, false, Whole>(sp, w, u, v, 0, p.Coordinates);
        } else {
            ShortSpanCoordinates<false, true, false, Whole>(sp, w, u, v, shift, p.Coordinates);
        }
    };
    // Where each span's units start, four spans at a time, for frame and
    // depth of one page geometry (as DrawShortSpans places them).
    PairRows::Starts starts;
    const bool started = pairRows.Applies && pairRows.Fours && count <= PairRows::Starts::kSpans;
    if (started)
        pairRows.Start(spans, count, starts);
    int32_t n = 0;
    // The first pass's span: where Q stays its coordinates read only S, T
    // and their steps (SteadyQCoordinatesBy), the others all of it.
    Span first;
    InRuns(
        spans, count, n, draw,
        [&](int i, const Span &sp, int32_t w) __attribute__((always_inline)) {
            if constexpr (Steady)
                reciprocal = 1.0f / (sp.Q + sp.dQ);
            else
                first = sp;
            std::memcpy(&first.S, &firstSt[i].S, 8);
            std::memcpy(&first.dS, &firstSt[i].dS, 8);
            auto span = [&](auto whole) __attribute__((always_inline)) {
                coordinates(first, w, a.U1 + n, a.V1 + n, shift1, p1, whole);
                coordinates(sp, w, a.U2 + n, a.V2 + n, shift2, p2, whole);
                if (started) {
                    pairRows.FillAt<true, decltype(whole)::value>(starts, i, sp, w, a.Unit + n, a.Dest + n);
                } else if (pairRows.Applies) {
                    pairRows.Fill<true>(static_cast<uint32_t>(sp.Y), sp.X0, w, a.Unit + n, a.Dest + n);
                } else {
                    FillUnits(p1.FrameRows->Row(static_cast<uint32_t>(sp.Y)), sp.X0, w, a.Unit + n);
                    FillUnits(p1.DepthRows->Row(static_cast<uint32_t>(sp.Y)), sp.X0, w, a.Dest + n);
                }
                ShortSpanDepths<true, decltype(whole)::value>(sp, w, c.zMax, zOut, a.Depth + n);
            };
            ByWholeEights<Steady>(w, span);
        },
        together ? 2 * kRun : kRun);
    if (n > 0)
        draw(n);
}

// A primitive that blends Cs over Cd by a source alpha that is 0 in every
// pixel (modulated by a vertex alpha of 0) keeps every colour and writes
// only the alpha, 0 (0x80 with FBA): no texel needs to be read for it.
bool KeepsColourAtAlphaZero(const DrawSetup &d, const SpanConstants &c) {
    return d.Tme && d.Tex.Tfx == 0 && !d.Fge && d.Abe && !d.Pabe && d.BlendA == 0 && d.BlendB == 1 &&
           d.BlendC == 0 && d.BlendD == 1 && !(d.Ate && d.Atst != 1) && !d.Date && !c.depthRead &&
           !c.zWrite && c.frameStorage == WORD && d.Frame->ValueBits == 32 && d.ScanMsk < 2;
}

// The spans' part: every source alpha is 0.
bool AlphaZero(const Span *spans, int count) {
    for (int i = 0; i < count; ++i)
        if (spans[i].dA != 0 || (spans[i].A >> 16) != 0)
            return false;
    return true;
}

void WriteAlphaOnly(const DrawSetup &d, const SpanConstants &c, const Span *spans, int count) {
    const uint32_t keep = c.fbmsk | 0x00FFFFFFu, alpha = d.Fba ? 0x80000000u : 0u;
    uint8_t *bytes = c.bytes;
    for (int i = 0; i < count; ++i) {
        const Span &sp = spans[i];
        if (sp.X1 <= sp.X0)
            continue;
        RowAddress row(*d.Frame, d.Fbp, d.Fbw, static_cast<uint32_t>(sp.Y));
        uint32_t units[kRun];
        for (int32_t x = sp.X0; x < sp.X1; x += kRun) {
            const uint32_t n = static_cast<uint32_t>(std::min(kRun, sp.X1 - x));
            row.Fill(static_cast<uint32_t>(x), n, units);
            for (uint32_t k = 0; k < n; ++k) {
                uint8_t *p = bytes + units[k] * 4u;
                uint32_t w;
                std::memcpy(&w, p, 4);
                w = (w & keep) | (alpha & ~keep);
                std::memcpy(p, &w, 4);
            }
        }
    }
}

// A span with another shift than its own, for the paths that read it there.
void DrawOneShifted(const DrawSetup &d, Plan &p, const Span &sp, uint32_t shift) {
    if (shift == 0) {
        DrawOne(d, p, sp);
        return;
    }
    Span s = sp;
    s.Shift = shift;
    DrawOne(d, p, s);
}

// A shift other than 0 is every span's: the half-frame and indexed paths
// draw none of a mip level's spans.
void DrawUnderOneSetup(const DrawSetup &d, const Span *spans, int count, uint32_t shift) {
    if (count <= 0 || (shift == 0 && DrawHalfFrameSpans(d, spans, count)))
        return;
    Plan &p = PlanOf(d);
    if (p.AlphaZero && AlphaZero(spans, count)) {
        WriteAlphaOnly(d, *p.C, spans, count);
        return;
    }
    if (shift == 0 && DrawIndexedSpans(d, spans, count))
        return;
    if (p.Batches) {
        // Spans that fit in a run together (a lone one too: it sets up
        // less than a span alone), longer ones alone, in order.
        const bool wide = gWideKernels;
        for (int i = 0; i < count;) {
            if (spans[i].X1 - spans[i].X0 <= kRun && Decoded(d)) {
                if (wide)
                    i += shift != 0 ? DrawShortSpansWide<true>(d, p, spans + i, count - i, shift)
                                    : DrawShortSpansWide<false>(d, p, spans + i, count - i, 0);
                else
                    i += shift != 0 ? DrawShortSpans<true>(d, p, spans + i, count - i, shift)
                                    : DrawShortSpans<false>(d, p, spans + i, count - i, 0);
                continue;
            }
            DrawOneShifted(d, p, spans[i], shift);
            ++i;
        }
        return;
    }
    for (int i = 0; i < count; ++i)
        DrawOneShifted(d, p, spans[i], shift);
}

} // namespace

bool DrawSpansTwice(const DrawSetup &first, const SpanSt *firstSt, const DrawSetup &second, const Span *spans,
                    int count) {
    if (!gWideKernels || count <= 0)
        return false;
    const DrawSetup *const passes[2] = {&first, &second};
    const DrawSetup *under[2];
    uint32_t shiftOf[2];
    if (!SetupsOfSpans(passes, 2, spans, count, under, shiftOf))
        return false;
    const DrawSetup *const d1 = under[0], *const d2 = under[1];
    const uint32_t shift1 = shiftOf[0], shift2 = shiftOf[1];
    // One frame and depth buffer of whole words; neither the half-frame
    // nor the indexed drawer takes the spans.
    if (d1->Frame != d2->Frame || d1->Depth != d2->Depth || d1->Fbp != d2->Fbp || d1->Zbp != d2->Zbp ||
        d1->Fbw != d2->Fbw || d1->Frame->UnitBits != 32 || !d1->Tme || !d2->Tme ||
        IndexedSpansMayApply(*d1) || IndexedSpansMayApply(*d2))
        return false;
    // The second plan made may take the first's place.
    Plan *p1 = &PlanOf(*d1), *p2 = &PlanOf(*d2);
    if (p1 == p2 || !p1->Batches || !p2->Batches || p1->AlphaZero || p2->AlphaZero || !Decoded(*d1) ||
        !Decoded(*d2) || p1->C->depthStorage != p2->C->depthStorage || p1->C->zMax != p2->C->zMax)
        return false;
    const Storage depth = p1->C->depthStorage;
    auto takes = [&](auto storage) {
        constexpr Storage D = decltype(storage)::value;
        return p1->FlatRun == &FastRunWide<D, true, false, BLEND_OFF_UNMASKED> &&
               p2->FlatRun == &FastRunWide<D, true, false, BLEND_SCALED>;
    };
    using Word = std::integral_constant<Storage, WORD>;
    using Word24 = std::integral_constant<Storage, WORD24>;
    if (depth == HALF || !(depth == WORD ? takes(Word()) : takes(Word24())))
        return false;
    // Short spans of one colour with no shift of their own; Q steady in all
    // of them or not.
    static_assert(offsetof(Span, A) == offsetof(Span, R) + 12 &&
                  offsetof(Span, dA) == offsetof(Span, dR) + 12 &&
                  offsetof(Span, UseUV) == offsetof(Span, dQ) + 4);
    auto channels = [](const int32_t &at) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(&at)); };
    const __m128i colour = channels(spans[0].R);
    __m128i off = _mm_setzero_si128();
    uint64_t steps = 0;
    uint32_t shifts = 0;
    for (int i = 0; i < count; ++i) {
        const Span &sp = spans[i];
        if (sp.X1 - sp.X0 > kRun)
            return false;
        off = _mm_or_si128(
            off, _mm_or_si128(_mm_srli_epi32(_mm_xor_si128(channels(sp.R), colour), 16), channels(sp.dR)));
        uint64_t word;
        std::memcpy(&word, &sp.dQ, 8);
        steps |= word;
        shifts |= sp.Shift;
    }
    if (shifts != 0 || _mm_movemask_epi8(_mm_cmpeq_epi32(off, _mm_setzero_si128())) != 0xFFFF)
        return false;
    const bool steady = (steps & 0xFF7FFFFFFFull) == 0;
    auto drawAs = [&](auto storage, auto steadyQ) {
        DrawShortSpansTwice<decltype(storage)::value, decltype(steadyQ)::value>(
            *d1, *p1, shift1, firstSt, *d2, *p2, shift2, spans, count);
    };
    if (depth == WORD)
        steady ? drawAs(Word(), std::true_type()) : drawAs(Word(), std::false_type());
    else
        steady ? drawAs(Word24(), std::true_type()) : drawAs(Word24(), std::false_type());
    return true;
}

void DrawSpans(const DrawSetup &d, const Span *spans, int count) {
    if (d.PerPixelLod)
        DrawMipSpans(d, spans, count, DrawUnderOneSetup);
    else
        DrawUnderOneSetup(d, spans, count, 0);
}

void DrawSpan(const DrawSetup &d, const Span &sp) {
    DrawSpans(d, &sp, 1);
}

} // namespace Host::Gs
