#pragma once
// The front end's one-shot player of menu sounds (triggers 200 to 398). A
// play creates one instance of the front-end module's class
// "PlayFrontEndSample" and releases it at once: the module plays the sample
// on and lets it go when it has played out. The loudness is mixer output 2
// of the registered front-end/HUD object.

#include "QivXSound/MenuSoundTriggers.hpp"
#include "QivXSound/SndTypeIndexes.hpp"

#include <cstdint>

class SFX_Base;
namespace Ruri {
class PlayFrontEndSample;
class PlayCommonSample;
} // namespace Ruri

class QivXFrontEnd {
public:
    virtual ~QivXFrontEnd();
    virtual void Initialize() {}
    // 0, also when nothing plays for want of a registered object; -1 with
    // sound off.
    virtual int Play(eMenuSoundTriggers t);
    virtual void Stop(eMenuSoundTriggers) {}
    // params: a leading word, then id, volume, pitch and azimuth.
    virtual int Play(void *params);
    virtual void Update(void *) {}
    virtual void *GetEventPointer(int) { return nullptr; }

    int AttachSFXOBJ(SFX_Base *obj, eSFXOBJ_MAIN_TYPES type);
    const char *GetFESoundName(eMenuSoundTriggers) { return nullptr; }

    Ruri::PlayFrontEndSample *m_pPlayFrontEndSampleHandle = nullptr;
    SFX_Base *m_pSFXOBJ_FEHUD = nullptr;
};

// One one-shot through the player's wrapper slot: a wrapper of its class
// made from the five values (Id, Volume, Pitch, Azimuth, Destroy), its
// instance created (the handle bound once more when the first creation
// fails), and the wrapper let go, so the slot is null between plays.
// Whether an instance was made.
bool QivXPlayOneShot(Ruri::PlayCommonSample *&slot, const int32_t values[5]);
bool QivXPlayOneShot(Ruri::PlayFrontEndSample *&slot, const int32_t values[5]);
