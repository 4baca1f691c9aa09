#pragma once
// A sound state manager: one of the eight slots of the audio root. It makes
// its pool of states when a world is entered, drives them every frame, hands
// free ones to game entities and deletes them when the world is left; and it
// creates the objects, controllers and states its states need from the type
// records registered at boot.

#include "Nokra/bList.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/SndBase.hpp"
#include "QivXSound/States/CSTATE_Base.hpp"
#include "QivXSound/memory/AudioMemBase.hpp"

class CSTATEMGR_Base : public AudioMemBase {
public:
    CSTATEMGR_Base() {}
    ~CSTATEMGR_Base() override {}
    virtual void Initialize(eMAINMAPSTATES slot) { m_eStateType = slot; }
    virtual void EnterWorld(eSndGameMode mode);
    virtual CSTATE_Base *GetFreeState(void *entity);
    virtual void UpdateParams(float dt);
    virtual void ProcessUpdate();
    virtual void ExitWorld();
    virtual bool IsDataLoaded();

    CSTATE_Base *GetStateObj(int index);
    CSTATE_Base *GetStateObj(void *entity);
    SndBase *CreateSFX(int stateIndex, int index);
    SndBase *CreateSFXCTL(int stateIndex, int index);
    CSTATE_Base *CreateState(int instanceType, int);
    void SafeConnectOrphanObjects();
    eMAINMAPSTATES GetStateType() const { return m_eStateType; }
    int GetStateObjCount() const { return m_CurNumStates; }
    int GetAttachedStateCount() const;

    static void ClearClassLists();
    static void RegisterSFX(SndBase::TypeInfo *record);
    static void RegisterSFXCTL(SndBase::TypeInfo *record);
    static void RegisterSTATE(CSTATE_Base::StateInfo *record);

    float m_CurTime = 0.0f;
    float m_DeltaTime = 0.0f;
    eMAINMAPSTATES m_eStateType = eMM_MAIN;
    CSTATE_Base *m_pHeadStateObj = nullptr;
    int m_CurNumStates = 0;
    int32_t bIsInitialized = 0;

    static bPList<SndBase::TypeInfo> m_SFXClassList;
    static bPList<SndBase::TypeInfo> m_SFXCTRLClassList;
    static bPList<CSTATE_Base::StateInfo> m_STATEClassList;

protected:
    SndBase *Create(bPList<SndBase::TypeInfo> &list, int stateIndex, int index);
    // Creates `count` states, each set up with `flags` and the forced controllers.
    void CreateStates(int count, int flags, int forcedControllers);
    void LogEnter(const char *what);
};

class CSTATEMGR_Main : public CSTATEMGR_Base {
public:
    void EnterWorld(eSndGameMode mode) override;
};

class CSTATEMGR_Music : public CSTATEMGR_Base {
public:
    void EnterWorld(eSndGameMode mode) override;
};

class CSTATEMGR_PlayerCar : public CSTATEMGR_Base {
public:
    void EnterWorld(eSndGameMode mode) override;
    void UpdateParams(float dt) override { CSTATEMGR_Base::UpdateParams(dt); }
};

// The boot load's registration of the sound-state and sound-object types.
void RegisterStates();
void RegisterSFX();
