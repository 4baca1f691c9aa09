#pragma once
// What every part of the animation library shares: the animation types, the
// header at the start of every animation and channel, attribute blocks, the
// bone mask and the argument types of the evaluators' questions. Records
// marked as bank data are read in place in a linked bank image; their
// pointers are arena offsets.

#include <cstddef>
#include <cstdint>

#include "Nokra/bPtr32.hpp"

namespace QivGL4Anim {

struct AnimTypeId {
    enum Type : int {
#define ANIM_TYPE(name, value, evaluator) name = value,
#include "QivGL4Anim/AnimTypes.inc"
#undef ANIM_TYPE
    };
    uint16_t mId;
};
static_assert(sizeof(AnimTypeId) == 2);

// Bank data: at the start of every animation and of every channel.
struct AnimMemoryMap {
    uint16_t mAnimTypeId;
    uint16_t mTargetCheckSum;
};
static_assert(sizeof(AnimMemoryMap) == 4);

typedef uint16_t AttributeId;
enum ID : AttributeId {
    ID_INVALID = 0,
    ID_FPS = 1,
    ID_MAX = 2,
    ID_USERBASE = 128,
};

// Bank data.
struct Attribute {
    AttributeId mId;
    uint16_t mSize;
    uint32_t mData; // the value itself, or the address of a larger one
};
static_assert(sizeof(Attribute) == 8);

// Bank data: the count, then the entries sorted by identifier.
struct AttributeBlock {
    int32_t mNumAttributes;

    const Attribute *GetAttributes() const {
        return reinterpret_cast<const Attribute *>(reinterpret_cast<const uint8_t *>(this) + 4);
    }
    int GetNumAttributes() const { return mNumAttributes; }
    const Attribute *FindAttribute(AttributeId id) const;
    bool GetAttribute(AttributeId id, void *&data) const;
    int GetAttributeByteSize(AttributeId id) const;
    bool GetAttribute(AttributeId id, float &value) const;
    bool GetAttribute(AttributeId id, uint16_t &value) const;
    bool GetAttribute(AttributeId id, int16_t &value) const;
    bool GetAttribute(AttributeId id, int &value) const;
    bool GetAttribute(AttributeId id, unsigned int &value) const;
    bool GetAttribute(AttributeId id, char &value) const;
    bool GetAttribute(AttributeId id, unsigned char &value) const;
};
static_assert(sizeof(AttributeBlock) == 4);

// Bank data.
struct AttributeMetaData {
    bPtr32<const char> mName;
    uint16_t mPad;
    uint16_t mType;
    uint16_t mSize;
    AttributeId mId;
};
static_assert(sizeof(AttributeMetaData) == 12);

// Bank data: the user attributes' descriptions follow the count.
struct AttributeDictionary {
    int32_t mNumUserAttributes;

    const AttributeMetaData *GetMetaData() const {
        return reinterpret_cast<const AttributeMetaData *>(reinterpret_cast<const uint8_t *>(this) + 4);
    }
    // ID_INVALID and ID_FPS; the name is given at the library's start-up.
    static AttributeMetaData mReservedAttributeMetaData[2];
};
static_assert(sizeof(AttributeDictionary) == 4);

// One bit per bone: bit b is bit b % 32 of word b / 32.
struct BoneMask {
    static constexpr int kNumBones = 256;
    uint32_t mBits[kNumBones / 32];

    void SetAll() {
        for (uint32_t &w : mBits)
            w = 0xFFFFFFFFu;
    }
    void ClearAll() {
        for (uint32_t &w : mBits)
            w = 0;
    }
    void SetBone(int bone) { mBits[(bone >> 5) & 7] |= 1u << (bone & 31); }
    void ClearBone(int bone) { mBits[(bone >> 5) & 7] &= ~(1u << (bone & 31)); }
    bool GetBone(int bone) const { return (mBits[(bone >> 5) & 7] >> (bone & 31)) & 1u; }
    BoneMask operator|(const BoneMask &o) const {
        BoneMask r;
        for (int i = 0; i < 8; ++i)
            r.mBits[i] = mBits[i] | o.mBits[i];
        return r;
    }
    BoneMask operator&(const BoneMask &o) const {
        BoneMask r;
        for (int i = 0; i < 8; ++i)
            r.mBits[i] = mBits[i] & o.mBits[i];
        return r;
    }
    BoneMask operator~() const {
        BoneMask r;
        for (int i = 0; i < 8; ++i)
            r.mBits[i] = ~mBits[i];
        return r;
    }
};
static_assert(sizeof(BoneMask) == 32);

struct PhaseValue {
    float mAngle;
};

struct MatchPhaseInput {
    float mAngle;
    float mDAngle;
    float mSearchLength;
};

// The buffer state channels decode into.
struct State {
    static constexpr int kSize = 80;
    uint8_t mBuffer[kSize];
};

class StateTest {
public:
    virtual ~StateTest() {}
    virtual bool Pass(const State *state) const = 0;
};

// Bank data: a raw event.
struct Event {
    int32_t eventId;
    float triggerTime;
    float duration;
    float parameter;
};
static_assert(sizeof(Event) == 16);

class EventHandler {
public:
    virtual ~EventHandler() {}
    virtual void HandleEvent(float time, const Event &event, void *userData) = 0;
    EventHandler *mpSuccessor = nullptr;
};

struct PhaseChan;
struct PosePaletteBank;

// Statistics records; this program keeps none.
struct AnimStat {
    int mNumEvals;
    int mNumDeltaSums;
    int mNumFrames;
    int mNumFnCreates;
    int64_t mNumCycles;
};
struct BankStat;

} // namespace QivGL4Anim
