// The main-processor interpreter: each instruction kind against values
// computed here, delay slots, branch-likely, HI/LO, loads that extend their
// sign, trap calls, and routines stopped by bad addresses, unknown opcodes
// and endless loops.

#include "Host/ee/Interpreter.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPtr32.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Host::Ee;

enum Reg : uint32_t {
    ZERO = 0,
    V0 = 2,
    V1 = 3,
    A0 = 4,
    A1 = 5,
    A2 = 6,
    A3 = 7,
    T0 = 8,
    T1 = 9,
    SP = 29,
    RA = 31
};

// Encodes a register-form word with opcode 0. Fields are not masked, so a register or shift amount
// above 31 would spill into its neighbour. R(0x21, A0, A1, V0) gives 0x00851021, which is addu v0,
// a0, a1. Other opcodes are ORed on top by the caller.
uint32_t R(uint32_t funct, uint32_t rs, uint32_t rt, uint32_t rd, uint32_t sa = 0) {
    return (rs << 21) | (rt << 16) | (rd << 11) | (sa << 6) | funct;
}
// Encodes an immediate-form word. The mask keeps a negative immediate from overwriting the
// register and opcode fields: I(0x09, A0, V0, -3) gives 0x2482FFFD.
uint32_t I(uint32_t op, uint32_t rs, uint32_t rt, int32_t imm) {
    return (op << 26) | (rs << 21) | (rt << 16) | (static_cast<uint32_t>(imm) & 0xFFFF);
}
constexpr uint32_t NOP = 0;
const uint32_t RET = R(0x08, RA, 0, 0); // jr ra

// A routine in the arena, with a data buffer beside it.
struct Program {
    // Host pointer to the block, used to patch code and inspect data; the offsets below are the
    // addresses the routine itself sees.
    uint8_t *block;
    uint32_t code, data, stack;
    explicit Program(const std::vector<uint32_t> &words) {
        // Three pages: one for code, then two for data. The words must fit the first page, or they
        // would run into the data.
        block = static_cast<uint8_t *>(bMalloc(4096 * 3, bMemoryAlignmentFlags(64)));
        // Clearing first matters: tests rely on untouched data bytes reading as 0.
        std::memset(block, 0, 4096 * 3);
        std::memcpy(block, words.data(), words.size() * 4);
        code = bArenaOffset(block);
        data = code + 4096;
        // The stack starts at the end of the block and grows down, so frames land inside the
        // writable data window.
        stack = code + 4096 * 3;
    }
    ~Program() { bFree(block); }
    // A copy would free the same block a second time in its destructor.
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;
    uint8_t *Data() { return block + 4096; }
    // Runs the code from its first word with fresh call settings. The code window is read-only and
    // the data window ends exactly at the stack top. Without a trap function the trap count is 0;
    // no context is passed, so a trap that needs one must be set up through a Call directly.
    Result Run(uint32_t a0, uint32_t a1, TrapFn trap = nullptr, uint32_t a2 = 0, uint64_t budget = 10000) {
        Call c;
        c.entry = code;
        c.args[0] = a0;
        c.args[1] = a1;
        c.args[2] = a2;
        c.code = Window{code, code + 4096, false};
        c.data[0] = Window{data, data + 4096 * 2, true};
        c.numData = 1;
        c.stackTop = stack;
        c.budget = budget;
        c.trap = trap;
        c.numTraps = trap ? 4 : 0;
        return Host::Ee::Run(c);
    }
};

// Appends the return and its delay slot, so a body holds only the instructions under test. The
// check on r.ok does not abort, so v0 is returned even after a stop. Callers also count on v0
// being 0 at entry, as a body may add to it or leave it unwritten.
uint32_t Routine(const std::vector<uint32_t> &body, uint32_t a0, uint32_t a1) {
    std::vector<uint32_t> words = body;
    words.push_back(RET);
    words.push_back(NOP);
    Program p(words);
    const Result r = p.Run(a0, a1);
    EXPECT_TRUE(r.ok) << r.cause << " at " << r.pc;
    return r.v0;
}

