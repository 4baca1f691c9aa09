#pragma once
// A computer opponent in a race: the race places, starts and lets go of it
// through its racer interface; off the world it drives the cheap simple
// physics, otherwise its goal drives it through the PID controller.

#include "AI/common/AIPerpVehicle.hpp"

class AIVehicleRacecar : public AIPerpVehicle, public IRacer {
public:
    explicit AIVehicleRacecar(const BehaviorParams &bp);
    ~AIVehicleRacecar() override;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    // The factory function of "AIVehicleRacecar".
    static Behavior *Construct(const BehaviorParams &bp);

    // IRacer
    void PrepareForRace(const RacePreparationInfo &info) override;
    void StartRace(DriverStyle style) override;
    void QuitRace() override;
    bool GaveHeadStart() const override { return false; }

    void Update(float dT) override;
    void OnDebugDraw() override { AIVehicle::OnDebugDraw(); }
    virtual bool ShouldDoSimplePhysics() const;

    float GetDisableSimplePhysicsSimTime() const { return mDisableSimplePhysicsSimTime; }

protected:
    float mSimTimeToNextConsiderSimplePhysics;
    float mDisableSimplePhysicsSimTime;
};
