// Message handlers: a precompiled script function carried in the handler's
// collection, defined in the script heap on first use, with the filters that
// decide which messages of its kind it sees.

#include <cstring>
#include <memory>

#include "Gameplay/GActivity.hpp"
#include "Generated/QueryDefs.hpp"
#include "Lua/Core/LuaRuntime.hpp"
#include "Lua/source/lib/lauxlib.hpp"
#include "Lua/source/lua.hpp"
#include "Misc/LZCompress.hpp"
#include "Nokra/bPrintf.hpp"
#include "AttribSys/AttribSys.hpp"

namespace {

// Runs a handler's script function on a message and tests messages against the handler's filter
// blocks. HandleMessage calls Attach, which loads the chunk, unpacking it if needed, and runs it
// so that it defines a global function. That global is then fetched by the name GetFunctionName
// builds, and Detach removes it under the same name; mAttached records whether the chunk has run.
// HandleMessage does not call MessagePassesFilters, so a caller that wants the filters to count
// must ask first.
constexpr uint32_t kBytecode = Attrib::StringToKeyConst("bytecode");
constexpr uint32_t kFilterBlocks = Attrib::StringToKeyConst("FilterBlocks");
constexpr uint32_t kFilterModePassAll = Attrib::StringToKeyConst("FilterModePassAll");

// Chunks up to this size decode on the stack.
constexpr int kLocalChunkBytes = 4096;

// Filter block: value offset in the message's data, offset in the argument
// area, byte count, looked-up flag, function word, query id, argument area.
constexpr uint32_t kFilterQueryIdAt = 8;
constexpr uint32_t kFilterArgsAt = 12;
constexpr uint32_t kMessageHeaderBytes = 16;
// The query id and an argument area of up to two byte-sized offsets' reach.
constexpr uint32_t kFilterLocalBytes = 4 + 2 * 255;

} // namespace

GHandler::~GHandler() {
    // The runtime may be gone before the handler; with a null state Detach just clears its flag.
    Detach(LuaRuntimeBase::mObj ? LuaRuntimeBase::mObj->GetState() : nullptr);
}

void GHandler::GetFunctionName(char (&name)[12]) const {
    // Ten characters and the terminator fit the 12 bytes: key 0x1A2B gives h_00001A2B. The chunk
    // must define its function under exactly this name, or HandleMessage finds nothing to call.
    bSNPrintf(name, sizeof name, "h_%08X", GetCollectionKey());
}

void GHandler::Attach(lua_State *L) {
    if (mAttached || !L)
        return;
    const Attrib::Blob &blob = Get(kBytecode).Get<Attrib::Blob>(0);
    const uint8_t *data = blob.GetData();
    if (blob.GetSize() == 0 || !data)
        return;
    const char *code = reinterpret_cast<const char *>(data);
    size_t size = blob.mSize;
    unsigned char local[kLocalChunkBytes];
    // Declared out here because code may point into either buffer until luaL_loadbuffer has read
    // it.
    std::unique_ptr<unsigned char[]> heap;
    if (blob.mSize >= sizeof(LZHeader)) {
        const LZHeader header = LZReadHeader(data);
        if (LZValidHeader(&header)) {
            int claimed = 0, unpacked = 0;
            // The Lua pool's size caps the unpacked size, so a damaged header cannot ask for a
            // huge allocation. With no runtime the cap is 0 and every packed chunk is refused.
            const unsigned int limit = LuaRuntimeBase::mObj ? LuaRuntimeBase::mObj->GetPoolSize() : 0;
            if (!LZClaimedSizes(header, claimed, unpacked) ||
                static_cast<unsigned int>(claimed) > blob.mSize || unpacked <= 0 ||
                static_cast<unsigned int>(unpacked) > limit) {
                bPrintf("GHandler 0x%08X: its chunk's block claims %u bytes unpacked from %u; not loaded\n",
                        GetCollectionKey(), header.UncompressedSize, blob.mSize);
                return;
            }
            unsigned char *out = local;
            if (unpacked > kLocalChunkBytes) {
                heap.reset(new unsigned char[static_cast<size_t>(unpacked)]);
                out = heap.get();
            }
            const int n = LZDecompressBounded(data, static_cast<int>(blob.mSize), out, unpacked);
            if (n != unpacked) {
                bPrintf("GHandler 0x%08X: its chunk's block is damaged; not loaded\n", GetCollectionKey());
                return;
            }
            code = reinterpret_cast<const char *>(out);
            size = static_cast<size_t>(n);
        }
    }
    const int top = lua_gettop(L);
    int status = luaL_loadbuffer(L, code, size, "Handler");
    if (status == 0)
        status = lua_pcall(L, 0, 0, 0);
    if (status != 0) {
        const char *message = lua_tostring(L, -1);
        bPrintf("GHandler 0x%08X: script error: %s\n", GetCollectionKey(),
                message ? message : "(no message)");
    }
    lua_settop(L, top);
    // After a failure this stays false, so the next message tries the load again.
    mAttached = status == 0;
}

