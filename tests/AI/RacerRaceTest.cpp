// Three computer racers of 100, 90 and 80 % engine power race two laps of
// an oval with long straights from a grid, strongest at the back: held on
// the grid until the race's messages start them, they all finish, stay on
// the road and never produce a non-finite value. Each car's speed plan
// reads its own engine, and the test car pulls as that plan expects.
// The strongest cuts its gates to pass and they finish in power order (with
// these draws: TW_SEED picks others); the contacts are printed.
// Each racer's record takes its finish at the line: the car then drives on
// round the oval at the finished racers' cruising speed, neither stopping
// nor racing. TW_RACERS_CSV=prefix writes prefix<car>.csv.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "Generated/Messages/MNotifyRacerReady.hpp"
#include "Generated/Messages/MNotifyRacerStarted.hpp"
#include "AI/activities/AvoidableManager.hpp"
#include "AI/common/AIRegistration.hpp"
#include "Math/SimRandom.hpp"
#include "Nokra/bMath.hpp"
#include "RacerSupport.hpp"

namespace {

using namespace RacerTest;

const EventSys::Hash32 kGameplay("Gameplay");

struct Box {
    float x, z, fx, fz; // centre and unit forward
};

// Separating axes of two boxes of half width 0.9 and half length 2.2.
bool Overlap(const Box &a, const Box &b) {
    const float hw = 0.9f, hl = 2.2f;
    const float axes[4][2] = {{a.fx, a.fz}, {-a.fz, a.fx}, {b.fx, b.fz}, {-b.fz, b.fx}};
    for (const auto &ax : axes) {
        auto extent = [&](const Box &o) {
            const float c = o.x * ax[0] + o.z * ax[1];
            const float r =
                hl * std::fabs(o.fx * ax[0] + o.fz * ax[1]) + hw * std::fabs(-o.fz * ax[0] + o.fx * ax[1]);
            return std::pair<float, float>(c - r, c + r);
        };
        const auto ea = extent(a), eb = extent(b);
        if (ea.second < eb.first || eb.second < ea.first)
            return false;
    }
    return true;
}

// Long straights, where the power spread shows.
constexpr float kStraight = 400.0f;

class RacerRace : public RacerFixture {
protected:
    std::string RoadLines() const override { return OvalRoads(kStraight); }
    void TearDown() override {
        for (auto &c : cars)
            c.reset();
        RacerFixture::TearDown();
    }
    std::array<std::unique_ptr<Car>, 3> cars;
};

TEST_F(RacerRace, ThreeRacersStartedByTheMessagesRaceTwoLapsOnTheRoad) {
    // The same draws whatever ran before (TW_SEED picks another start for the general generator).
    Sim::GetRandom().Reset();
    const char *seed = std::getenv("TW_SEED");
    bSetRandomSeed(seed ? static_cast<uint32_t>(std::strtoul(seed, nullptr, 10)) : 1u, &bDefaultSeed);
    const float pi = 3.14159265f, lap = 2.0f * (kStraight + pi * 50.0f), h = kStraight * 0.5f;
    // Weakest at the front; 100, 90 and 80 % of the power.
    const float share[3] = {1.0f, 0.9f, 0.8f};
    const UMath::Vector3 grid[3] = {
        {1.5f, 0.0f, 2.0f - h}, {-1.5f, 0.0f, 14.0f - h}, {1.5f, 0.0f, 26.0f - h}};
    std::array<RaceDriver *, 3> ai{};
    for (int i = 0; i < 3; ++i) {
        cars[i] = std::make_unique<Car>("RaceTestDriver", DRIVER_RACER, STYLE_RACING, "car", grid[i]);
        cars[i]->brakeRate = 12.0f;
        ai[i] = Racer(*cars[i]);
        ASSERT_NE(ai[i], nullptr);
        // The engine term of the plan is power over speed, floored at 50 km/h; the car pulls the same.
        const float power = ai[i]->GetHandlingStats().enginefactor * share[i];
        ASSERT_GT(power, 0.0f);
        ai[i]->ScaleTorque(share[i]);
        cars[i]->power = power;
        cars[i]->gasRate = power / 13.888889f;
        ai[i]->SetGoal(UCrc32(stringhash32("AIGoalRacer")));
        ASSERT_NE(ai[i]->GetGoal(), nullptr);
        ASSERT_NE(ai[i]->GetGoal()->GetCurrentAction(), nullptr) << "the racing action runs";
    }
    // The avoidance neighbours, refreshed every fourth tick.
    std::unique_ptr<Sim::IActivity> avoidance(AvoidableManager::Construct(Sim::Param()));
    ASSERT_NE(avoidance, nullptr);
    auto tick = [&](int n) { Ticks(n, {cars[0].get(), cars[1].get(), cars[2].get()}); };
    for (auto &c : cars)
        MNotifyRacerReady(c->thing->GetInstanceHandle()).Send(kGameplay);
    tick(60);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(ai[i]->CanStart()) << i;
        EXPECT_LT(cars[i]->body->GetSpeed(), 0.5f) << "held on the grid";
    }
    for (auto &c : cars)
        MNotifyRacerStarted(c->thing->GetInstanceHandle()).Send(kGameplay);

