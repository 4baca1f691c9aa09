#pragma once
// What installed parts do to a car's physics: each upgraded attribute is
// blended from the blueprint's stock car toward its high-end car by the
// summed power of the parts, the parts re-point the car's forced induction,
// nitrous and audio, and change single values. Every result lives in a
// run-time collection made as a child of a stored one; stored data is never
// written.

#include "AttribSys/AttribInstance.hpp"
#include "Generated/AttribSys/PhysicsUpgrade.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Physics/PerformanceTypes.hpp"

#include <map>

class RideInfo;

extern float Tweak_ExtraUpgradeBias;
extern int Tweak_PrintVehicleConstruction;

// A diagnostics hook: prints nothing. A test may attach a sink that gets
// each text, formatted, with the flag it was given.
typedef void (*ConditionalPrintSink)(bool testValue, const char *text);
__attribute__((format(printf, 2, 3))) void ConditionalPrint(bool test_value, const char *msg, ...);
// The previous sink; null detaches.
ConditionalPrintSink SetConditionalPrintSink(ConditionalPrintSink sink);

namespace Refactor::Physics::Upgrades {

// A key as lower-case hexadecimal, for diagnostics.
struct KeyName {
    char text[12];
    const char *c_str() const { return text; }
};
KeyName GetNameForKey(Attrib::Key key);

enum eModifyValueType : uint32_t {
    MODIFY_SET = 0,
    MODIFY_ADD = 1,
    MODIFY_MULTIPLY = 2,
};

// Part collection key -> kit number.
typedef std::map<uint32_t, uint32_t> UpgradePartMap;
// Upgrade -> weight 0 ... 1.
typedef std::map<PhysicsUpgrade, float> UpgradeMap;

void GetUpgradePartsFromRideInfo(const RideInfo &rideInfo, UpgradePartMap &upgradeParts);
void GetUpgradeMapFromRideInfo(const RideInfo &rideInfo, UpgradeMap &upgradeMap);
void GetUpgradeMapFromUpgradeParts(const UpgradePartMap &upgradeParts, UpgradeMap &upgradeMap,
                                   float extraTuneBias);
void AccumulatePartUpgrade(UpgradeMap &upgradeMap, Attrib::Key partKey);
void GetBlendingExtrema(BluePrintType bluePrint, CarBlendingExtremum &minCar, CarBlendingExtremum &maxCar);

Attrib::Gen::vehicle Upgrade(const Attrib::Gen::vehicle &physics0, const Attrib::Gen::vehicle &physics1,
                             const UpgradeMap &upgradeMap);
Attrib::Gen::vehicle UpdateReferences(const Attrib::Gen::vehicle &physics, const RideInfo &rideInfo);
Attrib::Gen::vehicle UpdateReferences(const Attrib::Gen::vehicle &physics, Attrib::Key partKey);
Attrib::Gen::vehicle ModifyValues(Attrib::Gen::vehicle &physics, const RideInfo &rideInfo);
Attrib::Gen::vehicle ModifyValues(Attrib::Gen::vehicle &physics, Attrib::Key partKey);
// The attribute a modifier of that class targets: the vehicle's own, or one
// of its forced-induction or nitrous collection, made a run-time child first.
Attrib::Attribute ResolvePhysicsAttribute(Attrib::Gen::vehicle &physics, Attrib::Key classKey,
                                          Attrib::Key attributeKey);
// Copies the value a vehicle attribute has (its own or inherited) into the
// working collection, which then holds it and can be written.
void CopyDown(Attrib::Gen::vehicle &working, const Attrib::Attribute &from, Attrib::Key key);
void CompareWithHighEnd(const Attrib::Gen::vehicle &stockPhysics, const Attrib::Gen::vehicle &highendPhysics,
                        const Attrib::Gen::vehicle &upgradedPhysics, bool printEquals);

} // namespace Refactor::Physics::Upgrades
