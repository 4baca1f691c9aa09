// Activity variables: the script table an activity's handlers share, carried
// across heap restores and saves in the activity's object-state block.

#include <cstring>

#include "Gameplay/Core/GManagerBase.hpp"
#include "Gameplay/GActivity.hpp"
#include "Lua/Core/LuaRuntime.hpp"
#include "Lua/source/lua.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"

namespace {

constexpr uint32_t kPersistent = Attrib::StringToKeyConst("Persistent");
constexpr uint32_t kTemplateRef = Attrib::StringToKeyConst("templateref");
constexpr uint32_t kStateRef = Attrib::StringToKeyConst("stateref");
constexpr uint32_t kHandlerOwner = Attrib::StringToKeyConst("handler_owner");
constexpr uint32_t kMessageId = Attrib::StringToKeyConst("message_id");
// The header's byte count is 16 bits.
constexpr uint32_t kMaxVarsBytes = 0xFFFF;

lua_State *ScriptState() {
    return LuaRuntimeBase::mObj ? LuaRuntimeBase::mObj->GetState() : nullptr;
}

// 0 stands for no state or one without a name, and DeserializeVars takes a stored 0 to mean that
// there is nothing to restore.
uint32_t StateNameHash(const GState *state) {
    const char *name = state ? state->Name() : nullptr;
    return name && *name ? stringhash32(name) : 0;
}

bool IsDone(const GState *state) {
    const char *name = state ? state->Name() : nullptr;
    return name && std::strcmp(name, "done") == 0;
}

} // namespace

uint32_t GState::GetTemplateRef() const {
    return Get(kTemplateRef).Get<GCollectionKey>(0).mCollectionKey;
}
uint32_t GHandler::GetStateRef() const {
    return Get(kStateRef).Get<GCollectionKey>(0).mCollectionKey;
}
uint32_t GHandler::GetOwnerRef() const {
    return Get(kHandlerOwner).Get<GCollectionKey>(0).mCollectionKey;
}
uint32_t GHandler::GetMessageId() const {
    return Get(kMessageId).Get<uint32_t>(0);
}

bool GActivity::IsPersistent() const {
    return GetFlag(kPersistent);
}

void GActivity::GatherStatesAndHandlers() {
    mStateHandlers.clear();
    // A state gets an entry even if no handler belongs to it, so that GetStateByName can still
    // find it.
    for (GObjectIterator<GState> it; it.IsValid(); it.Advance())
        if (IsDerivedFromTemplate(it.GetInstance()->GetTemplateRef()))
            mStateHandlers[it.GetInstance()];
    const char *ownName = CollectionName();
    // A handler belongs here if its owner is this activity, a template it derives from, or an
    // object whose collection has the same name under another key.
    auto owns = [&](uint32_t owner) {
        if (owner == GetCollectionKey() || IsDerivedFromTemplate(owner))
            return true;
        const GRuntimeInstance *o = GCollectionKey(owner);
        const char *name = o ? o->CollectionName() : nullptr;
        return ownName && name && std::strcmp(name, ownName) == 0;
    };
    for (auto &[state, handlers] : mStateHandlers) {
        const uint32_t key = state->GetCollectionKey();
        // The handlers are walked twice, first to count and then to fill, so each list is
        // allocated once at its final size. Their order is the iterator's, and HandleMessage runs
        // them in that order.
        size_t count = 0;
        for (GObjectIterator<GHandler> it; it.IsValid(); it.Advance())
            count += it.GetInstance()->GetStateRef() == key && owns(it.GetInstance()->GetOwnerRef());
        handlers.reserve(count);
        for (GObjectIterator<GHandler> it; it.IsValid(); it.Advance())
            if (it.GetInstance()->GetStateRef() == key && owns(it.GetInstance()->GetOwnerRef()))
                handlers.push_back(it.GetInstance());
    }
}

// Searches only what has been gathered: after Suspend the map is empty and every name gives null.
GState *GActivity::GetStateByName(const char *name) const {
    if (!name)
        return nullptr;
    for (const auto &entry : mStateHandlers)
        if (const char *n = entry.first->Name(); n && std::strcmp(n, name) == 0)
            return entry.first;
    return nullptr;
}

// Leaves exactly one value on a non-null stack, the table or nil, which the indices in
// HandleMessage rely on.
void GActivity::PushActivityVars(lua_State *L) {
    // A saved record has to be read before the lookup below, or a new empty table would take the
    // place of the saved values.
    if (!mVarsInLuaVM)
        DeserializeVars();
    const char *name = CollectionName();
    if (!L || !name) {
        if (L)
            lua_pushnil(L);
        return;
    }
    lua_pushstring(L, name);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_type(L, -1) != LUA_TTABLE) {
        lua_pop(L, 1);
        // The stack goes from table, to table and name, to table, name and table again; rawset
        // takes the upper two and leaves the table for the caller.
        lua_newtable(L);
        lua_pushstring(L, name);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    mVarsInLuaVM = true;
}

