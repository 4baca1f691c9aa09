// The game's channel handlers on a playing take: lens, fade and letterbox
// on the render camera, the thin-lens focus, event tags, overlays, the
// scene's freeze-frame and the smoke switches.
#include "Camera/ICE/runtime/Jyx/ICEUserChannels.hpp"

#include "Animation/AnimEntity.hpp"
#include "Animation/AnimScene.hpp"
#include "Animation/NIS.hpp"
#include "Camera/Camera.hpp"
#include "Camera/ICE/runtime/Jyx/ICEUser.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "World/CarRenderConn.hpp"
#include "World/CrowdManager.hpp"
#include "EventSys/EventTestSupport.hpp"

#include "ICEFakes.hpp"
#include "ICESupport.hpp"

#include <gtest/gtest.h>

#include <memory>

#include <string>
#include <typeinfo>
#include <vector>

namespace {

using namespace icetest;
using icetake::Take;

struct Scene : CAnimScene {
    IAnimEntity *GetAnimEntityWithModelName(const char *) const override { return nullptr; }
    void EnableAICarControl(IVehicle *) override {}
};

// A cinematic that records the tags fired into it.
struct Cinematic : INIS {
    CAnimScene *GetAnimScene() const override { return const_cast<Scene *>(&mScene); }
    void FireEventTag(unsigned int tag) override { mTags.push_back(tag); }
    Scene mScene;
    std::vector<unsigned int> mTags;
};

// Package pushes and pops, with a switch for whether a push took.
struct Packages : cFEng {
    bool IsPackagePushed(const char *package) const override {
        return mTake && !mPushed.empty() && mPushed.back() == package;
    }
    void PushNoControlPackage(const char *package, int priority, int) override {
        mPushed.push_back(package);
        mPriorities.push_back(priority);
    }
    void PopNoControlPackage(const char *package) override { mPopped.push_back(package); }
    bool mTake = true;
    std::vector<std::string> mPushed, mPopped;
    std::vector<int> mPriorities;
};

// A generic take on a shot mover whose camera is a render camera.
struct Rig {
    Services services;
    LoadedCameras cams;
    CameraAnchor anchor;
    ICECameraMover *mover = nullptr;
    Camera camera;

