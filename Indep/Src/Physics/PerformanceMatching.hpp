#pragma once
// Rating and adjusting cars by their performance: an opponent's car blended
// between its blueprint's stock and high-end reference cars until it meets
// a target (an estimate and one correction), the difference between the
// upgraded cars of two rides, and what a ride's parts show on the front
// end's performance bars.

#include "Generated/AttribSys/pvehicle.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Physics/PerformanceTypes.hpp"

#include <map>

class RideInfo;

namespace Refactor {

// 1 - e^-(x + x^2 + x^3): 0 at 0, rising steeply, toward 1 for large sums;
// negative sums are not limited.
float SmoothClamp(float val);

namespace Physics::Upgrades {

// The key of the pvehicle collection that holds the reference cars of ride comparisons.
constexpr Attrib::Key kBlendingReferenceCar = 0x35138539u;

typedef std::map<::Physics::ePerformanceType, float> ComparisonMap;

// Element 0 of the car's "vehicle" becomes its blend toward the target;
// false, the car unchanged, when it has no collection or no reference cars.
bool MatchPerformance(Attrib::Gen::pvehicle &pvehicle, const ::Physics::Info::PerformanceMatching &matching,
                      BluePrintType bluePrintType);
// Element 0 (ACTIVE) of the car's own "vehicle" array names the physics;
// an inherited array is first copied with all its elements.
void PointActiveAt(Attrib::Gen::pvehicle &car, const Attrib::Gen::vehicle &physics);
// The blending weight after one correction: the stock, high-end and
// current values and the target on one scale, S below H.
float CorrectBlending(float blending, float S, float H, float V, float T);
// The stock car blended toward the high-end one by the weight, with the
// active car's sub-collections.
Attrib::Gen::vehicle DoPerformanceMatching(const Attrib::Gen::vehicle &activeVehicleFromPresetRide,
                                           const Attrib::Gen::vehicle &minVehicle,
                                           const Attrib::Gen::vehicle &maxVehicle, float blendingToMatch);
// For each key of the map: the first ride's raw figure less the second's.
void CompareRideInfos(const RideInfo &firstRideInfo, const RideInfo &secondRideInfo,
                      ComparisonMap &performanceGains);
void GetPerformanceBarsModifiers(const RideInfo &rideInfo, ComparisonMap &barModifiers);

} // namespace Physics::Upgrades

} // namespace Refactor
