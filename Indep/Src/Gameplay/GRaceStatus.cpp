/*
 * Holds the single-instance pointers and neutral base answers of the race status and race
 * database; each destructor clears its pointer only while it still names that object, sparing a
 * newer instance.
 */
#include "Gameplay/GRaceStatus.hpp"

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

bool GOpponentManager::sKingPresent = false;

GRaceDatabase *GRaceDatabase::mObj = nullptr;

GRaceDatabase::GRaceDatabase() {
    mObj = this;
}

GRaceDatabase::~GRaceDatabase() {
    if (mObj == this)
        mObj = nullptr;
}
