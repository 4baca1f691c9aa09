#pragma once
// The microprograms. The microcode the drawing path uploads is data; what
// each program computes is done natively by a C++ function registered for
// the micro address it starts at, together with a signature: the
// instructions that must be in micro memory there for the call to be
// that program. A call to an address without a program, or whose uploaded
// instructions lack the signature, is refused with a message.

#include "Host/gs/Gif.hpp"
#include "Host/gs/Undrawn.hpp"
#include "Host/vu/VuMemory.hpp"

#include <cstdint>

namespace Host::Vu {

// Where XGKICK sends its packets: GIF path 1 unless a receiver is set (to
// measure or check the programs' packets without the GS); null restores it.
typedef void (*KickReceiver)(const uint8_t *vuData, uint32_t address, uint32_t memoryQw);
void SetKickReceiver(KickReceiver receiver);

struct VuContext {
    VuUnit &Vu;
    uint32_t Top, Itop; // VIF's TOP and ITOP when the program was started
    KickReceiver Receiver;
    // False until the first kick where the GIF keeps the kicked triangles
    // to the end of the program: one that kicks nothing leaves it alone.
    bool Keeping;
    // XGKICK: one GIF packet from data memory at quadword `address` (path 1).
    void Kick(uint32_t address) {
        if (__builtin_expect(!Keeping, 0))
            KeepFromHere();
        Receiver(Vu.Data, address, Vu.DataQw);
    }
    void KeepFromHere();
};

// Returns the micro address at which the program stopped (MSCNT goes on from
// there).
typedef uint32_t (*VuProgram)(VuContext &ctx);

// False when the table is full or the address is taken.
bool RegisterVuProgram(int unit, uint32_t microAddress, const uint64_t *signature, uint32_t signatureWords,
                       const char *name, VuProgram program);
void UnregisterVuPrograms();
// The program registered at the address gives the GS primitives and
// nothing else: while the GS draws no pixels and its packets go to the GIF,
// a call is not run but stops at `stopsAt`, where the program would.
// False when no program is registered there.
bool SetPixelsOnly(int unit, uint32_t microAddress, uint32_t stopsAt);
// Runs of such programs since start (a run without pixels has none).
uint64_t PixelProgramsRun();

// Runs the program at a micro address (MSCAL, MSCALF, MSCNT, VCALLMS);
// false when refused.
bool RunVuProgram(int unit, uint32_t microAddress);
// The same for the unit's own memories, as its VIF holds them.
bool RunVuProgram(VuUnit &u, uint32_t microAddress);

// What a call needs of the program registered at a micro address, kept by
// address (VuPrograms.cpp fills them in): the VIF's calls find it inline.
struct VuProgramSlot {
    VuProgram Fn = nullptr;
    uint64_t First = 0; // the signature's first word
    uint32_t Words = 0; // of the signature
    const void *Program = nullptr;
    bool PixelsOnly = false;
    uint32_t StopsAt = 0;
};
constexpr uint32_t kVuProgramSlots = 2048;
extern VuProgramSlot gVuProgramSlots[2][kVuProgramSlots];
// The slot of a program of one signature word that micro memory holds at
// `microAddress` (wrapped to it): what RunVuProgram runs without a search.
inline const VuProgramSlot *VuProgramAt(const VuUnit &u, uint32_t microAddress) {
    if (microAddress >= kVuProgramSlots)
        return nullptr;
    const VuProgramSlot &s = gVuProgramSlots[u.Index ? 1 : 0][microAddress];
    return s.Program && s.Words == 1 && u.Micro[microAddress] == s.First ? &s : nullptr;
}
extern KickReceiver gKickReceiver;
inline uint64_t gPixelProgramsRun = 0;
// Runs the program of a slot VuProgramAt found, as RunVuProgram does. A
// program only kicks between its packets: their triangles are drawn
// together, all before it returns. Nothing is held when it starts (the GIF
// draws what it holds at the end of each packet outside a program), so one
// that kicks nothing has nothing to draw at its end.
[[gnu::always_inline]] inline void RunVuProgramOf(VuUnit &u, const VuProgramSlot &slot) {
    u.Paused = false;
    const KickReceiver receiver = gKickReceiver;
    const bool keep = receiver == Host::Gs::GifKickPath1;
    if (slot.PixelsOnly) {
        // Primitives nobody draws: nothing to compute.
        if (keep && !Host::Gs::gDrawPixels) {
            u.Tpc = slot.StopsAt & (u.MicroWords - 1);
            return;
        }
        gPixelProgramsRun += 1;
    }
    VuContext ctx{u, u.Top, u.Itop, receiver, !keep};
    u.Tpc = slot.Fn(ctx) & (u.MicroWords - 1);
    if (keep && ctx.Keeping)
        Host::Gs::GifKeepKickedTriangles(false);
}
// VCALLMS from macro-mode code: calls a VU0 program.
bool Vu0CallMicro(uint32_t microAddress);

// Micro memory was written: refusals are reported again.
void MicroMemoryChanged(int unit);

} // namespace Host::Vu
