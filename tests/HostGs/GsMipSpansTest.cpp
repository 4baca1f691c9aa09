// Spans whose level of detail varies by pixel are drawn as one level when
// their range of Q allows only one: every Q such a range admits must give
// that level (or base filter) through the pixel arithmetic itself,
// K - log2|Q| 2^L, near each place where the choice changes and over a
// wide sweep of Q; and spans that cross those places are left to the
// pixels.

#include "Host/gs/MipSpans.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Host::Gs;
using namespace Host::Gs::MipDetail;

// The level of detail of a pixel as the pixel pipeline works it out.
float PixelLod(const DrawSetup &d, float q) {
    return d.Tex.K + -std::log2(std::fabs(q)) * static_cast<float>(1u << d.Tex.L);
}

struct Primitive {
    MipChain Chain;
    DrawSetup D;
    Primitive(bool chain, uint32_t minMode, uint32_t maxLevel, uint32_t l, int k16) {
        Chain.MinMode = minMode, Chain.MaxLevel = maxLevel;
        D.Tme = true, D.PerPixelLod = true;
        D.Mips = chain ? &Chain : nullptr;
        D.Tex.Lcm = false, D.Tex.L = l, D.Tex.K = static_cast<float>(k16) / 16.0f;
    }
    Primitive(const Primitive &) = delete;
};

Span OnePixel(float q) {
    Span s;
    s.X0 = 0, s.X1 = 1, s.Q = q;
    return s;
}

float Bits(uint32_t b) {
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}

uint32_t BitsOf(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// Where the choice can change, as Q: level of detail 0, each level, just
// above it and halfway to the next.
std::vector<float> Bounds(const Primitive &s) {
    std::vector<float> out;
    const double scale = static_cast<double>(1u << s.D.Tex.L);
    auto at = [&](double lod) { out.push_back(static_cast<float>(std::exp2((s.D.Tex.K - lod) / scale))); };
    at(0);
    if (s.D.Mips)
        for (uint32_t j = 0; j <= s.Chain.MaxLevel; ++j)
            at(j), at(j + 1.0 / 256), at(j + 0.5);
    return out;
}

// Q at each of `count` floats from bits `first` on, every `stride`: a one-
// pixel span that gets a choice takes the choice of its pixel.
int CheckSweep(const Primitive &s, uint32_t first, uint32_t count, uint32_t stride, int *chosen) {
    int wrong = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const float q = Bits(first + i * stride);
        const int span = ChoiceOfSpan(s.D, OnePixel(q));
        if (span == kBlend)
            continue;
        ++*chosen;
        const int pixel = ChoiceOfLod(s.D.Mips, PixelLod(s.D, q));
        if (pixel != span && ++wrong <= 3)
            ADD_FAILURE() << "q " << q << " (bits " << std::hex << BitsOf(q) << std::dec << ") span " << span
                          << " pixel " << pixel << " mmin " << s.Chain.MinMode << " mxl " << s.Chain.MaxLevel
                          << " L " << s.D.Tex.L << " K " << s.D.Tex.K;
    }
    return wrong;
}

TEST(GsMipSpans, EveryQNearAChangeOfLevelTakesTheSpansChoice) {
    const int k16s[] = {-40, -8, 0, 5, 16, 33};
    int wrong = 0, chosen = 0;
    for (int chain = 0; chain < 2; ++chain)
        for (uint32_t minMode = 2; minMode <= 5; ++minMode)
            for (uint32_t maxLevel = 1; maxLevel <= 6; ++maxLevel)
                for (uint32_t l = 0; l < 4; ++l)
                    for (int k16 : k16s) {
                        if (!chain && (minMode != 2 || maxLevel != 1))
                            continue;
                        Primitive s(chain != 0, minMode, maxLevel, l, k16);
                        // Every float within 512 of each bound, then 2^17 either side
                        // (1.6% of Q), every 97th.
                        for (float b : Bounds(s))
                            if (std::isfinite(b) && b > 0) {
                                wrong += CheckSweep(s, BitsOf(b) - 512, 1024, 1, &chosen);
                                wrong += CheckSweep(s, BitsOf(b) - (1u << 17), (1u << 18) / 97, 97, &chosen);
                            }
                    }
    EXPECT_EQ(wrong, 0);
    // The sweep reaches past the margins: most of its spans get a choice.
    EXPECT_GT(chosen, 1000000);
}

