#include "Gameplay/GRaceStatus/GRaceStatus.hpp"

#include "Gameplay/GRaceDatabase.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Misc/Startup.hpp"
#include "World/WRoadNetwork/WRaceLine.hpp"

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

void GRaceStatus::SetupAIRaceLine() {
    // Until a race runs its activity, the debug race start's race is the
    // one being set up.
    const GRaceParameters *parms = GetRaceParameters();
    if (!parms && GRaceDatabase::mObj)
        parms = GRaceDatabase::mObj->GetStartupRace();
    if (!parms)
        return;
    const uint32_t layout = parms->GetTrackLayout();
    bool loaded = false;
    int index = 0;
    if (WRaceLineManager *manager = WRaceLineManager::mInstance)
        if (manager->FindRaceLine(layout, index))
            loaded = manager->LoadRaceLine(layout);
    if (!loaded && !SkipFE && WRaceLine::s_instance)
        WRaceLine::s_instance->GenerateRaceLine(false, layout, false);
}

void GRaceStatus::ShutdownAIRaceLine() {
    if (WRaceLineManager::mInstance)
        WRaceLineManager::mInstance->UnloadCurrentRaceLine();
}
