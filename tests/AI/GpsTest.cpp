// Route guidance on a writer-made grid of roads: engaging, the arrow ahead
// of the car, arrival, losing and re-establishing the route, and where the
// arrow is drawn.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AI/GPS.hpp"
#include "Camera/Camera.hpp"
#include "Database/DAL/DALPauseStates.hpp"
#include "Frontend/Hud/FEngHud.hpp"
#include "Support/MirrorHud.hpp"
#include "Support/LanguageSupport.hpp"
#include "generated/Events/EEnterCareerZone.hpp"
#include "generated/Events/EFlasherGeneric.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Render/FrameTrace.hpp"
#include "Render/View.hpp"
#include "Support/RoadSupport.hpp"
#include "World/WRoadNetwork/WPathFinder.hpp"
#include "generated/Events/EGPSFinished.hpp"
#include "generated/Events/EGPSLost.hpp"

using namespace Fakes;

namespace {

// The player's car: a body moved by hand and a vehicle that reports it.
class PlayerVehicle : public Vehicle {
public:
    PlayerVehicle(UCOM::Object *o, Log &log, ISimable *s, Body &body) : Vehicle(o, log, s), mBody(body) {}
    // Reads through the reference to the body, so a move made by the test is seen at the next call
    // without telling the vehicle.
    const UMath::Vector3 &GetPosition() const override { return mBody.mPosition; }
    void ComputeHeading(UMath::Vector3 *v) override { *v = UMath::Vector3(0, 0, 1); }
    Body &mBody;
};

// The members are built in the order they are declared: the log first because the other three take
// it, and the simable and body before the vehicle, which is given both. Joining VEHICLE_PLAYERS is
// what makes this the car that guidance works for.
struct PlayerCar : UCOM::Object {
    PlayerCar() : mSimable(this, mLog), mBody(this, mLog), mVehicle(this, mLog, &mSimable, mBody) {
        mSimable.mBody = &mBody;
        mVehicle.AddToList(VEHICLE_PLAYERS);
    }
    // Body and simable each hold a position of their own, so both are written; otherwise code
    // asking one would place the car elsewhere than code asking the other.
    void MoveTo(float x, float z) {
        mBody.mPosition = UMath::Vector3(x, 0, z);
        mSimable.mPosition = mBody.mPosition;
    }
    Log mLog;
    Simable mSimable;
    Body mBody;
    PlayerVehicle mVehicle;
};

// Two columns of junctions 100 m apart (x = 0 and x = 100), 100 m between rows.
class GpsWorld : public ::testing::Test {
protected:
    GpsWorld() : mWorld(GridRoads(2, 6, 4, 100.0f), nullptr, 700.0f, 20.0f) {}
    void SetUp() override {
        ASSERT_TRUE(mWorld.Start()) << mWorld.mError;
        EventTest::Start();
        // The path finder is made before the guidance and deleted after it, so it is there for the
        // whole life of mGps.
        mFinder = static_cast<PathFinder *>(PathFinder::Construct(Sim::Param()));
        mGps = static_cast<Gps *>(Gps::Construct(Sim::Param()));
        ASSERT_NE(mGps, nullptr);
        // The start is on the x = 0 column, 470 m short of the target at z = 480 on the same
        // column.
        mCar.MoveTo(0.0f, 10.0f);
    }
    void TearDown() override {
        // Both pointers are null if SetUp stopped at an assertion, and deleting null does nothing.
        delete mGps;
        delete mFinder;
        EventSys::ClearQueues(-1);
    }
    // The GPS events waiting, with the reconnect flag of each loss.
    std::vector<std::string> Events() {
        // Drains queue 0, so a second call returns only what was posted since the first. The loop
        // ends when Pop reports that there was nothing to take.
        std::vector<std::string> out;
        for (;;) {
            const std::string next = EventTest::PeekNext(0);
            // The flag is read before Pop, while the event is still in the queue, and the cast
            // holds only because the name has just been compared.
            if (next == "EGPSLost")
                out.push_back(
                    "EGPSLost(" +
                    std::to_string(
                        reinterpret_cast<EGPSLost *>(EventTest::Q(0).mDeletionPoint)->fGPSReconnect) +
                    ")");
            else if (!next.empty())
                out.push_back(next);
            if (!EventSys::Pop(0))
                break;
        }
        return out;
    }
    void Run(float seconds, float dt = 1.0f / 60.0f) {
        for (float t = 0.0f; t < seconds; t += dt)
            mGps->Update(dt);
    }

