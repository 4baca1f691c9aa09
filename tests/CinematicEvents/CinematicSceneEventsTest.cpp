/*
 * Checks cinematic events that act on the scene, the HUD and the world instead of on one car's
 * controls. Most tests fire a blob through FireAndRun and then read the global the event should
 * have set, or the log written by a fake cinematic. The flasher test calls Create directly with a
 * cinematic type, and the last test catches effect packets and watches which fake models are
 * removed. Much of the state is global and outlives a test, so several tests set a known value
 * first and put it back at the end.
 */
#include <gtest/gtest.h>

#include "Nokra/bChunk.hpp"
#include "tools/lib/SceneryWriter.hpp"

#include <cstring>
#include <memory>
#include <vector>

#include "Animation/AnimEntity.hpp"
#include "Animation/AnimLocator.hpp"
#include "Animation/AnimScene.hpp"
#include "Animation/NIS.hpp"
#include "Animation/NISProps.hpp"
#include "Interfaces/SimModels/ISceneryModel.hpp"
#include "AttribSys/VaultFixture.hpp"
#include "Support/GameFakes.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Support/DALSupport.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/MenuScreens/Ingame/FENISFlasher.hpp"
#include "generated/Events/ENISCopLights.hpp"
#include "generated/Events/ENISDetail.hpp"
#include "generated/Events/ENISFlasherOn.hpp"
#include "generated/Events/ENISFreeze.hpp"
#include "generated/Events/ENISLightRigs.hpp"
#include "generated/Events/ENISNukeSmack.hpp"
#include "generated/Events/ENISOverlayMessage.hpp"
#include "generated/Events/ENISPixelate.hpp"
#include "generated/Events/ENISPlayEffect.hpp"
#include "generated/Events/ENISRain.hpp"
#include "generated/Events/ENISRoadNoise.hpp"
#include "generated/Events/ENISShowHud.hpp"
#include "generated/Events/ENISSpotLight.hpp"
#include "generated/Events/ENISStartCountdown.hpp"
#include "generated/Events/ENISStopMotion.hpp"
#include "generated/Events/ENISWorldGeometry.hpp"
#include "Nokra/bMatrix.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/ShaperLights.hpp"
#include "Sim/common/SimEffect.hpp"
#include "Support/OneShotCatch.hpp"
#include "World/WorldConn.hpp"
#include "World/WorldScenery.hpp"
#include "Support/ArenaText.hpp"
#include "Support/FengRig.hpp"

