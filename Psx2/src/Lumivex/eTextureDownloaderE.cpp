/*
 * Streams textures into a region of GS memory by writing DMA packets, one batch per Download call.
 * A batch saves both chain positions, compares its start with the range locked by the batch
 * before, lets FillVramWithTextures place textures until the region is full, then locks what it
 * wrote. With path 3 on, image packets go to the texture chain and gates to the drawing chain, and
 * gates have to pair up with packet ends (EOP); with it off, the uploads go through DIRECT in the
 * drawing chain. GlobalInit and Init must both run before the first batch.
 */
#include "Lumivex/eTextureDownloaderE.hpp"

#include "Host/dma/Bus.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/TextureInfoPlat.hpp"
#include "Lumivex/eDmaE.hpp"
#include "Lumivex/eRenderStageQueueE.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Misc/GameFlow.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bSlotPool.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

eTextureDownloader TextureDownloader;

int dmaheight = 255;
uint8_t *Path3GateVifCmdBuffer = nullptr;
uint8_t *Path3GateBuffer = nullptr;

namespace {

sDmaSrcTag *currTex = nullptr;
sDmaSrcTag *currDMA = nullptr;
// The last texture refused as larger than the region, reported once.
uint32_t sReportedOversized = 0;

uint8_t *DummyOverflow[2] = {nullptr, nullptr};
// What the dummy transfer sends; its content is never read.
uint8_t *sDummySource = nullptr;

void Put(uint64_t *q, uint64_t lo, uint64_t hi) {
    q[0] = lo;
    q[1] = hi;
}

constexpr uint32_t kDirect = 0x50000000u;

// The VIF code is needed only when the data passes through VIF1: 6 quadwords give 0x50000006. On
// path 3 it stays 0.
uint32_t DirectOrNop(unsigned int qwc) {
    return Path3TextureTransferEnabled ? 0u : (kDirect | (qwc & 0xFFFF));
}

// One image transfer of 8 quadwords: its GIF packet on a CNT tag, the data
// by REF.
void TransferPacket(uint64_t *q, unsigned int dest, unsigned int tbw, unsigned int psm, uint64_t trxpos,
                    unsigned int width, unsigned int rows, const void *data, unsigned int qwc) {
    // The 6 quadwords are a GIF tag, four register writes and the IMAGE tag. After the REF the DMA
    // goes on with the quadword behind that tag, so packets laid end to end need no link between
    // them.
    Put(q, 6 | 1ull << 28, uint64_t(DirectOrNop(6)) << 32);
    Put(q + 2, 0x1000000000000004ull, 0xE);
    Put(q + 4, uint64_t(dest & 0x3FFF) << 32 | uint64_t(tbw & 0x3F) << 48 | uint64_t(psm & 0x3F) << 56, 0x50);
    Put(q + 6, trxpos, 0x51);
    Put(q + 8, (width & 0xFFF) | uint64_t(rows & 0xFFF) << 32, 0x52);
    // TRXDIR comes last because writing it starts the transfer the other three registers describe.
    Put(q + 10, 0, 0x53);
    // NLOOP has 15 bits, so one transfer carries at most 32767 quadwords. EOP stays clear: the GIF
    // packet is left open for the next texture until a closing tag.
    Put(q + 12, (qwc & 0x7FFF) | 2ull << 58, 0);
    Put(q + 14, (qwc & 0xFFFF) | 3ull << 28 | uint64_t(Host::Dma::ToBus(data)) << 32,
        uint64_t(DirectOrNop(qwc)) << 32);
}

int ImageBlocksOf(const TextureInfo *t, const TextureInfoPlatInfo *p) {
    int blocks = p->ImageVramBlocksRequired;
    for (int level = 1; level < t->NumMipMapLevels && level < 7; ++level)
        blocks += (GetPS2VramSize(p->ImageInfos[level].Width, p->ImageInfos[level].Height,
                                  t->ImageCompressionType) +
                   255) /
                  256;
    return blocks;
}

} // namespace

