// Puddle patches: room for 64, the one closest to expiry giving way; ageing
// by frame time; which patch covers a tyre's point; the edge-sorted lists.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AttribSys/AttribHash.hpp"
#include "AttribSys/VaultFixture.hpp"
#include "Sim/common/SimSurface.hpp"
#include "Support/SurfaceSupport.hpp"
#include "World/DynamicSurface.hpp"

namespace {

using Node = DynamicSurface::Internal::Node;

const char *kPuddles = R"(
vault puddles
type float 4
type unsigned_int 4
type UMath::Vector4 16 f32 f32 f32 f32
type Attrib::RefSpec 12
class simsurface
field STICK float
collection simsurface default
collection simsurface null
collection simsurface unknown
collection simsurface road
collection simsurface wet
collection simsurface oil
class dynamicsurface layout 80
field RadiusCurve UMath::Vector4 layout 0
field ColourCurve UMath::Vector4 layout 16
field simsurface Attrib::RefSpec layout 32
field Texture unsigned_int layout 44
field RadiusStart float layout 48
field RadiusEnd float layout 52
field MinLife float layout 56
field MaxLife float layout 60
field ColourStart unsigned_int layout 64
field ColourEnd unsigned_int layout 68
collection dynamicsurface wet
simsurface simsurface wet
RadiusStart 1
RadiusEnd 1
MinLife 5
MaxLife 5
collection dynamicsurface oil
simsurface simsurface oil
RadiusStart 1
RadiusEnd 1
MinLife 8
MaxLife 8
collection dynamicsurface ranged
simsurface simsurface wet
RadiusStart 1
RadiusEnd 1
MinLife 1
MaxLife 9
collection dynamicsurface grow
RadiusCurve 0 0.33333334 0.6666667 1
ColourCurve 0 0.33333334 0.6666667 1
simsurface simsurface wet
RadiusStart 0
RadiusEnd 2
MinLife 10
MaxLife 10
ColourStart 0x10FF2080
ColourEnd 0x31005180
collection dynamicsurface dry
RadiusStart 1
RadiusEnd 1
MinLife 5
MaxLife 5
)";

const UMath::Vector3 kUp(0.0f, 1.0f, 0.0f);

class Puddles : public ::testing::Test {
protected:
    void SetUp() override {
        mVault = Load(kPuddles, mGC);
        ASSERT_TRUE(mVault.mOk);
        SimSurface::InitSystem();
        DynamicSurface::Init();
    }
    void TearDown() override {
        DynamicSurface::Reset();
        ForgetSurfaces();
        Unload(mVault);
    }
    static Attrib::Gen::dynamicsurface Patch(const char *name) {
        return Attrib::Gen::dynamicsurface(Attrib::StringToKey(name));
    }
    static const Attrib::Collection *Surface(const char *name) {
        return Attrib::FindCollection(SimSurface::ClassKey(), Attrib::StringToKey(name));
    }
    static std::vector<const Node *> Live() {
        std::vector<const Node *> r;
        const DynamicSurface::Internal::Nodes &nodes = DynamicSurface::GetList();
        for (const Node *n = nodes.GetHead(); n != nodes.EndOfList(); n = n->GetNext())
            r.push_back(n);
        return r;
    }
    // The surface a tyre at the point reports, or null where no patch lies
    // (the tyre's own surface then stays).
    static const Attrib::Collection *At(float x, float y, float z) {
        SimSurface s(Surface("road"));
        if (DynamicSurface::Query(UMath::Vector3(x, y, z), s))
            return s.GetConstCollection();
        EXPECT_EQ(s.GetConstCollection(), Surface("road"));
        return nullptr;
    }
    CountingGC mGC;
    LoadedVault mVault;
};

