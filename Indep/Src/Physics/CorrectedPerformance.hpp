#pragma once
// A car's corrected performance figures and the target that performance
// matching aims a car's attributes at. The figures are not computed yet:
// Compute leaves them all zero.

#include "Physics/PerformanceTypes.hpp"

namespace Attrib::Gen {
class pvehicle;
}

namespace Physics::Info {

class CorrectedPerformance {
public:
    static constexpr int kNumFigures = 8;

    CorrectedPerformance() = default;
    // Copies the figures only: each object keeps its identity.
    CorrectedPerformance &operator=(const CorrectedPerformance &other);

    void Compute(const Attrib::Gen::pvehicle &attributes, BluePrintType blueprint);
    float GetFigure(int i) const { return i >= 0 && i < kNumFigures ? mFigures[i] : 0.0f; }

private:
    float mFigures[kNumFigures] = {};
};

} // namespace Physics::Info

namespace Refactor::Physics::Upgrades {
// Changes a car's attributes to meet a performance target; false when it cannot.
bool MatchPerformance(Attrib::Gen::pvehicle &attributes, const ::Physics::Info::PerformanceMatching &matching,
                      BluePrintType blueprint);
} // namespace Refactor::Physics::Upgrades
