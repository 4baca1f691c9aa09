/*
 * Runs one guest routine by fetching, decoding and executing an instruction at a time until it
 * returns or fails. Run sets up the registers and loops; at the top of each turn it tests the
 * program counter for the return address, then for a trap entry, then for valid code. Loads and
 * stores get their host pointer from Machine::Data, which checks the windows. A failure anywhere
 * goes through Machine::Fail, which clears the ok flag that the loop tests, so no further
 * instruction starts after it.
 */
#include "Host/ee/Interpreter.hpp"

#include "Nokra/bPtr32.hpp"

#include <cstring>

namespace Host::Ee {

namespace {

// The processor state of one call. Register 0 must read as 0, and the array does not enforce that,
// so code that writes a register chosen by the instruction has to test its number first.
struct Machine {
    uint32_t r[32];
    uint32_t hi, lo, hi1, lo1;
    // pc is the instruction to run next and npc the one after it, which models the delay slot. A
    // jump at 0x2000 to 0x3000 changes only npc, so 0x2004 still runs before 0x3000.
    uint32_t pc, npc;
    // Held by reference, so the caller's Call must outlive the machine.
    const Call &call;
    uint8_t *base;
    Result result;
    explicit Machine(const Call &c) : call(c), base(bGetArenaBase()) {
        std::memset(r, 0, sizeof(r));
        hi = lo = hi1 = lo1 = 0;
        pc = npc = 0;
    }

    bool Inside(const Window &w, uint32_t addr, uint32_t size) const {
        // Subtracting from the end avoids the wrap that addr + size could have. In a window
        // 0x2000-0x2010, four bytes at 0x200C fit (4 left) and at 0x200E do not (2 left).
        return addr >= w.begin && addr < w.end && w.end - addr >= size;
    }

    // The host address of size bytes at addr, or null (with the fault set).
    uint8_t *Data(uint32_t addr, uint32_t size, bool write) {
        // The size is 1, 2 or 4, and an address must be a multiple of it.
        if (addr % size != 0)
            return Fail("an unaligned access", addr);
        // The first page is refused even if a window covers it.
        if (addr >= ARENA_RESERVED_BYTES) {
            for (int i = 0; i < call.numData; ++i)
                if ((!write || call.data[i].writable) && Inside(call.data[i], addr, size))
                    return base + addr;
            // Routines may read constants placed among their instructions, but the code window
            // never permits a store, whatever its writable flag says.
            if (!write && Inside(call.code, addr, size))
                return base + addr;
        }
        return Fail(write ? "a store outside its memory" : "a load outside its memory", addr);
    }

