/*
 * Holds two tables indexed by opcode, one of names and one of operand layouts. Both follow the
 * order of the OpCode enum, so an opcode added or moved there must change at the same position in
 * each.
 */
#include "Lua/source/lopcodes.hpp"

const char *const luaP_opnames[NUM_OPCODES] = {
    "MOVE",      "LOADK",    "LOADBOOL", "LOADNIL",  "GETUPVAL", "GETGLOBAL", "GETTABLE",
    "SETGLOBAL", "SETUPVAL", "SETTABLE", "NEWTABLE", "SELF",     "ADD",       "SUB",
    "MUL",       "DIV",      "POW",      "UNM",      "NOT",      "CONCAT",    "JMP",
    "EQ",        "LT",       "LE",       "TEST",     "CALL",     "TAILCALL",  "RETURN",
    "FORLOOP",   "TFORLOOP", "TFORPREP", "SETLIST",  "SETLISTO", "CLOSE",     "CLOSURE"};

// Index 20 is iAsBx, matching OP_JMP.
const OpMode luaP_opmodes[NUM_OPCODES] = {iABC, iABx,  iABC,  iABC,  iABC, iABx, iABC, iABx, iABC,
                                          iABC, iABC,  iABC,  iABC,  iABC, iABC, iABC, iABC, iABC,
                                          iABC, iABC,  iAsBx, iABC,  iABC, iABC, iABC, iABC, iABC,
                                          iABC, iAsBx, iABC,  iAsBx, iABx, iABx, iABC, iABx};
