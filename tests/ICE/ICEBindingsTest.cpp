/*
 * Checks the game's side of the ICE camera system: scene names, buffer limits, the game camera's
 * matrix and the camera chunk loader. Many of the tests make a manager on the stack and ask it for
 * answers while there is no vehicle, race or cinematic, where it must fall back to fixed values.
 * The last test adds a fake cinematic, which the scene manager finds for as long as that object
 * exists.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Camera/Camera.hpp"
#include "Camera/ICE/runtime/Jyx/ICEUser.hpp"
#include "Nokra/bChunk.hpp"
#include "World/WorldRender.hpp"
#include "Animation/AnimEntity.hpp"
#include "Animation/AnimScene.hpp"
#include "Animation/NIS.hpp"
#include "ICE/runtime/common/ICEManager.hpp"
#include "ICEFakes.hpp"

namespace {

TEST(ICEBindings, ShortNamesAndTheirCinematicTypes) {
    // The short name is the text between the first and second underscore, so "SC_Hub_Garage" gives
    // "Hub" and "_Lead_X" gives "Lead". With fewer than two underscores, or nothing between them,
    // it is empty. Type 2 is given to "Busted" and is also the answer for empty or unknown names.
    struct Case {
        const char *scene;
        const char *shortName;
        int type;
    } cases[] = {
        {"SC_Hub_Garage", "Hub", 13},
        {"X_HUBBACK_1", "HUBBACK", 13},
        {"S_ending_01", "ending", 3},
        {"S_WM_3", "WM", 5},
        {"A_FINISH_B", "FINISH", 12},
        {"A_Intro_B", "Intro", 1},
        {"A_Busted_B", "Busted", 2},
        {"_Lead_X", "Lead", 2},
        {"A__B", "", 2},
        {"NOUNDERSCORE", "", 2},
        {"ONE_ONLY", "", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scene);
        char shortName[21];
        ICE::User::GetSceneShortName(c.scene, shortName, sizeof(shortName));
        EXPECT_STREQ(shortName, c.shortName);
        // The lookup gets the name just extracted, not the one in the table, so each row tests
        // both steps as a chain.
        EXPECT_EQ(ICE::User::GetNISTypeOfShortName(shortName), c.type);
    }
}

TEST(ICEBindings, SceneNamesFitTheCallersBuffer) {
    User_ICESceneManager scenes;
    char small[6];
    // Filled with a non-zero byte so that a missing terminator would show up in the string
    // comparison.
    std::memset(small, 'x', sizeof(small));
    // A scene with no known name is written as its hash in hex. Six bytes hold "0x123" and the
    // terminator, and the rest is cut.
    scenes.GetNameOfSceneHash(0x12345678u, small, sizeof(small));
    EXPECT_STREQ(small, "0x123");
    char full[20];
    scenes.GetNameOfSceneHash(0x12345678u, full, sizeof(full));
    EXPECT_STREQ(full, "0x12345678");
    char shortName[4];
    ICE::User::GetSceneShortName("A_LONGSHORTNAME_B", shortName, sizeof(shortName));
    EXPECT_STREQ(shortName, "LON");
}

TEST(ICEBindings, GenericNamesAreCutToNineteen) {
    User_ICEGenericManager generic;
    char name[32];
    generic.GetNameOfSceneHash(0xDEADBEEFu, name, sizeof(name));
    EXPECT_STREQ(name, "Unknown");
    char tiny[4];
    generic.GetNameOfSceneHash(0xDEADBEEFu, tiny, sizeof(tiny));
    EXPECT_STREQ(tiny, "Unk");
    char cut[40];
    // The limit of 19 belongs to the name and not to the buffer: 40 bytes would hold all 26
    // letters, yet the copy stops after S.
    User_ICEGenericManager::CopyCameraName("ABCDEFGHIJKLMNOPQRSTUVWXYZ", cut, sizeof(cut));
    EXPECT_STREQ(cut, "ABCDEFGHIJKLMNOPQRS");
    User_ICEGenericManager::CopyCameraName("SAMPLE_FLYBY", cut, sizeof(cut));
    EXPECT_STREQ(cut, "SAMPLE_FLYBY");
}

TEST(ICEBindings, WithoutAVehicleTheAnchorMatrixStaysAndNoSceneLoads) {
    User_ICESceneManager scenes;
    ICE::Matrix4 m;
    ICE::IdentityMatrix(&m);
    // There is no vehicle to anchor to, so the matrix passed in must come back unchanged, still
    // the identity.
    scenes.PeekCameraAnchorMatrix(&m, 0, 0);
    const float *p = &m.v0.x;
    // Read as 16 floats in a row, the diagonal of a 4x4 matrix lies at 0, 5, 10 and 15, the
    // multiples of 5.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(p[i], i % 5 == 0 ? 1.0f : 0.0f);
    EXPECT_FALSE(scenes.IsSceneLoadable(ICE::StringHash("A_Hub_B"), -1));
    EXPECT_FALSE(scenes.LoadScene(ICE::StringHash("A_Hub_B"), -1));
    EXPECT_EQ(scenes.GetActiveScene(), nullptr);
    EXPECT_EQ(scenes.GetMaxSceneNameLength(), 20);
}

TEST(ICEBindings, GroundElevationOutsideARaceIsTheFallback) {
    User_ICEWorldManager world;
    const ICE::Vector3 p{1, 2, 3};
    // The first argument is the height to return when no ground can be found, so it comes back
    // exactly.
    EXPECT_EQ(world.GetGroundElevation(7.25f, &p), 7.25f);
    EXPECT_FALSE(world.ResolveAgainstStaticObjects(nullptr, &p));
    // Clears any earlier request, so the 1 read below can only come from ResetEffects. The same
    // call at the end keeps the request from leaking into other tests.
    AccumulationBufferFlushed();
    world.ResetEffects();
    EXPECT_EQ(QueryFlushAccumulationBuffer(), 1); // a cut starts the speed smear afresh
    AccumulationBufferFlushed();
}

TEST(ICEBindings, CameraMatrixLooksAlongViewZ) {
    Camera camera;
    User_ICECamera binding(&camera);
    // The rows are forward, side, up and eye position; the eye is at (4, 5, 6).
    ICE::Matrix4 m = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {4, 5, 6, 1}};
    binding.SetCameraMatrix(m, 0.0f);
    // The world-to-camera matrix takes the eye to the origin.
    const bMatrix4 &w = *camera.GetCameraMatrix();
    // Multiplies the eye as a row vector: each result is a sum down one column plus the
    // translation in elements 12 to 14.
    const float *r = reinterpret_cast<const float *>(&w);
    const float x = 4 * r[0] + 5 * r[4] + 6 * r[8] + r[12];
    const float y = 4 * r[1] + 5 * r[5] + 6 * r[9] + r[13];
    const float z = 4 * r[2] + 5 * r[6] + 6 * r[10] + r[14];
    EXPECT_NEAR(x, 0.0f, 1e-4f);
    EXPECT_NEAR(y, 0.0f, 1e-4f);
    EXPECT_NEAR(z, 0.0f, 1e-4f);
    EXPECT_NEAR(camera.GetPosition()->x, 4.0f, 1e-4f);
    EXPECT_NEAR(camera.GetDirection()->x, 1.0f, 1e-5f); // along the take's forward
    binding.SetTargetDistance(3.5f);
    EXPECT_EQ(camera.GetTargetDistance(), 3.5f);
}

TEST(ICEBindings, LoaderTakesOnlyTheCameraChunk) {
    // One above the id the loader is registered for. A return of 0 from both calls means the chunk
    // was not taken.
    bChunk other{0x3B201, 0};
    EXPECT_EQ(LoaderICECameras(&other), 0);
    EXPECT_EQ(UnloaderICECameras(&other), 0);
    EXPECT_NE(bChunkLoader::FindLoader(0x3B200), nullptr);
}

} // namespace

namespace {

// Fills in the required overrides with nothing behind them; the cinematic only needs an animation
// scene to exist.
struct NoScene : CAnimScene {
    IAnimEntity *GetAnimEntityWithModelName(const char *) const override { return nullptr; }
    void EnableAICarControl(IVehicle *) override {}
};

// A playing cinematic with two avatars and a scene of its own.
struct TwoAvatars : INIS {
    NoScene mAnim;
    icetest::FakeScene mScene;
    bool mPlaying = true;
    int mReleases = 0;
    CAnimScene *GetAnimScene() const override { return const_cast<NoScene *>(&mAnim); }
    bool IsPlaying() const override { return mPlaying; }
    ICEScene *GetScene() const override { return const_cast<icetest::FakeScene *>(&mScene); }
    void Release() override { ++mReleases; }
    int GetAvatarCount() const override { return 2; }
    // A quarter turn about z with a position that depends on the index: avatar 1 stands at (10, 5,
    // 0). That lets the test tell rotation and translation apart and see which avatar was asked
    // for.
    bool GetAvatarMatrix(int avatar, bMatrix4 &m, bool) const override {
        m.v0 = bVector4(0, 1, 0, 0);
        m.v1 = bVector4(-1, 0, 0, 0);
        m.v3 = bVector4(static_cast<float>(avatar) * 10.0f, 5, 0, 1);
        return true;
    }
};

TEST(ICEBindings, AvatarsAndTheSceneComeFromThePlayingCinematic) {
    User_ICESceneManager scenes;
    EXPECT_EQ(scenes.GetAvatarCount(), 0); // no cinematic
    // Even without a cinematic the result can be dereferenced, and gives a zero position.
    EXPECT_EQ(scenes.GetAvatarPosition(1, false)->x, 0.0f);
    {
        // Constructing it is all it takes to become the current cinematic; at the closing brace it
        // is gone and the scene is null again.
        TwoAvatars nis;
        EXPECT_EQ(scenes.GetAvatarCount(), 2);
        const ICE::Vector3 p = *scenes.GetAvatarPosition(1, false);
        EXPECT_EQ(p.x, 10.0f);
        EXPECT_EQ(p.y, 5.0f);
        const ICE::Matrix4 m = *scenes.GetAvatarOrientation(1, false);
        EXPECT_EQ(m.v0.y, 1.0f);
        EXPECT_EQ(m.v3.x, 0.0f); // rotation only
        EXPECT_EQ(m.v3.w, 1.0f);
        EXPECT_EQ(scenes.GetActiveScene(), &nis.mScene);
        // A stopped cinematic no longer offers its scene, but it is still there to be released.
        nis.mPlaying = false;
        EXPECT_EQ(scenes.GetActiveScene(), nullptr);
        scenes.ReleaseScene();
        EXPECT_EQ(nis.mReleases, 1);
    }
    EXPECT_EQ(scenes.GetActiveScene(), nullptr);
}

} // namespace