    RoadWorld mWorld;
    PlayerCar mCar;
    PathFinder *mFinder = nullptr;
    Gps *mGps = nullptr;
    const UMath::Vector3 mTarget{0.0f, 0.0f, 480.0f};
};

} // namespace

TEST_F(GpsWorld, EngagingFindsARouteAndAMaximumDeviationOfZeroMeans150) {
    EXPECT_FALSE(GPS_IsEngaged());
    ASSERT_TRUE(GPS_Engage(mTarget, 0.0f, false));
    EXPECT_TRUE(GPS_IsEngaged()) << "what the career zone flasher asks";
    EXPECT_EQ(mGps->GetState(), GPS_TRACKING);
    EXPECT_EQ(mGps->GetMaxDeviation(), 150.0f);
    // The distance is 20 straight after engaging, before any Update has run.
    EXPECT_EQ(mGps->GetPathDist(), 20.0f);
    EXPECT_TRUE(mGps->GetRoadNav().OnPath());
    // Engaging again needs no disengage first: the new limit replaces the old one.
    ASSERT_TRUE(GPS_Engage(mTarget, 40.0f, false));
    EXPECT_EQ(mGps->GetMaxDeviation(), 40.0f);
    GPS_Disengage();
    EXPECT_FALSE(GPS_IsEngaged());
    // The car still exists but is no longer listed as a player's, which is enough for engaging to
    // fail and leave guidance down.
    mCar.mVehicle.RemoveFromList(VEHICLE_PLAYERS);
    EXPECT_FALSE(GPS_Engage(mTarget, 0.0f, false)) << "no player car";
    EXPECT_FALSE(GPS_IsEngaged());
}

TEST_F(GpsWorld, TheArrowSettlesTwentyMetresAheadAtRestAndEightyFromTwentySixPointSevenMetresASecond) {
    ASSERT_TRUE(GPS_Engage(mTarget, 0.0f, false));
    // At rest the arrow stays 20 m ahead of the car at z = 10, so at z = 30.
    Run(3.0f);
    EXPECT_EQ(mGps->GetPathDist(), 20.0f);
    EXPECT_NEAR(mGps->GetPosition().z, 30.0f, 0.5f);
    EXPECT_NEAR(mGps->GetDirection().z, 1.0f, 1e-3f);
    struct Case {
        float speed, settles;
    };
    // The results fit three times the speed held between 20 and 80: 26.67 gives 80, 40 would give
    // 120 and is held to 80, 10 gives 30, and 0 is lifted to 20. Each case starts from the
    // distance the one before settled at.
    for (const Case &c :
         {Case{80.0f / 3.0f, 80.0f}, Case{40.0f, 80.0f}, Case{10.0f, 30.0f}, Case{0.0f, 20.0f}}) {
        // Only the velocity changes. The car stays at z = 10, so the arrow's place is 10 plus the
        // settled distance.
        mCar.mBody.mVelocity = UMath::Vector3(0, 0, c.speed);
        float last = mGps->GetPathDist();
        // 600 ticks are 10 s. The distance may change by 10 m a second at most, so the longest
        // change, from 20 to 80, needs 6 s of them.
        for (int tick = 0; tick < 600; ++tick) {
            mGps->Update(1.0f / 60.0f);
            const float now = mGps->GetPathDist();
            ASSERT_LE(std::fabs(now - last), 10.0f / 60.0f + 1e-4f) << c.speed;
            last = now;
        }
        EXPECT_NEAR(mGps->GetPathDist(), c.settles, 1e-3f) << c.speed;
        EXPECT_NEAR(mGps->GetPosition().z, 10.0f + c.settles, 0.5f) << c.speed;
    }
    EXPECT_EQ(mGps->GetState(), GPS_TRACKING);
    EXPECT_TRUE(Events().empty());
}

