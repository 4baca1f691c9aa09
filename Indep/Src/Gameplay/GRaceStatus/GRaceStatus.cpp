#include "Gameplay/GRaceStatus/GRaceStatus.hpp"

GRaceStatus *GRaceStatus::fObj = nullptr;

namespace {
GRaceStatus *gMadeByInit = nullptr;
} // namespace

void GRaceStatus::Init() {
    if (!gMadeByInit)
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
