// GS memory layouts and the fixed render targets.
#include "Lumivex/LumivexE.hpp"
#include "Lumivex/eRenderTargetE.hpp"

#include "RenderDataSupport.hpp"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

// One row of the expected memory map: Layout indexes eVRAM.Layouts, Area indexes that layout's
// Areas, and Address is what both the stored field and GetArea must give. Two areas may share an
// address, as 41 and 22 of layout 0 do at 0x326000, so a row is identified by its layout and area,
// not by its address.
struct LaidOut {
    int Layout, Area, Address;
};

// Every area the four layouts lay out, with its address.
const LaidOut kLayouts[] = {
    {0, 0, 0x000000},  {0, 1, 0x100000},  {0, 2, 0x200000},  {0, 3, 0x300000},  {0, 24, 0x320000},
    {0, 25, 0x322000}, {0, 36, 0x324000}, {0, 41, 0x326000}, {0, 22, 0x326000}, {0, 19, 0x336000},
    {0, 38, 0x346000}, {0, 32, 0x348000}, {0, 33, 0x34A000}, {0, 34, 0x34C000}, {0, 35, 0x34E000},
    {0, 40, 0x350000}, {0, 26, 0x350000}, {0, 27, 0x354000}, {0, 28, 0x356000}, {0, 29, 0x35A000},
    {0, 30, 0x35C000}, {0, 31, 0x360000}, {0, 20, 0x360040}, {0, 23, 0x362000}, {0, 7, 0x366000},
    {0, 8, 0x368000},  {0, 10, 0x36A000}, {0, 11, 0x36C000}, {0, 12, 0x36E000}, {0, 13, 0x370000},
    {0, 14, 0x372000}, {0, 16, 0x374000}, {0, 17, 0x376000}, {0, 18, 0x378000}, {0, 43, 0x37A000},
    {1, 0, 0x000000},  {1, 1, 0x100000},  {1, 6, 0x200000},  {1, 4, 0x300000},  {1, 5, 0x310000},
    {1, 2, 0x312000},  {1, 36, 0x392000}, {1, 32, 0x394000}, {1, 33, 0x396000}, {1, 34, 0x398000},
    {1, 35, 0x39A000}, {1, 26, 0x39C000}, {1, 27, 0x3A0000}, {1, 28, 0x3A2000}, {1, 29, 0x3A6000},
    {1, 30, 0x3A8000}, {1, 31, 0x3AC000}, {1, 23, 0x3AE000}, {1, 41, 0x3B2000}, {1, 43, 0x3B2000},
    {2, 0, 0x000000},  {2, 1, 0x100000},  {2, 2, 0x200000},  {2, 36, 0x280000}, {2, 42, 0x282000},
    {2, 41, 0x282000}, {3, 0, 0x000000},  {3, 1, 0x100000},  {3, 6, 0x200000},  {3, 4, 0x300000},
    {3, 5, 0x310000},  {3, 2, 0x312000},  {3, 36, 0x392000}, {3, 44, 0x394000}, {3, 45, 0x3D4000},
    {3, 46, 0x3E4000}, {3, 38, 0x3E8000}, {3, 47, 0x3E8800}, {3, 37, 0x3D4000}};

// Works in both directions: each row of kLayouts must be valid at its address, then each area
// without a row must be invalid. An area added to a layout therefore fails here until it gets a
// row too.
TEST(VideoMemory, TheFourLayoutsPlaceTheirAreasAsListed) {
    InitVRAM();
    std::set<std::pair<int, int>> listed;
    for (const LaidOut &e : kLayouts) {
        listed.insert({e.Layout, e.Area});
        const eVRAMArea &a = eVRAM.Layouts[e.Layout].Areas[e.Area];
        EXPECT_EQ(a.Valid, 1) << e.Layout << "/" << e.Area;
        EXPECT_EQ(a.Address, e.Address) << e.Layout << "/" << e.Area;
        // GetArea takes the area first and the layout second, the reverse of the indexing order
        // above.
        EXPECT_EQ(eVRAM.GetArea(e.Area, e.Layout), e.Address);
    }
    for (int l = 0; l < 4; ++l) {
        EXPECT_EQ(eVRAM.Layouts[l].MaxSize, 0x400000);
        for (int area = 0; area < NUM_VRAM_AREAS; ++area) {
            if (!listed.count({l, area})) {
                EXPECT_EQ(eVRAM.Layouts[l].Areas[area].Valid, 0) << l << "/" << area;
            }
        }
    }
    EXPECT_STREQ(eVRAM.Layouts[0].Name, "In-Game");
    EXPECT_STREQ(eVRAM.Layouts[3].Areas[VRAM_RAMP_PALETTE_START].Name, "VRAM_RAMP_PALETTE_START");
    EXPECT_EQ(eVRAM.Layouts[3].Areas[VRAM_RAMP_PALETTE_START].Size, 0);
    // The cursor stops at the highest address listed for layout 0, that of area 43, so whatever is
    // placed there takes up no room.
    EXPECT_EQ(eVRAM.Layouts[0].CurrentAddress, 0x37A000);
    EXPECT_EQ(eVRAM.GetArea(VRAM_ENVRMAP0F_FRAME, 0), 0);
}

