#include "Gameplay/GRaceStatus/GRaceStatus.hpp"

#include "Gameplay/GRaceParameters.hpp"

GRaceStatus *GRaceStatus::fObj = nullptr;

namespace {
GRaceStatus *gMadeByInit = nullptr;
} // namespace

void GRaceStatus::Init() {
    // One race status at a time.
    if (!gMadeByInit && !fObj)
        gMadeByInit = new GRaceStatus;
}

void GRaceStatus::Shutdown() {
    delete gMadeByInit;
    gMadeByInit = nullptr;
}

GRaceStatus::GRaceStatus() {
    fObj = this;
}

GRaceStatus::~GRaceStatus() {
    if (fObj == this)
        fObj = nullptr;
}

GRacerInfo *GRaceStatus::GetRacerInfo(const ISimable *) {
    return nullptr;
}

void GRaceStatus::UpdateAdaptiveDifficulty(eAdaptiveGainReason, const ISimable *) {}

int GRaceStatus::GetRaceType() {
    const GRaceParameters *parms = fObj ? fObj->GetRaceParameters() : nullptr;
    return parms ? static_cast<int>(parms->GetRaceType()) : -1;
}
