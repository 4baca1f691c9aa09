/*
 * Registers native functions as the programs at micro addresses and runs them when the uploaded
 * microcode bears their signature. Registration fills an entry in a table per unit and a slot
 * indexed by address that points back to it; calls look only at the slot. A refused call is
 * reported on stderr once for its address, until the unit's micro memory changes or the programs
 * are unregistered.
 */
#include "Host/vu/VuPrograms.hpp"

#include "Host/dma/DmaController.hpp"
#include "Host/gs/Gif.hpp"

#include <bitset>
#include <cstdio>
#include <cstring>

namespace Host::Vu {

namespace {

constexpr int kMaxPrograms = 64;
constexpr uint32_t kMaxSignature = 16;

struct Program {
    bool InUse = false;
    uint32_t Address = 0;
    uint64_t Signature[kMaxSignature] = {};
    uint32_t Words = 0;
    const char *Name = "";
    VuProgram Fn = nullptr;
};

// Reported has one bit per micro address, enough for VU1's 2,048 instructions.
struct Registry {
    Program Programs[2][kMaxPrograms];
    std::bitset<2048> Reported[2];
};

// Constant-initialised: there before any registration, and each call's
// look-up one load from a fixed place rather than through a pointer.
constinit Registry gRegistry;

Registry &TheRegistry() {
    return gRegistry;
}

// Indexes with `unit` as it is, so callers reduce it to 0 or 1 first.
const Program *Find(int unit, uint32_t address) {
    return address < kVuProgramSlots ? static_cast<const Program *>(gVuProgramSlots[unit][address].Program)
                                     : nullptr;
}

// The comparison wraps at the end of micro memory: two words at VU1 address 2047 are checked
// against words 2047 and 0.
bool SignatureMatches(const VuUnit &u, const Program &p) {
    for (uint32_t i = 0; i < p.Words; ++i)
        if (u.Micro[(p.Address + i) & (u.MicroWords - 1)] != p.Signature[i])
            return false;
    return true;
}

} // namespace

// The program at each micro address, for calls without a search: its
// function and signature's first word are read together with the micro
// memory's word, none waiting on a load of the program before it.
// Constant-initialised, as the registry is.
constinit VuProgramSlot gVuProgramSlots[2][kVuProgramSlots] = {};
constinit KickReceiver gKickReceiver = Host::Gs::GifKickPath1;

// Keeping is set so that later kicks of the same run skip this call; RunVuProgramOf ends the
// keeping after the program returns.
void VuContext::KeepFromHere() {
    Keeping = true;
    Host::Gs::GifKeepKickedTriangles(true);
}

// RunVuProgramOf takes the receiver once at the start, so a change made while a program runs
// counts from the next run.
void SetKickReceiver(KickReceiver receiver) {
    gKickReceiver = receiver ? receiver : Host::Gs::GifKickPath1;
}

bool RegisterVuProgram(int unit, uint32_t microAddress, const uint64_t *signature, uint32_t signatureWords,
                       const char *name, VuProgram program) {
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    unit = unit ? 1 : 0;
    // The length limit keeps the copy within Signature. A taken address is refused, not replaced.
    if (!program || !signature || signatureWords == 0 || signatureWords > kMaxSignature ||
        Find(unit, microAddress))
        return false;
    for (Program &p : TheRegistry().Programs[unit]) {
        if (p.InUse)
            continue;
        p.InUse = true;
        p.Address = microAddress;
        std::memcpy(p.Signature, signature, signatureWords * sizeof(uint64_t));
        p.Words = signatureWords;
        p.Name = name ? name : "";
        p.Fn = program;
        if (microAddress < kVuProgramSlots)
            gVuProgramSlots[unit][microAddress] = VuProgramSlot{program, signature[0], signatureWords, &p};
        return true;
    }
    return false;
}

// Call it after registering: registration writes the whole slot and so starts with PixelsOnly off.
bool SetPixelsOnly(int unit, uint32_t microAddress, uint32_t stopsAt) {
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    unit = unit ? 1 : 0;
    if (!Find(unit, microAddress))
        return false;
    VuProgramSlot &s = gVuProgramSlots[unit][microAddress];
    s.PixelsOnly = true;
    s.StopsAt = stopsAt;
    return true;
}

uint64_t PixelProgramsRun() {
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    return gPixelProgramsRun;
}

void UnregisterVuPrograms() {
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    Registry &r = TheRegistry();
    for (int u = 0; u < 2; ++u) {
        for (Program &p : r.Programs[u])
            p = Program{};
        // Slots point into the table, so both are cleared together.
        for (VuProgramSlot &s : gVuProgramSlots[u])
            s = VuProgramSlot{};
        r.Reported[u].reset();
    }
}

bool RunVuProgram(int unit, uint32_t microAddress) {
    return RunVuProgram(VuOf(unit ? 1 : 0), microAddress);
}

bool RunVuProgram(VuUnit &u, uint32_t microAddress) {
    const int unit = u.Index ? 1 : 0;
    // Wrapped to the unit's size: 0x210 on VU0 becomes 0x010. The result is also a valid index for
    // Reported.
    microAddress &= u.MicroWords - 1;
    u.Paused = false;
    const VuProgramSlot *s = microAddress < kVuProgramSlots ? &gVuProgramSlots[unit][microAddress] : nullptr;
    const Program *p = s ? static_cast<const Program *>(s->Program) : nullptr;
    // The first word settles a signature of one word; longer ones are compared in full only when
    // it matches.
    const bool ok = p && u.Micro[microAddress] == s->First && (s->Words == 1 || SignatureMatches(u, *p));
    if (!ok) {
        Registry &r = TheRegistry();
        // Both kinds of refusal share the bit, so an address gives one message however often it is
        // called.
        if (!r.Reported[unit][microAddress]) {
            r.Reported[unit][microAddress] = true;
            if (!p)
                std::fprintf(stderr,
                             "VU%d: no program is registered at micro address 0x%03x; the call is refused\n",
                             unit, microAddress);
            else
                std::fprintf(
                    stderr,
                    "VU%d: the microcode at 0x%03x is not the program \"%s\" (its signature differs); "
                    "the call is refused\n",
                    unit, microAddress, p->Name);
        }
        return false;
    }
    RunVuProgramOf(u, *s);
    return true;
}

bool Vu0CallMicro(uint32_t microAddress) {
    // The lock is recursive, so a thread that already holds it can make this call.
    std::lock_guard<std::recursive_mutex> g(Host::Dma::HardwareLock());
    return RunVuProgram(0, microAddress);
}

void MicroMemoryChanged(int unit) {
    // Clears the whole unit's reports, whichever address was written.
    TheRegistry().Reported[unit ? 1 : 0].reset();
}

} // namespace Host::Vu
