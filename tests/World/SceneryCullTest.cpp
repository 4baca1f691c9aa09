// Scenery culling for a view: pixel sizes and the detail they allow, the
// per-view exclusion of instance kinds, the preculler, and the limit of
// twelve views a frame.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Camera/Camera.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/eViewPlat.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/View.hpp"
#include "World/Scenery.hpp"
#include "World/WorldRender.hpp"
#include "Support/ArenaChunk.hpp"
#include "tools/lib/SceneryWriter.hpp"

namespace {

TEST(SceneryCull, PixelSizeFromRadiusDistanceAndH) {
    SceneryCullInfo info{};
    info.Direction = bVector3(1, 0, 0);
    info.H = 500.0f;
    SceneryInstance in{};
    struct Case {
        float x, radius;
        int size;
    } cases[] = {{600.0f, 4.0f, static_cast<int>(10.0f * 500.0f / 590.0f)},
                 {-11.0f, 4.0f, 0},  // behind by more than the padded radius
                 {-9.0f, 4.0f, 500}, // close: H
                 {15.0f, 4.0f, 500}};
    for (const Case &c : cases) {
        in.Position[0] = c.x;
        EXPECT_EQ(ScenerySizeInPixels(info, in, c.radius), c.size) << c.x;
    }
    in.Position[0] = 600.0f;
    EXPECT_LT(ScenerySizeInPixels(info, in, 4.0f), far_clip_size_MAIN)
        << "below the player view's smallest size";
}

// Puts four small posts in a row before one camera shared by three views, so that what a view
// keeps depends on instance flags and preculling and not on position. The views are global
// objects, so their changed state is saved first and put back in TearDown.
struct ViewCull : ::testing::Test {
    void SetUp() override {
        eAllocateFrameMallocBuffers(256 * 1024, 0);
        for (int id : {EVIEW_PLAYER1, EVIEW_PLAYER1_RVM, EVIEW_PLAYER1_REFLECTION}) {
            View *v = View::GetView(id);
            // PlatInfo is copied by value, since the matrix pointer inside it is overwritten
            // below. A saved pointer would only lead back to the changed data.
            saved.push_back({v, v->pCamera, v->H, *v->PlatInfo});
            v->pCamera = &camera;
            // A large H keeps the pixel sizes of posts with a radius of only 0.1 high.
            v->H = 4000.0f;
            // Clip tests against the identity: the unit cube is the view.
            v->PlatInfo->WorldClipGBMatrix = nullptr;
        }
        // The posts stand at x = 0, 0.1, 0.2 and 0.3, so all are ahead of the camera and inside
        // the unit cube.
        camera.GetCurrentKey().Position = bVector3(-0.9f, 0, 0);
        camera.GetCurrentKey().Direction = bVector3(1, 0, 0);
        ScenerySectionSource s;
        SceneryInfoSource post;
        post.Name = "post";
        post.Models[0] = post.Models[2] = post.Models[3] = bStringHash("POST");
        post.Radius = 0.1f;
        s.Infos = {post};
        // Flags by instance number: 0 is plain, 1 has the mirror's bit, 2 the reflection's, and 3
        // is hidden in player views.
        const uint32_t kinds[] = {0, 0x40, 0x80, 0x2};
        for (int i = 0; i < 4; ++i) {
            SceneryInstanceSource in;
            in.Position[0] = 0.1f * i;
            in.HalfSize[0] = in.HalfSize[1] = in.HalfSize[2] = 0.05f;
            in.Flags = kinds[i];
            // Only instance 0 refers to the section's single preculler; -1 means none, so the
            // other three can't be hidden by it.
            in.Preculler = i == 0 ? 0 : -1;
            s.Instances.push_back(in);
        }
        // 512 bytes hold 4096 bits, one for each cell of a 64 x 64 grid. All clear, they hide
        // nothing until a test sets one.
        s.Precullers.push_back(std::vector<uint8_t>(512, 0));
        ChunkWriter w;
        WriteScenerySection(w, s);
        loaded = std::make_unique<ArenaChunk>(w.Bytes());
        chunk = loaded->Chunk();
        ASSERT_EQ(LoaderScenery(chunk), 1);
        ASSERT_EQ(NumScenerySections, 1);
    }
    void TearDown() override {
        // The section is unloaded while the ArenaChunk behind it still exists, as that is
        // destroyed only with the fixture.
        UnloaderScenery(chunk);
        for (auto &s : saved) {
            s.view->pCamera = s.camera;
            s.view->H = s.h;
            *s.view->PlatInfo = s.info;
        }
        eFreeFrameMallocBuffers();
    }
    // The instances a view keeps, by number.
    std::vector<int> Culled(int view_id) {
        // Each call uses a new cull info with a single view, so its results are in entry 0. Init
        // must come first, and the view must be set up before DoCulling.
        GrandSceneryCullInfo cull;
        cull.Init();
        cull.SetupSceneryCullInfo(View::GetView(view_id), 0);
        cull.DoCulling();
        std::vector<int> out;
        // Subtracting the section's first instance turns a draw entry's pointer into the
        // instance's number. The entries run from pFirstDrawInfo up to, but not including,
        // pCurrentDrawInfo.
        const SceneryInstance *first = FindSceneryInstance(101, 0);
        for (const SceneryDrawInfo *d = cull.SceneryCullInfos[0].pFirstDrawInfo;
             d < cull.SceneryCullInfos[0].pCurrentDrawInfo; ++d)
            out.push_back(static_cast<int>(d->SceneryInst - first));
        return out;
    }
    struct Saved {
        View *view;
        Camera *camera;
        float h;
        eViewPlatInfo info;
    };
    std::vector<Saved> saved;
    Camera camera;
    std::unique_ptr<ArenaChunk> loaded;
    bChunk *chunk = nullptr;
};

// Instance 3 must be missing from all three lists, and instance 0, which has no flag, from the
// mirror and the reflection.
TEST_F(ViewCull, EachViewKeepsItsKindsOfInstance) {
    EXPECT_EQ(Culled(EVIEW_PLAYER1), (std::vector<int>{0, 1, 2})) << "not the one hidden in player views";
    EXPECT_EQ(Culled(EVIEW_PLAYER1_RVM), (std::vector<int>{1})) << "the mirror draws only 0x40";
    EXPECT_EQ(Culled(EVIEW_PLAYER1_REFLECTION), (std::vector<int>{2})) << "reflections draw only 0x80";
}

TEST_F(ViewCull, ThePrecullerHidesWhatItsCellCannotSee) {
    ScenerySectionHeader *h = GetScenerySectionHeader(101);
    ASSERT_NE(h, nullptr);
    // The camera's cell is cell 0 of the 64 x 64 grid.
    h->PrecullerInfoTable.get()[0].VisibilityBits[0] = 1;
    // Bit 0 of byte 0 stands for cell 0, and a set bit hides: instance 0 goes, while 1 and 2 stay
    // because they have no preculler.
    EXPECT_EQ(Culled(EVIEW_PLAYER1), (std::vector<int>{1, 2}));
    PrecullerMode = PRECULLER_MODE_OFF;
    EXPECT_EQ(Culled(EVIEW_PLAYER1), (std::vector<int>{0, 1, 2}));
    // Preculling is on again before the next step, so instance 0 can come back only through the
    // booboo bit. This also leaves the global mode on for later tests.
    PrecullerMode = PRECULLER_MODE_ON;
    const int cell = PrecullerBooBooManager::GetSectionNumber(camera.GetCurrentKey().Position);
    *gPrecullerBooBooManager.GetByte(cell) |= PrecullerBooBooManager::GetBit(cell);
    EXPECT_EQ(Culled(EVIEW_PLAYER1), (std::vector<int>{0, 1, 2})) << "preculling off in a booboo cell";
    // The manager is global, so the bit set above would otherwise stay for later tests.
    gPrecullerBooBooManager.Reset();
}

TEST(SceneryCull, AThirteenthViewIsRefused) {
    GrandSceneryCullInfo cull;
    cull.Init();
    // Only the setup calls are needed, as the limit applies when a view is added. Views 1 to 12
    // fill the table and the 13th call prints the refusal.
    const std::string gPrinted = CaughtPrints([&] {
        for (int id = 1; id <= 13; ++id)
            cull.SetupSceneryCullInfo(View::GetView(id), 0);
    });
    EXPECT_EQ(cull.NumCullInfos, GrandSceneryCullInfo::kMaxCullInfos);
    EXPECT_NE(gPrinted.find("view 13 refused"), std::string::npos) << gPrinted;
    // The mask asks for both bits of 0x1080 and leaves other bits open, whereas the environment
    // map view must exclude nothing at all.
    EXPECT_EQ(cull.GetExcludeFlags(View::GetView(EVIEW_PLAYER1_REFLECTION)) & 0x1080, 0x1080);
    EXPECT_EQ(cull.GetExcludeFlags(View::GetView(EVIEW_ENVMAP0F)), 0);
}

} // namespace