TEST_F(Puddles, ASixtyFifthTakesThePlaceOfTheFirstMade) {
    const Attrib::Gen::dynamicsurface wet = Patch("wet");
    for (int i = 0; i < 65; ++i)
        DynamicSurface::Create(UMath::Vector3(static_cast<float>(i) * 10.0f, 0, 0), kUp, wet);
    const std::vector<const Node *> live = Live();
    ASSERT_EQ(live.size(), 64u);
    EXPECT_EQ(live.front()->mLHPosition.x, 10.0f);
    EXPECT_EQ(live.back()->mLHPosition.x, 640.0f);
    EXPECT_EQ(DynamicSurface::GetLeftSorted().Size(), 64);
    EXPECT_EQ(At(0, 0, 0), nullptr);
    EXPECT_EQ(At(10, 0, 0), Surface("wet"));
    // Attributes without a collection make none, but the room is made all the same.
    DynamicSurface::Create(UMath::Vector3(700, 0, 0), kUp, Attrib::Gen::dynamicsurface(nullptr));
    EXPECT_EQ(DynamicSurface::Count(), 63u);
    EXPECT_EQ(Live().front()->mLHPosition.x, 20.0f);
}

TEST_F(Puddles, AfterAnUpdateTheLeastLifeGivesWay) {
    const Attrib::Gen::dynamicsurface ranged = Patch("ranged");
    for (int i = 0; i < 64; ++i)
        DynamicSurface::Create(UMath::Vector3(static_cast<float>(i) * 10.0f, 0, 0), kUp, ranged);
    DynamicSurface::Update(0.0f);
    std::vector<const Node *> live = Live();
    ASSERT_EQ(live.size(), 64u);
    const Node *least = live.front();
    for (std::size_t i = 1; i < live.size(); ++i)
        ASSERT_LE(live[i - 1]->mLife, live[i]->mLife) << i;
    const float leastX = least->mLHPosition.x;
    DynamicSurface::Create(UMath::Vector3(1000, 0, 0), kUp, ranged);
    live = Live();
    ASSERT_EQ(live.size(), 64u);
    for (const Node *n : live)
        EXPECT_NE(n->mLHPosition.x, leastX);
    EXPECT_EQ(At(leastX, 0, 0), nullptr);
}

TEST_F(Puddles, AFiveSecondPatchIsGoneByTheFifthSecond) {
    DynamicSurface::Create(UMath::Vector3(0, 0, 0), kUp, Patch("wet"));
    for (int update = 1; update <= 4; ++update) {
        DynamicSurface::Update(1.0f);
        ASSERT_EQ(DynamicSurface::Count(), 1u) << update;
        EXPECT_EQ(Live().front()->mLife, 5.0f - static_cast<float>(update));
    }
    DynamicSurface::Update(1.0f);
    EXPECT_EQ(DynamicSurface::Count(), 0u);
    EXPECT_EQ(DynamicSurface::GetTopSorted().Size(), 0);
    EXPECT_EQ(At(0, 0, 0), nullptr);
}

