/*
 * Makes the object, registers it with the audio root from InitSFX until destruction, and copies
 * the shared GameFlowSndState array to the mixer.
 */
#include "QivXSound/CARSFX/SFXObj_FEHUD.hpp"

#include "QivXSound/GameFlowSndState.hpp"
#include "QivXSound/QivXSound.hpp"

#include <new>

int GameFlowSndState[eMAX_GAMEFLOW_SND_STATES] = {};

SndBase *SndTypes::CreateSFXObj_FEHUD(unsigned allocator) {
    return new (SndTypes::SFXObj_FEHUD.typeName, allocator != 0)::SFXObj_FEHUD();
}

SFXObj_FEHUD::~SFXObj_FEHUD() {
    // The players must not read a freed object.
    if (g_pQivXSound)
        g_pQivXSound->SetSFXBaseObject(nullptr, eMM_MAIN, SFXOBJ_FEHUD, 0);
}

void SFXObj_FEHUD::InitSFX() {
    SndBase::InitSFX();
    if (g_pQivXSound)
        g_pQivXSound->SetSFXBaseObject(this, eMM_MAIN, SFXOBJ_FEHUD, 0);
}

void SFXObj_FEHUD::UpdateMixerOutputs() {
    // Without a mixer input block the copy is skipped; the states stay in the array for a later
    // update.
    if (!m_pDMixIO || !m_pDMixIO->m_pDMixInputBlock)
        return;
    for (int i = 0; i < eMAX_GAMEFLOW_SND_STATES; ++i)
        m_pDMixIO->SetDMixInput(i, static_cast<int>(GameFlowSndState[i]));
}
