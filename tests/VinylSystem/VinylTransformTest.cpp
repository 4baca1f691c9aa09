/*
 * Checks the packed 8-byte vinyl placement against its float form, two axis vectors and a
 * translation. Packed() builds records from plain integers, and ExpectTransform() compares the six
 * floats that come out of GetTransform(). The tests cover unpacking and byte layout, then the
 * editing steps with their clamping and wrapping, then the switch between two separate scales and
 * a proportional one. The last ones pack an unpacked transform again and fit a vinyl into a quad.
 * No state is shared between tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "VinylSystem/VinylTransform.hpp"

using namespace VinylSystem;

namespace {

// Each argument is cast to its field's width, so an out-of-range value wraps instead of failing.
// The flag comes before the shear here, and the two share one byte of the record.
VinylTransformPacked Packed(int tx, int ty, int rot, int sx, int sy, int prop, int shear) {
    VinylTransformPacked p;
    p.translationX = static_cast<int16_t>(tx);
    p.translationY = static_cast<int16_t>(ty);
    p.rotation = static_cast<uint8_t>(rot);
    p.scaleX = static_cast<uint8_t>(sx);
    p.scaleY = static_cast<uint8_t>(sy);
    p.proportionalScale = static_cast<uint8_t>(prop);
    p.shear = static_cast<uint8_t>(shear);
    return p;
}

// m1 and m2 are the images of the unit x and y axes, so an unrotated scale puts its factors in m1x
// and m2y and leaves m1y and m2x at 0.
void ExpectTransform(const VinylTransform &t, float m1x, float m1y, float m2x, float m2y, float tx,
                     float ty) {
    EXPECT_NEAR(t.m1.x, m1x, 1e-6f);
    EXPECT_NEAR(t.m1.y, m1y, 1e-6f);
    EXPECT_NEAR(t.m2.x, m2x, 1e-6f);
    EXPECT_NEAR(t.m2.y, m2y, 1e-6f);
    EXPECT_NEAR(t.t.x, tx, 1e-6f);
    EXPECT_NEAR(t.t.y, ty, 1e-6f);
}

} // namespace

// A scale of 1.0 packs as 254, not 255: packing multiplies by just under 255 and truncates. Only a
// stored 255 unpacks to exactly 1, which is why the unpacking half starts from 255.
TEST(VinylTransform, IdentityPacksAndUnpacks) {
    const VinylTransformPacked p{VinylTransform()};
    EXPECT_EQ(p.translationX, 0);
    EXPECT_EQ(p.translationY, 0);
    EXPECT_EQ(p.rotation, 0);
    EXPECT_EQ(p.shear, 0);
    EXPECT_EQ(p.proportionalScale, 0);
    EXPECT_EQ(p.scaleX, 254);
    EXPECT_EQ(p.scaleY, 254);
    VinylTransformPacked id = Packed(0, 0, 0, 255, 255, 0, 0);
    ExpectTransform(id.GetTransform(), 1, 0, 0, 1, 0, 0);
    VinylTransformPacked constant = VinylTransformPacked::Identity;
    ExpectTransform(constant.GetTransform(), 1, 0, 0, 1, 0, 0);
    static_assert(sizeof(VinylTransformPacked) == 8);
}

// GetTransform() also repairs the record it reads: the stored 0 has become 255 afterwards, so the
// call is not free of side effects.
TEST(VinylTransform, AStoredScaleOfZeroReadsAsFull) {
    VinylTransformPacked p = Packed(0, 0, 0, 0, 255, 0, 0);
    ExpectTransform(p.GetTransform(), 1, 0, 0, 1, 0, 0);
    EXPECT_EQ(p.scaleX, 255);
}

// The layout is little-endian: -2 is 0xFFFE and is stored as FE, FF. The last byte holds the
// proportional flag in bit 0 and the shear in the seven bits above, here 1 + 10 = 11, so shear
// can't exceed 127.
TEST(VinylTransform, PackedBytesInStoredOrder) {
    VinylTransformPacked p = Packed(-2, 3, 7, 9, 11, 1, 5);
    unsigned char bytes[8];
    std::memcpy(bytes, &p, 8);
    EXPECT_EQ(bytes[0], 0xFE);
    EXPECT_EQ(bytes[1], 0xFF);
    EXPECT_EQ(bytes[2], 3);
    EXPECT_EQ(bytes[4], 7);
    EXPECT_EQ(bytes[5], 9);
    EXPECT_EQ(bytes[6], 11);
    EXPECT_EQ(bytes[7], 1 | (5 << 1));
}

// Translation stops at -512 and 511, while rotation wraps, 254 + 3 giving 1. A separate scale
// clamps at 255, but a proportional step that would pass 255 is refused whole: 250 + 10 leaves
// 250. In proportional form scaleY holds the ratio in sixteenths, so 128 by 64 becomes 128 with 64
// / 128 x 16 = 8.
TEST(VinylTransform, EditSteps) {
    struct Case {
        const char *what;
        VinylTransformPacked start;
        std::function<void(VinylTransformPacked &)> step;
        VinylTransformPacked expect;
    } cases[] = {
        {"x +10 at 505", Packed(505, 0, 0, 200, 200, 0, 0), [](auto &p) { p.StepTranslationX(10); },
         Packed(511, 0, 0, 200, 200, 0, 0)},
        {"y -3 at -511", Packed(0, -511, 0, 200, 200, 0, 0), [](auto &p) { p.StepTranslationY(-3); },
         Packed(0, -512, 0, 200, 200, 0, 0)},
        {"rotation -1 at 0", Packed(0, 0, 0, 200, 200, 0, 0), [](auto &p) { p.StepRotation(-1); },
         Packed(0, 0, 255, 200, 200, 0, 0)},
        {"rotation +3 at 254", Packed(0, 0, 254, 200, 200, 0, 0), [](auto &p) { p.StepRotation(3); },
         Packed(0, 0, 1, 200, 200, 0, 0)},
        {"shear -1 at 0", Packed(0, 0, 0, 200, 200, 0, 0), [](auto &p) { p.StepShear(-1); },
         Packed(0, 0, 0, 200, 200, 0, 127)},
        {"shear +1 at 127", Packed(0, 0, 0, 200, 200, 0, 127), [](auto &p) { p.StepShear(1); },
         Packed(0, 0, 0, 200, 200, 0, 127)},
        {"shear +5 at 125", Packed(0, 0, 0, 200, 200, 0, 125), [](auto &p) { p.StepShear(5); },
         Packed(0, 0, 0, 200, 200, 0, 127)},
        {"scale x at a quarter turn", Packed(0, 0, 64, 100, 100, 0, 0), [](auto &p) { p.StepScaleX(1); },
         Packed(0, 0, 64, 100, 101, 0, 0)},
        {"scale x at rotation 96", Packed(0, 0, 96, 100, 100, 0, 0), [](auto &p) { p.StepScaleX(1); },
         Packed(0, 0, 96, 101, 100, 0, 0)},
        {"scale y at rotation 32", Packed(0, 0, 32, 100, 100, 0, 0), [](auto &p) { p.StepScaleY(-1); },
         Packed(0, 0, 32, 99, 100, 0, 0)},
        {"scale y clamps", Packed(0, 0, 0, 100, 250, 0, 0), [](auto &p) { p.StepScaleY(10); },
         Packed(0, 0, 0, 100, 255, 0, 0)},
        {"proportional refused at 250", Packed(0, 0, 0, 250, 16, 1, 0),
         [](auto &p) { p.StepScaleProportional(10); }, Packed(0, 0, 0, 250, 16, 1, 0)},
        {"proportional at 245", Packed(0, 0, 0, 245, 16, 1, 0), [](auto &p) { p.StepScaleProportional(10); },
         Packed(0, 0, 0, 255, 16, 1, 0)},
        {"to aspect ratio", Packed(0, 0, 0, 128, 64, 0, 0), [](auto &p) { p.ConvertToAspectRatio(); },
         Packed(0, 0, 0, 128, 8, 1, 0)},
        {"proportional step converts first", Packed(0, 0, 0, 128, 64, 0, 0),
         [](auto &p) { p.StepScaleProportional(-8); }, Packed(0, 0, 0, 120, 8, 1, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        VinylTransformPacked p = c.start;
        c.step(p);
        // The byte comparison catches a change to any field, including ones the step should have
        // left alone; the checks after it show which field differs.
        EXPECT_EQ(std::memcmp(&p, &c.expect, 8), 0);
        EXPECT_EQ(p.scaleX, c.expect.scaleX);
        EXPECT_EQ(p.scaleY, c.expect.scaleY);
        EXPECT_EQ(p.shear, c.expect.shear);
        EXPECT_EQ(p.rotation, c.expect.rotation);
    }
}

// Near 64 and 192 the vinyl lies on its side, so a step along x has to change scaleY and the other
// way round. Each band includes its lower bound and excludes its upper one: 32 swaps, 96 does not.
TEST(VinylTransform, SwapScaleBounds) {
    for (int r = 0; r < 256; ++r) {
        const VinylTransformPacked p = Packed(0, 0, r, 1, 1, 0, 0);
        EXPECT_EQ(p.SwapScale(), (r >= 32 && r <= 95) || (r >= 160 && r <= 223)) << r;
    }
}

// Without shear, the length of m2 is the y scale alone, so it must survive the conversion even
// though scaleY changes meaning from 64 to 8.
TEST(VinylTransform, AspectRatioRoundTripKeepsTheLengths) {
    VinylTransformPacked p = Packed(0, 0, 0, 128, 64, 0, 0);
    const VinylTransform before = p.GetTransform();
    p.ConvertToAspectRatio();
    const VinylTransform proportional = p.GetTransform();
    EXPECT_NEAR(std::hypot(proportional.m2.x, proportional.m2.y), std::hypot(before.m2.x, before.m2.y), 1e-3);
    p.ConvertFromAspectRatio();
    EXPECT_EQ(p.proportionalScale, 0);
    // The expected values repeat the conversion in float, since truncation may land one below the
    // starting number. The divisor 4080 is 255 x 16: full scale times the ratio unit.
    const float x = 128 / 255.0f;
    EXPECT_EQ(p.scaleX, static_cast<int>(x * 254.99998f));
    EXPECT_EQ(p.scaleY, static_cast<int>(128.0f * 8.0f * (1.0f / 4080.0f) * 254.99998f));
    // A ratio of 16 means equal scales: 255 x 16 / 4080 is 1, which packs as 254 on both axes.
    VinylTransformPacked full = Packed(0, 0, 0, 255, 16, 1, 0);
    full.ConvertFromAspectRatio();
    EXPECT_EQ(full.scaleX, 254);
    EXPECT_EQ(full.scaleY, 254);
}

// Packing truncates, so each field may come back one step off, but no more.
TEST(VinylTransform, PackUnpackAgree) {
    for (int tx : {-300, 0, 200})
        for (int rot : {0, 10, 64, 200})
            for (int sx : {40, 128, 255})
                for (int shear : {0, 9}) {
                    // Past a full turn the shear is not recoverable: it packs as 0.
                    if (rot == 200 && shear)
                        continue;
                    VinylTransformPacked p = Packed(tx, -tx / 2, rot, sx, 200, 0, shear);
                    const VinylTransformPacked q{p.GetTransform()};
                    SCOPED_TRACE(testing::Message() << tx << " " << rot << " " << sx << " " << shear);
                    EXPECT_LE(std::abs(q.translationX - p.translationX), 1);
                    EXPECT_LE(std::abs(q.translationY - p.translationY), 1);
                    // The remainder makes 0 and 255 count as the same angle, because a rotation of
                    // 0 may come back from the other end of the range.
                    EXPECT_LE(std::abs(q.rotation - p.rotation) % 255, 1);
                    EXPECT_LE(std::abs(q.scaleX - p.scaleX), 1);
                    EXPECT_LE(std::abs(q.scaleY - p.scaleY), 1);
                    EXPECT_LE(std::abs(q.shear - p.shear), 1);
                }
}

// Scaling about the centre moves the corner by half of what is lost: (1 - 0.5) / 2 = 0.25 and (1 -
// 0.25) / 2 = 0.375.
TEST(VinylTransform, ConstructorsAndFitting) {
    VinylTransform t;
    t.CreateScaleFromCentre(0.5f, 0.25f);
    ExpectTransform(t, 0.5f, 0, 0, 0.25f, 0.25f, 0.375f);
    // A quarter turn takes the x axis to +y and the y axis to -x, so the scales 2 and 3 show up as
    // m1.y = 2 and m2.x = -3.
    const VinylTransform r(2.0f, 3.0f, bVector2(0.1f, 0.2f), 1.5707964f);
    ExpectTransform(r, 0, 2, -3, 0, 0.1f, 0.2f);
    // The argument is the vinyl's height over its width. A square in a 0.4 by 0.2 quad is limited
    // by the height: side 0.2, corner at 0.5 - 0.1 = 0.4.
    const Quad q{bVector2(0.5f, 0.5f), 0.4f, 0.2f, 0.0f};
    ExpectTransform(q.FitVinylToQuad(1.0f), 0.2f, 0, 0, 0.2f, 0.4f, 0.4f);
    // Limited by the width: a flat vinyl in the same quad.
    ExpectTransform(q.FitVinylToQuad(0.25f), 0.4f, 0, 0, 0.1f, 0.3f, 0.45f);
    // Turned a quarter, the vinyl's centre still lands on the quad's.
    const Quad turned{bVector2(0.3f, 0.6f), 0.4f, 0.4f, 1.5707964f};
    const VinylTransform f = turned.FitVinylToQuad(1.0f);
    // The vinyl covers the unit square, so its centre is the image of (0.5, 0.5): the translation
    // plus half of each axis.
    EXPECT_NEAR(f.t.x + 0.5f * f.m1.x + 0.5f * f.m2.x, 0.3f, 1e-6f);
    EXPECT_NEAR(f.t.y + 0.5f * f.m1.y + 0.5f * f.m2.y, 0.6f, 1e-6f);
}
