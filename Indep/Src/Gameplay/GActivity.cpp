/*
 * Runs an activity as a state machine whose handlers are script functions. Run collects states and
 * handlers, switches on the triggers the activity refers to, and either queues the change to the
 * state "initial" or registers the handlers of the state it already has. Messages reach
 * HandleMessage through the post office or, for entering and leaving a state, directly through
 * HandleLocalMessage. mStateHandlers has to stay filled until UnregisterMessageHandlers has used
 * it. Suspend keeps the current state for the next Run, while Reset drops it together with the
 * variables.
 */
#include "Gameplay/GActivity.hpp"

#include <algorithm>
#include <cstdint>

#include "Gameplay/Core/GManagerBase.hpp"
#include "Gameplay/GTrigger.hpp"
#include "Generated/Messages/MStateEnter.hpp"
#include "Generated/Messages/MStateExit.hpp"
#include "Lua/Core/LuaRuntime.hpp"
#include "Lua/source/lua.hpp"
#include "generated/Events/EChangeState.hpp"

namespace {

constexpr uint32_t kContainsActivityTriggers = Attrib::StringToKeyConst("ContainsActivityTriggers");
// The kinds scripts' handlers are stored with.
static_assert(MStateExit::_GetKind().Value == 0x9C020C14u && MStateEnter::_GetKind().Value == 0x5E1AA4C2u);

lua_State *ScriptState() {
    return LuaRuntimeBase::mObj ? LuaRuntimeBase::mObj->GetState() : nullptr;
}

} // namespace

GActivity::GActivity(uint32_t collectionKey) : GRuntimeInstance(collectionKey, kType) {
    // Has to come before DeserializeVars, which tests mCurrentState and mStateHandlers and may set
    // the state from a saved record.
    Clear();
    DeserializeVars();
}

GActivity::GActivity(const Attrib::Instance &source) : GRuntimeInstance(source, kType) {
    Clear();
    DeserializeVars();
}

GActivity::~GActivity() {
    // Saved first, while the current state, the running flag and the script table are still as the
    // activity left them.
    if (IsPersistent())
        SerializeVars(true);
    UnregisterMessageHandlers();
    if (LuaPostOffice::fObj)
        LuaPostOffice::fObj->NotifyActivityDestroyed(this);
    mStateHandlers.clear();
}

void GActivity::Clear() {
    mCurrentState = nullptr;
    mRegisteredHandlersState = nullptr;
    mStateHandlers.clear();
    mRunning = false;
    mVarsInLuaVM = false;
}

void GActivity::Run() {
    if (mRunning)
        return;
    // GetStateByName and RegisterMessageHandlers both look in this map, so it is filled before
    // either is used.
    if (mStateHandlers.empty())
        GatherStatesAndHandlers();
    mRunning = true;
    ActivateReferencedTriggers(true, this);
    // Without a state the activity waits for the queued event, and if no state is called "initial"
    // it runs without one. A state kept from before Suspend, or read from a record, only gets its
    // handlers registered again; MStateEnter is not delivered a second time.
    if (!mCurrentState) {
        if (GState *initial = GetStateByName("initial"))
            EChangeState::Create(GetCollectionKey(), initial->GetCollectionKey());
    } else {
        RegisterMessageHandlers(mCurrentState);
    }
}

void GActivity::Suspend() {
    if (!mRunning)
        return;
    mRunning = false;
    ActivateReferencedTriggers(false, this);
    // Needs the lists in mStateHandlers to know what to unregister, so the map is cleared only
    // afterwards.
    UnregisterMessageHandlers();
    mStateHandlers.clear();
}

void GActivity::Reset() {
    Suspend();
    ClearActivityVars(ScriptState());
    // If the block stayed, the next DeserializeVars would bring the old variables and state back.
    if (GManagerBase::mObj)
        GManagerBase::mObj->ClearObjectStateBlock(GetCollectionKey());
    mCurrentState = nullptr;
}

void GActivity::EnterState(GState *state) {
    if (!mVarsInLuaVM)
        DeserializeVars();
    if (state == mCurrentState)
        return;
    // Delivered while the old state is still current, because HandleMessage picks its handlers by
    // mCurrentState.
    if (mCurrentState)
        HandleLocalMessage(UCrc32(MStateExit::_GetKind()));
    UnregisterMessageHandlers();
    mCurrentState = state;
    if (state) {
        RegisterMessageHandlers(state);
        HandleLocalMessage(UCrc32(MStateEnter::_GetKind()));
    }
}

void GActivity::RegisterMessageHandlers(GState *state) {
    // Keeps a state's handlers from being registered twice when it is already the registered one.
    if (state == mRegisteredHandlersState)
        return;
    UnregisterMessageHandlers();
    auto it = mStateHandlers.find(state);
    if (it != mStateHandlers.end() && LuaPostOffice::fObj)
        for (GHandler *handler : it->second)
            LuaPostOffice::fObj->RegisterHandler(UCrc32(handler->GetMessageId()), this);
    mRegisteredHandlersState = state;
}

void GActivity::UnregisterMessageHandlers() {
    if (!mRegisteredHandlersState)
        return;
    auto it = mStateHandlers.find(mRegisteredHandlersState);
    if (it != mStateHandlers.end() && LuaPostOffice::fObj)
        for (GHandler *handler : it->second)
            LuaPostOffice::fObj->UnregisterHandler(UCrc32(handler->GetMessageId()), this);
    mRegisteredHandlersState = nullptr;
}

