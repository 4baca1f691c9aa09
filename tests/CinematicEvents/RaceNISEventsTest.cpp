/*
 * Fires race cinematic events into the event system and checks, as lines of text, which calls
 * reach a fake cinematic activity. The fixture registers a factory function, so the code under
 * test makes its activity here, and that activity writes its INIS calls to the fixture's log. The
 * player's car, a marker, a camera or a crash record supplies the start placement, and each test
 * compares the log with the expected calls in order. The log pointer must be set before an event
 * runs, and activities last until they are cleared by hand.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Animation/AnimScene.hpp"
#include "Animation/NIS.hpp"
#include "Camera/Actions/CDActionDrive.hpp"
#include "Camera/Camera.hpp"
#include "ICE/runtime/common/ICEManager.hpp"
#include "Support/GameFakes.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Support/DALSupport.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Gameplay/Core/GManagerBase.hpp"
#include "Gameplay/GManager.hpp"
#include "Gameplay/GMarker.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Gameplay/GRuntimeInstance.hpp"

#include "generated/Events/EMagicBlackCurtain.hpp"
#include "generated/Events/EMagicBlackCurtainOff.hpp"
#include "generated/Events/EPlayRaceNIS.hpp"
#include "Render/View.hpp"
#include "generated/Events/EPlayRecordedNIS.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bStringHash.hpp"
#include "QivXSound/QivXSound.hpp"
#include "Sim/common/SimActivity.hpp"
#include "Support/ArenaText.hpp"
#include "Support/GameplaySupport.hpp"

namespace {

using namespace Fakes;
using EventSys::Hash32;

// MakeNIS is a plain function with no fixture to hand, so the fake finds the log through this
// pointer. SetUp aims it at the fixture's mLog, so it is valid only while that fixture lives.
Log *gNISLog = nullptr;

// The cinematic activity the factory makes: an activity that offers INIS.
struct NISActivity : UCOM::Object {
    struct Activity : Sim::IActivity {
        explicit Activity(UCOM::Object *o) : Sim::IActivity(o) {}
        void Release() override {}
        bool Attach(UCOM::IUnknown *) override { return false; }
        bool Detach(UCOM::IUnknown *) override { return false; }
        const Sim::Attachments *GetAttachments() const override { return nullptr; }
    } mActivity;
    struct Cinematic : INIS {
        explicit Cinematic(UCOM::Object *o) : INIS(o) {}
        CAnimScene *GetAnimScene() const override { return nullptr; }
        void AddRaceCars(int t, const char *s) override {
            gNISLog->push_back("AddRaceCars(" + std::to_string(t) + "," + s + ")");
        }
        // V(p) brings its own parentheses, so the line reads "StartLocation(5,0,7),1)" with a
        // closing one left over. The expected strings keep that shape.
        void StartLocation(const UMath::Vector3 &p, float h) override {
            gNISLog->push_back("StartLocation" + V(p) + "," + F(h) + ")");
        }
        // A null name is logged as "null", because appending a null char pointer to a string is
        // undefined. RecordedNISStartsAtOnceForAnyType relies on it.
        void SetPreMovie(const char *m) override {
            gNISLog->push_back(std::string("Pre(") + (m ? m : "null") + ")");
        }
        void SetPostMovie(const char *m) override {
            gNISLog->push_back(std::string("Post(") + (m ? m : "null") + ")");
        }
        void Load(int t, const char *s, int c, bool f) override {
            gNISLog->push_back("Load(" + std::to_string(t) + "," + s + "," + std::to_string(c) + "," +
                               std::to_string(f) + ")");
        }
    } mNIS;
    // Both interfaces are built on the same UCOM object, which ties the INIS to the IActivity that
    // MakeNIS returns.
    NISActivity() : mActivity(this), mNIS(this) {}
};
// Owns the fakes, since their Release does nothing. Each is a separate heap object, so the pointer
// MakeNIS hands out stays valid when the vector grows.
std::vector<std::unique_ptr<NISActivity>> gActivities;

Sim::IActivity *MakeNIS(Sim::Param) {
    gActivities.push_back(std::make_unique<NISActivity>());
    return &gActivities.back()->mActivity;
}

class RaceNISEvents : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        gNISLog = &mLog;
        // v0 serves as the forward direction and v3 as the position, so a cinematic placed by the
        // car logs (5,0,7) and heading 1.
        car.mSimable.mTransform.v0 = UMath::Vector4(0, 0, 1, 0);
        car.mSimable.mTransform.v3 = UMath::Vector4(5, 0, 7, 1);
        Drive(me, car);
    }
    void TearDown() override {
        EventSys::ClearQueues(-1);
        gActivities.clear();
        // Undoes the option set in MomentsNeedTheJumpCamera, so that it does not leak into later
        // tests.
        DALTest::ClearInt(DAL_OPTIONS_JUMP_CAM_ON);
    }
    // Appends the event's fields in order. Strings travel as arena offsets, so the ArenaText
    // objects must outlive the event's run. The integer 2 comes back as the third argument of
    // Load.
    StaticBlob RaceData(uint32_t marker, const ArenaText &scene, const ArenaText &type, const ArenaText &pre,
                        const ArenaText &post) {
        return std::move(StaticBlob(EPlayRaceNIS::kEventID)
                             .U(marker)
                             .U(scene.Offset())
                             .U(type.Offset())
                             .I(0)
                             .I(2)
                             .U(pre.Offset())
                             .U(post.Offset()));
    }
    // Declared before car and me, which are built from it: members are initialised in declaration
    // order.
    Log mLog;
    UCOM::Factory<Sim::Param, Sim::IActivity, UCrc32>::Prototype mProto{UCrc32(stringhash32("NISActivity")),
                                                                        &MakeNIS};
    Car car{mLog};
    PlayerEntity me{mLog, true, 0};
    ArenaText scene{"SC01"}, intro{"intro"}, moment{"Moment"}, finish{"FinishCam"}, cliff{"FINISHCAMCLIFF"},
        bogus{"Bogus"}, pre{"pre"}, post{"post"}, replay{"Replay"}, pip{"PIP"};
};

TEST_F(RaceNISEvents, IntroStartsAtThePlayersCar) {
    FireAndRun(RaceData(0, scene, intro, pre, post), {});
    // Forward (0, 0, 1): heading 1.
    EXPECT_EQ(mLog, (Log{"AddRaceCars(1,SC01)", "Pre(pre)", "Post(post)", "StartLocation(5,0,7),1)",
                         "Load(1,SC01,2,1)"}));
    ASSERT_EQ(gActivities.size(), 1u);
    // One cinematic at a time.
    mLog.clear();
    // The first activity still exists, so this second request must leave the log untouched.
    FireAndRun(RaceData(0, scene, intro, pre, post), {});
    EXPECT_TRUE(mLog.empty());
}

// A marker at simulation (1, 2, 3) facing (1, 0, 0): world (3, -1, 2), turned -90 degrees.
const char *kStartMarker = R"(
collection gameplay nis_start parent marker
Template 0
TemplateBinding 5
Position 3 -1 2
Rotation -90
)";

TEST_F(RaceNISEvents, MarkerPlacementAndHeading) {
    GameplayTest::GameplayData gameplay(kStartMarker);
    gameplay.Manager().BeginGameplay();
    // Drops whatever starting gameplay queued, so that the log holds the calls of the event under
    // test.
    EventSys::ClearQueues(-1);
    const uint32_t key = Attrib::StringToKey("nis_start");
    // Without the marker the event would fall back to the car's placement, so this is checked
    // first.
    ASSERT_NE(FindObject<GMarker>(key), nullptr);
    FireAndRun(RaceData(key, scene, intro, pre, post), {});
    // The marker's turn is the maths library's, within its sine's accuracy.
    const std::string at = "StartLocation(1,2,3),";
    ASSERT_EQ(mLog[3].compare(0, at.size(), at), 0) << mLog[3];
    // Entry 3 follows AddRaceCars, Pre and Post. stof stops at the closing parenthesis, so "0.75)"
    // reads as 0.75.
    EXPECT_NEAR(std::stof(mLog[3].substr(at.size())), 0.75f, 0.001f) << mLog[3];
    gActivities.clear();
    // With the earlier cinematic still in place the next request would be ignored, as the intro
    // test shows.
    INIS::mInstance = nullptr;
    mLog.clear();
    // A marker that names nothing keeps the car's placement.
    FireAndRun(RaceData(0x99, scene, intro, pre, post), {});
    EXPECT_EQ(mLog[3], "StartLocation(5,0,7),1)");
}

TEST_F(RaceNISEvents, MomentsNeedTheJumpCamera) {
    FireAndRun(RaceData(0, scene, moment, pre, post), {});
    FireAndRun(RaceData(0, scene, bogus, pre, post), {});
    EXPECT_TRUE(mLog.empty());
    DALTest::SetInt(DAL_OPTIONS_JUMP_CAM_ON, 1);
    // With the option now on, this flag alone must still hold the moment back.
    gGameBreakerCamera = true;
    FireAndRun(RaceData(0, scene, moment, pre, post), {});
    EXPECT_TRUE(mLog.empty());
    // Also restores the global for later tests, as TearDown does not touch it.
    gGameBreakerCamera = false;
    FireAndRun(RaceData(0, scene, moment, pre, post), {});
    // Moments do not add the race cars.
    EXPECT_EQ(mLog, (Log{"Pre(pre)", "Post(post)", "StartLocation(5,0,7),1)", "Load(5,SC01,2,1)"}));
}

// The jump camera option is left unset here, so this type, unlike a moment, plays without it.
TEST_F(RaceNISEvents, APictureInPictureShotLeavesTheRaceCarsToTheRace) {
    FireAndRun(RaceData(0, scene, pip, pre, post), {});
    // A camera take only: nothing would drive cars it took.
    EXPECT_EQ(mLog, (Log{"Pre(pre)", "Post(post)", "StartLocation(5,0,7),1)", "Load(6,SC01,2,1)"}));
}

TEST_F(RaceNISEvents, CliffFinishOnlyDetachesTheCamera) {
    GRaceStatus race;
    GRacerInfo &racer = *race.AddSimablePlayer(nullptr);
    QivXSound sound;
    FireAndRun(RaceData(0, cliff, finish, pre, post), {});
    EXPECT_TRUE(mLog.empty());
    EXPECT_TRUE(racer.IsFlagSet(GRacerInfo::kFlag_CameraDetached));
    // Comparing the whole word shows that no other flag was raised.
    EXPECT_EQ(racer.mFlags, static_cast<unsigned int>(GRacerInfo::kFlag_CameraDetached));
    EXPECT_TRUE(gActivities.empty());
}

TEST_F(RaceNISEvents, OtherFinishCamerasStartAtPlayerOnesCamera) {
    Camera camera;
    // Simulation axes are (-y, z, x) of the world's: (10, 20, 5) becomes (-20, 5, 10), and
    // direction (0, -1, 0) becomes (1, 0, 0).
    camera.GetCurrentKey().Position = bVector3(10, 20, 5);
    camera.GetCurrentKey().Direction = bVector3(0, -1, 0);
    View::sViews[EVIEW_PLAYER1].pCamera = &camera;
    GameplayTest::GameplayData gameplay(kStartMarker);
    gameplay.Manager().BeginGameplay();
    EventSys::ClearQueues(-1);
    // The start marker is ignored for finish cameras.
    FireAndRun(RaceData(Attrib::StringToKey("nis_start"), scene, finish, pre, post), {});
    // The view is global and the camera a local, so the pointer must be cleared before the test
    // returns.
    View::sViews[EVIEW_PLAYER1].pCamera = nullptr;
    // Direction (1, 0, 0) in the simulation: heading 0.75.
    EXPECT_EQ(mLog, (Log{"Pre(pre)", "Post(post)", "StartLocation(-20,5,10),0.75)", "Load(12,SC01,2,1)"}));
}

TEST(BlackCurtain, FadesPlayerOnesCamera) {
    EventTest::Start();
    EMagicBlackCurtain::Create(); // no mover: nothing
    Camera camera;
    CameraMover mover(EVIEW_NONE, CM_NONE_TYPE);
    mover.pCamera = &camera;
    ASSERT_TRUE(View::sViews[EVIEW_PLAYER1].AttachGameCameraMover(&mover));
    EMagicBlackCurtain::Create();
    EXPECT_EQ(camera.GetCurrentKey().FadeColor.w, 1.0f);
    EMagicBlackCurtainOff::Create();
    EXPECT_EQ(camera.GetCurrentKey().FadeColor.w, 0.0f);
    EXPECT_EQ(camera.GetCurrentKey().FadeColor.x, 0.0f);
    // The mover and camera are locals, so they are detached from the global view before they go
    // out of scope.
    View::sViews[EVIEW_PLAYER1].UnattachGameCameraMover(&mover);
    EventSys::ClearQueues(-1);
}

TEST_F(RaceNISEvents, ReplayStartsAtTheCrash) {
    GRaceStatus race;
    ASSERT_NE(me.mPlayer.GetSimable(), nullptr);
    GRacerInfo &racer = *race.AddSimablePlayer(me.mPlayer.GetSimable());
    // Differs from the car's (5, 0, 7), so the logged place shows which source was used.
    racer.mCrashPosition = UMath::Vector3(9, 9, 9);
    racer.mCrashDirection = UMath::Vector3(0, 0, 1);
    // With the game breaker on, the replay must also toggle it, and does so after Load.
    me.mPlayer.mGameBreaker = true;
    FireAndRun(RaceData(0, scene, replay, pre, post), {});
    EXPECT_EQ(mLog, (Log{"Pre(pre)", "Post(post)", "StartLocation(9,9,9),1)", "Load(14,SC01,2,1)",
                         "ToggleGameBreaker"}));
}

TEST_F(RaceNISEvents, RecordedNISStartsAtOnceForAnyType) {
    // No queue is run after this call, so the log must be filled by the time it returns. The event
    // has no marker or movie names: the car gives the placement, and the unknown type loads as 0.
    EventSys::FireEvent(
        StaticBlob(EPlayRecordedNIS::kEventID).U(scene.Offset()).U(bogus.Offset()).I(0).I(4).Data(), nullptr,
        false);
    EXPECT_EQ(mLog, (Log{"AddRaceCars(0,SC01)", "Pre(null)", "Post(null)", "StartLocation(5,0,7),1)",
                         "Load(0,SC01,4,1)"}));
}

} // namespace
