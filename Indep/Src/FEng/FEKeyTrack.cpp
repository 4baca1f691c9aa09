/*
 * Stores and evaluates animation tracks. A track has a BaseKey and a time-ordered list of delta
 * keys, each set as the difference from the base; the list is either owned or borrowed from
 * another track and is copied before an edit. Evaluation goes from FEKeyInterp to the stepped or
 * linear routine, which picks the keys around a time and writes the result into raw memory. The
 * script overloads first find that memory in an object's data block and check that the field fits.
 * FEKeyInterpFast skips constant tracks already written, and setting a key through SetKeyValueAt
 * makes them be evaluated again.
 */
#include "FEng/FEKeyTrack.hpp"

#include "FEng/FEObject.hpp"
#include "FEng/FEScript.hpp"
#include "Nokra/bFloatToInt.hpp"

#include <type_traits>

// constinit guarantees static initialization, so the pool is ready even for keys created while
// other globals are being constructed.
constinit ObjectPool<FEKeyNode, 256> FEKeyNode::NodePool;

FEKeyTrack &FEKeyTrack::operator=(const FEKeyTrack &src) {
    // Without this test, self-assignment would purge the very keys that are to be copied.
    if (this == &src)
        return *this;
    // Borrowed nodes belong to another list, so the reference is dropped; only an owned list is
    // purged.
    if (DeltaKeys.IsReference())
        DeltaKeys.ReferenceList(nullptr);
    else
        DeltaKeys.Purge();
    ParamType = src.ParamType;
    ParamSize = src.ParamSize;
    InterpType = src.InterpType;
    InterpAction = src.InterpAction;
    Length = src.Length;
    LongOffset = src.LongOffset;
    BaseKey = src.BaseKey;
    // A borrowing source passes on the list it refers to, while an owning source has each node
    // duplicated.
    if (src.DeltaKeys.IsReference()) {
        DeltaKeys.ReferenceList(src.DeltaKeys.pRef);
    } else {
        for (FEMinNode *k = src.DeltaKeys.head; k; k = k->next)
            DeltaKeys.AddTail(new FEKeyNode(*static_cast<FEKeyNode *>(k)));
    }
    return *this;
}

// Copies the settings and the base key but borrows the delta keys, so src must outlive the
// borrowing. OwnDeltaKeys ends it before the first edit.
void FEKeyTrack::ReferenceFrom(const FEKeyTrack &src) {
    if (DeltaKeys.IsReference())
        DeltaKeys.ReferenceList(nullptr);
    else
        DeltaKeys.Purge();
    ParamType = src.ParamType;
    ParamSize = src.ParamSize;
    InterpType = src.InterpType;
    InterpAction = src.InterpAction;
    Length = src.Length;
    LongOffset = src.LongOffset;
    BaseKey = src.BaseKey;
    DeltaKeys.ReferenceList(const_cast<FERefList *>(&src.DeltaKeys));
}

void FEKeyTrack::OwnDeltaKeys() {
    if (!DeltaKeys.IsReference())
        return;
    // Fetch the head while the reference still stands; once it is dropped, this list no longer
    // leads to the shared nodes.
    FEMinNode *k = DeltaKeys.GetHead();
    DeltaKeys.ReferenceList(nullptr);
    for (; k; k = k->next)
        DeltaKeys.AddTail(new FEKeyNode(*static_cast<FEKeyNode *>(k)));
}

FEKeyNode *FEKeyTrack::GetKeyAt(int time) {
    if (time < 0)
        return &BaseKey;
    FEKeyNode *k = GetDeltaKeyAt(time);
    return k ? k : &BaseKey;
}

// Returns the first key at or after time, or the last key when time is beyond them all. With keys
// at 10 and 20, time 15 gives 20 and so does time 25. Null only when there are no delta keys.
FEKeyNode *FEKeyTrack::GetDeltaKeyAt(int time) {
    FEKeyNode *k = GetFirstDeltaKey();
    if (!k)
        return nullptr;
    for (;;) {
        if (k->tTime >= time || !k->next)
            return k;
        k = k->GetNext();
    }
}

