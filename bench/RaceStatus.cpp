// One race-status update with four test racers on a looping route of 500
// road nodes: each racer's per-tick step (speeds, distances, its race
// distance from the route's node map, completion), the weighted field
// progress, the ranking pass, splits and the timing messages. Goal: at
// most 2 us per update.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Sim/common/Sim.hpp"
#include "World/WRoadNetwork/WPathFinder.hpp"
#include "eventsys/EventSys.hpp"
#include "tests/Support/GameFakes.hpp"
#include "tests/Support/RaceSupport.hpp"
#include "tests/Support/RoadSupport.hpp"

namespace {

constexpr int kNodes = 500;
constexpr float kPi = 3.14159265f;
constexpr float kRadius = 550.0f; // one road holds at most 4000 m

UMath::Vector3 OnLoop(float turn) {
    const float a = turn * 2.0f * kPi;
    return UMath::Vector3(kRadius * std::cos(a), 0.0f, kRadius * std::sin(a));
}

// A circle of 500 nodes joined by one road, driven anticlockwise.
std::string LoopRoads() {
    std::ostringstream o;
    o << "rprofile 1  1 4 2  1 4 2\n";
    for (int i = 0; i < kNodes; ++i) {
        const UMath::Vector3 p = OnLoop(static_cast<float>(i) / kNodes);
        o << "rnode " << p.x << " 0 " << p.z << " 0\n";
    }
    o << "rroad\n";
    for (int i = 0; i < kNodes; ++i)
        o << "rsegment " << i << " " << (i + 1) % kNodes << " road 0\n";
    return o.str();
}

UMath::Vector4 Point(float turn) {
    const UMath::Vector3 p = OnLoop(turn);
    return UMath::Vector4(p.x, 0.0f, p.z, 0.0f);
}

UMath::Vector4 Heading(float turn) {
    const float a = turn * 2.0f * kPi;
    return UMath::Vector4(-std::sin(a), 0.0f, std::cos(a), 0.0f);
}

// A racer whose driver's navigator sits on the loop.
struct BenchRacer : Fakes::TraceCar {
    struct AI : IVehicleAI {
        explicit AI(UCOM::Object *o) : IVehicleAI(o) {}
        void SetDriverStyle(DriverStyle) override {}
        bool GetForceBrakeLightsOn() const override { return false; }
        WRoadNav *GetDriveToNav() override { return &mNav; }
        WRoadNav mNav;
    };
    BenchRacer(Fakes::Log &log, float turn) : Fakes::TraceCar(log), mAI(this) {
        const UMath::Vector4 p = Point(turn), h = Heading(turn);
        mAI.mNav.SetNavType(WRoadNav::kTypeDirection);
        mAI.mNav.SetCookieTrail(true);
        mAI.mNav.InitAtPoint(UMath::Vector3(p.x, p.y, p.z), UMath::Vector3(h.x, h.y, h.z), true, 0.0f);
        // The first cookie is the car's road position.
        mAI.mNav.UpdateCookieTrail(1.0f);
        mBody.mPosition = mSimable.mPosition = UMath::Vector3(p.x, p.y, p.z);
        mBody.mForward = UMath::Vector3(h.x, h.y, h.z);
    }
    AI mAI;
};

void BM_RaceStatusUpdate(benchmark::State &state) {
    RoadWorld w(LoopRoads(), nullptr, 600.0f, 20.0f);
    if (!w.Start()) {
        state.SkipWithError(w.mError.c_str());
        return;
    }
    PathFinder *finder = static_cast<PathFinder *>(PathFinder::Construct(Sim::Param()));
    EventTest::Start();
    RaceTest::SummaryRace circuit(GRaceIndexData::kFlag_LoopingRace);
    circuit.mIndex.mRaceType = GRace::kRaceType_Circuit_HeadsUp;
    circuit.mIndex.mNumLaps = 3;
    GRaceStatus race;
    race.mRaceParms = &circuit.mRace;
    const UMath::Vector4 points[] = {Point(0.02f), Point(0.33f), Point(0.66f), Point(0.05f)};
    const UMath::Vector4 headings[] = {Heading(0.02f), Heading(0.33f), Heading(0.66f), Heading(0.05f)};
    race.DoDetermineRaceLength(2, points, headings, true, 3, true, -1, false);
    Fakes::Log log;
    std::vector<std::unique_ptr<BenchRacer>> racers;
    Fakes::PlayerEntity me(log, true, 0);
    for (int i = 0; i < 4; ++i) {
        racers.push_back(std::make_unique<BenchRacer>(log, 0.1f + 0.05f * static_cast<float>(i)));
        GRacerInfo *r = race.AddSimablePlayer(&racers.back()->mSimable);
        r->mState = GRacerInfo::kState_Racing;
        r->StartRace();
    }
    Fakes::Drive(me, *racers[0]);
    for (auto &r : racers)
        r->Step(30.0f, 1.0f / 60.0f);
    const float dT = 1.0f / 60.0f;
    long n = 0;
    for (auto _ : state) {
        Sim::Internal::mTime += dT;
        race.Update(dT);
        // The update posts its timing messages; the queue is emptied now and then.
        if ((++n & 63) == 0)
            EventSys::ClearQueues(-1);
    }
    EventSys::ClearQueues(-1);
    state.counters["route m"] = race.GetSubsequentLapLength();
    state.counters["route nodes"] = static_cast<double>(race.mRaceDistanceMap.size());
    state.counters["racer 0 %"] = race.GetRacerInfo(0)->mStats.mLocal.mPctRaceComplete;
    racers.clear();
    delete finder;
}
BENCHMARK(BM_RaceStatusUpdate)->Unit(benchmark::kMicrosecond);

} // namespace
