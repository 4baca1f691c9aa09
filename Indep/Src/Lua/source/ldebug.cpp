/*
 * Turns a failing operation into a readable error and answers host queries about running
 * functions. The error raisers pick the offending operand, look for its name in the byte code and
 * pass a format to luaG_runerror, which adds source and line and hands the message to
 * luaG_errormsg. That runs the error handler, if one is set, and throws. Names are found by
 * searching back from the current instruction for the one that filled a register. For queries,
 * lua_getstack stores a call record's index in the lua_Debug, and lua_getinfo reads it from there.
 */
#include "Lua/source/ldebug.hpp"

#include "Lua/source/ldo.hpp"
#include "Lua/source/lfunc.hpp"
#include "Lua/source/lopcodes.hpp"
#include "Lua/source/lstring.hpp"
#include "Lua/source/ltm.hpp"
#include "Lua/source/lvm.hpp"

#include <cstring>

// savedpc points one past the instruction being run, hence the - 1. A host function has no code
// and gives -1.
int luaG_currentpc(const CallInfo *ci) {
    if (!isLua(ci))
        return -1;
    return static_cast<int>(ci->savedpc - ci_func(ci)->l.p->code) - 1;
}

// Without a line table a script position reads line 0.
int luaG_currentline(const CallInfo *ci) {
    if (!isLua(ci))
        return -1;
    const Proto *p = ci_func(ci)->l.p;
    int pc = luaG_currentpc(ci);
    if (pc < 0 || pc >= p->sizelineinfo)
        return 0;
    return p->lineinfo[pc];
}

