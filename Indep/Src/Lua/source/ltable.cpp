/*
 * Implements tables as an array part backed by a chained hash part. Reads go through luaH_get,
 * which sends integer keys to the array first and other keys to the chain at their main position.
 * Writes go through luaH_set or luaH_setnum, which return a slot for the caller to fill and call
 * newkey when the key is absent. When newkey runs out of free nodes, rehash counts the keys,
 * computesizes picks the split and resize moves the entries, which may insert again through
 * luaH_set. Slot pointers therefore last only until the next insertion.
 */
#include "Lua/source/ltable.hpp"

#include "Lua/source/ldebug.hpp"
#include "Lua/source/lgc.hpp"
#include "Lua/source/lmem.hpp"
#include "Lua/source/lstate.hpp"
#include "Nokra/bFloatToInt.hpp"

#include <cmath>
#include <cstring>

namespace {

constexpr int MAXASIZE = 1 << MAXBITS;

// Non-string keys reduce modulo an odd number, so that keys with many
// zero low bits still spread.
inline Node *hashmod(const LuaTable *t, uint32_t n) {
    // With 8 nodes the divisor is 7. With one node, (0 | 1) gives 1, so the remainder is 0 and
    // there is no division by zero.
    uint32_t size = static_cast<uint32_t>(sizenode(t));
    return gnode(t, static_cast<int>(n % ((size - 1) | 1)));
}

inline Node *hashpow2(const LuaTable *t, uint32_t n) {
    return gnode(t, static_cast<int>(n & static_cast<uint32_t>(sizenode(t) - 1)));
}

inline Node *hashnum(const LuaTable *t, lua_Number n) {
    // Adding 1 makes 0 and -0 give the same bits, as they must, since they compare equal as keys.
    lua_Number shifted = n + 1.0f;
    uint32_t bits;
    std::memcpy(&bits, &shifted, sizeof(bits));
    return hashmod(t, bits);
}

bool IsDummy(lua_State *L, const LuaTable *t) {
    // The dummy node is shared by all tables without a hash part. It must never be written or
    // freed, so code that would do either tests for it first.
    return t->node == G(L)->dummynode;
}

void setarrayvector(lua_State *L, LuaTable *t, int size) {
    t->array = luaM_reallocvector<TObject>(L, t->array, static_cast<uint64_t>(t->sizearray),
                                           static_cast<uint64_t>(size), LUAALLOC_TOBJECT);
    for (int i = t->sizearray; i < size; i++)
        setnilvalue(&t->array[i]);
    t->sizearray = size;
}

void setnodevector(lua_State *L, LuaTable *t, int lsize) {
    if (lsize > MAXBITS)
        luaG_runerror(L, "table overflow");
    // The dummy has a nil key and no next, and lsizenode 0 makes every hash pick node 0, so
    // lookups on an empty hash part need no special case.
    if (lsize == 0) {
        t->node = G(L)->dummynode;
        t->lsizenode = 0;
        t->firstfree = t->node;
        return;
    }
    int size = twoto(lsize);
    t->node = luaM_newvector<Node>(L, static_cast<uint64_t>(size), LUAALLOC_NODE);
    for (int i = 0; i < size; i++) {
        t->node[i].next = nullptr;
        setnilvalue(gkey(gnode(t, i)));
        setnilvalue(gval(gnode(t, i)));
    }
    t->lsizenode = static_cast<lu_byte>(lsize);
    // The free pointer starts at the last node and only moves down.
    t->firstfree = gnode(t, size - 1);
}

// Slice of an integer key: 0 for 1, i for (2^(i-1), 2^i].
int SliceOf(int k) {
    // For k = 5 and k = 8, log2 of 4 and of 7 are both 2, so both fall in slice 3, (4, 8]. k = 1
    // is apart because log2 of 0 has no value.
    return k == 1 ? 0 : luaO_log2(static_cast<uint32_t>(k - 1)) + 1;
}

void CountKey(const TObject *key, int *nums, int *totaluse) {
    int k;
    // Keys outside the possible array range still count in the total, so they get room in the hash
    // part.
    if (ttisnumber(key) && luaH_numberkey(nvalue(key), &k) && k >= 1 && k <= MAXASIZE)
        nums[SliceOf(k)]++;
    (*totaluse)++;
}

// The array part becomes the largest 2^i such that at least half of
// 1..2^i would be used and slice i holds a key; the rest go to the hash part.
void computesizes(const int *nums, int ntotal, int *narray, int *nhash) {
    // Keys 1, 2, 3, 5 and one string give one key in each of slices 0 to 3 and a total of 5. At i
    // = 3, a is 4 and twotoi / 2 is 4, so the array gets 8 slots, na is 4 and one key is left for
    // the hash part.
    int a = 0;
    int na = 0;
    int n = 0;
    for (int i = 0, twotoi = 1; i <= MAXBITS; i++, twotoi *= 2) {
        if (nums[i] > 0) {
            a += nums[i];
            if (a >= twotoi / 2) {
                n = twotoi;
                na = a;
            }
        }
    }
    *narray = n;
    *nhash = ntotal - na;
}

void resize(lua_State *L, LuaTable *t, int nasize, int nhsize);

// Counts the live entries, plus `extra` when given, and resizes to suit. Entries with a nil value
// are not counted, so this is also where dead keys are dropped.
void rehash(lua_State *L, LuaTable *t, const TObject *extra) {
    int nums[MAXBITS + 1] = {};
    int totaluse = 0;
    for (int i = 0; i < t->sizearray; i++) {
        if (!ttisnil(&t->array[i])) {
            nums[SliceOf(i + 1)]++;
            totaluse++;
        }
    }
    if (!IsDummy(L, t)) {
        for (int i = sizenode(t) - 1; i >= 0; i--) {
            Node *n = gnode(t, i);
            if (!ttisnil(gval(n)))
                CountKey(gkey(n), nums, &totaluse);
        }
    }
    if (extra)
        CountKey(extra, nums, &totaluse);
    int nasize, nhsize;
    computesizes(nums, totaluse, &nasize, &nhsize);
    // The node count is a power of two strictly above nhsize: 3 keys get 4 nodes, 4 keys get 8.
    // newkey relies on the spare node, as it needs one free after each insertion.
    resize(L, t, nasize, nhsize == 0 ? 0 : luaO_log2(static_cast<uint32_t>(nhsize)) + 1);
}

void resize(lua_State *L, LuaTable *t, int nasize, int nhsize) {
    int oldasize = t->sizearray;
    int oldhsize = t->lsizenode;
    bool olddummy = IsDummy(L, t);
    Node *nold = t->node;
    if (nasize > oldasize)
        setarrayvector(L, t, nasize);
    setnodevector(L, t, nhsize);
    // The new nodes must be in place by now, since they receive these entries. Lowering sizearray
    // first makes luaH_setnum miss the array and use the hash part, while the old slots stay
    // readable until the block is shrunk below.
    if (nasize < oldasize) {
        // Entries that no longer fit in the array move to the hash part.
        t->sizearray = nasize;
        for (int i = nasize; i < oldasize; i++)
            if (!ttisnil(&t->array[i]))
                setobj(luaH_setnum(L, t, i + 1), &t->array[i]);
    }
    if (!olddummy) {
        // Reinsertion runs from the last node down. The order decides which node each colliding
        // key gets, and so the traversal order.
        for (int i = twoto(oldhsize) - 1; i >= 0; i--) {
            Node *old = nold + i;
            if (!ttisnil(&old->i_val))
                setobj(luaH_set(L, t, &old->i_key), &old->i_val);
        }
        luaM_freevector(L, nold, static_cast<uint64_t>(twoto(oldhsize)), LUAALLOC_NODE);
    }
    // Shrunk last, so a refused request loses no entry.
    if (nasize < oldasize)
        t->array = luaM_reallocvector<TObject>(L, t->array, static_cast<uint64_t>(oldasize),
                                               static_cast<uint64_t>(nasize), LUAALLOC_TOBJECT);
}

TObject *newkey(lua_State *L, LuaTable *t, const TObject *key);

} // namespace