// Goes straight to this activity without the post office, so it does not depend on which kinds are
// registered there.
void GActivity::HandleLocalMessage(UCrc32 kind) {
    if (!LuaRuntimeBase::mObj)
        return;
    LuaMessageDeliveryInfo delivery(kind, nullptr, nullptr);
    delivery.mLuaState = LuaRuntimeBase::mObj->GetState();
    delivery.mActivityContext = this;
    LuaRuntimeBase::mObj->BeginDelivery();
    HandleMessage(delivery);
}

void GActivity::HandleMessage(LuaMessageDeliveryInfo &delivery) {
    GState *const state = mCurrentState;
    lua_State *L = delivery.mLuaState;
    if (!state || !L)
        return;
    // -1 means the activity's tables are not on the stack yet. They are built once, for the first
    // handler that passes its filters, and shared by the later ones.
    int base = -1;
    // A handler may leave the state or suspend the activity: the list is
    // looked up again for each handler and the walk ends with the state.
    for (size_t i = 0;; ++i) {
        auto it = mStateHandlers.find(state);
        if (mCurrentState != state || it == mStateHandlers.end() || i >= it->second.size())
            break;
        GHandler *handler = it->second[i];
        if (handler->GetMessageId() != delivery.mMessageKind.GetValue())
            continue;
        delivery.mActivityContext = this;
        delivery.mHandlerContext = handler;
        if (!handler->MessagePassesFilters(delivery))
            continue;
        delivery.BuildMessageTable();
        if (base < 0) {
            // With 5 values on the stack, the activity goes to index 6 and its variables to 7, and
            // mActivityTablesIndex is 6. The settop at the end drops both, along with anything the
            // handlers left above them.
            base = lua_gettop(L);
            BuildActivityTables(L);
            delivery.mActivityTablesIndex = base + 1;
        }
        handler->HandleMessage(delivery);
    }
    if (base >= 0) {
        lua_settop(L, base);
        delivery.mActivityTablesIndex = 0;
    }
}

void GActivity::BuildActivityTables(lua_State *L) {
    LuaBind::PushObject<GRuntimeInstance>(L, this);
    PushActivityVars(L);
    // The function finds its activity by key, so a copy a script keeps never
    // reaches one that is gone.
    lua_pushstring(L, "ChangeState");
    lua_pushlightuserdata(L, reinterpret_cast<void *>(static_cast<uintptr_t>(GetCollectionKey())));
    lua_pushcclosure(L, &GActivity::ChangeStateFromScript, 1);
    // There is one global of this name, so each build replaces the function set for another
    // activity.
    lua_rawset(L, LUA_GLOBALSINDEX);
}

int GActivity::ChangeStateFromScript(lua_State *L) {
    const auto key =
        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(lua_touserdata(L, lua_upvalueindex(1))));
    // The key may by now belong to nothing or to an object of another type; both give null, and
    // the call then has no effect.
    GActivity *activity =
        GManagerBase::mObj ? dynamic_cast<GActivity *>(GManagerBase::mObj->FindInstance(key)) : nullptr;
    // Testing the type first keeps lua_tostring from accepting a number, which it would also
    // convert in place.
    const char *name = lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : nullptr;
    if (GState *state = activity ? activity->GetStateByName(name) : nullptr)
        EChangeState::Create(activity->GetCollectionKey(), state->GetCollectionKey());
    return 0;
}

// Each walk starts with an empty visited list. Run and Suspend take the same route through the
// links, so references added by one are removed by the other as long as those links stay the same.
void GActivity::ActivateReferencedTriggers(bool activate, GRuntimeInstance *instance) {
    std::vector<GRuntimeInstance *> seen;
    ActivateTriggersOf(activate, instance, seen);
}

void GActivity::ActivateTriggersOf(bool activate, GRuntimeInstance *instance,
                                   std::vector<GRuntimeInstance *> &seen) {
    // Connections may lead round to an object already visited.
    if (!instance || std::find(seen.begin(), seen.end(), instance) != seen.end())
        return;
    seen.push_back(instance);
    for (uint32_t i = 0; i < instance->GetConnectionCount(); ++i) {
        GRuntimeInstance *target = instance->GetConnectionAt(i);
        if (!target)
            continue;
        // A connected trigger gets its reference here. Any other connected object is entered only
        // if it carries the flag, which keeps the walk out of unrelated objects.
        if (target->GetType() == kGameplayObjType_Trigger) {
            auto *trigger = static_cast<GTrigger *>(target);
            if (activate)
                trigger->AddActivationReference();
            else
                trigger->RemoveActivationReference();
        } else if (target->GetFlag(kContainsActivityTriggers)) {
            ActivateTriggersOf(activate, target, seen);
        }
    }
    // Children are walked whether or not they carry the flag.
    const Attrib::Attribute children = instance->Get(GameplayKeys::kChildren);
    const uint32_t n = children.GetLength();
    for (uint32_t i = 0; i < n; ++i)
        if (GRuntimeInstance *child = children.Get<GCollectionKey>(i))
            ActivateTriggersOf(activate, child, seen);
}
