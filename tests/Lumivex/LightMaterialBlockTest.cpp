// A light material's block for the strip microcode: the 40 words from the
// material's data, clamps of the colour ranges, the power pairs, zero
// clamps, the pool's life cycle.
#include "tests/Lumivex/RenderDataSupport.hpp"

#include "Lumivex/eLightE.hpp"
#include "Nokra/bSlotPool.hpp"
#include "Nokra/bStringHash.hpp"
#include "tools/lib/LightWriter.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace RenderData;

namespace {

constexpr float K = 1065353216.0f;

struct LightMaterialBlock : ::testing::Test {
    void SetUp() override {
        StartRenderer();
        elInit();
        ASSERT_NE(eLightMaterialPlatInfoSlotPool, nullptr);
    }
    static const float *Words(const eLightMaterial &m) { return m.PlatInfo->feDmaData; }
};

TEST_F(LightMaterialBlock, WordsFollowTheMaterialData) {
    eLightMaterial m(0x1234);
    ASSERT_NE(m.PlatInfo, nullptr);
    eLightMaterialData &d = m.feData;
    d.DiffuseMinScale = 0.5f, d.DiffuseMinR = 1.0f, d.DiffuseMinG = 0.5f, d.DiffuseMinB = 0.25f;
    d.DiffuseMaxScale = 1.0f, d.DiffuseMaxR = 1.5f, d.DiffuseMaxG = 1.0f, d.DiffuseMaxB = 0.75f;
    d.DiffuseMinA = 0.25f, d.DiffuseMaxA = 1.0f;
    d.VinylLuminanceMinScale = 0.5f, d.VinylLuminanceMaxScale = 1.5f;
    d.DiffuseClamp = 2.0f, d.DiffusePower = 2.0f;
    d.SpecularMinScale = 0.5f, d.SpecularMinR = 1.0f, d.SpecularMinG = 0.5f, d.SpecularMinB = 0.01f;
    d.SpecularMaxScale = 1.0f, d.SpecularMaxR = 3.0f, d.SpecularMaxG = 1.0f, d.SpecularMaxB = 0.5f;
    d.SpecularPower = 8.0f;
    d.EnvmapMinScale = 1.0f, d.EnvmapMinR = 0.2f, d.EnvmapMinG = 0.4f, d.EnvmapMinB = 3.0f;
    d.EnvmapMaxScale = 1.0f, d.EnvmapMaxR = 1.0f, d.EnvmapMaxG = 0.8f, d.EnvmapMaxB = 3.0f;
    d.EnvmapPower = 0.5f, d.EnvmapClamp = 4.0f;
    d.DiffuseVinylScale = 0.25f, d.SpecularVinylScale = 1.0f;
    // Fields that do not enter the block.
    d.DiffuseFlakes = d.SpecularFlakes = d.Specular1Power = d.EnvmapVinylScale = d.MultiTextured = 99.0f;
    m.BuildData();
    const float *w = Words(m);
    const float expected[40] = {
        64,
        32,
        16,
        32, // diffuse minimum, 128 x min A
        192 - 64,
        128 - 32,
        96 - 16,
        128 - 32, // ranges; 128 x (max A - min A)
        64,
        64,
        64,
        32, // vinyl luminance minimum
        192 - 64,
        192 - 64,
        192 - 64,
        96, // its range; word 7 again
        2.0f,
        0.5f,
        2.0f,
        K * (1.0f - 2.0f), // clamp, 1 / clamp, power, pair
        63.75f,
        31.875f,
        10.0f,
        8.0f, // specular minimum (blue raised to 10)
        240.0f - 63.75f,
        127.5f - 31.875f,
        63.75f - 10.0f,
        K * (1.0f - 8.0f),
        25.5f,
        51.0f,
        255.0f,
        0.5f, // environment minimum (blue clamped)
        127.5f - 25.5f,
        102.0f - 51.0f,
        0.0f,
        K * 0.5f,
        4.0f,
        0.25f,
        0.25f,
        0.75f,
    };
    for (int i = 0; i < 40; ++i)
        EXPECT_FLOAT_EQ(w[i], expected[i]) << "word " << i;
}

// Clamps of the colour words, the power pairs at 1 and 2.
TEST_F(LightMaterialBlock, ClampsAndPowerPairs) {
    struct Case {
        float MinScale, SpecMin, SpecMax, Power;
        float Word0, Word20, Word24, Word19;
    } cases[] = {
        {3.0f, 0.05f, 300.0f / 127.5f, 1.0f, 255.0f, 10.0f, 230.0f, 0.0f},
        {-1.0f, 260.0f / 127.5f, 0.0f, 2.0f, 0.0f, 250.0f, -240.0f, -K},
    };
    for (const Case &c : cases) {
        eLightMaterial m(0x55);
        eLightMaterialData &d = m.feData;
        d.DiffuseMinScale = c.MinScale, d.DiffuseMinR = 1.0f;
        d.SpecularMinScale = 1.0f, d.SpecularMinR = c.SpecMin;
        d.SpecularMaxScale = 1.0f, d.SpecularMaxR = c.SpecMax;
        d.DiffusePower = c.Power;
        m.BuildData();
        const float *w = Words(m);
        EXPECT_FLOAT_EQ(w[0], c.Word0);
        EXPECT_FLOAT_EQ(w[20], c.Word20);
        EXPECT_FLOAT_EQ(w[24], c.Word24);
        EXPECT_FLOAT_EQ(w[19], c.Word19);
    }
}

// A zero clamp has no inverse: the word is 0, not an infinity.
TEST_F(LightMaterialBlock, ZeroClampsGiveZeroInverses) {
    eLightMaterial m(0x66);
    m.feData.DiffuseClamp = 0.0f;
    m.feData.EnvmapClamp = 0.0f;
    m.BuildData();
    uint32_t w17, w37;
    std::memcpy(&w17, &Words(m)[17], 4);
    std::memcpy(&w37, &Words(m)[37], 4);
    EXPECT_EQ(w17, 0u);
    EXPECT_EQ(w37, 0u);
}

// A track's material line gives a material that light reaches: the strip
// program's diffuse factor is clamp(light x word 17) to the power of word
// 18, so full light gives the full colour over the floor, and lit strips
// are opaque. Lines that ask for what cannot be are refused.
TEST_F(LightMaterialBlock, DescribedMaterialsAreLitFromTheirFloorToFullColour) {
    LightsDescription d;
    std::string error;
    ASSERT_TRUE(
        ReadLightsDescription({"material DEFAULT 1 8 0.5 floor 0.3", "material ROAD 1 2 0"}, 1, d, error))
        << error;
    ASSERT_EQ(d.Materials.size(), 2u);
    for (const auto &[name, data] : d.Materials) {
        eLightMaterial m(bStringHash(name.c_str()));
        m.feData = data;
        m.BuildData();
        const float *w = Words(m);
        const float floor = name == "DEFAULT" ? 0.3f : 0.0f;
        EXPECT_FLOAT_EQ(w[17], 1.0f) << name << ": full light saturates the diffuse factor";
        EXPECT_FLOAT_EQ(w[18], 1.0f) << name;
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(w[k], 128.0f * floor) << name << " channel " << k;
            EXPECT_FLOAT_EQ(w[k] + w[4 + k], 128.0f) << name << " channel " << k;
        }
        EXPECT_FLOAT_EQ(w[3], 128.0f) << name;
        EXPECT_FLOAT_EQ(w[3] + w[7], 128.0f) << name;
    }
    for (const char *bad :
         {"material M 1 8 0.5 floor 2", "material M 1 8 0.5 floor", "material M 1 8 0.5 glow 1"}) {
        LightsDescription out;
        EXPECT_FALSE(ReadLightsDescription({bad}, 1, out, error)) << bad;
    }
}