bool luaH_numberkey(lua_Number n, int *k) {
    // 3.0 gives 3; 3.5 truncates to 3, differs and is refused. NaN is unequal to any number, so it
    // is refused too. *k is written only on success.
    int i = bFloatToInt(n);
    if (static_cast<lua_Number>(i) != n)
        return false;
    *k = i;
    return true;
}

Node *luaH_mainposition(const LuaTable *t, const TObject *key) {
    switch (key->tt) {
    case LUA_TNUMBER:
        return hashnum(t, nvalue(key));
    case LUA_TSTRING:
        return hashpow2(t, tsvalue(key)->hash);
    case LUA_TBOOLEAN:
        return hashpow2(t, static_cast<uint32_t>(bvalue(key)));
    case LUA_TLIGHTUSERDATA:
        // Pointer keys hash the value of luaM_pooloffset, not the raw address; traversal order,
        // which has to repeat from run to run, depends on it.
        return hashmod(t, luaM_pooloffset(pvalue(key)));
    default:
        return hashmod(t, luaM_pooloffset(key->value.gc));
    }
}

LuaTable *luaH_new(lua_State *L, uint64_t narray, int lnhash) {
    if (narray > static_cast<uint64_t>(MAXASIZE) || lnhash > MAXBITS || lnhash < 0)
        luaG_runerror(L, "table overflow");
    LuaTable *t = luaM_new<LuaTable>(L, LUAALLOC_TABLE);
    luaC_link(L, t, LUA_TTABLE);
    t->metatable = hvalue(defaultmeta(L));
    // All absence bits are set: an empty table has no handlers. The first store clears them.
    t->flags = static_cast<lu_byte>(~0u);
    t->array = nullptr;
    t->sizearray = 0;
    t->lsizenode = 0;
    t->node = nullptr;
    t->firstfree = nullptr;
    t->gclist = nullptr;
    // A table the next steps fail to finish still reads as empty.
    t->node = G(L)->dummynode;
    t->firstfree = t->node;
    setarrayvector(L, t, static_cast<int>(narray));
    setnodevector(L, t, lnhash);
    return t;
}

