// The byte-code verifier: everything the interpreter trusts about loaded
// code (registers, constants, upvalues, jump targets, the shape of calls
// and list stores) is checked once here, so that no chunk can make it
// reach outside its frame.
#include "Lua/source/ldebug.hpp"
#include "Lua/source/lopcodes.hpp"

namespace {

bool ValidRK(const Proto *pt, int x) {
    return x < pt->maxstacksize || (ISK(x) && x - MAXSTACK < pt->sizek);
}

bool BIsRegister(OpCode op) {
    switch (op) {
    case OP_MOVE:
    case OP_LOADNIL:
    case OP_GETTABLE:
    case OP_SELF:
    case OP_UNM:
    case OP_NOT:
    case OP_CONCAT:
    case OP_TEST:
        return true;
    default:
        return false;
    }
}

bool IsArith(OpCode op) {
    return op >= OP_ADD && op <= OP_POW;
}

bool IsCompare(OpCode op) {
    return op == OP_EQ || op == OP_LT || op == OP_LE;
}

bool BIsRK(OpCode op) {
    return op == OP_SETTABLE || IsArith(op) || IsCompare(op);
}

bool CIsRK(OpCode op) {
    return op == OP_GETTABLE || op == OP_SETTABLE || op == OP_SELF || IsArith(op) || IsCompare(op);
}

// Tests are followed by the JMP they perform or skip.
bool IsTest(OpCode op) {
    return IsCompare(op) || op == OP_TEST || op == OP_TFORLOOP;
}

// The rule the instruction breaks, or null.
const char *CheckInstruction(const Proto *pt, int pc) {
    const int maxstack = pt->maxstacksize;
    const int size = pt->sizecode;
    const Instruction i = pt->code[pc];
    const OpCode op = GET_OPCODE(i);
    if (op >= NUM_OPCODES)
        return "no such opcode";
    const int a = GETARG_A(i);
    if (a >= maxstack)
        return "register A outside the frame";
    int b = 0;
    int c = 0;
    switch (getOpMode(op)) {
    case iABC:
        b = GETARG_B(i);
        c = GETARG_C(i);
        if (BIsRegister(op) && b >= maxstack)
            return "register B outside the frame";
        if (BIsRK(op) && !ValidRK(pt, b))
            return "B is neither a register of the frame nor a constant";
        if (CIsRK(op) && !ValidRK(pt, c))
            return "C is neither a register of the frame nor a constant";
        break;
    case iABx:
        b = GETARG_Bx(i);
        if ((op == OP_LOADK || op == OP_GETGLOBAL || op == OP_SETGLOBAL) && b >= pt->sizek)
            return "constant Bx beyond the function's constants";
        break;
    case iAsBx:
        b = GETARG_sBx(i);
        break;
    }
    if (IsTest(op) && (pc + 2 >= size || GET_OPCODE(pt->code[pc + 1]) != OP_JMP))
        return "a test not followed by a jump";
    switch (op) {
    case OP_LOADBOOL:
        return c == 0 || pc + 2 < size ? nullptr : "a skip past the end of the code";
    case OP_GETUPVAL:
    case OP_SETUPVAL:
        return b < pt->nups ? nullptr : "upvalue B beyond the function's upvalues";
    case OP_GETGLOBAL:
    case OP_SETGLOBAL:
        return ttisstring(&pt->k[b]) ? nullptr : "a global named by a constant that is not a string";
    case OP_SELF:
        return a + 1 < maxstack ? nullptr : "register A+1 outside the frame";
    case OP_CONCAT:
        return b < c && c < MAXSTACK && c < maxstack ? nullptr
                                                     : "registers B to C not a range inside the frame";
    case OP_JMP: {
        int dest = pc + 1 + b;
        return dest >= 0 && dest < size ? nullptr : "a jump outside the code";
    }
    case OP_TFORPREP: {
        // Writes the generator and its state, R(A) and R(A+1).
        int dest = pc + 1 + b;
        if (dest < 0 || dest >= size)
            return "a jump outside the code";
        return a + 1 < maxstack ? nullptr : "register A+1 outside the frame";
    }
    case OP_FORLOOP: {
        int dest = pc + 1 + b;
        if (dest < 0 || dest >= size)
            return "a jump outside the code";
        return a + 2 < maxstack ? nullptr : "register A+2 outside the frame";
    }
    case OP_TFORLOOP:
        // The generator is called at R(A+C+3) with two arguments above it,
        // and its C+1 results land from that slot up, to R(A+2C+3), before
        // they are copied down: all of it inside the frame.
        return a + c + 5 < maxstack && a + 2 < maxstack && a + 2 * c + 3 < maxstack
                   ? nullptr
                   : "the generator's call or its results outside the frame";
    case OP_CALL:
    case OP_TAILCALL: {
        if (b != 0 && a + b - 1 >= maxstack)
            return "arguments outside the frame";
        if (c >= 2 && a + c - 2 >= maxstack)
            return "results outside the frame";
        if (c == 0) {
            // An open call: its results run to the top for the next instruction.
            if (pc + 1 >= size)
                return "an open call at the end of the code";
            Instruction next = pt->code[pc + 1];
            OpCode nop = GET_OPCODE(next);
            bool takesTop = (nop == OP_CALL || nop == OP_TAILCALL || nop == OP_RETURN) && GETARG_B(next) == 0;
            return takesTop || nop == OP_SETLISTO ? nullptr : "an open call whose results nothing takes";
        }
        return nullptr;
    }
    case OP_RETURN:
        return b < 2 || a + b - 2 < maxstack ? nullptr : "returned values outside the frame";
    case OP_SETLIST:
        return a + (b & (LFIELDS_PER_FLUSH - 1)) + 1 < maxstack ? nullptr : "list values outside the frame";
    case OP_CLOSURE: {
        if (b >= pt->sizep)
            return "function Bx beyond the inner functions";
        int nup = pt->p[b]->nups;
        if (pc + nup >= size)
            return "the closure's upvalues past the end of the code";
        for (int j = 1; j <= nup; j++) {
            OpCode w = GET_OPCODE(pt->code[pc + j]);
            if (w != OP_MOVE && w != OP_GETUPVAL)
                return "a closure's upvalue given by neither MOVE nor GETUPVAL";
        }
        return nullptr;
    }
    default:
        return nullptr;
    }
}

} // namespace

