// Flares at the position markers of scenery models: placed through the
// instance, typed and aimed by the markers' parameters, given back beyond
// the view's range, and only for the views that draw scenery flares.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "Camera/Camera.hpp"
#include "Lumivex/RenderDataSupport.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/Flares.hpp"
#include "Render/View.hpp"
#include "World/Scenery.hpp"
#include "World/WorldRender.hpp"
#include "Support/ArenaChunk.hpp"
#include "tools/lib/SceneryWriter.hpp"

namespace {

using namespace RenderData;

// Builds a marker with no rotation, its position in the matrix's fourth row. Tests pass either an
// integer or a float parameter and leave the other at 0.
PositionMarkerSource Marker(const char *name, float x, float y, float z, int ip, float fp) {
    PositionMarkerSource m;
    m.NameHash = bStringHash(name);
    m.iParam0 = ip;
    m.fParam0 = fp;
    m.Matrix =
        bMatrix4{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0), bVector4(x, y, z, 1)};
    return m;
}

// Holds one model with three markers and one turned instance of it, for calling AddSceneryFlare
// directly. The flare pool, its checksum and the player view are global, so SetUp resets or saves
// them.
struct SceneryFlares : ::testing::Test {
    void SetUp() override {
        StartRenderer();
        SolidListSource list;
        SolidSource s = Solid("FLARED_POST", {});
        s.Markers = {Marker("LAMP", 0, 0, 4, 6, 0), Marker("ARROW", 1, 0, 1, 3, 0),
                     Marker("SUN", 0, 1, 0, 0, 2.0f)};
        list.Solids.push_back(s);
        bundle = std::make_unique<Bundle>(SolidBytes(list));
        // The pack must be loaded before the model's Init, which finds the solid by its name hash.
        ASSERT_TRUE(bundle->Load());
        model = new eModel;
        model->Init(bStringHash("FLARED_POST"));
        ASSERT_NE(model->GetSolid(), nullptr);
        std::memset(static_cast<void *>(&info), 0, sizeof(info));
        // This has to follow the memset, which would wipe the pointer. The low slot is the one
        // searched for flare markers.
        info.pModel[SCENERY_DETAIL_LOW].set(model);
        std::memset(static_cast<void *>(&instance), 0, sizeof(instance));
        // Turned a quarter about z: local x goes along world y.
        const float r0[3] = {0, 1, 0}, r1[3] = {-1, 0, 0}, r2[3] = {0, 0, 1}, p[3] = {100, 50, 0};
        // The rotations are the rows of the instance's matrix. ARROW at local (1, 0, 1) becomes r0
        // + r2 + p = (100, 51, 1), and SUN at (0, 1, 0) becomes r1 + p = (99, 50, 0).
        std::memcpy(instance.Rotation0, r0, sizeof(r0));
        std::memcpy(instance.Rotation1, r1, sizeof(r1));
        std::memcpy(instance.Rotation2, r2, sizeof(r2));
        std::memcpy(instance.Position, p, sizeof(p));
        view = View::GetView(EVIEW_PLAYER1);
        saved = view->pCamera;
        view->pCamera = &camera;
        camera.GetCurrentKey().Position = bVector3(0, 0, 0);
        std::memset(static_cast<void *>(&cull), 0, sizeof(cull));
        cull.pView = view;
        // With the pool empty, a test's flares start at index 0 and ActivePoolIndex is the number
        // it added.
        eResestLightFlarePool();
        AllFlareChecksum = 0;
    }
    void TearDown() override {
        eResestLightFlarePool();
        view->pCamera = saved;
        // The model uses a solid from the bundle, so it is deleted before the bundle goes.
        delete model;
        bundle.reset();
    }
    std::unique_ptr<Bundle> bundle;
    eModel *model = nullptr;
    SceneryInfo info{};
    SceneryInstance instance{};
    View *view = nullptr;
    Camera camera;
    Camera *saved = nullptr;
    SceneryCullInfo cull{};
};

TEST_F(SceneryFlares, MarkersBecomeTypedFlaresThroughTheInstance) {
    AddSceneryFlare(cull, info, instance);
    ASSERT_EQ(ActivePoolIndex, 3);
    // Flares lie in the pool in the order of the solid's markers.
    const eLightFlare &lamp = PoolLightFlareList[0], &arrow = PoolLightFlareList[1],
                      &sun = PoolLightFlareList[2];
    EXPECT_FLOAT_EQ(lamp.PositionX, 100.0f);
    EXPECT_FLOAT_EQ(lamp.PositionY, 50.0f);
    EXPECT_FLOAT_EQ(lamp.PositionZ, 4.0f);
    EXPECT_EQ(lamp.Type, ELF_LAMPPOST) << "integer parameter 6";
    EXPECT_EQ(lamp.Flags, ELF_N_DIRECTIONAL);
    EXPECT_FLOAT_EQ(arrow.PositionX, 100.0f);
    EXPECT_FLOAT_EQ(arrow.PositionY, 51.0f) << "local x along world y";
    EXPECT_EQ(arrow.Type, 3 + 14);
    EXPECT_EQ(arrow.Flags, ELF_UNI_DIRECTIONAL);
    // From the instance at (100, 50, 0) to the flare at (100, 51, 1) is (0, 1, 1). Dropping the
    // height leaves (0, 1, 0).
    EXPECT_FLOAT_EQ(arrow.DirectionX, 0.0f);
    EXPECT_FLOAT_EQ(arrow.DirectionY, 1.0f) << "away from the instance, flat";
    EXPECT_FLOAT_EQ(arrow.DirectionZ, 0.0f);
    // SUN has integer parameter 0 and float parameter 2.0, so its type is 2 + 21 = 23, where
    // ARROW's integer 3 gave 3 + 14 = 17.
    EXPECT_EQ(sun.Type, 2 + 21) << "a float parameter picks the generic types";
    EXPECT_FLOAT_EQ(sun.PositionX, 99.0f);
    EXPECT_EQ(PoolOfFlaresIncludeView[0], 0xA2u) << "view 1's mask";
    EXPECT_NE(AllFlareChecksum, 0u);
}

