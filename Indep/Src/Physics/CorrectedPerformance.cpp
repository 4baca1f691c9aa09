#include "Physics/CorrectedPerformance.hpp"

namespace Physics::Info {

CorrectedPerformance &CorrectedPerformance::operator=(const CorrectedPerformance &other) {
    for (int i = 0; i < kNumFigures; ++i)
        mFigures[i] = other.mFigures[i];
    return *this;
}

void CorrectedPerformance::Compute(const Attrib::Gen::pvehicle &, BluePrintType) {
    for (float &f : mFigures)
        f = 0.0f;
}

} // namespace Physics::Info

namespace Refactor::Physics::Upgrades {

bool MatchPerformance(Attrib::Gen::pvehicle &, const ::Physics::Info::PerformanceMatching &, BluePrintType) {
    return false;
}

} // namespace Refactor::Physics::Upgrades