// Storing nil removes the registry entry. With the flag down, the next PushActivityVars looks in
// the object-state block again.
void GActivity::ClearActivityVars(lua_State *L) {
    if (L && CollectionName()) {
        lua_pushstring(L, CollectionName());
        lua_pushnil(L);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    mVarsInLuaVM = false;
}

void GActivity::SerializeVars(bool clear) {
    lua_State *L = ScriptState();
    // If the variables are not in the script heap, there is nothing newer than the existing block,
    // so it is left as it is.
    if (!mVarsInLuaVM || !L || !GManagerBase::mObj)
        return;
    const bool persistent = IsPersistent();
    const bool done = IsDone(mCurrentState);
    // The record holds the state's name hash in bytes 0 to 3, flags in byte 4, a zero in byte 5
    // and the stream length in bytes 6 and 7. The table stream follows.
    unsigned char header[kVarsHeaderBytes] = {};
    const uint32_t hash = StateNameHash(mCurrentState);
    std::memcpy(header, &hash, 4);
    header[4] = static_cast<unsigned char>((mRunning ? kVarsFlagRunning : 0) | (done ? kVarsFlagDone : 0));
    const int top = lua_gettop(L);
    uint32_t size = 0;
    const char *name = CollectionName();
    // An activity in the state "done" keeps its state but no variables, so its record is just the
    // 8 header bytes.
    if (!done && name) {
        lua_pushstring(L, name);
        lua_rawget(L, LUA_REGISTRYINDEX);
        // With a null buffer this call only measures. The table stays on the stack for the second
        // call, which writes the stream and has to be given the same last argument.
        if (lua_type(L, -1) == LUA_TTABLE)
            size = LuaRuntimeBase::SerializeTable(L, nullptr, !persistent);
        // A stream of 70000 bytes would be recorded as 4464 in 16 bits and read back cut short.
        // The header is still written, with a length of 0.
        if (size > kMaxVarsBytes) {
            bPrintf("GActivity: the variables of \"%s\" take %u bytes, more than a record holds; not kept\n",
                    name, size);
            size = 0;
        }
    }
    const uint16_t count = static_cast<uint16_t>(size);
    std::memcpy(header + 6, &count, 2);
    // A stream of 300 bytes asks for 308. The pointer is used at once, before another allocation
    // could compact the storage and move the block.
    auto *block = static_cast<unsigned char *>(
        GManagerBase::mObj->AllocObjectStateBlock(GetCollectionKey(), size + kVarsHeaderBytes, persistent));
    if (block) {
        std::memcpy(block, header, kVarsHeaderBytes);
        if (size)
            LuaRuntimeBase::SerializeTable(L, block + kVarsHeaderBytes, !persistent);
    }
    // Takes off whatever the registry lookup pushed, whether it was a table or not.
    lua_settop(L, top);
    if (clear)
        ClearActivityVars(L);
}

void GActivity::DeserializeVars() {
    lua_State *L = ScriptState();
    if (!GManagerBase::mObj)
        return;
    const auto *block =
        static_cast<const unsigned char *>(GManagerBase::mObj->GetObjectStateBlock(GetCollectionKey()));
    if (!block)
        return;
    // The storage header lies directly in front of the data pointer, so index -1 reaches the
    // recorded size.
    const uint32_t blockSize =
        reinterpret_cast<const GManagerBase::ObjectStateBlockHeader *>(block)[-1].mSize;
    if (blockSize < kVarsHeaderBytes) {
        bPrintf("GActivity: the variables record of 0x%08X is %u bytes, shorter than its header\n",
                GetCollectionKey(), blockSize);
        return;
    }
    // States are needed only to match the saved hash. If the map was empty it is filled for this
    // call and emptied again at the end, so Run still gathers for itself; a map already in use is
    // not touched.
    const bool gathered = mStateHandlers.empty();
    if (gathered)
        GatherStatesAndHandlers();
    uint32_t hash;
    uint16_t count;
    // The offsets have to match the header that SerializeVars writes.
    std::memcpy(&hash, block, 4);
    std::memcpy(&count, block + 6, 2);
    // The saved state is taken only by an activity that has none (a load): a
    // heap restore in the middle of a state change must not undo the change.
    if (hash != 0 && !mCurrentState)
        for (const auto &entry : mStateHandlers)
            if (StateNameHash(entry.first) == hash) {
                mCurrentState = entry.first;
                break;
            }
    if (count != 0 && L) {
        // A block of 20 bytes leaves 12 for the stream, so a length of 13 is refused. The
        // subtraction cannot wrap, because blocks shorter than the header were turned away above.
        if (count > blockSize - kVarsHeaderBytes) {
            bPrintf("GActivity: the variables record of 0x%08X claims %u bytes, its block holds %u\n",
                    GetCollectionKey(), count, blockSize - kVarsHeaderBytes);
        } else if (LuaRuntimeBase::DeserializeTable(L, block + kVarsHeaderBytes, count, !IsPersistent()) !=
                   0) {
            const char *name = CollectionName();
            if (name) {
                lua_pushstring(L, name);
                // The table is on top when the name is pushed; the insert puts the name below it,
                // the order rawset expects for key and value.
                lua_insert(L, -2);
                lua_rawset(L, LUA_REGISTRYINDEX);
                // Set only once the table is in the registry. After an empty or unreadable stream
                // it stays as it was, and PushActivityVars makes a new table if none is found.
                mVarsInLuaVM = true;
            } else
                lua_pop(L, 1);
        } else
            bPrintf("GActivity: the variables of 0x%08X could not be read back\n", GetCollectionKey());
    }
    if (gathered)
        mStateHandlers.clear();
}
