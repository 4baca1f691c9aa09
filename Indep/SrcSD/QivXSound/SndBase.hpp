#pragma once
// The base of every sound object (SFX_Base) and controller (SFXCTL). Objects
// are made by number: each concrete class has a static type record naming
// its manager slot and index, registered at boot; a sound state creates the
// objects it needs through its manager and drives them every frame. The
// audio root advances the shared audio clock.

#include "AttribSys/AttribStringKey.hpp"
#include "QivXSound/DARUMgr.hpp"
#include "QivXSound/Dynamic_Mixer/DMixIO.hpp"
#include "QivXSound/SndTypeIndexes.hpp"
#include "QivXSound/memory/AudioMemBase.hpp"

#include <cstdint>

class CSTATE_Base;
class QivXCar;
class QivX_CarState;
class SFXCTL;

enum AllocatorType {
    DEFAULT_ALLOCATOR = 0,
    HIGH_ALLOCATOR = 1,
};

class SndBase : public AudioMemBase {
public:
    struct TypeInfo {
        // Bits 15-4 the index, 23-16 the manager slot, 27-24 the AllocatorType;
        // -1 in the abstract roots.
        int ObjectID;
        const char *typeName;
        const TypeInfo *baseTypeInfo;
        SndBase *(*createObject)(unsigned allocator);

        int Index() const { return (ObjectID & 0xFFF0) >> 4; }
        int Slot() const { return (ObjectID & 0xFF0000) >> 16; }
        unsigned Allocator() const { return (static_cast<unsigned>(ObjectID) >> 24) & 0xF; }
        // This record is `other` or derives from it.
        bool IsA(const TypeInfo *other) const;
    };

    SndBase();
    ~SndBase() override;
    static const TypeInfo *GetStaticTypeInfo() { return &s_TypeInfo; }
    virtual const TypeInfo *GetTypeInfo() const { return &s_TypeInfo; }
    virtual const char *GetTypeName() const { return "SndBase"; }
    // The index of the i-th controller the object needs; -1 after the last.
    virtual int GetController(int i);
    virtual void AttachController(SFXCTL *ctl);
    virtual void SetupSFX(CSTATE_Base *state);
    // Queues the object's asset loads; ends in InitSFX.
    virtual void SetupLoadData();
    // Also called by the asset manager once every asset the object asked for is in.
    virtual void InitSFX();
    virtual void Destroy() {}
    virtual void UpdateParams(float dt);
    virtual void ProcessUpdate() {}
    virtual void Detach() {}
    virtual void UpdateMixerOutputs() {}

    void SetDMixIOPtr(Tarvel::DMixIO *io) { m_pDMixIO = io; }
    int GetDMixOutput(int index, Tarvel::DMixIO::DMX_PRESET_TYPE kind);
    void LoadAsset(Attrib::StringKey name, eSNDDATAPATH path, eSNDDATATYPE type, eBANK_SLOT_TYPE slot,
                   bool loadToTop);
    void LoadAsset(stSndAssetQueue &entry, eBANK_SLOT_TYPE slot);

    bool IsEnabled() const { return m_bIsEnabled != 0; }
    void Enable() { m_bIsEnabled = 1; }
    void Disable() { m_bIsEnabled = 0; }
    void SetDMIX_Input(int i, int v) {
        if (m_pDMixIO)
            m_pDMixIO->SetDMixInput(i, v);
    }
    int GetDMIX_InputValue(int i) { return m_pDMixIO ? m_pDMixIO->GetDMixInput(i) : 0; }
    CSTATE_Base *GetStateBase() const { return m_pStateBase; }
    void SetStateBase(CSTATE_Base *state) { m_pStateBase = state; }
    QivX_CarState *GetPhysCar() const;

    SndBase *m_pNextSFX = nullptr;
    int32_t m_bIsEnabled = 0;
    Tarvel::DMixIO *m_pDMixIO = nullptr;
    CSTATE_Base *m_pStateBase = nullptr;
    QivXCar *m_pQivXCar = nullptr;
    uint16_t m_refCount = 0;
    uint16_t m_allocatorIndex = 0;
    int objectID = 0;

    static const TypeInfo s_TypeInfo;
    static float m_fRunningTime;
    static float m_fDeltaTime;
};

class SFX_Base : public SndBase {
public:
    ~SFX_Base() override {}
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
    static const TypeInfo *GetStaticTypeInfo() { return &s_TypeInfo; }
    const TypeInfo *GetTypeInfo() const override { return &s_TypeInfo; }
    const char *GetTypeName() const override { return "SFXCTL"; }
    // Controllers never switch a mix output on.
    void InitSFX() override {}
    void UpdateParams(float) override {}
    // The owning car's torque and engine speed; 0 until the car sound state
    // carries them.
    float GetPhysTRQ() const { return 0.0f; }
    float GetPhysRPM() const { return 0.0f; }

    eDaruUpgradeLevel m_UGL = DARU_LEVEL0;

    static const TypeInfo s_TypeInfo;
};

// The records of the registered classes and their bases. A class that is
// built has a creator, Create<name>, defined beside it; the records of the
// others have none, so no state creates them.
namespace SndTypes {
#define SND_CREATOR_DECL_0(name)
#define SND_CREATOR_DECL_1(name) SndBase *Create##name(unsigned allocator);
#define SND_OBJECT(name, id, base, built)                                                                    \
    extern SndBase::TypeInfo name;                                                                           \
    SND_CREATOR_DECL_##built(name)
#define SND_CONTROLLER(name, id, base, built) SND_OBJECT(name, id, base, built)
#include "QivXSound/SndTypeRecords.inc"
#undef SND_OBJECT
#undef SND_CONTROLLER
#undef SND_CREATOR_DECL_0
#undef SND_CREATOR_DECL_1
extern SndBase::TypeInfo SFXCTL_3DObjPos;
extern SndBase::TypeInfo SFXCTL_3DFrontPos;
// The computer cars' physics controller, registered after the list.
extern SndBase::TypeInfo SFXCTL_AIPhysics;
SndBase *CreateSFXCTL_AIPhysics(unsigned allocator);
} // namespace SndTypes

// The records in registration order.
extern SndBase::TypeInfo *const g_SFXTypeRecords[25];
extern SndBase::TypeInfo *const g_SFXCTLTypeRecords[26];