void FEKeyTrack::InsertKey(FEKeyNode *key) {
    if (!key)
        return;
    OwnDeltaKeys();
    // Stays null if the new key precedes all others. A key of equal time goes behind those already
    // there, which keeps the list sorted as GetDeltaKeyAt needs.
    FEMinNode *after = nullptr;
    for (FEMinNode *k = DeltaKeys.head; k && static_cast<FEKeyNode *>(k)->tTime <= key->tTime; k = k->next)
        after = k;
    DeltaKeys.AddNode(after, key);
}

// An existing key is returned as it is, even from a borrowed list, so a caller that means to write
// to it must call OwnDeltaKeys first.
FEKeyNode *FEKeyTrack::CreateKeyAt(int time) {
    for (FEKeyNode *k = GetFirstDeltaKey(); k; k = k->GetNext())
        if (k->tTime == time)
            return k;
    auto *key = new FEKeyNode();
    key->tTime = time;
    InsertKey(key);
    return key;
}

namespace {

// value - base, channel by channel; a quaternion key holds
// value (x) conjugate(base).
template <class T> T Sub(const T &a, const T &b) {
    return a - b;
}
int Sub(const int &a, const int &b) {
    // Wrapping arithmetic avoids signed overflow, which is undefined in C++; Sum adds the base
    // back the same way.
    return FEWrapSub(a, b);
}
FEQuaternion Sub(const FEQuaternion &a, const FEQuaternion &b) {
    return a * FEConjugate(b);
}

} // namespace

// Takes an absolute value and stores it relative to the base: with base 10, a value of 25 is kept
// as 15. True only if a new delta key was made.
template <class T> bool FEKeyTrack::SetRelativeKey(int time, const T &value) {
    // Clearing the mark makes FEKeyInterpFast evaluate the track again.
    InterpAction &= static_cast<uint8_t>(~FEKeyTrack_Written);
    // Time -1 addresses the base itself. Delta keys are not adjusted, so their results move with
    // it: a delta of 5 yields 15 over base 10 and 25 over base 20.
    if (time == -1) {
        BaseKey.SetVal(value);
        return false;
    }
    // Must precede CreateKeyAt, which could otherwise return a shared node that SetVal would then
    // change for its owner too.
    OwnDeltaKeys();
    bool existed = false;
    for (FEKeyNode *k = GetFirstDeltaKey(); k; k = k->GetNext())
        existed = existed || k->tTime == time;
    FEKeyNode *key = CreateKeyAt(time);
    key->SetVal(Sub(value, BaseKey.GetVal<T>()));
    return !existed;
}

bool FEKeyTrack::SetKeyValueAt(int time, const int &value) {
    return SetRelativeKey(time, value);
}
bool FEKeyTrack::SetKeyValueAt(int time, const FEVector2 &value) {
    return SetRelativeKey(time, value);
}
bool FEKeyTrack::SetKeyValueAt(int time, const FEVector3 &value) {
    return SetRelativeKey(time, value);
}
bool FEKeyTrack::SetKeyValueAt(int time, const FEColor &value) {
    return SetRelativeKey(time, value);
}
bool FEKeyTrack::SetKeyValueAt(int time, const FEQuaternion &value) {
    return SetRelativeKey(time, value);
}

namespace {

// Calls f with a value of the track type's C++ type; false for a type
// that has none.
template <class F> bool WithValueType(int type, F f) {
    switch (type) {
    case PT_Int:
        f(int32_t{});
        return true;
    case PT_Float:
        f(float{});
        return true;
    case PT_Vector2:
        f(FEVector2{});
        return true;
    case PT_Vector3:
        f(FEVector3{});
        return true;
    case PT_Quaternion:
        f(FEQuaternion{});
        return true;
    case PT_Color:
        f(FEColor{});
        return true;
    default:
        return false;
    }
}

template <class T> T Load(const void *from) {
    T v;
    // Copying bytes avoids reading the buffer through a pointer of an unrelated type.
    std::memcpy(&v, from, sizeof v);
    return v;
}

} // namespace

