/*
 * Builds the function-side objects of the machine: closures, prototypes and upvalues. Each
 * constructor allocates a block, passes it to luaC_link with its tag, then fills in the fields.
 * Open upvalues hang on L->openupval, sorted from the highest slot down; luaF_findupval inserts in
 * that order, and luaF_close depends on it to stop at the first slot below its level.
 */
#include "Lua/source/lfunc.hpp"

#include "Lua/source/lgc.hpp"
#include "Lua/source/lmem.hpp"
#include "Lua/source/lstate.hpp"

namespace {

// CClosure already contains one upvalue slot, so only n - 1 more are added: n = 3 adds 2 * 16 = 32
// bytes. For n = 0 the size stays that of the bare struct.
uint64_t SizeCclosure(int n) {
    return sizeof(CClosure) + sizeof(TObject) * static_cast<uint64_t>(n > 0 ? n - 1 : 0);
}
uint64_t SizeLclosure(int n) {
    return sizeof(LClosure) + sizeof(UpVal *) * static_cast<uint64_t>(n > 0 ? n - 1 : 0);
}

} // namespace

Closure *luaF_newCclosure(lua_State *L, int nelems) {
    Closure *c = static_cast<Closure *>(luaM_realloc(L, nullptr, 0, SizeCclosure(nelems), LUAALLOC_CLOSURE));
    luaC_link(L, &c->c, LUA_TFUNCTION);
    c->c.isC = 1;
    c->c.nupvalues = static_cast<lu_byte>(nelems);
    c->c.gclist = nullptr;
    // The upvalue slots themselves are left unset, so they must be stored before anything reads
    // them.
    c->c.f = nullptr;
    return c;
}

Closure *luaF_newLclosure(lua_State *L, int nelems, const TObject *e) {
    Closure *c = static_cast<Closure *>(luaM_realloc(L, nullptr, 0, SizeLclosure(nelems), LUAALLOC_CLOSURE));
    luaC_link(L, &c->l, LUA_TFUNCTION);
    c->l.isC = 0;
    c->l.nupvalues = static_cast<lu_byte>(nelems);
    c->l.gclist = nullptr;
    c->l.p = nullptr;
    // The environment is copied by value; p stays null until a prototype is attached.
    setobj(&c->l.g, e);
    UpVal **uv = lupvalues(&c->l);
    for (int i = 0; i < nelems; i++)
        uv[i] = nullptr;
    return c;
}

Proto *luaF_newproto(lua_State *L) {
    Proto *f = luaM_new<Proto>(L, LUAALLOC_PROTO);
    luaC_link(L, f, LUA_TPROTO);
    f->k = nullptr;
    f->sizek = 0;
    f->p = nullptr;
    f->sizep = 0;
    f->code = nullptr;
    f->sizecode = 0;
    f->sizelineinfo = 0;
    f->sizeupvalues = 0;
    f->nups = 0;
    f->upvalues = nullptr;
    f->numparams = 0;
    f->is_vararg = 0;
    f->maxstacksize = 0;
    f->lineinfo = nullptr;
    f->sizelocvars = 0;
    f->locvars = nullptr;
    f->lineDefined = 0;
    f->source = nullptr;
    f->gclist = nullptr;
    return f;
}

// Returns the upvalue already open on the slot or inserts a new one at its sorted place. With
// slots 9, 5, 2 open, level 5 finds the second entry, while level 7 stops at 5 and links between 9
// and 5. pp addresses the link to rewrite, so the head needs no special case.
UpVal *luaF_findupval(lua_State *L, StkId level) {
    // The list is sorted by slot, highest first.
    GCObject **pp = &L->openupval;
    UpVal *p;
    while ((p = static_cast<UpVal *>(*pp)) != nullptr && p->v >= level) {
        if (p->v == level)
            return p;
        pp = &p->next;
    }
    UpVal *v = luaM_new<UpVal>(L, LUAALLOC_UPVAL);
    luaC_link(L, v, LUA_TUPVAL);
    v->v = level;
    setnilvalue(&v->value);
    // The open list runs through the object's own next field, so this is written after luaC_link.
    v->next = *pp;
    *pp = v;
    return v;
}

UpVal *luaF_newclosedupval(lua_State *L) {
    UpVal *v = luaM_new<UpVal>(L, LUAALLOC_UPVAL);
    luaC_link(L, v, LUA_TUPVAL);
    setnilvalue(&v->value);
    v->v = &v->value;
    return v;
}

void luaF_close(lua_State *L, StkId level) {
    UpVal *p;
    while ((p = static_cast<UpVal *>(L->openupval)) != nullptr && p->v >= level) {
        // The value has to be copied before v is redirected, while v still points at the stack
        // slot. Closures hold the UpVal, not the slot, so they go on sharing one variable.
        setobj(&p->value, p->v);
        p->v = &p->value;
        L->openupval = p->next;
        p->next = nullptr;
    }
}

// Counts down over the locals whose range covers pc. With ranges [0,10) and [3,6), local 2 at pc 4
// is the second record; at pc 7 there is no local 2 and the result is null. The early stop needs
// locvars in ascending startpc order.
const char *luaF_getlocalname(const Proto *f, int local_number, int pc) {
    for (int i = 0; i < f->sizelocvars && f->locvars[i].startpc <= pc; i++) {
        if (pc < f->locvars[i].endpc) {
            local_number--;
            if (local_number == 0)
                return f->locvars[i].varname ? getstr(f->locvars[i].varname) : nullptr;
        }
    }
    return nullptr;
}
