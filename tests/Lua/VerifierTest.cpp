// The byte-code verifier: one chunk that uses the checked instructions
// correctly loads; each single change that breaks one rule is refused.

#include "ScriptTestSupport.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace ScriptTest;

namespace {

// Builds one correct chunk and a table of edits to it, writes each result to bytes and loads it.
// The correct chunk must load; an edited one must fail with LUA_ERRRUN and a message that ends in
// the rule its table entry names. Valid() is the shared base, and most edits address its
// instructions by index, so adding or moving an instruction there changes what they hit. The frame
// size is shared too, because many edits are written relative to it and step just past its last
// register.
constexpr int kMaxStack = 12;

// EQ, TEST and TFORLOOP are each followed by a JMP, CLOSURE by one word per upvalue, and the open
// CALL by a RETURN that takes the values up to the top. Separate such a pair and the base itself
// is refused, so the edited copies would prove nothing.
Function Valid() {
    Function f;
    f.maxStack = kMaxStack;
    // The name becomes constant 0 and the number constant 1, so 2 is the first missing index.
    int x = f.K("x");
    int one = f.K(1.0f);
    // The frame has registers 0 to 11. SETLIST 4 2, for example, stores the three values in
    // registers 5 to 7, and TFORLOOP 0 0 2 makes its call at register 5 and gets its three results
    // in 5 to 7.
    f.ABx(OP_LOADK, 0, x)                                        // 0
        .ABx(OP_GETGLOBAL, 1, x)                                 // 1
        .ABC(OP_MOVE, 2, 1, 0)                                   // 2
        .ABC(OP_EQ, 1, 0, Function::RK(one))                     // 3
        .AsBx(OP_JMP, 0, 0)                                      // 4
        .ABC(OP_LOADBOOL, 3, 1, 1)                               // 5
        .ABC(OP_LOADBOOL, 3, 0, 0)                               // 6
        .ABC(OP_CONCAT, 4, 0, 1)                                 // 7
        .ABC(OP_SELF, 5, 1, Function::RK(x))                     // 8
        .ABx(OP_CLOSURE, 6, 0)                                   // 9
        .ABC(OP_MOVE, 0, 2, 0)                                   // 10, the upvalue word
        .ABx(OP_LOADK, 7, one)                                   // 11
        .ABx(OP_LOADK, 8, one)                                   // 12
        .ABx(OP_LOADK, 9, one)                                   // 13
        .AsBx(OP_FORLOOP, 7, 0)                                  // 14
        .ABC(OP_TEST, 3, 3, 1)                                   // 15
        .AsBx(OP_JMP, 0, 0)                                      // 16
        .ABC(OP_TFORLOOP, 0, 0, 2)                               // 17
        .AsBx(OP_JMP, 0, 0)                                      // 18
        .ABx(OP_SETLIST, 4, 2)                                   // 19
        .AsBx(OP_TFORPREP, 0, 0)                                 // 20
        .ABC(OP_SETTABLE, 0, Function::RK(one), Function::RK(x)) // 21
        .ABC(OP_ADD, 10, Function::RK(one), Function::RK(one))   // 22
        .ABC(OP_CALL, 2, 1, 0)                                   // 23, open
        .ABC(OP_RETURN, 2, 0, 0)                                 // 24
        .ABC(OP_LOADNIL, 11, 11, 0);                             // 25, then RETURN 0 1
    Function inner;
    // One upvalue means that one word, the MOVE at 10, belongs to the CLOSURE before it. It also
    // leaves 0 as the sole valid upvalue index for the two instructions below.
    inner.nups = 1;
    inner.ABC(OP_GETUPVAL, 0, 0, 0).ABC(OP_SETUPVAL, 0, 0, 0);
    f.inner.push_back(inner);
    return f;
}

struct Mutation {
    const char *name;
    // Edits a fresh Valid() in place before it is written to bytes, so cases cannot affect one
    // another.
    std::function<void(Function &)> apply;
    const char *rule; // what the tools name for the refusal
};
// GoogleTest finds this overload by argument lookup and prints the case's name for a parameter
// instead of its raw bytes.
void PrintTo(const Mutation &m, std::ostream *out) {
    *out << m.name;
}

// Returns the bare word, so a case can overwrite an instruction at a fixed index; the Function
// method of the same name appends one.
uint32_t ABC(OpCode op, int a, int b, int c) {
    return CREATE_ABC(op, a, b, c);
}
// The field holds no sign, so the jump distance is stored with MAXARG_sBx added: 0 is stored as
// MAXARG_sBx, and -6 as six less.
uint32_t AsBx(OpCode op, int a, int sbx) {
    return CREATE_ABx(op, a, sbx + MAXARG_sBx);
}

// TFORLOOP A 0 C places its call at register A + C + 3, with three values there and C + 1 results.
// C = 7 puts the call itself in 10 to 12, past register 11. With C = 5 the call fits in 8 to 10,
// but its six results reach 13, so the two cases test different limits.
std::vector<Mutation> Mutations() {
    const int k5 = Function::RK(5);
    // Jumps count from the following instruction: -6 at index 4 aims at 4 + 1 - 6 = -1, and 50 at
    // index 14 aims at 65, while the last word is 26. CALL 2 11 0 has ten arguments in registers 3
    // to 12, one too far.
    return {
        {"TooManyRegisters", [](Function &f) { f.maxStack = MAXSTACK + 1; },
         "a frame larger than the machine's stack limit"},
        {"ParametersAboveTheRegisters",
         [](Function &f) {
             // Twelve parameters alone fill the frame exactly; the vararg flag needs one more
             // register for the table of extra arguments.
             f.numparams = kMaxStack;
             f.isVararg = 1;
         },
         "parameters outside the frame"},
        {"LineTableOfTheWrongSize", [](Function &f) { f.lines.assign(f.code.size(), 1); },
         "line information not one line per instruction"},
        {"LastInstructionNoReturn",
         [](Function &f) {
             // With the automatic RETURN switched off, the LOADNIL added here stays the last word.
             f.appendReturn = false;
             f.code.push_back(ABC(OP_LOADNIL, 0, 0, 0));
         },
         "code that does not end in RETURN"},
        {"NoCode",
         [](Function &f) {
             // Clearing alone is not enough: a RETURN would still be appended and the code would
             // end correctly.
             f.code.clear();
             f.appendReturn = false;
         },
         "code that does not end in RETURN"},
        {"UnknownOpcode", [](Function &f) { f.code[22] = 35 | (10u << POS_A); }, "no such opcode"},
        {"AOfAJumpOutsideTheRegisters", [](Function &f) { f.code[4] = AsBx(OP_JMP, kMaxStack, 0); },
         "register A outside the frame"},
        {"BOfAMoveOutsideTheRegisters", [](Function &f) { f.code[2] = ABC(OP_MOVE, 2, kMaxStack, 0); },
         "register B outside the frame"},
        {"ConstantOperandOutOfRange", [=](Function &f) { f.code[22] = ABC(OP_ADD, 10, k5, Function::RK(1)); },
         "B is neither a register of the frame nor a constant"},
        {"RegisterOperandOutOfRange",
         [](Function &f) { f.code[22] = ABC(OP_ADD, 10, kMaxStack, Function::RK(1)); },
         "B is neither a register of the frame nor a constant"},
        {"LoadkOfAMissingConstant", [](Function &f) { f.code[0] = CREATE_ABx(OP_LOADK, 0, 2); },
         "constant Bx beyond the function's constants"},
        {"GlobalNamedByANumber", [](Function &f) { f.code[1] = CREATE_ABx(OP_GETGLOBAL, 1, 1); },
         "a global named by a constant that is not a string"},
        {"TestWithoutAJump", [](Function &f) { f.code[4] = ABC(OP_LOADNIL, 0, 0, 0); },
         "a test not followed by a jump"},
        {"LoadboolSkippingPastTheEnd", [](Function &f) { f.code[25] = ABC(OP_LOADBOOL, 0, 1, 1); },
         "a skip past the end of the code"},
        {"UpvalueOutOfRange", [](Function &f) { f.inner[0].code[0] = ABC(OP_GETUPVAL, 0, 1, 0); },
         "upvalue B beyond the function's upvalues"},
        {"SelfWithoutRoomForTheObject",
         [](Function &f) { f.code[8] = ABC(OP_SELF, kMaxStack - 1, 1, Function::RK(0)); },
         "register A+1 outside the frame"},
        {"ConcatOfAnEmptyRange", [](Function &f) { f.code[7] = ABC(OP_CONCAT, 4, 1, 1); },
         "registers B to C not a range inside the frame"},
        {"ConcatPastTheRegisters", [](Function &f) { f.code[7] = ABC(OP_CONCAT, 4, 0, kMaxStack); },
         "registers B to C not a range inside the frame"},
        {"JumpBeforeTheCode", [](Function &f) { f.code[4] = AsBx(OP_JMP, 0, -6); },
         "a jump outside the code"},
        {"JumpPastTheCode", [](Function &f) { f.code[4] = AsBx(OP_JMP, 0, 100); }, "a jump outside the code"},
        {"ForloopWithoutRoomForItsState",
         [](Function &f) { f.code[14] = AsBx(OP_FORLOOP, kMaxStack - 2, 0); },
         "register A+2 outside the frame"},
        {"ForloopJumpingAway", [](Function &f) { f.code[14] = AsBx(OP_FORLOOP, 7, 50); },
         "a jump outside the code"},
        {"TforloopWithoutRoomForItsCall", [](Function &f) { f.code[17] = ABC(OP_TFORLOOP, 0, 0, 7); },
         "the generator's call or its results outside the frame"},
        {"TforloopResultsPastTheRegisters", [](Function &f) { f.code[17] = ABC(OP_TFORLOOP, 0, 0, 5); },
         "the generator's call or its results outside the frame"},
        {"TforprepWithoutRoomForItsState",
         [](Function &f) { f.code[20] = AsBx(OP_TFORPREP, kMaxStack - 1, 0); },
         "register A+1 outside the frame"},
        {"TforprepJumpingAway", [](Function &f) { f.code[20] = AsBx(OP_TFORPREP, 0, -30); },
         "a jump outside the code"},
        {"CallArgumentsPastTheRegisters", [](Function &f) { f.code[23] = ABC(OP_CALL, 2, kMaxStack - 1, 0); },
         "arguments outside the frame"},
        {"CallResultsPastTheRegisters", [](Function &f) { f.code[23] = ABC(OP_CALL, 2, 1, kMaxStack); },
         "results outside the frame"},
        {"OpenCallWithoutATaker", [](Function &f) { f.code[24] = ABC(OP_RETURN, 2, 2, 0); },
         "an open call whose results nothing takes"},
        {"ReturnPastTheRegisters",
         [](Function &f) {
             // The case supplies its own final RETURN, so the rule about the ending is met. B = 14
             // means 13 values, registers 0 to 12.
             f.appendReturn = false;
             f.code.push_back(ABC(OP_RETURN, 0, kMaxStack + 2, 0));
         },
         "returned values outside the frame"},
        {"SetlistPastTheRegisters", [](Function &f) { f.code[19] = CREATE_ABx(OP_SETLIST, 4, 7); },
         "list values outside the frame"},
        {"ClosureOfAMissingPrototype", [](Function &f) { f.code[9] = CREATE_ABx(OP_CLOSURE, 6, 1); },
         "function Bx beyond the inner functions"},
        {"ClosureUpvalueWordOfTheWrongKind", [](Function &f) { f.code[10] = CREATE_ABx(OP_LOADK, 0, 0); },
         "a closure's upvalue given by neither MOVE nor GETUPVAL"},
        {"ClosureWithMoreUpvaluesThanWords", [](Function &f) { f.inner[0].nups = 30; },
         "the closure's upvalues past the end of the code"},
    };
}

// The refusals below mean something only while this base loads, both without and with line
// information.
TEST(Verifier, TheValidChunkLoadsAndItsCopiesWithoutChangesToo) {
    State s;
    std::string message;
    EXPECT_EQ(luasm::Load(luasm::Write(Valid()), "=Handler", message), 0) << message;
    Function f = Valid();
    f.lines.assign(f.code.size() + 1, 1); // one line per word, the return included
    EXPECT_EQ(luasm::Load(luasm::Write(f), "=Handler", message), 0) << message;
}

// A generator asked for 245 results at the top of a frame of 250 registers
// would have them written far past the stack.
TEST(Verifier, AGeneratorWhoseResultsPassTheFrameIsRefused) {
    Function f;
    f.maxStack = MAXSTACK;
    // With C = 244 the call sits in registers 247 to 249 and just fits the frame; only its 245
    // results run past it.
    f.ABx(OP_CLOSURE, 0, 0).ABC(OP_TFORLOOP, 0, 0, 244).AsBx(OP_JMP, 0, 0);
    f.inner.push_back(Function());
    std::string message;
    EXPECT_EQ(luasm::Load(luasm::Write(f), "=Handler", message), LUA_ERRRUN) << luasm::Disassemble(f);
    // Instructions are counted from 0, so the TFORLOOP after the CLOSURE is number 1, and the name
    // loses its leading "=".
    EXPECT_EQ(message, "bad code in Handler (instruction 1 (TFORLOOP 0 0 244) of the function at line 0: the "
                       "generator's call or its results outside the frame)");
    // The same loop with its results inside the frame loads.
    f.code[1] = ABC(OP_TFORLOOP, 0, 0, 123);
    // With C = 123 the call starts at register 126 and its 124 results end at 249, the last
    // register.
    EXPECT_EQ(luasm::Load(luasm::Write(f), "=Handler", message), 0) << message;
}

class VerifierMutations : public ::testing::TestWithParam<Mutation> {};

TEST_P(VerifierMutations, AreRefused) {
    Function f = Valid();
    GetParam().apply(f);
    std::string message;
    luasm::Bytes image = luasm::Write(f);
    EXPECT_EQ(luasm::Load(image, "=Handler", message), LUA_ERRRUN) << luasm::Disassemble(f);
    // The machine says "bad code"; the tools add the rule this change broke.
    EXPECT_EQ(message.rfind("bad code in Handler (", 0), 0u) << message;
    // The colon before and the bracket after the rule make the whole text match, so a longer rule
    // that merely contains it does not pass.
    EXPECT_NE(message.find(std::string(": ") + GetParam().rule + ")"), std::string::npos)
        << message << "\n"
        << luasm::Disassemble(f);
}

INSTANTIATE_TEST_SUITE_P(Script, VerifierMutations, ::testing::ValuesIn(Mutations()),
                         [](const ::testing::TestParamInfo<Mutation> &info) {
                             // GoogleTest needs these names to be unique and made of letters,
                             // digits and underscores, which limits the names in the table.
                             return std::string(info.param.name);
                         });

} // namespace