namespace {

bool SetsA(OpCode op) {
    switch (op) {
    case OP_MOVE:
    case OP_LOADK:
    case OP_LOADBOOL:
    case OP_LOADNIL:
    case OP_GETUPVAL:
    case OP_GETGLOBAL:
    case OP_GETTABLE:
    case OP_NEWTABLE:
    case OP_SELF:
    case OP_ADD:
    case OP_SUB:
    case OP_MUL:
    case OP_DIV:
    case OP_POW:
    case OP_UNM:
    case OP_NOT:
    case OP_CONCAT:
    case OP_TEST:
    case OP_CLOSURE:
        return true;
    default:
        return false;
    }
}

// Index of the last instruction before lastpc that set register reg, or -1.
int LastSetter(const Proto *p, int lastpc, int reg) {
    int last = -1;
    for (int pc = 0; pc < lastpc; pc++) {
        Instruction i = p->code[pc];
        OpCode op = GET_OPCODE(i);
        int a = GETARG_A(i);
        switch (op) {
        case OP_LOADNIL:
            if (a <= reg && reg <= GETARG_B(i))
                last = pc;
            break;
        case OP_SELF:
            if (reg == a || reg == a + 1)
                last = pc;
            break;
        case OP_CALL:
        case OP_TAILCALL:
        case OP_TFORLOOP:
            // A call leaves its results from register a upwards and may overwrite what lies above,
            // so it counts as the setter of all those registers.
            if (reg >= a)
                last = pc;
            break;
        case OP_JMP: {
            int dest = pc + 1 + GETARG_sBx(i);
            // Follows a forward jump that lands no later than lastpc, so the skipped branch does
            // not count as a setter. At pc 5 with offset 3 the target is 9: pc becomes 8 and the
            // loop steps to 9. Other jumps are passed over.
            if (dest > pc + 1 && dest <= lastpc)
                pc = dest - 1;
            break;
        }
        case OP_CLOSURE:
            if (reg == a)
                last = pc;
            // Its upvalue words are not instructions.
            pc += p->p[GETARG_Bx(i)]->nups;
            break;
        default:
            if (SetsA(op) && reg == a)
                last = pc;
            break;
        }
    }
    return last;
}

const char *KName(const Proto *p, int c) {
    // Constant operands are numbered from MAXSTACK up, so the difference is the index into k. A
    // key held in a register has no name here.
    if (ISK(c) && ttisstring(&p->k[c - MAXSTACK]))
        return svalue(&p->k[c - MAXSTACK]);
    return "?";
}

const char *getobjname(const CallInfo *ci, int stackpos, const char **name) {
    if (!isLua(ci))
        return nullptr;
    const Proto *p = ci_func(ci)->l.p;
    int pc = luaG_currentpc(ci);
    *name = luaF_getlocalname(p, stackpos + 1, pc);
    if (*name)
        return "local";
    // Not a named local, so the value is a temporary: the instruction that loaded it tells where
    // it came from.
    int setter = LastSetter(p, pc, stackpos);
    if (setter < 0)
        return nullptr;
    Instruction i = p->code[setter];
    switch (GET_OPCODE(i)) {
    case OP_GETGLOBAL: {
        const TObject *kv = &p->k[GETARG_Bx(i)];
        if (!ttisstring(kv))
            return nullptr;
        *name = svalue(kv);
        return "global";
    }
    case OP_MOVE:
        // Only a copy from a lower register is traced further. The register number falls with each
        // such step, so the recursion ends.
        if (GETARG_B(i) < GETARG_A(i))
            return getobjname(ci, GETARG_B(i), name);
        return nullptr;
    case OP_GETTABLE:
        *name = KName(p, GETARG_C(i));
        return "field";
    case OP_SELF:
        *name = KName(p, GETARG_C(i));
        return "method";
    default:
        return nullptr;
    }
}

// The name under which the function of ci was called, from its caller's
// CALL or TAILCALL.
const char *getfuncname(lua_State *L, const CallInfo *ci, const char **name) {
    // After a tail call the record below is not the caller, as the calling frame was replaced. The
    // base record has nothing below it to look at.
    if ((isLua(ci) && (ci->state & CI_TAILCALL)) || ci <= L->base_ci)
        return nullptr;
    const CallInfo *caller = ci - 1;
    if (!isLua(caller))
        return nullptr;
    int pc = luaG_currentpc(caller);
    if (pc < 0)
        return nullptr;
    Instruction i = ci_func(caller)->l.p->code[pc];
    if (GET_OPCODE(i) == OP_CALL || GET_OPCODE(i) == OP_TAILCALL)
        return getobjname(caller, GETARG_A(i), name);
    return nullptr;
}

bool isinstack(const CallInfo *ci, const TObject *o) {
    return o >= ci->base && o < ci->top;
}

void addinfo(lua_State *L, const char *msg) {
    CallInfo *ci = L->ci;
    // While a host function runs there is no script position, so the message on top stays without
    // a prefix.
    if (!isLua(ci))
        return;
    char buff[LUA_IDSIZE];
    TString *source = ci_func(ci)->l.p->source;
    luaO_chunkid(buff, source ? getstr(source) : nullptr, LUA_IDSIZE);
    luaO_pushfstring(L, "%s:%d: %s", buff, luaG_currentline(ci), msg);
}

} // namespace

void luaG_typeerror(lua_State *L, const TObject *o, const char *opname) {
    const char *name = nullptr;
    const char *t = luaT_typename(o->tt);
    // Only a value inside the current frame has a register number to search by. Others, such as
    // constants, are reported by type alone.
    const char *kind =
        isinstack(L->ci, o) ? getobjname(L->ci, static_cast<int>(o - L->base), &name) : nullptr;
    if (kind)
        luaG_runerror(L, "attempt to %s %s `%s' (a %s value)", opname, kind, name, t);
    luaG_runerror(L, "attempt to %s a %s value", opname, t);
}

void luaG_concaterror(lua_State *L, StkId p1, StkId p2) {
    // Strings and numbers can be concatenated, so if the first operand is one of them the second
    // is to blame.
    if (ttisstring(p1) || ttisnumber(p1))
        p1 = p2;
    luaG_typeerror(L, p1, "concatenate");
}

void luaG_aritherror(lua_State *L, const TObject *p1, const TObject *p2) {
    TObject temp;
    if (!luaV_tonumber(p1, &temp))
        p2 = p1; // the first operand is the wrong one
    luaG_typeerror(L, p2, "perform arithmetic on");
}

