/*
 * Runs calls, grows the stack and the call records, and unwinds after errors. luaD_call counts the
 * nesting and lets luaD_precall build the frame: a host function finishes there through
 * luaD_poscall, a script function goes on to luaV_execute. Errors leave through luaD_throw and
 * land in luaD_pcallimpl, which puts the saved state back and leaves the error object at the old
 * top. Both arrays can move when they grow, so positions that must outlive a growth are kept as
 * offsets and turned back into pointers afterwards.
 */
#include "Lua/source/ldo.hpp"

#include "Lua/source/ldebug.hpp"
#include "Lua/source/lfunc.hpp"
#include "Lua/source/lgc.hpp"
#include "Lua/source/lmem.hpp"
#include "Lua/source/lstring.hpp"
#include "Lua/source/ltable.hpp"
#include "Lua/source/ltm.hpp"
#include "Lua/source/lundump.hpp"
#include "Lua/source/lvm.hpp"

#include <cstdint>
#include <cstdlib>

namespace {

// Works on plain addresses because the old block is already gone: with the stack moved from 1000
// to 5000, 1048 becomes 5048.
template <class T> T *Moved(T *p, uintptr_t from, uintptr_t to) {
    return reinterpret_cast<T *>(reinterpret_cast<uintptr_t>(p) - from + to);
}

void correctstack(lua_State *L, uintptr_t oldstack) {
    uintptr_t newstack = reinterpret_cast<uintptr_t>(L->stack);
    L->top = Moved(L->top, oldstack, newstack);
    L->base = Moved(L->base, oldstack, newstack);
    // Open upvalues point straight at stack slots, so each must follow the move or it would read
    // the old block.
    for (GCObject *up = L->openupval; up; up = up->next) {
        UpVal *uv = static_cast<UpVal *>(up);
        uv->v = Moved(uv->v, oldstack, newstack);
    }
    for (CallInfo *ci = L->base_ci; ci <= L->ci; ci++) {
        ci->top = Moved(ci->top, oldstack, newstack);
        ci->base = Moved(ci->base, oldstack, newstack);
    }
}

CallInfo *growCI(lua_State *L) {
    if (L->size_ci > LUAI_MAXCALLS) // overflow while handling an overflow
        luaD_throw(L, LUA_ERRERR);
    luaD_reallocCI(L, 2 * L->size_ci);
    // The array has already grown past the limit when the error is raised, which leaves the error
    // handler records to run in. If those run out too, the test above throws LUA_ERRERR.
    if (L->size_ci > LUAI_MAXCALLS)
        luaG_runerror(L, "stack overflow");
    return ++L->ci;
}

inline CallInfo *inc_ci(lua_State *L) {
    return L->ci == L->end_ci ? growCI(L) : ++L->ci;
}

// After an error the call records shrink back below the limit, so the
// next overflow is an ordinary error again.
void restore_stack_limit(lua_State *L) {
    if (L->size_ci <= LUAI_MAXCALLS)
        return;
    int inuse = static_cast<int>(L->ci - L->base_ci);
    if (inuse + 1 >= LUAI_MAXCALLS)
        return;
    try {
        luaD_reallocCI(L, LUAI_MAXCALLS);
    } catch (const ScriptThrow &) {
        // Keeping the larger array is harmless.
    }
}

void seterrorobj(lua_State *L, int status, StkId oldtop) {
    switch (status) {
    case LUA_ERRMEM:
        setsvalue(oldtop, G(L)->memerrmsg);
        break;
    case LUA_ERRERR: {
        TString *msg = G(L)->memerrmsg;
        // Making the message can itself fail for lack of memory. The ready-made memory message
        // then stands in.
        try {
            msg = luaS_new(L, "error in error handling");
        } catch (const ScriptThrow &) {
        }
        setsvalue(oldtop, msg);
        break;
    }
    default:
        setobj(oldtop, L->top - 1);
        break;
    }
    L->top = oldtop + 1;
}

// A non-function called through its __call handler: the handler goes
// below the value, which becomes its first argument.
StkId tryfuncTM(lua_State *L, StkId func) {
    const TObject *tm = luaT_gettmbyobj(L, func, TM_CALL);
    if (!ttisfunction(tm))
        luaG_typeerror(L, func, "call");
    // incr_top may move the stack, so the position is kept as an offset. Shifting up by one turns
    // v a b into handler v a b.
    ptrdiff_t funcr = savestack(L, func);
    TObject handler = *tm;
    for (StkId p = L->top; p > func; p--)
        setobj(p, p - 1);
    incr_top(L);
    func = restorestack(L, funcr);
    setobj(func, &handler);
    return func;
}

// Extra arguments of a vararg function go into the `arg` table in the
// register after the fixed parameters.
void adjust_varargs(lua_State *L, int nfixargs, StkId base) {
    // With two fixed parameters and five arguments, `arg` holds the last three and n = 3, top
    // drops by three and the table lands in register 2. With too few arguments the parameters are
    // filled with nil and `arg` has n = 0.
    int actual = static_cast<int>(L->top - base);
    if (actual < nfixargs) {
        for (; actual < nfixargs; ++actual)
            setnilvalue(L->top++);
    }
    actual -= nfixargs;
    LuaTable *htab = luaH_new(L, static_cast<uint64_t>(actual), 1);
    for (int i = 0; i < actual; i++)
        setobj(luaH_setnum(L, htab, i + 1), L->top - actual + i);
    TObject nname;
    setsvalue(&nname, luaS_new(L, "n"));
    setnvalue(luaH_set(L, htab, &nname), static_cast<lua_Number>(actual));
    L->top -= actual;
    sethvalue(L->top, htab);
    incr_top(L);
}

} // namespace

