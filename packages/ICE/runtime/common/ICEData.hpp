#pragma once
// Camera takes as the camera chunk stores them, and the run-time views of
// their channels and groups.

#include "ICE/runtime/common/ICEList.hpp"
#include "Nokra/bList32.hpp"

#include <cstdint>

enum ICEChannels {
#define ICE_CHANNEL(id, name, text) name = id,
#include "ICE/runtime/common/ICEChannelTable.inc"
#undef ICE_CHANNEL
    eICE_NUM_CHANNELS = 18,
};

extern const char *const ICEChannelNames[eICE_NUM_CHANNELS];

// The camera chunk's own chunk headers.
struct ICEChunk {
    uint32_t ID;
    uint32_t Size; // bytes after the header
};
static_assert(sizeof(ICEChunk) == 8);

struct ICEElementCount {
    uint16_t nIntervals;
    uint16_t nKeys;
};

struct ICEGroup;

// One take: a 92-byte header, key indices, boundaries, then the bit-packed
// element data.
struct ICETakeData : bTNode32<ICETakeData> {
    bPtr32<ICEGroup> Group;
    float Length;
    uint32_t Allocated;
    ICEElementCount ElementCounts[eICE_NUM_CHANNELS];

    bool IsAssembly() const { return ElementCounts[eICE_CHANNEL_ASSEMBLY].nIntervals != 0; }
};
static_assert(sizeof(ICETakeData) == 92);

constexpr uint32_t kICETakeHeaderSize = sizeof(ICETakeData);
// Room of a full-size take buffer: header, key indices and boundaries for
// 199 intervals and 200 keys in every channel.
constexpr int kICEFullTakeIntervals = 199;
constexpr int kICEFullTakeKeys = 200;
constexpr uint32_t kICEFullTakeBase =
    kICETakeHeaderSize + eICE_NUM_CHANNELS * ((kICEFullTakeIntervals - 2) + (kICEFullTakeIntervals - 1)) * 2;
static_assert(kICEFullTakeBase == 14312);

// Bytes of a stored take, from its counts; 0 when the counts need more
// element data than a take can address.
uint32_t ICETakeDataSize(const ICETakeData *take);

// A 16-bit fraction of [0, 1].
struct ICEParameter {
    uint16_t Value;

    static uint16_t Pack(float v);
    float Get() const { return static_cast<float>(Value) / 65535.0f; }
};

union ICEValue {
    int32_t SignedInt;
    uint32_t UnsignedInt;
    int32_t Bool;
    float Float;
};
static_assert(sizeof(ICEValue) == 4);

struct ICEChannel {
    static constexpr uint16_t kNone = 0xFFFF;

    uint16_t nKeys;
    uint16_t nIntervals;
    uint16_t nCurrentInterval;
    const uint16_t *pKeyIndices;
    const ICEParameter *pParameters;

    void Init();
    int GetKeyIndex(int i) const;
    uint16_t GetPackedParameter(int i) const;
    float GetIntervalParameter(int i) const;
    float GetIntervalStart(int i) const { return GetIntervalParameter(i); }
    float GetIntervalSize(int i) const;
    void GetIntervalBracket(int i, float *start, float *end) const;
    // dir 1: towards the next interval, 0: towards the previous.
    bool IsHardCut(int i, int dir) const;
    // Finds the interval of t; true when it changed.
    bool SetParameter(float t, float *start, float *end);
};

// The takes of one camera group: plain takes and assemblies in load order.
struct ICEGroup : ICETNode<ICEGroup> {
    uint32_t Handle = 0;
    int Context = 0;
    int NumTakes = 0;
    bTList32<ICETakeData> TakeList;
    int NumAssemblyTakes = 0;
    bTList32<ICETakeData> AssemblyList;

    ICEGroup() {
        TakeList.InitList();
        AssemblyList.InitList();
    }
    ~ICEGroup();

    ICETakeData *GetTake(int i) const;
    ICETakeData *GetAssembly(int i) const;
    int GetTakeNumber(const ICETakeData *take) const;
    void AddTake(ICETakeData *take);
    void AddAssembly(ICETakeData *take);
    void FlushTakes();
    void FlushAssemblyTakes();

    void *operator new(std::size_t size) noexcept;
    void operator delete(void *p, std::size_t size);
};
