/*
 * Runs Lua byte code and carries out the operations that may need a metamethod. luaV_execute loops
 * over one frame's instructions and handles plain cases inline: numbers, array slots, tables
 * without a handler. The rest goes to the luaV_ functions and Arith, which look up a handler and
 * run it through callTMres or callTM. Any such call can move the stack, so result slots travel as
 * savestack offsets and the interpreter re-reads base afterwards. Operand ranges are not tested
 * here: registers, constants and jump targets must already have passed luaG_checkcode.
 */
#include "Lua/source/lvm.hpp"

#include "Lua/source/ldebug.hpp"
#include "Lua/source/ldo.hpp"
#include "Lua/source/lfunc.hpp"
#include "Lua/source/lgc.hpp"
#include "Lua/source/lmem.hpp"
#include "Lua/source/lopcodes.hpp"
#include "Lua/source/lstring.hpp"
#include "Lua/source/ltable.hpp"
#include "Lua/source/ltm.hpp"
#include "Nokra/bFloatToInt.hpp"

#include <cmath>
#include <cstring>

// Returns obj itself when it is already a number, otherwise n holding the converted string, or
// null when there is no conversion. n is written only on a successful conversion, after obj has
// been read, so both may be the same slot; FORLOOP relies on that to convert in place.
const TObject *luaV_tonumber(const TObject *obj, TObject *n) {
    if (ttisnumber(obj))
        return obj;
    lua_Number num;
    if (ttisstring(obj) && luaO_str2d(svalue(obj), &num)) {
        setnvalue(n, num);
        return n;
    }
    return nullptr;
}

// Replaces the number in the slot itself with its string form and returns 1. Anything else,
// strings included, is left alone and gives 0.
int luaV_tostring(lua_State *L, StkId obj) {
    if (!ttisnumber(obj))
        return 0;
    char s[LUAI_MAXNUMBER2STR];
    luaO_number2str(s, nvalue(obj));
    setsvalue(obj, luaS_new(L, s));
    return 1;
}