void eInitTextureDownloader() {
    TextureDownloader.GlobalInit();
}

void eTextureDownloader::GlobalInit() {
    if (!StaticTextureSlotPool) {
        StaticTextureSlotPool =
            bNewSlotPool(static_cast<int>(sizeof(eStaticTexture)), 10, "StaticTextureSlotPool", 0);
        if (StaticTextureSlotPool)
            StaticTextureSlotPool->ClearFlags(SLOTPOOL_FLAG_ZERO_ALLOCATED_MEMORY);
    }
    // The DMA reads the gate and the overflow buffers: they live in the arena.
    if (!Path3GateVifCmdBuffer)
        Path3GateVifCmdBuffer = static_cast<uint8_t *>(bMalloc(kPath3GateBytes, bMemoryAlignmentFlags(16)));
    if (!sDummySource) {
        sDummySource = static_cast<uint8_t *>(bMalloc(8192, bMemoryAlignmentFlags(128)));
        if (sDummySource)
            std::memset(sDummySource, 0, 8192);
    }
    for (uint8_t *&b : DummyOverflow)
        if (!b)
            b = static_cast<uint8_t *>(bMalloc(240, bMemoryAlignmentFlags(16)));
    if (!Path3GateVifCmdBuffer)
        return;
    std::memset(Path3GateVifCmdBuffer, 0, kPath3GateBytes);
    // Rounding up moves the start by at most 127 bytes, and the 656 bytes of the gate still fit in
    // the 880 allocated.
    Path3GateBuffer = reinterpret_cast<uint8_t *>((reinterpret_cast<uintptr_t>(Path3GateVifCmdBuffer) + 127) &
                                                  ~uintptr_t(127));
    // MSKPATH3 codes: the first word unmasks path 3 and the last masks it again. The zeros between
    // are VIF NOPs that keep the gate open for a while; a packet already running is carried to its
    // EOP before the mask holds.
    const uint32_t open = 0x06000000u, close = 0x06008000u;
    std::memcpy(Path3GateBuffer, &open, 4);
    std::memcpy(Path3GateBuffer + 652, &close, 4);
}

void eTextureDownloader::Init(int vram_block_start, int vram_block_end) {
    // The locked range starts empty, both ends at the top, so the first batch finds nothing to
    // wait for.
    VramBlockStart = oldVramBlockStart = vram_block_start;
    VramBlockTop = oldVramBlockTop = VramBlockBoundary = LockedVramBlockStart = LockedVramBlockEnd =
        vram_block_end;
    SyncRequired = 0;
    DownloadingPhase = 0;
}

// Zero for either end brings back the value given to Init, so setStartEnd(0, 0) restores the whole
// region.
void eTextureDownloader::setStartEnd(int start, int end) {
    VramBlockStart = start ? start : oldVramBlockStart;
    VramBlockTop = end ? end : oldVramBlockTop;
    VramBlockBoundary = VramBlockTop;
}

// Drops static textures not yet sent and moves the counters to their Prev copies, so the finished
// figures stay readable. The downloading list is left as it is.
void eTextureDownloader::Close() {
    while (eStaticTexture *s = StaticTextureList.RemoveHead())
        bFree(StaticTextureSlotPool, s);
    PrevNumTextures = NumTextures, PrevNumPalettes = NumPalettes, PrevNumTextureBytes = NumTextureBytes;
    PrevNumPaletteBytes = NumPaletteBytes, PrevNumUnalignedTextures = NumUnalignedTextures;
    PrevLess8k = Less8k, PrevNumSwizzled = NumSwizzled, PrevNumSyncs = NumSyncs, PrevNumBatches = NumBatches;
    NumTextures = NumPalettes = NumTextureBytes = NumPaletteBytes = NumUnalignedTextures = Less8k =
        NumSwizzled = NumSyncs = NumBatches = 0;
}

void eTextureDownloader::AddTexturesUnsorted(bTList<eActiveTexture> *list) {
    DownloadingTextureList.AddTail(list);
}