TEST_F(GpsWorld, ReachingWithinThirtyMetresOfTheTargetFinishes) {
    ASSERT_TRUE(GPS_Engage(mTarget, 0.0f, false));
    // The two places bracket the 30 m limit: z = 445 leaves 35 m, z = 455 leaves 25 m.
    mCar.MoveTo(0.0f, 445.0f);
    mGps->Update(1.0f / 60.0f);
    EXPECT_TRUE(Events().empty()) << "35 m away";
    EXPECT_TRUE(GPS_IsEngaged());
    mCar.MoveTo(0.0f, 455.0f);
    mGps->Update(1.0f / 60.0f);
    EXPECT_EQ(Events(), std::vector<std::string>{"EGPSFinished"});
    EXPECT_FALSE(GPS_IsEngaged());
    mGps->Update(1.0f / 60.0f);
    EXPECT_TRUE(Events().empty()) << "down, nothing more";
}

TEST_F(GpsWorld, TheSixthLossWithoutAlwaysReEstablishingPostsLostWithZeroAndStaysDown) {
    for (bool always : {false, true}) {
        // The pass before ended at z = 150, so the car goes back to the start before engaging. The
        // count expected below starts from 1 again in the second pass.
        mCar.MoveTo(0.0f, 10.0f);
        ASSERT_TRUE(GPS_Engage(mTarget, 20.0f, always));
        std::vector<std::string> want;
        // Every update the car is on the other column: off the route, far
        // from the arrow, and a new route from there is found.
        for (int loss = 1; loss <= 6; ++loss) {
            // Odd losses put the car at x = 100 and even ones at x = 0, each time 100 m from the
            // column it was on and well past the allowed deviation of 20.
            mCar.MoveTo(loss % 2 ? 100.0f : 0.0f, 150.0f);
            mGps->Update(1.0f / 60.0f);
            const bool reEngaged = loss <= 5 || always;
            EXPECT_EQ(Events(), std::vector<std::string>{reEngaged ? "EGPSLost(1)" : "EGPSLost(0)"})
                << "loss " << loss << " always " << always;
            EXPECT_EQ(GPS_IsEngaged(), reEngaged) << loss;
            // The sixth loss without always is not counted as an attempt, so the count stays at 5;
            // with always it goes on to 6.
            EXPECT_EQ(mGps->GetReEstablishAttemptCount(), always ? loss : std::min(loss, 5)) << loss;
        }
        GPS_Disengage();
    }
}