void GHandler::Detach(lua_State *L) {
    if (!mAttached)
        return;
    if (L) {
        char name[12];
        GetFunctionName(name);
        // Setting the global to nil lets Lua collect the function; lua_rawset pops both the name
        // and the nil, so the stack stays level.
        lua_pushstring(L, name);
        lua_pushnil(L);
        lua_rawset(L, LUA_GLOBALSINDEX);
    }
    mAttached = false;
}

bool GHandler::MessagePassesFilters(LuaMessageDeliveryInfo &delivery) {
    const Attrib::Attribute filters = Get(kFilterBlocks);
    const uint32_t count = filters.GetLength();
    if (count == 0)
        return true;
    const bool passAll = GetFlag(kFilterModePassAll);
    // One cache entry per filter; a changed count drops them all, since the indexes may no longer
    // match.
    if (mFilterQueries.size() != count)
        mFilterQueries.assign(count, FilterQuery{});
    const Zodeze::Message *message = delivery.GetMessage();
    const auto *messageData = reinterpret_cast<const uint8_t *>(message) + kMessageHeaderBytes;
    // A null or header-only message has 0 data bytes, so a filter that copies anything from it is
    // refused below.
    const uint32_t messageBytes =
        message && message->GetSize() > kMessageHeaderBytes ? message->GetSize() - kMessageHeaderBytes : 0;
    for (uint32_t i = 0; i < count; ++i) {
        const Attrib::Blob &blob = filters.Get<Attrib::Blob>(i);
        const uint8_t *block = blob.GetData();
        if (blob.mSize == 0 || !block)
            continue;
        // The lower bound is tested first because the subtraction is unsigned and would wrap for a
        // block under 8 bytes. The upper bound keeps the copy within args.
        const bool whole = blob.mSize >= kFilterArgsAt && blob.mSize - kFilterQueryIdAt <= kFilterLocalBytes;
        const uint32_t from = whole ? block[0] : 0, to = whole ? block[1] : 0, bytes = whole ? block[2] : 0;
        // With message offset 4, argument offset 0 and 4 bytes, the message needs 8 data bytes and
        // the block 16.
        if (!whole || from + bytes > messageBytes || kFilterArgsAt + to + bytes > blob.mSize) {
            if (!mReportedBadFilter)
                bPrintf("GHandler 0x%08X: filter %u reads past its message or its block; the message is "
                        "refused\n",
                        GetCollectionKey(), i);
            mReportedBadFilter = true;
            return false;
        }
        FilterQuery &query = mFilterQueries[i];
        uint8_t args[kFilterLocalBytes];
        std::memcpy(args, block + kFilterQueryIdAt, blob.mSize - kFilterQueryIdAt);
        if (!query.mLookedUp) {
            uint32_t id;
            std::memcpy(&id, args, 4);
            query.mFunction = EventSys::Query::LookupQueryFunc(id);
            // Set even when no function was found, so an unknown id is looked up just once.
            query.mLookedUp = true;
        }
        if (bytes)
            std::memcpy(args + (kFilterArgsAt - kFilterQueryIdAt) + to, messageData + from, bytes);
        // Room for a query that writes a word where a flag is expected.
        union {
            bool flag;
            uint32_t words[4];
        } result{};
        // A filter with no function leaves this true and so counts as passed.
        result.flag = true;
        if (query.mFunction)
            query.mFunction(static_cast<IMessageFilterContext *>(&delivery), nullptr, args, 1, &result);
        if (passAll && !result.flag)
            return false;
        if (!passAll && result.flag)
            return true;
    }
    return true;
}

void GHandler::HandleMessage(LuaMessageDeliveryInfo &delivery) {
    lua_State *L = delivery.GetLuaState();
    // The indexes must be absolute: the pushes below would shift what a negative one refers to.
    if (!L || delivery.mActivityTablesIndex <= 0)
        return;
    Attach(L);
    const int top = lua_gettop(L);
    char name[12];
    GetFunctionName(name);
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_type(L, -1) != LUA_TFUNCTION) {
        lua_settop(L, top);
        return;
    }
    lua_pushvalue(L, delivery.mActivityTablesIndex);
    // The nil holds the second argument's place, so the script gets three arguments either way.
    if (delivery.mLuaTableIndex > 0)
        lua_pushvalue(L, delivery.mLuaTableIndex);
    else
        lua_pushnil(L);
    lua_pushvalue(L, delivery.mActivityTablesIndex + 1);
    if (lua_pcall(L, 3, 0, 0) != 0) {
        const char *message = lua_tostring(L, -1);
        bPrintf("GHandler 0x%08X: script error: %s\n", GetCollectionKey(),
                message ? message : "(no message)");
    }
    lua_settop(L, top);
}
