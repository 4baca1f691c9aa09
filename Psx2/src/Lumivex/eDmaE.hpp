#pragma once
// DMA chains for the drawing path: source-chain tags and VIF codes in the
// console's formats, the chain being built for a frame, its terminators,
// and the per-texture lists of drawing commands with their translation into
// one VIF1 sub-chain.

#include "Render/LightMaterial.hpp"

#include <cstdint>

struct bMatrix4;
class eLightMaterial;
struct eRenderTarget;
struct eRenderTargetMatrixPack;
struct ePcaWeights;

enum eDmaTransferType {
    eDMA_REFE = 0,
    eDMA_CNT = 1,
    eDMA_NEXT = 2,
    eDMA_REF = 3,
    eDMA_REFS = 4,
    eDMA_CALL = 5,
    eDMA_RET = 6,
    eDMA_END = 7,
};

enum DMA_TYPES {
    DMA_REFE = 0,
    DMA_CNT = 16,
    DMA_NEXT = 32,
    DMA_REF = 48,
    DMA_REFS = 64,
    DMA_CALL = 80,
    DMA_RET = 96,
    DMA_END = 112,
};

enum DMA_CHANNEL {
    DMA_VIF0 = 0,
    DMA_VIF1 = 1,
    DMA_GIF = 2,
    DMA_fromIPU = 3,
    DMA_toIPU = 4,
    DMA_SIF0 = 5,
    DMA_SIF1 = 6,
    DMA_SIF2 = 7,
    DMA_fromSPR = 8,
    DMA_toSPR = 9,
};

enum DMA_PCE { PCE_DEFAULT = 0, PCE_RESERVED = 1, PCE_DISABLED = 2, PCE_ENABLED = 3 };

enum eVifCommand {
    NOP = 0,
    STCYCL = 1,
    OFFSET = 2,
    BASE = 3,
    ITOP = 4,
    STMOD = 5,
    MSKPATH3 = 6,
    MARK = 7,
    FLUSHE = 16,
    FLUSH = 17,
    FLUSHA = 19,
    MSCAL = 20,
    MSCALF = 21,
    MSCNT = 23,
    STMASK = 32,
    STROW = 48,
    STCOL = 49,
    MPG = 74,
    DIRECT = 80,
    DIRECTHL = 81,
    UNPACK = 96,
};

enum tagVifUnpackTypes {
    S_32 = 0,
    S_16 = 1,
    S_8 = 2,
    V2_32 = 4,
    V2_16 = 5,
    V2_8 = 6,
    V3_32 = 8,
    V3_16 = 9,
    V3_8 = 10,
    V4_32 = 12,
    V4_16 = 13,
    V4_8 = 14,
    V4_5 = 15,
    VWR_MASK = 16,
};

enum tagVifUnpackFlags { VUNPACK_UNSIGNED = 16384, VUNPACK_TOPS = 32768 };
enum tagVifMasks { VMASK_WRITE = 0, VMASK_ROW = 1, VMASK_COL = 2, VMASK_MASK = 3 };
enum tagVifModes { VMODE_NORMAL = 0, VMODE_OFFSET = 1, VMODE_DIFFERENCE = 2 };

enum tagPrimAttributes {
    PRIM_POINT = 0,
    PRIM_LINE = 1,
    PRIM_LINESTRIP = 2,
    PRIM_TRI = 3,
    PRIM_TRISTRIP = 4,
    PRIM_TRIFAN = 5,
    PRIM_SPRITE = 6,
    PRIM_IIP = 8,
    PRIM_TME = 16,
    PRIM_FGE = 32,
    PRIM_ABE = 64,
    PRIM_AA1 = 128,
    PRIM_FST = 256,
    PRIM_CTXT1 = 0,
    PRIM_CTXT2 = 512,
    PRIM_FIX = 1024,
};

enum tagGifPackedModes { GIF_PACKED = 0, GIF_REGLIST = 1, GIF_IMAGE = 2 };

enum GS_PSM {
    PSMCT32 = 0,
    PSMCT24 = 1,
    PSMCT16 = 2,
    PSMCT16S = 10,
    PSMT8 = 19,
    PSMT4 = 20,
    PSMT8H = 27,
    PSMT4HL = 36,
    PSMT4HH = 44,
    PSMZ32 = 48,
    PSMZ24 = 49,
    PSMZ16 = 50,
    PSMZ16S = 58,
};

// One source-chain tag: qwc (bits 0-15), pce (26-27), id (28-30), irq (31),
// addr (32-62, a bus address), spr (63); with tag transfer the two words
// after it reach the VIF as codes.
struct alignas(16) sDmaSrcTag {
    uint64_t Tag;
    uint32_t Vif[2];

