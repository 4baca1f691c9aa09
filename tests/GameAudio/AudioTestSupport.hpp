#pragma once
// Game audio under test: the audio pool, the asset manager and a root, with
// state managers and states of the test's own in the root's slots.

#include "QivXSound/DARUMgr.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/SndBase.hpp"
#include "QivXSound/SndControlState.hpp"
#include "QivXSound/States/CSTATE_Base.hpp"
#include "QivXSound/States/Managers/CSTATEMGR_Base.hpp"
#include "QivXSound/memory/AudioMemoryManager.hpp"

#include <functional>
#include <string>
#include <vector>

namespace AudioTest {

inline std::vector<std::string> &Calls() {
    static std::vector<std::string> calls;
    return calls;
}

// A state holding given objects and controllers by index (the test owns them).
class State : public CSTATE_Base {
public:
    ~State() override { m_pHeadSFXObj = m_pHeadSFXCTL = nullptr; }
    void AddObject(int index, SndBase *o) { Add(m_pHeadSFXObj, index, o); }
    void AddController(int index, SndBase *c) { Add(m_pHeadSFXCTL, index, c); }

private:
    void Add(SndBase *&head, int index, SndBase *o) {
        o->objectID = m_eStateType << 16 | m_InstNum << 11 | index << 4;
        o->m_pStateBase = this;
        Append(head, o);
    }
};

// A manager that says when it is driven; its states are the test's.
class Manager : public CSTATEMGR_Base {
public:
    explicit Manager(int slot) : mSlot(slot) { m_eStateType = static_cast<eMAINMAPSTATES>(slot); }
    ~Manager() override { m_pHeadStateObj = nullptr; }
    void EnterWorld(eSndGameMode mode) override {
        Calls().push_back("enter " + std::to_string(mSlot) + " " + std::to_string(mode));
    }
    void ExitWorld() override { Calls().push_back("exit " + std::to_string(mSlot)); }
    void UpdateParams(float t) override {
        Calls().push_back("params " + std::to_string(mSlot) + (t == 0.0f ? " 0" : " dt"));
        if (mOnParams)
            mOnParams();
    }
    void ProcessUpdate() override { Calls().push_back("process " + std::to_string(mSlot)); }
    // Adds a state of the test's as state `index` (before its objects are added).
    void AddState(int index, CSTATE_Base *s) {
        s->m_InstNum = index;
        s->m_eStateType = mSlot;
        s->m_pStateMgr = this;
        CSTATE_Base **at = &m_pHeadStateObj;
        while (*at)
            at = &(*at)->m_pNextState;
        *at = s;
    }
    int mSlot;
    std::function<void()> mOnParams;
};

// An object that counts its initialisations.
class Object : public SFX_Base {
public:
    void InitSFX() override { ++mInits; }
    int mInits = 0;
};

// The audio pool (once per program), a fresh asset manager and a root.
struct Rig {
    Rig() {
        if (!gAudioMemoryManager.GetMemoryPoolStart())
            gAudioMemoryManager.InitMemoryPool(AUD_MAIN_MEM_POOL, 8 << 20);
        InitDARUMgr();
        g_ActiveCtlStates = g_ActiveSFXStates = g_PrevActiveCtlStates = g_PrevActiveSFXStates = 0;
        gnHasStartLoadFEBeenProcessed = 0;
        gbHasStartNewGamePlayBeenProcessed = false;
        bHasStartNewGameOccured = false;
        bIsMapInQueuedFileLoad = false;
        Calls().clear();
    }
    ~Rig() {
        for (CSTATEMGR_Base *&m : QivXSound::m_pStateMgr)
            m = nullptr;
        g_ActiveCtlStates = g_ActiveSFXStates = g_PrevActiveCtlStates = g_PrevActiveSFXStates = 0;
    }
    QivXSound mRoot;
};

} // namespace AudioTest
