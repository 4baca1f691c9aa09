/*
 * Turns lists of draw data into DMA source chains for VIF1. An eDmaDataList gathers nodes that
 * point at their data; AttachDmaDataListMain translates them in order into tags written straight
 * into the frame buffer memory, and links that packet into an eDmaChain. DMAState remembers what
 * was uploaded last, so some repeated uploads can be skipped. A chain goes through Init, any
 * number of Adds and one Terminate, which links it to an end tag built by eDmaInit.
 */
#include "Lumivex/eDmaE.hpp"

#include "Host/dma/Bus.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Nokra/bMemory.hpp"
#include "Render/LightMaterial.hpp"

#include <cstring>

sDmaSrcTag *SentinelDmaTags = nullptr;

CacheStat LightMaterialStat, LightContextStat, LocalWorldStat, MatrixPackStat, BoneMatrixPackStat,
    PCABlendDataStat, MultiTextureDataStat;
CacheStat PrevLightMaterialStat, PrevLightContextStat, PrevLocalWorldStat, PrevMatrixPackStat,
    PrevBoneMatrixPackStat, PrevPCABlendDataStat, PrevMultiTextureDataStat;

namespace {

constexpr uint32_t kMarkSentinel = VifCode(MARK, 0, kSentinelMark);
constexpr uint32_t kFlushA = VifCode(FLUSHA);

uint32_t Bus(const void *p) {
    return Host::Dma::ToBus(p);
}

} // namespace

// Each kind of ending owns two 16-byte tags, so kind k starts at index 2 * k. A repeated call
// rewrites the same block instead of allocating another.
void eDmaInit() {
    if (!SentinelDmaTags) {
        SentinelDmaTags = static_cast<sDmaSrcTag *>(
            bMalloc(NUM_TERMINATE_KINDS * 2 * sizeof(sDmaSrcTag), bMemoryAlignmentFlags(16)));
        if (!SentinelDmaTags)
            return;
    }
    std::memset(static_cast<void *>(SentinelDmaTags), 0, NUM_TERMINATE_KINDS * 2 * sizeof(sDmaSrcTag));
    sDmaSrcTag *t = SentinelDmaTags;
    t[0].Set(0, eDMA_END, 0, kMarkSentinel, VifCode(NOP));
    t[2].Set(0, eDMA_END, 0, kMarkSentinel, kVifInterrupt);
    t[4].Set(0, eDMA_END, 0, kMarkSentinel, kFlushA);
    // With FLUSHA the interrupt must come after it, from a code of the data.
    for (int kind : {TERMINATE_FLUSHA_INTERUPT, TERMINATE_ENABLE_3_FLUSHA_INTERUPT}) {
        // A count of 1 makes the END tag send the quadword after it. Its first three words are
        // zero, which VIF reads as NOPs, and the fourth raises the interrupt once FLUSHA has
        // finished.
        t[kind * 2].Set(1, eDMA_END, 0, kMarkSentinel, kFlushA);
        t[kind * 2 + 1].Tag = 0;
        t[kind * 2 + 1].Vif[0] = 0;
        t[kind * 2 + 1].Vif[1] = kVifInterrupt;
    }
}

void eDmaChain::Init() {
    // The first tag lives inside the chain object, so the object must stay in place while the
    // chain is in use. STCYCL with 1 and 1 makes later unpacks write consecutive quadwords.
    BeginingDmaTag.Set(0, eDMA_NEXT, 0, VifCode(STCYCL, 0, 0x0101), VifCode(MARK, 0, 0xEEEE));
    CurrentDmaTag = &BeginingDmaTag;
}

namespace {

// Byte 3 of the tag is id NEXT with pce and irq clear; qwc stays.
void LinkNext(sDmaSrcTag *tag, uint32_t address) {
    // The mask also keeps bit 63 clear, so the address means main memory and not the scratchpad.
    // With a count of 0, address 0x100000 gives 0x0010000020000000.
    tag->Tag = (tag->Tag & 0xFFFFFFull) | 0x20000000ull | uint64_t(address & 0x7FFFFFFF) << 32;
}

} // namespace

