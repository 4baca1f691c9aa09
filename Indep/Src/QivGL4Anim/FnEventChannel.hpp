#pragma once
// Event channels: timed events that fire when playback passes their time.
// A raw event channel holds plain event records; a sound-event channel
// holds events of the sound interface registry whose parameters are
// bit-packed and described by the bank's sound-event dictionary. The
// evaluator remembers where playback stood, and each event that was passed
// since the last question calls the handler of its identifier in the
// caller's table (of kNumEventHandlers entries; a null one listens to
// nothing).

#include <cstddef>
#include <cstdint>

#include "QivGL4Anim/FnAnim.hpp"

namespace QivGL4Anim {

// Entries of the handler table EvalEvent is given; event ids past it are
// refused when a record is bound.
constexpr int kNumEventHandlers = 256;

// Bank data: the events follow at byte 8.
struct RawEventChannel {
    AnimMemoryMap mHeader;
    int32_t mNumEvents;

    const Event *GetEvents() const {
        return reinterpret_cast<const Event *>(reinterpret_cast<const uint8_t *>(this) + 8);
    }
    void Eval(float previousTime, float time, int &index, float &lastTime, EventHandler **handlers,
              void *userData) const;
};
static_assert(sizeof(RawEventChannel) == 8);

struct RuriMetaData {
    int32_t mEventId;
    uint16_t mNumParams;
    uint16_t mInterfaceCRC;
    int32_t mParamIdx;
};
static_assert(sizeof(RuriMetaData) == 12);

// Bank data: the meta-data follow at byte 12.
struct RuriDictionary {
    int32_t mNumRuri;
    bPtr32<int32_t> mParamStartValue;
    bPtr32<uint8_t> mParamNumBits;
    RuriMetaData mMetaData[]; // mNumRuri of them

    const RuriMetaData *GetMetaData() const { return mMetaData; }
};
static_assert(sizeof(RuriDictionary) == 12 && offsetof(RuriDictionary, mMetaData) == 12);

struct RuriEvent {
    uint16_t mGlobalIndex;
    uint16_t mLocalIndex;
    float triggerTime;
};
static_assert(sizeof(RuriEvent) == 8);

// Bank data: the events follow at byte 20.
struct RuriEventChannel {
    AnimMemoryMap mHeader;
    int32_t mNumEvents;
    bPtr32<RuriDictionary> mRuriDict;
    bPtr32<uint16_t> mRuriDataIndex;
    bPtr32<uint8_t> mRuriData;

    const RuriEvent *GetEvents() const {
        return reinterpret_cast<const RuriEvent *>(reinterpret_cast<const uint8_t *>(this) + 20);
    }
    void Eval(float previousTime, float time, int &index, float &lastTime, EventHandler **handlers,
              void *userData) const;
    void HandleEvents(int event, float time, EventHandler **handlers, void *userData) const;
};
static_assert(sizeof(RuriEventChannel) == 20);

// What a sound event's handler is given as its user data.
struct RuriEventParameters {
    static constexpr int kMaxParams = 256;
    void *mUserData;
    uint16_t mInterfaceCRC;
    int mNumParams;
    int32_t *mParams;
    int32_t mValues[kMaxParams];
};

class FnRawEventChannel : public FnAnimMemoryMap {
public:
    void SetAnimMemoryMap(AnimMemoryMap *map) override;
    bool EvalEvent(float previousTime, float time, EventHandler **handlers, void *userData) override;
    // Raw values hold no handler table (a compound passes a pose): nothing.
    void Eval(float previousTime, float time, float *values) override;

    int mCurrentIdx = 0;
    float mCurrentTime = 0.0f;
};

class FnRuriEventChannel : public FnAnimMemoryMap {
public:
    void SetAnimMemoryMap(AnimMemoryMap *map) override;
    bool EvalEvent(float previousTime, float time, EventHandler **handlers, void *userData) override;
    void Eval(float previousTime, float time, float *values) override;

    int mCurrentIdx = 0;
    float mCurrentTime = 0.0f;
};

} // namespace QivGL4Anim
