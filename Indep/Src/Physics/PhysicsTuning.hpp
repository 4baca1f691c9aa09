#pragma once
// Tuning sliders: the installed parts unlock a range and preset a position
// per slider, and a slider position scales its target attributes between
// their lower and upper tolerance (a special slider deforms a curve). The
// tuned car lives in a run-time collection; stored data is never written.

#include "AttribSys/AttribInstance.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Physics/PhysicsUpgradesNew.hpp"

#include <map>

namespace Refactor::Physics::Upgrades {

// Positions and bounds lie in -1 ... 1; position 0 leaves the stock value.
struct Tuning {
    float lowerBound = 0.0f;
    float upperBound = 0.0f;
    float position = 0.0f;
};

enum SpecialSliderType : uint32_t {
    SHEAR = 0,
};

// Sliders in the order of their class key, then their collection key.
struct SliderOrder {
    bool operator()(const Attrib::RefSpec &a, const Attrib::RefSpec &b) const {
        if (a.GetClassKey() != b.GetClassKey())
            return a.GetClassKey() < b.GetClassKey();
        return a.GetCollectionKey() < b.GetCollectionKey();
    }
};

typedef std::map<Attrib::RefSpec, Tuning, SliderOrder> TuningMap;
typedef std::map<Attrib::RefSpec, float, SliderOrder> TuningPositionMap;

// The ranges and positions the installed parts give (kits give none).
void GetTuningMapFromUpgradeParts(const UpgradePartMap &upgradeParts, TuningMap &tuningMap);
// Adds one part's presets and unlocks.
void AccumulatePartTuning(TuningMap &tuningRangeMap, Attrib::Key partKey);
// The vehicle with each slider at its entry's position; the bounds are not consulted.
Attrib::Gen::vehicle Tune(const Attrib::Gen::vehicle &physics, const TuningMap &tuningRangeMap);
Attrib::Gen::vehicle Tune(const Attrib::Gen::vehicle &physics, const TuningPositionMap &tuningMap);

} // namespace Refactor::Physics::Upgrades
