/*
 * Starts the renderer's pools and sub-modules, passes texture arrivals and departures on to
 * handles and solids, and manages the two halves of frame memory. FrameMemoryBuffer[0] is the half
 * being filled and the CurrentBuffer pointers walk through it; a swap exchanges the halves and
 * restarts the pointers at the new front half. Requests that did not fit are added up during a
 * frame and folded into a maximum at the swap. A small registry finds textures by hash outside the
 * packs, and the report functions share one formatter for refused data.
 */
#include "Lumivex/Lumivex.hpp"

#include "Lumivex/LumivexE.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/eModel.hpp"
#include "Lumivex/eSolid.hpp"
#include "Lumivex/eEnvMapE.hpp"
#include "Lumivex/ePolyE.hpp"
#include "Lumivex/eViewPlat.hpp"
#include "Misc/ResourceLoader.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bSlotPool.hpp"
#include "Render/LightMaterial.hpp"

#include <cstdarg>

SlotPool *ePolySlotPool = nullptr;
int eDirtySolids = 0;
int eDirtyTextures = 0;
int eDirtyAnimations = 0;
int eDisableFixUpTables = 0;

unsigned int FrameMemoryTotalBufferSize = 0;
uint8_t *FrameMemoryBuffer[2] = {};
unsigned int FrameMemoryBufferSize = 0;
unsigned int FrameMemoryBufferAmountUsed[2] = {};
uint8_t *CurrentBufferStart = nullptr;
uint8_t *CurrentBufferPos = nullptr;
uint8_t *CurrentBufferEnd = nullptr;
int FrameMallocAllocNum = 0;
int FrameMallocFailed = 0;
unsigned int FrameMallocFailAmount = 0;
unsigned int FrameMallocMaxFailAmount = 0;
int FrameMallocSwapCount = 0;
int Eframelargest = 0;
int Eframecurrent = 0;

unsigned int OtherLumivexTextures_name_hash[kMaxOtherLumivexTextures] = {};
TextureInfo *OtherLumivexTextures[kMaxOtherLumivexTextures] = {};
int numOtherTex = 0;

void eInitEngine() {
    if (!ePolySlotPool) {
        ePolySlotPool = bNewSlotPool(sizeof(ePoly), 32, "ePolySlotPool", 0);
        // With the zeroing flag cleared, a slot can come back with the contents of its last use,
        // so whoever takes an ePoly has to fill every field it relies on.
        ePolySlotPool->ClearFlags(SLOTPOOL_FLAG_ZERO_ALLOCATED_MEMORY);
    }
    eInitModels();
    eInitTextures();
    eInitSolids();
    epInitViews();
    elInit();
    eInitEnvMap();
    eInitEnginePlat();
}

void eFixUpTables() {
    if (eDisableFixUpTables)
        return;
    // The loaders and notifications fix every table as data comes and goes.
    if (eDirtySolids || eDirtyTextures) {
        eDirtySolids = 0;
        eDirtyTextures = 0;
        eDirtyAnimations = 0;
    }
}

// A null texture_info stands for the whole pack, and the handle code then looks up every handle
// concerned by its hash. On unloading, the pixel pointers must be cleared before this call, or
// handles would find the departing texture again.
void eNotifyTextureLoading(TexturePack *texture_pack, TextureInfo *texture_info, bool loading) {
    // Handles are updated before solids.
    if (loading)
        eTexture::NotifyTexturePackLoading(texture_pack, texture_info);
    else
        eTexture::NotifyTexturePackUnloading(texture_pack, texture_info);
    eSolidNotifyTextureLoading(texture_pack, texture_info, loading);
}

unsigned int eGetDesiredFrameMallocBufferSize(bool split_screen) {
    return split_screen ? 2300u * 1024u : 2200u * 1024u;
}

// Gives the total that was asked for, which stays set even when the halves could not be allocated;
// FrameMemoryBufferSize is 0 in that case.
unsigned int eGetCurrentFrameMallocBufferSize() {
    return FrameMemoryTotalBufferSize;
}

void eAllocateFrameMallocBuffers(unsigned int total_size, int pool) {
    FrameMemoryTotalBufferSize = total_size;
    // Rounding the total down to a multiple of 32 makes each half a multiple of 16, the unit in
    // which FrameMalloc is asked: 2200 KB is 2,252,800 bytes and gives halves of 1,126,400.
    const unsigned int half = (total_size & ~31u) / 2;
    // `pool` is a pool number with its placement bits (64: pool 0 from the
    // top); packets start on 64-byte boundaries inside the halves.
    const int flags = pool | bMemoryAlignmentFlags(128);
    FrameMemoryBuffer[0] = static_cast<uint8_t *>(bMalloc(static_cast<int>(half), flags));
    FrameMemoryBuffer[1] = static_cast<uint8_t *>(bMalloc(static_cast<int>(half), flags));
    FrameMemoryBufferSize = half;
    if (!FrameMemoryBuffer[0] || !FrameMemoryBuffer[1]) {
        // A pool that cannot hold both halves leaves frame memory empty:
        // every request of a frame is then refused.
        bFree(FrameMemoryBuffer[0]);
        bFree(FrameMemoryBuffer[1]);
        FrameMemoryBuffer[0] = FrameMemoryBuffer[1] = nullptr;
        FrameMemoryBufferSize = 0;
    }
    CurrentBufferStart = FrameMemoryBuffer[0];
    CurrentBufferPos = FrameMemoryBuffer[0];
    CurrentBufferEnd = FrameMemoryBuffer[0] ? FrameMemoryBuffer[0] + FrameMemoryBufferSize : nullptr;
    FrameMallocAllocNum = 0;
}

