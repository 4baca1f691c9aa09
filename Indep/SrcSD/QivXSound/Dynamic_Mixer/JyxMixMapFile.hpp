#pragma once
// The mix-map file: little-endian 32-bit words; a header, a state table and
// per mix state a header whose sections (mix controls, 3D mix controls, sub
// channels, master channels, presets, event controls) hold variable-length
// records naming their inputs by mixer identity. Preparation rewrites a few
// words in place, so an image is installed once.

#include <cstdint>

// Mixer identity fields.
namespace MixId {
constexpr uint32_t Kind(uint32_t id) {
    return id >> 29;
}
constexpr uint32_t State(uint32_t id) {
    return (id >> 16) & 0xFF;
}
constexpr uint32_t Instance(uint32_t id) {
    return (id >> 11) & 0x1F;
}
constexpr uint32_t Element(uint32_t id) {
    return id & 0xFF;
}
constexpr uint32_t WithInstance(uint32_t id, uint32_t instance) {
    return (id & ~0xF800u) | (instance & 0x1F) << 11;
}
// What identifies a connection record: no input and no curve bits.
constexpr uint32_t kDMixIOMask = 0xE0FFFFF0u;
constexpr uint32_t kSubChannelBit = 0x10000000u;
} // namespace MixId

enum eMIX_OBJ_TYPE : uint32_t {
    MIX_OBJ_TYPE_MIXCTL = 0x00000000u,
    MIX_OBJ_TYPE_MIXCH = 0x20000000u,
    MIX_OBJ_TYPE_SFX = 0x40000000u,
    MIX_OBJ_TYPE_SFXCTL = 0x60000000u,
    MIX_OBJ_TYPE_3DMIXCTL = 0x80000000u,
    MIX_OBJ_TYPE_EVT = 0xA0000000u,
    MIX_OBJ_TYPE_EVT_INP = 0xB0000000u,
    MIX_OBJ_TYPE_MIXCHID = 0xC0000000u,
    MIX_OBJ_TYPE_RESERVED = 0xE0000000u,
};

enum eDMIXENVELOPS {
    DMENV_AR = 0,
    DMENV_ASR = 1,
    DMENV_ATR = 2,
    DMENV_ADSR = 3,
    DMENV_LFO = 4,
};

constexpr uint32_t EVTID_TRIGGERED_FINISH_MASK = 0x100;
constexpr uint32_t EVTID_ALLPASS_CONTROL = 0x200;
constexpr uint32_t EVTID_RETRIGGERABLE_CONTROL = 0x400;

// Mix states a map may hold.
constexpr int kMaxMixMapStates = 25;

struct stMixMapHdr {
    int32_t MixMapID;
    int32_t NumStates;
    int32_t StateTableOffset;
    int32_t DynamicMapOffset;
};
static_assert(sizeof(stMixMapHdr) == 16);

struct stMixMapStateHdr {
    int32_t StateIndex;
    int32_t OffsetMixCtlData;
    int32_t Offset3DMixCtlData;
    int32_t OffsetSubMixData;
    int32_t OffsetMasterMixData;
    int32_t OffsetPresetData;
    int32_t OffsetEventCtlData;
    int32_t Offset_Reserved_07;
};
static_assert(sizeof(stMixMapStateHdr) == 32);

struct stMixCtlHdr {
    int32_t NumMixCtls;
    int32_t NumNewMixDataProcs;
    int32_t NumMainMixDataProcs;
    int32_t NumMainMixCtlOut;
};
static_assert(sizeof(stMixCtlHdr) == 16);

// Followed by the scale references.
struct stMixCtlParams {
    uint32_t nINPUTID;
    uint32_t nUScaleCntSwing;
};
static_assert(sizeof(stMixCtlParams) == 8);

struct st3DMixCtlHdr {
    int32_t Num3DMixCtls;
    int32_t NumMainMap3DMixCtls;
    int32_t Reserved_02;
    int32_t Reserved_03;
};
static_assert(sizeof(st3DMixCtlHdr) == 16);

struct st3DStateParams {
    uint32_t n3DSTATEINFOID;
    uint32_t nCURVEID_DOPPLER;
    uint32_t nQ0MinMax;
    uint32_t nQ1MinMax;
    uint32_t nQ2MinMax;
    uint32_t nQ3MinMax;
};
static_assert(sizeof(st3DStateParams) == 24);

// Followed by the input references.
struct stSubMixChParams {
    uint32_t MIXCHID;
    uint32_t UpperLowerSwing;
};
static_assert(sizeof(stSubMixChParams) == 8);

struct stMixChHdr {
    int32_t NumMixChannels;
    int32_t NumUniqueSFXOBJs;
    int32_t NumMainIn;
    int32_t NumSecIn;
};
static_assert(sizeof(stMixChHdr) == 16);

// Followed by the input references (3D ones first).
struct stMasterMixChParams {
    uint32_t MIXCHID;
    int32_t MixData;
    uint32_t SFXOBJID;
};
static_assert(sizeof(stMasterMixChParams) == 12);

struct stMixEventHdr {
    int32_t NumEvents;
    int32_t Reserved[3];
};
static_assert(sizeof(stMixEventHdr) == 16);

// Followed by the scale references.
struct stMixEvtParams {
    uint32_t nEVTCTLID;
    uint32_t nUScaleCntSwing;
    uint32_t nTriggerID;
    int32_t nParam_00;
    int32_t nParam_01;
    int32_t nParam_02;
};
static_assert(sizeof(stMixEvtParams) == 24);

// Record sizes, from the counts in their first words.
inline int MixCtlRecordSize(const stMixCtlParams &p) {
    return 8 + 4 * static_cast<int>((p.nUScaleCntSwing >> 16) & 0x1F);
}
inline int Num3DCameraBlocks(uint32_t nINPUTID) {
    return static_cast<int>((nINPUTID >> 24) & 0xF);
}
inline int SubChannelInputs(uint32_t mixchid) {
    return static_cast<int>((mixchid >> 16) & 0xFF);
}
inline int EventScaleCount(const stMixEvtParams &p) {
    return static_cast<int>((p.nUScaleCntSwing >> 16) & 0xF);
}

// Checks an image of `size` bytes before anything is prepared: every table,
// section and record inside the file and its section, the counts, the
// camera blocks, the preset slots and the count of output objects. False
// with the state, section, field and problem in `problem` (state -1 for the
// file's own header and table).
bool JyxMixMapCheck(const void *image, int size, char *problem, int problemSize);