void eDmaChain::Add(void *packet_start) {
    Add(packet_start, packet_start);
}

// Patches the tag left open by the previous call to point at this packet, then leaves packet_end
// open in turn. That tag must therefore be the packet's last and stay writable until the next Add
// or Terminate.
void eDmaChain::Add(void *packet_start, void *packet_end) {
    if (!CurrentDmaTag)
        return;
    LinkNext(CurrentDmaTag, Bus(packet_start));
    CurrentDmaTag = static_cast<sDmaSrcTag *>(packet_end);
}

void eDmaChain::Terminate(EDMA_TERMINATE flag) {
    if (!CurrentDmaTag)
        return;
    if (flag < 0 || flag >= NUM_TERMINATE_KINDS)
        flag = TERMINATE_DEFAULT;
    LinkNext(CurrentDmaTag, SentinelDmaTags ? Bus(SentinelDmaTags + 2 * flag) : 0);
    // With no open tag, later Adds and Terminates do nothing until Init is called again.
    CurrentDmaTag = nullptr;
}

void ResetDmaStats() {}

void UpdateDmaStats() {}

void eDmaDataList::Init() {
    Head = nullptr;
    // While the list is empty TailPtr points into the list itself, so an initialised list must not
    // be copied or moved.
    TailPtr = &Head;
    LightMaterial = nullptr;
    LightContext = nullptr;
    LocalWorldMatrix = nullptr;
    MatrixPack = nullptr;
    BoneMatrixPack = nullptr;
    PCABlendData = nullptr;
    MultiTextureData = nullptr;
}

namespace {

// The node keeps the data pointer as it is. Most data is later sent by reference, so it has to
// stay valid until the hardware has read it, not just until translation.
eDmaData *NewData(unsigned short type, void *data, unsigned short qwsize, unsigned short parameter) {
    auto *node = static_cast<eDmaData *>(FrameMalloc(sizeof(eDmaData)));
    if (!node)
        return nullptr;
    node->Next = nullptr;
    node->Type = type;
    node->Parameter = parameter;
    node->QWordSize = qwsize;
    node->pad = 0;
    node->pData = data;
    return node;
}

} // namespace

eDmaData *eDmaDataList::AddData(unsigned short type, void *data, unsigned short qwsize,
                                unsigned short parameter) {
    eDmaData *node = NewData(type, data, qwsize, parameter);
    if (!node)
        return nullptr;
    *TailPtr = node;
    TailPtr = &node->Next;
    return node;
}

eDmaData *eDmaDataList::AddDataHead(unsigned short type, void *data, unsigned short qwsize,
                                    unsigned short parameter) {
    // The first node must go through AddData, which moves TailPtr; otherwise the next AddData
    // would write over Head and lose this node.
    if (!Head)
        return AddData(type, data, qwsize, parameter);
    eDmaData *node = NewData(type, data, qwsize, parameter);
    if (!node)
        return nullptr;
    node->Next = Head;
    Head = node;
    return node;
}

namespace {

// Room the largest row and the closing tag always fit in.
constexpr intptr_t kTranslateReserve = 129;

// Each tag carries two VIF codes, run before the tag's data. Pending is a code left over from the
// previous row that rides in the next tag's first slot. Tag itself ignores it, so a row has to
// spend it with TagPending before using Tag.
struct PacketWriter {
    sDmaSrcTag *Out;
    uint32_t Pending = VifCode(NOP);