TEST(VideoMemory, AnAreaThatDoesNotFitChangesNothing) {
    // Value-initialised, so the Valid flags start at 0; the check on area 3 below depends on that.
    eVRAMmanager m{};
    m.SetLayout(0, 0x4000, "small");
    m.AddArea(0, 1, 0x100, 0, "a");
    // It starts at 0x2000 rather than right behind "a" at 0x100, and its end meets the layout's
    // size of 0x4000 exactly. That leaves not even the one byte that "c" asks for.
    m.AddArea(0, 2, 0x2000, 1, "b"); // 0x2000-0x4000 just fits
    m.AddArea(0, 3, 1, 0, "c");
    EXPECT_EQ(m.GetArea(2, 0), 0x2000);
    EXPECT_EQ(m.Layouts[0].Areas[3].Valid, 0);
    EXPECT_EQ(m.Layouts[0].CurrentAddress, 0x4000);
    // Out-of-range indices are left alone.
    m.AddArea(4, 0, 1, 0, "x");
    m.AddArea(0, NUM_VRAM_AREAS, 1, 0, "x");
    // A result of 0 does not by itself mean failure, since area 0 has address 0 in all four
    // layouts above. Code that must tell the two apart has to look at Valid.
    EXPECT_EQ(m.GetArea(NUM_VRAM_AREAS, 0), 0);
    EXPECT_EQ(m.GetArea(0, -1), 0);
}

TEST(RenderTargetsTable, TargetsOutsideTheTableAreRefused) {
    for (int id : {0, 1, 21, 22})
        EXPECT_EQ(eGetRenderTarget(id), &RenderTargets[id]);
    for (int id : {-1, 23, 1000}) {
        // Made anew for each id and before the call, so the count of 1 covers this id's message
        // alone.
        RenderData::Printed printed;
        EXPECT_EQ(eGetRenderTarget(id), nullptr);
        EXPECT_EQ(printed.Count("Lumivex: render target " + std::to_string(id) + " does not exist"), 1)
            << printed.Text();
    }
    // Target 4 has texture infos 0 and 1; index 2 is one past them and gives null.
    EXPECT_EQ(RenderTargets[4].GetTextureInfo(1), &RenderTargetTextureInfos[4][1]);
    EXPECT_EQ(RenderTargets[4].GetTextureInfo(2), nullptr);

    // A named target answers texture lookups of its name, the first one first.
    EXPECT_EQ(eGetRenderTargetTextureInfo(0x1234), nullptr);
    // Naming a target writes the hash into its second texture info as well as its first. With 9
    // and 17 sharing a name, the lookup gives 9 until its name is set to 0, and then 17.
    eSetRenderTargetTextureName(9, 0x1234);
    eSetRenderTargetTextureName(17, 0x1234);
    EXPECT_EQ(eGetRenderTargetTextureInfo(0x1234), &RenderTargetTextureInfos[9][0]);
    EXPECT_EQ(RenderTargetTextureInfos[9][1].NameHash, 0x1234u);
    eSetRenderTargetTextureName(9, 0);
    EXPECT_EQ(eGetRenderTargetTextureInfo(0x1234), &RenderTargetTextureInfos[17][0]);
    eSetRenderTargetTextureName(17, 0);
    // 0 stands for "no name": a lookup of 0 finds nothing, even though targets 9 and 17 have just
    // had their names set to 0.
    EXPECT_EQ(eGetRenderTargetTextureInfo(0), nullptr);
}

} // namespace