bool FEKeyTrack::GenerateNewKeyAt(int time) {
    // Boolean and float tracks are left as they are.
    if (ParamType == PT_Bool || ParamType == PT_Float)
        return false;
    for (FEKeyNode *k = GetFirstDeltaKey(); k; k = k->GetNext())
        if (k->tTime == time)
            return false;
    // Sixteen bytes hold the widest value, a quaternion of four floats.
    alignas(4) unsigned char value[16] = {};
    FEKeyInterp(this, time, value);
    bool created = false;
    WithValueType(ParamType, [&](auto zero) {
        // The lambda is instantiated for every type in the switch, so float has to be excluded at
        // compile time as well, although the early return already keeps it away at run time.
        if constexpr (!std::is_same_v<decltype(zero), float>)
            created = SetKeyValueAt(time, Load<decltype(zero)>(value));
    });
    return created;
}

// ---- interpolation ----

namespace {

int RoundedDelta(int a, int b, float t) {
    // For a 10, b 20 and t 0.25 this is 2.5 + 0.5, so the step is 3.
    return bFloatToInt(static_cast<float>(FEWrapSub(b, a)) * t + 0.5f);
}

// base + key, channel by channel; for rotations key (x) base.
template <class T> T Sum(const T &base, const T &key) {
    return base + key;
}
int32_t Sum(const int32_t &base, const int32_t &key) {
    return FEWrapAdd(base, key);
}
FEQuaternion Sum(const FEQuaternion &base, const FEQuaternion &key) {
    return key * base;
}

void Lerp(int32_t a, int32_t b, float f, int32_t base, int32_t &out) {
    FELerpInteger(a, b, f, base, out);
}
void Lerp(float a, float b, float f, float base, float &out) {
    FELerpFloat(a, b, f, base, out);
}
void Lerp(const FEVector2 &a, const FEVector2 &b, float f, const FEVector2 &base, FEVector2 &out) {
    FELerpVector2(a, b, f, base, out);
}
void Lerp(const FEVector3 &a, const FEVector3 &b, float f, const FEVector3 &base, FEVector3 &out) {
    FELerpVector3(a, b, f, base, out);
}
void Lerp(const FEColor &a, const FEColor &b, float f, const FEColor &base, FEColor &out) {
    FELerpColor(a, b, f, base, out);
}
void Lerp(const FEQuaternion &a, const FEQuaternion &b, float f, const FEQuaternion &base,
          FEQuaternion &out) {
    FELerpQuaternion(a, b, f, base, out);
}

void WriteSum(int type, const FEKeyNode &base, const FEKeyNode &key, void *out) {
    // The number of bytes written follows from the type, not from ParamSize; out must have room
    // for them. A type without a case writes nothing.
    WithValueType(type, [&](auto zero) {
        using T = decltype(zero);
        T v = Sum(base.GetVal<T>(), key.GetVal<T>());
        std::memcpy(out, &v, sizeof v);
    });
}

void WriteBase(int type, const FEKeyNode &base, void *out) {
    WithValueType(type, [&](auto zero) { std::memcpy(out, base.Val, sizeof zero); });
}

void WriteLerp(int type, const FEKeyNode &a, const FEKeyNode &b, float f, const FEKeyNode &base, void *out) {
    WithValueType(type, [&](auto zero) {
        using T = decltype(zero);
        T v;
        Lerp(a.GetVal<T>(), b.GetVal<T>(), f, base.GetVal<T>(), v);
        std::memcpy(out, &v, sizeof v);
    });
}

float Fraction(int from, int to, int span) {
    float s = static_cast<float>(span);
    // An empty or negative span gives 0 instead of a division by zero. From 10 to 15 in a span of
    // 20 gives 0.25.
    return s > 1e-5f ? static_cast<float>(to - from) / s : 0.0f;
}

} // namespace

