#pragma once
// Driving along the road network without a racing line: a traffic car
// cruising in its lane, keeping its distance to the car ahead, and a
// pursuit car running down its target along the road and at it once it is
// close. Both steer at their navigator, kept a little ahead of the car,
// and plan their speed from the bends of the road ahead. With their goals.

#include "AI/common/AIAction.hpp"
#include "AI/common/AIGoal.hpp"
#include "UMath/UMath.hpp"

class IPursuitAI;
class WRoadNav;

namespace AIRoad {

// Limits of the plan: the sideways grip a bend may ask for and the braking
// before it, m/s^2.
constexpr float kCorneringGrip = 6.5f;
constexpr float kBraking = 5.0f;
// The plan looks this far along the road past the navigator, in steps.
constexpr float kPlanStep = 10.0f;
constexpr int kPlanSteps = 12;

// The fastest speed (m/s, at most `limit`) from which a car at `from`,
// going along the road in direction `dir`, can slow for every bend within
// the plan's reach, each bend taken at the speed its curvature allows with
// the plan's grip; the road is followed as a navigator like `like` follows
// it (its lanes, routes and filters).
float PlanSpeed(const WRoadNav &like, const UMath::Vector3 &from, const UMath::Vector3 &dir, float limit);

// Keeps `nav` at least `lead` metres ahead of `position` along its
// direction (its position passed by the car moves it on); at a fork it takes
// the way closest to `toward` when given, else the way on.
void KeepAhead(WRoadNav &nav, const UMath::Vector3 &position, float lead,
               const UMath::Vector3 *toward = nullptr);

// The speed for keeping a gap to the nearest vehicle ahead of `self` within
// `reach` metres and `halfWidth` metres of its path (straight along
// `forward`): `limit` when none, slowing to that vehicle's speed two seconds
// behind it, to a stop `stopGap` metres behind it.
float GapSpeed(const IVehicle *self, const UMath::Vector3 &forward, float limit, float reach, float halfWidth,
               float stopGap);

} // namespace AIRoad

// A traffic car's driving: on in its lane at the speed it was started at.
class AIActionTraffic : public AIAction {
public:
    explicit AIActionTraffic(AIActionParams *params);
    static AIAction *Construct(AIActionParams *params) { return new AIActionTraffic(params); }
    bool CanBeAttempted(float) override { return true; }
    bool IsFinished() override { return false; }
    void OnBehaviorChange(const UCrc32 &) override {}
    void BeginAction(float dt) override;
    void FinishAction(float) override {}
    void Update(float dt) override;
    // The speed it cruises at; below 0 until its first drive takes the
    // driver's speed.
    float GetCruiseSpeed() const { return mCruiseSpeed; }
    void SetCruiseSpeed(float speed) { mCruiseSpeed = speed; }

private:
    float mCruiseSpeed;
};

// A pursuit car's driving: after its target along the road, and straight
// at it within reach; brakes to a stop when the pursuit is over.
class AIActionPursuit : public AIAction {
public:
    explicit AIActionPursuit(AIActionParams *params);
    static AIAction *Construct(AIActionParams *params) { return new AIActionPursuit(params); }
    bool CanBeAttempted(float) override { return true; }
    bool IsFinished() override { return false; }
    void OnBehaviorChange(const UCrc32 &mechanic) override;
    void BeginAction(float dt) override;
    void FinishAction(float) override {}
    void Update(float dt) override;

    // Faster than the target by this much while it runs it down, m/s.
    static constexpr float kCatchUp = 12.0f;
    // Within this distance (and in sight) it drives at the target itself.
    static constexpr float kReach = 35.0f;
    static constexpr float kTopSpeed = 60.0f;

private:
    IPursuitAI *mPursuitAI;
};

class AIGoalTraffic : public AIGoal {
public:
    explicit AIGoalTraffic(ISimable *owner);
    static AIGoal *Construct(ISimable *owner);
};

class AIGoalPursuit : public AIGoal {
public:
    explicit AIGoalPursuit(ISimable *owner);
    static AIGoal *Construct(ISimable *owner);
};