void eTextureDownloader::AddTexturesSorted(bTList<eActiveTexture> *list) {
    bTList<eActiveTexture> buckets[8];
    while (eActiveTexture *at = list->RemoveHead()) {
        int order = at->pTextureInfo ? at->pTextureInfo->RenderingOrder : 7;
        // Orders outside 0-7 draw last, as the alpha sort treats them.
        buckets[order < 0 || order > 7 ? 7 : order].AddTail(at);
    }
    for (bTList<eActiveTexture> &b : buckets)
        DownloadingTextureList.AddTail(&b);
}

void eTextureDownloader::DeleteDownloadedTextures(bNode *last) {
    if (!last)
        last = EndOfList();
    while (!DownloadingTextureList.IsEmpty() && DownloadingTextureList.GetHead() != last) {
        eActiveTexture *at = DownloadingTextureList.RemoveHead();
        // A zero address marks the image as not resident, so the next batch that meets it sends it
        // again. Deleting the entry also clears the texture's back pointer to it.
        if (at->pTextureInfo)
            if (TextureInfoPlatInfo *p = at->pTextureInfo->GetPlatInfo())
                if (p->ImageVramBlocksRequired > 0)
                    p->ImageVramAddress = 0;
        delete at;
    }
}

void eTextureDownloader::AddStaticTextureForDownload(TextureInfo *texture, unsigned short image_address,
                                                     unsigned short palette_address) {
    if (!StaticTextureSlotPool || !texture)
        return;
    auto *s = static_cast<eStaticTexture *>(bOMalloc(StaticTextureSlotPool));
    if (!s)
        return;
    s->Texture = texture;
    s->ImageDownloadAddress = image_address;
    s->PaletteDownloadAddress = palette_address;
    StaticTextureList.AddTail(s);
}

void eTextureDownloader::FillVramWithStaticTextures(eDmaChain *chain) {
    while (eStaticTexture *s = StaticTextureList.RemoveHead()) {
        rAttachTextureDownloadPacket(chain, s->Texture, s->ImageDownloadAddress, s->PaletteDownloadAddress);
        bFree(StaticTextureSlotPool, s);
    }
}

// Returns 1 also when path 3 is off and nothing is added, and 0 only when the gate cannot be
// built. Callers attach the matching dummy packet only on 1, which keeps gates and packet ends in
// step.
int eTextureDownloader::AddPath3GateDmaTag(eDmaChain *dma_chain, eDmaChain *) {
    if (!Path3TextureTransferEnabled)
        return 1;
    if (!Path3GateBuffer)
        return 0;
    auto *q = static_cast<uint64_t *>(FrameMalloc(96));
    if (!q)
        return 0;
    Put(q, 2 | 1ull << 28, 0x10000000ull | uint64_t(kDirect | 2) << 32);
    Put(q + 2, 0x1000000000008001ull, 0xE);
    Put(q + 4, 0, 0x7F);
    // Drawing sent before the gate must be finished before path 3 may overwrite its textures, so
    // this waits for VU1 and for GIF transfers.
    Put(q + 6, 2ull << 28, 0x13000000ull); // FLUSHA
    // 41 quadwords are 656 bytes, so the last word sent is the closing code at offset 652.
    Put(q + 8, 41 | 3ull << 28 | uint64_t(Host::Dma::ToBus(Path3GateBuffer)) << 32, 0);
    Put(q + 10, 2ull << 28, 0);
    dma_chain->Add(q, q + 6);
    dma_chain->Add(q + 8, q + 10);
    return 1;
}