void luaG_ordererror(lua_State *L, const TObject *p1, const TObject *p2) {
    const char *t1 = luaT_typename(p1->tt);
    const char *t2 = luaT_typename(p2->tt);
    // Equal type names get their own wording: two tables give "attempt to compare two table
    // values", not "table with table".
    if (std::strcmp(t1, t2) == 0)
        luaG_runerror(L, "attempt to compare two %s values", t1);
    luaG_runerror(L, "attempt to compare %s with %s", t1, t2);
}

void luaG_runerror(lua_State *L, const char *fmt, ...) {
    va_list argp;
    va_start(argp, fmt);
    const char *msg = luaO_pushvfstring(L, fmt, argp);
    va_end(argp);
    addinfo(L, msg);
    luaG_errormsg(L);
}

void luaG_errormsg(lua_State *L) {
    if (L->errfunc != 0) {
        StkId errfunc = restorestack(L, L->errfunc);
        if (!ttisfunction(errfunc))
            luaD_throw(L, LUA_ERRERR);
        // handler(error object); its result replaces the object.
        setobj(L->top, L->top - 1);
        // The object was copied one slot up first, so the handler can take its old slot and lie
        // below its argument, as luaD_call expects. An error inside the handler comes through here
        // again, until the nesting limit in luaD_call ends it with LUA_ERRERR.
        setobj(L->top - 1, errfunc);
        incr_top(L);
        luaD_call(L, L->top - 2, 1);
    }
    luaD_throw(L, LUA_ERRRUN);
}

int lua_getstack(lua_State *L, int level, lua_Debug *ar) {
    CallInfo *ci = L->ci;
    // Level 0 is the running function. The base record is not a level: with the current record at
    // 3, level 2 gives record 1, while level 3 reaches record 0 and fails.
    for (; level > 0 && ci > L->base_ci; ci--)
        level--;
    if (level != 0 || ci <= L->base_ci)
        return 0;
    ar->i_ci = static_cast<int>(ci - L->base_ci);
    return 1;
}

int lua_getinfo(lua_State *L, const char *what, lua_Debug *ar) {
    const TObject *f = nullptr;
    const CallInfo *ci = nullptr;
    TObject func;
    // With '>' the function is taken from the top of the stack and popped. It has no call record,
    // so 'l' gives -1 and 'n' an empty namewhat.
    if (*what == '>') {
        func = *(L->top - 1);
        L->top--;
        f = &func;
        what++;
    } else if (ar->i_ci > 0 && ar->i_ci < static_cast<int>(L->ci - L->base_ci) + 1) {
        ci = L->base_ci + ar->i_ci;
        f = ci->base - 1;
    }
    if (!f || !ttisfunction(f))
        return 0;
    Closure *cl = clvalue(f);
    int status = 1;
    for (; *what; what++) {
        switch (*what) {
        case 'S':
            if (cl->c.isC) {
                ar->source = "=[C]";
                ar->linedefined = -1;
                ar->what = "C";
            } else {
                TString *src = cl->l.p->source;
                ar->source = src ? getstr(src) : "=?";
                ar->linedefined = cl->l.p->lineDefined;
                ar->what = ar->linedefined == 0 ? "main" : "Lua";
            }
            luaO_chunkid(ar->short_src, ar->source, LUA_IDSIZE);
            break;
        case 'l':
            ar->currentline = ci ? luaG_currentline(ci) : -1;
            break;
        case 'u':
            ar->nups = cl->c.nupvalues;
            break;
        case 'n':
            ar->namewhat = ci ? getfuncname(L, ci, &ar->name) : nullptr;
            if (!ar->namewhat) {
                ar->namewhat = "";
                ar->name = nullptr;
            }
            break;
        case 'f':
            setobj(L->top, f);
            incr_top(L);
            break;
        default:
            // An unknown letter makes the result 0, but the letters after it are still handled.
            status = 0;
            break;
        }
    }
    return status;
}
