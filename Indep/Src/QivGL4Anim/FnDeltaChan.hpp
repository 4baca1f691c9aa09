#pragma once
// The delta and key channels: a DeltaCompressedData record played into the
// places of an SQT pose that the record's index list names. Each evaluator
// keeps the values of the last whole frame (or key) it reached, so playing
// forward decodes only the frames in between.
//
// A record is checked when it is bound: the record, its data (dofs and
// every frame slot), key times and index list lie inside its image, and
// every place it writes lies inside one pose of the skeleton it targets.
// A record that does not is not bound, and the factory gives no evaluator.

#include <cstdint>

#include "QivGL4Anim/DeltaCompressedData.hpp"
#include "QivGL4Anim/FnAnim.hpp"

namespace QivGL4Anim {

// Bank data: the index list follows at byte 10.
struct DeltaChan {
    AnimMemoryMap mHeader;
    bPtr32<DeltaCompressedData> mData;
    uint16_t mNumFrames;

    static constexpr unsigned int kIndexOffset = 10;
    const uint16_t *GetIndices() const {
        return reinterpret_cast<const uint16_t *>(reinterpret_cast<const uint8_t *>(this) + kIndexOffset);
    }
};
static_assert(sizeof(DeltaChan) == 12 && offsetof(DeltaChan, mNumFrames) == 8);
struct DeltaLerpChan : DeltaChan {};
struct DeltaQuatChan : DeltaChan {};

// Bank data: the index list follows at byte 14.
struct KeyDeltaChan {
    AnimMemoryMap mHeader;
    bPtr32<DeltaCompressedData> mData;
    bPtr32<uint16_t> mKeyTimes; // keys 1 to K - 1
    uint16_t mNumKeys;

    static constexpr unsigned int kIndexOffset = 14;
    const uint16_t *GetIndices() const {
        return reinterpret_cast<const uint16_t *>(reinterpret_cast<const uint8_t *>(this) + kIndexOffset);
    }
};
static_assert(sizeof(KeyDeltaChan) == 16 && offsetof(KeyDeltaChan, mNumKeys) == 12);
struct KeyLerpChan : KeyDeltaChan {};
struct KeyQuatChan : KeyDeltaChan {};

// What frame and key channels share: the cache of one frame's values and
// the list of the dofs a masked evaluation selects.
class FnDeltaChanBase : public FnAnimMemoryMap {
public:
    ~FnDeltaChanBase() override;

protected:
    // Binds a checked record; a bad one is reported and left unbound.
    void Bind(AnimMemoryMap *map);
    bool CheckRecord(const AnimMemoryMap *map) const;
    bool EnsureCache();
    bool BuildDofMask(const BoneMask *mask);
    void ForgetMask();
    // Writes the cached values of the listed entries (all without a list).
    void CopyCache(float *sqt, bool listed) const;
    const DeltaCompressedData *Data() const;
    const uint16_t *Indices() const;
    int NumEntries() const; // index-list entries

    // The frame (key channels: the key) the cache holds; -1 for none.
    union {
        int mPrevFrame = -1;
        int mPrevKey;
    };
    float *mPrevValues = nullptr;
    int mNumDofs = 0; // entries of mDofMask
    uint16_t *mDofMask = nullptr;
    const BoneMask *mBoneMask = nullptr;
    int mValuesPerIndex = 1;
    bool mKeyed = false;
    int mCacheDofs = 0; // the cache's room, in dofs
};

class FnDeltaChan : public FnDeltaChanBase {
public:
    ~FnDeltaChan() override {}
    bool GetLength(float &length) const override;
    void SetAnimMemoryMap(AnimMemoryMap *map) override;

    void EvalToPrevValues(int frame);
    void EvalToPrevValues(int frame, int numDofPerBone, int, uint16_t *);

protected:
    explicit FnDeltaChan(int valuesPerIndex) { mValuesPerIndex = valuesPerIndex; }
    const DeltaChan *Record() const { return reinterpret_cast<const DeltaChan *>(mpAnim); }
    bool EvalAll(float time, float *sqt);
    bool EvalMasked(float time, float *sqt, const BoneMask *mask);
};

class FnDeltaLerpChan : public FnDeltaChan {
public:
    FnDeltaLerpChan() : FnDeltaChan(1) {}
    ~FnDeltaLerpChan() override {}
    void Eval(float previousTime, float currentTime, float *dofs) override;
    bool EvalSQT(float currentTime, float *sqt, const BoneMask *boneMask) override;
    bool EvalVel2D(float time, float *velocity) override;
    bool EvalWeights(float time, float *weights) override;
    bool EvalSQTMask(float currentTime, float *sqt, const BoneMask *boneMask);
};

class FnDeltaQuatChan : public FnDeltaChan {
public:
    FnDeltaQuatChan() : FnDeltaChan(4) {}
    ~FnDeltaQuatChan() override {}
    void Eval(float previousTime, float currentTime, float *dofs) override;
    bool EvalSQT(float currentTime, float *sqt, const BoneMask *boneMask) override;
    bool EvalSQTMask(float currentTime, float *sqt, const BoneMask *boneMask);
};

class FnKeyDeltaChan : public FnDeltaChanBase {
public:
    ~FnKeyDeltaChan() override {}
    bool GetLength(float &length) const override;
    void SetAnimMemoryMap(AnimMemoryMap *map) override;

    void EvalToPrevValues(int key);
    void EvalToPrevValues(int key, int numDofPerBone, int, uint16_t *);
    int FindLowerKey(float currTime) const;

protected:
    explicit FnKeyDeltaChan(int valuesPerIndex) {
        mValuesPerIndex = valuesPerIndex;
        mKeyed = true;
        mPrevKey = -1;
    }
    const KeyDeltaChan *Record() const { return reinterpret_cast<const KeyDeltaChan *>(mpAnim); }
    bool EvalKeys(float time, float *sqt, const BoneMask *mask);
};

class FnKeyLerpChan : public FnKeyDeltaChan {
public:
    FnKeyLerpChan() : FnKeyDeltaChan(1) {}
    ~FnKeyLerpChan() override {}
    void Eval(float previousTime, float currentTime, float *dofs) override;
    bool EvalSQT(float currentTime, float *sqt, const BoneMask *boneMask) override;
    bool EvalSQTMask(float currentTime, float *sqt, const BoneMask *boneMask);
};

class FnKeyQuatChan : public FnKeyDeltaChan {
public:
    FnKeyQuatChan() : FnKeyDeltaChan(4) {}
    ~FnKeyQuatChan() override {}
    void Eval(float previousTime, float currentTime, float *dofs) override;
    bool EvalSQT(float currentTime, float *sqt, const BoneMask *boneMask) override;
    bool EvalSQTMask(float currentTime, float *sqt, const BoneMask *boneMask);
};

} // namespace QivGL4Anim