TEST(GsMipSpans, EveryQOverAWideRangeTakesTheSpansChoice) {
    int wrong = 0, chosen = 0;
    const uint32_t from = BitsOf(0x1p-40f), to = BitsOf(0x1p40f);
    for (uint32_t minMode : {2u, 5u})
        for (uint32_t l : {0u, 3u})
            for (int k16 : {-24, 0, 40}) {
                Primitive s(true, minMode, 3, l, k16);
                wrong += CheckSweep(s, from, (to - from) / 4099, 4099, &chosen);
                Primitive base(false, 0, 0, l, k16);
                wrong += CheckSweep(base, from, (to - from) / 4099, 4099, &chosen);
            }
    // Q of 0 and of denormal size give the largest level of detail.
    for (float q : {0.0f, -0.0f, 0x1p-140f, -0x1p-149f}) {
        Primitive s(true, 4, 3, 0, 0);
        EXPECT_EQ(ChoiceOfSpan(s.D, OnePixel(q)), 3) << q;
        EXPECT_EQ(ChoiceOfLod(s.D.Mips, PixelLod(s.D, q)), 3) << q;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(chosen, 100000);
}

// Spans of many pixels: the choice of the span holds for each pixel's Q,
// made by steps of dQ from Q as the pipeline makes it, four lanes at a time.
TEST(GsMipSpans, LongSpansTakeAChoiceOnlyWhereEveryPixelHasIt) {
    uint64_t rng = 0x9E3779B97F4A7C15ull;
    auto next = [&]() {
        rng ^= rng << 13, rng ^= rng >> 7, rng ^= rng << 17;
        return static_cast<uint32_t>(rng >> 11);
    };
    int wrong = 0, chosen = 0, left = 0;
    for (int n = 0; n < 20000; ++n) {
        Primitive s(next() % 4 != 0, 2 + next() % 4, 1 + next() % 6, next() % 4,
                    static_cast<int>(next() % 97) - 48);
        Span sp;
        sp.X0 = static_cast<int32_t>(next() % 600);
        sp.X1 = sp.X0 + 1 + static_cast<int32_t>(next() % (n % 5 == 0 ? 700 : 40));
        sp.Q =
            std::exp2(static_cast<float>(next() % 4000) / 1000.0f - 3.0f) * (next() % 8 == 0 ? -1.0f : 1.0f);
        sp.dQ = sp.Q * (static_cast<float>(next() % 2001) - 1000.0f) / 1000.0f /
                static_cast<float>(sp.X1 - sp.X0) * (next() % 3 == 0 ? 2.5f : 0.3f);
        const int span = ChoiceOfSpan(s.D, sp);
        if (span == kBlend) {
            ++left;
            continue;
        }
        ++chosen;
        float qq = sp.Q;
        for (int32_t at = 0; at < sp.X1 - sp.X0; at += 64) {
            const int32_t runEnd = std::min<int32_t>(at + 64, sp.X1 - sp.X0);
            float lanes[4];
            for (int k = 0; k < 4; ++k)
                lanes[k] = qq + static_cast<float>(k) * sp.dQ;
            for (int32_t i = at; i < runEnd; i += 4) {
                for (int k = 0; k < 4 && i + k < runEnd; ++k)
                    if (ChoiceOfLod(s.D.Mips, PixelLod(s.D, lanes[k])) != span && ++wrong <= 3)
                        ADD_FAILURE() << "span of " << sp.X1 - sp.X0 << " from q " << sp.Q << " by " << sp.dQ
                                      << " pixel " << i + k;
                for (float &lane : lanes)
                    lane += 4.0f * sp.dQ;
            }
            qq += static_cast<float>(runEnd - at) * sp.dQ;
        }
    }
    EXPECT_EQ(wrong, 0);
    // Both kinds of span occur.
    EXPECT_GT(chosen, 5000);
    EXPECT_GT(left, 1000);
}

// The choice every pixel of a span takes, by the pixels' own arithmetic:
// Q made by steps of dQ from the span's Q, four lanes at a time, carried
// from run to run; kBlend where the pixels differ.
int ChoiceOfPixels(const Primitive &s, const Span &sp) {
    int seen = kMag - 100; // none yet
    float qq = sp.Q;
    const float dq = sp.UseUV ? 0.0f : sp.dQ;
    for (int32_t at = 0; at < sp.X1 - sp.X0; at += 64) {
        const int32_t runEnd = std::min<int32_t>(at + 64, sp.X1 - sp.X0);
        float lanes[4];
        for (int k = 0; k < 4; ++k)
            lanes[k] = qq + static_cast<float>(k) * dq;
        for (int32_t i = at; i < runEnd; i += 4) {
            for (int k = 0; k < 4 && i + k < runEnd; ++k) {
                const int c = ChoiceOfLod(s.D.Mips, PixelLod(s.D, lanes[k]));
                if (seen != kMag - 100 && c != seen)
                    return kBlend;
                seen = c;
            }
            for (float &lane : lanes)
                lane += 4.0f * dq;
        }
        qq += static_cast<float>(runEnd - at) * dq;
    }
    return seen;
}

// What DrawMipSpans hands on: each span with the set-up it is drawn under.
struct Drawn {
    bool PerPixelLod, Linear;
    uint32_t Width; // tells the levels apart (each level's is its own)
    Span S;
};
std::vector<Drawn> gDrawn;

void Record(const DrawSetup &d, const Span *spans, int count) {
    for (int i = 0; i < count; ++i)
        gDrawn.push_back(Drawn{d.PerPixelLod, d.Linear, d.Tex.Width, spans[i]});
}

// Primitives of rows whose Q runs linearly over the screen, as triangles'
// do, mostly within one level, some across levels, some with empty rows:
// every span is handed on once, in order; one drawn under a level (or the
// base alone) has every pixel taking that choice, its coordinates shifted
// to the level and its filter the level's; the others keep the set-up.
TEST(GsMipSpans, SpansOfAPrimitiveAreDrawnUnderTheChoiceOfEveryPixel) {
    uint64_t rng = 0xD1B54A32D192ED03ull;
    auto next = [&]() {
        rng ^= rng << 13, rng ^= rng >> 7, rng ^= rng << 17;
        return static_cast<uint32_t>(rng >> 11);
    };
    int wrong = 0, alone = 0, left = 0;
    for (int n = 0; n < 6000; ++n) {
        const uint32_t minMode = 2 + next() % 4, maxLevel = 1 + next() % 6, l = next() % 4;
        const int k16 = static_cast<int>(next() % 97) - 48;
        Primitive s(next() % 5 != 0, minMode, maxLevel, l, k16);
        s.D.Tex.Width = 1000, s.D.Tex.MagLinear = next() % 2 == 0, s.D.Tex.MinLinear = next() % 2 == 0;
        for (uint32_t j = 0; j <= kMaxMipLevel; ++j)
            s.Chain.Level[j].Width = 100 + j;
        const int rows = 1 + static_cast<int>(next() % 40);
        const float q0 = std::exp2(static_cast<float>(next() % 6000) / 1000.0f - 4.0f);
        // Steps of Q across and down the rows: small ones keep to a level.
        const float spread = n % 3 == 0 ? 0.5f : 0.004f;
        const float dqx = q0 * spread * (static_cast<float>(next() % 2001) - 1000.0f) / 40000.0f;
        const float dqy = q0 * spread * (static_cast<float>(next() % 2001) - 1000.0f) / 40000.0f;
        std::vector<Span> spans(static_cast<size_t>(rows));
        for (int y = 0; y < rows; ++y) {
            Span &sp = spans[static_cast<size_t>(y)];
            sp.Y = y;
            sp.X0 = static_cast<int32_t>(next() % 300);
            sp.X1 = sp.X0 + (next() % 9 == 0 ? 0 : 1 + static_cast<int32_t>(next() % 80));
            sp.Q = q0 + dqx * static_cast<float>(sp.X0) + dqy * static_cast<float>(y);
            sp.dQ = dqx;
        }
        gDrawn.clear();
        DrawMipSpans(s.D, spans.data(), rows, Record);
        ASSERT_EQ(gDrawn.size(), spans.size()) << "primitive " << n;
        for (size_t i = 0; i < spans.size(); ++i) {
            const Drawn &got = gDrawn[i];
            const Span &sp = spans[i];
            ASSERT_TRUE(got.S.Y == sp.Y && got.S.X0 == sp.X0 && got.S.X1 == sp.X1 && got.S.Q == sp.Q)
                << "primitive " << n << " span " << i;
            if (sp.X1 <= sp.X0)
                continue;
            if (got.PerPixelLod) {
                ++left;
                EXPECT_EQ(got.Width, 1000u);
                EXPECT_EQ(got.S.Shift, 0u);
                continue;
            }
            ++alone;
            const bool level = got.Width != 1000;
            const int pixels = ChoiceOfPixels(s, sp);
            const int choice = level ? static_cast<int>(got.Width - 100) : pixels;
            const bool linear =
                level ? minMode >= 4 : (pixels == kMag ? s.D.Tex.MagLinear : s.D.Tex.MinLinear);
            if ((pixels != choice || (level ? choice > static_cast<int>(kMaxMipLevel) : pixels < kMag) ||
                 got.S.Shift != (level ? static_cast<uint32_t>(choice) : 0u) || got.Linear != linear) &&
                ++wrong <= 3)
                ADD_FAILURE() << "primitive " << n << " span " << i << " drawn under "
                              << (level ? "level " + std::to_string(choice) : std::string("the base"))
                              << " shift " << got.S.Shift << " linear " << got.Linear << ", pixels "
                              << pixels;
        }
    }
    EXPECT_EQ(wrong, 0);
    // Both kinds of span occur.
    EXPECT_GT(alone, 20000);
    EXPECT_GT(left, 1000);
}

// A set-up whose levels and base tell apart by their widths.
void MarkWidths(Primitive &s) {
    s.D.Tex.Width = 1000;
    for (uint32_t j = 0; j <= kMaxMipLevel; ++j)
        s.Chain.Level[j].Width = 100 + j;
}

// Each span of the last DrawMipSpans drawn under a level or the base alone
// has every pixel taking that choice; counts those and those left to the
// pixels whose own choice is one (`could`).
int CheckDrawn(const Primitive &s, const std::vector<Span> &spans, int &alone, int &could) {
    int wrong = 0;
    EXPECT_EQ(gDrawn.size(), spans.size());
    for (size_t i = 0; i < spans.size() && i < gDrawn.size(); ++i) {
        const Drawn &got = gDrawn[i];
        const Span &sp = spans[i];
        if (sp.X1 <= sp.X0)
            continue;
        const int pixels = ChoiceOfPixels(s, sp);
        if (got.PerPixelLod) {
            could += pixels != kBlend;
            continue;
        }
        ++alone;
        const bool level = got.Width != 1000;
        const int choice = level ? static_cast<int>(got.Width - 100) : pixels;
        if ((pixels != choice || (!level && pixels < kMag) ||
             got.S.Shift != (level ? static_cast<uint32_t>(choice) : 0u)) &&
            ++wrong <= 3)
            ADD_FAILURE() << "span " << i << " of " << sp.X1 - sp.X0 << " from q " << sp.Q << " by " << sp.dQ
                          << (sp.UseUV ? " (uv)" : "") << " drawn under " << choice << ", pixels " << pixels;
    }
    return wrong;
}

// A span in UV mode has one Q over its pixels whatever its dQ holds: it is
// drawn under the choice of that Q, alone or among stepped spans, and also
// where its dQ would take Q across levels or through 0.
TEST(GsMipSpans, SpansInUvModeTakeTheChoiceOfTheirOneQ) {
    int wrong = 0, alone = 0, could = 0, total = 0;
    for (uint32_t minMode : {2u, 4u})
        for (int k16 : {-16, 0, 40})
            for (int rows : {1, 2, 3, 4, 5, 7, 9}) {
                Primitive s(true, minMode, 5, 0, k16);
                MarkWidths(s);
                // Levels of detail well inside a choice: under the base, then
                // a quarter past levels 0 to 4.
                const float lod = rows == 1 ? -0.6f : static_cast<float>(k16 % 5 + rows % 3) + 0.25f;
                const float q = std::exp2(s.D.Tex.K - lod);
                std::vector<Span> spans(static_cast<size_t>(rows));
                for (int y = 0; y < rows; ++y) {
                    Span &sp = spans[static_cast<size_t>(y)];
                    sp.Y = y, sp.X0 = y, sp.X1 = y + 12 + y % 5;
                    sp.UseUV = y % 2 == 0 || y == 3;
                    sp.Q = q * (1.0f + 0.001f * static_cast<float>(y));
                    // A stepped span keeps to the choice; a UV span's dQ
                    // would leave it.
                    sp.dQ = sp.UseUV ? (y % 4 == 0 ? -sp.Q / 4.0f : sp.Q * 0.75f) : q * 1e-5f;
                }
                gDrawn.clear();
                DrawMipSpans(s.D, spans.data(), rows, Record);
                wrong += CheckDrawn(s, spans, alone, could);
                total += rows;
            }
    EXPECT_EQ(wrong, 0);
    // Every span has a choice and is drawn under it.
    EXPECT_EQ(could, 0);
    EXPECT_EQ(alone, total);
}

// Spans whose Q falls from far above to near the change of the base to
// level 0: their pixels' float steps are off from the exact Q by more than
// the ranges keep clear of the change, and the choice allows for that also
// where the primitive's other spans are small and far from it.
TEST(GsMipSpans, SpansOfLargeStepsAllowForTheirRounding) {
    int wrong = 0, alone = 0, could = 0, near = 0;
    for (uint32_t l : {0u, 2u})
        for (int k16 : {0, 24}) {
            Primitive s(true, 2, 3, l, k16);
            MarkWidths(s);
            const float change = Bounds(s)[0];
            for (int n = 0; n < 3000; ++n) {
                const int32_t w = 5 + n % 17;
                const float end = change * (1.0f + static_cast<float>(n - 1500) * 0.00002f);
                const float q0 = change * (n % 2 == 0 ? 1e5f : 3e4f);
                std::vector<Span> spans(n % 3 == 0 ? 1 : 2 + static_cast<size_t>(n % 5));
                for (size_t i = 0; i < spans.size(); ++i) {
                    Span &sp = spans[i];
                    sp.Y = static_cast<int32_t>(i), sp.X0 = 3, sp.X1 = 4, sp.Q = change * 2.0f;
                }
                Span &big = spans[static_cast<size_t>(n) % spans.size()];
                big.X1 = big.X0 + w, big.Q = q0, big.dQ = (end - q0) / static_cast<float>(w - 1);
                near += ChoiceOfPixels(s, big) != kMag;
                gDrawn.clear();
                DrawMipSpans(s.D, spans.data(), static_cast<int>(spans.size()), Record);
                wrong += CheckDrawn(s, spans, alone, could);
            }
        }
    EXPECT_EQ(wrong, 0);
    // The small spans are drawn alone; some large ones end past the change.
    EXPECT_GT(alone, 5000);
    EXPECT_GT(near, 1000);
}

TEST(GsMipSpans, AFixedLevelOfDetailIsOneChoiceForEverySpan) {
    struct Case {
        bool chain;
        uint32_t minMode, maxLevel;
        int k16;
        bool lcm, fst;
        int want;
    } cases[] = {
        {true, 2, 3, 24, true, false, 2},      // K 1.5, nearest: rounds up
        {true, 5, 3, 24, true, false, kBlend}, // between two levels
        {true, 5, 3, 32, true, false, 2},      // on a level
        {true, 4, 3, -16, false, true, kMag},  // UV: K alone, magnified
        {true, 4, 3, 200, false, true, 3},     // beyond MXL
        {false, 0, 0, 8, true, false, kMin},   // no chain, minified
        {false, 0, 0, 0, false, true, kMag},   // no chain, K 0
    };
    for (const Case &c : cases) {
        Primitive s(c.chain, c.minMode, c.maxLevel, 0, c.k16);
        s.D.Tex.Lcm = c.lcm, s.D.Fst = c.fst;
        Span sp;
        sp.X0 = 0, sp.X1 = 30, sp.Q = 0.001f, sp.dQ = 0.5f;
        EXPECT_EQ(ChoiceOfSpan(s.D, sp), c.want) << c.k16;
    }
}

} // namespace

