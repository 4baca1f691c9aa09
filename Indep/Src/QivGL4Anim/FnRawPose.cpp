/*
 * Turns stored poses into bone transforms, from two kinds of record. A raw pose channel holds
 * whole frames of floats, and a signature walked alongside the data tells which bone and which
 * kind of channel each float belongs to. A pose animation holds key times and pose numbers, and
 * takes the poses themselves from a palette bank passed in with each evaluation. Both are checked
 * when bound, the palette when first used, and the evaluation loops rely on those checks for their
 * bounds.
 */
#include "QivGL4Anim/FnRawPose.hpp"

#include "Nokra/bFloatToInt.hpp"
#include "Nokra/bPrintf.hpp"
#include "QivGL4Anim/AnimImage.hpp"
#include "QivGL4Anim/MemoryPoolManager.hpp"
#include "QivGL4Anim/QuatMath.hpp"
#include "QivGL4Anim/Skeleton.hpp"

#include <cstring>

namespace QivGL4Anim {

namespace {

// One step above the float nearest to pi / 180, as the tools convert.
constexpr float kDegreesToRadians = 0.017453294f;

// Has to match what the readers below advance by, as bones left out by a mask are skipped with
// this count.
int FloatsOf(int32_t type) {
    return type == QUAT ? 4 : 3;
}

void EulerOf(const float *degrees, float *q) {
    EulerQuat(degrees[0] * kDegreesToRadians, degrees[1] * kDegreesToRadians, degrees[2] * kDegreesToRadians,
              q);
}

} // namespace

// The readers take the cursor by reference and move it past what they used, ready for the next
// channel.
void QuatF4(const float *&data, float *out) {
    for (int i = 0; i < 4; ++i)
        out[i] = data[i];
    data += 4;
}

void EulF3(const float *&data, float *out) {
    EulerOf(data, out);
    data += 3;
}

// out is the bone's quaternion; the translation starts four floats on, and the float after its
// three is left as it was.
void TranF3(const float *&data, float *out) {
    for (int i = 0; i < 3; ++i)
        out[4 + i] = data[i];
    data += 3;
}

void QuatF4Interp(float w, const float *&data0, const float *&data1, float *out) {
    QuatBlendF4(w, data0, data1, out);
    data0 += 4;
    data1 += 4;
}

// The angles become quaternions before the blend, so the rotations are blended and not each angle
// by itself.
void EulF3Interp(float w, const float *&data0, const float *&data1, float *out) {
    float a[4], b[4];
    EulerOf(data0, a);
    EulerOf(data1, b);
    QuatBlendF4(w, a, b, out);
    data0 += 3;
    data1 += 3;
}

void TranF3Interp(float w, const float *&data0, const float *&data1, float *out) {
    for (int i = 0; i < 3; ++i)
        out[4 + i] = data0[i] + (data1[i] - data0[i]) * w;
    data0 += 3;
    data1 += 3;
}

// ---- pose palette banks ----

bool PosePaletteBank::IsSkelCompatible(const Skeleton *skeleton) const {
    return skeleton && skeleton->mCheckSum == mSkelCheckSum;
}

bool PosePaletteBank::IsAnimCompatible(const FnAnim *anim) const {
    return anim && anim->GetTargetCheckSum() == mSkelCheckSum;
}

// ---- raw pose channels ----

bool RawPoseChannel::Check(const AnimMemoryMap *map, const Skeleton *skeleton, bool report) {
    // Establishes what EvalFrame and Eval take for granted: at least one frame, groups that end
    // inside the signature, and frames long enough for their channels. A null skeleton skips the
    // bone test.
    const ImageSpan image = ImageSpan::Of(map);
    const RawPoseChannel *r = reinterpret_cast<const RawPoseChannel *>(map);
    auto fail = [&](const char *what) {
        if (report)
            ReportBadRecord(map, "%s", what);
        return false;
    };
    if (!image.Holds(r, sizeof(RawPoseChannel), 4))
        return fail("it lies outside its bank");
    if (r->mSigSize < 0 || r->mFrameSize < 0 || r->mNumFrames < 1 ||
        !image.HoldsArray(r->GetSignature(false), 2 * static_cast<size_t>(r->mSigSize)) ||
        !image.HoldsArray(r->GetFrames(),
                          static_cast<size_t>(r->mNumFrames) * static_cast<size_t>(r->mFrameSize)))
        return fail("its signatures or frames run past its bank");
    const int32_t *plain = r->GetSignature(false), *blend = r->GetSignature(true);
    int32_t floats = 0;
    // A signature is a run of groups, one per bone in order: a count, then that many channel
    // types. A count of 0 passes over a bone, so 2 QUAT TRAN 0 1 EUL gives channels to bones 0 and
    // 2 and none to bone 1.
    for (int32_t at = 0, bone = 0; at < r->mSigSize; ++bone) {
        if (plain[at] != blend[at] || plain[at] < 0 || plain[at] > r->mSigSize - at - 1)
            return fail("a group of its signatures runs past them or the two differ");
        const int32_t count = plain[at++];
        // Empty groups write nothing, so they may run past the last bone.
        if (count > 0 && skeleton && bone >= skeleton->GetNumBones())
            return fail("a group names a bone past the skeleton");
        for (int32_t c = 0; c < count; ++c, ++at) {
            if (plain[at] != blend[at])
                return fail("its two signatures differ");
            if (plain[at] != QUAT && plain[at] != EUL && plain[at] != TRAN)
                return false; // reported when the bank was prepared
            floats += FloatsOf(plain[at]);
        }
    }
    // A frame may hold spare floats, since its start is worked out from mFrameSize and not from
    // where the last read stopped.
    if (floats > r->mFrameSize)
        return fail("its channels read more floats than a frame holds");
    return true;
}

// Changes nothing in the record: it prints a line for the first unknown type and stops. Check
// refuses such a type later without a message of its own.
void RawPoseChannel::InitAnimMemoryMap(AnimMemoryMap *map) {
    const ImageSpan image = ImageSpan::Of(map);
    const RawPoseChannel *r = reinterpret_cast<const RawPoseChannel *>(map);
    if (!image.Holds(r, sizeof(RawPoseChannel), 4) || r->mSigSize < 0 ||
        !image.HoldsArray(r->GetSignature(false), 2 * static_cast<size_t>(r->mSigSize)))
        return;
    for (bool interpolating : {false, true}) {
        const int32_t *sig = r->GetSignature(interpolating);
        for (int32_t at = 0; at < r->mSigSize;) {
            const int32_t count = sig[at++];
            for (int32_t c = 0; c < count && at < r->mSigSize; ++c, ++at)
                if (sig[at] != QUAT && sig[at] != EUL && sig[at] != TRAN) {
                    bReleasePrintf("Bad signature channel type\n");
                    return;
                }
            if (count < 0)
                break;
        }
    }
}

// The frame number is not checked here; Eval clamps it. Bones the mask leaves out keep what sqt
// held.
void RawPoseChannel::EvalFrame(int frame, float *sqt, const BoneMask *mask) const {
    const int32_t *sig = GetSignature(false);
    const float *data = GetFrames() + static_cast<size_t>(frame) * static_cast<size_t>(mFrameSize);
    for (int32_t at = 0, bone = 0; at < mSigSize; ++bone) {
        const int32_t count = sig[at++];
        const bool used = !mask || mask->GetBone(bone);
        float *out = sqt + kSQTFloatsPerBone * bone + 4;
        for (int32_t c = 0; c < count; ++c, ++at) {
            // The data of a bone left out still has to be stepped over, or later bones would read
            // its floats.
            if (!used) {
                data += FloatsOf(sig[at]);
                continue;
            }
            switch (sig[at]) {
            case QUAT:
                QuatF4(data, out);
                break;
            case EUL:
                EulF3(data, out);
                break;
            default:
                TranF3(data, out);
                break;
            }
        }
    }
}

void RawPoseChannel::Eval(float time, float *sqt, bool interp, const BoneMask *mask) const {
    const int f = bFloatToInt(time);
    if (f < 0) {
        EvalFrame(0, sqt, mask);
        return;
    }
    // Holding the last frame from here on also ensures that frame f + 1 exists for the blend
    // below.
    if (f >= mNumFrames - 1) {
        EvalFrame(mNumFrames - 1, sqt, mask);
        return;
    }
    // At time 2.25, f is 2 and w is 0.25, so frames 2 and 3 are blended. A whole time, or interp
    // off, reads frame f alone.
    const float w = time - static_cast<float>(f);
    if (w == 0.0f || !interp) {
        EvalFrame(f, sqt, mask);
        return;
    }
    const int32_t *sig = GetSignature(true);
    const float *data0 = GetFrames() + static_cast<size_t>(f) * static_cast<size_t>(mFrameSize);
    const float *data1 = data0 + mFrameSize;
    for (int32_t at = 0, bone = 0; at < mSigSize; ++bone) {
        const int32_t count = sig[at++];
        const bool used = !mask || mask->GetBone(bone);
        float *out = sqt + kSQTFloatsPerBone * bone + 4;
        for (int32_t c = 0; c < count; ++c, ++at) {
            if (!used) {
                data0 += FloatsOf(sig[at]);
                data1 += FloatsOf(sig[at]);
                continue;
            }
            switch (sig[at]) {
            case QUAT:
                QuatF4Interp(w, data0, data1, out);
                break;
            case EUL:
                EulF3Interp(w, data0, data1, out);
                break;
            default:
                TranF3Interp(w, data0, data1, out);
                break;
            }
        }
    }
}

void FnRawPoseChannel::SetAnimMemoryMap(AnimMemoryMap *map) {
    const ImageSpan image = ImageSpan::Of(map);
    mpAnim = nullptr;
    if (!image.Holds(map, sizeof(AnimMemoryMap), 4))
        return;
    // The skeleton has to be loaded before the channel is bound, as its bone count limits the
    // groups.
    const Skeleton *skeleton = Skeleton::FindTarget(map->mTargetCheckSum);
    if (!skeleton) {
        ReportBadRecord(map, "no loaded skeleton has its check-sum 0x%04X", map->mTargetCheckSum);
        return;
    }
    if (RawPoseChannel::Check(map, skeleton, true))
        mpAnim = map;
}

void FnRawPoseChannel::Eval(float previousTime, float time, float *sqt) {
    (void)previousTime;
    if (mpAnim)
        GetRawPoseChannel()->Eval(time, sqt, mInterp != 0, nullptr);
}

bool FnRawPoseChannel::GetLength(float &length) const {
    if (!mpAnim)
        return false;
    // This is the number of frames, not the time of the last one: 30 frames give 30, though the
    // pose stops changing at 29.
    length = static_cast<float>(GetRawPoseChannel()->mNumFrames);
    return true;
}

bool FnRawPoseChannel::EvalSQT(float time, float *sqt, const BoneMask *mask) {
    if (!mpAnim)
        return false;
    GetRawPoseChannel()->Eval(time, sqt, mInterp != 0, mask);
    return true;
}

// ---- pose animations ----

bool PoseAnim::Check(const AnimMemoryMap *map) {
    const ImageSpan image = ImageSpan::Of(map);
    const PoseAnim *r = reinterpret_cast<const PoseAnim *>(map);
    if (!image.Holds(r, sizeof(PoseAnim), 4)) {
        ReportBadRecord(map, "it lies outside its bank");
        return false;
    }
    const uint16_t *times = r->mTimes.get();
    if (r->mNumKeys < 1 || !image.HoldsArray(times, r->mNumKeys) ||
        !image.HoldsArray(r->mPoseIndices.get(), r->mNumKeys)) {
        ReportBadRecord(map, "its %u keys lie outside its bank", r->mNumKeys);
        return false;
    }
    // Strictly rising times keep the gap that EvalPose divides by from being zero.
    for (int k = 1; k < r->mNumKeys; ++k)
        if (times[k] <= times[k - 1]) {
            ReportBadRecord(map, "its key times do not ascend");
            return false;
        }
    return true;
}

void PoseAnim::InitAnimMemoryMap(AnimMemoryMap *map) {
    const ImageSpan image = ImageSpan::Of(map);
    // A record that already has an evaluator keeps it, so preparing it twice adds no second one.
    if (InBankEvaluators::Find(map) || !Check(map))
        return;
    // Only the base part fits the 16 bytes in front; the key hint lives here.
    if (!image.Holds(reinterpret_cast<const uint8_t *>(map) - 16, 16, 4)) {
        ReportBadRecord(map, "the bank keeps no room in front of it for its evaluator");
        return;
    }
    FnPoseAnim *fn = new FnPoseAnim();
    // An evaluator the table refuses still belongs to this function and has to be freed.
    if (fn && !InBankEvaluators::Add(map, fn, InBankEvaluators::gCurrentOwner))
        delete fn;
}

void FnPoseAnim::SetAnimMemoryMap(AnimMemoryMap *map) {
    // The check runs again only when the record changes or the last one failed. The checked
    // palette is dropped as well, since its checks used the old record's palette and pose numbers.
    if (map != mChecked) {
        mChecked = nullptr;
        mCheckedBank = nullptr;
        if (!map || !PoseAnim::Check(map)) {
            mpAnim = nullptr;
            return;
        }
        mChecked = map;
    }
    mpAnim = map;
}

bool FnPoseAnim::GetLength(float &length) const {
    length = 0.0f;
    return true;
}

const PosePalette *FnPoseAnim::Palette(const PosePaletteBank *bank) {
    if (bank == mCheckedBank && bank)
        return mCheckedPalette;
    const ImageSpan image = ImageSpan::Of(bank);
    const PoseAnim *r = Record();
    const Skeleton *skeleton = Skeleton::FindTarget(mpAnim->mTargetCheckSum);
    if (!image.Holds(bank, sizeof(PosePaletteBank), 4) ||
        !image.HoldsArray(bank->GetPalettes(), bank->mNumPalettes) ||
        r->mPaletteIndex >= bank->mNumPalettes || !skeleton) {
        ReportBadRecord(mpAnim, "its palette %u is not one of its pose bank's, or its skeleton is not loaded",
                        r->mPaletteIndex);
        return nullptr;
    }
    const PosePalette *p = RecordIn(image, bank->GetPalettes()[r->mPaletteIndex]);
    // Each element takes 4 floats of a pose, quaternions first, then translations: 20 and 2 make
    // 22 elements and 88 floats.
    const size_t elements = p ? static_cast<size_t>(p->mNumQs) + p->mNumTs : 0;
    bool ok = p && image.HoldsArray(p->mDofIndices.get(), elements) &&
              image.HoldsArray(p->mPoseData.get(), static_cast<size_t>(p->mNumPoses) * 4 * elements);
    for (int k = 0; ok && k < r->mNumKeys; ++k)
        ok = r->mPoseIndices.get()[k] < p->mNumPoses;
    // Four floats of room are asked for even where a translation writes three; in a pose of 100
    // floats the last place allowed is 96.
    for (size_t e = 0; ok && e < elements; ++e)
        ok = p->mDofIndices.get()[e] + 4 <= skeleton->GetPoseSize();
    if (!ok) {
        ReportBadRecord(mpAnim, "its poses, their places or its pose numbers do not fit palette %u",
                        r->mPaletteIndex);
        return nullptr;
    }
    // Set only on success, so a bank that failed is checked again on the next call.
    mCheckedBank = bank;
    mCheckedPalette = p;
    return p;
}

bool FnPoseAnim::EvalPose(float time, const PosePaletteBank *bank, float *pose) {
    if (!mpAnim)
        return false;
    const PosePalette *palette = Palette(bank);
    if (!palette)
        return false;
    const PoseAnim *r = Record();
    const uint16_t *times = r->mTimes.get();
    const int K = r->mNumKeys;
    int k;
    bool interpolate = false;
    float s = 0.0f;
    // Outside the keys the end pose is held. These two cases also catch a record of one key, so
    // the search below has at least two.
    if (time <= static_cast<float>(times[0])) {
        k = 0;
    } else if (time >= static_cast<float>(times[K - 1])) {
        k = K - 1;
    } else {
        const int f = bFloatToInt(time);
        // The search starts at the key used last, which takes few steps in steady playback. That
        // key may stem from a longer record bound before, hence the limit to K - 1.
        k = mPrevKey < K ? mPrevKey : K - 1;
        while (k > 0 && times[k] > f)
            --k;
        while (k < K - 1 && times[k + 1] <= f)
            ++k;
        interpolate = time != static_cast<float>(times[k]);
        const float w = (time - static_cast<float>(times[k])) / static_cast<float>(times[k + 1] - times[k]);
        // The eased weight is flat at both keys: between keys at 10 and 20, time 12.5 gives w =
        // 0.25 and s = 0.15625.
        s = w * w * (3.0f - 2.0f * w);
    }
    mPrevKey = static_cast<uint16_t>(k);
    const int elements = palette->mNumQs + palette->mNumTs;
    const float *data = palette->mPoseData.get();
    const uint16_t *dofs = palette->mDofIndices.get();
    const float *a = data + static_cast<size_t>(r->mPoseIndices.get()[k]) * 4 * static_cast<size_t>(elements);
    const float *b =
        interpolate ? data + static_cast<size_t>(r->mPoseIndices.get()[k + 1]) * 4 * elements : a;
    // Places are float offsets into pose, the translations' listed after the quaternions'. A
    // translation's fourth stored float is not copied.
    for (int j = palette->mNumTs - 1; j >= 0; --j) {
        const int e = palette->mNumQs + j;
        float *out = pose + dofs[e];
        for (int c = 0; c < 3; ++c)
            out[c] = interpolate ? a[4 * e + c] + (b[4 * e + c] - a[4 * e + c]) * s : a[4 * e + c];
    }
    for (int j = palette->mNumQs - 1; j >= 0; --j) {
        float *out = pose + dofs[j];
        // On a key, or outside the keys, the stored quaternion is copied as it is, without passing
        // through the blend.
        if (interpolate)
            FastQuatBlendF4(s, a + 4 * j, b + 4 * j, out);
        else
            std::memcpy(out, a + 4 * j, 4 * sizeof(float));
    }
    return true;
}

} // namespace QivGL4Anim
