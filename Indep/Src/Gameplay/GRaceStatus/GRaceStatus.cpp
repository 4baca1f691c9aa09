#include "Gameplay/GRaceStatus/GRaceStatus.hpp"

GRaceStatus *GRaceStatus::fObj = nullptr;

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