const TObject *luaH_getnum(LuaTable *t, int key) {
    // The unsigned subtraction turns key 0 and negative keys into huge values, so one comparison
    // checks both ends of 1..sizearray.
    if (static_cast<unsigned>(key) - 1u < static_cast<unsigned>(t->sizearray))
        return &t->array[key - 1];
    lua_Number nk = static_cast<lua_Number>(key);
    for (Node *n = hashnum(t, nk); n; n = n->next) {
        if (ttisnumber(gkey(n)) && nvalue(gkey(n)) == nk)
            return gval(n);
    }
    return &luaO_nilobject;
}

const TObject *luaH_getstr(LuaTable *t, TString *key) {
    for (Node *n = hashpow2(t, key->hash); n; n = n->next) {
        // Strings are interned, so comparing pointers is enough.
        if (ttisstring(gkey(n)) && tsvalue(gkey(n)) == key)
            return gval(n);
    }
    return &luaO_nilobject;
}

const TObject *luaH_getany(LuaTable *t, const TObject *key) {
    // Free nodes have nil keys, so a nil key must not reach the search.
    if (ttisnil(key))
        return &luaO_nilobject;
    for (Node *n = luaH_mainposition(t, key); n; n = n->next) {
        if (luaO_rawequalObj(gkey(n), key))
            return gval(n);
    }
    return &luaO_nilobject;
}

const TObject *luaH_get(LuaTable *t, const TObject *key) {
    switch (key->tt) {
    case LUA_TSTRING:
        return luaH_getstr(t, tsvalue(key));
    case LUA_TNUMBER: {
        int k;
        if (luaH_numberkey(nvalue(key), &k))
            return luaH_getnum(t, k);
        return luaH_getany(t, key);
    }
    default:
        return luaH_getany(t, key);
    }
}

