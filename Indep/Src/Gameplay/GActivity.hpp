#pragma once
// Activities, their states and the message handlers of each state: the
// gameplay state machines written in data.

#include <map>
#include <vector>

#include "Gameplay/GRuntimeInstance.hpp"

class GState;
class GHandler;
struct lua_State;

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
    GState *GetStateByName(const char *name) const;

    // The variables table, kept in the script registry under the activity's
    // CollectionName while in the heap, else in its object-state block.
    void PushActivityVars(lua_State *L);
    void ClearActivityVars(lua_State *L);
    void SerializeVars(bool clear);
    void DeserializeVars();
    bool IsPersistent() const;

    GState *mCurrentState;
    GState *mRegisteredHandlersState;
    StateToHandlers mStateHandlers;
    bool mRunning;
    bool mVarsInLuaVM;

    // Bytes of the variables record before the table stream.
    static constexpr uint32_t kVarsHeaderBytes = 8;
    static constexpr uint8_t kVarsFlagRunning = 0x1;
    static constexpr uint8_t kVarsFlagDone = 0x2;

private:
    void Clear();
    void GatherStatesAndHandlers();
};

class GState : public GRuntimeInstance {
public:
    static constexpr GameplayObjType kType = kGameplayObjType_State;
    explicit GState(uint32_t collectionKey) : GRuntimeInstance(collectionKey, kType) {}
    GameplayObjType GetType() const override { return kType; }
    // The activity template the state belongs to.
    uint32_t GetTemplateRef() const;
};

class GHandler : public GRuntimeInstance {
public:
    static constexpr GameplayObjType kType = kGameplayObjType_Handler;
    explicit GHandler(uint32_t collectionKey) : GRuntimeInstance(collectionKey, kType), mAttached(false) {}
    GameplayObjType GetType() const override { return kType; }

    uint32_t GetStateRef() const;
    uint32_t GetOwnerRef() const;
    uint32_t GetMessageId() const;
    // The heap was restored: the function is gone until the next attach.
    void NotifyBytecodeFlushed() { mAttached = false; }

    // The handler's function is defined in the script heap.
    bool mAttached;
};