    unsigned int qwc() const { return static_cast<unsigned int>(Tag & 0xFFFF); }
    unsigned int id() const { return static_cast<unsigned int>(Tag >> 28 & 7); }
    uint32_t addr() const { return static_cast<uint32_t>(Tag >> 32 & 0x7FFFFFFF); }
    void Set(unsigned int qwc, eDmaTransferType id, uint32_t addr, uint32_t vif0, uint32_t vif1) {
        Tag = (qwc & 0xFFFFull) | uint64_t(id) << 28 | uint64_t(addr & 0x7FFFFFFF) << 32;
        Vif[0] = vif0;
        Vif[1] = vif1;
    }
};
static_assert(sizeof(sDmaSrcTag) == 16);

// VIF codes as words.
constexpr uint32_t kVifInterrupt = 0x80000000u;
constexpr uint32_t VifCode(eVifCommand cmd, unsigned int num = 0, unsigned int immediate = 0) {
    return uint32_t(cmd) << 24 | (num & 0xFF) << 16 | (immediate & 0xFFFF);
}
constexpr uint32_t VifUnpack(tagVifUnpackTypes format, unsigned int num, unsigned int address) {
    return (0x60u + format) << 24 | (num & 0xFF) << 16 | (address & 0xFFFF);
}

// Entry points of the strip microcode, micro addresses in bytes.
enum eVu1Entry : uint32_t {
    vuStripProgram_MainEntry = 0x000,
    vuInitMicroCode = 0x010,
    vuDoNothing = 0x020,
    vuLoadMatricies00 = 0x030,
    vuLoadMatricies01 = 0x048,
    vuLoadMatricies10 = 0x060,
    vuLoadMatricies11 = 0x078,
    vuSetTextureEnv = 0x090,
    vuLoadMultiTextureData0 = 0x0A0,
    vuLoadMultiTextureData1 = 0x0B0,
    vuLoadDynamicLightContext0 = 0x0C0,
    vuLoadDynamicLightContext1 = 0x0D0,
    vuLoadParticleLightContext0 = 0x0E0,
    vuLoadParticleLightContext1 = 0x0F0,
};
constexpr uint32_t VifMscal(uint32_t entry) {
    return VifCode(MSCAL, 0, entry / 8);
}

enum EDMA_TERMINATE {
    TERMINATE_DEFAULT = 0,
    TERMINATE_INTERUPT = 1,
    TERMINATE_FLUSHA = 2,
    TERMINATE_FLUSHA_INTERUPT = 3,
    TERMINATE_ENABLE_3_FLUSHA_INTERUPT = 4,
    NUM_TERMINATE_KINDS = 5,
};

// The mark every terminator leaves in the VIF1 MARK register.
constexpr unsigned int kSentinelMark = 0xABCD;

// Two quadwords per terminator kind, in the arena where the DMA reads them.
extern sDmaSrcTag *SentinelDmaTags;
void eDmaInit();

// A chain under construction; the transfer starts at BeginingDmaTag.
struct eDmaChain {
    sDmaSrcTag BeginingDmaTag;
    sDmaSrcTag *CurrentDmaTag;

    void Init();
    // A packet that begins with its own tag (qwc counting what follows).
    void Add(void *packet_start);
    // A sub-chain from packet_start to its last tag packet_end.
    void Add(void *packet_start, void *packet_end);
    void Terminate(EDMA_TERMINATE flag);
};

void ResetDmaStats();
void UpdateDmaStats();

struct CacheStat {
    int Calls, Hits, Total;
};
extern CacheStat LightMaterialStat, LightContextStat, LocalWorldStat, MatrixPackStat, BoneMatrixPackStat,
    PCABlendDataStat, MultiTextureDataStat;
extern CacheStat PrevLightMaterialStat, PrevLightContextStat, PrevLocalWorldStat, PrevMatrixPackStat,
    PrevBoneMatrixPackStat, PrevPCABlendDataStat, PrevMultiTextureDataStat;

enum eDmaType : uint16_t {
    EDMA_STRIP = 0,
    EDMA_SETTARGET = 1,
    EDMA_LIGHTMATERIAL = 2,
    EDMA_LIGHTCONTEXT = 3,
    EDMA_DIRECT = 4,
    EDMA_POLY3D = 5,
    EDMA_FLUSH = 6,
    EDMA_VERTEXALPHA = 7,
    EDMA_SET_MATRIX_PACK = 8,
    EDMA_SET_BONE_MATRIX_PACK = 9,
    EDMA_SET_TEXTURE_CONTEXT = 10,
    EDMA_SET_RENDER_TARGET = 11,
    EDMA_SET_LOCAL_WORLD = 12,
    EDMA_SET_LIGHT_CONTEXT = 13,
    EDMA_SET_PCA_BLEND_DATA = 14,
    EDMA_SET_MULTITEXTURE_DATA = 15,
};

// Vertex-colour animation of one draw: the frame and the solid's weights.
struct ePcaBlendData {
    int CurrFrame;
    ePcaWeights *PcaWeights;
};

