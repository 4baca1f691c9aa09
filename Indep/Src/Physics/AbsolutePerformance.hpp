#pragma once
// The 36 absolute performance figures of a car, measured on its physics
// attributes without simulating it: dynamometer runs for acceleration,
// braking, top speed, lateral grip and a corner, attribute values for the
// chassis, and the torque curve for the engine. Every figure is finite:
// data that would divide by zero gives 0.

#include "Physics/PerformanceTypes.hpp"
#include "Physics/PhysicsTypes.hpp"

namespace Attrib::Gen {
class vehicle;
}

namespace Physics::Info {

struct AbsolutePerformanceStats {
    // Entries 0 to 35 in the units of their types; the complex ones stay 0.
    float performanceTypeMap[NUMBER_PERFORMANCE];

    AbsolutePerformanceStats();
    // Fills the simple figures; false when the top speed or the time to
    // 100 mph is not positive (the figures are written either way).
    bool Fetch(const Attrib::Gen::vehicle &vehicle);
    void Print(bool withHeader) const;
};

// 0 at the worse end of the blueprint's range for the type, 1 at the better
// end, not clamped; 0 for a range of no width.
float GetPerformanceLevelFromAbsolute(float absolutePerformance, ePerformanceType type,
                                      BluePrintType blueprint);

// One simple figure, or its level for the blueprint; 0 for complex types.
float ComputeSinglePerformance(const Attrib::Gen::vehicle &vehicle, ePerformanceType type,
                               bool wantNormalizedValue, BluePrintType blueprint);
Mph ComputeTopSpeed(const Attrib::Gen::vehicle &vehicle);
void ComputeTimeToReachSpeed(const Attrib::Gen::vehicle &vehicle, Mph startingSpeed, Mph targetSpeed,
                             Meters &distance, Seconds &timeToReachSpeed);
void ComputeTimeToReachDistance(const Attrib::Gen::vehicle &vehicle, Mph startingSpeed, Meters distance,
                                Seconds &elapsedTime, Mph &endSpeed);
void ComputeBrakingTimeAndDistance(const Attrib::Gen::vehicle &vehicle, Mph speed, Seconds &timeToStop,
                                   Meters &distanceToStop);
float ComputeMaxLateralGs(const Attrib::Gen::vehicle &vehicle, Mph testSpeed);

} // namespace Physics::Info
