/*
 * Creates the ambience object and, after the base set-up, enters it with the audio root if there
 * is one; the movie object gets only its type record.
 */
#include "QivXSound/CARSFX/SFXObj_Ambience.hpp"

#include "QivXSound/QivXSound.hpp"

#include <new>

// Object 2 of the main slot, never registered.
const SndBase::TypeInfo SFXObj_Movies::s_TypeInfo = {0x20, "SFXObj_Movies", &SndBase::s_TypeInfo, nullptr};

SndBase *SndTypes::CreateSFXObj_Ambience(unsigned allocator) {
    return new (SndTypes::SFXObj_Ambience.typeName, allocator == HIGH_ALLOCATOR)::SFXObj_Ambience();
}

void SFXObj_Ambience::InitSFX() {
    SndBase::InitSFX();
    if (g_pQivXSound)
        g_pQivXSound->SetSFXBaseObject(this, eMM_MAIN, SFXOBJ_AMBIENCE, 0);
}
