/*
 * Evaluates rotation records: it sums deltas onto a bin's absolute x, y, z, rebuilds w from unit
 * length and a stored sign bit, and writes the quaternion into its bone's part of the pose.
 * SetAnimMemoryMap resets the state and binds a record that passes Check; First then works out its
 * positions and takes the quaternion buffer during the first evaluation. Evaluate continues from
 * the sample that mPrevKey names and mPrevQs holds. A masked evaluation clears mPrevKey
 * afterwards, so those two agree for every bone whenever mPrevKey is not -1.
 */
#include "QivGL4Anim/FnDeltaQ.hpp"

#include "QivGL4Anim/AnimImage.hpp"
#include "QivGL4Anim/DeltaKeys.hpp"
#include "QivGL4Anim/MemoryPoolManager.hpp"
#include "QivGL4Anim/QuatMath.hpp"
#include "QivGL4Anim/Skeleton.hpp"

#include <cmath>
#include <cstring>

namespace QivGL4Anim {

namespace {

// These two bring the largest raw component to 2, so that taking 1 off gives a range of -1 to 1.
// For x the largest raw value is 32767, for y and z it is 65535.
constexpr float k2Over32767 = 2.0f / 32767.0f;
constexpr float k2Over65535 = 2.0f / 65535.0f;
constexpr float k1Over127 = 1.0f / 127.0f;
constexpr float k1Over255 = 1.0f / 255.0f;

// x, y, z of a physical entry into q; its w's sign bit.
bool Physical(const uint8_t *p, float *q) {
    DeltaQ::DeltaQPhysical e;
    std::memcpy(&e, p, sizeof(e));
    q[0] = static_cast<float>(e.mX) * k2Over32767 - 1.0f;
    q[1] = static_cast<float>(e.mY) * k2Over65535 - 1.0f;
    q[2] = static_cast<float>(e.mZ) * k2Over65535 - 1.0f;
    return e.mW;
}

// w from x, y, z and a sign; outside the unit ball x, y, z are normalised.
void RebuildW(float *q, bool negative) {
    // Rounding and summed deltas can make x, y, z longer than 1; 1 - m would then be negative and
    // its root not a number. Normally x 0.6 with y and z 0 gives w 0.8, or -0.8 with the sign bit
    // set.
    const float m = q[0] * q[0] + q[1] * q[1] + q[2] * q[2];
    if (m > 1.0f) {
        const float r = std::sqrt(m);
        q[0] /= r;
        q[1] /= r;
        q[2] /= r;
        q[3] = 0.0f;
    } else {
        q[3] = std::sqrt(1.0f - m);
        if (negative)
            q[3] = -q[3];
    }
}

struct MinRange {
    float min[3], range[3];
};

MinRange Unquantise(const DeltaQ::DeltaQMinRange &r) {
    MinRange m;
    for (int c = 0; c < 3; ++c) {
        // A minimum lies between -1 and 1 and a range between 0 and 2: raw 0 gives a minimum of
        // -1, raw 65535 gives 1.
        m.min[c] = static_cast<float>(r.mMin[c]) * k2Over65535 - 1.0f;
        m.range[c] = static_cast<float>(r.mRange[c]) * k2Over65535;
    }
    return m;
}

// The delta of an entry; its sign bit of w.
bool Delta(const uint8_t *p, const MinRange &m, float *d) {
    DeltaQ::DeltaQDelta e;
    // Delta entries are 3 bytes apart and so fall on odd addresses too; they are copied out, not
    // read in place.
    std::memcpy(&e, p, sizeof(e));
    // With a minimum of -0.1 and a range of 0.2, raw 0 gives -0.1 and the largest raw value gives
    // 0.1.
    d[0] = m.min[0] + m.range[0] * (static_cast<float>(e.mX) * k1Over127);
    d[1] = m.min[1] + m.range[1] * (static_cast<float>(e.mY) * k1Over255);
    d[2] = m.min[2] + m.range[2] * (static_cast<float>(e.mZ) * k1Over255);
    return e.mW;
}

} // namespace

int DeltaQ::GetBinSize() const {
    const unsigned int L = 1u << mBinLengthPower;
    // Each bone takes 6 bytes in the physical row and 3 in each of the L - 1 delta rows, and the
    // sum is rounded up to even. With 3 bones and L 4 that is 3 * 15 = 45, so 46.
    return static_cast<int>((mNumBones * (6u + 3u * (L - 1u)) + 1u) & ~1u);
}

const uint8_t *DeltaQ::GetConstBoneIdx() const {
    const unsigned int L = 1u << mBinLengthPower, r = mNumKeys % L;
    // The partial bin is not rounded, as the bone numbers behind it are single bytes. With 3
    // bones, L 4 and 10 samples they start 2 * 46 + 3 * 9 = 119 bytes after the first bin.
    return GetBins() + static_cast<size_t>(mNumKeys / L) * static_cast<size_t>(GetBinSize()) +
           (r ? mNumBones * (6u + 3u * (r - 1u)) : 0u);
}

const uint8_t *DeltaQ::GetConstPhysical() const {
    // Physical entries start at an even address, so an odd end of the bone list is followed by one
    // unused byte.
    const uintptr_t at = reinterpret_cast<uintptr_t>(GetConstBoneIdx() + mNumConstBones);
    return reinterpret_cast<const uint8_t *>((at + 1) & ~uintptr_t(1));
}

// Needs a skeleton: SetAnimMemoryMap returns before this call if it finds none. As in the float
// channels, the header is tested before anything it leads to.
bool FnDeltaQ::Check(const AnimMemoryMap *map, const Skeleton *skeleton) {
    const ImageSpan image = ImageSpan::Of(map);
    const DeltaQ *r = reinterpret_cast<const DeltaQ *>(map);
    if (!image.Holds(r, 18, 4)) {
        ReportBadRecord(map, "it lies outside its bank");
        return false;
    }
    if (r->mNumKeys < 1 || r->mBinLengthPower > 15) {
        ReportBadRecord(map, "it has %u samples in bins of 2^%u", r->mNumKeys, r->mBinLengthPower);
        return false;
    }
    // Computed from header fields alone, so nothing behind the header has been read before its
    // extent is tested.
    const uint8_t *end = r->GetConstPhysical() + 6u * r->mNumConstBones;
    if (!image.Holds(r, static_cast<size_t>(end - reinterpret_cast<const uint8_t *>(r)), 4)) {
        ReportBadRecord(map, "its bins or constant bones run past its bank");
        return false;
    }
    const uint8_t *bones = r->mBoneIdxs.get();
    if (r->mNumBones && !image.HoldsArray(bones, r->mNumBones)) {
        ReportBadRecord(map, "its bone numbers lie outside its bank");
        return false;
    }
    if (const uint16_t *times = r->mTimes.get()) {
        if (r->mNumKeys < 2 || !image.HoldsArray(times, r->mNumKeys - 1u)) {
            ReportBadRecord(map, "its sample times lie outside its bank");
            return false;
        }
        // Sample 0 is at frame 0 without a stored time, so the first time must be above 0 and no
        // two samples may share a frame.
        for (int k = 0; k + 1 < r->mNumKeys; ++k)
            if (times[k] <= (k ? times[k - 1] : 0)) {
                ReportBadRecord(map, "its sample times do not ascend from frame 0");
                return false;
            }
    } else if (r->mTimes) {
        ReportBadRecord(map, "its sample times lie outside its bank");
        return false;
    }
    // Animated bones are named by mBoneIdxs, constant ones by the list behind the bins. Evaluate
    // turns both into pose offsets without testing them again.
    for (int i = 0; i < r->mNumBones + r->mNumConstBones; ++i) {
        const int b = i < r->mNumBones ? bones[i] : r->GetConstBoneIdx()[i - r->mNumBones];
        if (b >= skeleton->GetNumBones()) {
            ReportBadRecord(map, "rotation %d names bone %d of a %d-bone skeleton", i, b,
                            skeleton->GetNumBones());
            return false;
        }
    }
    return true;
}

FnDeltaQ::~FnDeltaQ() {
    MemoryPoolManager::DeleteBlock(mPrevQBlock);
}

// A null mBins is what makes First run again, so it has to be cleared along with the buffer and
// the positions of the old record.
void FnDeltaQ::Reset() {
    MemoryPoolManager::DeleteBlock(mPrevQBlock);
    mPrevQBlock = nullptr;
    mPrevQs = nullptr;
    mBins = nullptr;
    mBinSize = -1;
    mPrevKey = -1;
    mMinRanges = nullptr;
    mConstBoneIdxs = mConstPhysical = nullptr;
}

void FnDeltaQ::SetAnimMemoryMap(AnimMemoryMap *anim) {
    // What the first evaluation takes belongs to the record bound then.
    Reset();
    // Stays null unless Check passes, and Evaluate and GetLength answer false while it is.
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

// Does its work once per bound record. Later calls only answer whether the buffer is there or not
// needed, so after a failed allocation the answer stays false until a rebinding.
bool FnDeltaQ::First() {
    if (mBins)
        return mPrevQs || Record()->mNumBones == 0;
    const DeltaQ *r = Record();
    mBins = r->GetBins();
    mConstBoneIdxs = r->GetConstBoneIdx();
    mConstPhysical = r->GetConstPhysical();
    mBinSize = r->GetBinSize();
    if (r->mNumBones > 0) {
        // Four floats for each animated bone, and 15 bytes to round the start up to a multiple of
        // 16.
        mPrevQBlock = MemoryPoolManager::NewBlock(r->mNumBones * 16u + 15u);
        if (!mPrevQBlock)
            return false;
        mPrevQs = reinterpret_cast<float *>((reinterpret_cast<uintptr_t>(mPrevQBlock) + 15) & ~uintptr_t(15));
        mMinRanges = r->GetMinRanges();
    }
    return true;
}

bool FnDeltaQ::GetLength(float &timeLength) const {
    if (!mpAnim)
        return false;
    const DeltaQ *r = Record();
    // The last sample's time is at N - 2, and the length is one frame more: times 3, 7 with 3
    // samples give 8.
    timeLength = r->mTimes ? static_cast<float>(r->mTimes.get()[r->mNumKeys - 2] + 1)
                           : static_cast<float>(r->mNumKeys);
    return true;
}

bool FnDeltaQ::Evaluate(float t, float *sqt, const BoneMask *mask) {
    if (!mpAnim || !First())
        return false;
    const DeltaQ *r = Record();
    const int n = r->mNumBones, N = r->mNumKeys, p = r->mBinLengthPower, L1 = (1 << p) - 1;
    const uint8_t *bones = r->mBoneIdxs.get();
    auto used = [&](int bone) { return !mask || mask->GetBone(bone); };
    if (n > 0) {
        const DeltaKey key = FindDeltaKey(t, N, r->mTimes.get(), mPrevKey);
        const int f = key.key, B = f >> p, d = f & L1;
        const uint8_t *bin = mBins + static_cast<size_t>(B) * mBinSize;
        // Delta row j leads from the bin's sample j to j + 1. With 2 bones, row 1 starts at byte
        // 12 + 6 = 18 of the bin.
        auto row = [&](int j) { return bin + 6 * n + 3 * (j * n); };
        // Set once a delta row has been applied, which leaves w out of date. If none was, w is
        // still right, either kept from the last call or rebuilt from the physical row.
        bool rows = false;
        if (mPrevKey != -1 && (mPrevKey >> p) == B && d != 0 &&
            (f >= mPrevKey || FnAnim::IsReverseDeltaSumEnabled())) {
            // Within a bin only the rows in between are applied: from place 2 to 5 rows 2, 3 and 4
            // are added, from 5 back to 3 rows 4 and 3 are subtracted. Since d is not 0 here, row
            // d - 1 exists for the sign of w below.
            const int dp = mPrevKey & L1;
            for (int j = dp; j < d; ++j, rows = true)
                for (int i = 0; i < n; ++i)
                    if (used(bones[i])) {
                        float delta[3];
                        Delta(row(j) + 3 * i, Unquantise(mMinRanges[i]), delta);
                        for (int c = 0; c < 3; ++c)
                            mPrevQs[4 * i + c] = mPrevQs[4 * i + c] + delta[c];
                    }
            for (int j = dp - 1; j >= d; --j, rows = true)
                for (int i = n - 1; i >= 0; --i)
                    if (used(bones[i])) {
                        float delta[3];
                        Delta(row(j) + 3 * i, Unquantise(mMinRanges[i]), delta);
                        for (int c = 0; c < 3; ++c)
                            mPrevQs[4 * i + c] = mPrevQs[4 * i + c] - delta[c];
                    }
        } else {
            // A fresh start from the bin's absolute sample, which carries its own sign of w; it
            // stands as it is when d is 0.
            for (int i = 0; i < n; ++i)
                if (used(bones[i]))
                    RebuildW(mPrevQs + 4 * i, Physical(bin + 6 * i, mPrevQs + 4 * i));
            for (int j = 0; j < d; ++j, rows = true)
                for (int i = 0; i < n; ++i)
                    if (used(bones[i])) {
                        float delta[3];
                        Delta(row(j) + 3 * i, Unquantise(mMinRanges[i]), delta);
                        for (int c = 0; c < 3; ++c)
                            mPrevQs[4 * i + c] = mPrevQs[4 * i + c] + delta[c];
                    }
        }
        // w of a sample comes from the delta leading into it.
        if (rows)
            for (int i = 0; i < n; ++i)
                if (used(bones[i]))
                    RebuildW(mPrevQs + 4 * i, row(d - 1)[3 * i] & 1);
        mPrevKey = f;
        for (int i = 0; i < n; ++i) {
            if (!used(bones[i]))
                continue;
            // A bone's rotation is the four floats from float 4 of its part of the pose; its other
            // floats are left alone.
            float *out = sqt + kSQTFloatsPerBone * bones[i] + 4;
            const float *q0 = mPrevQs + 4 * i;
            if (key.interpolate) {
                float q1[4];
                const int g = f + 1;
                // The next sample is decoded into a local and not kept, so mPrevQs still holds
                // sample f. It comes from the following bin's physical row, or from sample f plus
                // row d; with 4 samples a bin, sample 3 is followed by the first of the next bin.
                if ((g >> p) != B) {
                    const uint8_t *next = mBins + static_cast<size_t>(g >> p) * mBinSize;
                    RebuildW(q1, Physical(next + 6 * i, q1));
                } else {
                    float delta[3];
                    const bool negative = Delta(row(d) + 3 * i, Unquantise(mMinRanges[i]), delta);
                    for (int c = 0; c < 3; ++c)
                        q1[c] = q0[c] + delta[c];
                    RebuildW(q1, negative);
                }
                float q[4];
                // A straight blend of two unit quaternions is shorter than 1, so it is normalised:
                // halfway between (0, 0, 0, 1) and (1, 0, 0, 0) the length is about 0.71.
                for (int c = 0; c < 4; ++c)
                    q[c] = q0[c] + (q1[c] - q0[c]) * key.weight;
                QuatNormalise(q);
                std::memcpy(out, q, sizeof(q));
            } else {
                std::memcpy(out, q0, 4 * sizeof(float));
            }
        }
    }
    // Constant bones are stored like physical entries and are decoded again on each evaluation,
    // also when no bone is animated.
    for (int c = 0; c < r->mNumConstBones; ++c) {
        if (!used(mConstBoneIdxs[c]))
            continue;
        float q[4];
        // Physical fills q while the arguments are evaluated, so RebuildW finds x, y, z in place.
        RebuildW(q, Physical(mConstPhysical + 6 * c, q));
        std::memcpy(sqt + kSQTFloatsPerBone * mConstBoneIdxs[c] + 4, q, sizeof(q));
    }
    return true;
}

bool FnDeltaQ::EvalSQT(float currentTime, float *sqt, const BoneMask *boneMask) {
    if (boneMask)
        return EvalSQTMasked(currentTime, boneMask, sqt);
    return Evaluate(currentTime, sqt, nullptr);
}

bool FnDeltaQ::EvalSQTMasked(float currentTime, const BoneMask *boneMask, float *sqt) {
    // This can still continue from an unmasked evaluation, which left every bone at mPrevKey.
    const bool ok = Evaluate(currentTime, sqt, boneMask);
    // Only the mask's bones moved on: the next evaluation starts afresh.
    mPrevKey = -1;
    return ok;
}

void FnDeltaQ::Eval(float previousTime, float currentTime, float *dofs) {
    (void)previousTime;
    Evaluate(currentTime, dofs, nullptr);
}

} // namespace QivGL4Anim