TEST(EeInterpreter, AluShiftsAndImmediatesAgainstTheHostsArithmetic) {
    // The pairs separate signed from unsigned behaviour and force wraparound. For 0xFFFFFFF0 and
    // 3, slt expects 1 (-16 < 3) but sltu expects 0. For 0x80000000 and 0xFFFFFFFF, add expects
    // the same wrapped 0x7FFFFFFF as addu, not an overflow trap.
    const uint32_t values[][2] = {
        {7, 5}, {0xFFFFFFF0u, 3}, {0x80000000u, 0xFFFFFFFFu}, {12345678, 0x7FFFFFFF}};
    struct Op {
        const char *name;
        uint32_t word;
        std::function<uint32_t(uint32_t, uint32_t)> expect;
    };
    // Gives the signed view of a register value, so that >> copies the sign bit: 0xFFFFFFF0 is
    // -16, and shifted right by 3 it is -2, or 0xFFFFFFFE.
    const auto s = [](uint32_t v) { return static_cast<int32_t>(v); };
    // Variable shifts take the count from rs and the value from rt, hence A1 before A0 in those
    // rows. The arithmetic immediates extend their sign, so sltiu -1 compares with 0xFFFFFFFF,
    // while andi, ori and xori extend with zeros. The 0 expected when movz or movn does not move
    // is v0's value at entry.
    const Op ops[] = {
        {"addu", R(0x21, A0, A1, V0), [](uint32_t a, uint32_t b) { return a + b; }},
        {"add", R(0x20, A0, A1, V0), [](uint32_t a, uint32_t b) { return a + b; }},
        {"subu", R(0x23, A0, A1, V0), [](uint32_t a, uint32_t b) { return a - b; }},
        {"and", R(0x24, A0, A1, V0), [](uint32_t a, uint32_t b) { return a & b; }},
        {"or", R(0x25, A0, A1, V0), [](uint32_t a, uint32_t b) { return a | b; }},
        {"xor", R(0x26, A0, A1, V0), [](uint32_t a, uint32_t b) { return a ^ b; }},
        {"nor", R(0x27, A0, A1, V0), [](uint32_t a, uint32_t b) { return ~(a | b); }},
        {"slt", R(0x2A, A0, A1, V0), [&](uint32_t a, uint32_t b) { return s(a) < s(b) ? 1u : 0u; }},
        {"sltu", R(0x2B, A0, A1, V0), [](uint32_t a, uint32_t b) { return a < b ? 1u : 0u; }},
        {"sllv", R(0x04, A1, A0, V0), [](uint32_t a, uint32_t b) { return a << (b & 31); }},
        {"srlv", R(0x06, A1, A0, V0), [](uint32_t a, uint32_t b) { return a >> (b & 31); }},
        {"srav", R(0x07, A1, A0, V0),
         [&](uint32_t a, uint32_t b) { return static_cast<uint32_t>(s(a) >> (b & 31)); }},
        {"sll 5", R(0x00, 0, A0, V0, 5), [](uint32_t a, uint32_t) { return a << 5; }},
        {"srl 7", R(0x02, 0, A0, V0, 7), [](uint32_t a, uint32_t) { return a >> 7; }},
        {"sra 31", R(0x03, 0, A0, V0, 31),
         [&](uint32_t a, uint32_t) { return static_cast<uint32_t>(s(a) >> 31); }},
        {"addiu -3", I(0x09, A0, V0, -3), [](uint32_t a, uint32_t) { return a - 3; }},
        {"slti -1", I(0x0A, A0, V0, -1), [&](uint32_t a, uint32_t) { return s(a) < -1 ? 1u : 0u; }},
        {"sltiu -1", I(0x0B, A0, V0, -1), [](uint32_t a, uint32_t) { return a < 0xFFFFFFFFu ? 1u : 0u; }},
        {"andi", I(0x0C, A0, V0, 0xF0F0), [](uint32_t a, uint32_t) { return a & 0xF0F0u; }},
        {"ori", I(0x0D, A0, V0, 0x8001), [](uint32_t a, uint32_t) { return a | 0x8001u; }},
        {"xori", I(0x0E, A0, V0, 0xFFFF), [](uint32_t a, uint32_t) { return a ^ 0xFFFFu; }},
        {"lui", I(0x0F, 0, V0, 0x8765), [](uint32_t, uint32_t) { return 0x87650000u; }},
        {"movz", R(0x0A, A0, A1, V0), [](uint32_t a, uint32_t b) { return b == 0 ? a : 0u; }},
        {"movn", R(0x0B, A0, A1, V0), [](uint32_t a, uint32_t b) { return b != 0 ? a : 0u; }},
    };
    for (const Op &op : ops)
        for (const auto &v : values) {
            SCOPED_TRACE(std::string(op.name) + " " + std::to_string(v[0]) + ", " + std::to_string(v[1]));
            EXPECT_EQ(Routine({op.word}, v[0], v[1]), op.expect(v[0], v[1]));
        }
    // Register 0 stays 0.
    EXPECT_EQ(Routine({I(0x09, 0, 0, 5), R(0x21, 0, 0, V0)}, 1, 2), 0u);
}

