/*
 * Packs and unpacks 32-bit instruction words. Field positions are sums of the field widths, and
 * the GETARG and CREATE functions share them, so what one side writes the other reads back. The
 * masks 0x3F and 0x1FF are written out, so a changed width must be changed there too.
 */
#pragma once
// Instruction words: opcode in bits 0-5, C in 6-14, B in 15-23, A in 24-31;
// Bx is bits 6-23 and sBx is Bx minus its bias. B and C operands of 250 and
// more name constants (RK operands).

#include "Lua/source/lobject.hpp"

// The numeric values are stored in instruction words and index the tables, so reordering changes
// the meaning of precompiled chunks. Six bits leave room for 64 opcodes.
enum OpCode {
    OP_MOVE,
    OP_LOADK,
    OP_LOADBOOL,
    OP_LOADNIL,
    OP_GETUPVAL,
    OP_GETGLOBAL,
    OP_GETTABLE,
    OP_SETGLOBAL,
    OP_SETUPVAL,
    OP_SETTABLE,
    OP_NEWTABLE,
    OP_SELF,
    OP_ADD,
    OP_SUB,
    OP_MUL,
    OP_DIV,
    OP_POW,
    OP_UNM,
    OP_NOT,
    OP_CONCAT,
    OP_JMP,
    OP_EQ,
    OP_LT,
    OP_LE,
    OP_TEST,
    OP_CALL,
    OP_TAILCALL,
    OP_RETURN,
    OP_FORLOOP,
    OP_TFORLOOP,
    OP_TFORPREP,
    OP_SETLIST,
    OP_SETLISTO,
    OP_CLOSE,
    OP_CLOSURE,
    NUM_OPCODES
};

enum OpMode { iABC, iABx, iAsBx };

constexpr int SIZE_OP = 6;
constexpr int SIZE_A = 8;
constexpr int SIZE_B = 9;
constexpr int SIZE_C = 9;
constexpr int SIZE_Bx = SIZE_B + SIZE_C;
constexpr int POS_C = SIZE_OP;
constexpr int POS_B = POS_C + SIZE_C;
constexpr int POS_Bx = POS_C;
constexpr int POS_A = POS_B + SIZE_B;
constexpr int MAXARG_Bx = (1 << SIZE_Bx) - 1;
// The bias is 262143 >> 1 = 131071.
constexpr int MAXARG_sBx = MAXARG_Bx >> 1;

inline OpCode GET_OPCODE(Instruction i) {
    return static_cast<OpCode>(i & 0x3F);
}
// A occupies the top bits, so the unsigned shift needs no mask.
inline int GETARG_A(Instruction i) {
    return static_cast<int>(i >> POS_A);
}
inline int GETARG_B(Instruction i) {
    return static_cast<int>((i >> POS_B) & 0x1FF);
}
inline int GETARG_C(Instruction i) {
    return static_cast<int>((i >> POS_C) & 0x1FF);
}
inline int GETARG_Bx(Instruction i) {
    return static_cast<int>((i >> POS_Bx) & MAXARG_Bx);
}
// A stored 131074 reads as 3 and 131066 as -5.
inline int GETARG_sBx(Instruction i) {
    return GETARG_Bx(i) - MAXARG_sBx;
}
inline bool ISK(int x) {
    return x >= MAXSTACK;
}

// Operands are not masked: a b of 512 would spill into the lowest bit of A.
constexpr Instruction CREATE_ABC(OpCode o, int a, int b, int c) {
    return static_cast<Instruction>(o) | (static_cast<Instruction>(c) << POS_C) |
           (static_cast<Instruction>(b) << POS_B) | (static_cast<Instruction>(a) << POS_A);
}
// bx is stored as given, so a signed operand must have MAXARG_sBx added first.
constexpr Instruction CREATE_ABx(OpCode o, int a, int bx) {
    return static_cast<Instruction>(o) | (static_cast<Instruction>(bx) << POS_Bx) |
           (static_cast<Instruction>(a) << POS_A);
}

extern const char *const luaP_opnames[NUM_OPCODES];
extern const OpMode luaP_opmodes[NUM_OPCODES];
// o must be below NUM_OPCODES, though six bits can encode up to 63.
inline OpMode getOpMode(OpCode o) {
    return luaP_opmodes[o];
}