void luaD_reallocstack(lua_State *L, int newsize) {
    uintptr_t oldstack = reinterpret_cast<uintptr_t>(L->stack);
    int realsize = newsize + EXTRA_STACK;
    L->stack = luaM_reallocvector<TObject>(L, L->stack, static_cast<uint64_t>(L->stacksize),
                                           static_cast<uint64_t>(realsize), LUAALLOC_TOBJECT);
    for (int i = L->stacksize; i < realsize; i++)
        setnilvalue(L->stack + i);
    L->stacksize = realsize;
    // The EXTRA_STACK slots lie beyond this limit, so a value can be written at top before
    // incr_top checks for room.
    L->stack_last = L->stack + newsize - 1;
    correctstack(L, oldstack);
}

// Doubles for small requests and otherwise adds what is asked: with 40 usable slots, n = 10 gives
// 80 and n = 100 gives 141.
void luaD_growstack(lua_State *L, int n) {
    int usable = L->stacksize - EXTRA_STACK;
    if (n <= usable)
        luaD_reallocstack(L, 2 * usable);
    else
        luaD_reallocstack(L, usable + n + 1);
}

void luaD_reallocCI(lua_State *L, int newsize) {
    CallInfo *oldci = L->base_ci;
    L->base_ci = luaM_reallocvector<CallInfo>(L, L->base_ci, L->size_ci, static_cast<uint64_t>(newsize),
                                              LUAALLOC_CALLINFO);
    L->size_ci = static_cast<unsigned short>(newsize);
    L->ci = L->base_ci + (L->ci - oldci);
    L->end_ci = L->base_ci + L->size_ci - 1;
}

int luaD_precall(lua_State *L, StkId func, int nresults) {
    if (!ttisfunction(func))
        func = tryfuncTM(L, func);
    ptrdiff_t funcr = savestack(L, func);
    Closure *cl = clvalue(func);
    if (!cl->c.isC) {
        Proto *p = cl->l.p;
        luaD_checkstack(L, p->maxstacksize);
        StkId base = restorestack(L, funcr) + 1;
        if (p->is_vararg) {
            adjust_varargs(L, p->numparams, base);
        } else if (L->top > base + p->numparams) {
            // Surplus arguments are cut off here. Parameters without an argument become nil in the
            // fill loop below, with the rest of the frame.
            L->top = base + p->numparams;
        }
        CallInfo *ci = inc_ci(L);
        L->base = ci->base = restorestack(L, funcr) + 1;
        ci->top = L->base + p->maxstacksize;
        ci->savedpc = p->code;
        ci->state = CI_LUA;
        ci->nresults = nresults;
        while (L->top < ci->top)
            setnilvalue(L->top++);
        L->top = ci->top;
        return PCRLUA;
    }
    luaD_checkstack(L, LUA_MINSTACK);
    CallInfo *ci = inc_ci(L);
    L->base = ci->base = restorestack(L, funcr) + 1;
    ci->top = L->top + LUA_MINSTACK;
    ci->savedpc = nullptr;
    ci->state = 0;
    ci->nresults = nresults;
    // The closure is read again through base, because the stack may have moved since cl was taken.
    int n = (*clvalue(L->base - 1)->c.f)(L);
    // A host function reports how many of its top values are results.
    int available = static_cast<int>(L->top - L->base);
    if (n < 0)
        n = 0;
    if (n > available)
        n = available;
    luaD_poscall(L, L->top - n);
    return PCRC;
}