TEST(EeInterpreter, MultiplyAndDivideThroughHiAndLo) {
    // Covers a negative dividend that does not divide evenly, the one quotient that overflows
    // (INT32_MIN by -1), a zero divisor, and products too wide for 32 bits, such as -40000 *
    // 70000.
    const int32_t values[][2] = {{7, 5}, {-7, 2}, {123456, -789}, {INT32_MIN, -1}, {9, 0}, {-40000, 70000}};
    for (const auto &v : values) {
        const uint32_t a = static_cast<uint32_t>(v[0]), b = static_cast<uint32_t>(v[1]);
        SCOPED_TRACE(std::to_string(v[0]) + ", " + std::to_string(v[1]));
        // Widened before multiplying so the upper half survives. It differs by signedness: for -7
        // and 2 the signed HI is 0xFFFFFFFF, but the unsigned HI is 1.
        const int64_t p = static_cast<int64_t>(v[0]) * v[1];
        const uint64_t pu = static_cast<uint64_t>(a) * b;
        EXPECT_EQ(Routine({R(0x18, A0, A1, 0), R(0x12, 0, 0, V0)}, a, b), static_cast<uint32_t>(p));
        EXPECT_EQ(Routine({R(0x18, A0, A1, 0), R(0x10, 0, 0, V0)}, a, b), static_cast<uint32_t>(p >> 32));
        EXPECT_EQ(Routine({R(0x19, A0, A1, 0), R(0x10, 0, 0, V0)}, a, b), static_cast<uint32_t>(pu >> 32));
        // The three-operand multiply writes rd as well as LO.
        EXPECT_EQ(Routine({R(0x18, A0, A1, V0)}, a, b), static_cast<uint32_t>(p));
        // The second multiply unit keeps its own HI and LO.
        EXPECT_EQ(Routine({(0x1Cu << 26) | R(0x18, A0, A1, 0), R(0x18, A1, A1, 0),
                           (0x1Cu << 26) | R(0x12, 0, 0, V0)},
                          a, b),
                  static_cast<uint32_t>(p));
        // Dividing INT32_MIN by -1 is undefined in C++, as is dividing by 0, so both are settled
        // before the host divides. Negating as unsigned wraps 0x80000000 back to itself. Other
        // divisors truncate toward zero: -7 / 2 gives -3 with remainder -1.
        const int32_t q = v[1] == 0 ? 0 : v[1] == -1 ? static_cast<int32_t>(0u - a) : v[0] / v[1];
        const int32_t rem = v[1] == 0 || v[1] == -1 ? 0 : v[0] % v[1];
        // The compiler's divide-by-zero check (teq ..., 7) is passed over: the quotient is 0.
        EXPECT_EQ(Routine({R(0x1A, A0, A1, 0), R(0x34, A1, ZERO, 0) | (7u << 6), R(0x12, 0, 0, V0)}, a, b),
                  static_cast<uint32_t>(q));
        EXPECT_EQ(Routine({R(0x1A, A0, A1, 0), R(0x10, 0, 0, V0)}, a, b), static_cast<uint32_t>(rem));
        // Unsigned division reads the same bits as large positive numbers: -7 and 2 become
        // 0xFFFFFFF9 / 2 = 0x7FFFFFFC.
        EXPECT_EQ(Routine({R(0x1B, A0, A1, 0), R(0x12, 0, 0, V0)}, a, b), b ? a / b : 0u);
    }
}