void FEInterpNone(FEKeyTrack *track, int time, void *out) {
    FEKeyNode *k = track->GetKeyAt(time);
    const FEKeyNode *from = k;
    // GetKeyAt looks forward, so step back to the key already passed. With keys at 10 and 20, time
    // 15 holds key 10 and time 20 uses key 20; time 5 has no earlier key and uses key 10.
    if (k != &track->BaseKey && k->prev && time < k->tTime)
        from = k->GetPrev();
    // The bytes are copied without regard to type, so this path also serves types that
    // WithValueType does not handle. The cap keeps the copy within 16 bytes.
    unsigned int n = track->ParamSize <= 16 ? track->ParamSize : 16u;
    // A track of no bytes writes nothing (its object may have no data block).
    if (n)
        std::memcpy(out, from->Val, n);
}

void FEInterpLinear(FEKeyTrack *track, int t, void *out) {
    FEKeyNode *first = track->GetFirstDeltaKey();
    int type = track->ParamType;
    if (!first) {
        WriteBase(type, track->BaseKey, out);
        return;
    }
    // Drops the top bit, leaving the action to be compared.
    int action = track->InterpAction & 0x7F;
    int length = track->Length;
    const FEKeyNode *a = nullptr;
    const FEKeyNode *b = nullptr;
    float f = 1.0f;
    if (action == AT_PingPong && t > length)
        t = 2 * length - t;
    if (action == AT_Once || action == AT_PingPong) {
        FEKeyNode *key = track->GetDeltaKeyAt(t);
        b = key;
        // a stays null at the first key. That is allowed because f is then 1 and only b is read
        // below.
        a = key->prev ? key->GetPrev() : nullptr;
        // Between keys at 10 and 30, time 15 gives 5 / 20 = 0.25. On a key, before the first or
        // after the last, b is taken alone.
        if (a && t < b->tTime)
            f = Fraction(a->tTime, t, b->tTime - a->tTime);
        else
            f = 1.0f;
    } else if (action == AT_Loop) {
        FEKeyNode *key = track->GetDeltaKeyAt(t);
        if (key->tTime < t) {
            a = key;
            b = first;
            // Past the last key the track blends towards the first across the loop end. With
            // length 100 and keys at 20 and 80, time 90 gives 10 / (20 + 20) = 0.25.
            f = Fraction(a->tTime, t, (length - a->tTime) + b->tTime);
        } else if (key->tTime == t) {
            a = b = key;
            f = 0.0f;
        } else {
            b = key;
            if (key->prev) {
                a = key->GetPrev();
                f = Fraction(a->tTime, t, b->tTime - a->tTime);
            } else {
                a = track->GetKeyAt(length);
                // Before the first key the same gap is seen from its other side, so t is moved one
                // loop on: time 10 gives (110 - 80) / 40 = 0.75.
                f = Fraction(a->tTime, t + length, (length - a->tTime) + b->tTime);
            }
        }
    } else {
        // Any other action ignores the delta keys.
        WriteBase(type, track->BaseKey, out);
        return;
    }
    // The end values use one key exactly, without a blend. The test for 1 is also what keeps a
    // null a from being dereferenced.
    if (f == 0.0f)
        WriteSum(type, track->BaseKey, *a, out);
    else if (f == 1.0f)
        WriteSum(type, track->BaseKey, *b, out);
    else
        WriteLerp(type, *a, *b, f, track->BaseKey, out);
}

void FEKeyInterp(FEKeyTrack *track, int time, void *out) {
    switch (track->InterpType) {
    case IT_None:
        FEInterpNone(track, time, out);
        break;
    case IT_Linear:
    case IT_MoveToLinear:
        FEInterpLinear(track, time, out);
        break;
    default:
        // Spline tracks are not evaluated: the field keeps its value.
        break;
    }
}

void FEKeyInterpFast(FEKeyTrack *track, int time, void *out) {
    // The mark belongs to the track, not to out: once it is set, a call with a different out
    // writes nothing either.
    if (track->InterpAction & FEKeyTrack_Written)
        return;
    FEKeyInterp(track, time, out);
    // Only a track without delta keys has a value independent of time, so only such a track may be
    // skipped later.
    if (!track->HasDeltaKeys())
        track->InterpAction |= FEKeyTrack_Written;
}

