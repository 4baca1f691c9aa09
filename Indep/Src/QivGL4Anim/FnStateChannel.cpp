/*
 * Binds and evaluates two kinds of bank record: keys of packed state fields, and a phase angle
 * sampled at a fixed rate. Each binding clears mpAnim, checks the record against its image and
 * sets mpAnim only at the end, so evaluators take a null mpAnim as unbound and otherwise rely on
 * those checks. The state binding steps through the field descriptors just as Decode does, so the
 * two must change together. State evaluation also moves a key hint kept in the channel.
 */
#include "QivGL4Anim/FnStateChannel.hpp"

#include "Nokra/bFloatToInt.hpp"
#include "QivGL4Anim/AnimImage.hpp"
#include "QivGL4Anim/Skeleton.hpp"

#include <cmath>
#include <cstring>

namespace QivGL4Anim {

namespace {

constexpr float kDegreesPerStep = 1.4117647f; // 360 / 255

// Encodings 0 to 2 are bit fields of 1, 2 and 4 bits.
int BitsOf(int encoding) {
    return encoding == 0 ? 1 : encoding == 1 ? 2 : 4;
}

// Encodings 3 to 5 are whole fields of 1, 2 and 4 bytes.
int BytesOf(int encoding) {
    return encoding == 3 ? 1 : encoding == 4 ? 2 : 4;
}

// Code 2 gives width 0: the field is stepped over but not stored.
int WidthOf(int code) {
    return code == 0 ? 1 : code == 1 ? 2 : code == 3 ? 4 : 0;
}

} // namespace

// ---- raw states ----

float RawStateChan::GetStartTime(int k) const {
    // The time is copied out because mKeySize need not be a multiple of 4, so later keys may lie
    // unaligned.
    float t;
    std::memcpy(&t, GetKey(k), 4);
    return t;
}

// A descriptor holds the encoding in bits 13 to 15, the width code in bits 11 and 12 and the state
// offset in the low 8 bits. For example, 0x2805 reads two bits and stores them as a 2-byte number
// at byte 5.
void RawStateChan::Decode(const uint8_t *keyData, State *state) const {
    const uint8_t *p = keyData + 4;
    int b = 0;
    uint32_t value = 0;
    for (int i = 0; i < mNumFields; ++i) {
        const uint16_t d = GetDecodeData()[i];
        const int encoding = d >> 13;
        if (encoding <= 2) {
            const int w = BitsOf(encoding);
            b += w;
            // Bits are taken from the top of the byte down: a 2-bit field after a 1-bit field has
            // b = 3 and shifts the byte right by 5.
            value = (static_cast<uint32_t>(*p) >> (8 - b)) & ((1u << w) - 1u);
        } else if (encoding <= 5) {
            value = 0;
            std::memcpy(&value, p, static_cast<size_t>(BytesOf(encoding)));
            p += BytesOf(encoding);
        }
        if (b >= 8) {
            ++p;
            b = 0;
        }
        // Encodings 6 and 7 read nothing, so value still holds the field before and is stored
        // again here.
        const int width = WidthOf((d >> 11) & 3);
        if (width)
            std::memcpy(state->mBuffer + (d & 0xFF), &value, static_cast<size_t>(width));
    }
}

void FnRawStateChan::SetAnimMemoryMap(AnimMemoryMap *map) {
    mpAnim = nullptr;
    const ImageSpan image = ImageSpan::Of(map);
    const RawStateChan *r = reinterpret_cast<const RawStateChan *>(map);
    // The counts may be read only once the fixed part is known to lie in the image. A key needs at
    // least 4 bytes for its start time.
    if (!image.Holds(r, sizeof(RawStateChan), 4) || !image.HoldsArray(r->GetDecodeData(), r->mNumFields) ||
        (r->mNumKeys &&
         (r->mKeySize < 4 || !image.Holds(r->GetKey(0), static_cast<size_t>(r->mNumKeys) * r->mKeySize)))) {
        if (map)
            ReportBadRecord(map, "its fields or keys run past its bank");
        return;
    }
    // Every field read inside its key and written inside the state.
    int at = 4, b = 0, bytes = 0;
    for (int i = 0; i < r->mNumFields; ++i) {
        const uint16_t d = r->GetDecodeData()[i];
        const int encoding = d >> 13;
        if (encoding <= 2) {
            if (b + BitsOf(encoding) > 8 || at >= r->mKeySize) {
                ReportBadRecord(map, "field %d reads past its key's byte", i);
                return;
            }
            b += BitsOf(encoding);
        } else if (encoding <= 5) {
            at += BytesOf(encoding);
            if (at > r->mKeySize) {
                ReportBadRecord(map, "field %d reads past its %u-byte key", i, r->mKeySize);
                return;
            }
        }
        if (b >= 8) {
            ++at;
            b = 0;
        }
        const int width = WidthOf((d >> 11) & 3);
        // A 4-byte number at offset 76 just fits the 80 bytes; at 77 it is refused.
        if ((d & 0xFF) + width > State::kSize) {
            ReportBadRecord(map, "field %d writes byte %d of the %d-byte state", i, (d & 0xFF) + width - 1,
                            State::kSize);
            return;
        }
        if ((d & 0xFF) + width > bytes)
            bytes = (d & 0xFF) + width;
    }
    mStateBytes = bytes;
    // The hint may come from a longer record bound earlier.
    if (mKeyIdx >= r->mNumKeys)
        mKeyIdx = 0;
    mpAnim = map;
}

bool FnRawStateChan::GetLength(float &length) const {
    if (!mpAnim)
        return false;
    length = static_cast<float>(Record()->mNumFrames);
    return true;
}

// Steps from the last key found, so small moves in time cost few reads. With keys at 0, 10 and 20
// and the hint on key 2, time 12 steps back to key 1. A time before key 0 gives key 0.
bool FnRawStateChan::EvalState(float time, State *state) {
    if (!mpAnim || Record()->mNumKeys == 0)
        return false;
    const RawStateChan *r = Record();
    const int K = r->mNumKeys;
    int i = mKeyIdx < K ? mKeyIdx : K - 1;
    int k;
    if (r->GetStartTime(i) <= time) {
        k = i;
        while (k < K - 1 && !(r->GetStartTime(k + 1) > time))
            ++k;
    } else {
        k = i - 1;
        while (k > 0 && !(r->GetStartTime(k) <= time))
            --k;
        if (k < 0)
            k = 0;
    }
    r->Decode(r->GetKey(k), state);
    mKeyIdx = k;
    return true;
}

void FnRawStateChan::Eval(float previousTime, float time, float *values) {
    (void)previousTime;
    // Raw values are a pose: written only where one pose of the skeleton holds the state.
    const Skeleton *skeleton = mpAnim ? Skeleton::FindTarget(mpAnim->mTargetCheckSum) : nullptr;
    if (skeleton && mStateBytes <= skeleton->GetPoseSize() * 4)
        EvalState(time, reinterpret_cast<State *>(values));
}

// Only keys strictly later than startTime count, so passing in the time found gives the next
// match. Without a match, time is left alone; the key hint is neither used nor moved.
bool FnRawStateChan::FindTime(const StateTest &test, float startTime, float &time) {
    if (!mpAnim)
        return false;
    const RawStateChan *r = Record();
    State work{};
    for (int k = 0; k < r->mNumKeys; ++k) {
        if (!(r->GetStartTime(k) > startTime))
            continue;
        r->Decode(r->GetKey(k), &work);
        if (test.Pass(&work)) {
            time = r->GetStartTime(k);
            return true;
        }
    }
    return false;
}

// ---- phase ----

void FnPhaseChan::SetAnimMemoryMap(AnimMemoryMap *map) {
    mpAnim = nullptr;
    const ImageSpan image = ImageSpan::Of(map);
    const PhaseChan *r = reinterpret_cast<const PhaseChan *>(map);
    if (!image.Holds(r, sizeof(PhaseChan), 4) || r->mNumFrames < 1) {
        if (map)
            ReportBadRecord(map, "it lies outside its bank or has no frames");
        return;
    }
    mIdx = 0;
    mCurrentFrame = r->mStartTime;
    mRight = (r->mFlag & 1) == 0;
    mSampleRate = 1;
    // The lowest set bit of 3 to 6 picks 1, 2, 4 or 8 frames per sample; with none set the rate
    // stays 1.
    for (int bit = 3; bit <= 6; ++bit)
        if (r->mFlag & (1 << bit)) {
            mSampleRate = static_cast<uint8_t>(1 << (bit - 3));
            break;
        }
    // Up to the last whole sample and the one after it.
    mNumSamples = (r->mNumFrames - 1) / mSampleRate + 2;
    // 10 frames at rate 4 need 9 / 4 + 2 = 4 samples, for frames 0, 4, 8 and 12.
    if (!image.Holds(r->GetSamples(), static_cast<size_t>(mNumSamples))) {
        ReportBadRecord(map, "its %d samples run past its bank", mNumSamples);
        return;
    }
    mpAnim = map;
}

bool FnPhaseChan::GetLength(float &length) const {
    if (!mpAnim)
        return false;
    length = static_cast<float>(Record()->mNumFrames);
    return true;
}

PhaseChan *FnPhaseChan::GetPhaseChan() {
    return reinterpret_cast<PhaseChan *>(mpAnim);
}

void FnPhaseChan::Eval(float previousTime, float time, float *angle) {
    (void)previousTime;
    if (!mpAnim)
        return;
    const PhaseChan *r = Record();
    const float n = static_cast<float>(r->mNumFrames - 1);
    // A looping channel wraps time into its n frames: with n = 10, time 25 becomes 5 and -3
    // becomes 7. A single frame has n = 0 and is handled first, as the wrap divides by n.
    if (r->mFlag & 2) {
        if (n == 0.0f) {
            time = 0.0f;
        } else if (time > n) {
            const float over = time - n;
            time = over - n * std::trunc(over / n);
        } else if (time < 0.0f) {
            time = n + std::fmod(time, n);
        }
    }
    const int rate = mSampleRate;
    const int f = bFloatToInt(time);
    int k = f / rate;
    // Samples outside the record are not read: the ends extrapolate.
    if (k < 0)
        k = 0;
    if (k > mNumSamples - 1)
        k = mNumSamples - 1;
    // Measured from the clamped sample, so it leaves the range 0 to 1 when time lies beyond the
    // samples, and the formulas below then extrapolate.
    const float fraction = (time - static_cast<float>(k * rate)) / static_cast<float>(rate);
    const uint8_t *s = r->GetSamples();
    auto a = [s](int i) { return static_cast<float>(s[i]) * kDegreesPerStep - 180.0f; };
    // Up to last, sample k + 1 exists. The only k beyond it is last + 1, the final sample, which
    // continues the slope from the sample before.
    const int last = (r->mNumFrames - 1) / rate;
    if (k <= last)
        angle[0] = (1.0f - fraction) * a(k) + fraction * a(k + 1);
    else
        angle[0] = a(k) + fraction * (a(k) - a(k - 1));
}

} // namespace QivGL4Anim
