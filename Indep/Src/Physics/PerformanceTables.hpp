#pragma once
// The two global tables of the performance model, filled once at start-up
// from the attribute database: the level ranges per blueprint type and
// performance type, and the tier boundaries per blueprint type.

#include "Physics/PerformanceTypes.hpp"

#include <map>

typedef std::map<Physics::ePerformanceType, Physics::PerformanceRange> PerformanceRangeTable;
// Blueprint type -> performance type -> range; absent entries read as {0, 0}.
extern std::map<BluePrintType, PerformanceRangeTable> ThePerformanceRangeMap;
// Blueprint type -> tier index -> upper level boundary of that tier.
extern std::map<BluePrintType, std::map<unsigned int, float>> global_GroupDefinitionPerMode;

namespace Physics {

// "UNKNOWN" for a value outside the types.
const char *GetNameForPerformanceType(ePerformanceType type);

namespace Info {

// Fills both tables from the database loaded now.
void Init();
// The type that rates a car for the blueprint's race family.
ePerformanceType GetPerformanceTypeAssociatedWithBluePrintType(BluePrintType type);
// The range of (blueprint, type), {0, 0} when none was loaded.
PerformanceRange GetPerformanceRange(BluePrintType blueprint, ePerformanceType type);

} // namespace Info

} // namespace Physics