namespace {

LuaCodeRefusal gLastRefusal;

const char *CheckFunction(const Proto *pt, int &pc) {
    pc = -1;
    if (pt->maxstacksize > MAXSTACK)
        return "a frame larger than the machine's stack limit";
    if (pt->numparams + pt->is_vararg > pt->maxstacksize)
        return "parameters outside the frame";
    if (pt->sizelineinfo != 0 && pt->sizelineinfo != pt->sizecode)
        return "line information not one line per instruction";
    if (pt->sizecode <= 0 || GET_OPCODE(pt->code[pt->sizecode - 1]) != OP_RETURN)
        return "code that does not end in RETURN";
    for (pc = 0; pc < pt->sizecode; pc++)
        if (const char *rule = CheckInstruction(pt, pc))
            return rule;
    pc = -1;
    return nullptr;
}

} // namespace

bool luaG_checkcode(const Proto *pt) {
    int pc = -1;
    const char *rule = CheckFunction(pt, pc);
    if (!rule)
        return true;
    // Kept for the tools that name what a chunk broke; the machine's own
    // message stays "bad code".
    gLastRefusal.rule = rule;
    gLastRefusal.pc = pc;
    gLastRefusal.instruction = pc >= 0 ? pt->code[pc] : 0;
    gLastRefusal.lineDefined = pt->lineDefined;
    return false;
}

const LuaCodeRefusal &luaG_lastcoderefusal() {
    return gLastRefusal;
}

void luaG_clearcoderefusal() {
    gLastRefusal = LuaCodeRefusal{};
}