namespace {

// Calls f(p1, p2) for one result, stored into the stack slot at res.
void callTMres(lua_State *L, const TObject *f, const TObject *p1, const TObject *p2, ptrdiff_t res) {
    // The handler and its operands are copied above the top before luaD_checkstack, because they
    // may point into the stack that the check can reallocate. Three slots above L->top must
    // therefore exist on entry.
    setobj(L->top, f);
    setobj(L->top + 1, p1);
    setobj(L->top + 2, p2);
    L->top += 3;
    luaD_checkstack(L, 0);
    luaD_call(L, L->top - 3, 1);
    // The single result replaced the handler's slot, so after the pop it lies exactly at L->top. A
    // caller that passes savestack(L, L->top) as res gets a copy onto itself and reads the result
    // from L->top.
    L->top--;
    setobj(restorestack(L, res), L->top);
}

// Calls f(p1, p2, p3) for no result.
void callTM(lua_State *L, const TObject *f, const TObject *p1, const TObject *p2, const TObject *p3) {
    // Copies before checking for the same reason as callTMres, with four slots needed here. No
    // result is asked for, so nothing is popped afterwards.
    setobj(L->top, f);
    setobj(L->top + 1, p1);
    setobj(L->top + 2, p2);
    setobj(L->top + 3, p3);
    L->top += 4;
    luaD_checkstack(L, 0);
    luaD_call(L, L->top - 4, 0);
}

// The handler of the first operand, else of the second; false when neither has one.
bool call_binTM(lua_State *L, const TObject *p1, const TObject *p2, ptrdiff_t res, TMS event) {
    // luaT_gettmbyobj signals a missing handler with a nil object, not a null pointer. A false
    // return means nothing was called, so the caller's pointers into the stack are still good for
    // an error message.
    const TObject *tm = luaT_gettmbyobj(L, p1, event);
    if (ttisnil(tm))
        tm = luaT_gettmbyobj(L, p2, event);
    if (ttisnil(tm))
        return false;
    callTMres(L, tm, p1, p2, res);
    return true;
}

// Finds the equality handler two objects share. Both metatables must yield the same handler by raw
// equality, otherwise the result is null and the objects count as different. One common metatable
// settles it without a second lookup.
const TObject *get_compTM(lua_State *L, LuaTable *mt1, LuaTable *mt2, TMS event) {
    const TObject *tm1 = luaT_fasttm(L, mt1, event);
    if (!tm1)
        return nullptr;
    if (mt1 == mt2)
        return tm1;
    const TObject *tm2 = luaT_fasttm(L, mt2, event);
    if (!tm2)
        return nullptr;
    return luaO_rawequalObj(tm1, tm2) ? tm1 : nullptr;
}

// -1 when neither operand has a usable handler.
int call_orderTM(lua_State *L, const TObject *p1, const TObject *p2, TMS event) {
    // Both -1 returns come before any call is made, so the stack has not moved and the caller may
    // go on using its operand pointers for another attempt or an error. Once a handler runs, the
    // answer is 0 or 1.
    const TObject *tm1 = luaT_gettmbyobj(L, p1, event);
    if (ttisnil(tm1))
        return -1;
    const TObject *tm2 = luaT_gettmbyobj(L, p2, event);
    if (!luaO_rawequalObj(tm1, tm2))
        return -1;
    callTMres(L, tm1, p1, p2, savestack(L, L->top));
    return !l_isfalse(L->top);
}

// Orders strings by bytes, then by length. For "ab" against "abc" the first two bytes match, and 2
// < 3 gives -1. The stored lengths are used, so a zero byte inside a string does not end the
// comparison.
int l_strcmp(const TString *ls, const TString *rs) {
    size_t ll = ls->len;
    size_t lr = rs->len;
    int r =
        std::memcmp(getstr(const_cast<TString *>(ls)), getstr(const_cast<TString *>(rs)), ll < lr ? ll : lr);
    if (r != 0)
        return r;
    return ll < lr ? -1 : (ll == lr ? 0 : 1);
}

// Operands of different types raise an error at once, even a number against a numeric string.
// Numbers and strings compare directly; other types try TM_LE and then the swapped TM_LT.
int luaV_lessequal(lua_State *L, const TObject *l, const TObject *r) {
    if (l->tt != r->tt)
        luaG_ordererror(L, l, r);
    if (ttisnumber(l))
        return nvalue(l) <= nvalue(r);
    if (ttisstring(l))
        return l_strcmp(tsvalue(l), tsvalue(r)) <= 0;
    int res = call_orderTM(L, l, r, TM_LE);
    if (res != -1)
        return res;
    // a <= b as not (b < a)
    res = call_orderTM(L, r, l, TM_LT);
    // The handler answered b < a, so its result is negated: 1 becomes 0 and 0 becomes 1.
    if (res != -1)
        return !res;
    luaG_ordererror(L, l, r);
}

// Arithmetic beyond two numbers: numeric strings, "__pow" and metamethods.
void Arith(lua_State *L, StkId ra, const TObject *rb, const TObject *rc, TMS op) {
    TObject tempb, tempc;
    // The temporaries hold converted strings, so the operands keep their original values. If
    // either conversion fails, the handler further down receives the unconverted rb and rc.
    const TObject *b = luaV_tonumber(rb, &tempb);
    const TObject *c = b ? luaV_tonumber(rc, &tempc) : nullptr;
    if (b && c) {
        switch (op) {
        // These four cases call nothing, so writing straight through ra is fine. TM_POW does make
        // a call and passes its destination as an offset.
        case TM_ADD:
            setnvalue(ra, nvalue(b) + nvalue(c));
            break;
        case TM_SUB:
            setnvalue(ra, nvalue(b) - nvalue(c));
            break;
        case TM_MUL:
            setnvalue(ra, nvalue(b) * nvalue(c));
            break;
        case TM_DIV:
            setnvalue(ra, nvalue(b) / nvalue(c));
            break;
        case TM_POW: {
            // No number shortcut: the globals' "__pow", read raw.
            const TObject *f = luaH_getstr(hvalue(gt(L)), luaS_new(L, "__pow"));
            // Checked here because the global "__pow" can be absent or replaced by a script with
            // any value.
            if (!ttisfunction(f))
                luaG_runerror(L, "`__pow' (`^' operator) is not a function");
            TObject fv = *f, bv = *b, cv = *c;
            callTMres(L, &fv, &bv, &cv, savestack(L, ra));
            break;
        }
        default:
            break;
        }
        return;
    }
    if (!call_binTM(L, rb, rc, savestack(L, ra), op))
        luaG_aritherror(L, rb, rc);
}

} // namespace