TEST(EeInterpreter, LoadsExtendTheirSignAndStoresKeepTheirWidth) {
    Program p({I(0x20, A0, V0, 1), RET, NOP});
    // Byte 1 has its top bit set: opcode 0x20 must turn 0x9A into 0xFFFFFF9A, and 0x24 must leave
    // it 0x9A.
    const uint8_t bytes[8] = {0x12, 0x9A, 0xF0, 0x7F, 0x88, 0x99, 0xAA, 0xBB};
    std::memcpy(p.Data(), bytes, 8);
    struct Load {
        uint32_t op;
        int32_t at;
        uint32_t expect;
    };
    int16_t h;
    // Reading the expected halfword and word with memcpy gives them the host's byte order.
    std::memcpy(&h, bytes + 2, 2);
    uint32_t w;
    std::memcpy(&w, bytes + 4, 4);
    const Load loads[] = {
        {0x20, 1, static_cast<uint32_t>(static_cast<int8_t>(bytes[1]))},
        {0x24, 1, bytes[1]},
        {0x21, 2, static_cast<uint32_t>(static_cast<int32_t>(h))},
        {0x25, 2, static_cast<uint16_t>(h)},
        {0x23, 4, w},
    };
    for (const Load &l : loads) {
        uint32_t words[3] = {I(l.op, A0, V0, l.at), RET, NOP};
        // Replaces the routine in place; the copy touches only the code page, so the data bytes
        // stay for the next load.
        std::memcpy(p.block, words, sizeof(words));
        const Result r = p.Run(p.data, 0);
        ASSERT_TRUE(r.ok) << r.cause;
        EXPECT_EQ(r.v0, l.expect) << "opcode " << l.op;
    }
    uint32_t stores[] = {I(0x28, A0, A1, 8), I(0x29, A0, A1, 10), I(0x2B, A0, A1, 12), RET, NOP};
    std::memcpy(p.block, stores, sizeof(stores));
    ASSERT_TRUE(p.Run(p.data, 0xCAFEBABEu).ok);
    EXPECT_EQ(p.Data()[8], 0xBE);
    // Shows the byte store did not spill over: nothing else writes this byte, so it keeps the 0
    // from the cleared block.
    EXPECT_EQ(p.Data()[9], 0);
    uint16_t half;
    std::memcpy(&half, p.Data() + 10, 2);
    EXPECT_EQ(half, 0xBABE);
    std::memcpy(&w, p.Data() + 12, 4);
    EXPECT_EQ(w, 0xCAFEBABEu);
}