void eFreeFrameMallocBuffers() {
    // The wait has to come first, since the halves hold packets that rendering may still be
    // reading.
    eWaitUntilRenderingDone();
    FrameMemoryTotalBufferSize = 0;
    bFree(FrameMemoryBuffer[0]);
    bFree(FrameMemoryBuffer[1]);
    FrameMemoryBuffer[0] = FrameMemoryBuffer[1] = nullptr;
    FrameMemoryBufferSize = 0;
    CurrentBufferStart = nullptr;
    CurrentBufferPos = nullptr;
    CurrentBufferEnd = nullptr;
    FrameMallocAllocNum = 0;
}

int eSwapFrameMallocBuffers() {
    // The amount is the sum of the requests refused in one frame, so the maximum shows how many
    // bytes the worst frame was short.
    if (FrameMallocFailed && FrameMallocFailAmount > FrameMallocMaxFailAmount)
        FrameMallocMaxFailAmount = FrameMallocFailAmount;
    // Measured before the exchange, while CurrentBufferPos still lies in FrameMemoryBuffer[0].
    const int used = static_cast<int>(CurrentBufferPos - FrameMemoryBuffer[0]);
    FrameMallocFailed = 0;
    FrameMallocFailAmount = 0;
    if (used > Eframelargest)
        Eframelargest = used;
    // These two amounts go by age: entry 0 is the half just filled, which moves to
    // FrameMemoryBuffer[1] below, and entry 1 is the one before it.
    FrameMemoryBufferAmountUsed[1] = FrameMemoryBufferAmountUsed[0];
    FrameMemoryBufferAmountUsed[0] = static_cast<unsigned int>(used);
    uint8_t *t = FrameMemoryBuffer[0];
    FrameMemoryBuffer[0] = FrameMemoryBuffer[1];
    FrameMemoryBuffer[1] = t;
    CurrentBufferStart = CurrentBufferPos = FrameMemoryBuffer[0];
    CurrentBufferEnd = FrameMemoryBuffer[0] ? FrameMemoryBuffer[0] + FrameMemoryBufferSize : nullptr;
    FrameMallocSwapCount += 1;
    Eframecurrent = used;
    FrameMallocAllocNum = 0;
    return FrameMallocSwapCount;
}

void eSwapDynamicFrameMemory() {}

// The first entry for a hash stays; a second one is refused. Nothing here takes an entry out
// again, so the texture must live as long as lookups may return it.
bool eAddOtherLumivexTexture(unsigned int name_hash, TextureInfo *texture_info) {
    if (eGetOtherLumivexTexture(name_hash) || numOtherTex >= kMaxOtherLumivexTextures)
        return false;
    OtherLumivexTextures_name_hash[numOtherTex] = name_hash;
    OtherLumivexTextures[numOtherTex] = texture_info;
    numOtherTex += 1;
    return true;
}

TextureInfo *eGetOtherLumivexTexture(unsigned int name_hash) {
    for (int i = 0; i < numOtherTex; ++i)
        if (OtherLumivexTextures_name_hash[i] == name_hash)
            return OtherLumivexTextures[i];
    return nullptr;
}

namespace {
// The child's own address is tested before its type, size or data are read. The recursion does not
// enter containers at kMaxChunkDepth, which bounds the stack it needs.
bool ChildrenOnBoundaries(char *data, int size, int depth) {
    bChunkWalker walker(data, size);
    while (bChunk *child = walker.Next()) {
        if (!bChunkIsAligned(child, kChunkHeaderAlignment))
            return false;
        if (child->IsNestedChunk() && depth < kMaxChunkDepth &&
            !ChildrenOnBoundaries(child->GetData(), child->GetSize(), depth + 1))
            return false;
    }
    return true;
}

// A streamed entry is named by its stream; anything else by the file being loaded.
void ReportBad(const char *what, const char *name, const char *stream, const char *format, va_list args) {
    char problem[256];
    bVSNPrintf(problem, sizeof(problem), format, args);
    if (stream)
        bReleasePrintf("Lumivex: %s in stream \"%s\": %s\n", what, stream, problem);
    else
        bReleasePrintf("Lumivex: %s \"%s\" in \"%s\": %s\n", what, name ? name : "",
                       GetCurrentChunkFileName(), problem);
}

} // namespace

bool eChunksOnBoundaries(bChunk *container) {
    return ChildrenOnBoundaries(container->GetData(), container->GetSize(), 1);
}

void eReportBadData(const char *what, const char *name, const char *format, ...) {
    va_list args;
    va_start(args, format);
    ReportBad(what, name, nullptr, format, args);
    va_end(args);
}

void eReportBadStreamedData(const char *what, const char *stream, const char *format, ...) {
    va_list args;
    va_start(args, format);
    // ReportBad takes a null stream to mean data of the file being loaded, so a missing stream
    // name is passed as an empty string to keep the streamed form of the message.
    ReportBad(what, nullptr, stream ? stream : "", format, args);
    va_end(args);
}
