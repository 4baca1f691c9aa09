#pragma once
// Activities, their states and the message handlers of each state: the
// gameplay state machines written in data.

#include <map>
#include <vector>

#include "Gameplay/GRuntimeInstance.hpp"

class GState;
class GHandler;

class GActivity : public GRuntimeInstance {
public:
    static constexpr GameplayObjType kType = kGameplayObjType_Activity;
    typedef std::map<GState *, std::vector<GHandler *>> StateToHandlers;

    explicit GActivity(uint32_t collectionKey);
    explicit GActivity(const Attrib::Instance &source);
    ~GActivity() override;

    GameplayObjType GetType() const override { return kType; }

    void Run();
    void Suspend();
    void Reset();
    bool GetIsRunning() const { return mRunning; }
    GState *GetCurrentState() const { return mCurrentState; }
    // Makes the state current; entering the current state does nothing.
    void EnterState(GState *state);

    GState *mCurrentState;
    GState *mRegisteredHandlersState;
    StateToHandlers mStateHandlers;
    bool mRunning;
    bool mVarsInLuaVM;

private:
    void Clear();
};

class GState : public GRuntimeInstance {
public:
    static constexpr GameplayObjType kType = kGameplayObjType_State;
    explicit GState(uint32_t collectionKey) : GRuntimeInstance(collectionKey, kType) {}
    GameplayObjType GetType() const override { return kType; }
};

class GHandler : public GRuntimeInstance {
public:
    static constexpr GameplayObjType kType = kGameplayObjType_Handler;
    explicit GHandler(uint32_t collectionKey) : GRuntimeInstance(collectionKey, kType), mAttached(false) {}
    GameplayObjType GetType() const override { return kType; }

    // The handler's function is defined in the script heap.
    bool mAttached;
};
