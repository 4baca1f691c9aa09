// Strip streams as the vector unit reads them, their setters, and the
// automatic mip-map K of loaded solids.
#include "tests/Lumivex/RenderDataSupport.hpp"

#include "Lumivex/eStripDataE.hpp"
#include "Nokra/bStringHash.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

using namespace RenderData;

namespace {

// A strip image in plain memory with just the header fields these tests need: the compression
// flags at byte 4, the vertex count at byte 12 and the same minimum for three axes from byte 44.
// The strip object works directly on these bytes, so the buffer has to outlive it.
struct StripBuffer {
    alignas(16) uint8_t Bytes[1024] = {};
    StripBuffer(int compression, int n, float minimum = -1.5f) {
        std::memcpy(Bytes + 4, &compression, 4);
        std::memcpy(Bytes + 12, &n, 4);
        for (int i = 0; i < 3; ++i)
            std::memcpy(Bytes + 44 + 4 * i, &minimum, 4);
    }
    // Meaningful only for a pointer into this buffer; it turns an accessor's result into a byte
    // position that can be compared with the layout.
    int Offset(const void *p) const { return static_cast<int>(static_cast<const uint8_t *>(p) - Bytes); }
    uint16_t U16(int at) const {
        uint16_t v;
        std::memcpy(&v, Bytes + at, 2);
        return v;
    }
    float F32(int at) const {
        float v;
        std::memcpy(&v, Bytes + at, 4);
        return v;
    }
};

TEST(StripData, SixteenBitPositionsGroupFourVerticesWithATail) {
    StripBuffer b(STRIP_COMPRESS_XYZ16 | STRIP_COMPRESS_ST16, 5);
    const eStripLayout l = eStripData::Layout(STRIP_COMPRESS_XYZ16 | STRIP_COMPRESS_ST16, 5);
    EXPECT_EQ(l.Positions, 68);
    // Four vertices take three runs of four 16-bit values, 24 bytes, after a leading word. The
    // fifth takes a word of its own plus 6 bytes, padded to 12.
    EXPECT_EQ(l.TexCoords - l.Positions, 24 + 4 + 12);
    eStripDataE strip(b.Bytes);
    unsigned short *x, *y, *z;
    strip.GetElementXYZ(1, &x, &y, &z);
    // Inside a full group the axes are separate runs 8 bytes apart, so vertex 1 is one 16-bit step
    // into each. In the tail x, y and z are adjacent.
    EXPECT_EQ(b.Offset(x), 68 + 4 + 2);
    EXPECT_EQ(b.Offset(y), 68 + 4 + 8 + 2);
    EXPECT_EQ(b.Offset(z), 68 + 4 + 16 + 2);
    strip.GetElementXYZ(4, &x, &y, &z); // alone in the tail, after its own word
    EXPECT_EQ(b.Offset(x), 68 + 4 + 24 + 4);
    EXPECT_EQ(b.Offset(y) - b.Offset(x), 2);
    EXPECT_EQ(b.Offset(z) - b.Offset(y), 2);
    // Origin trunc(min) - 1 per axis, 256 steps per unit (5000 when fine).
    strip.SetXYZ(4, -1.5f, 0.0f, 1.25f);
    // With a minimum of -1.5 the origin is -1 - 1 = -2, so x is (-1.5 + 2) * 256 = 128, y is 2 *
    // 256 and z is 3.25 * 256.
    EXPECT_EQ(b.U16(b.Offset(x)), 128);
    EXPECT_EQ(b.U16(b.Offset(y)), 512);
    EXPECT_EQ(b.U16(b.Offset(z)), 832);
    StripBuffer fine(STRIP_COMPRESS_XYZ16 | STRIP_COMPRESS_XYZ_FINE, 4, 0.5f);
    eStripDataE(fine.Bytes).SetXYZ(0, 0.5f, 0.0f, 0.0f);
    // Here the origin is 0 - 1 = -1, so (0.5 + 1) * 5000 = 7500, stored right after the leading
    // word at 68.
    EXPECT_EQ(fine.U16(72), 7500);
}

TEST(StripData, FloatPositionsAndStreamSizes) {
    struct Case {
        int compression, n, positions, texcoords;
    };
    // Sizes of the position and texture-coordinate streams.
    const Case cases[] = {
        {STRIP_COMPRESS_XYZ16, 4, 28, 36},
        {STRIP_COMPRESS_XYZ16, 3, 24, 32},
        {STRIP_COMPRESS_XYZ16, 1, 12, 12},
        {0, 5, 68, 48},
        {0, 4, 52, 36},
        {0, 1, 16, 12},
        {STRIP_COMPRESS_ST16, 5, 68, 32},
        {STRIP_COMPRESS_ST16, 2, 28, 12},
        {STRIP_COMPRESS_ST16, 7, 92, 40},
        {STRIP_COMPRESS_XYZ16, 6, 44, 52},
    };
    // Positions go in fours with a shorter tail: six 16-bit ones take 28 + 4 + 12 = 44 bytes.
    // Texture coordinates split into the even part of the count and one odd vertex, which adds 12
    // bytes in either format: five 16-bit pairs take 4 + 4 * 4 + 12 = 32, five float pairs 4 + 4 *
    // 8 + 12 = 48.
    for (const Case &c : cases) {
        const eStripLayout l = eStripData::Layout(c.compression, c.n);
        EXPECT_EQ(l.TexCoords - l.Positions, c.positions) << c.compression << " " << c.n;
        EXPECT_EQ(l.Normals - l.TexCoords, c.texcoords) << c.compression << " " << c.n;
    }
    const eStripLayout extra = eStripData::Layout(STRIP_COMPRESS_EXTRA_BLOCK | STRIP_COMPRESS_COLOURS, 2);
    EXPECT_EQ(extra.Positions, 88);
    EXPECT_EQ(extra.Colours - extra.TexCoords, 20);
    EXPECT_EQ(extra.Normals - extra.Colours, 12);

    StripBuffer b(0, 5);
    eStripDataE strip(b.Bytes);
    // The pointer type selects the accessor overload, so it has to match the strip's compression:
    // float here because the 16-bit position flag is not set.
    float *x, *y, *z;
    strip.GetElementXYZ(4, &x, &y, &z);
    EXPECT_EQ(b.Offset(x), 68 + 4 + 48 + 4);
    EXPECT_EQ(b.Offset(y) - b.Offset(x), 4);
    strip.GetElementXYZ(2, &x, &y, &z);
    EXPECT_EQ(b.Offset(x), 68 + 4 + 8);
    EXPECT_EQ(b.Offset(y), 68 + 4 + 16 + 8);
    strip.SetXYZ(2, 1.5f, -2.0f, 3.0f);
    EXPECT_EQ(*y, -2.0f);
}

TEST(StripData, TextureCoordinatesAndNormals) {
    StripBuffer b(STRIP_COMPRESS_ST16, 5);
    eStripDataE strip(b.Bytes);
    const int t0 = eStripData::Layout(STRIP_COMPRESS_ST16, 5).TexCoords;
    unsigned short *s, *t;
    strip.GetElementST0(1, &s, &t); // odd: t before s
    // Vertex 0 stores s first and vertex 1 stores t first, so a caller must use the returned
    // pointers and not assume that s comes before t.
    EXPECT_EQ(b.Offset(s), t0 + 4 + 6);
    EXPECT_EQ(b.Offset(t), t0 + 4 + 4);
    strip.GetElementST0(3, &s, &t);
    EXPECT_EQ(b.Offset(s), t0 + 4 + 14);
    EXPECT_EQ(b.Offset(t), t0 + 4 + 12);
    strip.GetElementST0(4, &s, &t); // tail after its own word
    EXPECT_EQ(b.Offset(s), t0 + 4 + 16 + 4);
    strip.SetST0(0, 0.5f, 0.25f);
    // Coordinates are scaled by 4096: 0.5 becomes 2048 and 0.25 becomes 1024.
    EXPECT_EQ(b.U16(t0 + 4), 2048);
    EXPECT_EQ(b.U16(t0 + 6), 1024);

    StripBuffer f(0, 3);
    eStripDataE floats(f.Bytes);
    const int tf = eStripData::Layout(0, 3).TexCoords;
    float *fs, *ft;
    floats.GetElementST0(1, &fs, &ft);
    EXPECT_EQ(f.Offset(fs), tf + 4 + 12);
    EXPECT_EQ(f.Offset(ft), tf + 4 + 8);
    floats.GetElementST0(2, &fs, &ft);
    EXPECT_EQ(f.Offset(fs), tf + 4 + 16 + 4);
    floats.SetST0(2, 0.75f, 0.5f);
    EXPECT_EQ(f.F32(f.Offset(fs)), 0.75f);

    const int n0 = eStripData::Layout(STRIP_COMPRESS_ST16, 5).Normals;
    signed char *nx, *ny, *nz;
    strip.GetElementNORM(5 - 1, &nx, &ny, &nz);
    // Normals are signed bytes in groups of 12: four x, four y, four z. Vertex 4 opens the second
    // group without another leading word, and y stays 4 bytes from x even though the group holds
    // one vertex.
    EXPECT_EQ(b.Offset(nx), n0 + 4 + 12);
    EXPECT_EQ(b.Offset(ny), n0 + 4 + 12 + 4);
    strip.SetNORM(4, 1.0f, -0.5f, 0.0f);
    EXPECT_EQ(*nx, 127);
    // -0.5 * 127 is -63.5, and the fraction is dropped towards zero.
    EXPECT_EQ(*ny, -63);
    EXPECT_EQ(*nz, 0);
}

TEST(AutoK, ApproximationsAndTexelDensity) {
    for (float x : {0.25f, 0.5f, 2.0f, 8.0f, 100.0f})
        EXPECT_NEAR(Log2(x), std::log2(x), 0.03 * std::fabs(std::log2(x))) << x;
    // Checked apart from the loop because a tolerance relative to the logarithm would be zero
    // here.
    EXPECT_EQ(Log2(1.0f), 0.0f);
    // Records link by arena offsets, so they live in the arena.
    auto *records = static_cast<uint8_t *>(bMalloc(256, bMemoryAlignmentFlags(16)));
    // The texture must start without a platform record, since the first ComputeK calls run before
    // SetPlatInfo links one.
    std::memset(records, 0, 256);
    TextureInfo &texture = *reinterpret_cast<TextureInfo *>(records);
    TextureInfoPlatInfo &plat = *reinterpret_cast<TextureInfoPlatInfo *>(records + 128);
    texture.Width = 4;
    texture.Height = 4;
    EXPECT_EQ(ComputeK(0.0f, &texture, 4.7f), 0);
    // A density of 1 has a logarithm of 0, leaving only the bias: 4.7 * 16 = 75.2, cut to 75. With
    // the base of -1.0 below it is 3.7 * 16 = 59.2, cut to 59.
    EXPECT_EQ(ComputeK(1.0f, &texture, 4.7f), 75); // no platform record: base 0
    texture.SetPlatInfo(&plat);
    plat.MipMapK = 0xFF0; // -1.0 as a signed 12-bit value in 1/16
    EXPECT_EQ(ComputeK(1.0f, &texture, 4.7f), 59);
    plat.MipMapL = 1;
    plat.MipMapK = 0;
    // The expected value uses the same approximate Log2, so its error cancels out; an exact
    // logarithm would give 32.
    EXPECT_EQ(ComputeK(4.0f, &texture, 0.0f), static_cast<short>(std::trunc(-2.0f * Log2(0.5f) * 16.0f)));
    eStripEntry strip;
    std::memset(&strip, 0, sizeof(strip));
    strip.MaterialDensity = 4096;
    strip.Nz = 127; // facing up: the vertical bias is strongest
    // The unbiased density is 16, as the Nz = 0 case shows. Facing up divides it by 1 - 0.8 = 0.2,
    // giving 80; with the quarter-turn cone the divisor is 1 - 0.8 * (1 - 0.4) = 0.52.
    EXPECT_NEAR(ComputeTexelDensity(&strip, &texture, 0.8f, 0.4f), 80.0f, 0.001f);
    strip.Nz = 0;
    EXPECT_FLOAT_EQ(ComputeTexelDensity(&strip, &texture, 0.8f, 0.4f), 16.0f);
    strip.Nt = 64; // a cone of a quarter turn: cos 0 takes no vertical bias
    strip.Nz = 127;
    EXPECT_NEAR(ComputeTexelDensity(&strip, &texture, 0.8f, 0.4f), 16.0f / 0.52f, 0.001f);
    // Both records share this one block, so a single free releases the two of them.
    bFree(records);
}

TEST(AutoK, LoadedStripsGetTheirKAndMorphingSolidsKeepTheirs) {
    StartRenderer();
    TexturePackSource pack;
    pack.Textures.push_back(Texture32("GRID", 16, 16, 4));
    Bundle textures(PackBytes(pack));
    ASSERT_TRUE(textures.Load());
    SolidListSource list;
    SolidSource s = Solid("KSOLID", {bStringHash("GRID")});
    s.Strips[0].MultiTextured = true;
    s.Strips[0].XYZ16 = true;
    list.Solids.push_back(s);
    SolidListLayout layout;
    Bundle solids(SolidBytes(list, &layout));
    ASSERT_TRUE(solids.Load());
    eSolid *solid = eFindSolid(bStringHash("KSOLID"));
    ASSERT_NE(solid, nullptr);
    eSolidPlatInfo *info = solid->GetPlatInfo();
    eStripEntry *entry = info->GetStrip(0);
    eStripData strip(info->GetStripData(entry));
    TextureInfo *texture = GetTextureInfo(bStringHash("GRID"), 0, 0);
    const float density = ComputeTexelDensity(entry, texture, 0.8f, 0.4f);
    const int k = ComputeK(density, texture, 4.7f) & 0xFF;
    // If K were 0, the checks after SetMipMapK(0) could not tell a skipped calculation from a
    // repeated one.
    EXPECT_NE(k, 0);
    EXPECT_EQ(strip.GetMipMapK(), k);
    EXPECT_EQ(strip.GetMipMapKMultiTexture(), ComputeK(density, texture, 6.6f) & 0xFF);
    strip.SetMipMapK(0);
    // A non-zero morph count makes CalcAutoK leave the strip's K alone, so the 0 written above
    // survives; clearing the count lets the same call restore it.
    info->MorphVertexNum = 1;
    eSolidPlatInfo::CalcAutoK(solid);
    EXPECT_EQ(strip.GetMipMapK(), 0);
    info->MorphVertexNum = 0;
    eSolidPlatInfo::CalcAutoK(solid);
    EXPECT_EQ(strip.GetMipMapK(), k);
}

TEST(SmoothVertex, WritesOnlyRewritableStripsInRange) {
    StartRenderer();
    SolidListSource list;
    SolidSource s = Solid("SMOOTH", {0u, 0u});
    s.Strips[1].Flags = 0; // not rewritable
    list.Solids.push_back(s);
    Bundle solids(SolidBytes(list));
    ASSERT_TRUE(solids.Load());
    eSolid *solid = eFindSolid(bStringHash("SMOOTH"));
    ASSERT_NE(solid, nullptr);
    eSolidPlatInfo *info = solid->GetPlatInfo();
    // Returns copies of the three bytes, so each call shows the strip as it is at that moment.
    auto normal = [&](int stripIndex, int vertex) {
        signed char *x, *y, *z;
        eStripDataE(info->GetStripData(info->GetStrip(stripIndex))).GetElementNORM(vertex, &x, &y, &z);
        return std::vector<int>{*x, *y, *z};
    };
    EXPECT_EQ(normal(0, 2), (std::vector<int>{0, 0, 127}));
    // The first argument packs the strip index in the low 16 bits and the vertex index in the high
    // 16 bits.
    solid->SetSmoothVertex(0 | (2u << 16), 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(normal(0, 2), (std::vector<int>{127, 0, 0}));
    solid->SetSmoothVertex(1 | (2u << 16), 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(normal(1, 2), (std::vector<int>{0, 0, 127}));
    solid->SetSmoothVertex(2 | (0u << 16), 0.0f, 1.0f, 0.0f); // strip index == NumStrips
    solid->SetSmoothVertex(0 | (4u << 16), 0.0f, 1.0f, 0.0f); // vertex past the strip
    // Vertex 3 is the last one in range, so it shows that the two out-of-range calls left the
    // neighbouring normal as loaded.
    EXPECT_EQ(normal(0, 3), (std::vector<int>{0, 0, 127}));
}

} // namespace