namespace {
// The track's field in the object's data, or null when it does not fit.
void *TrackField(FEScript *script, unsigned char track, void *data, uint32_t dataSize) {
    if (!script || track >= script->TrackCount || !data)
        return nullptr;
    FEKeyTrack *t = &script->pTracks[track];
    if (!t->FitsIn(dataSize))
        return nullptr;
    // LongOffset counts units of four bytes: offset 3 is byte 12.
    return static_cast<unsigned char *>(data) + t->LongOffset * 4;
}
} // namespace

void FEKeyInterp(FEScript *script, unsigned char track, int time, FEObject *obj) {
    if (!obj)
        return;
    if (void *out = TrackField(script, track, obj->pData, obj->DataSize))
        FEKeyInterp(&script->pTracks[track], time, out);
}

// This overload and the linear one below choose the method themselves and ignore the track's
// InterpType.
void FEInterpNone(FEScript *script, unsigned char track, int time, void *data, uint32_t dataSize) {
    if (void *out = TrackField(script, track, data, dataSize))
        FEInterpNone(&script->pTracks[track], time, out);
}

void FEInterpLinear(FEScript *script, unsigned char track, int time, void *data, uint32_t dataSize) {
    if (void *out = TrackField(script, track, data, dataSize))
        FEInterpLinear(&script->pTracks[track], time, out);
}

// ---- lerps ----

void FELerpInteger(const int &a, const int &b, float t, const int &base, int &out) {
    // With base 100, a 10, b 20 and t 0.25 the result is 100 + 10 + 3 = 113.
    out = FEWrapAdd(FEWrapAdd(base, a), RoundedDelta(a, b, t));
}

void FELerpFloat(const float &a, const float &b, float t, const float &base, float &out) {
    out = base + a + (b - a) * t;
}

void FELerpVector2(const FEVector2 &a, const FEVector2 &b, float t, const FEVector2 &base, FEVector2 &out) {
    out = {base.x + a.x + (b.x - a.x) * t, base.y + a.y + (b.y - a.y) * t};
}

void FELerpVector3(const FEVector3 &a, const FEVector3 &b, float t, const FEVector3 &base, FEVector3 &out) {
    out = {base.x + a.x + (b.x - a.x) * t, base.y + a.y + (b.y - a.y) * t, base.z + a.z + (b.z - a.z) * t};
}

void FELerpColor(const FEColor &a, const FEColor &b, float t, const FEColor &base, FEColor &out) {
    // Channels are passed in the order b, g, r, a, and each is rounded on its own.
    FEColor delta(RoundedDelta(a.b, b.b, t), RoundedDelta(a.g, b.g, t), RoundedDelta(a.r, b.r, t),
                  RoundedDelta(a.a, b.a, t));
    out = base + a + delta;
}

void FELerpQuaternion(const FEQuaternion &a, const FEQuaternion &bIn, float t, const FEQuaternion &base,
                      FEQuaternion &out) {
    FEQuaternion b = bIn;
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // A quaternion and its negative are the same rotation; flipping b makes the blend take the
    // shorter arc.
    if (d < 0.0f) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    FEQuaternion r;
    // Spherical blend: for d 0.5 theta is 60 degrees, and at t 0.5 both weights are about 0.577.
    // Close to d = 1 the sine nears zero and the division loses accuracy, so a straight blend,
    // normalized afterwards, takes over.
    if (d < 0.999f) {
        float theta = FEngACos(d);
        float s = FEngSin(theta);
        float wa = FEngSin((1.0f - t) * theta) / s;
        float wb = FEngSin(t * theta) / s;
        r = {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
    } else {
        r = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
        float len = FEngSqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
        float inv = len > 0.0f ? 1.0f / len : 0.0f;
        // If no usable length is left, the identity rotation stands in.
        if (inv > 1e-5f)
            r = {r.x * inv, r.y * inv, r.z * inv, r.w * inv};
        else
            r = {0.0f, 0.0f, 0.0f, 1.0f};
    }
    // Quaternion products depend on their order; this matches Sum, with the key on the left and
    // the base on the right.
    out = r * base;
}