    const char *prefix = std::getenv("TW_RACERS_CSV");
    std::array<std::ofstream, 3> csv;
    for (int i = 0; i < 3 && prefix; ++i) {
        csv[i].open(std::string(prefix) + std::to_string(i) + ".csv");
        csv[i] << "t,x,z,speed,drive_speed,steering,gas,brake,along,records,passing,cur,gapl,gapr,distl,"
                  "distr,start,end,weight\n";
    }
    std::array<float, 3> along{}, finish{-1.0f, -1.0f, -1.0f};
    for (int i = 0; i < 3; ++i)
        along[i] = grid[i].z + h;
    float time = 0.0f, worstOff = 0.0f;
    bool finite = true, touched = false;
    int overlapTicks = 0;
    // Overlapping ticks by the rear car's record of the other: none, ignored, braking, passing with
    // weight 0, with a partial weight, with weight 1.
    std::array<int, 6> overlapBy{};
    int passes = 0, cutTicks = 0;
    std::array<int, 3> place{};
    const float dt = Sim::kTickDuration;
    // After its finish each car's slowest and fastest in the window of 12 to 15 s later.
    constexpr float kCruiseFrom = 12.0f, kCruiseTo = 15.0f;
    std::array<float, 3> cruiseLow{1e9f, 1e9f, 1e9f}, cruiseHigh{};
    auto cruised = [&] {
        for (int i = 0; i < 3; ++i)
            if (finish[i] < 0.0f || time < finish[i] + kCruiseTo)
                return false;
        return true;
    };
    for (int step = 0; step < 60 * 260 && !cruised(); ++step) {
        tick(1);
        time += dt;
        std::array<Box, 3> boxes{};
        for (int i = 0; i < 3; ++i) {
            const PointMass::FlatBody *b = cars[i]->body;
            const UMath::Vector3 x = b->mPosition;
            // The car's arc length along the oval's centre line, and how far off it.
            float best = along[i], bestD = 1e9f;
            for (float s = along[i] - 1.0f; s < along[i] + 6.0f; s += 0.05f) {
                const UMath::Vector3 q = AITest::Oval(s, kStraight);
                const float d = (q.x - x.x) * (q.x - x.x) + (q.z - x.z) * (q.z - x.z);
                if (d < bestD) {
                    bestD = d;
                    best = s;
                }
            }
            along[i] = best;
            worstOff = std::max(worstOff, std::sqrt(bestD));
            if (finish[i] < 0.0f && along[i] >= 2.0f * lap) {
                finish[i] = time;
                GRacerInfo *r = mStatus.GetRacerInfo(cars[i]->thing);
                ASSERT_NE(r, nullptr);
                r->SetFinishReason(GRacerInfo::kReason_CrossedFinish);
            }
            if (finish[i] >= 0.0f && time >= finish[i] + kCruiseFrom) {
                cruiseLow[i] = std::min(cruiseLow[i], b->GetSpeed());
                cruiseHigh[i] = std::max(cruiseHigh[i], b->GetSpeed());
            }
            boxes[i] = Box{x.x, x.z, b->mMatrix.v2.x, b->mMatrix.v2.z};
            for (float v :
                 {x.x, x.z, b->GetSpeed(), ai[i]->GetDriveSpeed(), cars[i]->input->GetControlSteering(),
                  cars[i]->input->GetControlGas(), cars[i]->input->GetControlBrake()})
                finite = finite && std::isfinite(v);
            if (csv[i])
                csv[i] << time << "," << x.x << "," << x.z << "," << b->GetSpeed() << ","
                       << ai[i]->GetDriveSpeed() << "," << cars[i]->input->GetControlSteering() << ","
                       << cars[i]->input->GetControlGas() << "," << cars[i]->input->GetControlBrake() << ","
                       << along[i] << "," << ai[i]->GetCollisionInfos()->size();
            // One group of columns per record.
            for (const AI::CollisionInfo *c : *ai[i]->GetCollisionInfos()) {
                if (i == 0 && (c->passing == AI::LEFT || c->passing == AI::RIGHT) && c->weight > 0.0f)
                    ++cutTicks;
                if (csv[i])
                    csv[i] << "," << c->passing << "," << c->current_distance << "," << c->gap_left << ","
                           << c->gap_right << "," << c->distance_left << "," << c->distance_right << ","
                           << c->collision_start_time << "," << c->collision_end_time << "," << c->weight;
            }
            if (csv[i])
                csv[i] << "\n";
        }
        for (int i = 0; i < 3; ++i)
            for (int j = i + 1; j < 3; ++j)
                if (Overlap(boxes[i], boxes[j])) {
                    if (!touched)
                        printf("first overlap at %.2f s: cars %d and %d at %.1f and %.1f m\n", time, i, j,
                               along[i], along[j]);
                    touched = true;
                    ++overlapTicks;
                    // What the car behind meant to do about the one it overlaps.
                    const int rear = along[i] < along[j] ? i : j, front = rear == i ? j : i;
                    const AI::CollisionInfo *c = ai[rear]->GetCollisionInfo(cars[front]->brain);
                    if (!c)
                        ++overlapBy[0];
                    else if (c->passing == AI::IGNORE_VEHICLE)
                        ++overlapBy[1];
                    else if (c->passing == AI::BRAKE)
                        ++overlapBy[2];
                    else
                        ++overlapBy[c->weight <= 0.0f ? 3 : (c->weight < 1.0f ? 4 : 5)];
                }
        // Places by distance run; each change of the strongest car's place is a pass.
        std::array<int, 3> now{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                now[i] += along[j] > along[i] ? 1 : 0;
        if (step > 0 && now[0] < place[0])
            ++passes;
        place = now;
    }
    for (int i = 0; i < 3; ++i) {
        ASSERT_GT(finish[i], 0.0f) << "car " << i << " at " << along[i] << " m";
    }
    EXPECT_TRUE(finite);
    // Within the road's half width of 4 m plus the car's own half width.
    EXPECT_LT(worstOff, 4.0f + 0.9f);
    // Every car raced: the field finished within a few seconds of each other, each in about two laps' time.
    for (int i = 0; i < 3; ++i) {
        EXPECT_GT(finish[i], 2.0f * lap / 30.0f) << i;
        EXPECT_LT(std::fabs(finish[i] - finish[0]), 10.0f) << i;
    }
    // The strongest closes on the others and cuts its gates to pass them; they finish in power order.
    EXPECT_GT(cutTicks, 0);
    EXPECT_LT(finish[0], finish[1]);
    EXPECT_LT(finish[1], finish[2]);
    EXPECT_GE(passes, 2);
    // A finished racer's limits fall off to 80 km/h, bends included (they are
    // taken at 16 m/s or more): it cruises on, neither stopped nor racing.
    for (int i = 0; i < 3; ++i) {
        EXPECT_LE(cruiseHigh[i], Twk_FinishRaceSpeedLimit + 1.0f) << i;
        EXPECT_GT(cruiseLow[i], 10.0f) << i;
    }
    // The contacts are measured, not asserted. A pass cuts the gates by a weight that grows as the gap
    // closes, so the line may run inside the other car's lane; within half a metre of the car ahead a
    // faster car drops its cut, the car ahead has no prediction of one behind it, and the test car,
    // having no contact response, drives on through a contact. The split by the rear car's record shows
    // which of these an overlap comes from.
    printf(
        "finished %.2f %.2f %.2f s; %d passes by the strongest (%d ticks cutting); %d ticks of overlapping "
        "boxes; worst %.2f m off the centre line\n",
        finish[0], finish[1], finish[2], passes, cutTicks, overlapTicks, worstOff);
    printf("overlapping ticks by the rear car's record: none %d, ignored %d, braking %d, passing with weight 0 "
           "%d, partial %d, 1 %d\n",
           overlapBy[0], overlapBy[1], overlapBy[2], overlapBy[3], overlapBy[4], overlapBy[5]);
}

} // namespace