TEST(EeInterpreter, BranchesRunTheirDelaySlotsAndLikelyOnlyWhenTaken) {
    struct Case {
        const char *what;
        uint32_t branch;
        std::function<bool(int32_t, int32_t)> taken;
        bool likely;
    };
    // Offset 2 counts words from the delay slot, so a taken branch from word 0 lands on word 3,
    // the return that Routine appends. Opcode 1 covers several branches, and its rt field picks
    // which: 0, 1, 2 and 3 in these rows.
    const Case cases[] = {
        {"beq", I(0x04, A0, A1, 2), [](int32_t a, int32_t b) { return a == b; }, false},
        {"bne", I(0x05, A0, A1, 2), [](int32_t a, int32_t b) { return a != b; }, false},
        {"blez", I(0x06, A0, 0, 2), [](int32_t a, int32_t) { return a <= 0; }, false},
        {"bgtz", I(0x07, A0, 0, 2), [](int32_t a, int32_t) { return a > 0; }, false},
        {"bltz", I(0x01, A0, 0, 2), [](int32_t a, int32_t) { return a < 0; }, false},
        {"bgez", I(0x01, A0, 1, 2), [](int32_t a, int32_t) { return a >= 0; }, false},
        {"beql", I(0x14, A0, A1, 2), [](int32_t a, int32_t b) { return a == b; }, true},
        {"bnel", I(0x15, A0, A1, 2), [](int32_t a, int32_t b) { return a != b; }, true},
        {"blezl", I(0x16, A0, 0, 2), [](int32_t a, int32_t) { return a <= 0; }, true},
        {"bgtzl", I(0x17, A0, 0, 2), [](int32_t a, int32_t) { return a > 0; }, true},
        {"bltzl", I(0x01, A0, 2, 2), [](int32_t a, int32_t) { return a < 0; }, true},
        {"bgezl", I(0x01, A0, 3, 2), [](int32_t a, int32_t) { return a >= 0; }, true},
    };
    const int32_t values[][2] = {{3, 3}, {-2, 5}, {0, 0}, {9, -9}};
    for (const Case &c : cases)
        for (const auto &v : values) {
            SCOPED_TRACE(std::string(c.what) + " " + std::to_string(v[0]) + ", " + std::to_string(v[1]));
            // branch L; delay: v0 += 1; v0 += 10; L: return
            const uint32_t got = Routine({c.branch, I(0x09, V0, V0, 1), I(0x09, V0, V0, 10)},
                                         static_cast<uint32_t>(v[0]), static_cast<uint32_t>(v[1]));
            const bool taken = c.taken(v[0], v[1]);
            // Each outcome has its own sum: taken gives 1, an ordinary branch not taken gives 11,
            // and a likely branch not taken gives 10 because its delay slot is skipped.
            const uint32_t expect = (taken || !c.likely ? 1u : 0u) + (taken ? 0u : 10u);
            EXPECT_EQ(got, expect);
        }
    // jal and jalr link past their delay slots; j jumps.
    Program p({0, 0, 0, 0, 0, 0, 0, 0});
    const uint32_t at = p.code;
    const uint32_t words[] = {
        (0x03u << 26) | (((at + 16) >> 2) & 0x03FFFFFF), // jal sub
        I(0x09, V0, V0, 1),                              // delay slot
        (0x02u << 26) | (((at + 28) >> 2) & 0x03FFFFFF), // j end
        I(0x09, V0, V0, 100),                            // delay slot
        R(0x08, RA, 0, 0),                               // sub: jr ra
        I(0x09, V0, V0, 10),                             // delay slot
        I(0x09, V0, V0, 1000),                           // skipped
        R(0x08, T0, 0, 0),                               // end: jr t0 (the entry's return address)
        NOP,
    };
    std::memcpy(p.block, words, sizeof(words));
    Call c;
    c.entry = at;
    c.code = Window{at, at + 4096, false};
    c.data[0] = Window{p.data, p.data + 8192, true};
    c.numData = 1;
    c.stackTop = p.stack;
    // t0 is not set by the call: the routine must reach the return address itself.
    uint32_t fix[] = {R(0x21, RA, 0, T0)};
    std::vector<uint32_t> prog = {fix[0]};
    prog.insert(prog.end(), std::begin(words), std::end(words));
    // The added first word moves every target along by one. Jump fields count words, so adding 1
    // to the whole instruction moves sub from word 4 to 5 and end from word 7 to 8.
    for (size_t i = 1; i < prog.size(); ++i)
        if ((prog[i] >> 26) == 2 || (prog[i] >> 26) == 3)
            prog[i] += 1; // one word further on
    std::memcpy(p.block, prog.data(), prog.size() * 4);
    const Result r = Host::Ee::Run(c);
    ASSERT_TRUE(r.ok) << r.cause << " at " << r.pc - at;
    // The delay slots of the jal, the jr and the j add 1, 10 and 100. Linking to the jal's own
    // delay slot would add the 1 twice, and falling through would add 1000.
    EXPECT_EQ(r.v0, 1u + 10u + 100u);
}

// Records which trap was called and sums five arguments, the fifth coming from the caller's stack.
// Returning false, here for a first argument of 0, tells the interpreter to stop the routine.
bool SumTrap(void *context, uint32_t n, const uint32_t args[8], uint32_t *v0) {
    *static_cast<uint32_t *>(context) = n;
    *v0 = args[0] + args[1] + args[2] + args[3] + args[4];
    return args[0] != 0;
}

