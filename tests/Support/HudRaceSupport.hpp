#pragma once
// A running race for the heads-up display's readers: the race status of a
// race of a given type with the local players' cars and computer racers,
// each a real racer record, and the data layer's own interfaces behind it.

#include <memory>
#include <vector>

#include "Database/DAL/DALManager.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Interfaces/Simables/IInput.hpp"
#include "Interfaces/Simables/ITransmission.hpp"
#include "Support/DALSupport.hpp"
#include "Support/GameFakes.hpp"
#include "Support/RaceSupport.hpp"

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

// A race of one type: its summary, the race status and the racers. The
// first `players` racers are the local players (settings 0 and 1).
class Race {
public:
    Race(int type, int racers, int players = 1, int laps = 3) : mSummary() {
        EventTest::Start();
        if (!gTheDALManager.mInited)
            gTheDALManager.Init();
        mEvents = std::make_unique<DALTest::EventScope>();
        mSummary.mIndex.mRaceType = static_cast<int8_t>(type);
        mSummary.mIndex.mNumLaps = static_cast<uint8_t>(laps);
        mStatus = std::make_unique<GRaceStatus>();
        mStatus->SetRaceParameters(&mSummary.mRace);
        for (int i = 0; i < racers; ++i) {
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

private:
    RaceTest::SummaryRace mSummary;
    std::unique_ptr<DALTest::EventScope> mEvents;
    std::unique_ptr<GRaceStatus> mStatus;
    std::vector<std::unique_ptr<RaceCar>> mCars;
    std::vector<std::unique_ptr<Fakes::PlayerEntity>> mPlayers;
};

} // namespace HudRace