struct alignas(16) eMultiTextureData {
    float xScale, yScale;
    uint32_t id, texenvOffset;
};
static_assert(sizeof(eMultiTextureData) == 16);

// One drawing command; frame memory, read by the CPU only.
struct alignas(16) eDmaData {
    eDmaData *Next;
    uint16_t Type;
    uint16_t Parameter;
    uint16_t QWordSize;
    uint16_t pad;
    void *pData;
};

// VU1 data memory the lists fill (quadwords).
constexpr unsigned int kVuBoneMatrices = 440;
constexpr unsigned int kVuMultiTextureData = 770;
constexpr unsigned int kVuMatrixPack0 = 773, kVuMatrixPack1 = 800;
constexpr unsigned int kVuLocalWorld0 = 831, kVuLocalWorld1 = 835;
constexpr unsigned int kVuLightMaterial = 849;
constexpr unsigned int kVuLightContext0 = 883, kVuLightContext1 = 897;
constexpr unsigned int kVuPcaMeans = 911, kVuPcaWeights = 914;

// The commands of one texture and render target, with the values last set
// on it so that a set of the same value adds nothing.
struct alignas(16) eDmaDataList {
    eDmaData *Head;
    eDmaData **TailPtr;
    eLightMaterial *LightMaterial;
    eLightContext *LightContext;
    bMatrix4 *LocalWorldMatrix;
    eRenderTargetMatrixPack *MatrixPack;
    bMatrix4 *BoneMatrixPack;
    ePcaBlendData *PCABlendData;
    eMultiTextureData *MultiTextureData;

    void Init();
    // A node from frame memory at the tail (or head); null when frame
    // memory is exhausted.
    eDmaData *AddData(unsigned short type, void *data, unsigned short qwsize, unsigned short parameter);
    eDmaData *AddDataHead(unsigned short type, void *data, unsigned short qwsize, unsigned short parameter);

    // Inline: a set of the value already there, the usual case, is one
    // comparison.
    void SetLocalWorldMatrix(bMatrix4 *matrix) {
        bMatrix4 *before = LocalWorldMatrix;
        SetLast(LocalWorldMatrix, matrix, EDMA_SET_LOCAL_WORLD, 4, kVuLocalWorld0);
        // The microcode lights strips only after a light context loaded
        // since their matrices: a lit model's context goes again after them.
        if (LocalWorldMatrix != before)
            LightContext = nullptr;
    }
    void SetLightMaterial(eLightMaterial *light_material) {
        SetLast(LightMaterial, light_material, EDMA_LIGHTMATERIAL, 8, kVuLightMaterial);
    }
    void SetLightContext(eLightContext *light_context) {
        SetLast(LightContext, light_context, EDMA_LIGHTCONTEXT, 0, 0);
    }
    void SetMatrixPack(eRenderTargetMatrixPack *matrix_pack) {
        SetLast(MatrixPack, matrix_pack, EDMA_SET_MATRIX_PACK, 0, 0, true);
    }
    void SetBoneMatrixPack(bMatrix4 *bone_matrix_pack) {
        SetLast(BoneMatrixPack, bone_matrix_pack, EDMA_SET_BONE_MATRIX_PACK, 0, 0);
    }
    void SetPCABlendData(ePcaBlendData *pca_blend_data) {
        SetLast(PCABlendData, pca_blend_data, EDMA_SET_PCA_BLEND_DATA, 0, 0);
    }
    void SetMultiTextureData(eMultiTextureData *multitexture_data) {
        SetLast(MultiTextureData, multitexture_data, EDMA_SET_MULTITEXTURE_DATA, 0, 0);
    }

private:
    // The value last set is kept only when its node made it into the list, so
    // that a later set of it after frame memory ran out is not lost.
    template <class T>
    void SetLast(T *&last, T *value, eDmaType type, unsigned short qwsize, unsigned short parameter,
                 bool at_head = false) {
        if (value == last)
            return;
        eDmaData *node =
            at_head ? AddDataHead(type, value, qwsize, parameter) : AddData(type, value, qwsize, parameter);
        if (node)
            last = value;
    }
};

// What VU1 holds during one pass over data lists; zeroed at its start.
struct DMAState {
    bMatrix4 *LocalWorldMatrix0, *LocalWorldMatrix1;
    eLightMaterial *LightMaterial0, *LightMaterial1;
    eLightContext *LightContext;
    eRenderTarget *RenderTarget;
    unsigned int RenderTargetParameter;
    unsigned int ToggleLocalWorld;
    eRenderTargetMatrixPack *MatrixPack0, *MatrixPack1;
    unsigned int MatrixPackSlot;
    unsigned int ToggleMatrixPack;
    unsigned int ToggleMultiTextureData;
    unsigned int ToggleLightContext;
};

// Translates the list into one sub-chain in frame memory linked to the chain.
void AttachDmaDataListMain(eDmaChain *dma_chain, eDmaDataList *dma_data_list, DMAState *dma_state);
