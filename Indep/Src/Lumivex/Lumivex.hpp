#pragma once
// The renderer core's entry: start-up of its pools and sub-modules in a
// fixed order, the post-load hook, the texture-arrival fan-out, the
// registry of renderer-owned textures, and frame memory: two halves of
// per-frame scratch memory from which every drawing packet of a frame is
// carved, exchanged once per displayed frame.

#include <cstdint>

struct bChunk;

struct SlotPool;
struct TextureInfo;
class TexturePack;

extern SlotPool *ePolySlotPool;
extern int eDirtySolids;
extern int eDirtyTextures;
extern int eDirtyAnimations;
extern int eDisableFixUpTables;

// Frame memory (see eAllocateFrameMallocBuffers).
extern unsigned int FrameMemoryTotalBufferSize;
extern uint8_t *FrameMemoryBuffer[2];
extern unsigned int FrameMemoryBufferSize;
extern unsigned int FrameMemoryBufferAmountUsed[2];
extern uint8_t *CurrentBufferStart;
extern uint8_t *CurrentBufferPos;
extern uint8_t *CurrentBufferEnd;
extern int FrameMallocAllocNum;
extern int FrameMallocFailed;
extern unsigned int FrameMallocFailAmount;
extern unsigned int FrameMallocMaxFailAmount;
extern int FrameMallocSwapCount;
extern int Eframelargest;
extern int Eframecurrent;

void eInitEngine();
void eFixUpTables();
void eNotifyTextureLoading(TexturePack *texture_pack, TextureInfo *texture_info, bool loading);

unsigned int eGetDesiredFrameMallocBufferSize(bool split_screen);
unsigned int eGetCurrentFrameMallocBufferSize();
void eAllocateFrameMallocBuffers(unsigned int total_size, int pool);
void eFreeFrameMallocBuffers();
int eSwapFrameMallocBuffers();
void eSwapDynamicFrameMemory();

// n bytes of the half being filled, or null (the item is then left out of
// this frame). Callers ask for multiples of 16 bytes.
inline void *FrameMalloc(unsigned int n) {
    uint8_t *p = CurrentBufferPos;
    if (p<CurrentBufferEnd &&static_cast<uintptr_t>(CurrentBufferEnd - p)> n) {
        CurrentBufferPos = p + n;
        return p;
    }
    FrameMallocFailed = 1;
    FrameMallocFailAmount += n;
    return nullptr;
}

// Reports loaded data that was refused or only partly used, naming it and
// the file being loaded: Lumivex: <what> "<name>" in "<file>": <problem>.
[[gnu::format(printf, 3, 4)]] void eReportBadData(const char *what, const char *name, const char *format,
                                                  ...);
// The same for an entry of a streaming pack, which arrives outside any
// file's loading: Lumivex: <what> in stream "<stream>": <problem>.
[[gnu::format(printf, 3, 4)]] void eReportBadStreamedData(const char *what, const char *stream,
                                                          const char *format, ...);
// Whether every chunk inside a container, at any depth, lies on the 4-byte
// boundary its header is read on in place; the loaders that walk a
// container refuse it whole otherwise.
bool eChunksOnBoundaries(bChunk *container);

// The renderer-owned textures (30 at most).
constexpr int kMaxOtherLumivexTextures = 30;
extern unsigned int OtherLumivexTextures_name_hash[kMaxOtherLumivexTextures];
extern TextureInfo *OtherLumivexTextures[kMaxOtherLumivexTextures];
extern int numOtherTex;
// Adds an entry unless its hash is there or the registry is full.
bool eAddOtherLumivexTexture(unsigned int name_hash, TextureInfo *texture_info);
TextureInfo *eGetOtherLumivexTexture(unsigned int name_hash);
