#include "QivXSound/SFX_Common.hpp"

#include "Gameplay/GRaceDatabase.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Generated/AttribSys/audiosystem.hpp"
#include "QivXSound/QivXSound.hpp"

#include <new>

SndBase *SndTypes::CreateSFX_Common(unsigned allocator) {
    return SFX_Common::CreateObject(allocator);
}

SndBase *SFX_Common::CreateObject(unsigned allocator) {
    return new (SndTypes::SFX_Common.typeName, allocator != 0) SFX_Common();
}

void SFX_Common::SetupLoadData() {
    // A race status without parameters decides nothing about drifting.
    bool knowMode = true;
    const GRaceParameters *parms = nullptr;
    if (GRaceStatus::Exists()) {
        parms = GRaceStatus::Get().GetRaceParameters();
        knowMode = parms != nullptr;
    } else if (GRaceDatabase::mObj) {
        parms = GRaceDatabase::mObj->GetStartupRace();
    }
    const GRace::Mode mode =
        parms ? GRaceParameters::GetRaceMode(parms->GetRaceType()) : GRace::kRaceMode_None;
    const Attrib::Gen::audiosystem none(static_cast<const Attrib::Collection *>(nullptr));
    const Attrib::Gen::audiosystem &a =
        g_pQivXSound && g_pQivXSound->GetAttributes() ? *g_pQivXSound->GetAttributes() : none;
    if (knowMode && mode == GRace::kRaceMode_Drift)
        LoadAsset(a.DARU_CommonBanks(2), SNDPATH_GLOBAL, SDT_DARU_ASYNCSPUMEM, eBANK_SLOT_AI_DARU_ENGINE,
                  true);
    LoadAsset(a.DARU_CommonBanks(1), SNDPATH_GLOBAL, SDT_DARU_ASYNCSPUMEM, eBANK_SLOT_NONE, true);
    if (g_pQivXSound && g_pQivXSound->GetSndGameMode() == SND_FRONTEND)
        LoadAsset(a.DARU_CommonBanks(0), SNDPATH_FE, SDT_DARU_ASYNCSPUMEM, eBANK_SLOT_NONE, true);
}
