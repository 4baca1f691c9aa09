/*
 * Passes a game message to the activities subscribed to its kind, with one delivery record that
 * carries the Lua state and the shared message table. Init creates the single office, whose
 * constructor registers the message handlers; RouteMessage then calls the subscribers one after
 * another. Subscriptions and activity lifetimes may change during a round, so a round walks a copy
 * that NotifyActivityDestroyed can reach through mRouting. Destroying the record cleans the Lua
 * stack and only then ends the delivery.
 */
#include "Lua/Core/LuaPostOffice.hpp"

#include <algorithm>
#include <cstring>

#include "Gameplay/GActivity.hpp"
#include "Lua/Core/LuaRuntime.hpp"
#include "Lua/source/lua.hpp"

LuaPostOffice *LuaPostOffice::fObj = nullptr;

LuaMessageDeliveryInfo::LuaMessageDeliveryInfo(UCrc32 kind, const Zodeze::Message *message,
                                               BuildMessageTableFunc build)
    : UCOM::Object(1), IMessageFilterContext(this), mMessageKind(kind), mMessageBase(message),
      mBuildTableFunc(build), mLuaTableBuilt(false), mLuaState(nullptr), mActivityContext(nullptr),
      mHandlerContext(nullptr) {}

// The pop comes before EndDelivery because that call may restore the heap. With the table at place
// 5 and the top at 8, lua_settop(4) removes the table and the three values above it.
LuaMessageDeliveryInfo::~LuaMessageDeliveryInfo() {
    // Whatever the handlers left above the table goes with it.
    if (mLuaTableBuilt && mLuaState && mLuaTableIndex > 0 && lua_gettop(mLuaState) >= mLuaTableIndex)
        lua_settop(mLuaState, mLuaTableIndex - 1);
    if (LuaRuntimeBase::mObj)
        LuaRuntimeBase::mObj->EndDelivery();
}

void LuaMessageDeliveryInfo::BuildMessageTable() {
    if (mLuaTableBuilt || !mLuaState)
        return;
    if (mBuildTableFunc && mMessageBase)
        mBuildTableFunc(mLuaState, mMessageBase);
    else
        lua_pushnil(mLuaState);
    // The builder must leave exactly one value on the stack, since its place is taken to be the
    // top.
    mLuaTableIndex = lua_gettop(mLuaState);
    mLuaTableBuilt = true;
}

void LuaPostOffice::Init() {
    if (!fObj)
        fObj = new LuaPostOffice;
}

void LuaPostOffice::Shutdown() {
    delete fObj;
    fObj = nullptr;
}

LuaPostOffice::LuaPostOffice() {
    BindMessagesToLua(mBindingHandlers);
    for (Zodeze::HHANDLER handle : mBindingHandlers)
        Zodeze::Handler::SetIDFilter(handle, false);
}

LuaPostOffice::~LuaPostOffice() {
    for (Zodeze::HHANDLER handle : mBindingHandlers)
        Zodeze::Handler::Destroy(handle);
    mBindingHandlers.clear();
    mSubscribers.clear();
}

void LuaPostOffice::RegisterHandler(UCrc32 kind, GActivity *activity) {
    ActivityList &list = mSubscribers[kind];
    if (std::find(list.begin(), list.end(), activity) == list.end())
        list.push_back(activity);
}

// An emptied list stays in the map, so GetSubscribers may return a pointer to an empty list as
// well as null.
void LuaPostOffice::UnregisterHandler(UCrc32 kind, GActivity *activity) {
    ActivityList &list = mSubscribers[kind];
    list.erase(std::remove(list.begin(), list.end(), activity), list.end());
}

const LuaPostOffice::ActivityList *LuaPostOffice::GetSubscribers(UCrc32 kind) const {
    auto it = mSubscribers.find(kind);
    return it == mSubscribers.end() ? nullptr : &it->second;
}

void LuaPostOffice::RouteMessage(LuaMessageDeliveryInfo &info) {
    ActivityList &list = mSubscribers[info.mMessageKind];
    if (list.empty())
        return;
    // Handlers may change subscriptions while the message goes round.
    ActivityList copy(list);
    info.mLuaState = LuaRuntimeBase::mObj ? LuaRuntimeBase::mObj->GetState() : nullptr;
    // mRouting now holds the address of a local, which must be popped before the function returns;
    // nested deliveries push and pop in strict order.
    mRouting.push_back(&copy);
    for (size_t i = 0; i < copy.size(); ++i) {
        GActivity *activity = copy[i];
        if (!activity)
            continue; // destroyed by an earlier handler of this delivery
        info.mActivityContext = activity;
        activity->HandleMessage(info);
    }
    mRouting.pop_back();
}

void LuaPostOffice::NotifyActivityDestroyed(GActivity *activity) {
    for (auto &entry : mSubscribers)
        entry.second.erase(std::remove(entry.second.begin(), entry.second.end(), activity),
                           entry.second.end());
    // Entries become null instead of being erased, which keeps the indices of a round under way
    // valid.
    for (ActivityList *copy : mRouting)
        std::replace(copy->begin(), copy->end(), activity, static_cast<GActivity *>(nullptr));
}

void LuaPushMessageText(lua_State *L, const char *text) {
    const LuaRuntimeBase *runtime = LuaRuntimeBase::mObj;
    if (runtime && runtime->InPool(text)) {
        const auto *end = runtime->GetPool() + runtime->GetPoolSize();
        lua_pushlstring(
            L, text, strnlen(text, static_cast<size_t>(end - reinterpret_cast<const unsigned char *>(text))));
    } else {
        lua_pushstring(L, text);
    }
}