TEST_F(SceneryFlares, BeyondRangeOrOtherViewsNothing) {
    camera.GetCurrentKey().Position = bVector3(700, 50, 0); // 600 from the instance, past 500
    AddSceneryFlare(cull, info, instance);
    EXPECT_EQ(ActivePoolIndex, 0) << "all given back";
    // The camera is now 10 above the instance, so a view that adds nothing does so because of its
    // number and not its distance.
    camera.GetCurrentKey().Position = bVector3(100, 50, 10); // within the mirror's 100 too
    for (int id : {static_cast<int>(EVIEW_PLAYER1_RVM), 4, 7, 40}) {
        cull.pView = View::GetView(id);
        // Each view gets the near camera only for the call, and its own is put back before the
        // check.
        Camera *c = cull.pView->pCamera;
        cull.pView->pCamera = &camera;
        AddSceneryFlare(cull, info, instance);
        cull.pView->pCamera = c;
        EXPECT_EQ(ActivePoolIndex, id == EVIEW_PLAYER1_RVM ? 3 : 0) << id;
        // Without this reset the mirror's three flares would still be counted for the views after
        // it.
        eResestLightFlarePool();
    }
}

// Drawing an instance examines its info's low model for flare markers once
// the model has a solid: an info without a low model is examined at once, one
// whose solid has not loaded is looked at again on later frames.
TEST_F(SceneryFlares, AnInfosLowModelIsExaminedOnceItHasASolid) {
    SolidListSource plain;
    plain.Solids.push_back(Solid("PLAIN_POST", {}));
    // This bundle lives to the end of the test, so PLAIN_POST has a solid throughout. FLARED_POST
    // comes from the fixture's bundle, and LATE_POST has none yet.
    Bundle plainBundle(SolidBytes(plain));
    ASSERT_TRUE(plainBundle.Load());
    ScenerySectionSource src;
    const char *lows[] = {"FLARED_POST", "PLAIN_POST", "LATE_POST", nullptr};
    for (int i = 0; i < 4; ++i) {
        SceneryInfoSource si;
        si.Name = "info" + std::to_string(i);
        si.Models[SCENERY_DETAIL_LOW] = lows[i] ? bStringHash(lows[i]) : 0;
        si.Radius = 10.0f;
        src.Infos.push_back(si);
        SceneryInstanceSource in;
        // Instance i uses info i, so drawing instance i examines just that info.
        in.Info = i;
        // All four stand about 112 from the camera at the origin, well within the player view's
        // 500.
        in.Position[0] = 100.0f;
        in.Position[1] = 50.0f;
        src.Instances.push_back(in);
    }
    ChunkWriter w;
    WriteScenerySection(w, src);
    ArenaChunk section(w.Bytes());
    ASSERT_EQ(LoaderScenery(section.Chunk()), 1);
    ScenerySectionHeader *h = GetScenerySectionHeader(src.Section);
    ASSERT_NE(h, nullptr);
    cull.H = 1000.0f;
    cull.Direction = bVector3(1, 0, 0);
    // With -1 the view is in no preculler cell.
    cull.PrecullerSectionNumber = -1;
    // Bit 1 says the info was examined and bit 2 that markers were found, so 3 means both. The
    // flags are read from the section each time, because drawing changes them.
    auto flags = [&](int i) { return h->pSceneryInfo.get()[i].Flags & 3u; };
    for (int i = 0; i < 4; ++i)
        DrawAScenery(h, i, cull, 2);
    EXPECT_EQ(flags(0), 3u) << "markers found";
    EXPECT_EQ(flags(1), 1u) << "examined, no markers";
    EXPECT_EQ(flags(2), 0u) << "no solid yet";
    EXPECT_EQ(flags(3), 1u) << "no low model";
    EXPECT_EQ(ActivePoolIndex, 3) << "only the marked post flares";
    SolidListSource late;
    SolidSource post = Solid("LATE_POST", {});
    post.Markers = {Marker("LAMP", 0, 0, 4, 6, 0)};
    late.Solids.push_back(post);
    {
        // LATE_POST has a solid only while this block runs, so the second draw and its checks are
        // inside it.
        Bundle lateBundle(SolidBytes(late));
        ASSERT_TRUE(lateBundle.Load());
        // Clears the three flares of the first round, so the count of 1 below is the late post's
        // single lamp.
        eResestLightFlarePool();
        DrawAScenery(h, 2, cull, 2);
        EXPECT_EQ(flags(2), 3u) << "examined once its solid came";
        EXPECT_EQ(ActivePoolIndex, 1);
    }
    UnloaderScenery(section.Chunk());
}

} // namespace