    explicit Rig(const Take &t) {
        EventTest::Start();
        TheICEManager.Init();
        // The game's handlers after the engine's four, for this rig only.
        ICE::User::RegisterChannels();
        cams.Load({Set(kGenericSet, "GAME", {t})});
        mover =
            new ICECameraMover(1, new User_ICECameraAnchor(&anchor), nullptr, new User_ICECamera(&camera));
        TheICEManager.Register(mover);
        TheICEManager.SetGenericCameraToPlay("GAME", 0, eICE_GENERIC);
        EXPECT_TRUE(TheICEManager.ChooseCameraPlaybackTrack());
    }
    ~Rig() {
        TheICEManager.ReleaseCameraTake();
        delete mover;
        ICEChannelManager *m = TheICEManager.mChannelManager;
        ICEChannelHandler *h = m->mChannels.GetHead();
        for (int i = 0; h && i < 4; ++i)
            h = m->mChannels.GetNext(h);
        while (h) {
            ICEChannelHandler *next = m->mChannels.GetNext(h);
            h->Remove();
            delete h;
            --m->mNumChannels;
            h = next;
        }
        EventSys::ClearQueues(-1);
    }
    ICETake *Take() { return TheICEManager.GetCameraTake(); }
    // The take at t, then one frame of the handlers.
    void At(float t) {
        Take()->SetParameter(t, false, false);
        TheICEManager.mChannelManager->UpdateFrameBegin(Take(), 1.0f / 60.0f);
        TheICEManager.mChannelManager->UpdateFrameEnd(Take(), 1.0f / 60.0f);
    }
};

Take Basic(float length = 4.0f) {
    Take t;
    t.Length = length;
    t.Span(eICE_CHANNEL_MAIN);
    t.Set("LENS_LENGTH", {50, 50});
    return t;
}

TEST(GameChannels, SeventeenRunInTheirOrder) {
    Rig rig(Basic());
    EXPECT_EQ(TheICEManager.mChannelManager->mNumChannels, 17);
    std::vector<std::string> names;
    for (ICEChannelHandler *h = TheICEManager.mChannelManager->mChannels.GetHead(); h;
         h = TheICEManager.mChannelManager->mChannels.GetNext(h))
        names.push_back(typeid(*h).name());
    ASSERT_EQ(names.size(), size_t(17));
    const char *game[] = {"Lens",       "Fade",         "LetterBox",  "Events",    "Overlays",
                          "Focus",      "RawFocus",     "FreezeBomb", "LensFlare", "Colour",
                          "GradFilter", "AnchorFreeze", "Smoke"};
    for (int i = 0; i < 13; ++i)
        EXPECT_NE(names[4 + i].find(std::string("ICEUserChannel") + game[i]), std::string::npos) << i;
}

TEST(GameChannels, LetterboxFadeAndLensGoToTheRenderCamera) {
    Take t = Basic();
    t.Span(eICE_CHANNEL_LETTERBOX);
    t.Set("LETTERBOX", {80, 80});
    t.Span(eICE_CHANNEL_FADE);
    t.Set("FADE", {50, 50});
    t.Set("FADE_TO_COLOR", {1});
    t.Span(eICE_CHANNEL_LENS);
    t.Set("NEAR_CLIP", {2, 2});
    Rig rig(t);
    rig.At(0.5f);
    EXPECT_FLOAT_EQ(rig.camera.GetLetterBox(), 0.1f);
    const bVector4 fade = *rig.camera.GetFadeColor();
    EXPECT_EQ(fade.x, 1.0f);
    EXPECT_EQ(fade.z, 1.0f);
    EXPECT_FLOAT_EQ(fade.w, 0.5f);
    EXPECT_EQ(rig.camera.GetFieldOfView(),
              ICE::ConvertLensLengthToFovAngle(rig.Take()->GetValueFloat(eICE_KEY_LENS_LENGTH)));
    EXPECT_NEAR(rig.camera.GetNearZ(), 2.0f, 0.05f);
    // Colour 5 is no colour: the fade stays as it was.
    ICEValue five{};
    five.UnsignedInt = 5;
    rig.Take()->SetValue(eICE_INTERVAL_FADE_TO_COLOR, 0, five);
    rig.Take()->SetParameter(0.6f, true, false);
    rig.camera.SetFadeColor(0.2f, 0.3f, 0.4f, 0.9f);
    TheICEManager.mChannelManager->UpdateFrameEnd(rig.Take(), 0.0f);
    EXPECT_EQ(rig.camera.GetFadeColor()->x, 0.2f);
    EXPECT_EQ(rig.camera.GetFadeColor()->w, 0.9f);
    // The end of the shot clears letterbox and fade.
    TheICEManager.ReleaseCameraTake();
    EXPECT_EQ(rig.camera.GetLetterBox(), 0.0f);
    EXPECT_EQ(rig.camera.GetFadeColor()->w, 0.0f);
}

TEST(GameChannels, TheThinLensFocus) {
    auto focus = [](double distance, double aperture, float *out) {
        Take t = Basic();
        t.Span(eICE_CHANNEL_FOCUS);
        t.Set("FOCAL_DISTANCE", {distance, distance});
        t.Set("APERTURE", {aperture, aperture});
        Rig rig(t);
        rig.camera.SetDepthOfField(7.0f);
        rig.At(0.5f);
        out[0] = rig.camera.GetFocalDistance();
        out[1] = rig.camera.GetDepthOfField();
        out[2] = rig.camera.GetDOFFalloff();
        out[3] = rig.camera.GetDOFMaxIntensity();
    };
    float off[4], nearest[4], lensPlusOne[4], far[4];
    focus(5.0, 37.0, off);
    for (float v : off)
        EXPECT_EQ(v, 0.0f) << "aperture 37 turns depth of field off";
    focus(0.0, 10.0, nearest);
    focus(0.051, 10.0, lensPlusOne);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(nearest[i], lensPlusOne[i]) << "a focus nearer than the lens is lens + 1 mm";
    focus(20.0, 10.0, far);
    EXPECT_GT(far[0], 5.0f);
    EXPECT_GT(far[1], 0.0f);
    EXPECT_EQ(far[3], 3.0f);
}

// Four tag intervals: jumping from the first to the last fires the tags of
// the three entered or skipped, each distinct one once; a release fires
// what is left.
TEST(GameChannels, TagsFireOnceInOrderAndTheRestOnRelease) {
    Take t = Basic();
    t.SetChannel(eICE_CHANNEL_TAG, 5, 6, {0.2f, 0.4f, 0.6f, 0.8f}, {});
    t.Set("EVENT_TAG", {11, 22, 22, 33, 44});
    Cinematic nis;
    {
        Rig rig(t);
        rig.At(0.1f);
        EXPECT_EQ(nis.mTags, std::vector<unsigned int>({11}));
        rig.At(0.7f);
        EXPECT_EQ(nis.mTags, std::vector<unsigned int>({11, 22, 33}));
        rig.At(0.75f);
        EXPECT_EQ(nis.mTags.size(), size_t(3)) << "nothing new within an interval";
        NISSmokeOverride = true;
        TheICEManager.ReleaseCameraTake();
        EXPECT_EQ(nis.mTags, std::vector<unsigned int>({11, 22, 33, 44}));
        EXPECT_FALSE(NISSmokeOverride);
    }
}

TEST(GameChannels, AnOverlayThatCouldNotBeHiddenIsMarkedAndTheNextShows) {
    Packages fe;
    Take t = Basic();
    t.SetChannel(eICE_CHANNEL_OVERLAY, 3, 4, {0.3f, 0.6f}, {});
    t.Set("OVERLAY", {1, 0, 2});
    Rig rig(t);
    rig.At(0.1f);
    ASSERT_EQ(fe.mPushed, std::vector<std::string>({"FLASHERS.fng"}));
    EXPECT_EQ(fe.mPriorities[0], 103);
    fe.mTake = false; // the push did not take
    rig.At(0.4f);
    EXPECT_TRUE(fe.mPopped.empty());
    rig.At(0.7f);
    EXPECT_EQ(fe.mPushed, std::vector<std::string>({"FLASHERS.fng", "DOTS.fng"}))
        << "a failed overlay does not block the next";
    EXPECT_STREQ(ICEUserChannelOverlays::GetLabel(0, 9), "<NONE>");
}

// A freeze interval from half-way with frame 0 freezes the scene at the
// frame of its start (2 s of a 4 s take: 60) and keeps it.
TEST(GameChannels, AFreezeAtFrameZeroHoldsTheIntervalsStart) {
    Take t = Basic();
    t.SetChannel(eICE_CHANNEL_FREEZE, 2, 3, {0.5f}, {});
    t.Set("FREEZE_ACTIVE", {0, 1});
    t.Set("FREEZE_FRAME", {0, 0});
    Cinematic nis;
    Rig rig(t);
    rig.At(0.2f);
    EXPECT_FALSE(nis.mScene.mFrozen);
    rig.At(0.7f);
    EXPECT_TRUE(nis.mScene.mFrozen);
    EXPECT_EQ(nis.mScene.mFrozenFrame, 60);
    EXPECT_TRUE(TheCrowdManager.IsPaused());
    EXPECT_EQ(rig.Take()->GetValue(eICE_INTERVAL_FREEZE_FRAME, 1).UnsignedInt, 60u) << "kept in the take";
    TheICEManager.ReleaseCameraTake();
    EXPECT_FALSE(nis.mScene.mFrozen);
    EXPECT_FALSE(TheCrowdManager.IsPaused());
}

// A take can outlive its cinematic (the camera shut down under a scene still
// playing): once the cinematic is gone, neither a frame nor the release
// touches the scene it froze, and the crowds go on.
TEST(GameChannels, AFreezeLeavesTheSceneAloneOnceItsCinematicIsGone) {
    Take t = Basic();
    t.SetChannel(eICE_CHANNEL_FREEZE, 2, 3, {0.5f}, {});
    t.Set("FREEZE_ACTIVE", {0, 1});
    t.Set("FREEZE_FRAME", {0, 0});
    struct Borrowed : INIS {
        Scene *mScene = nullptr;
        CAnimScene *GetAnimScene() const override { return mScene; }
    };
    Scene scene;
    auto nis = std::make_unique<Borrowed>();
    nis->mScene = &scene;
    Rig rig(t);
    rig.At(0.7f);
    ASSERT_TRUE(scene.mFrozen);
    nis.reset();
    scene.mFrozenFrame = 12345; // stands for the freed scene's bytes
    rig.At(0.8f);
    TheICEManager.ReleaseCameraTake();
    EXPECT_EQ(scene.mFrozenFrame, 12345) << "the scene was written after its cinematic ended";
    EXPECT_TRUE(scene.mFrozen);
    EXPECT_FALSE(TheCrowdManager.IsPaused());
}

TEST(GameChannels, SmokeIsOverriddenAndRestored) {
    Take t = Basic();
    t.SetChannel(eICE_CHANNEL_SMOKE, 2, 3, {0.5f}, {});
    t.Set("SMOKE_ACTIVE", {1, 0});
    t.Set("SMOKE_EMITTER", {0, 0});
    t.Set("SMOKE_LIMIT", {4, 4, 4});
    Tweak_DoFXSmoke = Tweak_DoFXSlip = 1;
    Tweak_MaxTimeSlippingToEmitSmoke = 10.0f;
    Rig rig(t);
    rig.At(0.2f);
    EXPECT_EQ(Tweak_DoFXSmoke, 0);
    EXPECT_EQ(Tweak_DoFXSlip, 0);
    EXPECT_NEAR(Tweak_MaxTimeSlippingToEmitSmoke, 4.0f, 0.1f);
    rig.At(0.7f);
    EXPECT_EQ(Tweak_DoFXSmoke, 1);
    EXPECT_EQ(Tweak_MaxTimeSlippingToEmitSmoke, 10.0f);
}

} // namespace