int AttachDummyTexture(eDmaChain *chain, int eop) {
    if (!Path3TextureTransferEnabled)
        return 0;
    if (!sDummySource)
        return 0;
    auto *q = static_cast<uint64_t *>(FrameMalloc(144));
    // Without EOP the packet is filler and can be left out. With EOP it ends a packet that a gate
    // counts on, so a spare buffer takes over.
    if (!q) {
        if (!eop)
            return 1;
        // The buffer of the frame in flight is the other one.
        q = reinterpret_cast<uint64_t *>(DummyOverflow[(eFrameCounter & 1) ? 0 : 1]);
        if (!q)
            return 0;
    }
    unsigned int dummy = static_cast<unsigned int>(eVRAM.GetArea(VRAM_DUMMY_8K, CurrentVramLayout())) / 256;
    Put(q, 6 | 1ull << 28, 0x10000000ull);
    Put(q + 2, 0x1000000000000004ull, 0xE);
    Put(q + 4, uint64_t(dummy & 0x3FFF) << 32 | 1ull << 48, 0x50);
    Put(q + 6, 0, 0x51);
    Put(q + 8, 64 | 32ull << 32, 0x52);
    Put(q + 10, 0, 0x53);
    Put(q + 12, 512 | uint64_t(eop ? 1 : 0) << 15 | 2ull << 58, 0);
    // Any 8 KiB serve as the data; the dummy area is never read.
    Put(q + 14, 512 | 3ull << 28 | uint64_t(Host::Dma::ToBus(sDummySource)) << 32, 0);
    Put(q + 16, 6ull << 28, 0);
    chain->Add(q, q + 16);
    return 1;
}

// Remembers the chain positions for a rollback, then opens the gate for this batch. Single
// buffering first adds one more gate with its own dummy packet end. The last dummy has no EOP, so
// static textures, dummy and batch form one GIF packet unless a sync splits them.
bool eTextureDownloader::StartStep(eDmaChain *dma_chain, eDmaChain *tex_chain, bool single) {
    currTex = tex_chain->CurrentDmaTag;
    currDMA = dma_chain->CurrentDmaTag;
    if (Path3TextureTransferEnabled) {
        if (single && AddPath3GateDmaTag(dma_chain, tex_chain))
            AttachDummyTexture(tex_chain, 1);
        if (AddPath3GateDmaTag(dma_chain, tex_chain)) {
            FillVramWithStaticTextures(tex_chain);
            AttachDummyTexture(tex_chain, 0);
        }
    }
    NumBatches += 1;
    return true;
}

// A batch starting inside the range written last would overwrite textures that queued drawing
// still reads. The end is exclusive: a start at LockedVramBlockEnd needs no sync.
void eTextureDownloader::SyncCheck(int start, int kind) {
    if (start >= LockedVramBlockStart && start < LockedVramBlockEnd) {
        SyncRequired = kind;
        NumSyncs += 1;
    }
}

bNode *eTextureDownloader::DownloadSingleBuffered(eDmaChain *dma_chain, eDmaChain *tex_chain) {
    StartStep(dma_chain, tex_chain, true);
    eDmaChain *packets = Path3TextureTransferEnabled ? tex_chain : dma_chain;
    VramFillInfo fill{VramBlockStart, VramBlockTop, VramBlockTop, VramBlockStart};
    SyncCheck(fill.StartAddress, 1);
    bNode *stop = FillVramWithTextures(packets, dma_chain, DownloadingTextureList.GetHead(), &fill, false);
    if (!stop)
        return nullptr;
    LockedVramBlockStart = fill.StartAddress;
    LockedVramBlockEnd = fill.FillAddress;
    return stop;
}

