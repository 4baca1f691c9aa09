#pragma once
// A sound state manager: one of the eight slots of the audio root; it holds
// the states of its kind, enters and leaves the front end's and the game's
// worlds, and drives its states every frame.

#include "QivXSound/memory/AudioMemBase.hpp"

class CSTATE_Base;

class CSTATEMGR_Base : public AudioMemBase {
public:
    ~CSTATEMGR_Base() override {}
    virtual void Initialize(int slot) { m_eStateType = slot; }
    virtual void EnterWorld(int gameMode) {
        (void)gameMode;
        mInWorld = true;
    }
    virtual void ExitWorld() { mInWorld = false; }
    virtual void UpdateParams(float t) { (void)t; }
    virtual void ProcessUpdate() {}
    virtual void SafeConnectOrphanObjects() {}
    // State `index` of the manager, or null.
    virtual CSTATE_Base *GetStateObj(int index) {
        (void)index;
        return nullptr;
    }
    // The state attached to `owner`, or null.
    virtual CSTATE_Base *GetStateObj(void *owner) {
        (void)owner;
        return nullptr;
    }
    // A free state for `owner`, or null.
    virtual CSTATE_Base *GetFreeState(void *owner) {
        (void)owner;
        return nullptr;
    }

    // Empties the registered type lists (the boot load registers them anew).
    static void ClearClassLists();

    int m_eStateType = -1;
    bool mInWorld = false;
};

// The boot load's registration of the sound-state and sound-object types.
void RegisterStates();
void RegisterSFX();