    void Tag(unsigned int qwc, eDmaTransferType id, uint32_t addr, uint32_t vif0, uint32_t vif1) {
        Out++->Set(qwc, id, addr, vif0, vif1);
    }
    // A tag whose first code is the pending one, which is then spent.
    void TagPending(unsigned int qwc, eDmaTransferType id, uint32_t addr, uint32_t vif1) {
        Tag(qwc, id, addr, Pending, vif1);
        Pending = VifCode(NOP);
    }
};

// 0x1001 becomes 0x1040, 0x1040 stays as it is, and null stays null, which the caller tests for.
uint8_t *AlignUp64(uint8_t *p) {
    return reinterpret_cast<uint8_t *>((reinterpret_cast<uintptr_t>(p) + 63) & ~uintptr_t(63));
}

void EmitLightContext(PacketWriter &w, const eLightContext *context, DMAState *state) {
    // Successive contexts alternate between two buffers, so the one sent before stays intact.
    unsigned int buffer = state->ToggleLightContext++ & 1;
    unsigned int base = buffer ? kVuLightContext1 : kVuLightContext0;
    bool particle = context->Type == 2;
    unsigned int n = particle ? 3 : 13;
    uint32_t entry = particle ? (buffer ? vuLoadParticleLightContext1 : vuLoadParticleLightContext0)
                              : (buffer ? vuLoadDynamicLightContext1 : vuLoadDynamicLightContext0);
    w.TagPending(n, eDMA_REF, Bus(reinterpret_cast<const uint8_t *>(context) + 16),
                 VifUnpack(V4_32, n, base));
    // This tag has no data: its second word is the value the unpack in its first word consumes.
    // The type goes to base + 13 even when just 3 quadwords were sent.
    w.Tag(0, eDMA_CNT, 0, VifUnpack(S_32, 1, base + 13), static_cast<uint32_t>(context->Type));
    w.Tag(0, eDMA_CNT, 0, VifCode(NOP), VifMscal(entry));
    // MSCAL waits for the running microprogram to end, so starting an empty one holds back the
    // next upload until the load program has read its input.
    w.Pending = VifMscal(vuDoNothing);
}

void EmitPcaBlendData(PacketWriter &w, const ePcaBlendData *blend) {
    const ePcaWeights *weights = blend->PcaWeights;
    const float *frames = weights ? weights->Frames.get() : nullptr;
    const float *mean = weights ? weights->Mean.get() : nullptr;
    int frame = blend->CurrFrame;
    // Frames outside the tables would send or read memory that is not theirs.
    if (!frames || !mean || frame < 0 || frame >= weights->NumFrames)
        return;
    // All three channels and the means are checked before the first tag is written, so bad data
    // sends nothing rather than a part. The arena tests probe the last float read: four weights
    // per channel, three means.
    const float *channel[3];
    for (int c = 0; c < 3; ++c) {
        int t = weights->PcaChannelInfo[c].Type;
        if (t >= 9)
            return;
        // With 12 weights per frame, frame 2 and an offset of 4, the channel starts at float 28.
        channel[c] = frames + frame * weights->NumWeightsPerFrame + weights->PcaChannelInfo[t].WeightOffset;
        if (!bArenaContains(channel[c] + 3))
            return;
    }
    const float *frame_mean = mean + frame * weights->NumChannels;
    if (!bArenaContains(frame_mean + 2))
        return;
    for (int c = 0; c < 3; ++c)
        w.TagPending(1, eDMA_REF, Bus(channel[c]), VifUnpack(V4_32, 1, kVuPcaWeights + c));
    for (int c = 0; c < 3; ++c) {
        uint32_t word;
        std::memcpy(&word, frame_mean + c, 4);
        // The means travel by value inside the tags, while the weights above are sent by
        // reference.
        w.Tag(0, eDMA_CNT, 0, VifUnpack(S_32, 1, kVuPcaMeans + c), word);
    }
}

// Writes the tags of one node, or none when the node would change nothing or its data cannot be
// used. The uploads that are skipped are recognised by address alone, so contents changed in place
// under the same DMAState are not sent again.
void EmitNode(PacketWriter &w, const eDmaData *node, DMAState *state) {
    switch (node->Type) {
    case EDMA_STRIP:
    case EDMA_POLY3D:
        // ITOP comes ahead of the data, so a microprogram started from the data sees the node's
        // parameter.
        w.TagPending(node->QWordSize, eDMA_REF, Bus(node->pData), VifCode(ITOP, 0, node->Parameter));
        break;
    case EDMA_SETTARGET: {
        auto *target = static_cast<eRenderTarget *>(node->pData);
        if (target == state->RenderTarget && node->Parameter == state->RenderTargetParameter)
            break;
        if (!target || node->Parameter >= NUM_DRAW_CONTEXTS || !target->DrawContextData[node->Parameter])
            break;
        // The target's tag needs both of its code slots, as DIRECT must come right before its 14
        // quadwords, so a pending code gets an empty tag of its own.
        if (w.Pending != VifCode(NOP))
            w.TagPending(0, eDMA_CNT, 0, VifCode(NOP));
        w.Tag(14, eDMA_REF, Bus(target->DrawContextData[node->Parameter]), VifCode(FLUSHE),
              VifCode(DIRECT, 0, 14));
        state->RenderTarget = target;
        state->RenderTargetParameter = node->Parameter;
        break;
    }
    case EDMA_LIGHTMATERIAL: {
        auto *material = static_cast<eLightMaterial *>(node->pData);
        if (material == state->LightMaterial0)
            break;
        // A material without upload data has nothing for the microcode.
        if (!material || !material->PlatInfo)
            break;
        // FLUSHE waits for the running microprogram, which might still be reading the material
        // about to be overwritten.
        w.TagPending(0, eDMA_CNT, 0, VifCode(FLUSHE));
        w.Tag(10, eDMA_REF, Bus(material->PlatInfo), VifCode(NOP), VifUnpack(V4_32, 10, kVuLightMaterial));
        state->LightMaterial0 = material;
        break;
    }
    case EDMA_LIGHTCONTEXT: {
        auto *context = static_cast<eLightContext *>(node->pData);
        if (context && (context->Type == 0 || context->Type == 2))
            EmitLightContext(w, context, state);
        break;
    }
    case EDMA_DIRECT:
        // DIRECT and the tag must agree on the size. A node of size 0 must not get here, because
        // DIRECT takes 0 as 65,536 quadwords.
        w.TagPending(node->QWordSize, eDMA_REF, Bus(node->pData), VifCode(DIRECT, 0, node->QWordSize));
        break;
    case EDMA_FLUSH:
        w.TagPending(0, eDMA_CNT, 0, VifCode(FLUSHE));
        break;
    // Uploads or finds the pack and records its slot, 0 or 6, which the next local-world node adds
    // to its program address. The pack's node must therefore come before the matrix's.
    case EDMA_SET_MATRIX_PACK: {
        auto *pack = static_cast<eRenderTargetMatrixPack *>(node->pData);
        if (pack == state->MatrixPack0) {
            state->MatrixPackSlot = 0;
            break;
        }
        if (pack == state->MatrixPack1) {
            state->MatrixPackSlot = 6;
            break;
        }
        // A target that never set up its packs (the environment map's
        // composite) names the program's fallback pack, which the bus
        // cannot reach: its bytes go from a copy in the arena instead.
        const void *sent = pack;
        if (!bArenaContains(pack)) {
            // Allocated on first need and then reused. If that allocation fails it is not tried
            // again, and the node is dropped with the state unchanged.
            static void *inArena = bMalloc(sizeof(eRenderTargetMatrixPack), bMemoryAlignmentFlags(16));
            if (!inArena)
                break;
            std::memcpy(inArena, pack, sizeof(eRenderTargetMatrixPack));
            sent = inArena;
        }
        // The counter moves only on an upload, so the older upload is replaced, not the least used
        // one: after A, B, A, a new pack C takes A's slot. The original address is remembered, not
        // the copy's, so the comparisons above still match.
        unsigned int slot = state->ToggleMatrixPack++ & 1;
        (slot ? state->MatrixPack1 : state->MatrixPack0) = pack;
        state->MatrixPackSlot = slot ? 6 : 0;
        w.TagPending(15, eDMA_REF, Bus(sent), VifUnpack(V4_32, 15, slot ? kVuMatrixPack1 : kVuMatrixPack0));
        break;
    }
    case EDMA_SET_BONE_MATRIX_PACK:
        w.TagPending(144, eDMA_REF, Bus(node->pData), VifUnpack(V4_32, 144, kVuBoneMatrices));
        break;
    case EDMA_SET_LOCAL_WORLD: {
        auto *matrix = static_cast<bMatrix4 *>(node->pData);
        uint32_t entry;
        if (matrix == state->LocalWorldMatrix0) {
            entry = vuLoadMatricies00;
        } else if (matrix == state->LocalWorldMatrix1) {
            entry = vuLoadMatricies01;
        } else {
            unsigned int slot = state->ToggleLocalWorld++ & 1;
            (slot ? state->LocalWorldMatrix1 : state->LocalWorldMatrix0) = matrix;
            entry = slot ? vuLoadMatricies01 : vuLoadMatricies00;
            w.TagPending(4, eDMA_REF, Bus(matrix),
                         VifUnpack(V4_32, 4, slot ? kVuLocalWorld1 : kVuLocalWorld0));
        }
        // The load program runs even when the matrix is already there, since the matrix pack slot
        // may have changed. MSCAL counts in 8-byte instructions: an entry at byte 0x40 with slot 6
        // starts at 8 + 6 = 14.
        w.TagPending(0, eDMA_CNT, 0, VifCode(MSCAL, 0, entry / 8 + state->MatrixPackSlot));
        w.Pending = VifMscal(vuDoNothing);
        break;
    }
    case EDMA_SET_PCA_BLEND_DATA:
        if (node->pData)
            EmitPcaBlendData(w, static_cast<const ePcaBlendData *>(node->pData));
        break;
    case EDMA_SET_MULTITEXTURE_DATA: {
        unsigned int buffer = state->ToggleMultiTextureData++ & 1;
        w.TagPending(1, eDMA_REF, Bus(node->pData), VifUnpack(V4_32, 1, kVuMultiTextureData + buffer));
        // The start needs a tag of its own, because codes in the upload's tag would run before the
        // data arrives.
        w.Tag(0, eDMA_CNT, 0, VifCode(NOP),
              VifMscal(buffer ? vuLoadMultiTextureData1 : vuLoadMultiTextureData0));
        w.Pending = VifMscal(vuDoNothing);
        break;
    }
    default:
        break;
    }
}

} // namespace