TEST_F(LightMaterialBlock, BlocksComeZeroedAndReturnToThePool) {
    const int free_before = bCountFreeSlots(eLightMaterialPlatInfoSlotPool);
    {
        eLightMaterial m(0x77);
        ASSERT_NE(m.PlatInfo, nullptr);
        EXPECT_EQ(bCountFreeSlots(eLightMaterialPlatInfoSlotPool), free_before - 1);
        // A material of zeros: the power pairs and the raised specular
        // minimum are all that is not 0.
        const float *w = Words(m);
        for (int i = 0; i < 40; ++i)
            EXPECT_EQ(w[i], (i == 19 || i == 27 || i == 35) ? K : (i >= 20 && i <= 22) ? 10.0f : 0.0f) << i;
        m.DeletePlatInfo();
        EXPECT_EQ(m.PlatInfo, nullptr);
        m.DeletePlatInfo(); // no block: nothing happens
        m.BuildData();      // nor here
    }
    EXPECT_EQ(bCountFreeSlots(eLightMaterialPlatInfoSlotPool), free_before);
    // The pool grows past 330 blocks.
    std::vector<std::unique_ptr<eLightMaterial>> many;
    for (int i = 0; i < 340; ++i)
        many.push_back(std::make_unique<eLightMaterial>(static_cast<unsigned int>(i)));
    EXPECT_NE(many.back()->PlatInfo, nullptr);
}

} // namespace
