// Render objects: quads through the transform into 16-bit fixed point and
// back, the "rendered" state, the poly pools with their overflow pool, and
// masked quads.
#include "DrawingSupport.hpp"

#include "Lumivex/ePolyE.hpp"
#include "Nokra/bSlotPool.hpp"

#include <cmath>

using namespace Drawing;

namespace {

// One colour word for each corner, all equal, so no result here depends on colour.
const unsigned int kWhite[4] = {0x7F7F7F7F, 0x7F7F7F7F, 0x7F7F7F7F, 0x7F7F7F7F};

class FERenderObjectTest : public ::testing::Test {
protected:
    void SetUp() override { Start(); }
};

TEST_F(FERenderObjectTest, CornersAreStoredInQuarterPixelsTruncatedTowardZero) {
    FERenderObject ro(nullptr, nullptr);
    // Storage is the coordinate times four, cut toward zero. 10.3 gives 41.2, kept as 41 and drawn
    // at 10.25. For -10.3 the result is -41; rounding down would give -42 and shift negative
    // coordinates by a quarter pixel.
    const struct {
        float In;
        int Stored;
        float Drawn;
    } cases[] = {{10.3f, 41, 10.25f}, {-10.3f, -41, -10.25f}, {0.24f, 0, 0.0f}, {-0.9f, -3, -0.75f}};
    for (const auto &c : cases) {
        FERenderPoly *p = ro.AddPoly(c.In, 0, 1, 1, 1, 0, 0, 1, 1, kWhite);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->m_Vertices[0][0], c.Stored) << c.In;
        ePoly poly;
        p->BuildPoly(poly);
        EXPECT_EQ(poly.Vertices[0].x, c.Drawn) << c.In;
        EXPECT_EQ(poly.Vertices[0].z, 1.0f);
    }
    EXPECT_EQ(ro.mPolyCount, 4u);
    // The polys come from a pool shared by render objects, so the slots are handed back before the
    // test ends; a later test that counts free slots relies on the pool not being drained.
    ro.Clear();
}

TEST_F(FERenderObjectTest, TextureCoordinatesKeepTenBitsAndComeBackExactly) {
    FERenderObject ro(nullptr, nullptr);
    // After the two corners and the depth come u and v of the top-left corner, then of the
    // bottom-right one. Stored values are the coordinate times 1024, so 0.5 becomes 512 and 0.75
    // becomes 768.
    FERenderPoly *p = ro.AddPoly(0, 0, 1, 1, 1, 0.5f, 0.25f, 0.75f, 1.0f / 3.0f, kWhite);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_UVs[0][0], 512);
    EXPECT_EQ(p->m_UVs[0][1], 256);
    EXPECT_EQ(p->m_UVs[2][0], 768);
    EXPECT_EQ(p->m_UVs[2][1], 341); // 341.33 truncated
    ePoly poly;
    p->BuildPoly(poly);
    EXPECT_EQ(poly.UVs[0][0], 0.5f);
    EXPECT_EQ(poly.UVs[1][0], 0.75f); // top-right
    // Corners run clockwise from the top left, so corner 3 is the bottom left and takes its v from
    // the second pair. The result is 341/1024, not 1/3, because the fraction was lost when the
    // value was stored.
    EXPECT_EQ(poly.UVs[3][1], 341.0f / 1024.0f);
    EXPECT_EQ(poly.flags, 1);
    EXPECT_EQ(poly.Flailer, 1);
    ro.Clear();
}