namespace {

// A chain whose levels change in place (the same set-up bytes, the same
// chain): the spans are drawn under the levels as they are now, not as
// they were when the set-up was last drawn. Set-ups take turns as a
// frame's passes do.
TEST(GsMipSpans, LevelsChangedInPlaceAreTheOnesDrawnUnder) {
    // Nearest levels (MMIN 2 and 4): one level each.
    Primitive first(true, 4, 3, 0, 0), second(true, 2, 3, 0, 16);
    std::vector<Span> spans(3);
    for (int y = 0; y < 3; ++y) {
        Span &sp = spans[static_cast<size_t>(y)];
        sp.Y = y, sp.X0 = 2, sp.X1 = 9 + y;
        // A level of detail of 1.25 under K 0: level 1 for both filters.
        sp.Q = std::exp2(-1.25f), sp.dQ = 0;
    }
    struct Round {
        Primitive *P;
        uint32_t Width;
        uint32_t MinMode;
    } rounds[] = {{&first, 100, 4}, {&second, 300, 2}, {&first, 200, 4}, {&first, 200, 2},
                  {&second, 400, 4}, {&first, 500, 4}, {&second, 400, 4}};
    for (const Round &r : rounds) {
        r.P->Chain.MinMode = r.MinMode;
        for (uint32_t j = 0; j <= kMaxMipLevel; ++j)
            r.P->Chain.Level[j].Width = r.Width + j;
        r.P->D.Tex.Width = 1000;
        gDrawn.clear();
        DrawMipSpans(r.P->D, spans.data(), static_cast<int>(spans.size()), Record);
        ASSERT_EQ(gDrawn.size(), spans.size());
        // K 1 on the second: a level of detail of 2.25, level 2.
        const uint32_t level = r.P == &first ? 1 : 2;
        for (const Drawn &got : gDrawn) {
            EXPECT_FALSE(got.PerPixelLod);
            EXPECT_EQ(got.Width, r.Width + level) << r.Width;
            EXPECT_EQ(got.Linear, r.MinMode >= 4) << r.Width;
            EXPECT_EQ(got.S.Shift, level);
        }
    }
}

} // namespace
