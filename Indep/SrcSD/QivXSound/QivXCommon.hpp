#pragma once
// The one-shot player of the sounds heard everywhere (menu navigation,
// dialogs, the heads-up display, drift scores: triggers below 199 and 400 to
// 419), through the common module's class "PlayCommonSample"; its loudness
// is mixer output 1 of the registered front-end/HUD object.

#include "QivXSound/MenuSoundTriggers.hpp"
#include "QivXSound/SndTypeIndexes.hpp"

#include <cstdint>

class SFX_Base;
namespace Ruri {
class PlayCommonSample;
} // namespace Ruri

class QivXCommon {
public:
    virtual ~QivXCommon();
    virtual void Initialize() {}
    // 0 when played; -1 with sound off, without a registered object or for
    // a trigger that names no sound.
    virtual int Play(eMenuSoundTriggers t);
    virtual void Stop(eMenuSoundTriggers) {}
    virtual int Play(void *params);
    // Takes the enter trigger's input back down a frame after a play raised it.
    virtual void Update(void *);
    virtual void *GetEventPointer(int) { return nullptr; }

    int AttachSFXOBJ(SFX_Base *obj, eSFXOBJ_MAIN_TYPES type);
    const char *GetFESoundName(eMenuSoundTriggers) { return nullptr; }

    int32_t m_nDaruPlayHandle[7] = {};
    Ruri::PlayCommonSample *m_pPlayCommonSampleHandle = nullptr;
    Ruri::PlayCommonSample *m_pPlayTextLoopSampleHandle = nullptr;
    SFX_Base *m_pSFXOBJ_FEHUD = nullptr;
};