    // Returns null so that Data can hand the failure straight on. The cause is kept as a pointer,
    // not copied, so it must be a string that outlives the result. For failures other than data
    // accesses, the address is the program counter.
    uint8_t *Fail(const char *cause, uint32_t addr) {
        result.ok = false;
        result.cause = cause;
        result.address = addr;
        return nullptr;
    }
};

inline int32_t S(uint32_t v) {
    return static_cast<int32_t>(v);
}

// The quotient goes to lo and the remainder to hi, rounding towards zero: -7 by 2 gives -3 and -1.
// Division by -1 is done as an unsigned negation because the most negative value over -1 overflows
// in C++.
void Divide(int32_t a, int32_t b, uint32_t *lo, uint32_t *hi) {
    // Division by zero gives 0; the most negative value over -1 stays itself.
    if (b == 0) {
        *lo = 0;
        *hi = 0;
    } else if (b == -1) {
        *lo = static_cast<uint32_t>(0u - static_cast<uint32_t>(a));
        *hi = 0;
    } else {
        *lo = static_cast<uint32_t>(a / b);
        *hi = static_cast<uint32_t>(a % b);
    }
}

void DivideU(uint32_t a, uint32_t b, uint32_t *lo, uint32_t *hi) {
    *lo = b ? a / b : 0;
    *hi = b ? a % b : 0;
}

// A jump stays in its 256 MiB segment; the first page of any segment is
// the trap page, so code anywhere in the arena reaches the trap table.
uint32_t JumpTarget(uint32_t pc, uint32_t op) {
    // The 26-bit field counts words. A result of 0x108 reaches trap 1 from any segment, while
    // 0x3000, if past the reserved page, becomes 0x20003000 for a jump at 0x20001000.
    const uint32_t low = (op & 0x03FFFFFF) << 2;
    return low < ARENA_RESERVED_BYTES ? low : (pc & 0xF0000000u) | low;
}

} // namespace

Result Run(const Call &call) {
    Machine m(call);
    m.r[4] = call.args[0];
    m.r[5] = call.args[1];
    m.r[6] = call.args[2];
    m.r[7] = call.args[3];
    // Rounds down to 8 bytes, then leaves 16 bytes free: a top of 0x5007 gives 0x4FF0.
    m.r[29] = (call.stackTop & ~7u) - 16; // the callee's argument slots
    m.r[31] = kReturnAddress;
    m.pc = call.entry;
    m.npc = call.entry + 4;
    m.result.ok = true;
    uint64_t executed = 0;
    uint32_t *r = m.r;
    const Window code = call.code;
    // m.pc moves on before an instruction executes, so this keeps the address to report if it
    // fails.
    uint32_t current = call.entry;
    while (m.result.ok) {
        const uint32_t pc = m.pc;
        current = pc;
        if (pc == kReturnAddress) {
            m.result.v0 = r[2];
            break;
        }
        // Only the first address of an entry counts: 0x110 is trap 2, while 0x114 falls through to
        // the code check and fails there. The delay slot of the call has already run, so arguments
        // set in it are seen.
        if (pc >= kTrapBase && pc < kTrapBase + kTrapStride * kMaxTraps &&
            (pc - kTrapBase) % kTrapStride == 0) {
            const uint32_t n = (pc - kTrapBase) / kTrapStride;
            if (n >= call.numTraps || !call.trap) {
                m.Fail("a call of an unknown runtime function", pc);
                break;
            }
            uint32_t args[8] = {r[4], r[5], r[6], r[7], 0, 0, 0, 0};
            for (uint32_t k = 0; k < 4; ++k) {
                // Stack arguments start after the 16 bytes kept for a0-a3: with the stack pointer
                // at 0x4FF0 the first is at 0x5000. A word that cannot be read stays 0 and is not
                // a fault.
                const uint32_t at = r[29] + 16 + 4 * k;
                bool readable = false;
                for (int i = 0; i < call.numData && !readable; ++i)
                    readable = m.Inside(call.data[i], at, 4);
                if (readable && at >= ARENA_RESERVED_BYTES && at % 4 == 0)
                    std::memcpy(&args[4 + k], m.base + at, 4);
            }
            if (!call.trap(call.context, n, args, &r[2])) {
                m.Fail("a runtime function refused its arguments", pc);
                break;
            }
            r[3] = 0;
            // The host function stands in for a whole routine, so control goes back to the caller
            // at once. Both counters must be set, or the word after the trap entry would be next
            // in line.
            m.pc = r[31];
            m.npc = r[31] + 4;
            continue;
        }
        // Jumps and branches do not check their targets; a bad one is caught here, when it is
        // about to be fetched.
        if (pc % 4 != 0 || !m.Inside(code, pc, 4) || pc < ARENA_RESERVED_BYTES) {
            m.Fail("a jump outside the code", pc);
            break;
        }
        // Counts before testing, so a budget of 3 runs three instructions and stops at the fourth
        // with executed at 4. Host calls are not counted.
        if (++executed > call.budget) {
            m.Fail("the instruction budget ran out", pc);
            break;
        }
        uint32_t op;
        std::memcpy(&op, m.base + pc, 4);
        // Advancing first lets a jump or branch below simply overwrite npc.
        m.pc = m.npc;
        m.npc += 4;
        const uint32_t rs = (op >> 21) & 31, rt = (op >> 16) & 31, rd = (op >> 11) & 31, sa = (op >> 6) & 31;
        const uint32_t imm = op & 0xFFFF;
        // Sign-extended to 32 bits, so adding it can also subtract: 0xFFFC becomes 0xFFFFFFFC,
        // which is -4 by wrap-around.
        const uint32_t simm = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(imm)));
        // Offsets count words from the delay slot: an immediate of 0xFFFF at 0x2000 branches to
        // 0x2000 itself.
        const uint32_t branch = pc + 4 + (simm << 2);
        auto take = [&](bool cond) {
            if (cond)
                m.npc = branch;
        };
        // Branch-likely: the delay slot runs only when the branch is taken.
        auto likely = [&](bool cond) {
            if (cond) {
                m.npc = branch;
            } else {
                // Steps over the delay slot: after an untaken branch at 0x2000, pc goes from
                // 0x2004 to 0x2008.
                m.pc = m.npc;
                m.npc += 4;
            }
        };
        auto load = [&](uint32_t size, bool sign) {
            const uint32_t addr = r[rs] + simm;
            // The address is checked even when the target is register 0, so a load whose value is
            // dropped can still fail. A failed load leaves its register alone.
            const uint8_t *p = m.Data(addr, size, false);
            if (!p)
                return;
            uint32_t v = 0;
            if (size == 1)
                v = sign ? static_cast<uint32_t>(static_cast<int8_t>(*p)) : *p;
            else if (size == 2) {
                uint16_t h;
                std::memcpy(&h, p, 2);
                v = sign ? static_cast<uint32_t>(static_cast<int16_t>(h)) : h;
            } else {
                std::memcpy(&v, p, 4);
            }
            if (rt)
                r[rt] = v;
        };
        auto store = [&](uint32_t size) {
            const uint32_t addr = r[rs] + simm;
            uint8_t *p = m.Data(addr, size, true);
            if (p)
                std::memcpy(p, &r[rt], size);
        };
        uint32_t d = 0; // a result for rd/rt; register 0 stays 0
        // In this switch, break means d goes to rt at the end of the loop, while continue means
        // the instruction is finished. The nested SPECIAL switch uses break in the same way, but
        // for rd.
        switch (op >> 26) {
        case 0x00: { // SPECIAL
            switch (op & 63) {
            case 0x00:
                d = r[rt] << sa;
                break;
            case 0x02:
                d = r[rt] >> sa;
                break;
            case 0x03:
                d = static_cast<uint32_t>(S(r[rt]) >> sa);
                break;
            case 0x04:
                // Only the low five bits of the register count, so a shift by 33 shifts by 1; C++
                // leaves shifts of 32 or more undefined.
                d = r[rt] << (r[rs] & 31);
                break;
            case 0x06:
                d = r[rt] >> (r[rs] & 31);
                break;
            case 0x07:
                d = static_cast<uint32_t>(S(r[rt]) >> (r[rs] & 31));
                break;
            case 0x08: // jr
                m.npc = r[rs];
                continue;
            case 0x09: // jalr
                // The link address skips the delay slot. It is written to rd only after the target
                // has been read, so rd and rs may be the same register.
                d = pc + 8;
                m.npc = r[rs];
                break;
            case 0x0A: // movz
                // When the condition fails, rd must keep its old value, so the shared write below
                // is skipped.
                if (r[rt] != 0)
                    continue;
                d = r[rs];
                break;
            case 0x0B: // movn
                if (r[rt] == 0)
                    continue;
                d = r[rs];
                break;
            case 0x0F: // sync
                continue;
            case 0x10:
                d = m.hi;
                break;
            case 0x11:
                m.hi = r[rs];
                continue;
            case 0x12:
                d = m.lo;
                break;
            case 0x13:
                m.lo = r[rs];
                continue;
            case 0x18: { // mult (the three-operand form also writes rd)
                // Widened before multiplying to keep all 64 bits: -1 times 2 leaves 0xFFFFFFFE in
                // lo and 0xFFFFFFFF in hi. The unsigned form below gives hi 1 for the same bits.
                const int64_t p = static_cast<int64_t>(S(r[rs])) * S(r[rt]);
                m.lo = static_cast<uint32_t>(p);
                m.hi = static_cast<uint32_t>(static_cast<uint64_t>(p) >> 32);
                d = m.lo;
                break;
            }
            case 0x19: {
                const uint64_t p = static_cast<uint64_t>(r[rs]) * r[rt];
                m.lo = static_cast<uint32_t>(p);
                m.hi = static_cast<uint32_t>(p >> 32);
                d = m.lo;
                break;
            }
            case 0x1A:
                Divide(S(r[rs]), S(r[rt]), &m.lo, &m.hi);
                continue;
            case 0x1B:
                DivideU(r[rs], r[rt], &m.lo, &m.hi);
                continue;
            case 0x20: // add: an overflow trap is not taken, the sum is kept
            case 0x21:
                d = r[rs] + r[rt];
                break;
            case 0x22:
            case 0x23:
                d = r[rs] - r[rt];
                break;
            case 0x24:
                d = r[rs] & r[rt];
                break;
            case 0x25:
                d = r[rs] | r[rt];
                break;
            case 0x26:
                d = r[rs] ^ r[rt];
                break;
            case 0x27:
                d = ~(r[rs] | r[rt]);
                break;
            case 0x2A:
                d = S(r[rs]) < S(r[rt]) ? 1 : 0;
                break;
            case 0x2B:
                d = r[rs] < r[rt] ? 1 : 0;
                break;
            case 0x34: // teq: the compiler's check before a division, which gives 0 instead
                // The code in bits 6-15 decides: 7 lets the routine go on to its division, and any
                // other code stops it when the registers are equal.
                if (r[rs] == r[rt] && ((op >> 6) & 0x3FF) != 7)
                    m.Fail("a trap instruction", pc);
                continue;
            default:
                m.Fail("an instruction the interpreter does not know", pc);
                continue;
            }
            if (rd)
                r[rd] = d;
            continue;
        }
        case 0x01: // REGIMM
            switch (rt) {
            case 0x00:
                take(S(r[rs]) < 0);
                break;
            case 0x01:
                take(S(r[rs]) >= 0);
                break;
            case 0x02:
                likely(S(r[rs]) < 0);
                break;
            case 0x03:
                likely(S(r[rs]) >= 0);
                break;
            case 0x10: {
                // The condition is taken before the link is written, since rs may itself be
                // register 31. The link is written whether or not the branch is taken.
                const bool c = S(r[rs]) < 0;
                r[31] = pc + 8;
                take(c);
                break;
            }
            case 0x11: {
                const bool c = S(r[rs]) >= 0;
                r[31] = pc + 8;
                take(c);
                break;
            }
            default:
                m.Fail("an instruction the interpreter does not know", pc);
            }
            continue;
        case 0x02: // j
            m.npc = JumpTarget(pc, op);
            continue;
        case 0x03: // jal
            r[31] = pc + 8;
            m.npc = JumpTarget(pc, op);
            continue;
        case 0x04:
            take(r[rs] == r[rt]);
            continue;
        case 0x05:
            take(r[rs] != r[rt]);
            continue;
        case 0x06:
            take(S(r[rs]) <= 0);
            continue;
        case 0x07:
            take(S(r[rs]) > 0);
            continue;
        case 0x08:
        case 0x09:
            d = r[rs] + simm;
            break;
        case 0x0A:
            d = S(r[rs]) < S(simm) ? 1 : 0;
            break;
        case 0x0B:
            // The immediate is sign-extended and then compared as unsigned, so 0xFFFF stands for
            // 0xFFFFFFFF and the result is 1 for every other register value.
            d = r[rs] < simm ? 1 : 0;
            break;
        case 0x0C:
            // The logical immediates are zero-extended, so this clears the upper 16 bits, while
            // the or and exclusive-or below leave them as they were.
            d = r[rs] & imm;
            break;
        case 0x0D:
            d = r[rs] | imm;
            break;
        case 0x0E:
            d = r[rs] ^ imm;
            break;
        case 0x0F:
            d = imm << 16;
            break;
        case 0x14:
            likely(r[rs] == r[rt]);
            continue;
        case 0x15:
            likely(r[rs] != r[rt]);
            continue;
        case 0x16:
            likely(S(r[rs]) <= 0);
            continue;
        case 0x17:
            likely(S(r[rs]) > 0);
            continue;
        case 0x1C: // MMI: the second multiply unit and its HI/LO
            // These instructions name their result in rd, so each writes it here and continues;
            // the shared write at the end of the loop would put it in rt.
            switch (op & 63) {
            case 0x10:
                d = m.hi1;
                if (rd)
                    r[rd] = d;
                continue;
            case 0x11:
                m.hi1 = r[rs];
                continue;
            case 0x12:
                d = m.lo1;
                if (rd)
                    r[rd] = d;
                continue;
            case 0x13:
                m.lo1 = r[rs];
                continue;
            case 0x18: {
                const int64_t p = static_cast<int64_t>(S(r[rs])) * S(r[rt]);
                m.lo1 = static_cast<uint32_t>(p);
                m.hi1 = static_cast<uint32_t>(static_cast<uint64_t>(p) >> 32);
                if (rd)
                    r[rd] = m.lo1;
                continue;
            }
            case 0x19: {
                const uint64_t p = static_cast<uint64_t>(r[rs]) * r[rt];
                m.lo1 = static_cast<uint32_t>(p);
                m.hi1 = static_cast<uint32_t>(p >> 32);
                if (rd)
                    r[rd] = m.lo1;
                continue;
            }
            case 0x1A:
                Divide(S(r[rs]), S(r[rt]), &m.lo1, &m.hi1);
                continue;
            case 0x1B:
                DivideU(r[rs], r[rt], &m.lo1, &m.hi1);
                continue;
            default:
                m.Fail("an instruction the interpreter does not know", pc);
                continue;
            }
        case 0x20:
            load(1, true);
            continue;
        case 0x21:
            load(2, true);
            continue;
        case 0x23:
            // The sign flag has no effect on a full word.
            load(4, false);
            continue;
        case 0x24:
            load(1, false);
            continue;
        case 0x25:
            load(2, false);
            continue;
        case 0x28:
            store(1);
            continue;
        case 0x29:
            store(2);
            continue;
        case 0x2B:
            store(4);
            continue;
        // Does nothing, and its address is not checked.
        case 0x2F: // cache
            continue;
        default:
            m.Fail("an instruction the interpreter does not know", pc);
            continue;
        }
        // Reached only by the immediate arithmetic and logical forms, whose target is rt.
        if (rt)
            r[rt] = d;
    }
    // On success this is the return address. Otherwise it is the instruction that failed or, for a
    // bad jump, the address it led to.
    m.result.pc = m.result.ok ? kReturnAddress : current;
    m.result.executed = executed;
    return m.result;
}

} // namespace Host::Ee
