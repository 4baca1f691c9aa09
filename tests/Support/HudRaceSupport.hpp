#pragma once
// A running race for the heads-up display's readers: the race status of a
// race of a given type with the local players' cars and computer racers,
// each a real racer record, and the data layer's own interfaces behind it.
// An oval race drives the cars round the 100 m oval along traces of speeds
// and updates the race status each tick, as a running race does.

#include <cmath>
#include <memory>
#include <vector>

#include "Database/DAL/DALManager.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/IInput.hpp"
#include "Interfaces/Simables/ITransmission.hpp"
#include "Sim/common/Sim.hpp"
#include "Support/DALSupport.hpp"
#include "Support/GameFakes.hpp"
#include "Support/RaceSupport.hpp"
#include "Support/RoadSupport.hpp"
#include "World/WRoadNetwork/WPathFinder.hpp"
#include "World/WRoadNetwork/WRoadNav.hpp"
#include "eventsys/EventSys.hpp"

namespace HudRace {

// The controls a tachometer reads.
class Input : public IInput {
public:
    explicit Input(UCOM::Object *o) : IInput(o) {}
    void ClearInput() override {}
    void SetControlGas(float gas) override { mGas = gas; }
    void SetControlBrake(float brake) override { mBrake = brake; }
    float GetControlGas() const override { return mGas; }
    float GetControlBrake() const override { return mBrake; }
    float GetControlClutch() const override { return mClutch; }
    bool IsAutomaticShift() const override { return mAutomatic; }
    bool IsManualClutch() const override { return mManualClutch; }
    float mGas = 1.0f, mBrake = 1.0f, mClutch = 0.0f;
    bool mAutomatic = true, mManualClutch = false;
};

class RaceEngine : public IRaceEngine {
public:
    explicit RaceEngine(UCOM::Object *o) : IRaceEngine(o) {}
    Rpm GetPerfectLaunchRange(float &range) override {
        range = 500.0f;
        return 4000.0f;
    }
};

// A racer's car with what the heads-up display asks of it.
struct RaceCar : Fakes::TraceCar {
    explicit RaceCar(Fakes::Log &log) : Fakes::TraceCar(log), mControls(this), mRaceEngine(this) {}
    Input mControls;
    RaceEngine mRaceEngine;
};

// A racer's driver as the race reads it: a road navigator kept at the car.
class Driver : public IVehicleAI {
public:
    explicit Driver(UCOM::Object *o) : IVehicleAI(o) {}
    void SetDriverStyle(DriverStyle) override {}
    bool GetForceBrakeLightsOn() const override { return false; }
    WRoadNav *GetDriveToNav() override { return &mNav; }
    WRoadNavWithCookies mNav;
};

// A car with a driver, which a race measures along its route.
struct DrivenCar : RaceCar {
    explicit DrivenCar(Fakes::Log &log) : RaceCar(log), mDriver(this) {}
    Driver mDriver;
};

// A race of one type: its summary, the race status and the racers. The
// first `players` racers are the local players (settings 0 and 1).
class Race {
public:
    Race(int type, int racers, int players = 1, int laps = 3) : Race(type, racers, players, laps, false) {}
    ~Race() {
        mStatus.reset();
        mPlayers.clear();
        mCars.clear();
        mEvents.reset();
        EventSys::ClearQueues(-1);
    }
    Race(const Race &) = delete;
    Race &operator=(const Race &) = delete;

    GRaceStatus &Status() { return *mStatus; }
    GRacerInfo &Racer(int i) { return *mStatus->GetRacerInfo(i); }
    RaceCar &Car(int i) { return *mCars[static_cast<size_t>(i)]; }
    IPlayer *Player(int i) { return &mPlayers[static_cast<size_t>(i)]->mPlayer; }
    // Places by racer-status index: places[i] is racer i's place.
    void Rank(std::initializer_list<int> places) {
        int i = 0;
        for (int p : places)
            Racer(i++).SetRanking(p);
    }

