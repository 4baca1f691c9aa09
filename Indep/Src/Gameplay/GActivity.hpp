#pragma once
// Activities, their states and the message handlers of each state: the
// gameplay state machines written in data.

#include <map>
#include <vector>

#include "Gameplay/GRuntimeInstance.hpp"
#include "UCOM/UCrc32.hpp"

class GState;
class GHandler;
class LuaMessageDeliveryInfo;
struct lua_State;
namespace UCOM {
class IUnknown;
}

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
    // Leaving a state delivers MStateExit, entering one MStateEnter.
    void EnterState(GState *state);
    GState *GetStateByName(const char *name) const;

    // Runs the current state's handlers of the delivery's kind that pass
    // their filters.
    void HandleMessage(LuaMessageDeliveryInfo &delivery);
    // The script function "ChangeState": the state of that name, when the
    // activity has one, is entered as the event queue runs.
    static int ChangeStateFromScript(lua_State *L);
    // Pushes the activity's userdata and its variables table and sets the
    // global "ChangeState" for it.
    void BuildActivityTables(lua_State *L);
    // Delivers a message of the kind with no message object to this activity.
    void HandleLocalMessage(UCrc32 kind);
    // Adds (or removes) one activation reference on every trigger reached
    // through the instance's connections and children.
    void ActivateReferencedTriggers(bool activate, GRuntimeInstance *instance);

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
    void RegisterMessageHandlers(GState *state);
    void UnregisterMessageHandlers();
    void ActivateTriggersOf(bool activate, GRuntimeInstance *instance, std::vector<GRuntimeInstance *> &seen);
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
    ~GHandler() override;
    GameplayObjType GetType() const override { return kType; }

    uint32_t GetStateRef() const;
    uint32_t GetOwnerRef() const;
    uint32_t GetMessageId() const;
    // The heap was restored: the function is gone until the next attach.
    void NotifyBytecodeFlushed() { mAttached = false; }

    // Runs the handler's chunk, which defines its global function.
    void Attach(lua_State *L);
    void Detach(lua_State *L);
    bool MessagePassesFilters(LuaMessageDeliveryInfo &delivery);
    // Calls the function with the activity, the message table and the
    // variables; a script error is reported and the game goes on.
    void HandleMessage(LuaMessageDeliveryInfo &delivery);
    // "h_%08X" of the collection key.
    void GetFunctionName(char (&name)[12]) const;

    // The handler's function is defined in the script heap.
    bool mAttached;

private:
    // The query function of each filter, once looked up.
    struct FilterQuery {
        bool mLookedUp = false;
        bool (*mFunction)(UCOM::IUnknown *, UCOM::IUnknown *, const void *, unsigned int, void *) = nullptr;
    };
    std::vector<FilterQuery> mFilterQueries;
    bool mReportedBadFilter = false;
};