// Follows the chain of "__index" handlers. A non-nil raw value, or a table without a handler, ends
// the search; a function handler is called with the current t and key; any other handler becomes
// the next object to index. MAXTAGLOOP bounds the walk, so a cycle of handlers ends in an error.
void luaV_gettable(lua_State *L, const TObject *t, const TObject *key, StkId res) {
    // A handler may reallocate the stack while it runs, which would leave res dangling; the offset
    // survives.
    ptrdiff_t resr = savestack(L, res);
    for (int loop = 0; loop < MAXTAGLOOP; loop++) {
        const TObject *tm;
        if (ttistable(t)) {
            LuaTable *h = hvalue(t);
            const TObject *v = luaH_get(h, key);
            // tm is assigned only when the raw value is nil. With a value present the first test
            // returns before tm is read.
            if (!ttisnil(v) || (tm = luaT_fasttm(L, h->metatable, TM_INDEX)) == nullptr) {
                setobj(restorestack(L, resr), v);
                return;
            }
        } else {
            tm = luaT_gettmbyobj(L, t, TM_INDEX);
            if (ttisnil(tm))
                luaG_typeerror(L, t, "index");
        }
        if (ttisfunction(tm)) {
            callTMres(L, tm, t, key, resr);
            return;
        }
        t = tm;
    }
    luaG_runerror(L, "loop in gettable");
}

// The counterpart of luaV_gettable for stores. An existing non-nil entry is overwritten without
// consulting "__newindex"; for a nil one the handler decides, and a handler that is not a function
// becomes the next target.
void luaV_settable(lua_State *L, const TObject *t, const TObject *key, const TObject *val) {
    for (int loop = 0; loop < MAXTAGLOOP; loop++) {
        const TObject *tm;
        if (ttistable(t)) {
            LuaTable *h = hvalue(t);
            // luaH_set yields a slot that can be written, so when no handler applies the store is
            // a plain copy into it.
            TObject *oldval = luaH_set(L, h, key);
            if (!ttisnil(oldval) || (tm = luaT_fasttm(L, h->metatable, TM_NEWINDEX)) == nullptr) {
                setobj(oldval, val);
                return;
            }
        } else {
            tm = luaT_gettmbyobj(L, t, TM_NEWINDEX);
            if (ttisnil(tm))
                luaG_typeerror(L, t, "index");
        }
        if (ttisfunction(tm)) {
            callTM(L, tm, t, key, val);
            return;
        }
        t = tm;
    }
    luaG_runerror(L, "loop in settable");
}

// Same type rules as luaV_lessequal, but with a single handler to try: -1 from call_orderTM
// becomes an error instead of a second attempt.
int luaV_lessthan(lua_State *L, const TObject *l, const TObject *r) {
    if (l->tt != r->tt)
        luaG_ordererror(L, l, r);
    if (ttisnumber(l))
        return nvalue(l) < nvalue(r);
    if (ttisstring(l))
        return l_strcmp(tsvalue(l), tsvalue(r)) < 0;
    int res = call_orderTM(L, l, r, TM_LT);
    if (res == -1)
        luaG_ordererror(L, l, r);
    return res;
}

// Both values must have the same type, because only t1's tag is examined before t2's payload is
// read the same way. Userdata and tables that are not identical get a second chance through a
// shared TM_EQ handler.
int luaV_equalval(lua_State *L, const TObject *t1, const TObject *t2) {
    const TObject *tm;
    switch (t1->tt) {
    case LUA_TNIL:
        return 1;
    case LUA_TNUMBER:
        return nvalue(t1) == nvalue(t2);
    case LUA_TBOOLEAN:
        return bvalue(t1) == bvalue(t2);
    case LUA_TLIGHTUSERDATA:
        return pvalue(t1) == pvalue(t2);
    case LUA_TUSERDATA:
        if (uvalue(t1) == uvalue(t2))
            return 1;
        tm = get_compTM(L, uvalue(t1)->metatable, uvalue(t2)->metatable, TM_EQ);
        break;
    case LUA_TTABLE:
        if (hvalue(t1) == hvalue(t2))
            return 1;
        tm = get_compTM(L, hvalue(t1)->metatable, hvalue(t2)->metatable, TM_EQ);
        break;
    default:
        // The remaining types are equal only as the same object. That suits strings too, since Lua
        // interns them.
        return t1->value.gc == t2->value.gc;
    }
    if (!tm)
        return 0;
    // tm points into a metatable's storage; the call works from a local copy of the handler.
    TObject f = *tm;
    callTMres(L, &f, t1, t2, savestack(L, L->top));
    return !l_isfalse(L->top);
}