    Fakes::Log mLog;

protected:
    // Driven: the cars have drivers and the race loops.
    Race(int type, int racers, int players, int laps, bool driven)
        : mSummary(driven ? GRaceIndexData::kFlag_LoopingRace : 0u) {
        EventTest::Start();
        if (!gTheDALManager.mInited)
            gTheDALManager.Init();
        mEvents = std::make_unique<DALTest::EventScope>();
        mSummary.mIndex.mRaceType = static_cast<int8_t>(type);
        mSummary.mIndex.mNumLaps = static_cast<uint8_t>(laps);
        mStatus = std::make_unique<GRaceStatus>();
        mStatus->SetRaceParameters(&mSummary.mRace);
        for (int i = 0; i < racers; ++i) {
            if (driven)
                mCars.push_back(std::make_unique<DrivenCar>(mLog));
            else
                mCars.push_back(std::make_unique<RaceCar>(mLog));
            RaceCar &car = *mCars.back();
            if (i < players) {
                mPlayers.push_back(std::make_unique<Fakes::PlayerEntity>(mLog, true, i));
                Fakes::Drive(*mPlayers.back(), car);
            }
            GRacerInfo *r = mStatus->AddSimablePlayer(&car.mSimable);
            char name[16];
            std::snprintf(name, sizeof(name), "Racer%d", i);
            r->SetName(name);
            r->SetRanking(i + 1);
        }
    }

private:
    RaceTest::SummaryRace mSummary;
    std::unique_ptr<DALTest::EventScope> mEvents;
    std::unique_ptr<GRaceStatus> mStatus;
    std::vector<std::unique_ptr<RaceCar>> mCars;
    std::vector<std::unique_ptr<Fakes::PlayerEntity>> mPlayers;
};

// A race round the 100 m oval (a lap of 2 (100 + 50 pi) m): the route
// measured on the road network from a grid 20 m behind the line through
// checkpoints up the straight and on the far straight, the cars
// driven along the centre line by speeds per tick, the race status updated
// each tick as the game updates it, and each checkpoint and each crossing
// of the line noted in the racer's record, as the race's scripts do (the
// grid's run up to the line is the first lap's start: too short to time).
class OvalRace : public Race {
public:
    static constexpr float kTick = 1.0f / 60.0f;
    static constexpr float kGrid = 30.0f, kLine = 50.0f; // along the centre line from (0, 0, -50)
    static constexpr float kLap = 2.0f * (100.0f + 3.14159265f * 50.0f);
    // The checkpoints past the line: up the straight and half-way down the far one.
    static constexpr float kCheckpoints[2] = {40.0f, 100.0f + 3.14159265f * 50.0f};

    OvalRace(int type, int racers, int players = 1, int laps = 3)
        : Race(type, racers, players, laps, true), mAlong(static_cast<size_t>(racers), kGrid),
          mLaps(static_cast<size_t>(racers), 0) {
        mStarted = mRoads.Start();
        mFinder.reset(static_cast<PathFinder *>(PathFinder::Construct(Sim::Param())));
        const UMath::Vector4 points[] = {{0, 0, -20, 0}, {0, 0, 40, 0}, {-100, 0, 0, 0}, {0, 0, 0, 0}};
        const UMath::Vector4 dirs[] = {{0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, -1, 0}, {0, 0, 1, 0}};
        Status().DoDetermineRaceLength(2, points, dirs, true, laps, true, -1, false);
        Sim::Internal::mTime = 0.0f;
        for (int i = 0; i < racers; ++i) {
            Place(i, 0.0f);
            Racer(i).SetState(GRacerInfo::kState_Racing);
            Racer(i).StartRace();
        }
        EventSys::Flush(0);
    }
    ~OvalRace() { Sim::Internal::mTime = 0.0f; }

    bool Routed() { return mStarted && (Status().GetRaceRouteFlags() & GRaceStatus::kRoute_NoPath) == 0; }
    DrivenCar &Driven(int i) { return static_cast<DrivenCar &>(Car(i)); }
    float Along(int i) const { return mAlong[static_cast<size_t>(i)]; }

    // One tick: racer i drives at speeds[i] m/s (the last speed for the rest).
    void Tick(std::initializer_list<float> speeds) {
        std::vector<float> v(speeds);
        for (size_t i = 0; i < mAlong.size(); ++i) {
            const float speed = v.empty() ? 0.0f : v[i < v.size() ? i : v.size() - 1];
            mAlong[i] += speed * kTick;
            Place(static_cast<int>(i), speed);
        }
        Sim::Internal::mTime += kTick;
        Status().Update(kTick);
        EventSys::Flush(0);
    }

private:
    void Place(int i, float speed) {
        DrivenCar &car = Driven(i);
        const float s = mAlong[static_cast<size_t>(i)];
        const UMath::Vector3 p = OvalCentre(s), f = OvalHeading(s);
        car.mBody.mForward = f;
        car.mBody.mPosition = p;
        car.mSimable.mPosition = p;
        car.mSimable.mVelocity = UMath::Vector3(f.x * speed, f.y * speed, f.z * speed);
        car.mBody.mSpeed = speed;
        car.mVehicle.mSpeed = speed;
        WRoadNavWithCookies &nav = car.mDriver.mNav;
        nav.SetNavType(WRoadNav::kTypeDirection);
        nav.InitAtPoint(p, f, true, 0.0f);
        nav.UpdateCookieTrail(1.0f);
        // The checkpoints, then the line.
        GRacerInfo &r = Racer(i);
        const float lapped = std::fmod(s - kLine, kLap);
        for (int c : {1, 2})
            if (r.mStats.mLocal.mCheckpointsHitThisLap == c - 1 && s > kLine && lapped >= kCheckpoints[c - 1])
                r.CheckpointReached(c);
        // The crossing just off the grid starts the first lap; each later one ends a lap.
        int &laps = mLaps[static_cast<size_t>(i)];
        const int crossed = s < kLine ? 0 : static_cast<int>(std::floor((s - kLine) / kLap));
        if (crossed > laps) {
            laps = crossed;
            Status().SetLapTime(r.GetLapsCompleted(), i, r.mLapTimer.GetTime());
            r.StartLap(laps + 1);
        }
    }

    RoadWorld mRoads{OvalRoads()};
    bool mStarted = false;
    std::unique_ptr<PathFinder> mFinder;
    std::vector<float> mAlong;
    std::vector<int> mLaps;
};

} // namespace HudRace