namespace {

// Inserts a key known to be absent and returns its slot, whose value is nil for the caller to
// fill. On entry to a real hash part, firstfree points to a node with a nil key; the loop at the
// end restores this or rehashes.
TObject *newkey(lua_State *L, LuaTable *t, const TObject *key) {
    if (IsDummy(L, t)) {
        // No hash part to hold the key: size the table with it counted.
        rehash(L, t, key);
        return luaH_set(L, t, key);
    }
    Node *mp = luaH_mainposition(t, key);
    if (!ttisnil(gval(mp))) {
        Node *n = t->firstfree;
        Node *othern = luaH_mainposition(t, gkey(mp));
        // The colliding node belongs to another chain. Its predecessor is found by walking from
        // its own main position, then linked to the copy, so the other chain stays whole and the
        // new key gets its main position.
        if (othern != mp) {
            // The colliding node is out of its main position: it moves to the free node.
            while (othern->next != mp)
                othern = othern->next;
            othern->next = n;
            *n = *mp;
            mp->next = nullptr;
            setnilvalue(gval(mp));
        } else {
            // The colliding node is in its own main position, so the new key takes the free node,
            // linked in second place.
            n->next = mp->next;
            mp->next = n;
            mp = n;
        }
    }
    // If mp had a nil value, its key is replaced but its next link is kept, so a chain through the
    // node is not cut.
    setobj(gkey(mp), key);
    for (;;) {
        if (ttisnil(gkey(t->firstfree)))
            return gval(mp);
        if (t->firstfree == t->node)
            break;
        t->firstfree--;
    }
    // No free node left: the new key counts with a placeholder value.
    setbvalue(gval(mp), 0);
    rehash(L, t, nullptr);
    // The rehash moved everything, so the key is looked up afresh; its slot may now be in the
    // array. The placeholder then goes back to nil.
    TObject *slot = const_cast<TObject *>(luaH_get(t, key));
    setnilvalue(slot);
    return slot;
}

} // namespace

TObject *luaH_set(lua_State *L, LuaTable *t, const TObject *key) {
    const TObject *p = luaH_get(t, key);
    // The caller may store a handler in the slot, even in an existing one, so cached absences are
    // dropped in either case.
    t->flags = 0;
    if (p != &luaO_nilobject)
        return const_cast<TObject *>(p);
    if (ttisnil(key))
        luaG_runerror(L, "table index is nil");
    // NaN never equals itself, so a node stored under it could never be found again.
    if (ttisnumber(key) && std::isnan(nvalue(key)))
        luaG_runerror(L, "table index is NaN");
    return newkey(L, t, key);
}

TObject *luaH_setnum(lua_State *L, LuaTable *t, int key) {
    const TObject *p = luaH_getnum(t, key);
    t->flags = 0;
    if (p != &luaO_nilobject)
        return const_cast<TObject *>(p);
    TObject k;
    setnvalue(&k, static_cast<lua_Number>(key));
    return newkey(L, t, &k);
}

// Walks one index space: array slots first, then nodes offset by sizearray. With sizearray 4, a
// key in node 2 gives i = 6, and the search resumes at node 3. A node whose value became nil keeps
// its key, so clearing entries during a traversal is allowed; inserting may move nodes and upset
// the walk.
int luaH_next(lua_State *L, LuaTable *t, StkId key) {
    int i;
    int k;
    if (ttisnil(key)) {
        i = -1;
    } else if (ttisnumber(key) && luaH_numberkey(nvalue(key), &k) && k >= 1 && k <= t->sizearray) {
        i = k - 1;
    } else {
        i = -2;
        if (!IsDummy(L, t)) {
            for (Node *n = luaH_mainposition(t, key); n; n = n->next) {
                if (luaO_rawequalObj(gkey(n), key)) {
                    i = static_cast<int>(n - t->node) + t->sizearray;
                    break;
                }
            }
        }
        if (i == -2)
            luaG_runerror(L, "invalid key for `next'");
    }
    for (i++; i < t->sizearray; i++) {
        if (!ttisnil(&t->array[i])) {
            setnvalue(key, static_cast<lua_Number>(i + 1));
            setobj(key + 1, &t->array[i]);
            return 1;
        }
    }
    if (IsDummy(L, t))
        return 0;
    for (i -= t->sizearray; i < sizenode(t); i++) {
        Node *n = gnode(t, i);
        if (!ttisnil(gval(n))) {
            setobj(key, gkey(n));
            setobj(key + 1, gval(n));
            return 1;
        }
    }
    return 0;
}