TEST_F(GpsWorld, TheArrowIsDrawnOnlyInTheFirstPlayerViewWithTheDrivingCameraAndNotWhilePaused) {
    ASSERT_TRUE(GPS_Engage(mTarget, 0.0f, false));
    Run(0.5f);
    Camera camera;
    // The movers differ only in their type and share one camera, so a change in drawing comes from
    // the type.
    CameraMover drive(EVIEW_NONE, CM_DRIVE_CUBIC), other(EVIEW_NONE, CM_NONE_TYPE);
    drive.pCamera = other.pCamera = &camera;
    View &one = View::sViews[EVIEW_PLAYER1], &two = View::sViews[EVIEW_PLAYER2];
    one.pCamera = two.pCamera = &camera;
    ASSERT_TRUE(one.AttachGameCameraMover(&drive));
    ASSERT_TRUE(two.AttachGameCameraMover(&other));
    // Counts the arrow's trace entries for this view from a single call. Clearing first keeps
    // earlier calls out of the count, and tracing is on only for the time of the call.
    auto draws = [&](View &view) {
        gFrameTraceOn = true;
        FrameTraceClear();
        RenderGpsArrows(&view);
        int n = 0;
        for (int i = 0; i < FrameTraceCount(); ++i)
            if (std::string(FrameTraceEntries()[i].Name) == "Gps::Render" &&
                FrameTraceEntries()[i].View == view.GetID())
                ++n;
        gFrameTraceOn = false;
        return n;
    };
    EXPECT_EQ(draws(one), 1);
    EXPECT_EQ(draws(two), 0) << "the second player view";
    // Each mover is taken off its view before it or another is attached there.
    two.UnattachGameCameraMover(&other);
    one.UnattachGameCameraMover(&drive);
    ASSERT_TRUE(one.AttachGameCameraMover(&other));
    EXPECT_EQ(draws(one), 0) << "not the driving camera";
    one.UnattachGameCameraMover(&other);
    ASSERT_TRUE(one.AttachGameCameraMover(&drive));
    // The request is a count shared by the whole program, so it is put back right after the check.
    ++DALPauseStates::mPauseRequest;
    EXPECT_EQ(draws(one), 0) << "paused";
    --DALPauseStates::mPauseRequest;
    {
        // Not while a player's display shows that the route is reconnecting.
        struct Screen : UCOM::Object {
            Screen(Log &log) : mHud(this, log), mMessages(this) {}
            struct Messages : IGenericMessage {
                explicit Messages(UCOM::Object *o) : IGenericMessage(o) {}
                // Keeps the latest text whatever the other arguments are. Hiding does nothing
                // here, so a text stays until the test changes it.
                bool RequestGenericMessage(const char *text, unsigned int, unsigned int, int, int,
                                           int) override {
                    mShowing = text;
                    return true;
                }
                void HideLoopingGenericMessage(int, int) override {}
                bool IsGenericMessageShowing(const char *text) const override { return mShowing == text; }
                std::string mShowing;
            };
            Hud mHud;
            Messages mMessages;
        } screen(mCar.mLog);
        PlayerEntity player(mCar.mLog, true, 0);
        // The screen is declared before the player and so outlives it, which keeps this pointer
        // valid.
        player.mPlayer.mHud = &screen.mHud;
        EXPECT_EQ(draws(one), 1);
        EGPSLost::Create(1);
        EventSys::Flush(0);
        EXPECT_EQ(screen.mMessages.mShowing, "HUD_GPS_CONNECTION_LOST_RECONNECTING");
        EXPECT_EQ(draws(one), 0) << "reconnecting";
        // The fake compares the whole text, so this shorter one no longer counts as reconnecting.
        // Guidance stayed engaged throughout, so the arrow returns.
        screen.mMessages.mShowing = "HUD_GPS_CONNECTION_LOST";
        EXPECT_EQ(draws(one), 1);
    }
    GPS_Disengage();
    EXPECT_EQ(draws(one), 0) << "down";
    one.UnattachGameCameraMover(&drive);
    // The views outlive the test but the camera is a local, so no view may keep a pointer to it.
    one.pCamera = two.pCamera = nullptr;
}

TEST_F(GpsWorld, TheCareerZoneFlasherSeesGuidanceEngaged) {
    TestSupport::LanguageTable texts({{0xE4EFFECD, "entering %s of %s"}});
    TestSupport::MirrorPlayer mirror;
    mirror.Show(true);
    // The flasher's script for a zone entered now.
    auto script = [&] {
        // Pop handles the zone event, which makes the flasher event that is then waiting. Its
        // script must be read before the queues are cleared.
        EEnterCareerZone::Create("docks", "east", 0);
        EventSys::Pop(0);
        EXPECT_EQ(EventTest::PeekNext(0), "EFlasherGeneric");
        const int s = reinterpret_cast<EFlasherGeneric *>(EventTest::Q(0).mDeletionPoint)->fScript;
        EventSys::ClearQueues(-1);
        return s;
    };
    // Taken first as the value to compare with, so the test depends on no particular script
    // number.
    const int down = script();
    ASSERT_TRUE(GPS_Engage(mTarget, 0.0f, false));
    const int engaged = script();
    EXPECT_NE(engaged, down) << "with the mirror shown and guidance on, the other layout";
    GPS_Disengage();
    EXPECT_EQ(script(), down);
}
