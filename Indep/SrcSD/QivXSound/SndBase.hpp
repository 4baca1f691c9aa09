#pragma once
// The base of every sound object (SFX_Base) and controller (SFXCTL): a sound
// state creates them by number and drives them every frame. The audio root
// advances the shared audio clock.

#include "QivXSound/memory/AudioMemBase.hpp"

#include <cstdint>

namespace Tarvel {
struct DMixIO;
}
class CSTATE_Base;
class QivXCar;

class SndBase : public AudioMemBase {
public:
    SndBase();
    ~SndBase() override {}
    virtual const char *GetTypeName() const { return "SndBase"; }
    // Called by the asset manager once every asset the object asked for is in.
    virtual void InitSFX() {}

    SndBase *m_pNextSFX = nullptr;
    int32_t m_bIsEnabled = 0;
    Tarvel::DMixIO *m_pDMixIO = nullptr;
    CSTATE_Base *m_pStateBase = nullptr;
    QivXCar *m_pQivXCar = nullptr;
    uint16_t m_refCount = 0;
    uint16_t m_allocatorIndex = 0;
    int objectID = 0;

    static float m_fRunningTime;
    static float m_fDeltaTime;
};

class SFX_Base : public SndBase {
public:
    const char *GetTypeName() const override { return "SFX_Base"; }
};

enum eDaruUpgradeLevel {
    DARU_NO_LEVEL = -1,
    DARU_LEVEL0 = 0,
    DARU_LEVEL1 = 1,
    DARU_LEVEL2 = 2,
    DARU_LEVEL3 = 3,
    DARU_MAX_LEVEL = 4,
};

class SFXCTL : public SndBase {
public:
    const char *GetTypeName() const override { return "SFXCTL"; }
    eDaruUpgradeLevel m_UGL = DARU_LEVEL0;
};
