#pragma once
// The evaluator interface. An evaluator answers questions about one
// animation at a time (bone transforms, raw values, events, states, phase,
// weights); what its data does not answer is false and leaves the output
// untouched, so any evaluator may be asked anything. Times are in frames,
// or seconds once UseFPS(true) is set.

#include <cstddef>
#include <cstdint>

#include "QivGL4Anim/AnimTypes.hpp"

namespace QivGL4Anim {

class FnAnimSuper {
public:
    virtual ~FnAnimSuper() {}
};

class FnAnim : public FnAnimSuper {
public:
    FnAnim() : mStat(nullptr), mType(AnimTypeId::ANIM_INVALID) {}
    ~FnAnim() override {}

    // Evaluators made outside the pool come from the library's hooks, and
    // deleting destructors give the memory back there.
    static void *operator new(std::size_t size) noexcept;
    static void *operator new(std::size_t, void *at) noexcept { return at; }
    static void operator delete(void *block, std::size_t size);
    static void operator delete(void *, void *) noexcept {}

    virtual uint16_t GetTargetCheckSum() const { return 0; }
    virtual void UseFPS(bool on) { (void)on; }
    virtual void Eval(float previousTime, float time, float *values) {
        (void)previousTime, (void)time, (void)values;
    }
    virtual bool GetLength(float &length) const {
        (void)length;
        return false;
    }
    virtual bool FindMatchTime(const MatchPhaseInput &input, float &time) const {
        (void)input, (void)time;
        return false;
    }
    virtual bool EvalSQT(float time, float *sqt, const BoneMask *mask) {
        (void)time, (void)sqt, (void)mask;
        return false;
    }
    virtual bool EvalPhase(float time, PhaseValue &phase) {
        (void)time, (void)phase;
        return false;
    }
    virtual bool EvalVel2D(float time, float *velocity) {
        (void)time, (void)velocity;
        return false;
    }
    virtual bool EvalEvent(float previousTime, float time, EventHandler **handlers, void *userData) {
        (void)previousTime, (void)time, (void)handlers, (void)userData;
        return false;
    }
    virtual bool EvalWeights(float time, float *weights) {
        (void)time, (void)weights;
        return false;
    }
    virtual bool EvalState(float time, State *state) {
        (void)time, (void)state;
        return false;
    }
    virtual bool EvalPose(float time, const PosePaletteBank *bank, float *pose) {
        (void)time, (void)bank, (void)pose;
        return false;
    }
    virtual bool FindTime(const StateTest &test, float startTime, float &time) {
        (void)test, (void)startTime, (void)time;
        return false;
    }
    virtual PhaseChan *GetPhaseChan() { return nullptr; }
    virtual const AttributeBlock *GetAttributes() const { return nullptr; }

    AnimTypeId::Type GetType() const { return mType; }

    template <class T> bool GetAttribute(AttributeId id, T &value) const {
        const AttributeBlock *block = GetAttributes();
        return block && block->GetAttribute(id, value);
    }
    bool GetAttribute(AttributeId id, void *&data) const {
        const AttributeBlock *block = GetAttributes();
        return block && block->GetAttribute(id, data);
    }

    static bool IsReverseDeltaSumEnabled() { return gReverseDeltaSumEnabled; }
    static void SetReverseDeltaSumEnabled(bool on) { gReverseDeltaSumEnabled = on; }
    static bool gReverseDeltaSumEnabled;

    AnimStat *mStat;
    AnimTypeId::Type mType;
};

// Every evaluator that reads bank data.
class FnAnimMemoryMap : public FnAnim {
public:
    FnAnimMemoryMap() : mpAnim(nullptr) {}

    uint16_t GetTargetCheckSum() const override { return mpAnim ? mpAnim->mTargetCheckSum : 0; }
    // Binding a record that does not fit its image binds nothing: the
    // evaluator then answers no question.
    virtual void SetAnimMemoryMap(AnimMemoryMap *map) { mpAnim = map; }
    virtual AnimMemoryMap *GetAnimMemoryMap() { return mpAnim; }
    virtual const AnimMemoryMap *GetAnimMemoryMap() const { return mpAnim; }

    AnimMemoryMap *mpAnim;
};

// The normalised blend of two quaternions on the shorter arc.
void QuatBlendF4(float t, const float *a, const float *b, float *out);
void FastQuatBlendF4(float t, const float *a, const float *b, float *out);

// The floats EvalVel2D writes: a 2D velocity (x, z).
constexpr int kVelocityFloats = 2;

// The attribute block of a record's field, checked against its image: null
// when it is null, and `ok` false when it does not fit.
const AttributeBlock *CheckedAttributes(const AnimMemoryMap *map, const bPtr32<AttributeBlock> &field,
                                        bool &ok);

} // namespace QivGL4Anim
