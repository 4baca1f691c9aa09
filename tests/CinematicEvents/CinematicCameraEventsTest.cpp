/*
 * Fires cinematic events through the event system and checks what each leaves behind: a paused
 * mover, a message on a port, a queued follow-up event, a movie name or a chosen generic camera.
 * Most events are built as data blobs and fired directly, while driver scenes are queued by Create
 * and run by Flush. Catch collects the messages sent in answer, and the log records calls to the
 * front end. The events act on global state, so the tests put back the mover pointer, the car
 * override and the generic camera they set.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Animation/AnimDriverManager.hpp"
#include "Animation/AnimEntity.hpp"
#include "Animation/AnimScene.hpp"
#include "Animation/NIS.hpp"
#include "Camera/CameraAI.hpp"
#include "ICE/runtime/common/ICEManager.hpp"
#include "Support/GameFakes.hpp"
#include "Frontend/FEAnyMovieScreen.hpp"
#include "Frontend/FEManager.hpp"
#include "generated/Events/ECameraKillICE.hpp"
#include "generated/Events/ECinematicMoment.hpp"
#include "generated/Events/EICECameraPause.hpp"
#include "generated/Events/EICECameraUnPause.hpp"
#include "generated/Events/EICECarAttach.hpp"
#include "generated/Events/EPlayDriverNIS.hpp"
#include "generated/Events/EPlayEndNIS.hpp"
#include "generated/Events/EPlayRaceMovie.hpp"
#include "generated/Events/EPlayRaceNIS.hpp"
#include "Generated/Messages/MDriverNISComplete.hpp"
#include "Generated/Messages/MICECarAttach.hpp"
#include "Nokra/bMemory.hpp"
#include "Render/View.hpp"
#include "Support/MessageCatch.hpp"
#include "Support/ArenaText.hpp"

namespace {

using namespace Fakes;
using EventSys::Hash32;

struct Scene : CAnimScene {
    IAnimEntity *GetAnimEntityWithModelName(const char *) const override { return nullptr; }
    void EnableAICarControl(IVehicle *) override {}
};
// Making one is enough for the events to find it; no test passes the object on. GetAnimScene is
// const but hands out a changeable scene, and the cast is valid because the tests' objects are not
// const.
struct Cinematic : INIS {
    Scene mScene;
    bool mPlaying = false;
    CAnimScene *GetAnimScene() const override { return const_cast<Scene *>(&mScene); }
    bool IsPlaying() const override { return mPlaying; }
};

class CinematicCameraEvents : public ::testing::Test {
protected:
    void SetUp() override { EventTest::Start(); }
    void TearDown() override { EventSys::ClearQueues(-1); }
    Log mLog;
};

TEST_F(CinematicCameraEvents, CameraPauseAndKill) {
    FireAndRun(StaticBlob(EICECameraPause::kEventID), {}); // no mover: nothing
    ICECameraMover mover(EVIEW_PLAYER1, nullptr, nullptr, nullptr);
    TheICEManager.mCameraMover = &mover;
    FireAndRun(StaticBlob(EICECameraPause::kEventID), {});
    EXPECT_TRUE(mover.mPaused);
    FireAndRun(StaticBlob(EICECameraUnPause::kEventID), {});
    EXPECT_FALSE(mover.mPaused);
    // The mover is a local, so the manager's pointer has to be cleared before it goes.
    TheICEManager.mCameraMover = nullptr;

    Cinematic nis;
    FireAndRun(StaticBlob(ECameraKillICE::kEventID), {});
    // The flag starts out true, and a kill leaves it so until the cinematic is playing.
    EXPECT_TRUE(nis.mScene.mControllingCamera); // not playing yet
    nis.mPlaying = true;
    FireAndRun(StaticBlob(ECameraKillICE::kEventID), {});
    EXPECT_FALSE(nis.mScene.mControllingCamera);
}

TEST_F(CinematicCameraEvents, CarAttachTellsTheCameraPort) {
    Catch<MICECarAttach> camera("CameraMessagePort");
    Car car(mLog);
    FireAndRun(StaticBlob(EICECarAttach::kEventID), ForSimable(car.Handle()));
    ASSERT_EQ(camera.mGot.size(), 1u);
    EXPECT_EQ(camera.mGot[0].fHandle, car.Handle());
    EXPECT_EQ(camera.mGot[0].mSize, 20u);
}

TEST_F(CinematicCameraEvents, EndNISChainsTheNextSceneAsAnIntro) {
    ArenaText x("X");
    EventSys::FireEvent(StaticBlob(EPlayEndNIS::kEventID).U(x.Offset()).Data(), nullptr, false);
    // Pop takes the follow-up out of the queue, and mDeletionPoint then points at it. The name
    // check is fatal and comes before the fields are read, because the cast itself checks nothing.
    ASSERT_TRUE(EventSys::Pop(0));
    auto *next = reinterpret_cast<EPlayRaceNIS *>(EventTest::Q(0).mDeletionPoint);
    ASSERT_STREQ(next->GetEventName(), "EPlayRaceNIS");
    EXPECT_STREQ(next->fSceneName, "X");
    EXPECT_STREQ(next->fSceneType, "Intro");
    EXPECT_EQ(next->fStartMarker.Value, 0u);
    EXPECT_STREQ(next->fPreMovie, "");
    EXPECT_STREQ(next->fPostMovie, "");
    EXPECT_EQ(next->fPlayerIdx, 0);
    EXPECT_EQ(next->fCameraTrack, 0);
}

struct PauseLog : FEManager {
    Log &mLog;
    explicit PauseLog(Log &log) : mLog(log) {}
    void OnPauseRequest(int r, bool f, int p) override {
        mLog.push_back("OnPauseRequest(" + std::to_string(r) + "," + std::to_string(f) + "," +
                       std::to_string(p) + ")");
    }
};

TEST_F(CinematicCameraEvents, RaceMovieGoesToTheMovieScreen) {
    PauseLog fe(mLog);
    // Of these 100 characters 63 are kept: an overlong name is cut and still reaches the movie
    // screen.
    std::string longName(100, 'm');
    ArenaText movie(longName.c_str());
    EventSys::FireEvent(StaticBlob(EPlayRaceMovie::kEventID).U(movie.Offset()).Data(), nullptr, false);
    EXPECT_EQ(mLog, Log{"OnPauseRequest(10,1,0)"});
    EXPECT_EQ(std::string(FEAnyMovieScreen::GetMovieName()), std::string(63, 'm'));
}

TEST_F(CinematicCameraEvents, DriverNISRefusalIsReported) {
    Catch<MDriverNISComplete> gameplay("Gameplay");
    Car car(mLog);
    // An empty name is refused, and so is the next request, made while another cinematic exists,
    // even one not playing. Each refusal adds a completion message, so the counts run on through
    // the test.
    EPlayDriverNIS::Create("", 0, 0, 7, car.Handle(), 0);
    EventSys::Flush(0);
    EXPECT_EQ(gameplay.mGot.size(), 1u);
    {
        Cinematic nis;
        EPlayDriverNIS::Create("drv", 0, 0, 7, car.Handle(), 0);
        EventSys::Flush(0);
        EXPECT_EQ(gameplay.mGot.size(), 2u);
    }
    CameraAI::Director director(EVIEW_PLAYER1);
    // Set to true so that the false afterwards has to come from the event.
    CAnimDriverManager::mEnableCameraCut = true;
    EPlayDriverNIS::Create("drv", 0, 0, 7, car.Handle(), 0);
    EventSys::Flush(0);
    EXPECT_FALSE(CAnimDriverManager::mEnableCameraCut);
    EXPECT_EQ(CameraAI::GetCarHandleOverride(1), HSIMABLE{});
    EXPECT_EQ(gameplay.mGot.size(), 3u); // the cut's end is reported
    // With 3 and 0x99 in place of the zeros the override names the car. It is global, so the end
    // of the test clears it.
    EPlayDriverNIS::Create("drv", 3, 0, 7, car.Handle(), 0x99);
    EventSys::Flush(0);
    EXPECT_EQ(CameraAI::GetCarHandleOverride(1), car.Handle());
    // No driver scene is loaded: the request completes at once, no cut.
    EXPECT_FALSE(CAnimDriverManager::mEnableCameraCut);
    EXPECT_EQ(gameplay.mGot.size(), 4u);
    EXPECT_EQ(gameplay.mGot[0].mSize, 24u);
    EXPECT_EQ(gameplay.mGot[0].GetNISName(), nullptr);
    CameraAI::SetCarHandleOverride(1, HSIMABLE{});
}

// A cinematic moment plays a generic camera for a single local player only.
TEST_F(CinematicCameraEvents, CinematicMomentAsksForTheGenericCamera) {
    ArenaText group("Finish");
    // Each call builds a fresh blob with the group's arena offset, take 2 and context 5, the
    // values looked for at the end.
    auto fire = [&] { FireAndRun(StaticBlob(ECinematicMoment::kEventID).U(group.Offset()).U(2).U(5), {}); };
    TheICEManager.SetGenericCameraToPlay("", -1, 0);
    fire(); // no local player
    EXPECT_FALSE(TheICEManager.IsGenericCameraPlaying());
    CameraAI::Director director(EVIEW_PLAYER1);
    const uint32_t ice = CameraAI::ActionKey("CDActionIce").mHash32;
    // The director is not in that mode yet, so finding it there after the last fire is the event's
    // doing.
    EXPECT_NE(director.GetDesiredMode().mHash32, ice);
    PlayerEntity me(mLog, true, 0);
    {
        // The second player lives only in this block; after it there is a single local player
        // again and the same event is accepted.
        PlayerEntity other(mLog, true, 1);
        fire(); // split screen
        EXPECT_FALSE(TheICEManager.IsGenericCameraPlaying());
    }
    fire();
    EXPECT_EQ(TheICEManager.nPlayGenericGroupHash, ICE::StringHash("Finish"));
    EXPECT_EQ(TheICEManager.nPlayGenericTakeIndex, 2);
    EXPECT_EQ(TheICEManager.nPlayGenericContextID, 5);
    EXPECT_EQ(director.GetDesiredMode().mHash32, ice);
    TheICEManager.SetGenericCameraToPlay("", -1, 0);
}

} // namespace