TEST_F(FERenderObjectTest, TheTransformIsAppliedOnceWhenTheQuadIsAdded) {
    FERenderObject ro(nullptr, nullptr);
    bMatrix4 m = {bVector4(2, 0, 0, 0), bVector4(0, 3, 0, 0), bVector4(0, 0, 1, 0), bVector4(100, 50, 0, 1)};
    ro.SetTransform(&m);
    // Corners as (x, y, 1, 1): the third row adds too.
    m.v2 = bVector4(1, -1, 0, 0);
    // The matrix is set again after the edit, so the test holds whether the object copies the
    // matrix or keeps the pointer.
    ro.SetTransform(&m);
    FERenderPoly *p = ro.AddPoly(-0.5f, -0.5f, 0.5f, 0.5f, 1, 0, 0, 1, 1, kWhite);
    ASSERT_NE(p, nullptr);
    // For the first corner, x is 2 * -0.5 + 1 + 100 = 100 and y is 3 * -0.5 - 1 + 50 = 47.5. The 1
    // and -1 come from the third row, multiplied by the depth of 1.
    const float want[4][2] = {{100, 47.5f}, {102, 47.5f}, {102, 50.5f}, {100, 50.5f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(X(p, i), want[i][0]) << i;
        EXPECT_EQ(Y(p, i), want[i][1]) << i;
    }
    // Far corners are held at the edge of the 16-bit range, not wrapped.
    FERenderPoly *far = ro.AddPoly(5000, -5000, 6000, 7000, 1, -100, 0, 100, 1, kWhite);
    ASSERT_NE(far, nullptr);
    // In x, 6000 becomes 2 * 6000 + 101 = 12101 pixels, or 48404 quarter pixels, beyond the 32767
    // that fit. In y, -5000 becomes -14951 pixels, or -59804, below -32768. Wrapping would throw
    // such corners to the opposite side of the screen.
    EXPECT_EQ(far->m_Vertices[1][0], INT16_MAX);
    EXPECT_EQ(far->m_Vertices[0][1], INT16_MIN);
    EXPECT_EQ(far->m_UVs[0][0], INT16_MIN);
    ro.Clear();
}

TEST_F(FERenderObjectTest, ClearEmptiesAndRenderOfNothingStillCountsAsRendered) {
    FERenderObject ro(nullptr, nullptr);
    ro.Clear();
    EXPECT_EQ(ro.mPolyCount, 0u);
    EXPECT_FALSE(ro.IsRendered());
    EXPECT_TRUE(ro.mobPolyList.IsEmpty());
    // The rendered state follows the number of Render calls, not whether anything was drawn. An
    // object with no polys must therefore still count as done.
    ro.Render();
    EXPECT_TRUE(ro.IsRendered());
    EXPECT_EQ(ro.mulNumTimesRendered, 1u);
    EXPECT_TRUE(ro.mobPolyList.IsEmpty());
    // Adding a poly does not reset the count, so the next Render brings it to 2. Clear is what
    // sets it back to 0.
    ro.AddPoly(0, 0, 1, 1, 1, 0, 0, 1, 1, kWhite);
    ro.Render();
    EXPECT_EQ(ro.mulNumTimesRendered, 2u);
    ro.Clear();
    EXPECT_FALSE(ro.IsRendered());
    EXPECT_EQ(ro.mulNumTimesRendered, 0u);
}

TEST_F(FERenderObjectTest, PolysPastThePoolComeFromAnOverflowPoolMadeAndDeletedOnDemand) {
    SlotPool *main = FERenderPolySlotPool();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(bCountTotalSlots(main), 840);
    // The free count is read instead of assuming 840, so the loop fills exactly what is left, and
    // the same figure serves as the baseline at the end.
    const int free = bCountFreeSlots(main);
    FERenderObject a(nullptr, nullptr), b(nullptr, nullptr);
    for (int i = 0; i < free; ++i)
        ASSERT_NE(a.AddPoly(0, 0, 1, 1, 1, 0, 0, 1, 1, kWhite), nullptr);
    // The main pool is exactly full at this point, and still no overflow pool exists. It is made
    // by the first request that cannot be met.
    EXPECT_EQ(FERenderPolySlotPoolOverflow(), nullptr);
    FERenderPoly *extra = b.AddPoly(0, 0, 1, 1, 1, 0, 0, 1, 1, kWhite);
    ASSERT_NE(extra, nullptr);
    SlotPool *overflow = FERenderPolySlotPoolOverflow();
    ASSERT_NE(overflow, nullptr);
    EXPECT_STREQ(overflow->DebugName, "FERenderPolySlotPoolOverflow");
    // bGetSlotNumber gives -1 for an address outside the pool, so the pair of checks shows which
    // pool the poly came from.
    EXPECT_GE(bGetSlotNumber(overflow, extra), 0);
    EXPECT_EQ(bGetSlotNumber(main, extra), -1);
    // Both full: the quad is dropped and said so.
    const int more = bCountFreeSlots(overflow);
    for (int i = 0; i < more; ++i)
        ASSERT_NE(b.AddPoly(0, 0, 1, 1, 1, 0, 0, 1, 1, kWhite), nullptr);
    // The counter is compared with its earlier value because it is not known to start at zero.
    // Both refused quads must raise it, though the message is printed once.
    const unsigned int dropped = FERenderPolysDropped();
    {
        RenderData::Printed printed;
        EXPECT_EQ(b.AddPoly(0, 0, 1, 1, 1, 0, 0, 1, 1, kWhite), nullptr);
        EXPECT_EQ(b.AddPoly(0, 0, 1, 1, 1, 0, 0, 1, 1, kWhite, nullptr), nullptr);
        EXPECT_EQ(printed.Count("no poly slot free"), 1); // once a frame
    }
    EXPECT_EQ(FERenderPolysDropped(), dropped + 2);
    // One poly made the overflow pool and the loop added the rest. The two dropped quads are not
    // counted in the object.
    EXPECT_EQ(b.mPolyCount, static_cast<uint32_t>(1 + more));
    // Only b has polys in the overflow pool, so clearing b empties and removes it. Object a still
    // fills the main pool, which forces the next quad to make an overflow pool again.
    b.Clear();
    EXPECT_EQ(FERenderPolySlotPoolOverflow(), nullptr);
    // The next overflow makes it again.
    ASSERT_NE(b.AddPoly(0, 0, 1, 1, 1, 0, 0, 1, 1, kWhite), nullptr);
    EXPECT_NE(FERenderPolySlotPoolOverflow(), nullptr);
    b.Clear();
    a.Clear();
    EXPECT_EQ(FERenderPolySlotPoolOverflow(), nullptr);
    EXPECT_EQ(bCountFreeSlots(main), free);
}

TEST_F(FERenderObjectTest, RenderObjectsPastTheirPoolComeFromTheEngineHeap) {
    SlotPool *pool = FERenderObjectSlotPool();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(bCountTotalSlots(pool), 384);
    const int free = bCountFreeSlots(pool);
    std::vector<FERenderObject *> all;
    // Two more than the pool has free, so the last objects must come from the heap while the first
    // sits in a slot.
    for (int i = 0; i < free + 2; ++i)
        all.push_back(new FERenderObject(nullptr, nullptr));
    EXPECT_EQ(bCountFreeSlots(pool), 0);
    EXPECT_EQ(bGetSlotNumber(pool, all.back()), -1);
    EXPECT_GE(bGetSlotNumber(pool, all.front()), 0);
    // Each delete has to return the object to where it came from. A heap object given to the pool,
    // or the reverse, would upset the count checked below.
    for (FERenderObject *ro : all)
        delete ro;
    EXPECT_EQ(bCountFreeSlots(pool), free);
}

TEST_F(FERenderObjectTest, TheMaskAloneMakesAQuadMasked) {
    Loaded textures({White("RO_BASE", 8, 8), White("RO_MASK", 8, 8)}, {});
    TextureInfo *base = GetTextureInfo(bStringHash("RO_BASE"), 0, 0);
    TextureInfo *mask = GetTextureInfo(bStringHash("RO_MASK"), 0, 0);
    ASSERT_NE(base, nullptr);
    ASSERT_NE(mask, nullptr);
    FERenderObject ro(nullptr, base);
    FERenderPoly *plain = ro.AddPoly(0, 0, 1, 1, 1, 0, 0, 1, 1, kWhite, base);
    // The mask has its own coordinates for each corner: (0.5, 0), (1, 0.5), (0.5, 1) and (0, 0.5).
    // These are the middles of the unit square's sides, a turned square that two opposite corners
    // could not describe.
    FERenderPoly *masked = ro.AddPolyWithRotatedMask(0, 0, 1, 1, 1, 0, 0, 1, 1, 0.5f, 0, 1, 0.5f, 0.5f, 1, 0,
                                                     0.5f, kWhite, base, mask);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(masked, nullptr);
    ePoly a, b;
    EXPECT_EQ(plain->BuildPoly(a).flags, 1);
    // The masked quad's flags are 5, the plain quad's 1 with the bit of value 4 added.
    EXPECT_EQ(masked->BuildPoly(b).flags, 5);
    EXPECT_EQ(b.UVsMask[0][0], 0.5f);
    EXPECT_EQ(b.UVsMask[1][1], 0.5f);
    EXPECT_EQ(b.UVsMask[3][1], 0.5f);
    // The base texture with no mask stays plain.
    plain->SetTexture(mask);
    EXPECT_EQ(plain->BuildPoly(a).flags, 1);
    ro.Clear();
}

} // namespace