// Writes at the frame buffer position without reserving space first, so nothing may take frame
// memory until the position is moved at the end.
void AttachDmaDataListMain(eDmaChain *dma_chain, eDmaDataList *dma_data_list, DMAState *dma_state) {
    uint8_t *start = AlignUp64(CurrentBufferPos);
    uint8_t *limit = CurrentBufferEnd;
    auto room = [&](const void *at) {
        return reinterpret_cast<intptr_t>(limit) - reinterpret_cast<intptr_t>(at);
    };
    if (!dma_data_list->Head || !start || room(start) < kTranslateReserve)
        return;
    PacketWriter w{reinterpret_cast<sDmaSrcTag *>(start)};
    for (const eDmaData *node = dma_data_list->Head; node; node = node->Next) {
        EmitNode(w, node, dma_state);
        // The longest row, the blend data, writes six tags; with the closing one that is 112
        // bytes, within the 129 kept free. When less is left, the remaining nodes are dropped but
        // the packet is still closed properly.
        if (room(w.Out) < kTranslateReserve)
            break;
    }
    if (reinterpret_cast<uint8_t *>(w.Out) == start)
        return;
    sDmaSrcTag *closing = w.Out;
    // The closing tag delivers the last pending code and gets its address from the next Add or
    // Terminate, which leaves its VIF codes alone.
    w.TagPending(0, eDMA_NEXT, 0, VifCode(NOP));
    dma_chain->Add(start, closing);
    uint8_t *end = AlignUp64(reinterpret_cast<uint8_t *>(w.Out));
    CurrentBufferPos = end;
    // Rounding up can pass the end although the tags fit: tags ending at 0x2010 round to 0x2040,
    // which in a buffer ending at 0x2020 is reported as 32 bytes short.
    if (end > CurrentBufferEnd) {
        FrameMallocFailed = 1;
        FrameMallocFailAmount += static_cast<unsigned int>(end - CurrentBufferEnd);
    }
}