// The region is used in two alternating parts, one filled while the other is drawn from. With
// blocks 0 to 1000, phase 0 starts no texture from 500 on, but the last one may run past it, say
// to 520; phase 1 then starts at 520, and once it has placed something the next phase 0 may reach
// 520 but not beyond.
bNode *eTextureDownloader::DownloadDoubleBuffered(eDmaChain *dma_chain, eDmaChain *tex_chain,
                                                  bool forcePageAlign) {
    StartStep(dma_chain, tex_chain, false);
    eDmaChain *packets = Path3TextureTransferEnabled ? tex_chain : dma_chain;
    const int middle = (VramBlockTop + VramBlockStart) / 2;
    VramFillInfo fill;
    if (DownloadingPhase == 0)
        fill = {VramBlockStart, middle, VramBlockBoundary, VramBlockStart};
    else
        fill = {VramBlockBoundary, VramBlockTop, VramBlockTop, VramBlockBoundary};
    SyncCheck(fill.StartAddress, 2);
    bNode *stop =
        FillVramWithTextures(packets, dma_chain, DownloadingTextureList.GetHead(), &fill, forcePageAlign);
    if (!stop)
        return nullptr;
    const bool placed = fill.FillAddress != fill.StartAddress;
    if (DownloadingPhase == 0) {
        VramBlockBoundary = std::max(fill.FillAddress, middle);
        DownloadingPhase = 1;
    } else {
        // Phase 1 placed nothing, so the next phase 0 gets the top as its hard limit and can take
        // a texture too large for a shared region.
        if (!placed)
            VramBlockBoundary = VramBlockTop;
        DownloadingPhase = 0;
    }
    LockedVramBlockStart = placed ? fill.StartAddress : VramBlockTop;
    LockedVramBlockEnd = placed ? fill.FillAddress : VramBlockTop;
    return stop;
}

