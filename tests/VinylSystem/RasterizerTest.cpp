/*
 * Draws small vinyls into memory canvases and checks the resulting pixels, then feeds good and
 * damaged path set chunks to PathSet::Load. The drawing tests share one path: a VinylSource is
 * built or read from a text file, LoadedVinyl turns it into a loaded vinyl, VinylCanvas steps the
 * rasterizer over it, and the test reads the pixels back by row times width plus column. The
 * PathSet tests work lower down, on raw chunk bytes, and check the printed message as well as the
 * result. The moved-chunk test sets the global ChunkMovementOffset, which has to be zero again
 * before another chunk is loaded.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../Sequencer/PrintCapture.hpp"
#include "Misc/ResourceFile.hpp"
#include "VinylTestSupport.hpp"
#include "tools/lib/ModelPicture.hpp"
#include "tools/lib/VinylPicture.hpp"
#include "tools/lib/VinylWriter.hpp"

using namespace VinylSystem;
using VinylTest::Color;
using VinylTest::Word;

namespace {

// The three colour channels differ from one another, so a swap of red, green or blue shows up in a
// pixel comparison.
constexpr ColorPlat kRed{230, 40, 20, 255};
constexpr ColorPlat kWhite{255, 255, 255, 255};

// A square path from (x0, y0) to (x1, y1) in the unit square.
VinylPathSource Square(float x0, float y0, float x1, float y1) {
    // The point list is one start point followed by six floats a segment: two control points and
    // the end point. Four sides give 2 + 4 * 6 = 26 floats, which is 13 points. The fifth corner
    // repeats the first and closes the path.
    VinylPathSource p;
    const float c[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    p.Points = {c[0][0], c[0][1]};
    for (int i = 1; i < 5; ++i) {
        // Control points at one and two thirds of the side make the cubic a straight line. A side
        // from x = 0.1 to x = 0.4 gets control points at 0.2 and 0.3.
        const float *a = c[i - 1], *b = c[i];
        const float seg[6] = {a[0] + (b[0] - a[0]) / 3,
                              a[1] + (b[1] - a[1]) / 3,
                              a[0] + 2 * (b[0] - a[0]) / 3,
                              a[1] + 2 * (b[1] - a[1]) / 3,
                              b[0],
                              b[1]};
        p.Points.insert(p.Points.end(), seg, seg + 6);
    }
    return p;
}

// Only the fill is set. Tests that need a stroke, gradient, glow or shadow add it to the returned
// set. With the default corners the square spans pixels 16 to 48 of a 64-pixel canvas.
VinylPathSetSource FilledSquare(ColorPlat c, float x0 = 0.25f, float y0 = 0.25f, float x1 = 0.75f,
                                float y1 = 0.75f) {
    VinylPathSetSource s;
    s.Paths.push_back(Square(x0, y0, x1, y1));
    FillEffect f;
    f.color.color = c;
    s.Fill = f;
    return s;
}

// Falls back to the working directory, so without TW_SOURCE_DIR the tests have to be run from the
// top of the source tree.
std::string SourceDir() {
    const char *src = std::getenv("TW_SOURCE_DIR");
    return src ? src : ".";
}

// EXPECT is used because gtest's ASSERT macros need a function returning void. After a failed read
// the caller therefore still goes on with whatever the source then holds.
VinylSource SampleVinyl(const std::string &name) {
    VinylSource source;
    std::string error;
    EXPECT_TRUE(ReadVinylFile(SourceDir() + "/data/vinyls/" + name + ".txt", &source, &error)) << error;
    return source;
}

// The counter is unsigned and is not reset between calls, so it wraps after about 4294 readings.
// The unsigned difference of two successive readings is still 1000000 across the wrap.
unsigned int gFakeTime = 0;
unsigned int FakeTicker() {
    // Every reading is much later than the one before.
    gFakeTime += 1000000;
    return gFakeTime;
}

} // namespace

// Draw returns how many calls the picture took. Three path sets are expected to take 4 + 3 + 3 + 1
// = 11, and the empty vinyl at the end takes 1, so the sets themselves account for 10. A change in
// how the work is divided into states changes these sums.
TEST(Rasterizer, OneWorkingStepPerCall) {
    LoadedVinyl vinyl;
    VinylSource source;
    for (int i = 0; i < 3; ++i)
        source.PathSets.push_back(FilledSquare(kRed, 0.1f * i, 0.1f, 0.1f * i + 0.3f, 0.5f));
    ASSERT_TRUE(vinyl.Load(source));
    VinylCanvas canvas(64, 64);
    EXPECT_EQ(canvas.Draw(vinyl.Get()), 4 + 3 + 3 + 1);
    EXPECT_TRUE(canvas.GetRasterizer().Finished());
    // Stepping a rasterizer that has already finished must report finished again, not start over.
    EXPECT_TRUE(canvas.GetRasterizer().Step(0.0f));
    LoadedVinyl empty;
    ASSERT_TRUE(empty.Load(VinylSource{}));
    VinylCanvas blank(64, 64);
    EXPECT_EQ(blank.Draw(empty.Get()), 1);
    for (unsigned int p : blank.Pixels())
        EXPECT_EQ(p, 0u);
}

TEST(Rasterizer, FillSamplerFollowsTheStroke) {
    // A disc-ish diamond has edge pixels of partial coverage.
    VinylPathSetSource set;
    // Thirteen points make four segments, and the control points lie on the straight lines between
    // the corners (0.5, 0.1), (0.9, 0.5), (0.5, 0.9) and (0.1, 0.5). The slanted sides cut through
    // pixels, which the axis-aligned square would not do as reliably.
    set.Paths.push_back(
        VinylPathSource{{0.5f, 0.1f, 0.7f, 0.3f, 0.8f, 0.4f, 0.9f, 0.5f, 0.7f, 0.7f, 0.6f, 0.8f, 0.5f,
                         0.9f, 0.3f, 0.7f, 0.2f, 0.6f, 0.1f, 0.5f, 0.3f, 0.3f, 0.4f, 0.2f, 0.5f, 0.1f}});
    set.Fill = FillEffect{{kRed}};
    // A fresh vinyl and canvas for each picture keep one drawing from affecting the next. The
    // pixels are returned by value because the canvas ends with the call.
    auto draw = [&](const VinylPathSetSource &s) {
        LoadedVinyl v;
        EXPECT_TRUE(v.Load(VinylSource{{s}}));
        VinylCanvas canvas(128, 128);
        canvas.Draw(v.Get());
        return canvas.Pixels();
    };
    const std::vector<unsigned int> plain = draw(set);
    // Counts pixels that are neither empty nor pure red. Without at least one of them the
    // comparison with the stroked picture would prove nothing about soft edges.
    int partial = 0;
    for (unsigned int p : plain)
        partial += p != 0 && p != Word(kRed);
    EXPECT_GT(partial, 0);
    VinylPathSetSource stroked = set;
    stroked.Stroke = StrokeEffect{{kWhite}, 0.02f, StrokeEffect::Outside};
    const std::vector<unsigned int> outlined = draw(stroked);
    int white = 0;
    for (size_t i = 0; i < outlined.size(); ++i) {
        const ColorPlat c = Color(outlined[i]);
        // The max-sampled fill has no soft edge: what is neither fill nor
        // background is the stroke over one of them.
        if (outlined[i] != 0 && outlined[i] != Word(kRed) && outlined[i] != Word(kWhite)) {
            // A blended pixel has to match one weight and one underlying colour in all three
            // channels at once. White at weight 128 over red gives (128 * 255 + 128 * 230) >> 8 =
            // 242, then 147 and 137. Over the empty background the same weight gives 127 in each
            // channel. The shift drops the fraction, so the expected values must be computed the
            // same way.
            bool strokeBlend = false;
            for (int w : {64, 128, 192})
                for (ColorPlat o : {ColorPlat{0, 0, 0, 0}, kRed})
                    strokeBlend |= c.r == ((w * 255 + (256 - w) * o.r) >> 8) &&
                                   c.g == ((w * 255 + (256 - w) * o.g) >> 8) &&
                                   c.b == ((w * 255 + (256 - w) * o.b) >> 8);
            EXPECT_TRUE(strokeBlend) << i;
        }
        white += outlined[i] == Word(kWhite);
        // A pixel fully covered by the plain fill must stay pure red, since this stroke lies
        // outside the edge. Partly covered edge pixels are left out of this check.
        if (plain[i] == Word(kRed) && outlined[i] != Word(kRed))
            ADD_FAILURE() << "the outside stroke covered the inside at " << i;
    }
    EXPECT_GT(white, 0);
    // A stroke below one pixel of brush draws nothing.
    VinylPathSetSource thin = stroked;
    // Measured against the canvas diagonal, as the badge test below does, 0.02 is about 3.6 pixels
    // on this 128-pixel canvas, while 0.0001 is about 0.02 of a pixel.
    thin.Stroke->thickness = 0.0001f;
    const std::vector<unsigned int> hairline = draw(thin);
    for (size_t i = 0; i < hairline.size(); ++i) {
        const ColorPlat c = Color(hairline[i]);
        // Even though no white appears, the fill keeps the hard edge it has under a stroke: pixels
        // are empty or pure red, unlike the plain picture with its partial ones. The choice of
        // sampler thus follows the presence of the stroke effect, not whether the stroke draws.
        ASSERT_TRUE(hairline[i] == 0 || hairline[i] == Word(kRed)) << i << " " << int(c.r);
    }
}

TEST(Rasterizer, ReplacementColours) {
    LoadedVinyl vinyl;
    // The two fills differ only in alpha, 255 against 254, which shows that the comparison covers
    // all four components.
    VinylSource source{{FilledSquare(kRed, 0.1f, 0.1f, 0.4f, 0.4f),
                        FilledSquare(ColorPlat{230, 40, 20, 254}, 0.6f, 0.6f, 0.9f, 0.9f)}};
    ASSERT_TRUE(vinyl.Load(source));
    VinylCanvas canvas(64, 64);
    VinylDrawOptions options;
    const ColorPlat blue{0, 0, 255, 255};
    // Entry 0 matches neither square, and entries 1 to 4 all match red. Blue is expected, so the
    // first match must win over the white ones behind it. Five pairs are offered and the
    // rasterizer is expected to count 4.
    options.Compare = {ColorPlat{1, 2, 3, 4}, kRed, kRed, kRed, kRed};
    options.Replace = {kWhite, blue, kWhite, kWhite, kWhite};
    canvas.Draw(vinyl.Get(), options);
    EXPECT_EQ(canvas.GetRasterizer().m_NumReplacementColors, 4);
    // Row 16, column 16 is at 0.25 of the canvas, inside the first square; row 48, column 48 is at
    // 0.75, inside the second.
    EXPECT_EQ(canvas.Pixels()[16 * 64 + 16], Word(blue));
    EXPECT_EQ(canvas.Pixels()[48 * 64 + 48], Word(ColorPlat{230, 40, 20, 254}));
}

TEST(Rasterizer, FastModeIgnoresWhereStepsAreCut) {
    VinylSource source = SampleVinyl("orb");
    LoadedVinyl vinyl;
    ASSERT_TRUE(vinyl.Load(source));
    std::vector<std::vector<unsigned int>> pictures;
    std::vector<int> calls;
    // The same vinyl is drawn with no time budget, a small one and a practically endless one. The
    // pictures must agree wherever the work was interrupted. The number of calls is checked for
    // the two extremes, not for 0.1.
    for (float budget : {0.0f, 0.1f, 1e30f}) {
        VinylCanvas canvas(256, 256);
        VinylDrawOptions options;
        options.Fast = true;
        options.Budget = budget;
        // A colour unlikely to occur in the sample by itself, so that pixels holding it can be
        // counted as drawn with the fast colour.
        options.FastColor = ColorPlat{9, 8, 7, 255};
        calls.push_back(canvas.Draw(vinyl.Get(), options));
        pictures.push_back(canvas.Pixels());
    }
    EXPECT_EQ(pictures[0], pictures[1]);
    EXPECT_EQ(pictures[0], pictures[2]);
    EXPECT_EQ(calls[2], 1);
    EXPECT_GT(calls[0], 20); // one state a call
    int filled = 0;
    for (unsigned int p : pictures[0])
        filled += p == Word(ColorPlat{9, 8, 7, 255});
    EXPECT_GT(filled, 1000);
    // With a clock that always reads past the budget, each call still moves on.
    VinylCanvas canvas(64, 64);
    VinylDrawOptions options;
    options.Fast = true;
    options.Budget = 0.5f;
    options.Ticker = &FakeTicker;
    // This canvas is 64 pixels wide, the earlier ones 256, yet the call count must equal that of
    // the zero budget. The number of states therefore depends on the vinyl and not on the picture
    // size, and an overrun budget still gets one state done per call.
    const int slow = canvas.Draw(vinyl.Get(), options);
    EXPECT_EQ(slow, calls[0]);
}

TEST(Rasterizer, SampleVinylsMatchTheirPictures) {
    // The variable is tested for null before its first character is read. Only a value starting
    // with 1 turns the update on; "0" or an empty value leaves it off.
    const bool update = std::getenv("TW_UPDATE_SCENES") && std::getenv("TW_UPDATE_SCENES")[0] == '1';
    for (const char *name : {"flame", "badge", "stripe", "orb"}) {
        SCOPED_TRACE(name);
        LoadedVinyl vinyl;
        ASSERT_TRUE(vinyl.Load(SampleVinyl(name), name));
        VinylCanvas canvas(512, 512);
        canvas.Draw(vinyl.Get());
        ModelPicture::Picture p;
        p.Width = p.Height = 512;
        p.Rgba = canvas.Pixels();
        // The comparison reports its finding as text, and an empty string means the picture
        // agrees. Comparing with "" makes gtest print the problem itself.
        const std::string problem = ModelPicture::CompareWithPng(
            SourceDir() + "/tests/VinylSystem/pictures/" + std::string(name) + ".png", p, update);
        EXPECT_EQ(problem, "");
        // Corners lie outside every sample vinyl.
        EXPECT_EQ(canvas.Pixels()[0], 0u);
        EXPECT_EQ(canvas.Pixels()[511 * 512 + 511], 0u);
        // Through 256 colours every pixel stays within its histogram cell.
        std::vector<unsigned int> reduced;
        ASSERT_TRUE(canvas.Through8Bit(&reduced));
        // Each pixel is compared with its own reduced version. The bounds are looser for alpha, 64
        // against 16, because its cells are coarser than those of the colours. ASSERT stops at the
        // first bad pixel instead of printing up to 262144 failures.
        for (size_t i = 0; i < reduced.size(); ++i) {
            const ColorPlat a = Color(canvas.Pixels()[i]), b = Color(reduced[i]);
            ASSERT_LE(std::abs(a.r - b.r), 16) << i;
            ASSERT_LE(std::abs(a.g - b.g), 16) << i;
            ASSERT_LE(std::abs(a.b - b.b), 16) << i;
            ASSERT_LE(std::abs(a.a - b.a), 64) << i;
        }
    }
}

TEST(Rasterizer, FillInteriorsAndStrokeBand) {
    {
        LoadedVinyl vinyl;
        ASSERT_TRUE(vinyl.Load(SampleVinyl("flame")));
        VinylCanvas canvas(512, 512);
        canvas.Draw(vinyl.Get());
        // The disc's centre lies under the flame; its lower part does not.
        EXPECT_EQ(canvas.Pixels()[465 * 512 + 256], Word(ColorPlat{230, 60, 20, 255}));
        EXPECT_EQ(canvas.Pixels()[317 * 512 + 115], Word(ColorPlat{230, 60, 20, 255}));
        EXPECT_EQ(canvas.Pixels()[300 * 512 + 256], Word(ColorPlat{250, 200, 30, 255}));
        EXPECT_EQ(canvas.Pixels()[20 * 512 + 256], 0u);
    }
    VinylSource source = SampleVinyl("badge");
    LoadedVinyl vinyl;
    ASSERT_TRUE(vinyl.Load(source));
    VinylCanvas canvas(512, 512);
    canvas.Draw(vinyl.Get());
    // Fill and stroke width are taken from the loaded source, so editing the sample's colour or
    // thickness does not need a change here. Its first path set must keep both effects.
    const ColorPlat fill = source.PathSets[0].Fill->color.color;
    // Down the middle column: background, the stroke above the top edge, fill.
    int band = 0, v = 0;
    while (v < 512 && canvas.Pixels()[v * 512 + 256] == 0)
        ++v;
    // Everything between the background and the first exact fill pixel counts towards the band,
    // blended pixels included. These edge pixels are why the width is compared with a tolerance of
    // 1.5.
    while (v < 512 && canvas.Pixels()[v * 512 + 256] != Word(fill)) {
        ++band;
        ++v;
    }
    // Stroke thickness is a fraction of the canvas diagonal, here about 724 pixels. A thickness of
    // 0.01 would give a band of about 7.2 pixels.
    const float R = std::sqrt(2.0f) * 512.0f;
    const float width = source.PathSets[0].Stroke->thickness * R;
    EXPECT_NEAR(band, width, 1.5f);
    EXPECT_EQ(canvas.Pixels()[(v + 20) * 512 + 256], Word(fill));
}

TEST(Rasterizer, InnerGlowWeights) {
    VinylPathSetSource set = FilledSquare(kRed, 0.2f, 0.2f, 0.8f, 0.8f);
    InnerGlowEffect glow{};
    glow.color.color = ColorPlat{255, 255, 100, 200};
    glow.size = 0.05f;
    glow.choke = 0.4f;
    set.InnerGlow = glow;
    LoadedVinyl vinyl;
    ASSERT_TRUE(vinyl.Load(VinylSource{{set}}));
    VinylCanvas canvas(256, 256);
    canvas.Draw(vinyl.Get());
    // The test recomputes the glow from the rasterizer's own m_BlurCanvas, which still holds its
    // values after the draw. It thus checks the weighting and blending, not how those values were
    // made.
    Rasterizer &r = canvas.GetRasterizer();
    const float size = glow.size * r.m_ReNormalize, d = size - glow.choke * size;
    int checked = 0, lit = 0;
    // The square covers about 51 to 205, so the range 60 to 195 stays clear of its edges and the
    // colour under the glow is pure red.
    for (int v = 60; v < 196; ++v)
        for (int u = 60; u < 196; ++u) {
            const float m = r.m_BlurCanvas.Get(u, v);
            // At m = size the result is 1, and at m = choke * size, which is size - d, it is 0.
            // Halfway between, at m = size - d / 2, it is (-0.25 + 1) = 0.75, so the ramp is a
            // curve. Values beyond the two ends are clamped on the next line.
            float x = ((m - size) * std::fabs(m - size) + d * d) * (1.0f / (d * d));
            x = std::min(1.0f, std::max(0.0f, x));
            // The 200 is the alpha of the glow colour. At x = 1 the weight is 256 * 200 / 255, cut
            // to 200, and the pixel becomes 249, 207, 82. At x = 0 the weight is 0 and the red
            // comes through unchanged.
            const int w = static_cast<int>(256.0f * std::fabs(0.0f - 0.00392157f * 200.0f * x));
            const ColorPlat p = Color(canvas.Pixels()[v * 256 + u]);
            ASSERT_EQ(p.r, (w * 255 + (256 - w) * kRed.r) >> 8) << u << "," << v;
            ASSERT_EQ(p.g, (w * 255 + (256 - w) * kRed.g) >> 8) << u << "," << v;
            ASSERT_EQ(p.b, (w * 100 + (256 - w) * kRed.b) >> 8) << u << "," << v;
            ++checked;
            lit += w > 0;
        }
    EXPECT_GT(lit, 1000);
    // Some pixels must be without glow, so that both ends of the ramp are exercised.
    EXPECT_LT(lit, checked);
}

TEST(Rasterizer, MirroredVinylAtTheRightEdgeStaysInside) {
    // The square touches x = 1.0, so stroke, glow and shadow reach past the canvas edge unless
    // they are clipped.
    VinylSource source{{FilledSquare(kRed, 0.8f, 0.3f, 1.0f, 0.5f)}};
    source.PathSets[0].Stroke = StrokeEffect{{kWhite}, 0.01f, StrokeEffect::Centre};
    source.PathSets[0].Gradient = GradientEffect{45.0f, 255, {}, {{kWhite}}, {{kRed}}, 0, 1, 0, 1, 0, 0};
    source.PathSets[0].InnerGlow = InnerGlowEffect{{kWhite}, 1, {}, 0.05f, 0.2f};
    source.PathSets[0].InnerShadow = InnerShadowEffect{{kWhite}, 0.03f, 0.03f, 0.05f, 0.2f};
    LoadedVinyl vinyl;
    ASSERT_TRUE(vinyl.Load(source));
    // A 64 by 64 picture needs 4096 words; the other 128 are guard words, 64 in front and 64
    // behind, filled with a pattern.
    std::vector<unsigned int> guarded(64 * 64 + 128, 0x5A5A5A5Au);
    VinylCanvas canvas(64, 64);
    // The canvas now draws into the middle of the guarded buffer. Only that middle is then
    // cleared, which leaves the pattern in both guards for the check after the draw.
    canvas.Target().Initialize(64, 64, guarded.data() + 64, 64);
    std::fill(guarded.begin() + 64, guarded.end() - 64, 0u);
    VinylDrawOptions options;
    options.Mirror = true;
    canvas.Draw(vinyl.Get(), options);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(guarded[static_cast<size_t>(i)], 0x5A5A5A5Au);
        EXPECT_EQ(guarded[guarded.size() - 1 - static_cast<size_t>(i)], 0x5A5A5A5Au);
    }
    // The mirror image at the left edge.
    EXPECT_NE(guarded[64 + 25 * 64 + 2], 0u);
    // Column 61 is at about 0.95, within the square as written, so mirroring adds a second image
    // and does not replace the first.
    EXPECT_NE(guarded[64 + 25 * 64 + 61], 0u);
}

TEST(PathSet, DamagedPathSetsAreRefused) {
    struct Case {
        const char *what;
        void (*damage)(VinylPathSetSource &);
        const char *message;
    } cases[] = {
        {"path count", [](VinylPathSetSource &s) { s.NumPathsOverride = 2; }, "0x3CE05"},
        {"vector count", [](VinylPathSetSource &s) { s.NumVectorsOverride = 3; }, "0x3CE06"},
        {"path past the vectors",
         [](VinylPathSetSource &s) {
             s.RawVectors.assign(13, PathSet::PackedVector{100, 100});
             // One path of four segments starting at vector 1 needs 1 + 3 * 4 = 13 vectors, that
             // is 1 to 13, but 13 vectors end at index 12.
             s.RawPaths = {PathSet::PathData{1, 4}};
         },
         "0x3CE05"},
        {"paths missing",
         [](VinylPathSetSource &s) {
             s.RawVectors.assign(13, PathSet::PackedVector{100, 100});
             s.NumPathsOverride = 1;
             s.Paths.clear();
             s.RawPaths.clear();
         },
         "0x3CE05"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        VinylPathSetSource set = FilledSquare(kRed);
        c.damage(set);
        LoadedVinyl vinyl;
        PrintCapture capture;
        EXPECT_FALSE(vinyl.Load(VinylSource{{set}}, "damaged"));
        const std::string text = capture.Get();
        EXPECT_NE(text.find("\"damaged\""), std::string::npos) << text;
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        // The first line break must be the last character, so the refusal printed exactly one
        // line.
        EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
    }
}

namespace {

// A path set chunk from raw sub-chunks: {id, payload size, payload bytes}.
std::vector<uint8_t> RawPathSet(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>> &subs) {
    // Building the chunk by hand lets a test put sub-chunks in the wrong order, repeat them, leave
    // them out or give them odd sizes.
    ChunkWriter w;
    w.BeginChunk(kPathSetChunkID);
    for (const auto &s : subs)
        w.AddChunk(s.first, s.second);
    w.EndChunk();
    return w.Bytes();
}

std::vector<uint8_t> Header(int32_t paths, int32_t vectors) {
    // The two counts sit at byte offsets 0 and 8 of the 40-byte record. The other bytes hold 0xCD,
    // so a loader that expected them to be zero would show itself.
    std::vector<uint8_t> h(40, 0xCD);
    std::memcpy(h.data(), &paths, 4);
    std::memcpy(h.data() + 8, &vectors, 4);
    return h;
}

} // namespace

TEST(PathSet, DamagedChunksAreRefused) {
    // The path's bytes are two 16-bit numbers, low byte first: start 0 and one segment. One
    // segment needs 1 + 3 = 4 vectors, and at four bytes a vector that is 16 bytes.
    const std::vector<uint8_t> path = {0, 0, 1, 0}, vectors(16, 0);
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        const char *message;
    } cases[] = {
        {"effect before the header",
         RawPathSet({{kPathSetFillID, {1, 2, 3, 4}}, {kPathSetHeaderID, Header(0, 0)}}), "0x3CE07"},
        {"no header", RawPathSet({{0x12345, {1, 2, 3, 4}}}), "0x3CE04"},
        {"short header", RawPathSet({{kPathSetHeaderID, std::vector<uint8_t>(36, 0)}}), "0x3CE04"},
        {"two headers", RawPathSet({{kPathSetHeaderID, Header(0, 0)}, {kPathSetHeaderID, Header(0, 0)}}),
         "0x3CE04"},
        {"negative count", RawPathSet({{kPathSetHeaderID, Header(-1, 0)}}), "0x3CE04"},
        {"short stroke",
         RawPathSet({{kPathSetHeaderID, Header(0, 0)}, {kPathSetStrokeID, std::vector<uint8_t>(8)}}),
         "0x3CE08"},
        {"short gradient",
         RawPathSet({{kPathSetHeaderID, Header(0, 0)}, {kPathSetGradientID, std::vector<uint8_t>(36)}}),
         "0x3CE0C"},
        {"record off a 4-byte boundary",
         RawPathSet({{kPathSetHeaderID, Header(0, 0)}, {0x12345, {1}}, {kPathSetFillID, {1, 2, 3, 4}}}),
         "0x3CE07"},
        {"vectors missing", RawPathSet({{kPathSetHeaderID, Header(1, 4)}, {kPathSetPathsID, path}}),
         "0x3CE06"},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        PrintCapture capture;
        bChunk *chunk = reinterpret_cast<bChunk *>(c.bytes.data());
        EXPECT_EQ(PathSet::Load(chunk, "raw"), nullptr);
        EXPECT_NE(capture.Get().find(c.message), std::string::npos) << capture.Get();
        EXPECT_NE(capture.Get().find("\"raw\""), std::string::npos) << capture.Get();
    }
    // A sub-chunk running past its path set.
    std::vector<uint8_t> overrun =
        RawPathSet({{kPathSetHeaderID, Header(0, 0)}, {kPathSetFillID, {1, 2, 3, 4}}});
    const int32_t big = 400;
    // The offset skips the outer chunk's 8-byte header, the 48 bytes of the header sub-chunk (8 +
    // 40) and the id of the fill. It lands on the fill's size, which now claims 400 bytes where 4
    // follow.
    std::memcpy(overrun.data() + 8 + 48 + 4, &big, 4);
    PrintCapture capture;
    EXPECT_EQ(PathSet::Load(reinterpret_cast<bChunk *>(overrun.data()), "raw"), nullptr);
    EXPECT_NE(capture.Get().find("does not fit"), std::string::npos) << capture.Get();
    // Not a path set at all, or empty: nothing, and a sound one loads.
    std::vector<uint8_t> good = RawPathSet({{kPathSetHeaderID, Header(1, 4)},
                                            {kPathSetPathsID, path},
                                            {kPathSetVectorsID, vectors},
                                            {0x3CE99, {7}}});
    // The extra sub-chunk with an id of its own, and the one-byte payload behind the vectors, must
    // not stop the load.
    PathSet *set = PathSet::Load(reinterpret_cast<bChunk *>(good.data()));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->m_NumPaths, 1);
    EXPECT_EQ(set->m_Paths.get()->numSegments, 1);
    EXPECT_EQ(set->m_pFill.get(), nullptr);
    EXPECT_EQ(set->m_pGradient.get(), nullptr);
    // Unload hands back the same set and clears its references. The set lies inside the chunk's
    // bytes, which are still alive here, so it can be read afterwards.
    EXPECT_EQ(PathSet::Unload(reinterpret_cast<bChunk *>(good.data())), set);
    EXPECT_EQ(set->m_Paths.get(), nullptr);
}

TEST(PathSet, AMovedChunkOnlyMovesItsReferences) {
    VinylPathSetSource source = FilledSquare(kRed);
    // The gradient gives the set an optional reference to move; the stroke is left out so that a
    // null reference goes through the move too.
    source.Gradient = GradientEffect{};
    ChunkWriter w;
    WriteVinylPathSet(w, source);
    std::vector<uint8_t> first = w.Bytes(), second(first.size() + 64);
    bChunkWalker walker(first.data(), static_cast<int>(first.size()));
    bChunk *chunk = nullptr;
    while (bChunk *c = walker.Next())
        if (c->GetID() == kPathSetChunkID)
            chunk = c;
    ASSERT_NE(chunk, nullptr);
    PathSet *set = PathSet::Load(chunk);
    ASSERT_NE(set, nullptr);
    const PathSet::PathData *paths = set->m_Paths.get();
    // The bytes move on a 16-byte boundary; the counts are then damaged,
    // which a second verification would refuse.
    const uintptr_t base = reinterpret_cast<uintptr_t>(second.data());
    // Skips 0 to 15 bytes to reach the boundary; an address ending in 4 skips 12. The 64 spare
    // bytes leave room for it.
    uint8_t *moved = second.data() + ((16 - (base & 15)) & 15);
    const size_t offset = reinterpret_cast<uint8_t *>(chunk) - first.data();
    std::memcpy(moved, first.data(), first.size());
    // A non-zero offset makes the next Load treat the chunk as moved. The copied set still holds
    // references made for the old place.
    ChunkMovementOffset = moved - first.data();
    bChunk *again = reinterpret_cast<bChunk *>(moved + offset);
    PathSet *movedSet = reinterpret_cast<PathSet *>(reinterpret_cast<char *>(set) + ChunkMovementOffset);
    movedSet->m_NumVectors = 99999;
    PathSet *reloaded = PathSet::Load(again);
    const intptr_t delta = ChunkMovementOffset;
    // The global is cleared before the first ASSERT, since a failing one leaves the test at once
    // and later loads would then be taken for moves.
    ChunkMovementOffset = 0;
    ASSERT_EQ(reloaded, movedSet);
    EXPECT_EQ(reinterpret_cast<const char *>(reloaded->m_Paths.get()),
              reinterpret_cast<const char *>(paths) + delta);
    EXPECT_EQ(reloaded->m_Paths.get()->numSegments, 4);
    EXPECT_NE(reloaded->m_pGradient.get(), nullptr);
    // An absent effect must stay null; adding the offset to it would make it look present.
    EXPECT_EQ(reloaded->m_pStroke.get(), nullptr);
}
