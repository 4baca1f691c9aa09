#pragma once
// An interpreter of the main processor's integer instructions, for the
// compiled routines that data files carry (sound-module banks). Guest
// addresses are arena offsets; every fetch, load and store is checked
// against the windows the call is given, and the arena's first page is
// never memory: a jump-and-link into its trap table calls a host function
// (arguments a0-a3 and stack words, result in v0), and the return address
// the routine starts with ends the call. Anything else (an unknown opcode, a
// bad address, an overrun of the instruction budget) stops the routine with
// its address and cause.

#include <cstdint>

namespace Host::Ee {

struct Window {
    uint32_t begin; // arena offsets, end exclusive
    uint32_t end;
    bool writable;
};

// Trap table: host function n is reached by a jal to TrapAddress(n).
constexpr uint32_t kTrapBase = 0x100;
constexpr uint32_t kTrapStride = 8;
constexpr uint32_t kMaxTraps = 256;
// The return address a call starts with.
constexpr uint32_t kReturnAddress = 0x10;
constexpr uint32_t TrapAddress(uint32_t n) {
    return kTrapBase + kTrapStride * n;
}

// A host function reached through the trap table: args holds a0-a3 and the
// next four stack words (0 where the stack cannot be read). False stops the
// routine (the function refused what it was given).
using TrapFn = bool (*)(void *context, uint32_t n, const uint32_t args[8], uint32_t *v0);

struct Call {
    uint32_t entry = 0;
    uint32_t args[4] = {};
    uint32_t stackTop = 0; // the stack grows down from here (inside a writable window)
    Window code{};         // instructions are fetched only from here
    Window data[4] = {};
    int numData = 0;
    uint64_t budget = 1000000; // instructions
    TrapFn trap = nullptr;
    void *context = nullptr;
    uint32_t numTraps = 0;
};

struct Result {
    bool ok = false;
    uint32_t v0 = 0;
    uint32_t pc = 0;        // where it stopped
    const char *cause = ""; // why, when not ok
    uint32_t address = 0;   // the data address of a bad access
    uint64_t executed = 0;
};

Result Run(const Call &call);

} // namespace Host::Ee
