/*
 * Checks the bit masks, brushes, float maps and curve stepping that rasterizing builds on, mostly
 * against slow, direct models written in the tests. Masks go through flipping, even-odd filling
 * and widening by a brush, and float maps take a mask through a sampler filter to become distances
 * or plain 0 and 1 values. The models work bit by bit or in double precision, so a mismatch points
 * at the faster routine under test. The rectangle passed to a routine limits what it writes, so
 * the expected results also cover the pixels around it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "VinylSystem/Brush.hpp"
#include "VinylSystem/CurveP.hpp"
#include "VinylSystem/PathSet.hpp"
#include "VinylSystem/Rasterizer.hpp"
#include "VinylTestSupport.hpp"

using namespace VinylSystem;
using VinylTest::AlignedBuffer;
using VinylTest::Floats;
using VinylTest::Mask;

// The stride counts 32-bit words and is rounded up to a multiple of four: 33 bits need two words
// but take 4, and 200 bits need seven but take 8.
TEST(BitFieldMap, StrideAndBuffers) {
    BitFieldMap m;
    m.Initialize(1024, 4);
    EXPECT_EQ(m.m_Stride, 32);
    m.Initialize(33, 4);
    EXPECT_EQ(m.m_Stride, 4);
    m.Initialize(200, 10);
    EXPECT_EQ(m.m_Stride, 8);
    AlignedBuffer at16(8 * 4 * 10), at8(8 * 4 * 10, 8);
    // The size is sufficient here, so it is the alignment that is refused; a refusal leaves m_Bits
    // null, and a later call with a suitable buffer still succeeds.
    EXPECT_FALSE(m.SetBuffer(at8.data(), at8.size()));
    EXPECT_EQ(m.m_Bits, nullptr);
    EXPECT_FALSE(m.SetBuffer(at16.data(), at16.size() - 1));
    EXPECT_TRUE(m.SetBuffer(at16.data(), at16.size()));
    FloatMap f;
    f.Initialize(10, 10);
    // Float rows get no padding at this width: 10 * 10 * 4 = 400 bytes are enough, and 399 are
    // not.
    AlignedBuffer floats16(400), floats8(400, 8);
    EXPECT_FALSE(f.SetBuffer(floats8.data(), 400));
    EXPECT_FALSE(f.SetBuffer(floats16.data(), 399));
    EXPECT_TRUE(f.SetBuffer(floats16.data(), 400));
}

// A crossing left of the map still changes the parity of the whole row, so FlipBit moves it to
// column 0, and a second one cancels it. A crossing past the right edge has no pixels after it and
// is dropped, as are rows outside the map. SetBit drops a negative column instead of moving it.
TEST(BitFieldMap, FlipBitAtTheEdges) {
    Mask m(64, 4);
    m.map.FlipBit(-5, 1);
    EXPECT_TRUE(m.map.GetBit(0, 1));
    m.map.FlipBit(-1, 1);
    EXPECT_FALSE(m.map.GetBit(0, 1));
    m.map.FlipBit(64, 1);
    m.map.FlipBit(100, 1);
    m.map.FlipBit(3, 4);
    m.map.FlipBit(3, -1);
    m.map.SetBit(-1, 2);
    // The raw words are checked, including the two spare ones in a row of 64 bits, because columns
    // 64 and 100 would land there and GetBit within the width would not show them.
    for (int w = 0; w < m.map.m_Stride * 4; ++w) {
        EXPECT_EQ(m.map.m_Bits[w], 0u) << w;
    }
}

// Flipped bits mark where a span starts or ends, and Fill turns them into solid runs: the pixel at
// the opening crossing is set and the one at the closing crossing is not.
TEST(BitFieldMap, EvenOddFill) {
    Mask m(128, 3);
    m.map.FlipBit(3, 0);
    m.map.FlipBit(7, 0);
    m.map.FlipBit(3, 1);
    m.map.FlipBit(7, 1);
    m.map.FlipBit(9, 1);
    // A span crossing a word boundary, and two crossings at one pixel cancel.
    m.map.FlipBit(30, 2);
    m.map.FlipBit(70, 2);
    m.map.FlipBit(50, 2);
    m.map.FlipBit(50, 2);
    // Fill takes the last row as included: row 2 is expected to be filled too. The right edge 100
    // lies in word 3, so an unclosed run goes on to column 127.
    RasterRect r{0, 0, 100, 2};
    m.map.Fill(&r);
    for (int x = 0; x < 128; ++x) {
        EXPECT_EQ(m.map.GetBit(x, 0), x >= 3 && x < 7) << x;
        // From the third crossing on to the end of the filled words (0-3).
        EXPECT_EQ(m.map.GetBit(x, 1), (x >= 3 && x < 7) || (x >= 9 && x < 128)) << x;
        EXPECT_EQ(m.map.GetBit(x, 2), x >= 30 && x < 70) << x;
    }
}

// Below a thickness of 1 the disc has no offsets and both bounds are zero. Offsets are ordered by
// u first, then v, so index 5 of the nine is (0, 1). An even thickness has no middle pixel: 40
// reaches from -19 to 20, one further on the positive side.
TEST(Brush, Discs) {
    const Brush thin(0.9f);
    EXPECT_EQ(thin.m_NumOffsets, 0);
    EXPECT_EQ(thin.m_MinOffset.u, 0);
    EXPECT_EQ(thin.m_MaxOffset.u, 0);
    const Brush one(1.0f);
    ASSERT_EQ(one.m_NumOffsets, 1);
    EXPECT_EQ(one.m_Offsets[0].u, 0);
    EXPECT_EQ(one.m_Offsets[0].v, 0);
    const Brush three(3.0f);
    ASSERT_EQ(three.m_NumOffsets, 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(three.m_Offsets[i].u, i / 3 - 1);
        EXPECT_EQ(three.m_Offsets[i].v, i % 3 - 1);
    }
    const Brush wide(40.0f);
    EXPECT_EQ(wide.m_MinOffset.u, -19);
    EXPECT_EQ(wide.m_MaxOffset.u, 20);
    EXPECT_EQ(wide.m_MinOffset.v, -19);
    EXPECT_EQ(wide.m_MaxOffset.v, 20);
    // Every offset lies inside the disc (its centre at 0.5, 0.5 of the box).
    for (int i = 0; i < wide.m_NumOffsets; ++i) {
        const float x = wide.m_Offsets[i].u - 0.5f, y = wide.m_Offsets[i].v - 0.5f;
        EXPECT_LE(std::sqrt(x * x + y * y), 20.0f * 1.0001f);
    }
}

namespace {

// Each brush offset, applied to every set source pixel, bit by bit.
std::vector<bool> Dilated(const BitFieldMap &src, const Brush &b) {
    std::vector<bool> out(static_cast<size_t>(src.m_Width) * src.m_Height, false);
    for (int y = 0; y < src.m_Height; ++y)
        for (int x = 0; x < src.m_Width; ++x)
            if (src.GetBit(x, y))
                for (int i = 0; i < b.m_NumOffsets; ++i) {
                    const int px = x + b.m_Offsets[i].u, py = y + b.m_Offsets[i].v;
                    if (px >= 0 && py >= 0 && px < src.m_Width && py < src.m_Height)
                        out[static_cast<size_t>(py) * src.m_Width + px] = true;
                }
    return out;
}

} // namespace

TEST(BitFieldMap, ConvolveWordAndBitPathsMatchTheDisc) {
    for (float thickness : {3.0f, 9.5f, 32.0f, 40.0f}) {
        SCOPED_TRACE(thickness);
        Mask src(160, 160), dst(160, 160), inside(160, 160);
        // A cross plus a lone pixel, all between 50 and 109. The widest brush reaches 20 further,
        // to 129, so the rectangle from 10 to 150 cuts nothing off and the unclipped model stays
        // comparable.
        for (int i = 50; i < 110; ++i) {
            src.map.SetBit(i, 70);
            src.map.SetBit(80, i);
        }
        src.map.SetBit(57, 101);
        for (int y = 60; y < 100; ++y)
            for (int x = 60; x < 100; ++x)
                inside.map.SetBit(x, y);
        const Brush brush(thickness);
        RasterRect r{10, 10, 150, 150};
        dst.map.Convolve(&src.map, nullptr, const_cast<Brush *>(&brush), &r, false);
        const std::vector<bool> expect = Dilated(src.map, brush);
        int set = 0;
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 160; ++x) {
                ASSERT_EQ(dst.map.GetBit(x, y), expect[static_cast<size_t>(y) * 160 + x]) << x << "," << y;
                set += dst.map.GetBit(x, y);
            }
        // Guards against a match between two empty maps.
        EXPECT_GT(set, 0);
        // Limited to the inside, and to the outside.
        Mask in(160, 160), out(160, 160);
        // With a limiting mask, false keeps the widened bits inside it and true those outside, so
        // the two results together make up the unlimited one.
        in.map.Convolve(&src.map, &inside.map, const_cast<Brush *>(&brush), &r, false);
        out.map.Convolve(&src.map, &inside.map, const_cast<Brush *>(&brush), &r, true);
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 160; ++x) {
                const bool e = expect[static_cast<size_t>(y) * 160 + x];
                ASSERT_EQ(in.map.GetBit(x, y), e && inside.map.GetBit(x, y)) << x << "," << y;
                ASSERT_EQ(out.map.GetBit(x, y), e && !inside.map.GetBit(x, y)) << x << "," << y;
            }
    }
}

TEST(BitFieldMap, ConvolveKeepsInsideTheWidth) {
    // 64 bits wide with no spare words: brush bits past the width are dropped.
    Mask src(64, 8), dst(64, 8);
    src.map.SetBit(62, 4);
    src.map.SetBit(3, 4);
    const Brush brush(3.0f);
    RasterRect r{0, 0, 64, 8};
    dst.map.Convolve(&src.map, nullptr, const_cast<Brush *>(&brush), &r, false);
    EXPECT_TRUE(dst.map.GetBit(63, 4));
    EXPECT_TRUE(dst.map.GetBit(2, 3));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 64; ++x) {
            // Bit 62 grows to columns 61 to 63 and bit 3 to columns 2 to 4. Columns 0 and 1 must
            // stay clear, which would fail if bits ran over the right edge into the next row.
            EXPECT_EQ(dst.map.GetBit(x, y), (y >= 3 && y <= 5) && ((x >= 2 && x <= 4) || x >= 61))
                << x << "," << y;
        }
}

// Mask bit (21, 20) is one of the four belonging to pixel (10, 10), and the max filter counts the
// pixel as covered from that bit alone. Distances are in pixels: (14, 13) is 4 across and 3 down,
// hence 5.
TEST(FloatMap, FromMaskAndDistance) {
    Mask outline(64, 64);
    outline.map.SetBit(21, 20); // target pixel (10, 10)
    Floats f(32, 32);
    RasterRect r{0, 0, 32, 32};
    f.map.DistanceTransform(Sampler4XAAMaxFilter(&outline.map), &r);
    EXPECT_EQ(f.at(10, 10), 0.0f);
    EXPECT_FLOAT_EQ(f.at(13, 10), 3.0f);
    EXPECT_FLOAT_EQ(f.at(11, 11), std::sqrt(2.0f));
    EXPECT_FLOAT_EQ(f.at(10, 5), 5.0f);
    EXPECT_FLOAT_EQ(f.at(14, 13), 5.0f);
    Floats m(32, 32);
    RasterRect part{8, 8, 12, 12};
    m.map.FromMask(Sampler4XAAMaxFilter(&outline.map), &part);
    for (int v = 0; v < 32; ++v)
        for (int u = 0; u < 32; ++u) {
            // FromMask writes 1 for a covered pixel and 0 otherwise.
            EXPECT_EQ(m.at(u, v), u == 10 && v == 10 ? 1.0f : 0.0f);
        }
}

TEST(FloatMap, DistanceAgreesWithBruteForceForAShape) {
    Mask outline(128, 128);
    for (int i = 0; i < 60; ++i) {
        outline.map.SetBit(30 + i, 30);
        outline.map.SetBit(30 + i, 90);
        outline.map.SetBit(30, 30 + i);
        outline.map.SetBit(30 + i / 2, 30 + i);
    }
    Floats f(64, 64);
    RasterRect r{0, 0, 64, 64};
    f.map.DistanceTransform(Sampler4XAAMaxFilter(&outline.map), &r);
    double worst = 0;
    for (int v = 0; v < 64; ++v)
        for (int u = 0; u < 64; ++u) {
            // Searches all covered pixels for the nearest one, giving the exact distance to
            // compare with.
            double best = 1e9;
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    if (Sampler4XAAMaxFilter(&outline.map).Covered(x, y))
                        best = std::min(best, std::hypot(double(x - u), double(y - v)));
            // The transform may come out too long but not too short, beyond a small rounding
            // allowance.
            EXPECT_GE(f.at(u, v) + 1e-4, best);
            worst = std::max(worst, f.at(u, v) - best);
        }
    // The four-point propagation is close to exact.
    EXPECT_LT(worst, 1.5);
}

namespace {

// The same filter in double precision.
void ModelGaussian(std::vector<double> &p, int w, int h, double sigma, int u0, int u1, int v0, int v1) {
    // The filter parameter q has two fits, split at sigma 2.5: sigma 1 takes the square root,
    // while 3 and 8 take the straight line. Sigma 3 gives q of about 1.998.
    double q = sigma >= 2.5 ? 0.98711 * sigma - 0.96330 : 3.97156 - 4.14554 * std::sqrt(1 - 0.26891 * sigma);
    double b0 = 1.57825 + 2.44413 * q + 1.4281 * q * q + 0.422205 * q * q * q;
    double b1 = 2.44413 * q + 2.85619 * q * q + 1.26661 * q * q * q;
    double b2 = -(1.4281 * q * q + 1.26661 * q * q * q);
    double b3 = 0.422205 * q * q * q;
    // Scales the input so that B and the three feedback weights add up to 1, which leaves a
    // constant area unchanged.
    double B = 1 - (b1 + b2 + b3) / b0;
    auto line = [&](int first, int last, auto at) {
        // Each step reads the three values before it, already filtered except at the start, where
        // they come from outside the range. At least three pixels of border must therefore exist
        // on both sides.
        for (int i = first; i < last; ++i)
            at(i) = B * at(i) + (b1 * at(i - 1) + b2 * at(i - 2) + b3 * at(i - 3)) / b0;
        for (int i = last - 1; i >= first; --i)
            at(i) = B * at(i) + (b1 * at(i + 1) + b2 * at(i + 2) + b3 * at(i + 3)) / b0;
    };
    for (int v = v0; v < v1; ++v)
        line(u0, u1, [&](int u) -> double & { return p[static_cast<size_t>(v) * w + u]; });
    for (int u = u0; u < u1; ++u)
        line(v0, v1, [&](int v) -> double & { return p[static_cast<size_t>(v) * w + u]; });
    (void)h;
}

} // namespace

TEST(FloatMap, GaussianMatchesADoubleModelAndKeepsItsBorder) {
    for (float sigma : {1.0f, 3.0f, 8.0f}) {
        SCOPED_TRACE(sigma);
        Floats f(48, 40);
        std::vector<double> model(48 * 40);
        for (int v = 0; v < 40; ++v)
            for (int u = 0; u < 48; ++u) {
                // A repeating pattern from 0 to 1 with a step of 2 in one corner gives the filter
                // both fine detail and a hard edge.
                const float x = ((u * 7 + v * 13) % 11) / 10.0f + (u > 20 && v > 18 ? 2.0f : 0.0f);
                f.at(u, v) = x;
                model[static_cast<size_t>(v) * 48 + u] = x;
            }
        const std::vector<float> before(f.map.m_Color, f.map.m_Color + 48 * 40);
        RasterRect r{0, 0, 48, 40};
        f.map.GaussianSelf(sigma, &r);
        // The call above gets the whole map, but the filter leaves a border of four pixels alone,
        // so the model runs over columns 4 to 43 and rows 4 to 35.
        ModelGaussian(model, 48, 40, sigma, 4, 44, 4, 36);
        int changed = 0;
        for (int v = 0; v < 40; ++v)
            for (int u = 0; u < 48; ++u) {
                const size_t i = static_cast<size_t>(v) * 48 + u;
                if (u < 4 || v < 4 || u >= 44 || v >= 36) {
                    ASSERT_EQ(f.map.m_Color[i], before[i]) << u << "," << v;
                } else {
                    changed += f.map.m_Color[i] != before[i];
                }
                ASSERT_NEAR(f.map.m_Color[i], model[i], 1e-4) << u << "," << v;
            }
        EXPECT_GT(changed, 0);
    }
}

TEST(PathData, DecompressAndLineWriter) {
    // Packed values are divided by 65534, so 32767 is exactly one half and the largest value,
    // 65535, comes out slightly above 1.
    const bVector2 p = PathSet::Decompress(PathSet::PackedVector{65534, 32767});
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.y, 0.5f);
    EXPECT_GT(PathSet::Decompress(PathSet::PackedVector{65535, 0}).x, 1.0f);
    LineWriter w;
    w.m_LastX = 5;
    w.Reset();
    EXPECT_EQ(w.m_LastX, -1);
    EXPECT_EQ(w.m_LastY, -1);
    EXPECT_EQ(w.m_LastX2, -1);
    EXPECT_EQ(w.m_LastY2, -1);
    // An L-shaped step loses its corner.
    Mask m(16, 16);
    w.Write(&m.map, 2, 2);
    // Pixel (3, 2) joins (2, 2) and (3, 3), which already touch diagonally, so it is left out to
    // keep the line thin. (3, 3) stays, since (2, 2) and (4, 3) do not touch.
    w.Write(&m.map, 3, 2);
    w.Write(&m.map, 3, 3);
    w.Write(&m.map, 4, 3);
    w.Flush(&m.map);
    EXPECT_TRUE(m.map.GetBit(2, 2));
    EXPECT_FALSE(m.map.GetBit(3, 2));
    EXPECT_TRUE(m.map.GetBit(3, 3));
    EXPECT_TRUE(m.map.GetBit(4, 3));
}

TEST(CurveP, StepsFollowTheCubic) {
    const Segment s{bVector2(0, 0), bVector2(10, 30), bVector2(20, -10), bVector2(40, 5)};
    // Evaluates the cubic directly from its control points. The first point is the origin, so its
    // term adds nothing to either coordinate.
    auto at = [&](double t) {
        const double u = 1 - t;
        return std::make_pair(u * u * u * 0 + 3 * u * u * t * 10 + 3 * u * t * t * 20 + t * t * t * 40,
                              3 * u * u * t * 30 + 3 * u * t * t * -10 + t * t * t * 5);
    };
    CurveP c(s);
    // Before any subdivision one step spans the whole curve, so Next is already the end point.
    EXPECT_EQ(c.Next().x, 40.0f);
    EXPECT_EQ(c.Next().y, 5.0f);
    // Each LTransform halves the step without moving the current point, and ETransform advances by
    // one step; three halvings and four advances reach t = 1/2.
    c.LTransform();
    c.LTransform();
    c.LTransform(); // steps of 1/8
    for (int i = 1; i <= 4; ++i) {
        c.ETransform();
        EXPECT_NEAR(c.Current().x, at(i / 8.0).first, 1e-4) << i;
        EXPECT_NEAR(c.Current().y, at(i / 8.0).second, 1e-4) << i;
    }
    // LInvTransform doubles the step from wherever the curve stands, so two more advances pass t =
    // 0.75 and finish at the end point.
    c.LInvTransform(); // steps of 1/4 from t = 1/2
    c.ETransform();
    EXPECT_NEAR(c.Current().x, at(0.75).first, 1e-4);
    EXPECT_NEAR(c.Current().y, at(0.75).second, 1e-4);
    c.ETransform();
    EXPECT_NEAR(c.Current().x, 40.0, 1e-4);
    EXPECT_NEAR(c.Current().y, 5.0, 1e-4);
}
