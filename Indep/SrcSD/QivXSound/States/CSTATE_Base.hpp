#pragma once
// A sound state: owns the sound objects and controllers of one thing that
// sounds (the front end, a car, the music) and drives them every frame.

#include "QivXSound/memory/AudioMemBase.hpp"

class SFX_Base;
class SFXCTL;

class CSTATE_Base : public AudioMemBase {
public:
    ~CSTATE_Base() override {}
    // The state's sound object or controller of that index, or null.
    virtual SFX_Base *GetSFXObject(int index);
    virtual SFXCTL *GetSFXCTLObject(int index);
    virtual void Attach(void *owner);
    virtual void Detach();

    void *m_pAttachedTo = nullptr;
};
