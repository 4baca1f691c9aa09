#pragma once
// The throttle models by race style: they turn the player's pedal into the
// throttle the engine uses. The engine owns one and makes another when the
// car's race style changes.

#include "Math/Average.hpp"

namespace Physics::Core {

struct ThrottleInputs {
    bool isNosBeingUsed;
    float gasInput;
    int gear; // a GearID
    float speed;
    float timeSinceDownshift;
    float averageTraction; // of the four wheels, 1 = full grip
};

class Throttle {
public:
    Throttle();
    virtual ~Throttle();
    // The throttle, 0 ... 1; updateInternals records this step in the speed hold.
    virtual float CalcThrottle(const ThrottleInputs &inputs, float dT, bool updateInternals) = 0;

protected:
    // Right after a downshift the throttle is pushed toward full.
    static float DownshiftGuard(const ThrottleInputs &inputs, float throttle);

    PidError mCruiseControlError;
    float mCruiseControlTargetSpeed;
    bool mCruiseControlEnabled;
};

// Circuit racing: a part-throttle speed hold and throttle curves for the
// first two gears.
class ThrottleRacing : public Throttle {
public:
    ThrottleRacing();
    float CalcThrottle(const ThrottleInputs &inputs, float dT, bool updateInternals) override;

protected:
    float mCurrentThrottle;

private:
    float SpeedHold(const ThrottleInputs &inputs, float dT, bool updateInternals);
};

// Drag racing: the pedal as it is.
class ThrottleDrag : public Throttle {
public:
    float CalcThrottle(const ThrottleInputs &inputs, float dT, bool updateInternals) override;
};

// Drifting: the pedal with the downshift guard.
class ThrottleDrift : public Throttle {
public:
    float CalcThrottle(const ThrottleInputs &inputs, float dT, bool updateInternals) override;
};

} // namespace Physics::Core
