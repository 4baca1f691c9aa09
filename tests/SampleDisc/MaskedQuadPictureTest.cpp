// A front-end quad through its mask, drawn through the whole path: the mask
// into the frame's alpha, then the texture blended by it. Compared with
// tests/SampleDisc/pictures (written again with TW_UPDATE_SCENES=1). It
// lives with the sample model's pictures: the picture path starts the
// renderer as the game does (its texture handles bound, its VU1 packet).

#include "Lumivex/Texture.hpp"
#include "Nokra/bStringHash.hpp"
#include "tests/Lumivex/RenderDataSupport.hpp"
#include "tools/lib/ModelPicture.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace RenderData;

constexpr int kWidth = 64, kHeight = 32;
const uint32_t kQuadrant[4] = {0x800000FFu, 0x8000FF00u, 0x80FF0000u, 0x80FFFFFFu};

TextureSource Quadrants(const std::string &name, bool mask) {
    TextureSource t = Texture32(name, 16, 16, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            uint32_t c = kQuadrant[(y / 8) * 2 + x / 8];
            // The mask lets the right half through.
            if (mask)
                c = x < 8 ? 0x00808080u : 0x80808080u;
            for (int k = 0; k < 4; ++k)
                t.Image[static_cast<size_t>((y * 16 + x) * 4 + k)] = static_cast<uint8_t>(c >> (8 * k));
        }
    return t;
}

TEST(MaskedQuadPicture, TheMaskLetsTheTextureThroughWhereItsAlphaIsFull) {
    StartRenderer();
    TexturePackSource pack;
    pack.Name = "MASKPACK";
    pack.Filename = "MASKPACK.BIN";
    pack.Textures.push_back(Quadrants("FE_PICTURE", false));
    pack.Textures.back().AlphaBlend = TEXBLEND_BLEND;
    pack.Textures.push_back(Quadrants("FE_MASK", true));
    auto bundle = std::make_unique<Bundle>(PackBytes(pack));
    ASSERT_TRUE(bundle->Load());
    TextureInfo *picture = GetTextureInfo(bStringHash("FE_PICTURE"), 0, 0);
    TextureInfo *mask = GetTextureInfo(bStringHash("FE_MASK"), 0, 0);
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(mask, nullptr);
    ModelPicture::Picture masked, plain;
    std::string error;
    ASSERT_TRUE(ModelPicture::DrawMaskedTexture(picture, mask, kWidth, kHeight, &masked, &error)) << error;
    ASSERT_TRUE(ModelPicture::DrawTexture(picture, kWidth, kHeight, &plain, &error)) << error;
    const char *src = std::getenv("TW_SOURCE_DIR");
    const char *update = std::getenv("TW_UPDATE_SCENES");
    EXPECT_EQ(ModelPicture::CompareWithPng(std::string(src ? src : ".") +
                                               "/tests/SampleDisc/pictures/masked_quad.png",
                                           masked, update && *update == '1'),
              "");
    // Inside each quadrant of the frame (the texture fills it): the right
    // half shows the texture, the left half stays the cleared black; without
    // the mask both halves show it.
    for (int q = 0; q < 4; ++q) {
        const int x = (q % 2) * 32 + 16, y = (q / 2) * 16 + 8;
        const uint32_t texel = kQuadrant[q] & 0xFFFFFF;
        EXPECT_EQ(plain.At(x, y) & 0xFFFFFF, texel) << q;
        EXPECT_EQ(masked.At(x, y) & 0xFFFFFF, q % 2 ? texel : 0u) << q;
    }
    // The mask's alpha stays out of the frame's colours: black left of the
    // middle, everywhere up and down.
    for (int y = 0; y < kHeight; ++y)
        EXPECT_EQ(masked.At(4, y) & 0xFFFFFF, 0u) << y;
}

} // namespace
