// Light streaks on a straight path: the strips of a ribbon, head and tail
// over scripted updates in each state, the ribbon's vertices against
// positions, widths and colours worked out here, and a path of no length.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AttribSys/VaultFixture.hpp"
#include "Camera/Camera.hpp"
#include "Generated/AttribSys/lightstreak.hpp"
#include "Lumivex/eImmediateE.hpp"
#include "Lumivex/eView.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "Render/AcidEmitter.hpp"
#include "Render/LightStreak.hpp"
#include "Support/SplineChunks.hpp"

namespace {

// Builds a light streak from a text vault and a spline written in memory, steps it or sets its
// pose, and compares its state and vertices with values the tests work out themselves. Vault
// writes the attribute text; Open loads it, then makes the path, the emitter data and last the
// streak, whose constructor takes the other parts. Close takes everything down with the streak
// first. A test that needs several streaks calls Close before the next Open, and TearDown calls
// Close once more at the end.
std::string Vault(int vertices, float speed, float length) {
    return "vault streaks\ntype int 4\ntype float 4\ntype Attrib::RefSpec 12\n"
           "type LightStreakSplineRecord 8 u32 i32\nclass lightstreak\nfield AcidEffect Attrib::RefSpec\n"
           "field Path LightStreakSplineRecord\nfield VerticesPerStreak int\nfield Speed float\n"
           "field Length float\nfield FinishUpTime float\ncollection lightstreak streak\nVerticesPerStreak " +
           std::to_string(vertices) + "\nSpeed " + std::to_string(speed) + "\nLength " +
           std::to_string(length) + "\n";
}

class Streaks : public ::testing::Test {
protected:
    // An ASSERT that fails in here returns from Open alone, so the calling test goes on with
    // mStreak still empty. Open releases nothing from an earlier call; Close has to run in
    // between.
    void Open(int vertices, float speed, float length, std::vector<bVector4> points = {}) {
        mVault = Load(Vault(vertices, speed, length), mGC);
        ASSERT_TRUE(mVault.mOk);
        // The default path is eleven points one unit apart on the x axis, so spline parameter p
        // lies at x = p, which the vertex test relies on.
        if (points.empty())
            for (int i = 0; i <= 10; ++i)
                points.push_back(bVector4(static_cast<float>(i), 0.0f, 0.0f, 0.0f));
        SplineDesc d;
        d.hash = LightStreakSpline_GATE_OVERCLIFF_01;
        d.end = QUICKSPLINE_LINE;
        // One parameter unit for each segment: eleven points give 10.
        d.maxParam = static_cast<float>(points.size() - 1);
        d.points = points;
        const std::vector<uint8_t> bytes = WriteSplines({d});
        // The block stays allocated until Close, which hands the same address to the unloader
        // before it is freed.
        mFile = bMalloc(static_cast<int>(bytes.size()), bMemoryAlignmentFlags(64));
        std::memcpy(mFile, bytes.data(), bytes.size());
        ASSERT_EQ(LoaderQuickSpline(static_cast<bChunk *>(mFile)), 1);
        // The path is found by its hash rather than by its place in the list, as the list is
        // global.
        for (bPNode *n = LoadedSplineList.GetHead(); n != LoadedSplineList.EndOfList(); n = n->GetNext())
            if (static_cast<QuickSpline *>(n->GetObject())->nHash == d.hash)
                mPath = static_cast<QuickSpline *>(n->GetObject());
        ASSERT_NE(mPath, nullptr);
        mPath->FixupEndpoints();
        // Constant curves: colour (1, 0.5, 0.25, 1), width 2.
        mData = std::make_unique<EmitterDataAttribWrapper>(nullptr);
        mData->mColourBasis.v3 = bVector4(1.0f, 0.5f, 0.25f, 1.0f);
        // Width 2 makes the half width 1, so in the vertex test the unit vector across the ribbon
        // is itself the offset of each vertex.
        mData->mSizeBasis = bVector4(0.0f, 0.0f, 0.0f, 2.0f);
        // The key must be made from the collection name that Vault writes.
        const Attrib::Gen::lightstreak a(Attrib::StringToKey("streak"));
        ASSERT_NE(a.GetConstCollection(), nullptr);
        mStreak = std::make_unique<LightStreak>(a, mPath, mData.get(), nullptr);
    }
    // The streak goes before the path it was built on is unloaded. Clearing the members afterwards
    // leaves nothing for a second call to release, which matters because TearDown calls Close
    // again after tests that have already done so.
    void Close() {
        mStreak.reset();
        if (mFile) {
            UnloaderQuickSpline(static_cast<bChunk *>(mFile));
            bFree(mFile);
        }
        if (mVault.mVault)
            Unload(mVault);
        mFile = nullptr;
        mVault = LoadedVault{};
        mPath = nullptr;
    }
    void TearDown() override { Close(); }
    // Members are destroyed in reverse order, so mGC outlives the vault loaded with it, and
    // mStreak goes before the mData whose pointer it was given.
    CountingGC mGC;
    LoadedVault mVault;
    void *mFile = nullptr;
    QuickSpline *mPath = nullptr;
    std::unique_ptr<EmitterDataAttribWrapper> mData;
    std::unique_ptr<LightStreak> mStreak;
};

TEST(LightStreakSplines, TheTableOfPathHashes) {
    EXPECT_EQ(LightStreakSpline_GATE_CAR_SELECT_01, 2281174836u);
    EXPECT_EQ(LightStreakSpline_GATE_MAIN_MENU_06, 4226372957u);
    EXPECT_EQ(LightStreakSpline_GATE_OVERCLIFF_02, 984509888u);
    EXPECT_EQ(LightStreakSpline_GATE_STATISTICS_02, 4179604075u);
    EXPECT_EQ(LightStreakCycling_FREEZE, 2);
}

TEST_F(Streaks, StripsOfTheRibbon) {
    // No strip here exceeds 96 vertices, and vertices come in pairs. 97 needs a second strip and
    // both then hold 96, 31 is cut to 30 because half a pair is of no use, and 3 leaves a single
    // pair, which spans no area, so there is no strip.
    const struct {
        int Vertices, Strips, PerStrip;
    } cases[] = {{200, 3, 96}, {31, 1, 30}, {96, 1, 96}, {97, 2, 96}, {4, 1, 4}, {3, 0, 0}};
    for (const auto &c : cases) {
        Open(c.Vertices, 10.0f, 0.5f);
        // Starts at -1 so that the 0 expected for three vertices must have been written by
        // NumStrips.
        int per = -1;
        EXPECT_EQ(mStreak->NumStrips(&per), c.Strips) << c.Vertices;
        EXPECT_EQ(per, c.PerStrip) << c.Vertices;
        Close();
    }
}

// Grows from the start until the head reaches the end, then the tail runs
// after it; waits, and starts again.
TEST_F(Streaks, ALoopingStreakGrowsRunsOutWaitsAndRestarts) {
    Open(32, 10.0f, 0.5f);
    const float speed = mStreak->ReadAttribulatorSpeed();
    EXPECT_NEAR(mPath->Length, 10.0f, 0.05f);
    // The attribute is a distance per second, while head and tail move in spline parameters: 10
    // units/s x 10 parameters / length. The measured length is used because it is only near 10.
    EXPECT_NEAR(speed, 10.0f * 10.0f / mPath->Length, 1e-4f);
    // Length is a fraction of the path: 0.5 x 10 parameters = 5.
    EXPECT_NEAR(mStreak->ReadAttribulatorLength(), 5.0f, 1e-6f);
    mStreak->SetWaitTime(0.3f);
    float head = 0.0f, tail = 0.0f;
    const bVector3 offset(0.0f, 0.0f, 1.0f);
    // A step moves an end by about 2.5, so each end needs four or five steps and twelve are enough
    // for both.
    for (int step = 0; step < 12; ++step) {
        mStreak->Update(0.25f, offset);
        SCOPED_TRACE(step);
        if (head < 10.0f) {
            head = std::min(head + 0.25f * speed, 10.0f);
            // The tail sets off in the very step in which the head arrives, and by a full step,
            // not by what the head had left over.
            if (head >= 10.0f)
                tail = std::min(tail + 0.25f * speed, 10.0f);
        } else {
            tail = std::min(tail + 0.25f * speed, 10.0f);
        }
        EXPECT_NEAR(mStreak->m_PosOnSplineHead, head, 1e-4f);
        EXPECT_NEAR(mStreak->m_PosOnSplineTail, tail, 1e-4f);
        if (tail >= 10.0f)
            break;
    }
    EXPECT_EQ(mStreak->m_State, LightStreak::State_WAITING_TO_LOOP);
    exVertexData v[96];
    EXPECT_EQ(mStreak->MakeStrip(nullptr, 0, v), 0); // waiting: nothing drawn
    mStreak->Update(0.2f, offset);
    EXPECT_EQ(mStreak->m_State, LightStreak::State_WAITING_TO_LOOP);
    // 0.2 s is short of the wait of 0.3 s, 0.4 s is past it. The surplus 0.1 s is not spent on
    // moving: both ends restart at exactly 0.
    mStreak->Update(0.2f, offset);
    EXPECT_EQ(mStreak->m_State, LightStreak::State_LOOP);
    EXPECT_EQ(mStreak->m_PosOnSplineHead, 0.0f);
    EXPECT_EQ(mStreak->m_PosOnSplineTail, 0.0f);
}

TEST_F(Streaks, AFrozenStreakStopsAtItsFreezePoint) {
    Open(32, 10.0f, 0.2f);
    mStreak->Freeze();
    // The freeze point is a fraction of the path, so 0.5 stops the head at parameter 5. Twenty
    // steps of about 1 would otherwise carry it far past. The tail rests one length behind: 5 -
    // 0.2 x 10 = 3.
    mStreak->SetFreezePoint(0.5f);
    for (int i = 0; i < 20; ++i)
        mStreak->Update(0.1f, bVector3(0.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(mStreak->m_PosOnSplineHead, 5.0f);
    EXPECT_NEAR(mStreak->m_PosOnSplineTail, 3.0f, 1e-5f);
}

TEST_F(Streaks, AFinishingStreakFadesAndDies) {
    Open(32, 1.0f, 0.5f);
    // The argument acts as a fade rate per second: 0.5 x 0.125 s = 1/16 a step. These are exact
    // binary fractions, so sixteen steps land on exactly 0, which does not yet count as finished.
    mStreak->FinishUp(0.5f);
    int steps = 0;
    while (!mStreak->IsFinished() && steps < 100) {
        mStreak->Update(0.125f, bVector3(0.0f, 0.0f, 0.0f));
        ++steps;
    }
    // 1 - n / 16 reaches 0 at 2 s and falls below it one step later.
    EXPECT_EQ(steps, 17);
    exVertexData v[96];
    EXPECT_EQ(mStreak->MakeStrip(nullptr, 0, v), 0);
}

TEST_F(Streaks, LengthIsClampedAndANegativeOneDrawsNothing) {
    Open(32, 10.0f, 1.5f);
    // 1.5 path lengths are cut to the whole path, parameter 10.
    EXPECT_NEAR(mStreak->ReadAttribulatorLength(), 10.0f, 1e-6f);
    Close();
    Open(32, 10.0f, -0.5f);
    exVertexData v[96];
    mStreak->Update(0.1f, bVector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(mStreak->MakeStrip(nullptr, 0, v), 0);
}

// The ribbon faces the camera: each pair straddles the path by half the
// width along (to camera) x (along the path).
TEST_F(Streaks, TheRibbonsVerticesFaceTheCamera) {
    Open(200, 10.0f, 0.5f);
    // The pose is written straight into the streak with no Update, so the expected vertices depend
    // on nothing but these values, the offset and the camera.
    mStreak->m_PosOnSplineHead = 8.0f;
    mStreak->m_PosOnSplineTail = 2.0f;
    mStreak->m_AlphaScale = 0.5f;
    Camera camera;
    camera.GetCurrentKey().Position = bVector3(5.0f, -10.0f, 10.0f);
    eView view;
    view.pCamera = &camera;
    const bVector3 offset(0.0f, 0.0f, 1.0f);
    mStreak->m_PositionOffset = offset;
    // Channels are scaled by 127 and cut to whole numbers, with alpha in the top byte, then blue,
    // green and red: alpha 1 x 0.5 gives 63, blue 0.25 gives 31, green 0.5 gives 63, red 1 gives
    // 127. AlphaScale touches alpha only.
    const uint32_t colour = 63u << 24 | 31u << 16 | 63u << 8 | 127u;
    const int strips = 3, pairs = 48;
    const float step = 1.0f / static_cast<float>(strips * pairs - 1), span = 6.0f;
    for (int s = 0; s < strips; ++s) {
        exVertexData v[96];
        ASSERT_EQ(mStreak->MakeStrip(&view, s, v), 96);
        for (int k = 0; k < pairs; ++k) {
            // Each strip adds 47 new pairs, since it repeats its neighbour's last one: pair 47 of
            // strip 0 and pair 0 of strip 1 both get f = 47/143.
            const float f = static_cast<float>(s * (pairs - 1) + k) * step;
            // The ribbon is laid from the head back towards the tail, so p starts at 8 and falls.
            const float p = 8.0f - f * span;
            const bVector3 at(p, 0.0f, 1.0f);
            bVector3 to(at.x - 5.0f, at.y + 10.0f, at.z - 10.0f);
            const float tl = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
            to = bVector3(to.x / tl, to.y / tl, to.z / tl);
            // to x (1, 0, 0), normalised
            bVector3 up(0.0f, to.z, -to.y);
            const float ul = std::sqrt(up.y * up.y + up.z * up.z);
            up = bVector3(0.0f, up.y / ul, up.z / ul);
            for (int side = 0; side < 2; ++side) {
                const exVertexData &x = v[2 * k + side];
                const float sign = side ? 1.0f : -1.0f;
                SCOPED_TRACE(std::to_string(s) + "/" + std::to_string(k) + "/" + std::to_string(side));
                EXPECT_NEAR(x.position[0], at.x, 1e-3f);
                EXPECT_NEAR(x.position[1], at.y + sign * up.y, 1e-3f);
                EXPECT_NEAR(x.position[2], at.z + sign * up.z, 1e-3f);
                EXPECT_EQ(x.colour, colour);
                EXPECT_EQ(x.uv[0], 0.0f);
                EXPECT_EQ(x.uv[1], static_cast<float>(side));
            }
        }
    }
    // Each strip begins with the pair the one before it ended with.
    exVertexData a[96], b[96];
    // Vertex 94 is the first of the last pair, 2 x 47.
    mStreak->MakeStrip(&view, 0, a);
    mStreak->MakeStrip(&view, 1, b);
    EXPECT_EQ(a[94].position[0], b[0].position[0]);
}

// All points in one place: no length to move along, nothing drawn.
TEST_F(Streaks, APathOfNoLengthIsNotDrawn) {
    Open(32, 10.0f, 0.5f, std::vector<bVector4>(5, bVector4(3.0f, 3.0f, 0.0f, 0.0f)));
    // Converting speed to parameters divides by the path's length, so a length of 0 must give
    // speed 0 rather than infinity or NaN.
    EXPECT_EQ(mStreak->ReadAttribulatorSpeed(), 0.0f);
    mStreak->Update(0.5f, bVector3(0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(std::isnan(mStreak->m_PosOnSplineHead));
    exVertexData v[96];
    EXPECT_EQ(mStreak->MakeStrip(nullptr, 0, v), 0);
}

TEST_F(Streaks, TheManagersList) {
    Open(32, 10.0f, 0.5f);
    LightStreakManager m;
    EXPECT_TRUE(m.Empty());
    m.Submit(mStreak.get());
    // A null streak is dropped without being counted.
    m.Submit(nullptr);
    EXPECT_EQ(m.Count(), 1);
    m.Clear();
    EXPECT_TRUE(m.Empty());
    EXPECT_TRUE(gLightStreakManager.Empty()); // nothing in the game makes streaks
}

} // namespace
