#pragma once
// Key tracks: one animated field of an object's data block, as a base key
// and a time-ordered list of delta keys relative to it, and their
// interpolation.

#include "FEng/FEList.hpp"
#include "FEng/FEMath.hpp"
#include "FEng/FEObjectTables.hpp"
#include "FEng/FETypeLib.hpp"

#include <cstdint>
#include <cstring>

class FEObject;
class FEScript;

class FEKeyNode : public FEMinNode {
public:
    int32_t tTime = 0;
    // One value of any parameter type.
    alignas(4) unsigned char Val[16] = {};

    static ObjectPool<FEKeyNode, 256> NodePool;
    static void *operator new(std::size_t) { return NodePool.AllocSingle(); }
    static void operator delete(void *p) { NodePool.FreeSingle(p); }

    FEKeyNode() = default;
    FEKeyNode(const FEKeyNode &src) : FEMinNode(), tTime(src.tTime) { std::memcpy(Val, src.Val, sizeof Val); }
    FEKeyNode &operator=(const FEKeyNode &src) {
        tTime = src.tTime;
        std::memcpy(Val, src.Val, sizeof Val);
        return *this;
    }

    template <class T> T GetVal() const {
        static_assert(sizeof(T) <= sizeof(Val));
        T v;
        std::memcpy(&v, Val, sizeof(T));
        return v;
    }
    template <class T> void SetVal(const T &v) {
        static_assert(sizeof(T) <= sizeof(Val));
        std::memcpy(Val, &v, sizeof(T));
    }
    FEKeyNode *GetNext() const { return static_cast<FEKeyNode *>(next); }
    FEKeyNode *GetPrev() const { return static_cast<FEKeyNode *>(prev); }
};

// Set at run time on InterpAction: the track has no delta keys and its
// value has been written once.
constexpr unsigned char FEKeyTrack_Written = 0x80;

class FEKeyTrack : public FEngAllocated {
public:
    uint8_t ParamType = 0;
    uint8_t ParamSize = 0;
    uint8_t InterpType = 0;
    uint8_t InterpAction = 0;
    int32_t Length : 24;
    int32_t LongOffset : 8;
    FEKeyNode BaseKey;
    FERefList DeltaKeys;

    FEKeyTrack() : Length(0), LongOffset(0) {}
    FEKeyTrack(const FEKeyTrack &src) : FEKeyTrack() { *this = src; }
    FEKeyTrack &operator=(const FEKeyTrack &src);
    ~FEKeyTrack() = default;

    // Header and base key of src; the delta keys refer to src's list.
    void ReferenceFrom(const FEKeyTrack &src);

    FEKeyNode *GetKeyAt(int time);
    FEKeyNode *GetDeltaKeyAt(int time);
    FEKeyNode *GetFirstDeltaKey() const { return static_cast<FEKeyNode *>(DeltaKeys.GetHead()); }
    bool HasDeltaKeys() const { return DeltaKeys.GetHead() != nullptr; }
    void InsertKey(FEKeyNode *key);
    FEKeyNode *CreateKeyAt(int time);

    bool SetKeyValueAt(int time, const int &value);
    bool SetKeyValueAt(int time, const FEVector2 &value);
    bool SetKeyValueAt(int time, const FEVector3 &value);
    bool SetKeyValueAt(int time, const FEColor &value);
    bool SetKeyValueAt(int time, const FEQuaternion &value);
    bool GenerateNewKeyAt(int time);

    // The bytes an evaluation writes: the value size, and the size of the
    // value type where the two disagree.
    uint32_t WriteSize() const {
        uint32_t typeSize = ParamType < 7 ? FEKeyTypeSize[ParamType] : 0u;
        return ParamSize > typeSize ? ParamSize : typeSize;
    }
    // Whether the animated field lies inside a data block of that size.
    bool FitsIn(uint32_t dataSize) const {
        return LongOffset >= 0 && ParamSize <= 16 &&
               static_cast<uint32_t>(LongOffset) * 4u + WriteSize() <= dataSize;
    }
    bool IsWritten() const { return (InterpAction & FEKeyTrack_Written) != 0; }

    // A track about to change its keys stops sharing another track's list:
    // it takes copies of them.
    void OwnDeltaKeys();

private:
    template <class T> bool SetRelativeKey(int time, const T &value);
};

// The conjugate of a unit rotation.
inline FEQuaternion FEConjugate(const FEQuaternion &q) {
    return {-q.x, -q.y, -q.z, q.w};
}

// Evaluates track number `track` of the script into the object's data.
void FEKeyInterp(FEScript *script, unsigned char track, int time, FEObject *obj);
void FEKeyInterp(FEKeyTrack *track, int time, void *out);
// As FEKeyInterp, but a track already written that cannot change is skipped.
void FEKeyInterpFast(FEKeyTrack *track, int time, void *out);

// The script forms write into a data block of dataSize bytes at the track's
// offset; a track that does not fit is not evaluated.
void FEInterpNone(FEScript *script, unsigned char track, int time, void *data, uint32_t dataSize);
void FEInterpNone(FEKeyTrack *track, int time, void *out);
void FEInterpLinear(FEScript *script, unsigned char track, int time, void *data, uint32_t dataSize);
void FEInterpLinear(FEKeyTrack *track, int time, void *out);

// out = base + a + (b - a) * t; integers round by adding 0.5 and truncating.
void FELerpInteger(const int &a, const int &b, float t, const int &base, int &out);
void FELerpFloat(const float &a, const float &b, float t, const float &base, float &out);
void FELerpVector2(const FEVector2 &a, const FEVector2 &b, float t, const FEVector2 &base, FEVector2 &out);
void FELerpVector3(const FEVector3 &a, const FEVector3 &b, float t, const FEVector3 &base, FEVector3 &out);
void FELerpColor(const FEColor &a, const FEColor &b, float t, const FEColor &base, FEColor &out);
// out = slerp(a, b, t) (x) base, along the short arc.
void FELerpQuaternion(const FEQuaternion &a, const FEQuaternion &b, float t, const FEQuaternion &base,
                      FEQuaternion &out);