void luaD_poscall(lua_State *L, StkId firstResult) {
    CallInfo *ci = L->ci;
    int wanted = ci->nresults;
    StkId res = ci->base - 1;
    L->ci = ci - 1;
    L->base = L->ci->base;
    // A negative count takes all results, as it does not reach 0 on the way down, and the padding
    // loop then does nothing. With three wanted and two given, both are copied and one nil is
    // added.
    while (wanted != 0 && firstResult < L->top) {
        setobj(res++, firstResult++);
        wanted--;
    }
    while (wanted-- > 0)
        setnilvalue(res++);
    L->top = res;
}

void luaD_call(lua_State *L, StkId func, int nresults) {
    // At the limit an ordinary error is raised, so its handler can still make calls. An eighth
    // more is allowed for that: with a limit of 200, nesting of 225 throws LUA_ERRERR without
    // calling a handler.
    if (++L->nCcalls >= LUAI_MAXCCALLS) {
        if (L->nCcalls == LUAI_MAXCCALLS)
            luaG_runerror(L, "C stack overflow");
        else if (L->nCcalls >= LUAI_MAXCCALLS + (LUAI_MAXCCALLS >> 3))
            luaD_throw(L, LUA_ERRERR);
    }
    if (luaD_precall(L, func, nresults) == PCRLUA) {
        L->ci->state |= CI_HOSTENTRY;
        luaV_execute(L);
    }
    // Skipped when an error is thrown. luaD_pcallimpl puts the saved count back in that case.
    L->nCcalls--;
}

void luaD_throw(lua_State *L, int status) {
    if (L->protectedDepth > 0)
        throw ScriptThrow{status};
    // Without a protected call there is no catch to reach, so even a panic function that returns
    // is followed by the exit.
    if (G(L)->panic)
        G(L)->panic(L);
    std::exit(EXIT_FAILURE);
}

int luaD_pcallimpl(lua_State *L, void (*body)(lua_State *, void *), void *ud, ptrdiff_t oldtop,
                   ptrdiff_t ef) {
    unsigned short oldnCcalls = L->nCcalls;
    // The record is saved as an index, since the body may reallocate the call records.
    ptrdiff_t old_ci = saveci(L, L->ci);
    ptrdiff_t old_errfunc = L->errfunc;
    L->errfunc = ef;
    int status = 0;
    L->protectedDepth++;
    try {
        body(L, ud);
    } catch (const ScriptThrow &e) {
        status = e.status;
    } catch (...) {
        // Not the machine's: leave the state as it was and let it pass.
        L->protectedDepth--;
        L->nCcalls = oldnCcalls;
        L->ci = restoreci(L, old_ci);
        L->base = L->ci->base;
        L->errfunc = old_errfunc;
        throw;
    }
    L->protectedDepth--;
    if (status != 0) {
        StkId top = restorestack(L, oldtop);
        // Upvalues are closed before the error object is written, or one still open on that slot
        // would take the object as its value. The object is copied while L->top still marks it.
        luaF_close(L, top);
        seterrorobj(L, status, top);
        L->nCcalls = oldnCcalls;
        L->ci = restoreci(L, old_ci);
        L->base = L->ci->base;
        restore_stack_limit(L);
    }
    L->errfunc = old_errfunc;
    return status;
}

int luaD_protectedload(lua_State *L, const char *image, size_t size, const char *chunkname) {
    if (!chunkname)
        chunkname = "?";
    return luaD_pcall(
        L,
        [&] {
            Proto *tf = nullptr;
            // The first byte decides between a precompiled image and source text. The size is
            // tested first because an empty image has no byte to read.
            if (size > 0 && image[0] == LUA_SIGNATURE[0])
                tf = luaU_undump(L, image, size, chunkname);
            else
                tf = luaY_parser(L, image, size);
            if (!tf)
                luaG_runerror(L, "cannot load source text in %s", luaU_chunkname(chunkname));
            // A main function with upvalues gets closed ones holding nil.
            Closure *cl = luaF_newLclosure(L, tf->nups, gt(L));
            cl->l.p = tf;
            UpVal **uv = lupvalues(&cl->l);
            for (int i = 0; i < tf->nups; i++)
                uv[i] = luaF_newclosedupval(L);
            setclvalue(L->top, cl);
            incr_top(L);
        },
        savestack(L, L->top), 0);
}
