/*
 * Plays compressed delta records, stored either per frame or per key, into a pose. Binding
 * validates the record and makes sure of a cache with one float per dof. An evaluation first moves
 * that cache from the frame or key it last held to the wanted one, then copies it out or blends
 * towards the next. The cache is meaningful only together with its position and the mask it was
 * decoded under, so a change of record or mask sets the position back to -1. Masked calls also
 * build a list of the entries to decode, which lasts as long as the mask stays the same.
 */
#include "QivGL4Anim/FnDeltaChan.hpp"

#include "Nokra/bFloatToInt.hpp"
#include "QivGL4Anim/AnimImage.hpp"
#include "QivGL4Anim/MemoryPoolManager.hpp"
#include "QivGL4Anim/Skeleton.hpp"
#include "UMath/UMath.hpp"

namespace QivGL4Anim {

// ---- what both channel kinds share ----

FnDeltaChanBase::~FnDeltaChanBase() {
    MemoryPoolManager::DeleteBlock(mPrevValues);
    MemoryPoolManager::DeleteBlock(mDofMask);
}

// The two record kinds are different structs, so mKeyed must match the bound record: the cast
// itself checks nothing.
const DeltaCompressedData *FnDeltaChanBase::Data() const {
    if (!mpAnim)
        return nullptr;
    return mKeyed ? reinterpret_cast<const KeyDeltaChan *>(mpAnim)->mData.get()
                  : reinterpret_cast<const DeltaChan *>(mpAnim)->mData.get();
}

// Unlike Data, this does not test for an unbound channel; callers make sure of mpAnim or of a
// non-zero entry count first.
const uint16_t *FnDeltaChanBase::Indices() const {
    return mKeyed ? reinterpret_cast<const KeyDeltaChan *>(mpAnim)->GetIndices()
                  : reinterpret_cast<const DeltaChan *>(mpAnim)->GetIndices();
}

int FnDeltaChanBase::NumEntries() const {
    const DeltaCompressedData *data = Data();
    // An entry is one place in the pose with mValuesPerIndex consecutive floats: 12 dofs at 4
    // values each make 3 entries.
    return data ? data->mNumDofs / mValuesPerIndex : 0;
}

// The checks build on each other: each one proves the bounds of what the next reads. The
// evaluation code repeats none of them, so a new field read there needs its check here.
bool FnDeltaChanBase::CheckRecord(const AnimMemoryMap *map) const {
    const ImageSpan image = ImageSpan::Of(map);
    const unsigned int fixed = mKeyed ? KeyDeltaChan::kIndexOffset : DeltaChan::kIndexOffset;
    if (!image.Holds(map, fixed, 4)) {
        ReportBadRecord(map, "it lies outside its bank");
        return false;
    }
    const bPtr32<DeltaCompressedData> &field = mKeyed ? reinterpret_cast<const KeyDeltaChan *>(map)->mData
                                                      : reinterpret_cast<const DeltaChan *>(map)->mData;
    const DeltaCompressedData *data = RecordIn(image, field);
    if (!data || !image.HoldsArray(data->GetDofInfo(), data->mNumDofs)) {
        ReportBadRecord(map, "its delta data lies outside its bank");
        return false;
    }
    unsigned int slots;
    if (mKeyed) {
        const KeyDeltaChan *r = reinterpret_cast<const KeyDeltaChan *>(map);
        // Key 0 lies at time 0 and has no stored time, so 5 keys come with 4 times. At least 2
        // keys are needed because FindLowerKey reads the first stored time unconditionally.
        if (r->mNumKeys < 2) {
            ReportBadRecord(map, "it has %u keys", r->mNumKeys);
            return false;
        }
        slots = r->mNumKeys - 1u;
        const uint16_t *times = r->mKeyTimes.get();
        if (!image.HoldsArray(times, slots)) {
            ReportBadRecord(map, "its key times lie outside its bank");
            return false;
        }
        // FindLowerKey steps through neighbouring times and depends on this order. Equal
        // neighbours are accepted, and the search settles on the last of them.
        for (unsigned int k = 1; k < slots; ++k)
            if (times[k] < times[k - 1]) {
                ReportBadRecord(map, "its key times do not ascend");
                return false;
            }
    } else {
        const DeltaChan *r = reinterpret_cast<const DeltaChan *>(map);
        if (r->mNumFrames < 1) {
            ReportBadRecord(map, "it has no frames");
            return false;
        }
        // N frames take N - 1 slots, so a single frame needs none.
        slots = r->mNumFrames - 1u;
    }
    if (!image.Holds(data, data->GetSize(slots), 4)) {
        ReportBadRecord(map, "its %u frame slots run past its bank", slots);
        return false;
    }
    const unsigned int entries = data->mNumDofs / static_cast<unsigned int>(mValuesPerIndex);
    const uint16_t *indices =
        reinterpret_cast<const uint16_t *>(reinterpret_cast<const uint8_t *>(map) + fixed);
    if (!image.HoldsArray(indices, entries)) {
        ReportBadRecord(map, "its index list runs past its bank");
        return false;
    }
    const int pose = TargetPoseSize(map);
    // A missing skeleton matters only when there is something to write; a record without entries
    // passes.
    if (pose < 0 && entries > 0) {
        ReportBadRecord(map, "no loaded skeleton has its check-sum 0x%04X", map->mTargetCheckSum);
        return false;
    }
    // The whole entry must fit, not just its first float: with 4 values and a 12-float pose, place
    // 8 passes (8 + 4 = 12) and place 9 is refused.
    for (unsigned int i = 0; i < entries; ++i)
        if (indices[i] + mValuesPerIndex > pose) {
            ReportBadRecord(map, "entry %u writes float %u of a %d-float pose", i,
                            indices[i] + mValuesPerIndex - 1u, pose);
            return false;
        }
    const unsigned int dofs = data->mNumDofs;
    // The cache takes 4 bytes per dof in one block, so a record that could never get its block is
    // turned down before Bind asks for it.
    if (dofs * 4u > MemoryPoolManager::kLargestBlock) {
        ReportBadRecord(map, "its %u dofs need a larger cache than the evaluator pool gives", dofs);
        return false;
    }
    return true;
}

void FnDeltaChanBase::Bind(AnimMemoryMap *map) {
    if (mKeyed)
        mPrevKey = -1;
    else
        mPrevFrame = -1;
    // Position and mask list are dropped before the record is checked, so nothing decoded from the
    // old record survives, whether the new one is accepted or not.
    ForgetMask();
    if (!map || !CheckRecord(map)) {
        mpAnim = nullptr;
        return;
    }
    const DeltaCompressedData *data = mKeyed ? reinterpret_cast<const KeyDeltaChan *>(map)->mData.get()
                                             : reinterpret_cast<const DeltaChan *>(map)->mData.get();
    const int dofs = data->mNumDofs;
    // A cache with room for the record is kept; a larger record takes a new one.
    if (dofs > mCacheDofs || !mPrevValues) {
        // The old block goes back before the larger one is requested, and its contents need no
        // copying because the position is already -1. Zeroing the capacity keeps it truthful if
        // the request fails. A cache for 40 dofs is kept for a record of 24.
        MemoryPoolManager::DeleteBlock(mPrevValues);
        mPrevValues = nullptr;
        mCacheDofs = 0;
        if (dofs > 0) {
            mPrevValues =
                static_cast<float *>(MemoryPoolManager::NewBlock(static_cast<unsigned int>(dofs) * 4u));
            if (!mPrevValues) {
                mpAnim = nullptr;
                return;
            }
            mCacheDofs = dofs;
        }
    }
    // Set last, so a bound channel with dofs always has its cache.
    mpAnim = map;
}

void FnDeltaChanBase::ForgetMask() {
    MemoryPoolManager::DeleteBlock(mDofMask);
    mDofMask = nullptr;
    mNumDofs = 0;
    mBoneMask = nullptr;
}

// The entries whose bone (place / 12) is set in the mask, in list order.
bool FnDeltaChanBase::BuildDofMask(const BoneMask *mask) {
    const int entries = NumEntries();
    // An existing list is taken as right, because callers drop it when they are given another
    // mask. Masks are told apart by address, so a mask whose bits change in place keeps its old
    // list.
    if (mDofMask || entries == 0)
        return true;
    // Sized for the case where the mask lets every entry through. If the pool gives nothing, the
    // pointer stays null and the next call tries again.
    mDofMask = static_cast<uint16_t *>(MemoryPoolManager::NewBlock(static_cast<unsigned int>(entries) * 2u));
    if (!mDofMask)
        return false;
    const uint16_t *indices = Indices();
    mNumDofs = 0;
    // The list holds entry numbers, not places, since both the cache and the index list are
    // addressed by entry. Place 30 belongs to bone 30 / 12 = 2.
    for (int i = 0; i < entries; ++i)
        if (mask->GetBone(indices[i] / kSQTFloatsPerBone))
            mDofMask[mNumDofs++] = static_cast<uint16_t>(i);
    return true;
}

void FnDeltaChanBase::CopyCache(float *sqt, bool listed) const {
    const uint16_t *indices = Indices();
    const int count = listed ? mNumDofs : NumEntries();
    for (int n = 0; n < count; ++n) {
        const int i = listed ? mDofMask[n] : n;
        // With 4 values per entry, entry 2 copies cache floats 8 to 11 to the four floats starting
        // at its place. Floats of the pose that no copied entry names keep what they had.
        for (int k = 0; k < mValuesPerIndex; ++k)
            sqt[indices[i] + k] = mPrevValues[i * mValuesPerIndex + k];
    }
}

// ---- frame channels ----

bool FnDeltaChan::GetLength(float &length) const {
    if (!mpAnim)
        return false;
    length = static_cast<float>(Record()->mNumFrames);
    return true;
}

void FnDeltaChan::SetAnimMemoryMap(AnimMemoryMap *map) {
    Bind(map);
}

void FnDeltaChan::EvalToPrevValues(int frame) {
    const int last = Record()->mNumFrames - 1;
    const int clamped = frame > last ? last : (frame < 0 ? 0 : frame);
    const DeltaCompressedData *data = Data();
    // The cache is both the starting point and the target: the decoder goes from mPrevFrame to the
    // clamped frame in place. mPrevFrame must therefore change together with the cache, and with
    // the clamped value rather than the requested one.
    data->DecompressValues(0, data->mNumDofs, mPrevFrame, clamped, mPrevValues, mPrevValues);
    mPrevFrame = clamped;
}

// Only the listed entries are decoded. The list comes from the members and the last two parameters
// are ignored, so BuildDofMask has to succeed first.
void FnDeltaChan::EvalToPrevValues(int frame, int numDofPerBone, int, uint16_t *) {
    const int last = Record()->mNumFrames - 1;
    const int clamped = frame > last ? last : (frame < 0 ? 0 : frame);
    Data()->DecompressValues(numDofPerBone, mPrevFrame, clamped, mPrevValues, mPrevValues, mNumDofs,
                             mDofMask);
    mPrevFrame = clamped;
}

bool FnDeltaChan::EvalAll(float time, float *sqt) {
    if (!mpAnim)
        return false;
    // After masked calls the cache is up to date only for the listed entries, so a full evaluation
    // must decode from the start.
    if (mBoneMask) {
        ForgetMask();
        mPrevFrame = -1;
    }
    const DeltaCompressedData *data = Data();
    const int f = bFloatToInt(time);
    EvalToPrevValues(f);
    // Whole frames, the last frame on, and times before the first are held.
    if (time == static_cast<float>(f) || f >= Record()->mNumFrames - 1 || f < 0) {
        CopyCache(sqt, false);
        return true;
    }
    // At time 6.25 the cache holds frame 6 and the result lies a quarter of the way to frame 7,
    // written straight to its places in sqt. The test above has ruled out the last frame, so f + 1
    // exists.
    data->DecompressValuesIndexed(0, data->mNumDofs, f, f + 1, mPrevValues, sqt, mValuesPerIndex, Indices(),
                                  time - static_cast<float>(f));
    return true;
}

bool FnDeltaChan::EvalMasked(float time, float *sqt, const BoneMask *mask) {
    if (!mpAnim)
        return false;
    // Entries that the old mask left out were not kept up to date in the cache, so a new mask
    // restarts the decoding as well as the list.
    if (mask != mBoneMask) {
        ForgetMask();
        mBoneMask = mask;
        mPrevFrame = -1;
    }
    if (!BuildDofMask(mask))
        return false;
    const int f = bFloatToInt(time);
    EvalToPrevValues(f, mValuesPerIndex, 0, mDofMask);
    if (time == static_cast<float>(f) || f >= Record()->mNumFrames - 1 || f < 0) {
        CopyCache(sqt, true);
        return true;
    }
    Data()->DecompressValuesIndexed(f, f + 1, mPrevValues, sqt, mValuesPerIndex, Indices(),
                                    time - static_cast<float>(f), mNumDofs, mDofMask);
    return true;
}

void FnDeltaLerpChan::Eval(float previousTime, float time, float *dofs) {
    (void)previousTime;
    EvalAll(time, dofs);
}

bool FnDeltaLerpChan::EvalSQT(float time, float *sqt, const BoneMask *mask) {
    return mask ? EvalSQTMask(time, sqt, mask) : EvalAll(time, sqt);
}

bool FnDeltaLerpChan::EvalSQTMask(float time, float *sqt, const BoneMask *mask) {
    return EvalMasked(time, sqt, mask);
}

bool FnDeltaLerpChan::EvalVel2D(float time, float *velocity) {
    // A velocity is two floats (x, z): a record writing past them answers none.
    if (!mpAnim)
        return false;
    const uint16_t *places = Indices();
    // The places are checked before anything is evaluated, so a refused record leaves velocity
    // untouched.
    for (int i = 0, n = NumEntries(); i < n; ++i)
        if (places[i] >= kVelocityFloats)
            return false;
    return EvalAll(time, velocity);
}

bool FnDeltaLerpChan::EvalWeights(float time, float *weights) {
    return EvalAll(time, weights);
}

void FnDeltaQuatChan::Eval(float previousTime, float time, float *dofs) {
    (void)previousTime;
    EvalAll(time, dofs);
}

bool FnDeltaQuatChan::EvalSQT(float time, float *sqt, const BoneMask *mask) {
    return mask ? EvalSQTMask(time, sqt, mask) : EvalAll(time, sqt);
}

bool FnDeltaQuatChan::EvalSQTMask(float time, float *sqt, const BoneMask *mask) {
    return EvalMasked(time, sqt, mask);
}

// ---- key channels ----

bool FnKeyDeltaChan::GetLength(float &length) const {
    if (!mpAnim)
        return false;
    const KeyDeltaChan *r = Record();
    // The last key's time is entry mNumKeys - 2, and one is added to turn a frame number into a
    // count: a last key at 29 gives a length of 30.
    length = static_cast<float>(r->mKeyTimes.get()[r->mNumKeys - 2] + 1);
    return true;
}

void FnKeyDeltaChan::SetAnimMemoryMap(AnimMemoryMap *map) {
    Bind(map);
}

// No clamping is needed here, since FindLowerKey returns only keys from 0 to the last.
void FnKeyDeltaChan::EvalToPrevValues(int key) {
    const DeltaCompressedData *data = Data();
    data->DecompressValues(0, data->mNumDofs, mPrevKey, key, mPrevValues, mPrevValues);
    mPrevKey = key;
}

void FnKeyDeltaChan::EvalToPrevValues(int key, int numDofPerBone, int, uint16_t *) {
    Data()->DecompressValues(numDofPerBone, mPrevKey, key, mPrevValues, mPrevValues, mNumDofs, mDofMask);
    mPrevKey = key;
}

// Finds the last key at or before the time, where key k above 0 lies at times[k - 1]. With times
// 4, 9 and 15, time 3 gives key 0, time 10 gives key 2 and time 20 gives key 3.
int FnKeyDeltaChan::FindLowerKey(float currTime) const {
    const KeyDeltaChan *r = Record();
    const uint16_t *times = r->mKeyTimes.get();
    const int K = r->mNumKeys;
    const int T = bFloatToInt(currTime);
    if (currTime < static_cast<float>(times[0]))
        return 0;
    // The search starts at the key used last, so playback in small steps looks at few times. Key 2
    // starts at index 1, which holds its own time.
    int i = mPrevKey <= 0 ? 0 : mPrevKey - 1;
    if (T < times[i]) {
        if (i == 0)
            return 1;
        // Going back from key 3 to time 5 with times 4, 9 and 15, j passes 9 and stops at 4, which
        // gives key 1.
        int j = i - 1;
        while (j > 0 && T < times[j])
            --j;
        return j + 1;
    }
    while (i < K - 2 && T >= times[i + 1])
        ++i;
    return i + 1;
}

bool FnKeyDeltaChan::EvalKeys(float time, float *sqt, const BoneMask *mask) {
    if (!mpAnim)
        return false;
    // Any switch between masks, or between masked and full evaluation, makes the cache unusable,
    // because a masked decode updates the listed entries only.
    if (mask && mask != mBoneMask) {
        ForgetMask();
        mBoneMask = mask;
        mPrevKey = -1;
    } else if (!mask && mBoneMask) {
        ForgetMask();
        mPrevKey = -1;
    }
    if (mask && !BuildDofMask(mask))
        return false;
    const KeyDeltaChan *r = Record();
    const uint16_t *times = r->mKeyTimes.get();
    const int K = r->mNumKeys;
    const int k = FindLowerKey(time);
    if (mask)
        EvalToPrevValues(k, mValuesPerIndex, 0, mDofMask);
    else
        EvalToPrevValues(k);
    const float tk = k == 0 ? 0.0f : static_cast<float>(times[k - 1]);
    // The cached key is the answer when the time falls exactly on it, lies past the last key, or
    // is below 0. Beyond this point k is at most K - 2, so times[k] exists.
    if (time == tk || (k == K - 1 && static_cast<float>(times[K - 2]) < time) || (k == 0 && time < 0.0f)) {
        CopyCache(sqt, mask != nullptr);
        return true;
    }
    // With times 4, 9 and 15, time 10 lies on key 2, so u = (10 - 9) / (15 - 9), about 0.17. The
    // divisor is above zero because the search has already passed any equal times.
    const float u = (time - tk) / (static_cast<float>(times[k]) - tk);
    const DeltaCompressedData *data = Data();
    const uint16_t *indices = Indices();
    // Single floats are blended by the decoder itself. Anything else is handled below as
    // quaternions of four floats, so mValuesPerIndex must be 1 or 4 here.
    if (mValuesPerIndex == 1) {
        if (mask)
            data->DecompressValuesIndexed(k, k + 1, mPrevValues, sqt, 1, indices, u, mNumDofs, mDofMask);
        else
            data->DecompressValuesIndexed(0, data->mNumDofs, k, k + 1, mPrevValues, sqt, 1, indices, u);
        return true;
    }
    const int count = mask ? mNumDofs : NumEntries();
    for (int n = 0; n < count; ++n) {
        const int q = mask ? mDofMask[n] : n;
        float next[4];
        // Only this entry's four floats of the next key are decoded, into a local array, so the
        // cache stays at key k and still agrees with mPrevKey. Entry 3 covers dofs 12 to 15.
        data->DecompressValues(4 * q, 4, k, k + 1, mPrevValues + 4 * q, next);
        const float *prev = mPrevValues + 4 * q;
        const UMath::Vector4 a(prev[0], prev[1], prev[2], prev[3]), b(next[0], next[1], next[2], next[3]);
        UMath::Vector4 out;
        // The rotation is interpolated along the arc, as a plain blend of the components would not
        // keep unit length.
        UMath::Slerp(a, b, u, out);
        float *at = sqt + indices[q];
        at[0] = out.x;
        at[1] = out.y;
        at[2] = out.z;
        at[3] = out.w;
    }
    return true;
}

void FnKeyLerpChan::Eval(float previousTime, float time, float *dofs) {
    (void)previousTime;
    EvalSQT(time, dofs, nullptr);
}

bool FnKeyLerpChan::EvalSQT(float time, float *sqt, const BoneMask *mask) {
    // A null mask means the whole pose; the masked form is a separate method that can also be
    // called directly.
    return mask ? EvalSQTMask(time, sqt, mask) : EvalKeys(time, sqt, nullptr);
}

bool FnKeyLerpChan::EvalSQTMask(float time, float *sqt, const BoneMask *mask) {
    return EvalKeys(time, sqt, mask);
}

void FnKeyQuatChan::Eval(float previousTime, float time, float *dofs) {
    (void)previousTime;
    // Takes the unmasked path and drops the success flag, so an unbound channel simply leaves dofs
    // as they were.
    EvalSQT(time, dofs, nullptr);
}

bool FnKeyQuatChan::EvalSQT(float time, float *sqt, const BoneMask *mask) {
    return mask ? EvalSQTMask(time, sqt, mask) : EvalKeys(time, sqt, nullptr);
}

bool FnKeyQuatChan::EvalSQTMask(float time, float *sqt, const BoneMask *mask) {
    return EvalKeys(time, sqt, mask);
}

} // namespace QivGL4Anim