// Joins the total values that end at register last, from right to left, leaving the result in the
// leftmost register. For registers 3 to 5 holding strings, total is 3 and last is 5; one round
// takes n = 3, writes register 3 and leaves total 1 and last 3, which ends the loop.
void luaV_concat(lua_State *L, int total, int last) {
    do {
        // Worked out again each round, since a concatenation handler may have moved the stack.
        StkId top = L->base + last + 1;
        int n = 2; // values consumed this round
        bool s2 = ttisstring(top - 2) || ttisnumber(top - 2);
        bool s1 = ttisstring(top - 1) || ttisnumber(top - 1);
        if (!s2 || !s1) {
            if (!call_binTM(L, top - 2, top - 1, savestack(L, top - 2), TM_CONCAT))
                luaG_concaterror(L, top - 2, top - 1);
        } else {
            tostring(L, top - 2);
            tostring(L, top - 1);
            // With an empty right operand the left one, already turned into a string in place, is
            // the result. n stays 2 and no copy is made.
            if (tsvalue(top - 1)->len > 0) {
                // As many string or number values leftwards as there are, joined once.
                uint64_t tl = tsvalue(top - 1)->len;
                // Starts at 1 so that the left value of the checked pair is counted too; n
                // therefore ends at 2 or more. tostring converts numbers in their slots and stops
                // the run at the first value that is neither string nor number.
                for (n = 1; n < total && tostring(L, top - n - 1); n++)
                    tl += tsvalue(top - n - 1)->len;
                if (tl > MAX_BLOCK_SIZE - sizeof(TString) - 1)
                    luaG_runerror(L, "string size overflow");
                // One scratch buffer in the global state serves all concatenations. It grows when
                // too small and is not shrunk here; its contents matter only until luaS_newlstr
                // has built the string.
                Mbuffer *b = &G(L)->buff;
                if (b->size < tl) {
                    uint64_t want = tl < LUA_MINBUFFER ? LUA_MINBUFFER : tl;
                    b->buffer = static_cast<char *>(luaM_realloc(L, b->buffer, b->size, want, LUAALLOC_CHAR));
                    b->size = static_cast<lua_size_t>(want);
                }
                size_t at = 0;
                // top - n is the leftmost value, so counting i down copies the pieces in reading
                // order.
                for (int i = n; i > 0; i--) {
                    size_t l = tsvalue(top - i)->len;
                    std::memcpy(b->buffer + at, svalue(top - i), l);
                    at += l;
                }
                setsvalue(top - n, luaS_newlstr(L, b->buffer, at));
            }
        }
        // n values became one, so n - 1 registers drop out and the result is the right operand of
        // the next round.
        total -= n - 1;
        last -= n - 1;
    } while (total > 1);
}

namespace {

// The array slot of a number key, or null when the key is not an integer
// in 1..sizearray (NaN included).
inline TObject *ArraySlot(LuaTable *h, lua_Number key) {
    // Written as a negated >= so that NaN, which fails each comparison, is rejected. The upper
    // bound comes before the cast, because converting an out-of-range float to int is undefined.
    if (!(key >= 1.0f) || key > static_cast<lua_Number>(h->sizearray))
        return nullptr;
    // Truncates and compares back: 3 gives array[2], while 2.5 becomes 2, differs from the key and
    // yields null.
    int n = static_cast<int>(key);
    if (static_cast<lua_Number>(n) != key)
        return nullptr;
    return &h->array[n - 1];
}

} // namespace