// Centre (2, 1, 3), radius 1: the band (0.5, 3.5) is open at both ends, the
// circle is open, and the bounding square alone is not enough.
TEST_F(Puddles, ACoveredPointLiesInTheOpenBandAndCircle) {
    DynamicSurface::Create(UMath::Vector3(2, 1, 3), kUp, Patch("wet"));
    const struct {
        float x, y, z;
        bool covered;
    } cases[] = {
        {2, 1, 3, true},        {2, 0.5f, 3, false},   {2, 0.51f, 3, true}, {2, 3.5f, 3, false},
        {2, 3.49f, 3, true},    {3, 1, 3, false},      {2, 1, 2, false},    {2.99f, 1, 3, true},
        {2.8f, 1, 3.8f, false}, {2.6f, 1, 3.6f, true}, {0.5f, 1, 3, false}, {2, 1, 4.5f, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(At(c.x, c.y, c.z), c.covered ? Surface("wet") : nullptr) << c.x << " " << c.y << " " << c.z;
}

TEST_F(Puddles, AGrowingPatchCoversMoreAndChangesColour) {
    DynamicSurface::Create(UMath::Vector3(0, 0, 0), kUp, Patch("grow"));
    const Node &n = *Live().front();
    EXPECT_EQ(n.mFlags, Node::F_SCALE | Node::F_COLOUR | Node::F_SIM);
    EXPECT_EQ(n.mRadius, 0.0f);
    EXPECT_EQ(n.mColour, 0x10FF2080u);
    EXPECT_EQ(n.mMaxRadius, 2.0f);
    EXPECT_EQ(At(0.5f, 0, 0), nullptr);
    DynamicSurface::Update(5.0f); // halfway: the easing is a straight line here
    EXPECT_NEAR(n.mRadius, 1.0f, 1e-5f);
    EXPECT_EQ(At(0.5f, 0, 0), Surface("wet"));
    EXPECT_EQ(At(1.5f, 0, 0), nullptr);
    // Each channel halfway, truncated: 0x10->0x31 = 0x20, 0xFF->0x00 = 0x7F, 0x20->0x51 = 0x38.
    EXPECT_EQ(n.mColour, 0x207F3880u);
    DynamicSurface::Update(4.0f);
    EXPECT_EQ(At(1.5f, 0, 0), Surface("wet"));
}

TEST_F(Puddles, OverlappingPatchesAnswerTheLaterAndDryOnesNothing) {
    DynamicSurface::Create(UMath::Vector3(0.5f, 0, 0), kUp, Patch("oil"));
    DynamicSurface::Create(UMath::Vector3(0, 0, 0), kUp, Patch("wet"));
    DynamicSurface::Create(UMath::Vector3(-0.5f, 0, 0), kUp, Patch("dry"));
    EXPECT_EQ(At(0.2f, 0, 0), Surface("wet"));
    EXPECT_EQ(At(1.2f, 0, 0), Surface("oil"));
    EXPECT_EQ(At(-1.3f, 0, 0), nullptr); // only the dry one lies there
    EXPECT_EQ(DynamicSurface::GetRightSorted().Size(), 2);
    // Least life first: the oil patch (8 s) now comes after the wet one (5 s).
    DynamicSurface::Update(0.5f);
    EXPECT_EQ(At(0.2f, 0, 0), Surface("oil"));
    for (const Node *n : Live())
        EXPECT_EQ(n->mGridCount, 0);
}

TEST_F(Puddles, ResetEmptiesEveryList) {
    for (int i = 0; i < 10; ++i)
        DynamicSurface::Create(UMath::Vector3(static_cast<float>(i), 0, static_cast<float>(-i)), kUp,
                               Patch(i % 3 ? "wet" : "dry"));
    ASSERT_EQ(DynamicSurface::GetLeftSorted().Size(), 6);
    DynamicSurface::Reset();
    EXPECT_EQ(DynamicSurface::Count(), 0u);
    EXPECT_TRUE(DynamicSurface::GetList().IsEmpty());
    EXPECT_EQ(DynamicSurface::GetLeftSorted().Size(), 0);
    EXPECT_EQ(DynamicSurface::GetRightSorted().Size(), 0);
    EXPECT_EQ(DynamicSurface::GetBottomSorted().Size(), 0);
    EXPECT_EQ(DynamicSurface::GetTopSorted().Size(), 0);
    EXPECT_EQ(At(1, 0, -1), nullptr);
}

TEST_F(Puddles, TheEdgeListsStaySortedAsPatchesComeAndGo) {
    const float xs[] = {5, -3, 8, 5, 0, -7, 2};
    for (float x : xs)
        DynamicSurface::Create(UMath::Vector3(x, 0, -x), kUp, Patch("wet"));
    DynamicSurface::Reset();
    for (float x : xs)
        DynamicSurface::Create(UMath::Vector3(x, 0, -x), kUp, Patch("wet"));
    const auto &left = DynamicSurface::GetLeftSorted();
    const auto &right = DynamicSurface::GetRightSorted();
    ASSERT_EQ(left.Size(), 7);
    for (int i = 1; i < left.Size(); ++i) {
        EXPECT_LE(left[i - 1].Key, left[i].Key);
        EXPECT_GE(right[i - 1].Key, right[i].Key);
    }
    // Equal keys keep the order they came in.
    EXPECT_EQ(left[4].Key, 4.0f);
    EXPECT_EQ(left[5].Key, 4.0f);
    EXPECT_EQ(left[4].Ref, Live()[0]);
    EXPECT_EQ(left[5].Ref, Live()[3]);
}

// Patches come, age, grow and give way in any order; every query answers
// what a walk over the live patches finds: the last one whose circle holds
// the point within the height band.
TEST_F(Puddles, QueriesAfterChurnAnswerWhatAWalkOfTheLivePatchesFinds) {
    const char *kinds[] = {"wet", "oil", "ranged", "grow", "dry"};
    uint32_t seed = 7;
    auto next = [&seed](float span) {
        seed = seed * 1664525u + 1013904223u;
        return (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f) * span;
    };
    int checked = 0, covered = 0;
    for (int round = 0; round < 40; ++round) {
        for (int i = 0; i < 9; ++i)
            DynamicSurface::Create(UMath::Vector3(next(16.0f), next(1.0f), next(16.0f)), kUp,
                                   Patch(kinds[(seed >> 4) % 5]));
        DynamicSurface::Update(0.7f);
        const std::vector<const Node *> live = Live();
        for (int q = 0; q < 50; ++q) {
            const UMath::Vector3 p(next(18.0f), next(2.0f), next(18.0f));
            const Node *expected = nullptr;
            for (const Node *n : live) {
                const float dx = p.x - n->mLHPosition.x, dz = p.z - n->mLHPosition.z;
                if (n->simsurface().GetCollectionKey() != 0 && p.y > n->mLHPosition.y - 0.5f &&
                    p.y < n->mLHPosition.y + 2.5f && dx * dx + dz * dz < n->mRadius * n->mRadius)
                    expected = n;
            }
            const Attrib::Collection *want = expected ? expected->simsurface().GetCollection() : nullptr;
            ASSERT_EQ(At(p.x, p.y, p.z), want) << "round " << round << " query " << q;
            ++checked;
            covered += expected ? 1 : 0;
        }
    }
    EXPECT_EQ(checked, 2000);
    EXPECT_GT(covered, 100) << "the points must land on patches often enough to mean something";
}

// The orientation is a unit quaternion whatever the ground: level ground
// only spins the patch about the renderer's up axis, and ground facing
// straight down turns it over rather than collapsing it.
TEST_F(Puddles, EveryPatchGetsAUnitOrientation) {
    const UMath::Vector3 normals[] = {{0, 1, 0}, {0, -1, 0}, {0.6f, 0.8f, 0}, {0, 0, 1}};
    for (const UMath::Vector3 &normal : normals) {
        DynamicSurface::Create(UMath::Vector3(0, 0, 0), normal, Patch("wet"));
        const UMath::Vector4 q = Live().back()->mRHOrientation;
        // The spin's sine and cosine are the vector unit's, good to a few parts in 10000.
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 2e-3f) << normal.y;
    }
    const UMath::Vector4 level = Live()[0]->mRHOrientation;
    EXPECT_EQ(level.x, 0.0f);
    EXPECT_EQ(level.y, 0.0f);
    // Upside down: a half turn, so the patch's up axis points down the renderer's z.
    const UMath::Vector4 q = Live()[1]->mRHOrientation;
    UMath::Vector3 up;
    UMath::Rotate(UMath::Vector3(0, 0, 1), q, up);
    EXPECT_NEAR(up.z, -1.0f, 2e-3f);
}

} // namespace
