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
    for (int i = 0; i < kMaxShortcuts; ++i) {
        mSideRoutes[i] = -1;
        mShortcutPairs[i] = 255;
    }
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

int GRaceStatus::GetShortcutPair(int i) const {
    return i >= 0 && i < kMaxShortcuts ? mShortcutPairs[i] : 255;
}

int GRaceStatus::GetSideRouteShortcutNumber(short road_id) const {
    if (road_id == -1)
        return 255;
    for (int i = 0; i < kMaxShortcuts; ++i)
        if (mSideRoutes[i] == road_id)
            return i;
    return 255;
}
