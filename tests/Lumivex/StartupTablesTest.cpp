// The renderer's starting values: the palette swizzle, the presence tables,
// the name tables of the DMA chain dumper, the named textures and a few
// constants.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Lumivex/LumivexE.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/ePassesE.hpp"
#include "Lumivex/eTextureE.hpp"
#include "Lumivex/eViewMatricesE.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/LoadedTable.hpp"

namespace {

// Bits 3 and 4 of the index, worth 8 and 16, trade places and the other bits stay. 0x2F has bit 3
// set and bit 4 clear, so it loses 8 and gains 16, giving 0x37. An index with both bits set (24)
// or neither (0xE7) maps to itself.
TEST(StartupTables, PaletteIndicesSwapBitsThreeAndFour) {
    struct Case {
        int in, out;
    } cases[] = {{8, 16}, {16, 8}, {24, 24}, {0x2F, 0x37}, {0, 0}, {0xFF, 0xFF}, {0xE7, 0xE7}};
    for (const Case &c : cases)
        EXPECT_EQ(palette_index_map[c.in], c.out) << c.in;
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(palette_index_map[palette_index_map[i]], i) << "the swap undoes itself at " << i;
}

// Addresses 8192 apart share one slot. MayBeLoaded can therefore say yes for an address that was
// not added: only 0x12345 goes in, yet 0x12345 + 8192 is reported too. A yes is a hint, while
// NumLoaded counts the one real Add.
TEST(StartupTables, LoadedTableWrapsAtEightKilobytes) {
    static LoadedTable table;
    std::memset(&table, 0, sizeof(table));
    EXPECT_EQ(table.GetPtr(8193), table.GetPtr(1));
    EXPECT_EQ(table.GetPtr(8192), table.GetPtr(0));
    table.Add(0x12345);
    EXPECT_TRUE(table.MayBeLoaded(0x12345 + 8192));
    EXPECT_EQ(table.NumLoaded, 1);
}

TEST(StartupTables, NamesOfRegistersAndGifTags) {
    EXPECT_STREQ(GSRegNames[0x00], "PRIM");
    EXPECT_STREQ(GSRegNames[0x0E], "A+D");
    EXPECT_STREQ(GSRegNames[0x7F], "NOP");
    EXPECT_STREQ(GSRegNames[0x62], "LABEL");
    EXPECT_STREQ(GSRegNames[0x0B], "<error>");
    EXPECT_STREQ(GSRegNames[0x80], "<error>");
    EXPECT_STREQ(GSRegNames[0xFF], "<error>");
    int named = 0;
    // Walks the whole table comparing text, so an entry that gains or loses a name anywhere
    // changes the total, even one not looked up above.
    for (const char *name : GSRegNames)
        named += std::strcmp(name, "<error>") != 0;
    EXPECT_EQ(named, 56) << "54 registers, A+D and NOP";
    EXPECT_STREQ(GifTagPrimTypes[6], "SPRITE");
    EXPECT_STREQ(GifTagPrimTypes[7], "<error>");
    for (const char *flag : GifTagFlagTypes)
        EXPECT_EQ(std::strlen(flag), 7u) << flag;
}

// The textures named in full bind by their names' hashes; the others by
// the hashes the packs carry.
TEST(StartupTables, NamedTexturesBindByTheirNames) {
    eInitNamedTextures();
    struct Case {
        const eTexture *texture;
        const char *name;
    } cases[] = {{&TextureRVMInfo, "RVM"},
                 {&TextureRVMMask, "RVM_MASK"},
                 {&TextureSolidGrey, "SOLIDGREY"},
                 {&TextureFilterGrey, "GREYFILTER"},
                 {&TextureShadowMap1, "SHADOWMAP1"},
                 {&TextureRadialBlur, "RADIALBLUR"},
                 {&TextureRainDropMask, "RAINDROPMASK"},
                 {&TextureSmallEnvMap, "SMALLENVMAP"},
                 {&TextureDefaultSkin, "DEFAULT_SKIN"}};
    for (const Case &c : cases)
        EXPECT_EQ(c.texture->NameHash, bStringHash(c.name)) << c.name;
    // These four are only required to have some hash, since no name is hashed for them here.
    for (const eTexture *t :
         {&TextureRoadDetail, &TextureTerrainDetail, &TextureBarrierDetail, &TextureCarbonFibre})
        EXPECT_NE(t->NameHash, 0u);
    EXPECT_EQ(TextureInfo::kCubeEnvironmentMapClassName, bStringHash("Cubic Environment Map"));
    // Angles count 0x10000 to a full turn, so a quarter is 0x10000 / 4 = 0x4000.
    EXPECT_EQ(aBaselineFovMip, 0x4000) << "a quarter turn";
}

} // namespace
