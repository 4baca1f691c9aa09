#pragma once
// The compound animation: a list of channels, each a complete animation
// header of its own type. Its evaluator makes one sub-evaluator per channel
// on the first question and hands every question to all of them, from the
// last channel to the first, so lower channels win where they overlap. A
// channel that gives no evaluator is passed over; the others still answer.

#include <cstdint>

#include "QivGL4Anim/FnAnim.hpp"

namespace QivGL4Anim {

// Bank data: the channel pointers follow at byte 12.
struct CompoundChannel {
    AnimMemoryMap mHeader;
    bPtr32<AttributeBlock> mAttributeBlock;
    uint16_t mNumChannels;
    uint16_t mNumFrames;

    const bPtr32<AnimMemoryMap> *GetChannels() const {
        return reinterpret_cast<const bPtr32<AnimMemoryMap> *>(reinterpret_cast<const uint8_t *>(this) + 12);
    }
    // Prepares every channel of a newly linked bank, from the last to the first.
    static void InitAnimMemoryMap(AnimMemoryMap *map);
    // The record, its attributes and channel list lie inside the image, and
    // nested compounds end within the nesting limit.
    static bool Check(const AnimMemoryMap *map, int depth);
};
static_assert(sizeof(CompoundChannel) == 12);

class FnCompoundChannel : public FnAnimMemoryMap {
public:
    ~FnCompoundChannel() override;

    uint16_t GetTargetCheckSum() const override;
    void UseFPS(bool on) override;
    void Eval(float previousTime, float time, float *values) override;
    bool GetLength(float &length) const override;
    bool EvalSQT(float time, float *sqt, const BoneMask *mask) override;
    bool EvalPhase(float time, PhaseValue &phase) override;
    bool EvalVel2D(float time, float *velocity) override;
    bool EvalEvent(float previousTime, float time, EventHandler **handlers, void *userData) override;
    bool EvalWeights(float time, float *weights) override;
    bool EvalState(float time, State *state) override;
    bool EvalPose(float time, const PosePaletteBank *bank, float *pose) override;
    bool FindTime(const StateTest &test, float startTime, float &time) override;
    PhaseChan *GetPhaseChan() override;
    const AttributeBlock *GetAttributes() const override;
    void SetAnimMemoryMap(AnimMemoryMap *map) override;

    FnAnim **mChannels = nullptr;
    bool mUseFPS = false;
    uint8_t mFPS = 0;

private:
    const CompoundChannel *Record() const { return reinterpret_cast<const CompoundChannel *>(mpAnim); }
    // Makes the sub-evaluators on the first question; false when none can be.
    bool Channels();
    void ReleaseChannels();
    float Time(float t) const { return mUseFPS ? t * static_cast<float>(mFPS) : t; }
    template <class Ask> bool AskAll(Ask ask);

    int mMadeFor = 0;     // channels of the record the sub-evaluators were made for
    bool mNoRoom = false; // the pool had no room for the list: not tried again until rebound
};

} // namespace QivGL4Anim