namespace {

using namespace Fakes;
using EventSys::Hash32;

struct Scene : CAnimScene {
    IAnimEntity *GetAnimEntityWithModelName(const char *) const override { return nullptr; }
    void EnableAICarControl(IVehicle *) override {}
};

// Logs the orders a cinematic receives and owns its scene. As in the first test, events find it
// once it has been constructed and do nothing before that.
struct Cinematic : INIS {
    Log &mLog;
    Scene mScene;
    explicit Cinematic(Log &log) : mLog(log) {}
    // The accessor is const but the events write to the scene, as the frozen frame check shows, so
    // the const is cast away.
    CAnimScene *GetAnimScene() const override { return const_cast<Scene *>(&mScene); }
    void Pause() override { mLog.push_back("Pause"); }
    void UnPause() override { mLog.push_back("UnPause"); }
    void SetDrawHud(bool d) override { mLog.push_back("SetDrawHud(" + std::to_string(d) + ")"); }
    void StartRaceCountdown(bool c) override {
        mLog.push_back("StartRaceCountdown(" + std::to_string(c) + ")");
    }
};

class CinematicSceneEvents : public ::testing::Test {
protected:
    void SetUp() override { EventTest::Start(); }
    void TearDown() override { EventSys::ClearQueues(-1); }
    Log mLog;
};

TEST_F(CinematicSceneEvents, CinematicOrdersNeedTheCinematic) {
    // The same blobs are fired twice, before and after the cinematic exists, so its presence is
    // the only thing that differs between an empty log and four entries.
    std::vector<StaticBlob> blobs;
    blobs.push_back(std::move(StaticBlob(ENISFreeze::kEventID).I(1)));
    blobs.push_back(std::move(StaticBlob(ENISFreeze::kEventID).I(0)));
    blobs.push_back(std::move(StaticBlob(ENISShowHud::kEventID).U(1)));
    blobs.push_back(std::move(StaticBlob(ENISStartCountdown::kEventID).I(0)));
    for (const StaticBlob &b : blobs)
        FireAndRun(b, {});
    EXPECT_TRUE(mLog.empty());
    Cinematic nis(mLog);
    for (const StaticBlob &b : blobs)
        FireAndRun(b, {});
    EXPECT_EQ(mLog, (Log{"Pause", "UnPause", "SetDrawHud(1)", "StartRaceCountdown(0)"}));
    // Set to 40 beforehand so that the event's reset to 0 can be seen.
    nis.mScene.mFrozenFrame = 40;
    FireAndRun(std::move(StaticBlob(ENISStopMotion::kEventID).I(1)), {});
    EXPECT_TRUE(nis.mScene.mFrozen);
    EXPECT_EQ(nis.mScene.mFrozenFrame, 0);
}

TEST_F(CinematicSceneEvents, GlobalSettings) {
    struct DetailCase {
        int in, out;
    };
    // Levels 0 and 2 pass through unchanged, while 4 and 100 are too high and become -1, the same
    // value that -1 itself gives. Ending on 2 and 0 also shows that an earlier -1 does not stick.
    for (DetailCase c : {DetailCase{-1, -1}, {4, -1}, {100, -1}, {2, 2}, {0, 0}}) {
        FireAndRun(std::move(StaticBlob(ENISDetail::kEventID).I(c.in)), {});
        EXPECT_EQ(ForceAllSceneryDetailLevels, c.out) << c.in;
    }
    FireAndRun(std::move(StaticBlob(ENISPixelate::kEventID).U(1).Fl(8).Fl(6)), {});
    EXPECT_EQ(FacePixelation::mPixelationOn, 1);
    // Switching off changes only the flag: the authored 1 and 1 are ignored and the size stays 8
    // by 6.
    FireAndRun(std::move(StaticBlob(ENISPixelate::kEventID).U(0).Fl(1).Fl(1)), {});
    EXPECT_EQ(FacePixelation::mPixelationOn, 0);
    EXPECT_EQ(FacePixelation::mWidth, 8.0f);
    EXPECT_EQ(FacePixelation::mHeight, 6.0f);
    // One value has two effects: it becomes the rain override and also turns precipitation on.
    FireAndRun(std::move(StaticBlob(ENISRain::kEventID).Fl(0.7f)), {});
    EXPECT_EQ(PrecipitationEnable, 1);
    EXPECT_EQ(GetOverRideRainIntensity(), 0.7f);
    FireAndRun(std::move(StaticBlob(ENISRoadNoise::kEventID).I(1)), {});
    EXPECT_EQ(Tweak_DisableRoadNoise, 1);
    FireAndRun(std::move(StaticBlob(ENISSpotLight::kEventID).Fl(3).U(0xFF00FF)), {});
    EXPECT_EQ(gFloodLightSize, 3.0f);
    EXPECT_EQ(gFloodLightColour, 0xFF00FFu);
    FireAndRun(std::move(StaticBlob(ENISCopLights::kEventID).I(1).Fl(2).Fl(3).Fl(4).Fl(5)), {});
    EXPECT_EQ(gTWEAKER_NISLightEnabled, 1);
    EXPECT_EQ(gTWEAKER_NISLightPosZ, 5.0f);
    // The off event carries 9s, and the intensity staying at 2 shows that its values are not taken
    // when the flag is 0.
    FireAndRun(std::move(StaticBlob(ENISCopLights::kEventID).I(0).Fl(9).Fl(9).Fl(9).Fl(9)), {});
    EXPECT_EQ(gTWEAKER_NISLightEnabled, 0);
    EXPECT_EQ(gTWEAKER_NISLightIntensity, 2.0f);
}

TEST_F(CinematicSceneEvents, LightRigsEditOneLight) {
    // The six floats are all different, so a check on one field also shows which value reached it:
    // 1 is Theta, 3 is Red, 5 is Blue and 6 is Scale.
    auto rig = [](uint32_t r, uint32_t l, int mode) {
        return std::move(
            StaticBlob(ENISLightRigs::kEventID).U(r).U(l).I(mode).Fl(1).Fl(2).Fl(3).Fl(4).Fl(5).Fl(6));
    };
    // The rigs are globals; zeroing them makes an untouched light read as Scale 0.
    ShaperLightsCharacter1 = ShaperLightsCharacter2 = ShaperLightsCarsInGame1 = eShaperLightRig{};
    // Lights are numbered from 1, so light n edits Lights[n - 1] and light 4 is the last accepted
    // one. Lights 0 and 5 fall just outside and must not spill onto the first or last entry.
    FireAndRun(rig(1, 0, 1), {});
    FireAndRun(rig(1, 5, 1), {});
    EXPECT_EQ(ShaperLightsCharacter1.Lights[0].Scale, 0.0f);
    EXPECT_EQ(ShaperLightsCharacter1.Lights[3].Scale, 0.0f);
    // Rig 7 is not one of the numbered rigs tested here, and the edit lands on the first
    // character's rig.
    FireAndRun(rig(7, 4, 1), {});
    EXPECT_EQ(ShaperLightsCharacter1.Lights[3].CameraSpace, 1u);
    EXPECT_EQ(ShaperLightsCharacter1.Lights[3].Theta, 1.0f);
    EXPECT_EQ(ShaperLightsCharacter1.Lights[3].Scale, 6.0f);
    // CameraSpace was already 0, so that check alone could pass without a write; Blue turning 5
    // proves the light was edited.
    FireAndRun(rig(3, 1, 0), {});
    EXPECT_EQ(ShaperLightsCarsInGame1.Lights[0].CameraSpace, 0u);
    EXPECT_EQ(ShaperLightsCarsInGame1.Lights[0].Blue, 5.0f);
    FireAndRun(rig(2, 2, 1), {});
    EXPECT_EQ(ShaperLightsCharacter2.Lights[1].Red, 3.0f);
}

TEST_F(CinematicSceneEvents, FlasherKindsByCinematicType) {
    FengRig::Bridge rig;
    FENISFlasher::mPackageIsLoading = 0;
    // Without its package loaded nothing is pushed and nothing waits for it.
    ENISFlasherOn::Create(NIS::Intro);
    EXPECT_TRUE(rig.QueuedPushes().empty());
    EXPECT_FALSE(FENISFlasher::mPackageIsLoading);
    // The package is registered with a small f, yet the push expected below has a capital F, so
    // the match must ignore case.
    rig.Blank({"HUD_NISflashers.fng"});
    // Starting at 0 lets an unchanged state stand for a request that was turned down.
    FENISFlasher::mCurrentState = 0;
    ENISFlasherOn::Create(NIS::Moment);
    EXPECT_EQ(FENISFlasher::mCurrentState, 0);
    DALTest::EventScope events;
    events.TwoPlayerHub(true);
    ENISFlasherOn::Create(NIS::Intro);
    EXPECT_EQ(FENISFlasher::mCurrentState, 0);
    events.TwoPlayerHub(false);
    // Online, the finish camera is refused but the replay is accepted and gives state 4. That
    // accepted request is also the one that queues the package.
    events.Online(true);
    ENISFlasherOn::Create(NIS::FinishCam);
    EXPECT_EQ(FENISFlasher::mCurrentState, 0);
    ENISFlasherOn::Create(NIS::Replay);
    EXPECT_EQ(FENISFlasher::mCurrentState, 4);
    events.Online(false);
    EXPECT_EQ(rig.QueuedPushes(), std::vector<std::string>{"HUD_NISFlashers.fng"});
    // Offline, the intro gives state 2. The package from the replay request is still marked as
    // loading, so only the state changes.
    ENISFlasherOn::Create(NIS::Intro);
    EXPECT_EQ(FENISFlasher::mCurrentState, 2);
    EXPECT_EQ(rig.QueuedPushes().size(), 1u) << "still loading: not pushed twice";
    // The loading flag is static, so it is cleared for later tests.
    FENISFlasher::mPackageIsLoading = 0;
}

TEST_F(CinematicSceneEvents, OverlayMessageAndSceneryGroups) {
    FengRig::Bridge rig;
    rig.Blank({"Overlay.fng"});
    rig.mEng.PushNoControlPackage("Overlay.fng", 104, 0);
    ArenaText pkg("Overlay.fng"), msg("show_title"), empty(""), group("BRIDGE_A");
    FireAndRun(std::move(StaticBlob(ENISOverlayMessage::kEventID).U(pkg.Offset()).U(msg.Offset())), {});
    // An empty message name sends nothing, which is why just one message is expected from two
    // events.
    FireAndRun(std::move(StaticBlob(ENISOverlayMessage::kEventID).U(pkg.Offset()).U(empty.Offset())), {});
    EXPECT_EQ(rig.Messages(),
              (std::vector<FengRig::Queued>{{bStringHashUpper("show_title"), "Overlay.fng", false}}));
    // The track's groups: the bridge is on until the event switches it off.
    ChunkWriter w;
    WriteSceneryGroups(w, {{"BRIDGE_A", 5, {}}});
    // The chunk is placed at a 16-byte boundary by allocating 16 spare bytes and rounding up: an
    // address ending in 8 becomes 8 + 15 = 23, masked down to 16. At most 15 bytes are skipped, so
    // the copy still fits.
    std::unique_ptr<uint8_t[]> block(new uint8_t[w.Bytes().size() + 16]);
    auto *chunk =
        reinterpret_cast<bChunk *>((reinterpret_cast<uintptr_t>(block.get()) + 15) & ~uintptr_t(15));
    std::memcpy(chunk, w.Bytes().data(), w.Bytes().size());
    ASSERT_EQ(LoaderSceneryGroup(chunk), 1);
    // Puts the group in the enabled state, so that the disabled state after the event can only
    // come from the event.
    EnableSceneryGroup(bStringHash("BRIDGE_A"), false);
    EXPECT_FALSE(IsSceneryGroupDisabled(bStringHash("BRIDGE_A")));
    FireAndRun(std::move(StaticBlob(ENISWorldGeometry::kEventID).U(group.Offset()).I(0)), {});
    EXPECT_TRUE(IsSceneryGroupDisabled(bStringHash("BRIDGE_A")));
    // Unloaded before block goes out of scope and frees the memory the chunk lives in.
    UnloaderSceneryGroup(chunk);
}

TEST_F(CinematicSceneEvents, PlayEffectAndNukeInTheSimulationFrame) {
    // Declared before the vault that is loaded with it, so it is still there when the vault object
    // is destroyed.
    CountingGC gc;
    LoadedVault vault = Load("vault nisfx\nclass effects\ncollection effects boom\n", gc);
    ASSERT_TRUE(vault.mOk);
    OneShotCatch<WorldConn::Pkt_Effect_Send> effects;
    const std::vector<WorldConn::Pkt_Effect_Send> &packets = effects.mGot;
    ArenaText boom("boom"), none("nothing");
    auto play = [](uint32_t name) {
        return std::move(
            StaticBlob(ENISPlayEffect::kEventID).U(name).Fl(1).Fl(2).Fl(3).Fl(4).Fl(5).Fl(6).I(0));
    };
    // The name matches no effect in the vault, so it must send nothing; the count of two packets
    // below covers only the boom events.
    FireAndRun(play(none.Offset()), {});
    FireAndRun(play(boom.Offset()), {});
    // Scene space: the scene is placed 100 along the renderer's x.
    CAnimLocator::SetAnimOriginPosition(bVector3(100, 0, 0), 0x4000);
    FireAndRun(
        std::move(
            StaticBlob(ENISPlayEffect::kEventID).U(boom.Offset()).Fl(1).Fl(2).Fl(3).Fl(4).Fl(5).Fl(6).I(1)),
        {});
    CAnimLocator::SetAnimOriginPosition(bVector3(0, 0, 0), 0);
    ASSERT_EQ(packets.size(), 2u);
    // Authored (x, y, z) goes out as (-y, z, x): (1, 2, 3) becomes (-2, 3, 1) and the magnitude
    // (4, 5, 6) becomes (-5, 6, 4). With the origin moved by 100, x is 101 before the swap and
    // ends up as the third component.
    EXPECT_EQ(V(packets[0].mPosition), "(-2,3,1)");
    EXPECT_EQ(V(packets[0].mMagnitude), "(-5,6,4)");
    EXPECT_EQ(V(packets[1].mPosition), "(-2,3,101)");
    Unload(vault);

    // The nuke at the same point, radius 5: scenery, placed scenery and a
    // car's part near it go; scenery beyond it, a plain model and a part of
    // a plain model stay.
    struct Scenery : ISceneryModel {
        explicit Scenery(UCOM::Object *o) : ISceneryModel(o) {}
        bool GetSceneryTransform(UMath::Matrix4 &) const override { return false; }
        void RestoreScene() override {}
        uint32_t GetSpawnerID() const override { return 0xFFFFFFFFu; }
        void WakeUp() override {}
        int GetWakeCount() const override { return 0; }
    };
    struct Placeable : IPlaceableScenery {
        explicit Placeable(UCOM::Object *o) : IPlaceableScenery(o) {}
        void PickUp() override {}
        bool Place(const UMath::Matrix4 &, bool) override { return false; }
        void Destroy() override {}
    };
    // A model that is not its own root. Whether it may be nuked depends on what its root belongs
    // to, which the car and plain cases below tell apart.
    struct Part : Model {
        Part(UCOM::Object *o, Log &log, IModel *root) : Model(o, log), mRoot(root) {}
        IModel *GetRootModel() const override { return mRoot; }
        bool IsRootModel() const override { return false; }
        IModel *mRoot;
    };
    struct Prop : UCOM::Object {
        // Passing a root makes the model a Part, otherwise it is a plain Model. The cast gives
        // both branches of the conditional one pointer type. The two scenery interfaces are
        // attached only on request, since their presence on the object is what marks a prop as
        // scenery.
        Prop(Log &log, bool scenery, bool placeable, IModel *root = nullptr)
            : model(root ? static_cast<Model *>(new Part(this, log, root)) : new Model(this, log)),
              sceneryModel(scenery ? new Scenery(this) : nullptr),
              placeableModel(placeable ? new Placeable(this) : nullptr) {}
        std::unique_ptr<Model> model;
        std::unique_ptr<Scenery> sceneryModel;
        std::unique_ptr<Placeable> placeableModel;
    };
    Car car(mLog);
    // Every prop writes to its own log, so a removal can be traced to the prop it hit.
    Log sceneryLog, farLog, placedLog, plainLog, carPartLog, carRootLog, plainPartLog;
    Prop scenery(sceneryLog, true, false), beyond(farLog, true, false), placed(placedLog, false, true),
        plain(plainLog, false, false), carRoot(carRootLog, false, false);
    // Ties this root to the car, which is what makes carPart part of a car.
    carRoot.model->mSimable = &car.mSimable;
    Prop carPart(carPartLog, false, false, carRoot.model.get()),
        plainPart(plainPartLog, false, false, plain.model.get());
    // The event's point (1, 2, 3) in simulation axes, so the six models placed here are at
    // distance 0. The beyond prop at x = 50 is 52 away, far outside the radius of 5.
    const UMath::Vector4 at(-2, 3, 1, 1);
    for (Prop *p : {&scenery, &placed, &plain, &carRoot, &carPart, &plainPart})
        p->model->mTransform.v3 = at;
    beyond.model->mTransform.v3 = UMath::Vector4(50, 3, 1, 1);
    EXPECT_FALSE(IsValidModelToNuke(nullptr));
    EXPECT_FALSE(IsValidModelToNuke(carRoot.model.get())) << "a car itself";
    mLog.clear();
    FireAndRun(std::move(StaticBlob(ENISNukeSmack::kEventID).Fl(1).Fl(2).Fl(3).Fl(5)), {});
    // A removed model is hidden first and then released.
    const Log gone{"HideModel", "ReleaseModel"};
    EXPECT_EQ(sceneryLog, gone);
    EXPECT_EQ(placedLog, gone);
    EXPECT_EQ(carPartLog, gone);
    EXPECT_TRUE(farLog.empty());
    EXPECT_TRUE(plainLog.empty());
    EXPECT_TRUE(carRootLog.empty());
    EXPECT_TRUE(plainPartLog.empty());
    EXPECT_TRUE(mLog.empty()) << "nothing is killed";
}

} // namespace
