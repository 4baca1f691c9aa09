#pragma once
// Channels that describe an animation rather than move bones: a raw state
// channel holds a step-wise record of flags and small numbers decoded into
// a caller's state buffer, and can search for the first key whose state
// passes a test; a phase channel holds the locomotion phase of a cyclic
// animation as an angle sampled at a fixed rate.
//
// A state record is checked when bound: every field is read inside its key
// and written inside the 80-byte state.

#include <cstddef>
#include <cstdint>

#include "QivGL4Anim/FnAnim.hpp"

namespace QivGL4Anim {

// Bank data: the field descriptors follow at byte 10, the keys at the next
// multiple of 4 after them.
struct RawStateChan {
    AnimMemoryMap mHeader;
    uint16_t mNumFrames;
    uint16_t mNumKeys;
    uint8_t mNumFields;
    uint8_t mKeySize;
    uint16_t mDecodeData[]; // a descriptor per field

    const uint16_t *GetDecodeData() const { return mDecodeData; }
    const uint8_t *GetKey(int k) const {
        const uintptr_t keys = reinterpret_cast<uintptr_t>(GetDecodeData() + mNumFields);
        return reinterpret_cast<const uint8_t *>((keys + 3) & ~uintptr_t(3)) +
               static_cast<size_t>(k) * mKeySize;
    }
    float GetStartTime(int k) const;
    void Decode(const uint8_t *keyData, State *state) const;
};
static_assert(sizeof(RawStateChan) == 10 && offsetof(RawStateChan, mDecodeData) == 10);

// Bank data: the cycles and then the samples follow at byte 10.
struct PhaseChan {
    AnimMemoryMap mHeader;
    uint16_t mNumFrames;
    uint16_t mStartTime;
    uint8_t mFlag;
    uint8_t mNumCycles;
    uint8_t mCycles[2]; // at least two reserved

    // The cycles may run past the two declared: step over them from the
    // record's bytes, not by indexing the array.
    const uint8_t *GetSamples() const {
        return reinterpret_cast<const uint8_t *>(this) + offsetof(PhaseChan, mCycles) +
               (mNumCycles > 2 ? mNumCycles : 2);
    }
};
static_assert(sizeof(PhaseChan) == 12);

class FnRawStateChan : public FnAnimMemoryMap {
public:
    void SetAnimMemoryMap(AnimMemoryMap *map) override;
    void Eval(float previousTime, float time, float *values) override;
    bool GetLength(float &length) const override;
    bool EvalState(float time, State *state) override;
    bool FindTime(const StateTest &test, float startTime, float &time) override;

    int mKeyIdx = 0;

private:
    const RawStateChan *Record() const { return reinterpret_cast<const RawStateChan *>(mpAnim); }
    // Bytes of the state the fields write; a raw evaluation into a pose
    // writes only when one pose of the skeleton holds them.
    int mStateBytes = 0;
};

class FnPhaseChan : public FnAnimMemoryMap {
public:
    void SetAnimMemoryMap(AnimMemoryMap *map) override;
    bool GetLength(float &length) const override;
    PhaseChan *GetPhaseChan() override;
    void Eval(float previousTime, float time, float *angle) override;

    uint16_t mIdx = 0;
    uint16_t mCurrentFrame = 0;
    bool mRight = false;
    uint8_t mSampleRate = 1;

private:
    const PhaseChan *Record() const { return reinterpret_cast<const PhaseChan *>(mpAnim); }
    int mNumSamples = 0;
};

} // namespace QivGL4Anim