bNode *eTextureDownloader::FillVramWithTextures(eDmaChain *tex_chain, eDmaChain *dma_chain2, bNode *current,
                                                VramFillInfo *info, bool forcePageAlign) {
    // Rewinding both chains unlinks the gates and packets of this step, so no half-built batch is
    // sent.
    auto fail = [&]() -> bNode * {
        tex_chain->CurrentDmaTag = currTex;
        dma_chain2->CurrentDmaTag = currDMA;
        return nullptr;
    };
    // The dummy ends the packet StartStep left open, and the added gate then admits the batch
    // itself behind a further FLUSHA.
    if (SyncRequired) {
        if (AddPath3GateDmaTag(dma_chain2, tex_chain))
            AttachDummyTexture(tex_chain, 1);
        SyncRequired = 0;
    }
    // The packets of the batch are linked as one run from here to the closing tag, so FrameMalloc
    // must serve nothing else until then; a foreign block in between would be read as DMA tags.
    uint8_t *first = CurrentBufferPos;
    int vram = info->StartAddress;
    // 32 blocks of 256 bytes make one 8 KiB page, so 33 becomes 64.
    if (forcePageAlign)
        vram = (vram + 31) & ~31;
    int downloaded = 0;
    const int region = VramBlockTop - VramBlockStart;
    bNode *end = EndOfList();
    while (current != end && vram < info->DesiredEndAddress) {
        auto *at = static_cast<eActiveTexture *>(current);
        bNode *next = current->Next;
        TextureInfo *t = at->pTextureInfo;
        TextureInfoPlatInfo *p = t ? t->GetPlatInfo() : nullptr;
        if (!p) {
            current = next;
            continue;
        }
        int palette_blocks = p->PaletteVramBlocksRequired;
        int image_blocks = ImageBlocksOf(t, p);
        if (forcePageAlign) {
            palette_blocks = (palette_blocks + 31) & ~31;
            image_blocks = (image_blocks + 31) & ~31;
        }
        // A non-zero address means the image is still in GS memory: then only the palette is sent.
        if (p->ImageVramAddress != 0)
            image_blocks = 0;
        if (palette_blocks + image_blocks > region) {
            // It can never fit: its draws are dropped, the others go on.
            if (sReportedOversized != t->NameHash) {
                sReportedOversized = t->NameHash;
                std::fprintf(stderr,
                             "Lumivex: texture \"%s\" needs %d blocks of GS memory, more than the %d of the "
                             "download region; it is not drawn\n",
                             t->DebugName, palette_blocks + image_blocks, region);
            }
            delete at;
            current = next;
            continue;
        }
        if (vram + palette_blocks + image_blocks > info->EndAddress)
            break;
        if (palette_blocks > 0 && t->PaletteData.get()) {
            auto *q = static_cast<uint64_t *>(FrameMalloc(128));
            if (!q)
                return fail();
            bool big = t->NumPaletteEntries == 256;
            unsigned int qwc = static_cast<unsigned int>(t->PaletteSize) / 16;
            TransferPacket(q, static_cast<unsigned int>(vram), 1,
                           static_cast<uint8_t>(p->ClutPixelStorageMode), 0, big ? 16 : 8, big ? 16 : 2,
                           t->PaletteData.get(), qwc);
            p->PaletteVramAddress = static_cast<int16_t>(vram);
            vram += palette_blocks;
            NumPalettes += 1;
            NumPaletteBytes += t->PaletteSize;
            downloaded += t->PaletteSize;
        }
        if (image_blocks > 0) {
            const uint8_t *level_data = t->ImageData.get();
            for (int level = 0; level < t->NumMipMapLevels && level < 7 && level_data; ++level) {
                const unsigned int size = static_cast<unsigned int>(t->BaseImageSize) >> (2 * level);
                const TexturePlatImageInfo &l = p->ImageInfos[level];
                NumTextures += 1;
                NumTextureBytes += static_cast<int>(size);
                Less8k += size < 8192;
                NumUnalignedTextures += (Host::Dma::ToBus(level_data) & 127) != 0;
                unsigned int width = static_cast<uint16_t>(l.Width), height = static_cast<uint16_t>(l.Height);
                unsigned int tbw = static_cast<uint8_t>(l.TBW),
                             psm = static_cast<uint8_t>(p->PixelStorageMode);
                // A swizzled image goes up as larger pixels in half the width and height: 256 x
                // 256 at 8 bits and 128 x 128 at 32 bits are both 65536 bytes. For 4-bit images
                // the larger pixels have 16 bits.
                if (l.IsSwizzled) {
                    NumSwizzled += 1;
                    width /= 2, height /= 2;
                    tbw = (width + 63) / 64;
                    psm = t->ImageCompressionType == TEXCOMP_4BIT ? 2 : 0;
                }
                const unsigned int dest = static_cast<unsigned int>(vram) + static_cast<uint16_t>(l.TBP);
                // With 255 a full chunk is 522240 bytes or 32640 quadwords, which fits NLOOP; 256
                // would give 32768 and overflow it.
                const unsigned int max_chunk = static_cast<unsigned int>(dmaheight) * 2048u;
                for (unsigned int sent = 0; sent < size;) {
                    unsigned int chunk = std::min(max_chunk, size - sent);
                    auto *q = static_cast<uint64_t *>(FrameMalloc(128));
                    if (!q)
                        return fail();
                    // Chunks share one destination base and move down by rows. A swizzled 1024 x
                    // 1024 8-bit image, sent as 512 x 512, goes as rows 0-254, 255-509 and
                    // 510-511.
                    unsigned int first_row = static_cast<unsigned int>(uint64_t(height) * sent / size);
                    unsigned int rows = static_cast<unsigned int>(uint64_t(height) * chunk / size);
                    TransferPacket(q, dest, tbw, psm, uint64_t(first_row) << 48, width, rows,
                                   level_data + sent, (chunk + 15) / 16);
                    sent += chunk;
                }
                downloaded += static_cast<int>(size);
                level_data += size;
            }
            p->ImageVramAddress = static_cast<int16_t>(vram);
            vram += image_blocks;
        }
        current = next;
    }
    auto *closing = static_cast<uint64_t *>(FrameMalloc(48));
    if (!closing)
        return fail();
    // A path 3 batch below 8 KiB leaves the EOP to an 8 KiB dummy behind it; one of 8192 bytes or
    // more ends itself here.
    const bool eop = !(Path3TextureTransferEnabled && downloaded <= 8191);
    Put(closing, 2 | 2ull << 28, uint64_t(DirectOrNop(2)) << 32);
    Put(closing + 2, 1 | uint64_t(eop) << 15 | 1ull << 60, 0xF);
    Put(closing + 4, 0, 0);
    tex_chain->Add(first, closing);
    if (!eop)
        AttachDummyTexture(tex_chain, 1);
    info->FillAddress = vram;
    return current;
}
