/*
 * Decodes two rotation channels, one holding four quantised components per bone and one holding a
 * single varying axis angle between fixed rotations, into the quaternion slots of an SQT pose
 * buffer. Keys are grouped in bins, each opening with an absolute sample per bone followed by
 * delta steps, so a key is rebuilt by summing steps from the start of its bin or from the key
 * decoded last. Binding a record validates it against its bank and skeleton first, and the
 * evaluators rely on that instead of checking again. Each evaluator caches the last decoded key
 * and the mask it was decoded for; a new record, another mask or a jump to another bin makes it
 * start again from an absolute sample.
 */
#include "QivGL4Anim/FnDeltaQFast.hpp"

#include "QivGL4Anim/AnimImage.hpp"
#include "QivGL4Anim/DeltaKeys.hpp"
#include "QivGL4Anim/MemoryPoolManager.hpp"
#include "QivGL4Anim/QuatMath.hpp"
#include "QivGL4Anim/Skeleton.hpp"

#include <cmath>
#include <cstring>

namespace QivGL4Anim {

namespace {

// These factors stretch an unsigned field over a width of 2, so subtracting 1 afterwards gives -1
// to 1. With 12 bits, 0 gives -1 and 4095 gives 1.
constexpr float k2Over65535 = 2.0f / 65535.0f;
constexpr float k2Over4095 = 2.0f / 4095.0f;
constexpr float k2Over255 = 2.0f / 255.0f;
// Spreads 16 bits over a full turn; once pi is subtracted, 0 stands for -pi and 65535 for pi.
constexpr float k2PiOver65535 = 2.0f * 3.14159265358979323846f / 65535.0f;
constexpr float kPi = 3.14159265358979323846f;

// A null mask selects every bone, which lets the masked and unmasked paths share one body.
bool InMask(const BoneMask *mask, int bone) {
    return !mask || mask->GetBone(bone);
}

// Key times ascend after 0, one per key after the first.
bool CheckTimes(const AnimMemoryMap *map, const ImageSpan &image, const bPtr32<uint16_t> &field,
                unsigned int keys) {
    // Key 0 is implied at frame 0, so the table holds one entry less than there are keys: three
    // keys with times 3 and 7 lie at frames 0, 3 and 7.
    const uint16_t *times = field.get();
    if (!times) {
        // An empty field is valid and means one key per frame. A field that is set but resolves to
        // null is refused.
        if (!field)
            return true;
        ReportBadRecord(map, "its key times lie outside its bank");
        return false;
    }
    // A time table needs at least two keys, because GetLength reads entry mNumKeys - 2.
    if (keys < 2 || !image.HoldsArray(times, keys - 1u)) {
        ReportBadRecord(map, "its key times lie outside its bank");
        return false;
    }
    for (unsigned int k = 0; k + 1 < keys; ++k)
        if (times[k] <= (k ? times[k - 1] : 0)) {
            ReportBadRecord(map, "its key times do not ascend from frame 0");
            return false;
        }
    return true;
}

// Bone numbers later index the pose buffer without another test, so a number equal to the bone
// count is already refused.
bool CheckBones(const AnimMemoryMap *map, const uint8_t *bones, int count, const Skeleton *skeleton) {
    for (int i = 0; i < count; ++i)
        if (bones[i] >= skeleton->GetNumBones()) {
            ReportBadRecord(map, "rotation %d names bone %d of a %d-bone skeleton", i, bones[i],
                            skeleton->GetNumBones());
            return false;
        }
    return true;
}

} // namespace

// ---- fast delta quaternions: the record ----

void DeltaQFast::DeltaQFastMinRange::UnQuantize(float *min, float *range) const {
    // The minimum is signed and gets the -1 offset, while the range is a width from 0 to 2 and
    // gets none. A raw minimum of 0 with a raw range of 65535 therefore spans -1 to 1.
    for (int c = 0; c < 4; ++c) {
        min[c] = static_cast<float>(mMin[c]) * k2Over65535 - 1.0f;
        range[c] = static_cast<float>(mRange[c]) * k2Over65535;
    }
}

// Each of the three words carries one component in its top 12 bits and a nibble of w in its low 4.
// Since w is stored outright, it needs no rebuilding from the unit length.
void DeltaQFast::DeltaQFastPhysical::UnQuantize(float *q) const {
    uint16_t w[3];
    std::memcpy(w, mWords, sizeof(w));
    q[0] = static_cast<float>(w[0] >> 4) * k2Over4095 - 1.0f;
    q[1] = static_cast<float>(w[1] >> 4) * k2Over4095 - 1.0f;
    q[2] = static_cast<float>(w[2] >> 4) * k2Over4095 - 1.0f;
    // The first word supplies the highest nibble: low nibbles 1, 2 and 3 make 0x123, or 291, which
    // decodes to about -0.858.
    const unsigned int w12 = (w[0] & 0xFu) * 256u + (w[1] & 0xFu) * 16u + (w[2] & 0xFu);
    q[3] = static_cast<float>(w12) * k2Over4095 - 1.0f;
}

// Each byte holds a 6-bit step in its top bits and two bits of w's step in its low ones. Low bits
// 2, 1 and 3 make 2 * 16 + 1 * 4 + 3 = 39, and 39 / 63 of the range is added to the minimum. The
// minimum may be negative, so a step can go either way.
void DeltaQFast::DeltaQFastDelta::UnQuantize(const float *min, const float *range, float *d) const {
    const unsigned int w6 = (mBytes[0] & 3u) * 16u + (mBytes[1] & 3u) * 4u + (mBytes[2] & 3u);
    const unsigned int field[4] = {static_cast<unsigned int>(mBytes[0] >> 2),
                                   static_cast<unsigned int>(mBytes[1] >> 2),
                                   static_cast<unsigned int>(mBytes[2] >> 2), w6};
    for (int c = 0; c < 4; ++c)
        d[c] = (static_cast<float>(field[c]) / 63.0f) * range[c] + min[c];
}

// A bone takes 6 bytes for its absolute sample and 3 for each of the L - 1 steps. The sum is
// rounded up to even so the next bin's 16-bit words stay aligned: 3 bones in bins of 4 keys need
// 45 bytes and occupy 46.
int DeltaQFast::GetBinSize() const {
    const unsigned int L = 1u << mBinLengthPower;
    return static_cast<int>((mNumBones * (6u + 3u * (L - 1u)) + 1u) & ~1u);
}

// The constant bones' numbers follow the last bin. A partly filled last bin counts only its used
// rows and is not rounded up: 10 keys of 3 bones in bins of 4 give 2 * 46 + 3 * 9 = 119 bytes
// after the start of the bins.
const uint8_t *DeltaQFast::GetConstBoneIdx() const {
    const unsigned int L = 1u << mBinLengthPower, r = mNumKeys % L;
    return GetBins() + static_cast<size_t>(mNumKeys / L) * static_cast<size_t>(GetBinSize()) +
           (r ? mNumBones * (6u + 3u * (r - 1u)) : 0u);
}

// The bone numbers are single bytes, so their end may be odd; the address is rounded up to even
// for the 16-bit samples that follow.
const DeltaQFast::DeltaQFastPhysical *DeltaQFast::GetConstPhysical() const {
    const uintptr_t at = reinterpret_cast<uintptr_t>(GetConstBoneIdx() + mNumConstBones);
    return reinterpret_cast<const DeltaQFastPhysical *>((at + 1) & ~uintptr_t(1));
}

// Runs from the fixed fields outward, since each stage reads only what an earlier one has proved
// to lie inside the bank. Keep that order when adding a test.
bool FnDeltaQFast::Check(const AnimMemoryMap *map, const Skeleton *skeleton) {
    const ImageSpan image = ImageSpan::Of(map);
    const DeltaQFast *r = reinterpret_cast<const DeltaQFast *>(map);
    if (!image.Holds(r, 18, 4)) {
        ReportBadRecord(map, "it lies outside its bank");
        return false;
    }
    if (r->mNumKeys < 1 || r->mBinLengthPower > 15) {
        ReportBadRecord(map, "it has %u keys in bins of 2^%u", r->mNumKeys, r->mBinLengthPower);
        return false;
    }
    // This must match the block size SetAnimMemoryMap requests, 64 bytes per bone plus 15 for
    // alignment.
    if (64u * r->mNumBones + 15u > MemoryPoolManager::kLargestBlock) {
        ReportBadRecord(map, "its %u bones need a larger block than the evaluator pool gives", r->mNumBones);
        return false;
    }
    // The constant samples come last in the record, so testing up to their end also covers the
    // ranges, bins and constant bone numbers. The animated bones' numbers are reached through a
    // pointer of their own and need a separate test.
    const uint8_t *end = reinterpret_cast<const uint8_t *>(r->GetConstPhysical() + r->mNumConstBones);
    if (!image.Holds(r, static_cast<size_t>(end - reinterpret_cast<const uint8_t *>(r)), 4) ||
        (r->mNumBones && !image.HoldsArray(r->mBoneIdxs.get(), r->mNumBones))) {
        ReportBadRecord(map, "its bins, bone numbers or constant bones run past its bank");
        return false;
    }
    return CheckTimes(map, image, r->mTimes, r->mNumKeys) &&
           CheckBones(map, r->mBoneIdxs.get(), r->mNumBones, skeleton) &&
           CheckBones(map, r->GetConstBoneIdx(), r->mNumConstBones, skeleton);
}

// ---- fast delta quaternions: the evaluator ----

FnDeltaQFast::~FnDeltaQFast() {
    Release();
}

// mBlock is the only allocation owned here; the range table and both sample buffers point into it,
// and the remaining pointers lead into the record. The cached keys are not reset, so a caller that
// binds again must do that itself.
void FnDeltaQFast::Release() {
    MemoryPoolManager::DeleteBlock(mBlock);
    mBlock = nullptr;
    mMinRangesf = nullptr;
    mPrevQBlock = mNextQBlock = nullptr;
    mPrevQs = mNextQs = nullptr;
    mBins = nullptr;
    mBinSize = -1;
    mConstBoneIdxs = nullptr;
    mConstPhysical = nullptr;
}

// mpAnim is set only as the last step, so a refused record or a failed allocation leaves the
// evaluator unbound, and GetLength and Evaluate then return false.
void FnDeltaQFast::SetAnimMemoryMap(AnimMemoryMap *anim) {
    // The block and keys belong to the record bound: rebinding starts afresh.
    Release();
    mPrevKey = mNextKey = -1;
    mBoneMask = nullptr;
    mpAnim = nullptr;
    const ImageSpan image = ImageSpan::Of(anim);
    if (!image.Holds(anim, sizeof(AnimMemoryMap), 4))
        return;
    const Skeleton *skeleton = Skeleton::FindTarget(anim->mTargetCheckSum);
    if (!skeleton) {
        ReportBadRecord(anim, "no loaded skeleton has its check-sum 0x%04X", anim->mTargetCheckSum);
        return;
    }
    if (!Check(anim, skeleton))
        return;
    const DeltaQFast *r = reinterpret_cast<const DeltaQFast *>(anim);
    const int B = r->mNumBones;
    if (B > 0) {
        // Per bone this is 32 bytes for eight range floats and 16 for each of two quaternion
        // buffers. The spare 15 bytes let the buffers start on a 16-byte boundary: 10 bones take
        // 655 bytes, with the buffers starting at or just after byte 320.
        mBlock = MemoryPoolManager::NewBlock(64u * B + 15u);
        if (!mBlock)
            return;
        uint8_t *at = static_cast<uint8_t *>(mBlock);
        mMinRangesf = reinterpret_cast<DeltaQFastMinRangef *>(at);
        mPrevQBlock = at + 32 * B;
        mPrevQs = reinterpret_cast<float *>((reinterpret_cast<uintptr_t>(mPrevQBlock) + 15) & ~uintptr_t(15));
        mNextQs = mPrevQs + 4 * B;
        mNextQBlock = mNextQs;
        for (int b = 0; b < B; ++b)
            r->GetMinRanges()[b].UnQuantize(mMinRangesf[b].mMin, mMinRangesf[b].mRange);
    }
    mBins = r->GetBins();
    mBinSize = r->GetBinSize();
    mConstBoneIdxs = r->GetConstBoneIdx();
    mConstPhysical = r->GetConstPhysical();
    mpAnim = anim;
}

// The length is one frame past the last key. Without a time table key k lies at frame k, so the
// key count is that length; with last time 7 the length is 8. The subtraction of 2 holds because
// Check refuses a table with fewer than two keys.
bool FnDeltaQFast::GetLength(float &length) const {
    if (!mpAnim)
        return false;
    const DeltaQFast *r = Record();
    length = r->mTimes ? static_cast<float>(r->mTimes.get()[r->mNumKeys - 2] + 1)
                       : static_cast<float>(r->mNumKeys);
    return true;
}

// Overwrites the selected bones with the absolute samples that open a bin. Entries of bones
// outside the mask keep whatever they held and must not be read.
void FnDeltaQFast::Physicals(const uint8_t *bin, float *qs, const BoneMask *mask) const {
    const DeltaQFast *r = Record();
    const auto *p = reinterpret_cast<const DeltaQFast::DeltaQFastPhysical *>(bin);
    for (int b = 0; b < r->mNumBones; ++b)
        if (InMask(mask, r->mBoneIdxs.get()[b]))
            p[b].UnQuantize(qs + 4 * b);
}

// Advances qs from sample from to sample to of one bin, where step j leads from sample j to j + 1.
// The rows of steps start after the 6-byte samples and are 3 * B bytes apart; going from 3 to 5
// adds rows 3 and 4. The sums are not normalised, because later steps build on the raw values.
void FnDeltaQFast::AddDeltaMask(const uint8_t *bin, const DeltaQFast *record, int from, int to, float *qs,
                                const BoneMask *mask) {
    const int B = record->mNumBones;
    const uint8_t *bones = record->mBoneIdxs.get();
    for (int j = from; j < to; ++j) {
        const auto *step = reinterpret_cast<const DeltaQFast::DeltaQFastDelta *>(bin + 6 * B + 3 * (j * B));
        for (int b = 0; b < B; ++b) {
            if (!InMask(mask, bones[b]))
                continue;
            float d[4];
            step[b].UnQuantize(mMinRangesf[b].mMin, mMinRangesf[b].mRange, d);
            for (int c = 0; c < 4; ++c)
                qs[4 * b + c] = qs[4 * b + c] + d[c];
        }
    }
}

// Undoes AddDeltaMask by walking the rows backwards: going from 5 to 3 subtracts rows 4 and 3.
// Here from is the higher sample, and the absolute sample is not read.
void FnDeltaQFast::SubDeltaMask(const uint8_t *bin, const DeltaQFast *record, int from, int to, float *qs,
                                const BoneMask *mask) {
    const int B = record->mNumBones;
    const uint8_t *bones = record->mBoneIdxs.get();
    for (int j = from - 1; j >= to; --j) {
        const auto *step = reinterpret_cast<const DeltaQFast::DeltaQFastDelta *>(bin + 6 * B + 3 * (j * B));
        for (int b = B - 1; b >= 0; --b) {
            if (!InMask(mask, bones[b]))
                continue;
            float d[4];
            step[b].UnQuantize(mMinRangesf[b].mMin, mMinRangesf[b].mRange, d);
            for (int c = 0; c < 4; ++c)
                qs[4 * b + c] = qs[4 * b + c] - d[c];
        }
    }
}

// Brings the second buffer to the key after the current one. It expects mPrevQs to hold key
// ceilingKey - 1 already, because within a bin it copies that buffer and adds one step.
void FnDeltaQFast::UpdateNextQsMask(const DeltaQFast *record, int ceilingKey, int bin, int offset,
                                    const BoneMask *mask) {
    if (mNextKey == ceilingKey)
        return;
    const int p = record->mBinLengthPower;
    // A key that opens the next bin has no step leading to it, so its absolute sample is read
    // instead. With bins of 4, key 7 is key 6 plus row 2, but key 8 comes straight from bin 2.
    if ((ceilingKey >> p) != bin) {
        Physicals(mBins + static_cast<size_t>(ceilingKey >> p) * mBinSize, mNextQs, mask);
    } else {
        std::memcpy(mNextQs, mPrevQs, 16u * record->mNumBones);
        AddDeltaMask(mBins + static_cast<size_t>(bin) * mBinSize, record, offset, offset + 1, mNextQs, mask);
    }
    mNextKey = ceilingKey;
}

void FnDeltaQFast::UpdateNextQs(const DeltaQFast *record, int ceilingKey, int bin, int offset) {
    UpdateNextQsMask(record, ceilingKey, bin, offset, nullptr);
}

// Brings mPrevQs to the key at or before the time and mNextQs to the one after it when a blend is
// needed, then writes the selected bones. Only the four floats from index 4 of a bone's slot are
// written; the rest of the pose is left alone.
bool FnDeltaQFast::Evaluate(float time, float *sqt, const BoneMask *mask) {
    if (!mpAnim)
        return false;
    const DeltaQFast *r = Record();
    const int B = r->mNumBones, K = r->mNumKeys, p = r->mBinLengthPower, L1 = r->GetBinLengthModMask();
    const uint8_t *bones = r->mBoneIdxs.get();
    if (B > 0) {
        const DeltaKey key = FindDeltaKey(time, K, r->mTimes.get(), mPrevKey);
        const int k = key.key;
        // Playback moving on by one key finds its sample already decoded, so the buffers trade
        // places. Going from keys 5 and 6 to key 6 leaves 5 in the second buffer, which the update
        // below replaces with 7.
        if (k == mNextKey) {
            std::swap(mPrevQs, mNextQs);
            std::swap(mPrevQBlock, mNextQBlock);
            mNextKey = mPrevKey;
        } else {
            // On a step back by one key the current sample becomes the upper end of the blend. It
            // must be saved before mPrevQs is rebuilt below, and UpdateNextQsMask then finds its
            // key in place and returns at once.
            if (mPrevKey == k + 1) {
                std::memcpy(mNextQs, mPrevQs, 16u * B);
                mNextKey = mPrevKey;
            }
            const uint8_t *bin = mBins + static_cast<size_t>(k >> p) * mBinSize;
            const int offset = k & L1;
            // Sums can be carried on only within the same bin. A first decode, another bin, the
            // first key of a bin, or a backward move with reverse summing disabled starts from the
            // absolute samples. For key 6 in bins of 4 that means bin 1, sample 4, plus rows 0 and
            // 1.
            if (mPrevKey == -1 || (mPrevKey >> p) != (k >> p) || offset == 0 ||
                (k < mPrevKey && !FnAnim::IsReverseDeltaSumEnabled())) {
                Physicals(bin, mPrevQs, mask);
                AddDeltaMask(bin, r, 0, offset, mPrevQs, mask);
            } else {
                const int o = mPrevKey & L1;
                if (o < offset)
                    AddDeltaMask(bin, r, o, offset, mPrevQs, mask);
                else if (o > offset)
                    SubDeltaMask(bin, r, o, offset, mPrevQs, mask);
            }
        }
        mPrevKey = k;
        // The call comes after mPrevQs has reached key k, which it copies from. FindDeltaKey must
        // ask for a blend only where key k + 1 exists.
        if (key.interpolate)
            UpdateNextQsMask(r, k + 1, k >> p, k & L1, mask);
        for (int b = 0; b < B; ++b) {
            if (!InMask(mask, bones[b]))
                continue;
            float *out = sqt + kSQTFloatsPerBone * bones[b] + 4;
            if (key.interpolate) {
                float q[4];
                for (int c = 0; c < 4; ++c)
                    q[c] = mPrevQs[4 * b + c] + (mNextQs[4 * b + c] - mPrevQs[4 * b + c]) * key.weight;
                // The blend is linear per component and shortens the quaternion, so it is scaled
                // back to unit length. A sample that falls exactly on a key is written as decoded.
                QuatNormalise(q);
                std::memcpy(out, q, sizeof(q));
            } else {
                std::memcpy(out, mPrevQs + 4 * b, 4 * sizeof(float));
            }
        }
    }
    // Constant bones depend on neither time nor cache, so they are decoded afresh on each call,
    // even when the record has no animated bones.
    for (int c = 0; c < r->mNumConstBones; ++c) {
        if (!InMask(mask, mConstBoneIdxs[c]))
            continue;
        float q[4];
        mConstPhysical[c].UnQuantize(q);
        std::memcpy(sqt + kSQTFloatsPerBone * mConstBoneIdxs[c] + 4, q, sizeof(q));
    }
    return true;
}

// An unmasked call after a masked one must drop both cached keys, because the buffers hold valid
// samples only for the bones of the earlier mask.
bool FnDeltaQFast::EvalSQT(float time, float *sqt, const BoneMask *mask) {
    if (mask)
        return EvalSQTMask(time, sqt, mask);
    if (mBoneMask) {
        mBoneMask = nullptr;
        mPrevKey = mNextKey = -1;
    }
    return Evaluate(time, sqt, nullptr);
}

bool FnDeltaQFast::EvalSQTMask(float time, float *sqt, const BoneMask *mask) {
    // Masks are told apart by address, so a mask's bits must stay the same while its cached
    // samples are in use.
    if (mask != mBoneMask) {
        mBoneMask = mask;
        mPrevKey = mNextKey = -1;
    }
    return Evaluate(time, sqt, mask);
}

// The success flag is dropped here; an unbound evaluator leaves the pose untouched.
void FnDeltaQFast::Eval(float previousTime, float time, float *sqt) {
    (void)previousTime;
    EvalSQT(time, sqt, nullptr);
}

// ---- single-axis delta quaternions ----

int DeltaSingleQ::GetBinSize() const {
    // A bone takes 2 bytes for its absolute sample and 1 for each of the L - 1 steps, hence L + 1.
    // With 3 bones and bins of 4 keys that is 15 bytes, rounded up to 16.
    const unsigned int L = 1u << mBinLengthPower;
    return static_cast<int>((mNumBones * (L + 1u) + 1u) & ~1u);
}

bool FnDeltaSingleQ::Check(const AnimMemoryMap *map, const Skeleton *skeleton) {
    const ImageSpan image = ImageSpan::Of(map);
    const DeltaSingleQ *r = reinterpret_cast<const DeltaSingleQ *>(map);
    if (!image.Holds(r, sizeof(DeltaSingleQ), 4)) {
        ReportBadRecord(map, "it lies outside its bank");
        return false;
    }
    if (r->mNumKeys < 1 || r->mBinLengthPower > 15) {
        ReportBadRecord(map, "it has %u keys in bins of 2^%u", r->mNumKeys, r->mBinLengthPower);
        return false;
    }
    // The partly filled last bin is measured without rounding: 2 keys of 3 bones take 3 * 3 = 9
    // bytes.
    const unsigned int L = 1u << r->mBinLengthPower, rest = r->mNumKeys % L;
    const size_t bins = static_cast<size_t>(r->mNumKeys / L) * static_cast<size_t>(r->GetBinSize()) +
                        (rest ? r->mNumBones * (rest + 1u) : 0u);
    const uint8_t *end = r->GetBins() + bins;
    if (!image.Holds(r, static_cast<size_t>(end - reinterpret_cast<const uint8_t *>(r)), 4) ||
        (r->mNumBones && !image.HoldsArray(r->mBoneIdxs.get(), r->mNumBones))) {
        ReportBadRecord(map, "its bins or bone numbers run past its bank");
        return false;
    }
    return CheckTimes(map, image, r->mTimes, r->mNumKeys) &&
           CheckBones(map, r->mBoneIdxs.get(), r->mNumBones, skeleton);
}

FnDeltaSingleQ::~FnDeltaSingleQ() {
    Release();
}

void FnDeltaSingleQ::Release() {
    // mPrevQs is set only once the three blocks have been obtained, so it tells whether there is
    // anything to free. The raw pointer mPrevQBlock is the one handed back, as mPrevQs may have
    // been moved up for alignment.
    if (mPrevQs) {
        MemoryPoolManager::DeleteBlock(mPrevQBlock);
        MemoryPoolManager::DeleteBlock(mPreMultQs);
        MemoryPoolManager::DeleteBlock(mPostMultQs);
    }
    mPrevQBlock = nullptr;
    mPrevQs = mPreMultQs = mPostMultQs = nullptr;
    mMinRanges = nullptr;
    mBins = nullptr;
    mBinSize = -1;
}

// Binding only validates; the buffers are taken by the first evaluation, so a clip that is bound
// but never played costs no pool memory.
void FnDeltaSingleQ::SetAnimMemoryMap(AnimMemoryMap *anim) {
    // What the first evaluation takes belongs to the record bound then.
    Release();
    mPrevKey = -1;
    mBoneMask = nullptr;
    mpAnim = nullptr;
    const ImageSpan image = ImageSpan::Of(anim);
    if (!image.Holds(anim, sizeof(AnimMemoryMap), 4))
        return;
    const Skeleton *skeleton = Skeleton::FindTarget(anim->mTargetCheckSum);
    if (!skeleton) {
        ReportBadRecord(anim, "no loaded skeleton has its check-sum 0x%04X", anim->mTargetCheckSum);
        return;
    }
    if (Check(anim, skeleton))
        mpAnim = anim;
}

// Takes the buffers once per bound record and works out the constant rotations in advance. If an
// allocation fails, mPrevQs stays null, so the next evaluation tries again.
bool FnDeltaSingleQ::InitBuffersAsRequired() {
    if (mPrevQs || !mpAnim)
        return mPrevQs || (mpAnim && Record()->mNumBones == 0);
    const DeltaSingleQ *r = Record();
    const int B = r->mNumBones;
    mMinRanges = r->GetMinRanges();
    mBins = r->GetBins();
    mBinSize = r->GetBinSize();
    if (B == 0)
        return true;
    mPrevQBlock = MemoryPoolManager::NewBlock(16u * B + 15u);
    mPreMultQs = static_cast<float *>(MemoryPoolManager::NewBlock(16u * B));
    mPostMultQs = static_cast<float *>(MemoryPoolManager::NewBlock(16u * B));
    if (!mPrevQBlock || !mPreMultQs || !mPostMultQs) {
        MemoryPoolManager::DeleteBlock(mPrevQBlock);
        MemoryPoolManager::DeleteBlock(mPreMultQs);
        MemoryPoolManager::DeleteBlock(mPostMultQs);
        mPrevQBlock = nullptr;
        mPreMultQs = mPostMultQs = nullptr;
        return false;
    }
    mPrevQs = reinterpret_cast<float *>((reinterpret_cast<uintptr_t>(mPrevQBlock) + 15) & ~uintptr_t(15));
    for (int b = 0; b < B; ++b) {
        const DeltaSingleQ::DeltaSingleQMinRange &m = mMinRanges[b];
        // The two constants are the angles of the axes that do not vary, in x, y, z order. For a
        // varying y they are x and z, so x goes into the rotation before it and z into the one
        // after; at either end of the order one side is the identity.
        const float a0 = static_cast<float>(m.mConst0) * k2PiOver65535 - kPi;
        const float a1 = static_cast<float>(m.mConst1) * k2PiOver65535 - kPi;
        float *pre = mPreMultQs + 4 * b, *post = mPostMultQs + 4 * b;
        const float identity[4] = {0, 0, 0, 1};
        if (m.mIndex == 0) {
            std::memcpy(pre, identity, sizeof(identity));
            EulerQuat(0.0f, a0, a1, post);
        } else if (m.mIndex == 1) {
            EulerQuat(a0, 0.0f, 0.0f, pre);
            EulerQuat(0.0f, 0.0f, a1, post);
        } else {
            EulerQuat(a0, a1, 0.0f, pre);
            std::memcpy(post, identity, sizeof(identity));
        }
    }
    return true;
}

bool FnDeltaSingleQ::GetLength(float &length) const {
    if (!mpAnim)
        return false;
    const DeltaSingleQ *r = Record();
    length = r->mTimes ? static_cast<float>(r->mTimes.get()[r->mNumKeys - 2] + 1)
                       : static_cast<float>(r->mNumKeys);
    return true;
}

// Works bone by bone with two running numbers, the axis component and w, and keeps no second
// buffer: the next key is derived on the spot. The buffers must be ready before anything else,
// since they also set the range and bin pointers used here.
bool FnDeltaSingleQ::Evaluate(float time, float *sqt, const BoneMask *mask) {
    if (!mpAnim || !InitBuffersAsRequired())
        return false;
    // Another mask (or none after one) restarts the cache.
    if (mask != mBoneMask) {
        mBoneMask = mask;
        mPrevKey = -1;
    }
    const DeltaSingleQ *r = Record();
    const int B = r->mNumBones, K = r->mNumKeys, p = r->mBinLengthPower, L1 = (1 << p) - 1;
    if (B == 0)
        return true;
    const uint8_t *bones = r->mBoneIdxs.get();
    const DeltaKey key = FindDeltaKey(time, K, r->mTimes.get(), mPrevKey);
    const int k = key.key, offset = k & L1;
    const uint8_t *bin = mBins + static_cast<size_t>(k >> p) * mBinSize;
    // The axis component's slot of a bone, and its delta step.
    auto axis = [&](int b) { return mMinRanges[b].mIndex == 0 ? 0 : (mMinRanges[b].mIndex == 1 ? 1 : 2); };
    auto physical = [&](const uint8_t *from, int b, float *q) {
        const DeltaSingleQ::DeltaSingleQPhysical &ph =
            reinterpret_cast<const DeltaSingleQ::DeltaSingleQPhysical *>(from)[b];
        q[0] = q[1] = q[2] = 0.0f;
        q[axis(b)] = static_cast<float>(ph.mV) * k2Over255 - 1.0f;
        q[3] = static_cast<float>(ph.mW) * k2Over255 - 1.0f;
    };
    // A delta's nibble n stands for n / 15 of its range.
    static const float kNibble[16] = {0.0f / 15.0f,  1.0f / 15.0f,  2.0f / 15.0f,  3.0f / 15.0f,
                                      4.0f / 15.0f,  5.0f / 15.0f,  6.0f / 15.0f,  7.0f / 15.0f,
                                      8.0f / 15.0f,  9.0f / 15.0f,  10.0f / 15.0f, 11.0f / 15.0f,
                                      12.0f / 15.0f, 13.0f / 15.0f, 14.0f / 15.0f, 15.0f / 15.0f};
    // There is no backward summing here: an earlier key in the same bin is rebuilt from the
    // absolute sample. Staying on the same key leaves from equal to offset, so no step is added.
    const bool restart = mPrevKey == -1 || (mPrevKey >> p) != (k >> p) || k < mPrevKey;
    const int from = restart ? 0 : (mPrevKey & L1);
    const bool nextBin = ((k + 1) >> p) != (k >> p);
    for (int b = 0; b < B; ++b) {
        if (!InMask(mask, bones[b]))
            continue;
        const DeltaSingleQ::DeltaSingleQMinRange &m = mMinRanges[b];
        const float axisMin = static_cast<float>(m.mMin[0]) * k2Over65535 - 1.0f;
        const float wMin = static_cast<float>(m.mMin[1]) * k2Over65535 - 1.0f;
        const float axisRange = static_cast<float>(m.mRange[0]) * k2Over65535;
        const float wRange = static_cast<float>(m.mRange[1]) * k2Over65535;
        const int a = axis(b);
        // The varying rotation has only its axis component v and w; the
        // other two stay 0 through every step, blend and normalisation.
        float *prev = mPrevQs + 4 * b;
        if (restart)
            physical(bin, b, prev);
        float v = prev[a], w = prev[3];
        // Steps are one byte each and follow the 2-byte samples, so a bone's next step lies B
        // entries further on. Both nibbles are scaled by their own range: a nibble of 5 adds the
        // minimum plus a third of the range.
        const DeltaSingleQ::DeltaSingleQDelta *steps =
            reinterpret_cast<const DeltaSingleQ::DeltaSingleQDelta *>(bin + 2 * B) + b;
        for (int j = from; j < offset; ++j) {
            const DeltaSingleQ::DeltaSingleQDelta d = steps[j * B];
            v = v + (kNibble[d.mV] * axisRange + axisMin);
            w = w + (kNibble[d.mW] * wRange + wMin);
        }
        // The key's own values are cached before blending. Storing the blended or normalised ones
        // would carry that error into each later sum.
        prev[a] = v;
        prev[3] = w;
        if (key.interpolate) {
            float cv, cw;
            // The first key of the next bin has no step leading to it, so its absolute sample is
            // read. Otherwise the step at offset leads to it.
            if (nextBin) {
                const DeltaSingleQ::DeltaSingleQPhysical &ph =
                    reinterpret_cast<const DeltaSingleQ::DeltaSingleQPhysical *>(
                        mBins + static_cast<size_t>((k + 1) >> p) * mBinSize)[b];
                cv = static_cast<float>(ph.mV) * k2Over255 - 1.0f;
                cw = static_cast<float>(ph.mW) * k2Over255 - 1.0f;
            } else {
                const DeltaSingleQ::DeltaSingleQDelta d = steps[offset * B];
                cv = v + (kNibble[d.mV] * axisRange + axisMin);
                cw = w + (kNibble[d.mW] * wRange + wMin);
            }
            v = v + (cv - v) * key.weight;
            w = w + (cw - w) * key.weight;
            // Normalising over two components is enough, as the other two are zero.
            const float inv = 1.0f / std::sqrt(v * v + w * w);
            v *= inv;
            w *= inv;
        }
        float *out = sqt + kSQTFloatsPerBone * bones[b] + 4;
        const float *pre = mPreMultQs + 4 * b, *post = mPostMultQs + 4 * b;
        float rotation[4];
        // Puts the varying rotation back among the constant ones. For x the leading rotation is
        // the identity and for z the trailing one, so those cases leave it out.
        if (a == 0) {
            const float q[4] = {v, 0.0f, 0.0f, w};
            QuatMultXxQ(q, post, rotation);
        } else if (a == 1) {
            const float q[4] = {0.0f, v, 0.0f, w};
            QuatMultXxYxZ(pre, q, post, rotation);
        } else {
            const float q[4] = {0.0f, 0.0f, v, w};
            QuatMultQxZ(pre, q, rotation);
        }
        std::memcpy(out, rotation, sizeof(rotation));
    }
    // Set only after the loop, because each bone must see the same previous key when choosing
    // where its sum starts.
    mPrevKey = k;
    return true;
}

bool FnDeltaSingleQ::EvalSQT(float time, float *sqt, const BoneMask *mask) {
    if (mask)
        return EvalSQTMasked(time, mask, sqt);
    return Evaluate(time, sqt, nullptr);
}

bool FnDeltaSingleQ::EvalSQTMasked(float time, const BoneMask *mask, float *sqt) {
    return Evaluate(time, sqt, mask);
}

void FnDeltaSingleQ::Eval(float previousTime, float time, float *sqt) {
    (void)previousTime;
    Evaluate(time, sqt, nullptr);
}

} // namespace QivGL4Anim
