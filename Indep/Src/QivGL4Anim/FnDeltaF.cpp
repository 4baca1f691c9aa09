/*
 * Decodes a bound record at a time t and writes its entries into a pose, blending the two samples
 * around t. SetAnimMemoryMap drops the old buffers, finds the target skeleton and binds the record
 * only if Check passes; the decoding then indexes on that promise without testing bounds again.
 * The buffers are taken by the first evaluation. In Evaluate, Sample picks the sample, Physical
 * and AddRow decode it, and the constants are written last. mPrevKey and mNextKey tell which
 * samples the two buffers hold, so a change of record or mask must set both to -1.
 */
#include "QivGL4Anim/FnDeltaF.hpp"

#include "Nokra/bFloatToInt.hpp"
#include "QivGL4Anim/AnimImage.hpp"
#include "QivGL4Anim/MemoryPoolManager.hpp"
#include "QivGL4Anim/Skeleton.hpp"

#include <cstring>

namespace QivGL4Anim {

namespace {

// Scales that bring the largest 16-bit code, 65535, and the largest delta byte, 255, to 1.
constexpr float kK = 1.0f / 65535.0f;
constexpr float kJ = 1.0f / 255.0f;

// Where a record's parts lie: bins, the constants' places and values.
struct Layout {
    const uint8_t *bins;
    // Bytes of a whole bin, bytes of the shorter last bin (0 if there is none) and the number of
    // whole bins.
    unsigned int fullSize, partialSize, fullBins;
    const uint16_t *constPlaces;
    const float *constValues;
    // One past the last constant value; Check measures the record's extent with it.
    const uint8_t *end;
};

// Works from the header fields alone and reads nothing behind them, so Check can call it before
// the rest is known to lie in the image. The bin power is a shift count here and must have been
// checked.
template <int C> Layout LayoutOf(const DeltaFRecord *r) {
    const unsigned int n = r->mNumBones, L = 1u << r->mBinLengthPower, N = r->mNumFrames;
    const size_t info = C == 1 ? sizeof(DeltaF1::DofInfo) : sizeof(DeltaF3::DofInfo);
    Layout l;
    l.bins = reinterpret_cast<const uint8_t *>(r) + sizeof(DeltaFRecord) + info * n;
    // A physical row of 2 * C * n bytes and L - 1 delta rows of C * n bytes, rounded up to even so
    // that the next bin's 16-bit values stay aligned. With C 1, n 3 and L 4 that is 6 + 9 = 15, so
    // 16.
    l.fullSize = (2u * C * n + (L - 1u) * C * n + 1u) & ~1u;
    const unsigned int rest = N % L;
    // With N 10 in the same example two samples remain: 6 + 3 = 9 bytes, rounded to 10, which puts
    // the constants 2 * 16 + 10 = 42 bytes after the first bin.
    l.partialSize = rest ? (2u * C * n + (rest - 1u) * C * n + 1u) & ~1u : 0u;
    l.fullBins = N / L;
    const uint8_t *after = l.bins + static_cast<size_t>(l.fullBins) * l.fullSize + l.partialSize;
    l.constPlaces = reinterpret_cast<const uint16_t *>(after);
    // The places are 16-bit and the values are floats, so the values' start is rounded up to a
    // multiple of 4; a gap of 2 bytes can lie between them.
    const uintptr_t values = reinterpret_cast<uintptr_t>(after + 2u * r->mNumConstBones);
    l.constValues = reinterpret_cast<const float *>((values + 3) & ~uintptr_t(3));
    l.end = reinterpret_cast<const uint8_t *>(l.constValues + static_cast<size_t>(C) * r->mNumConstBones);
    return l;
}

uint16_t Get16(const uint8_t *p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

} // namespace

// The order of the tests matters: each reads only what the ones before it have shown to lie in the
// image, first the header, then the parts whose extent the header's counts give.
template <int C> bool FnDeltaF<C>::Check(const AnimMemoryMap *map, const Skeleton *skeleton) {
    const ImageSpan image = ImageSpan::Of(map);
    const DeltaFRecord *r = reinterpret_cast<const DeltaFRecord *>(map);
    if (!image.Holds(r, sizeof(DeltaFRecord), 4)) {
        ReportBadRecord(map, "it lies outside its bank");
        return false;
    }
    // At least one sample gives bin 0 a physical row, and a power of at most 15 keeps the shifts
    // in range.
    if (r->mNumFrames < 1 || r->mBinLengthPower > 15) {
        ReportBadRecord(map, "it has %u samples in bins of 2^%u", r->mNumFrames, r->mBinLengthPower);
        return false;
    }
    // Evaluate keeps its selection in a stack array of this size. The limit is applied at binding,
    // whether or not a mask is used later.
    if (r->mNumBones > kMaskListSize) {
        ReportBadRecord(map, "its %u entries are more than the %d a masked evaluation lists", r->mNumBones,
                        kMaskListSize);
        return false;
    }
    const Layout l = LayoutOf<C>(r);
    const uint16_t *places = r->mDofIdxs.get();
    if (!image.Holds(r, static_cast<size_t>(l.end - reinterpret_cast<const uint8_t *>(r)), 4) ||
        (r->mNumBones && !image.HoldsArray(places, r->mNumBones))) {
        ReportBadRecord(map, "its bins, constants or places run past its bank");
        return false;
    }
    // Sample 0 lies at frame 0 and has no stored time, so there are N - 1 times and times[k]
    // belongs to sample k + 1.
    if (const uint16_t *times = r->mTimes.get()) {
        if (r->mNumFrames < 2 || !image.HoldsArray(times, r->mNumFrames - 1u)) {
            ReportBadRecord(map, "its sample times lie outside its bank");
            return false;
        }
        // Strict ascent from above 0 keeps Evaluate's divisors, times[0] and times[f] - times[f -
        // 1], from being 0. Times 3, 7 pass; 0, 7 and 3, 3 do not.
        for (int k = 0; k + 1 < r->mNumFrames; ++k)
            if (times[k] <= (k ? times[k - 1] : 0)) {
                ReportBadRecord(map, "its sample times do not ascend from frame 0");
                return false;
            }
    } else if (r->mTimes) {
        // The field is set although get() gives null. Treating that as "no times" would play the
        // record at one sample per frame.
        ReportBadRecord(map, "its sample times lie outside its bank");
        return false;
    }
    // Without a skeleton the pose counts 0 floats, so a record with any entry is refused.
    const int pose = skeleton ? skeleton->GetPoseSize() : 0;
    for (int i = 0; i < r->mNumBones + r->mNumConstBones; ++i) {
        const unsigned int at = i < r->mNumBones ? places[i] : l.constPlaces[i - r->mNumBones];
        // All C floats of an entry must fit: with C 3 and a 12-float pose, place 9 is the last
        // that passes.
        if (static_cast<int>(at) + C > pose) {
            ReportBadRecord(map, "entry %d writes float %u of a %d-float pose", i, at + C - 1, pose);
            return false;
        }
    }
    return true;
}

template <int C> FnDeltaF<C>::~FnDeltaF() {
    FreeBuffers();
}

template <int C> void FnDeltaF<C>::FreeBuffers() {
    // The three blocks exist together or not at all, so testing one is enough.
    if (mPrevVBlock) {
        MemoryPoolManager::DeleteBlock(mPrevVBlock);
        MemoryPoolManager::DeleteBlock(mNextVBlock);
        MemoryPoolManager::DeleteBlock(mMinRangesf);
    }
    mPrevVBlock = mNextVBlock = mMinRangesf = nullptr;
    mPrevValues = mNextValues = nullptr;
}

template <int C> void FnDeltaF<C>::SetAnimMemoryMap(AnimMemoryMap *anim) {
    // Buffers are sized for the record bound: a rebinding takes them anew.
    FreeBuffers();
    // Cleared before any return below: the keys and the mask would otherwise describe buffers that
    // are gone, and mpAnim has to stay null for a refused record.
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
    if (Check(anim, skeleton))
        mpAnim = anim;
}

// Takes the buffers once per bound record. A failure gives back whatever was obtained, so
// mPrevValues stays null and the next call tries again. A record without animated entries succeeds
// with no buffers.
template <int C> bool FnDeltaF<C>::InitBuffersAsRequired() {
    if (mPrevValues)
        return true;
    const int n = Record()->mNumBones;
    if (n == 0)
        return true;
    const unsigned int bytes = static_cast<unsigned int>(n) * kSlot * 4u + 15u;
    mPrevVBlock = MemoryPoolManager::NewBlock(bytes);
    mNextVBlock = MemoryPoolManager::NewBlock(bytes);
    mMinRangesf = MemoryPoolManager::NewBlock(static_cast<unsigned int>(n) * 16u * C);
    if (!mPrevVBlock || !mNextVBlock || !mMinRangesf) {
        MemoryPoolManager::DeleteBlock(mPrevVBlock);
        MemoryPoolManager::DeleteBlock(mNextVBlock);
        MemoryPoolManager::DeleteBlock(mMinRangesf);
        mPrevVBlock = mNextVBlock = mMinRangesf = nullptr;
        return false;
    }
    // Rounds up to a multiple of 16, for which the 15 extra bytes leave room: 0x1004 becomes
    // 0x1010. The unrounded pointers are kept for DeleteBlock.
    auto aligned = [](void *block) {
        return reinterpret_cast<float *>((reinterpret_cast<uintptr_t>(block) + 15) & ~uintptr_t(15));
    };
    mPrevValues = aligned(mPrevVBlock);
    mNextValues = aligned(mNextVBlock);
    MinRange *ranges = static_cast<MinRange *>(mMinRangesf);
    const uint8_t *info = reinterpret_cast<const uint8_t *>(Record()) + sizeof(DeltaFRecord);
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < C; ++c) {
            float physMin, R;
            uint16_t quantMin, quantRange;
            if constexpr (C == 1) {
                const DeltaF1::DofInfo *d = reinterpret_cast<const DeltaF1::DofInfo *>(info) + i;
                physMin = d->mPhysMin, R = d->mPhysRange, quantMin = d->mQuantMin,
                quantRange = d->mQuantRange;
            } else {
                const DeltaF3::DofInfo *d = reinterpret_cast<const DeltaF3::DofInfo *>(info) + i;
                physMin = d->mPhysMin[c], R = d->mPhysRange[c], quantMin = d->mQuantMin[c];
                quantRange = d->mQuantRange[c];
            }
            // Scales are worked out once here, so decoding a float later costs one multiplication
            // and one addition.
            ranges[i].physMin[c] = physMin;
            ranges[i].physRange[c] = R * kK;
            // The smallest delta lies between -R and R, and a step is at most 2R / 255. With R 10,
            // a quantMin of 0 gives -10 and 65535 gives 10; a quantRange of 65535 gives 20 / 255 a
            // step, so a delta byte of 255 adds 20 to the minimum.
            ranges[i].deltaMin[c] = ((static_cast<float>(quantMin) * kK) * 2.0f) * R - R;
            ranges[i].deltaRange[c] = ((static_cast<float>(quantRange) * kK) * 2.0f) * R * kJ;
        }
    return true;
}

template <int C> bool FnDeltaF<C>::GetLength(float &timeLength) const {
    if (!mpAnim)
        return false;
    const DeltaFRecord *r = Record();
    // One frame past the last sample, whose time is at N - 2: times 3, 7 with N 3 give 8. Check
    // admits times only with N of 2 or more, so the index is not negative.
    timeLength = r->mTimes ? static_cast<float>(r->mTimes.get()[r->mNumFrames - 2] + 1)
                           : static_cast<float>(r->mNumFrames);
    return true;
}

// Only the last bin can be partial, so those before b are whole and a single stride reaches b.
template <int C> const uint8_t *FnDeltaF<C>::Bin(int b) const {
    const Layout l = LayoutOf<C>(Record());
    return l.bins + static_cast<size_t>(b) * l.fullSize;
}

// Overwrites the chosen entries with the bin's first sample and uses nothing they held, so a
// decode can start here. A null selection means every entry.
template <int C> void FnDeltaF<C>::Physical(int bin, float *values, const uint8_t *selected) const {
    const MinRange *ranges = static_cast<const MinRange *>(mMinRangesf);
    const uint8_t *row = Bin(bin);
    for (int i = 0; i < Record()->mNumBones; ++i) {
        if (selected && !selected[i])
            continue;
        // The record packs C values per entry while the buffer gives each entry kSlot floats: with
        // C 3, entry 2 is read from value 6 on and written from float 8 on.
        for (int c = 0; c < C; ++c)
            values[i * kSlot + c] =
                static_cast<float>(Get16(row + 2 * (C * i + c))) * ranges[i].physRange[c] +
                ranges[i].physMin[c];
    }
}

// Row j of a bin leads from its sample j to sample j + 1: a positive sign steps forward over it,
// any other steps back.
template <int C>
void FnDeltaF<C>::AddRow(int bin, int row, float *values, float sign, const uint8_t *selected) const {
    const MinRange *ranges = static_cast<const MinRange *>(mMinRangesf);
    const int n = Record()->mNumBones;
    const uint8_t *deltas = Bin(bin) + 2 * C * n + static_cast<size_t>(row) * C * n;
    for (int i = 0; i < n; ++i) {
        if (selected && !selected[i])
            continue;
        for (int c = 0; c < C; ++c) {
            const float delta =
                static_cast<float>(deltas[C * i + c]) * ranges[i].deltaRange[c] + ranges[i].deltaMin[c];
            if (sign > 0.0f)
                values[i * kSlot + c] = values[i * kSlot + c] + delta;
            else
                values[i * kSlot + c] = values[i * kSlot + c] - delta;
        }
    }
}

// Picks the sample to decode, held to the first and last one. With times, the search starts from
// the sample decoded last, so steady playback moves few steps. For times 3, 7, 12 and T 8 it stops
// at times[1] and returns 2.
template <int C> int FnDeltaF<C>::Sample(float t) {
    const DeltaFRecord *r = Record();
    const int N = r->mNumFrames;
    const int T = bFloatToInt(t);
    const uint16_t *times = r->mTimes.get();
    if (!times)
        return T < 0 ? 0 : (T > N - 1 ? N - 1 : T);
    if (T < times[0])
        return 0;
    // The last sample whose time is at most T, from the hint.
    int i = mPrevKey <= 0 ? 0 : mPrevKey - 1;
    if (i > N - 2)
        i = N - 2;
    if (T < times[i]) {
        while (i > 0 && T < times[i])
            --i;
        return i + 1;
    }
    while (i < N - 2 && T >= times[i + 1])
        ++i;
    return i + 1;
}

// Writes only the floats of the selected entries; the rest of the pose keeps what it held.
template <int C> bool FnDeltaF<C>::Evaluate(float t, float *sqt, const BoneMask *mask) {
    if (!mpAnim || !InitBuffersAsRequired())
        return false;
    const DeltaFRecord *r = Record();
    const int n = r->mNumBones, N = r->mNumFrames, p = r->mBinLengthPower;
    const int L1 = (1 << p) - 1;
    const uint16_t *places = r->mDofIdxs.get();
    // The entries of the mask's bones.
    uint8_t list[kMaskListSize];
    const uint8_t *selected = nullptr;
    if (mask) {
        for (int i = 0; i < n; ++i)
            list[i] = mask->GetBone(places[i] / kSQTFloatsPerBone) ? 1 : 0;
        selected = list;
    }
    const int f = Sample(t);
    const int B = f >> p, d = f & L1;
    if (n > 0) {
        // The last interpolation already decoded this sample, so swapping the buffers makes it the
        // current one. The other buffer now holds an older sample and is marked empty.
        if (f == mNextKey) {
            std::swap(mPrevValues, mNextValues);
            std::swap(mPrevVBlock, mNextVBlock);
            mNextKey = -1;
        } else if (mPrevKey != -1 && (mPrevKey >> p) == B && d != 0 &&
                   (f >= mPrevKey || FnAnim::IsReverseDeltaSumEnabled())) {
            // Within a bin only the rows in between are applied. With p 3, going from sample 10 to
            // 13 adds rows 2, 3 and 4; going from 13 back to 11 subtracts rows 4 and 3. The same
            // sample again runs neither loop.
            const int dp = mPrevKey & L1;
            for (int row = dp; row < d; ++row)
                AddRow(B, row, mPrevValues, 1.0f, selected);
            for (int row = dp - 1; row >= d; --row)
                AddRow(B, row, mPrevValues, -1.0f, selected);
        } else {
            // Reached with an empty cache, in another bin, at a bin's first sample, or on a step
            // back while reverse sums are off.
            Physical(B, mPrevValues, selected);
            for (int row = 0; row < d; ++row)
                AddRow(B, row, mPrevValues, 1.0f, selected);
        }
    }
    mPrevKey = f;
    const uint16_t *times = r->mTimes.get();
    const int T = bFloatToInt(t);
    float s = 0.0f;
    bool needed;
    if (!times) {
        s = t - static_cast<float>(T);
        needed = t != static_cast<float>(T);
    } else if (f == 0) {
        // Between frame 0 and the first stored time: with times[0] 4, t 1 gives a weight of 0.25.
        s = t / static_cast<float>(times[0]);
        needed = t != 0.0f;
    } else {
        needed = t != static_cast<float>(times[f - 1]);
        // The last sample has no times[f] to read and is held instead. With times 3, 7, 12, t 4
        // falls in sample 1 and gives (4 - 3) / (7 - 3) = 0.25.
        if (f < N - 1)
            s = (t - static_cast<float>(times[f - 1])) / static_cast<float>(times[f] - times[f - 1]);
    }
    if (needed && f < N - 1 && n > 0) {
        const int g = f + 1;
        // While t stays between the same two samples, the later one is decoded once and reused.
        if (g != mNextKey) {
            // A sample that opens the next bin is stored whole in that bin's physical row: with p
            // 2, sample 3 is followed by sample 4 of bin 1. Otherwise it is the current sample
            // plus row d.
            if ((g >> p) != B) {
                Physical(g >> p, mNextValues, selected);
            } else {
                std::memcpy(mNextValues, mPrevValues, static_cast<size_t>(n) * kSlot * sizeof(float));
                AddRow(B, d, mNextValues, 1.0f, selected);
            }
            mNextKey = g;
        }
        for (int i = 0; i < n; ++i) {
            if (selected && !selected[i])
                continue;
            for (int c = 0; c < C; ++c) {
                const float a = mPrevValues[i * kSlot + c], b = mNextValues[i * kSlot + c];
                sqt[places[i] + c] = a + (b - a) * s;
            }
        }
    } else {
        for (int i = 0; i < n; ++i) {
            if (selected && !selected[i])
                continue;
            for (int c = 0; c < C; ++c)
                sqt[places[i] + c] = mPrevValues[i * kSlot + c];
        }
    }
    const Layout l = LayoutOf<C>(r);
    // Constants are written on every evaluation, even if nothing is animated, and a mask selects
    // them by bone as it does the animated entries.
    for (int k = 0; k < r->mNumConstBones; ++k) {
        const uint16_t at = l.constPlaces[k];
        if (mask && !mask->GetBone(at / kSQTFloatsPerBone))
            continue;
        for (int c = 0; c < C; ++c)
            sqt[at + c] = l.constValues[C * k + c];
    }
    return true;
}

template <int C> bool FnDeltaF<C>::EvalSQT(float currentTime, float *sqt, const BoneMask *boneMask) {
    if (!InitBuffersAsRequired())
        return false;
    if (boneMask)
        return EvalSQTMask(currentTime, sqt, boneMask);
    // The last evaluation was masked and left the entries outside its mask out of date in the
    // buffers. Forgetting both keys forces a decode from the physical row.
    if (mBoneMask) {
        mBoneMask = nullptr;
        mPrevKey = mNextKey = -1;
    }
    return Evaluate(currentTime, sqt, nullptr);
}

template <int C> bool FnDeltaF<C>::EvalSQTMask(float currentTime, float *sqt, const BoneMask *boneMask) {
    // Another mask may select entries that the buffers do not hold for the remembered samples.
    // Masks are told apart by address, not by content.
    if (boneMask != mBoneMask) {
        mBoneMask = boneMask;
        mPrevKey = mNextKey = -1;
    }
    return Evaluate(currentTime, sqt, boneMask);
}

template <int C> void FnDeltaF<C>::Eval(float previousTime, float currentTime, float *dofs) {
    (void)previousTime;
    EvalSQT(currentTime, dofs, nullptr);
}

template <int C> bool FnDeltaF<C>::EvalVel2D(float time, float *velocity) {
    // A velocity is two floats (x, z): a record writing past them answers none.
    if (!mpAnim)
        return false;
    const DeltaFRecord *r = reinterpret_cast<const DeltaFRecord *>(mpAnim);
    // The constant entries have their places of their own, after the bins.
    const uint16_t *places = r->mDofIdxs.get();
    const Layout l = LayoutOf<C>(r);
    // Animated and constant entries are both tested, since EvalSQT writes both. An F3 entry needs
    // three floats, so one at place 0 is already too long.
    for (int i = 0, n = r->mNumBones + r->mNumConstBones; i < n; ++i) {
        const unsigned int at = i < r->mNumBones ? places[i] : l.constPlaces[i - r->mNumBones];
        if (at + C > kVelocityFloats)
            return false;
    }
    return EvalSQT(time, velocity, nullptr);
}

template <int C> bool FnDeltaF<C>::EvalWeights(float time, float *weights) {
    return EvalSQT(time, weights, nullptr);
}

// The template bodies are visible only in this source, so other sources can link just the kinds
// instantiated here.
template class FnDeltaF<1>;
template class FnDeltaF<3>;

} // namespace QivGL4Anim
