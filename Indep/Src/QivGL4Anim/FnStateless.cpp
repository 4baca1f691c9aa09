/*
 * Evaluates keyed pose records straight from bank memory: scaled 16-bit vectors, or packed
 * four-component rotations that may link to a vector record with as many keys. InitAnimMemoryMap
 * checks a record without a skeleton and registers an evaluator for it; SetAnimMemoryMap checks it
 * against the loaded skeleton and binds it. Evaluation then reads without bounds tests, relying on
 * that binding. FindKey turns a time into a key, a blend switch and a fraction and moves the hint
 * mPrevKey; a rotation evaluator hands this result to its linked vector evaluator, so both use the
 * same key.
 */
#include "QivGL4Anim/FnStateless.hpp"

#include "Nokra/bFloatToInt.hpp"
#include "QivGL4Anim/AnimImage.hpp"
#include "QivGL4Anim/MemoryPoolManager.hpp"
#include "QivGL4Anim/Skeleton.hpp"

#include <cstring>

namespace QivGL4Anim {

// The constants are floats, so they start at the next multiple of 4 after the 16-bit keys. Three
// keys of one vector take 18 bytes; from an aligned start, 2 bytes of padding follow.
const float *StatelessF3::GetConstants() const {
    const uintptr_t end = reinterpret_cast<uintptr_t>(GetKeys() + 3u * mNumKeys * mNumBones);
    return reinterpret_cast<const float *>((end + 3) & ~uintptr_t(3));
}

namespace {

// The stored fields of the evaluator the bank reserves in front of a
// header: the key hint, the frames-per-second switch and rate.
template <class Fn> Fn *MakeInBank(AnimMemoryMap *map, const ImageSpan &image) {
    // Of the 24 bytes in front of the header, only bytes 16 to 19 are read: a 2-byte key hint, the
    // switch and the rate.
    const uint8_t *front = reinterpret_cast<const uint8_t *>(map) - 24;
    if (!image.Holds(front, 24, 4)) {
        ReportBadRecord(map, "the bank keeps no room in front of it for its evaluator");
        return nullptr;
    }
    Fn *fn = new Fn();
    if (!fn)
        return nullptr;
    std::memcpy(&fn->mPrevKey, front + 16, 2);
    fn->mUseFPS = front[18];
    fn->mFPS = front[19];
    // The new evaluator stays unbound until SetAnimMemoryMap has checked the record against a
    // skeleton.
    fn->mpAnim = nullptr;
    // When it cannot be registered, the evaluator still belongs to this function and is deleted
    // here.
    if (!InBankEvaluators::Add(map, fn, InBankEvaluators::gCurrentOwner)) {
        delete fn;
        return nullptr;
    }
    return fn;
}

// Key times ascend after 0 (key 0 lies at 0), one per key after the first.
bool CheckTimes(const AnimMemoryMap *map, const ImageSpan &image, const uint16_t *times, unsigned int keys) {
    if (!times)
        return keys >= 1;
    if (keys < 2 || !image.HoldsArray(times, keys - 1u)) {
        ReportBadRecord(map, "its %u keys' times lie outside its bank", keys);
        return false;
    }
    for (unsigned int k = 0; k + 1 < keys; ++k)
        if (times[k] <= (k ? times[k - 1] : 0)) {
            ReportBadRecord(map, "its key times do not ascend from frame 0");
            return false;
        }
    return true;
}

// No mask means that every bone is written.
bool InMask(const BoneMask *mask, int bone) {
    return !mask || mask->GetBone(bone);
}

} // namespace

// ---- the shared part ----

const AttributeBlock *FnStatelessBase::GetAttributes() const {
    return mpAnim ? Attributes() : nullptr;
}

// A rate already held, such as one read from the bank, wins over the attribute. The attribute's
// value comes back in the pointer itself, not behind it, and its low byte is the rate.
void FnStatelessBase::UseFPS(bool on) {
    mUseFPS = on;
    void *rate = nullptr;
    if (on && mFPS == 0 && GetAttribute(ID_FPS, rate))
        mFPS = static_cast<uint8_t>(reinterpret_cast<uintptr_t>(rate) & 0xFF);
}

// The length is in frames, whether or not mUseFPS is on. The last stored time is at index
// NumKeys() - 2, since key 0 has no entry: times 4 and 9 belong to keys 1 and 2 and give length
// 10.
bool FnStatelessBase::GetLength(float &length) const {
    if (!mpAnim)
        return false;
    const uint16_t *times = Times();
    length = times ? static_cast<float>(times[NumKeys() - 2] + 1) : static_cast<float>(NumKeys());
    return true;
}

void FnStatelessBase::Eval(float previousTime, float time, float *values) {
    (void)previousTime;
    EvalSQT(time, values, nullptr);
}

// Finds the key at or before a time and how far the time lies towards the next one. The result is
// clamped to the record's keys, so callers can index with it directly.
FnStatelessBase::Key FnStatelessBase::FindKey(float time) {
    const float f = mUseFPS ? time * static_cast<float>(mFPS) : time;
    const int i = bFloatToInt(f);
    const int n = NumKeys();
    const uint16_t *times = Times();
    Key k{0, false, 0.0f};
    if (!times) {
        k.key = i < 0 ? 0 : (i > n - 1 ? n - 1 : i);
        k.blend = f != static_cast<float>(i);
        k.fraction = f - static_cast<float>(i);
    } else {
        // Key j has its time at entry j - 1, and key 0 is at frame 0.
        auto at = [times](int j) { return j == 0 ? 0 : static_cast<int>(times[j - 1]); };
        // Before the first stored time the pose runs from key 0 to key 1, and no search is needed.
        if (i < times[0]) {
            k.key = 0;
            k.blend = f != 0.0f;
            k.fraction = f / static_cast<float>(times[0]);
        } else {
            // The search starts one key before the hint, and the hint is limited to this record's
            // keys before it is used. With times 4 and 9 and a hint of 2, frame 6 starts at key 1
            // and stays there, with fraction (6 - 4) / (9 - 4) = 0.4.
            int p = mPrevKey == 0 ? 0 : mPrevKey - 1;
            if (p > n - 1)
                p = n - 1;
            if (at(p) > i) {
                // Stopping at key 1 is enough, because this branch is reached only when key 1's
                // time is at or before i.
                while (p > 1 && at(p) > i)
                    --p;
            } else {
                while (p < n - 1 && at(p + 1) <= i)
                    ++p;
            }
            k.key = p;
            k.blend = f != static_cast<float>(at(p));
            if (p < n - 1)
                k.fraction = (f - static_cast<float>(at(p))) / static_cast<float>(at(p + 1) - at(p));
        }
    }
    // The last key has no successor, and blending from it would read past the keys.
    if (k.key == n - 1)
        k.blend = false;
    mPrevKey = static_cast<uint16_t>(k.key);
    return k;
}

// ---- float channels ----

bool FnStatelessF3::Check(const AnimMemoryMap *map, const Skeleton *skeleton) {
    const ImageSpan image = ImageSpan::Of(map);
    const StatelessF3 *r = reinterpret_cast<const StatelessF3 *>(map);
    if (!image.Holds(r, sizeof(StatelessF3), 4)) {
        ReportBadRecord(map, "it lies outside its bank");
        return false;
    }
    const unsigned int keys = r->mNumKeys, vectors = r->mNumBones, constants = r->mNumConstBones;
    bool ok = true;
    CheckedAttributes(map, r->mAttributeBlock, ok);
    if (!ok || !CheckTimes(map, image, r->mTimes.get(), keys)) {
        if (!ok)
            ReportBadRecord(map, "its attributes lie outside its bank");
        return false;
    }
    // EvalSQTMask lists one bone per vector in an array of kMaskListSize, so this limit protects
    // that array.
    if (vectors > static_cast<unsigned int>(kMaskListSize)) {
        ReportBadRecord(map, "its %u vectors are more than the %d a masked evaluation lists", vectors,
                        kMaskListSize);
        return false;
    }
    const uint16_t *places = r->mDofIdxs.get();
    if (!image.HoldsArray(r->GetDofInfo(), vectors) || !image.HoldsArray(r->GetKeys(), 3u * keys * vectors) ||
        !image.HoldsArray(r->GetConstants(), 3u * constants) ||
        ((vectors + constants) > 0 && !image.HoldsArray(places, vectors + constants))) {
        ReportBadRecord(map, "its keys, constants or places run past its bank");
        return false;
    }
    // Each place must leave room for four floats, because a blended vector also writes its fourth.
    // In a 24-float pose, 20 is the highest place accepted. Constants write three floats but are
    // held to the same limit.
    if (skeleton)
        for (unsigned int v = 0; v < vectors + constants; ++v)
            if (places[v] + 4 > skeleton->GetPoseSize()) {
                ReportBadRecord(map, "vector %u writes float %u of a %d-float pose", v, places[v] + 3u,
                                skeleton->GetPoseSize());
                return false;
            }
    return true;
}

// Does nothing for a record that already has an evaluator, so a second call is harmless. The check
// gets no skeleton, which leaves the pose limits to SetAnimMemoryMap.
void StatelessF3::InitAnimMemoryMap(AnimMemoryMap *map) {
    const ImageSpan image = ImageSpan::Of(map);
    if (InBankEvaluators::Find(map) || !FnStatelessF3::Check(map, nullptr))
        return;
    MakeInBank<FnStatelessF3>(map, image);
}

// Binds a record after a full check, but skips the check when the same record is bound again for
// the same skeleton. The record's bytes must therefore stay unchanged between bindings. On failure
// the evaluator is left unbound.
void FnStatelessF3::SetAnimMemoryMap(AnimMemoryMap *map) {
    const ImageSpan image = ImageSpan::Of(map);
    if (!image.Holds(map, sizeof(AnimMemoryMap), 4)) {
        mpAnim = nullptr;
        return;
    }
    const Skeleton *skeleton = Skeleton::FindTarget(map->mTargetCheckSum);
    if (map != mChecked || skeleton != mCheckedFor || !skeleton) {
        // Cleared before the checks, so that a failure cannot leave an earlier pass standing.
        mChecked = nullptr;
        if (!skeleton) {
            ReportBadRecord(map, "no loaded skeleton has its check-sum 0x%04X", map->mTargetCheckSum);
            mpAnim = nullptr;
            return;
        }
        if (!Check(map, skeleton)) {
            mpAnim = nullptr;
            return;
        }
        mChecked = map;
        mCheckedFor = skeleton;
    }
    mpAnim = map;
}

bool FnStatelessF3::EvalSQT(float time, float *sqt, const BoneMask *mask) {
    if (!mpAnim)
        return false;
    const Key k = FindKey(time);
    EvalSQTfast(time, sqt, mask, k.blend, k.key, k.fraction);
    return true;
}

// Evaluates at a key the caller has already found. The key must be below the record's key count,
// and interpolate may be set only when a next key exists.
void FnStatelessF3::EvalSQTfast(float time, float *sqt, const BoneMask *mask, bool interpolate, int key,
                                float fraction) {
    if (!mpAnim)
        return;
    if (mask) {
        EvalSQTMask(time, sqt, mask, interpolate, key, fraction);
        return;
    }
    const StatelessF3 *r = Record();
    const int vectors = r->mNumBones;
    const StatelessF3::DofInfo *info = r->GetDofInfo();
    // Keys are stored whole, one after another, so the same vector in the next key lies 3 *
    // vectors values further on.
    const int16_t *a = r->GetKeys() + 3 * key * vectors;
    const uint16_t *places = r->mDofIdxs.get();
    for (int v = 0; v < vectors; ++v) {
        float *out = sqt + places[v];
        for (int c = 0; c < 3; ++c) {
            // Each axis has its own scale: with range 0.01, stored values 250 and 350 give 2.5 and
            // 3.5, and fraction 0.5 gives 3.
            const float va = info[v].mRange[c] * static_cast<float>(a[3 * v + c]);
            if (interpolate) {
                const float vb = info[v].mRange[c] * static_cast<float>(a[3 * (vectors + v) + c]);
                out[c] = va + (vb - va) * fraction;
            } else {
                out[c] = va;
            }
        }
        if (interpolate)
            out[3] = 1.0f;
    }
    // Constant vectors are plain floats that do not depend on the key. Their places follow those
    // of the animated vectors in the same list.
    const float *constants = r->GetConstants();
    for (int c = 0; c < r->mNumConstBones; ++c)
        for (int k = 0; k < 3; ++k)
            sqt[places[vectors + c] + k] = constants[3 * c + k];
    (void)time;
}

// Does the work of EvalSQTfast for the bones in the mask, leaving the floats of other bones as
// they were. The mask is used untested here and must not be null.
void FnStatelessF3::EvalSQTMask(float time, float *sqt, const BoneMask *mask, bool interpolate, int key,
                                float fraction) {
    (void)time;
    if (!mpAnim)
        return;
    mBoneMask = mask;
    const StatelessF3 *r = Record();
    const int vectors = r->mNumBones;
    const StatelessF3::DofInfo *info = r->GetDofInfo();
    const int16_t *a = r->GetKeys() + 3 * key * vectors;
    const uint16_t *places = r->mDofIdxs.get();
    // The bones of the animated vectors, listed once per call.
    uint8_t bones[kMaskListSize];
    // A place counts floats in the pose, so dividing by the floats per bone gives the bone to look
    // up in the mask.
    for (int v = 0; v < vectors; ++v)
        bones[v] = static_cast<uint8_t>(places[v] / kSQTFloatsPerBone);
    for (int v = 0; v < vectors; ++v) {
        if (!mask->GetBone(bones[v]))
            continue;
        float *out = sqt + places[v];
        for (int c = 0; c < 3; ++c) {
            const float va = info[v].mRange[c] * static_cast<float>(a[3 * v + c]);
            if (interpolate) {
                const float vb = info[v].mRange[c] * static_cast<float>(a[3 * (vectors + v) + c]);
                out[c] = va + (vb - va) * fraction;
            } else {
                out[c] = va;
            }
        }
    }
    const float *constants = r->GetConstants();
    for (int c = 0; c < r->mNumConstBones; ++c) {
        const uint16_t place = places[vectors + c];
        if (mask->GetBone(place / kSQTFloatsPerBone))
            for (int k = 0; k < 3; ++k)
                sqt[place + k] = constants[3 * c + k];
    }
}

// ---- rotation channels ----

bool FnStatelessQ::Check(const AnimMemoryMap *map, const Skeleton *skeleton) {
    const ImageSpan image = ImageSpan::Of(map);
    const StatelessQ *r = reinterpret_cast<const StatelessQ *>(map);
    if (!image.Holds(r, sizeof(StatelessQ), 4)) {
        ReportBadRecord(map, "it lies outside its bank");
        return false;
    }
    const unsigned int keys = r->mNumKeys, bones = r->mNumBones, constants = r->mNumConstBones;
    bool ok = true;
    CheckedAttributes(map, r->mAttributeBlock, ok);
    if (!ok) {
        ReportBadRecord(map, "its attributes lie outside its bank");
        return false;
    }
    if (!CheckTimes(map, image, r->mTimes.get(), keys))
        return false;
    const uint8_t *boneIdxs = r->mBoneIdxs.get();
    if (!image.HoldsArray(r->GetKeys(), 4u * (keys * bones + constants)) ||
        ((bones + constants) > 0 && !image.HoldsArray(boneIdxs, bones + constants))) {
        ReportBadRecord(map, "its keys or bone numbers run past its bank");
        return false;
    }
    if (skeleton)
        for (unsigned int b = 0; b < bones + constants; ++b)
            if (boneIdxs[b] >= skeleton->GetNumBones()) {
                ReportBadRecord(map, "rotation %u names bone %u of a %d-bone skeleton", b, boneIdxs[b],
                                skeleton->GetNumBones());
                return false;
            }
    // The key counts must match because EvalSQT passes its own key to the linked channel. Only the
    // link itself is tested here; the linked record's arrays are checked when its own evaluator is
    // prepared and bound.
    if (r->mF3Ptr) {
        const StatelessF3 *f3 = r->mF3Ptr.get();
        if (!image.Holds(f3, sizeof(StatelessF3), 4) ||
            f3->mHeader.mAnimTypeId != AnimTypeId::ANIM_STATELESSF3 || f3->mNumKeys != r->mNumKeys) {
            ReportBadRecord(map, "its linked float channel is not a float channel of its keys in its bank");
            return false;
        }
    }
    return true;
}

// Also prepares the linked float channel, which may already have an evaluator of its own; Find
// returns that one or the one just made. If there is none, mF3 stays null.
void StatelessQ::InitAnimMemoryMap(AnimMemoryMap *map) {
    const ImageSpan image = ImageSpan::Of(map);
    if (InBankEvaluators::Find(map) || !FnStatelessQ::Check(map, nullptr))
        return;
    FnStatelessQ *fn = MakeInBank<FnStatelessQ>(map, image);
    const StatelessQ *r = reinterpret_cast<const StatelessQ *>(map);
    if (!fn || !r->mF3Ptr)
        return;
    AnimMemoryMap *f3 = reinterpret_cast<AnimMemoryMap *>(r->mF3Ptr.get());
    StatelessF3::InitAnimMemoryMap(f3);
    fn->mF3 = static_cast<FnStatelessF3 *>(InBankEvaluators::Find(f3));
}

// Follows the same check-once scheme as the float channel, then looks up and binds the linked
// channel on every call, even when the check was skipped.
void FnStatelessQ::SetAnimMemoryMap(AnimMemoryMap *map) {
    const ImageSpan image = ImageSpan::Of(map);
    if (!image.Holds(map, sizeof(AnimMemoryMap), 4)) {
        mpAnim = nullptr;
        return;
    }
    const Skeleton *skeleton = Skeleton::FindTarget(map->mTargetCheckSum);
    if (map != mChecked || skeleton != mCheckedFor || !skeleton) {
        mChecked = nullptr;
        if (!skeleton) {
            ReportBadRecord(map, "no loaded skeleton has its check-sum 0x%04X", map->mTargetCheckSum);
            mpAnim = nullptr;
            return;
        }
        if (!Check(map, skeleton)) {
            mpAnim = nullptr;
            return;
        }
        mChecked = map;
        mCheckedFor = skeleton;
    }
    mpAnim = map;
    const StatelessQ *r = Record();
    // The linked float channel's evaluator is the bank's own, bound to it.
    mF3 = r->mF3Ptr ? static_cast<FnStatelessF3 *>(
                          InBankEvaluators::Find(reinterpret_cast<AnimMemoryMap *>(r->mF3Ptr.get())))
                    : nullptr;
    if (mF3) {
        mF3->SetAnimMemoryMap(reinterpret_cast<AnimMemoryMap *>(r->mF3Ptr.get()));
        // Rotations are not evaluated without their linked channel: if that refuses its record,
        // this one is unbound too. Clearing mChecked makes the next binding run the full check
        // again.
        if (!mF3->GetAnimMemoryMap()) {
            mpAnim = nullptr;
            mChecked = nullptr;
        }
    }
}

// Searches for the key once and uses it for both records, so the linked channel's own times and
// hint play no part here.
bool FnStatelessQ::EvalSQT(float time, float *sqt, const BoneMask *mask) {
    if (!mpAnim)
        return false;
    const Key k = FindKey(time);
    if (mask) {
        EvalSQTMask(time, sqt, mask, k.blend, k.key, k.fraction);
    } else {
        const StatelessQ *r = Record();
        const int bones = r->mNumBones;
        const uint16_t *a = r->GetKeys() + 4 * k.key * bones;
        const uint8_t *boneIdxs = r->mBoneIdxs.get();
        // Each rotation is read whole before it is written: the pose may
        // lie anywhere.
        if (k.blend) {
            const uint16_t *b = a + 4 * bones;
            for (int v = 0; v < bones; ++v) {
                float q[4];
                for (int c = 0; c < 4; ++c) {
                    const float qa = UnpackFloat(a[4 * v + c]);
                    // The four components are blended one by one, and the result is not normalized
                    // here.
                    q[c] = qa + (UnpackFloat(b[4 * v + c]) - qa) * k.fraction;
                }
                // Floats 4 to 7 of a bone hold its rotation.
                std::memcpy(sqt + kSQTFloatsPerBone * boneIdxs[v] + 4, q, sizeof(q));
            }
        } else {
            for (int v = 0; v < bones; ++v) {
                float q[4];
                for (int c = 0; c < 4; ++c)
                    q[c] = UnpackFloat(a[4 * v + c]);
                std::memcpy(sqt + kSQTFloatsPerBone * boneIdxs[v] + 4, q, sizeof(q));
            }
        }
        // Skips all keys to reach the constant rotations, whose bone numbers follow the animated
        // ones in boneIdxs.
        const uint16_t *constants = r->GetKeys() + 4 * r->mNumKeys * bones;
        for (int c = 0; c < r->mNumConstBones; ++c) {
            float *out = sqt + kSQTFloatsPerBone * boneIdxs[bones + c] + 4;
            for (int i = 0; i < 4; ++i)
                out[i] = UnpackFloat(constants[4 * c + i]);
        }
    }
    // The same mask, key and fraction go to the linked channel, which keeps its vectors in step
    // with the rotations.
    if (mF3)
        mF3->EvalSQTfast(time, sqt, mask, k.blend, k.key, k.fraction);
    return true;
}

// Writes only the rotations of bones in the mask and leaves the others as they were. The record
// must be bound before the call, as mpAnim is not tested here.
void FnStatelessQ::EvalSQTMask(float time, float *sqt, const BoneMask *mask, bool interpolate, int key,
                               float fraction) {
    (void)time;
    mBoneMask = mask;
    const StatelessQ *r = Record();
    const int bones = r->mNumBones;
    const uint16_t *a = r->GetKeys() + 4 * key * bones;
    const uint8_t *boneIdxs = r->mBoneIdxs.get();
    for (int v = 0; v < bones; ++v) {
        if (!InMask(mask, boneIdxs[v]))
            continue;
        float *out = sqt + kSQTFloatsPerBone * boneIdxs[v] + 4;
        for (int c = 0; c < 4; ++c) {
            const float qa = UnpackFloat(a[4 * v + c]);
            // The next key's copy of rotation v lies bones rotations further on; it is read only
            // when blending, so the last key is never read past.
            out[c] = interpolate ? qa + (UnpackFloat(a[4 * (bones + v) + c]) - qa) * fraction : qa;
        }
    }
    const uint16_t *constants = r->GetKeys() + 4 * r->mNumKeys * bones;
    for (int c = 0; c < r->mNumConstBones; ++c) {
        if (!InMask(mask, boneIdxs[bones + c]))
            continue;
        float *out = sqt + kSQTFloatsPerBone * boneIdxs[bones + c] + 4;
        for (int i = 0; i < 4; ++i)
            out[i] = UnpackFloat(constants[4 * c + i]);
    }
}

} // namespace QivGL4Anim