TEST(EeInterpreter, AJalIntoTheTrapTableCallsTheHost) {
    // A frame, a fifth argument at 16(sp), jal trap 2, v0 + 1; the return
    // address the jal replaces is kept in t1.
    Program p({R(0x21, RA, 0, T1), I(0x09, SP, SP, -32), I(0x2B, SP, A2, 16),
               (0x03u << 26) | (TrapAddress(2) >> 2), NOP, I(0x09, V0, V0, 1), I(0x09, SP, SP, 32),
               R(0x08, T1, 0, 0), NOP});
    // Starts at a value no trap here has as its number, so reading 2 afterwards proves the call
    // was made.
    uint32_t seen = 99;
    Call c;
    c.entry = p.code;
    c.args[0] = 1;
    c.args[1] = 20;
    c.args[2] = 300;
    c.args[3] = 4000;
    c.code = Window{p.code, p.code + 4096, false};
    c.data[0] = Window{p.data, p.data + 8192, true};
    c.numData = 1;
    c.stackTop = p.stack;
    c.trap = SumTrap;
    c.context = &seen;
    c.numTraps = 4;
    Result r = Host::Ee::Run(c);
    ASSERT_TRUE(r.ok) << r.cause;
    EXPECT_EQ(seen, 2u);
    // 300 counts twice, since the routine stores a2 as the fifth argument. The last 1 is added
    // after the trap returns, proving that execution resumed past the jal's delay slot.
    EXPECT_EQ(r.v0, 1u + 20u + 300u + 4000u + 300u + 1u);
    // With two traps the valid numbers are 0 and 1, so trap 2 is now out of range. The reported pc
    // is the trap address jumped to, not the jal.
    c.numTraps = 2;
    r = Host::Ee::Run(c);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.pc, TrapAddress(2));
    // A host function that refuses its arguments stops the routine.
    c.numTraps = 4;
    c.args[0] = 0;
    r = Host::Ee::Run(c);
    EXPECT_FALSE(r.ok);
    EXPECT_STREQ(r.cause, "a runtime function refused its arguments");
}

TEST(EeInterpreter, BadRoutinesStopWithTheirAddressAndCause) {
    struct Case {
        const char *what;
        std::vector<uint32_t> words;
        // A selector rather than a value, since addresses exist only once the Program is built: 1
        // stands for the code, 2 and 3 for the data, and 0 for plain 0.
        uint32_t a0;
        const char *cause;
        uint32_t at; // word index of the faulting instruction
    };
    // The unaligned load reads data + 2, inside the window, so only its alignment can stop it. The
    // endless loop branches by -1 from its delay slot, back onto itself.
    const Case cases[] = {
        {"a load from the first page",
         {I(0x23, ZERO, V0, 0x40), RET, NOP},
         0,
         "a load outside its memory",
         0},
        {"a store into the code", {NOP, I(0x2B, A0, V0, 0), RET, NOP}, 1, "a store outside its memory", 1},
        {"an unaligned word", {I(0x23, A0, V0, 2), RET, NOP}, 2, "an unaligned access", 0},
        {"an unknown opcode",
         {NOP, NOP, 0xFC000000u, RET, NOP},
         0,
         "an instruction the interpreter does not know",
         2},
        {"a system call", {0x0000000Cu, RET, NOP}, 0, "an instruction the interpreter does not know", 0},
        {"a jump out of the code", {R(0x08, A0, 0, 0), NOP}, 3, "a jump outside the code", 0},
        {"an endless loop", {I(0x04, 0, 0, -1), NOP}, 0, "the instruction budget ran out", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Program p(c.words);
        const uint32_t a0 = c.a0 == 1 ? p.code : c.a0 == 2 ? p.data : c.a0 == 3 ? p.data : 0;
        const Result r = p.Run(a0, 0, nullptr, 0, 5000);
        EXPECT_FALSE(r.ok);
        EXPECT_STREQ(r.cause, c.cause);
        // A bad jump is reported at its target, here the data page, while the other cases report
        // the instruction that stopped.
        if (c.a0 == 3)
            EXPECT_EQ(r.pc, p.data);
        else
            EXPECT_EQ(r.pc, p.code + 4 * c.at);
        // Allows one instruction beyond the budget of 5000.
        EXPECT_LE(r.executed, 5001u);
    }
}

} // namespace