// The interpreter. pc, base and k live in locals; base is re-read after
// anything that may move the stack. The current pc is stored in the call
// record at every instruction, so an error at any point knows its line.
void luaV_execute(lua_State *L) {
    LClosure *cl;
    TObject *k;
    StkId base;
    const Instruction *pc;
    CallInfo *ci;
// CALL, TAILCALL and RETURN jump here after switching frames and reload every local from L->ci.
// Calls between script functions thus stay inside one run of luaV_execute.
reentry:
    ci = L->ci;
    pc = ci->savedpc;
    // The running function sits in the slot just below the frame's base.
    cl = &clvalue(ci->base - 1)->l;
    base = L->base;
    k = cl->p->k;
#define RA(i) (base + GETARG_A(i))
#define RB(i) (base + GETARG_B(i))
// Operands from MAXSTACK up name constants: MAXSTACK + 3 reads k[3]. Smaller ones are registers.
#define RKB(i) (ISK(GETARG_B(i)) ? k + GETARG_B(i) - MAXSTACK : base + GETARG_B(i))
#define RKC(i) (ISK(GETARG_C(i)) ? k + GETARG_C(i) - MAXSTACK : base + GETARG_C(i))
// After a call the stack and the call records may have moved.
#define Protect(x)                                                                                           \
    {                                                                                                        \
        x;                                                                                                   \
        base = L->base;                                                                                      \
        ci = L->ci;                                                                                          \
    }
// pc already points past the JMP, so the offset counts from the next instruction: a JMP at 10 with
// offset 4 lands on 15. This matches the verifier's pc + 1 + b.
#define dojump(i) (pc += GETARG_sBx(i))
// Performs the JMP that follows a test.
#define donextjump()                                                                                         \
    {                                                                                                        \
        const Instruction j = *pc;                                                                           \
        pc += GETARG_sBx(j) + 1;                                                                             \
    }
    // Threaded dispatch: each instruction jumps straight to the next one's
    // code. Verified code has opcodes below NUM_OPCODES; the rest of the
    // 6-bit range leads to an error all the same.
    static const void *const kDispatch[64] = {
        &&op_MOVE,     &&op_LOADK,     &&op_LOADBOOL, &&op_LOADNIL,  &&op_GETUPVAL, &&op_GETGLOBAL,
        &&op_GETTABLE, &&op_SETGLOBAL, &&op_SETUPVAL, &&op_SETTABLE, &&op_NEWTABLE, &&op_SELF,
        &&op_ADD,      &&op_SUB,       &&op_MUL,      &&op_DIV,      &&op_POW,      &&op_UNM,
        &&op_NOT,      &&op_CONCAT,    &&op_JMP,      &&op_EQ,       &&op_LT,       &&op_LE,
        &&op_TEST,     &&op_CALL,      &&op_TAILCALL, &&op_RETURN,   &&op_FORLOOP,  &&op_TFORLOOP,
        &&op_TFORPREP, &&op_SETLIST,   &&op_SETLISTO, &&op_CLOSE,    &&op_CLOSURE,  &&op_BAD,
        &&op_BAD,      &&op_BAD,       &&op_BAD,      &&op_BAD,      &&op_BAD,      &&op_BAD,
        &&op_BAD,      &&op_BAD,       &&op_BAD,      &&op_BAD,      &&op_BAD,      &&op_BAD,
        &&op_BAD,      &&op_BAD,       &&op_BAD,      &&op_BAD,      &&op_BAD,      &&op_BAD,
        &&op_BAD,      &&op_BAD,       &&op_BAD,      &&op_BAD,      &&op_BAD,      &&op_BAD,
        &&op_BAD,      &&op_BAD,       &&op_BAD,      &&op_BAD};
    Instruction i;
    StkId ra;
// savedpc is stored already advanced, so a frame that is re-entered resumes after its call. ra is
// computed from base at each dispatch; a handler that moved the stack must refresh base before it
// gets here, and must not reuse its old ra.
#define vmnext                                                                                               \
    {                                                                                                        \
        i = *pc++;                                                                                           \
        ci->savedpc = pc;                                                                                    \
        ra = RA(i);                                                                                          \
        goto *kDispatch[GET_OPCODE(i)];                                                                      \
    }
    vmnext;
    {
        {
        op_MOVE:
            setobj(ra, RB(i));
            vmnext;
        op_LOADK:
            setobj(ra, k + GETARG_Bx(i));
            vmnext;
        op_LOADBOOL:
            setbvalue(ra, GETARG_B(i) != 0);
            // A set C also skips the next instruction.
            if (GETARG_C(i))
                pc++;
            vmnext;
        op_LOADNIL : {
            // With B below A only R(B) is cleared.
            StkId rb = RB(i);
            // Clears from R(B) down to R(A): with A = 2 and B = 5, registers 5, 4, 3 and 2.
            do {
                setnilvalue(rb--);
            } while (rb >= ra);
            vmnext;
        }
        op_GETUPVAL:
            setobj(ra, lupvalues(cl)[GETARG_B(i)]->v);
            vmnext;
        // Reads the function's own globals table directly and accepts nil when there is no
        // "__index". Otherwise luaV_gettable repeats the lookup and runs the handler.
        op_GETGLOBAL : {
            const TObject *rb = k + GETARG_Bx(i);
            if (ttistable(&cl->g)) {
                LuaTable *h = hvalue(&cl->g);
                const TObject *v = luaH_getstr(h, tsvalue(rb));
                if (!ttisnil(v) || luaT_fasttm(L, h->metatable, TM_INDEX) == nullptr) {
                    setobj(ra, v);
                    vmnext;
                }
            }
            Protect(luaV_gettable(L, &cl->g, rb, ra));
            vmnext;
        }
        op_GETTABLE : {
            StkId rb = RB(i);
            const TObject *rc = RKC(i);
            if (ttistable(rb)) {
                LuaTable *h = hvalue(rb);
                // A key inside the array part skips the general lookup. Null from ArraySlot means
                // the key may still be in the hash part, so luaH_get decides.
                const TObject *v = ttisnumber(rc) ? ArraySlot(h, nvalue(rc)) : nullptr;
                if (!v)
                    v = luaH_get(h, rc);
                if (!ttisnil(v) || luaT_fasttm(L, h->metatable, TM_INDEX) == nullptr) {
                    setobj(ra, v);
                    vmnext;
                }
            }
            Protect(luaV_gettable(L, rb, rc, ra));
            vmnext;
        }
        op_SETGLOBAL:
            Protect(luaV_settable(L, &cl->g, k + GETARG_Bx(i), ra));
            vmnext;
        op_SETUPVAL:
            setobj(lupvalues(cl)[GETARG_B(i)]->v, ra);
            vmnext;
        op_SETTABLE : {
            const TObject *rb = RKB(i);
            const TObject *rc = RKC(i);
            if (ttistable(ra) && ttisnumber(rb)) {
                LuaTable *h = hvalue(ra);
                TObject *slot = ArraySlot(h, nvalue(rb));
                // The direct store needs an existing array slot that either holds a value or has
                // no "__newindex" to consult. Everything else takes the long way through
                // luaV_settable.
                if (slot && (!ttisnil(slot) || luaT_fasttm(L, h->metatable, TM_NEWINDEX) == nullptr)) {
                    // flags caches metamethods found absent when this table serves as a metatable;
                    // clearing it makes later lookups search again.
                    h->flags = 0;
                    setobj(slot, rc);
                    vmnext;
                }
            }
            Protect(luaV_settable(L, ra, rb, rc));
            vmnext;
        }
        op_NEWTABLE : {
            int c = GETARG_C(i);
            if (c > MAXBITS)
                luaG_runerror(L, "table overflow");
            sethvalue(ra, luaH_new(L, luaO_fb2int(static_cast<unsigned>(GETARG_B(i))), c));
            vmnext;
        }
        op_SELF : {
            StkId rb = RB(i);
            // The key is copied first because C may name register A+1, which the next line
            // overwrites with the object.
            TObject key = *RKC(i);
            setobj(ra + 1, rb);
            Protect(luaV_gettable(L, rb, &key, ra));
            vmnext;
        }
        op_ADD : {
            const TObject *rb = RKB(i);
            const TObject *rc = RKC(i);
            if (ttisnumber(rb) && ttisnumber(rc))
                setnvalue(ra, nvalue(rb) + nvalue(rc));
            else
                Protect(Arith(L, ra, rb, rc, TM_ADD));
            vmnext;
        }
        op_SUB : {
            const TObject *rb = RKB(i);
            const TObject *rc = RKC(i);
            if (ttisnumber(rb) && ttisnumber(rc))
                setnvalue(ra, nvalue(rb) - nvalue(rc));
            else
                Protect(Arith(L, ra, rb, rc, TM_SUB));
            vmnext;
        }
        op_MUL : {
            const TObject *rb = RKB(i);
            const TObject *rc = RKC(i);
            if (ttisnumber(rb) && ttisnumber(rc))
                setnvalue(ra, nvalue(rb) * nvalue(rc));
            else
                Protect(Arith(L, ra, rb, rc, TM_MUL));
            vmnext;
        }
        op_DIV : {
            const TObject *rb = RKB(i);
            const TObject *rc = RKC(i);
            if (ttisnumber(rb) && ttisnumber(rc))
                setnvalue(ra, nvalue(rb) / nvalue(rc));
            else
                Protect(Arith(L, ra, rb, rc, TM_DIV));
            vmnext;
        }
        // Has no inline case: even two plain numbers go through Arith to reach the global "__pow".
        op_POW:
            Protect(Arith(L, ra, RKB(i), RKC(i), TM_POW));
            vmnext;
        op_UNM : {
            const TObject *rb = RB(i);
            TObject temp;
            const TObject *n = luaV_tonumber(rb, &temp);
            if (n) {
                setnvalue(ra, -nvalue(n));
            } else {
                bool handled;
                // Unary minus has one operand, so nil stands in as the second. base may change in
                // the call, which is why the error below takes its operand from RB(i) again.
                Protect(handled = call_binTM(L, rb, &luaO_nilobject, savestack(L, ra), TM_UNM));
                if (!handled)
                    luaG_aritherror(L, RB(i), RB(i));
            }
            vmnext;
        }
        op_NOT : {
            // Evaluated before the write because A and B may be the same register.
            int res = l_isfalse(RB(i));
            setbvalue(ra, res);
            vmnext;
        }
        op_CONCAT : {
            int b = GETARG_B(i);
            int c = GETARG_C(i);
            Protect(luaV_concat(L, c - b + 1, c));
            // luaV_concat left its result in R(B). Both addresses are computed from the refreshed
            // base, since ra may be stale after a handler ran.
            setobj(RA(i), base + b);
            vmnext;
        }
        op_JMP:
            dojump(i);
            vmnext;
        op_EQ : {
            int res;
            Protect(res = luaV_equalobj(L, RKB(i), RKC(i)));
            // A is the outcome that takes the following JMP: with A = 1 the jump happens when the
            // values are equal, and with A = 0 when they differ. The other outcome steps over the
            // JMP. LT and LE use the same scheme.
            if (res != GETARG_A(i))
                pc++;
            else
                donextjump();
            vmnext;
        }
        op_LT : {
            int res;
            Protect(res = luaV_lessthan(L, RKB(i), RKC(i)));
            if (res != GETARG_A(i))
                pc++;
            else
                donextjump();
            vmnext;
        }
        op_LE : {
            int res;
            Protect(res = luaV_lessequal(L, RKB(i), RKC(i)));
            if (res != GETARG_A(i))
                pc++;
            else
                donextjump();
            vmnext;
        }
        op_TEST : {
            StkId rb = RB(i);
            // Serves `and' and `or': with C = 1 a true value is copied to R(A) and the jump is
            // taken, with C = 0 a false one. Otherwise R(A) stays as it was and the JMP is
            // skipped.
            if ((l_isfalse(rb) ? 0 : 1) == GETARG_C(i)) {
                setobj(ra, rb);
                donextjump();
            } else {
                pc++;
            }
            vmnext;
        }
        op_CALL:
        op_TAILCALL : {
            // B is the argument count plus one: B = 3 passes R(A+1) and R(A+2) and sets the top to
            // ra + 3. B = 0 takes the arguments up to the top an open call left. C is the result
            // count plus one, so C = 0 gives -1, meaning all results.
            int b = GETARG_B(i);
            int nresults = GETARG_C(i) - 1;
            if (b != 0)
                L->top = ra + b;
            else if (L->top <= ra)
                L->top = ra + 1; // no open call before it: no arguments
            if (GET_OPCODE(i) == OP_CALL) {
                int kind;
                Protect(kind = luaD_precall(L, ra, nresults));
                if (kind == PCRLUA)
                    goto reentry;
                // With a fixed count the top goes back to the frame's limit. With an open count it
                // must stay, as it marks the end of the results for the next instruction.
                if (nresults >= 0)
                    L->top = ci->top;
                vmnext;
            }
            // Tail call: a script callee takes over this frame's call record.
            int kind;
            Protect(kind = luaD_precall(L, ra, nresults));
            // The callee has already finished and its results are in place, so there is no frame
            // to take over; execution continues with the next instruction.
            if (kind == PCRC) {
                if (nresults >= 0)
                    L->top = ci->top;
                vmnext;
            }
            CallInfo *callee = L->ci;
            CallInfo *caller = callee - 1;
            StkId dest = caller->base - 1;
            // Upvalues still open on the caller's registers must be closed before those registers
            // are overwritten.
            if (L->openupval)
                luaF_close(L, caller->base);
            // Not ra itself: a __call handler went in below the value.
            StkId func = callee->base - 1;
            // Moves the callee's function and registers down over the caller's. With func at slot
            // 17 and dest at 10 the shift is 7, and a callee base of 18 becomes 11. Copying
            // upwards from the lowest slot is right for an overlapping move to lower addresses.
            ptrdiff_t shift = func - dest;
            for (StkId p = func; p < L->top; p++)
                setobj(p - shift, p);
            caller->base = callee->base - shift;
            caller->top = callee->top - shift;
            caller->savedpc = callee->savedpc;
            // The host-entry mark must survive, or the final RETURN would not leave luaV_execute.
            // The record's nresults is left alone too, so the original caller still gets the count
            // it asked for.
            caller->state = (caller->state & CI_HOSTENTRY) | CI_LUA | CI_TAILCALL;
            L->top -= shift;
            L->ci = caller;
            L->base = caller->base;
            goto reentry;
        }
        op_RETURN : {
            // B is the value count plus one: B = 3 returns R(A) and R(A+1). B = 0 returns
            // everything up to the current top.
            int b = GETARG_B(i);
            if (b != 0)
                L->top = ra + b - 1;
            else if (L->top < ra)
                L->top = ra;
            // Done before luaD_poscall, which may copy results over registers that closures still
            // refer to.
            if (L->openupval)
                luaF_close(L, base);
            // Read while this frame's record is still current; luaD_poscall gives it up.
            bool fromHost = (ci->state & CI_HOSTENTRY) != 0;
            luaD_poscall(L, ra);
            if (fromHost)
                return;
            // The caller's CALL: a fixed count of results restores its top.
            if (ci->nresults >= 0)
                L->top = L->ci->top;
            goto reentry;
        }
        op_FORLOOP : {
            if (!ttisnumber(ra))
                luaG_runerror(L, "`for' initial value must be a number");
            StkId plimit = ra + 1;
            StkId pstep = ra + 2;
            if (!ttisnumber(plimit)) {
                // Converts a string limit in its own register, so later rounds find a number
                // there. The step is treated the same way.
                const TObject *n = luaV_tonumber(plimit, plimit);
                if (!n)
                    luaG_runerror(L, "`for' limit must be a number");
            }
            if (!ttisnumber(pstep)) {
                const TObject *n = luaV_tonumber(pstep, pstep);
                if (!n)
                    luaG_runerror(L, "`for' step must be a number");
            }
            lua_Number step = nvalue(pstep);
            // The step is added before the test, so the register must start one step below the
            // first value. From 0 with step 1 and limit 3 the body sees 1, 2 and 3; then 4 fails
            // the test and execution falls through with the register still at 3.
            lua_Number idx = nvalue(ra) + step;
            lua_Number limit = nvalue(plimit);
            if (step > 0 ? idx <= limit : idx >= limit) {
                dojump(i);
                chgnvalue(ra, idx);
            }
            vmnext;
        }
        op_TFORLOOP : {
            int nvar = GETARG_C(i) + 1;
            // Copies generator, state and control variable above the loop variables so the
            // originals survive the call. With C = 1, nvar is 2, the call sits at R(A+4) to
            // R(A+6), and its two results move from R(A+4) and R(A+5) down to R(A+2) and R(A+3).
            StkId cb = ra + nvar + 2;
            setobj(cb, ra);
            setobj(cb + 1, ra + 1);
            setobj(cb + 2, ra + 2);
            L->top = cb + 3;
            Protect(luaD_call(L, cb, nvar));
            L->top = ci->top;
            // Recomputed from the refreshed base, since the generator may have moved the stack.
            ra = RA(i) + 2;
            cb = ra + nvar;
            for (int v = 0; v < nvar; v++)
                setobj(ra + v, cb + v);
            // A nil first result ends the loop by skipping the JMP. Otherwise that value, now in
            // R(A+2), is the control variable of the next round.
            if (ttisnil(ra))
                pc++;
            else
                donextjump();
            vmnext;
        }
        op_TFORPREP:
            if (ttistable(ra)) {
                // The old `for k, v in t' form.
                setobj(ra + 1, ra);
                // The table has just been saved in R(A+1) as the state, so R(A) can now take the
                // global "next" as the generator.
                TString *next = luaS_new(L, "next");
                setobj(ra, luaH_getstr(hvalue(gt(L)), next));
            }
            dojump(i);
            vmnext;
        op_SETLIST:
        op_SETLISTO : {
            int bc = GETARG_Bx(i);
            int n;
            if (GET_OPCODE(i) == OP_SETLIST) {
                // Bx packs two numbers: the low bits are the count less one, the rest the index
                // before the first item. With F for LFIELDS_PER_FLUSH, Bx = F + 2 stores three
                // values at indices F+1 to F+3. The masks need F to be a power of two.
                n = (bc & (LFIELDS_PER_FLUSH - 1)) + 1;
            } else {
                // The open form counts the values between R(A) and the top, so it must do so
                // before the top is restored. A top at or below R(A) counts as no values.
                n = static_cast<int>(L->top - ra) - 1;
                if (n < 0)
                    n = 0;
                L->top = ci->top;
            }
            if (!ttistable(ra))
                luaG_typeerror(L, ra, "index");
            LuaTable *h = hvalue(ra);
            bc &= ~(LFIELDS_PER_FLUSH - 1);
            for (; n > 0; n--)
                setobj(luaH_setnum(L, h, bc + n), ra + n);
            vmnext;
        }
        op_CLOSE:
            luaF_close(L, ra);
            vmnext;
        op_CLOSURE : {
            Proto *p = cl->p->p[GETARG_Bx(i)];
            int nup = p->nups;
            Closure *ncl = luaF_newLclosure(L, nup, &cl->g);
            ncl->l.p = p;
            UpVal **uv = lupvalues(&ncl->l);
            // The nup instructions after CLOSURE are operands and are not executed. GETUPVAL
            // shares an upvalue of the running function; MOVE captures a register of this frame
            // through luaF_findupval.
            for (int j = 0; j < nup; j++, pc++) {
                if (GET_OPCODE(*pc) == OP_GETUPVAL)
                    uv[j] = lupvalues(cl)[GETARG_B(*pc)];
                else
                    uv[j] = luaF_findupval(L, base + GETARG_B(*pc));
            }
            // The loop moved pc past those operands, so the saved copy is brought up to date.
            ci->savedpc = pc;
            setclvalue(ra, ncl);
            vmnext;
        }
        // Reached from the dispatch entries beyond the last real opcode.
        op_BAD:
            luaG_runerror(L, "bad opcode");
        }
    }
#undef RA
#undef RB
#undef RKB
#undef RKC
#undef Protect
#undef dojump
#undef donextjump
#undef vmnext
}
