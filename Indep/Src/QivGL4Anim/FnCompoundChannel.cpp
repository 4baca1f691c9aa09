/*
 * Checks compound records and answers questions about them by passing each one on to a list of
 * sub-evaluators. Binding a record drops the old list and validates the new record; the list
 * itself is built by the first question that needs it. Most questions go through AskAll, while the
 * searches that want a single answer walk the list themselves and stop early. With the frame rate
 * switched on, callers speak in seconds and the channels receive frames, so times are scaled on
 * the way in and a found time is scaled back on the way out.
 */
#include "QivGL4Anim/FnCompoundChannel.hpp"

#include "QivGL4Anim/AnimImage.hpp"
#include "QivGL4Anim/EvaluatorKinds.hpp"
#include "QivGL4Anim/MemoryPoolManager.hpp"

namespace QivGL4Anim {

namespace {

// Records a check may visit: channels shared between nested compounds
// must not turn a small bank into endless work.
constexpr int kCheckBudget = 4096;

bool CheckNested(const AnimMemoryMap *map, int depth, int &budget);

} // namespace

// The budget starts afresh for each outermost call and travels by reference, so all branches of
// the recursion draw on the same 4096 units.
bool CompoundChannel::Check(const AnimMemoryMap *map, int depth) {
    int budget = kCheckBudget;
    return CheckNested(map, depth, budget);
}

namespace {

// Bounds are proved before use: first the record and its pointer list, then the attributes, then
// each channel's header, because the type id is read from that header. Channels that are not
// compounds get no further check here.
bool CheckNested(const AnimMemoryMap *map, int depth, int &budget) {
    const ImageSpan image = ImageSpan::Of(map);
    const CompoundChannel *c = reinterpret_cast<const CompoundChannel *>(map);
    if (!image.Holds(c, sizeof(CompoundChannel), 4) || !image.HoldsArray(c->GetChannels(), c->mNumChannels)) {
        ReportBadRecord(map, "its channel list lies outside its bank");
        return false;
    }
    bool ok = true;
    CheckedAttributes(map, c->mAttributeBlock, ok);
    if (!ok) {
        ReportBadRecord(map, "its attributes lie outside its bank");
        return false;
    }
    for (unsigned int i = 0; i < c->mNumChannels; ++i) {
        const AnimMemoryMap *channel = c->GetChannels()[i].get();
        if (!image.Holds(channel, sizeof(AnimMemoryMap), 4)) {
            ReportBadRecord(map, "channel %u lies outside its bank", i);
            return false;
        }
        if (channel->mAnimTypeId == AnimTypeId::ANIM_COMPOUND) {
            // Depth 0 is the outermost record, so with a limit of 4 the depths 0 to 3 pass and a
            // compound at depth 4 is refused. This also ends the recursion for a record that
            // reaches itself.
            if (depth + 1 >= EvaluatorKind::kMaxNesting) {
                ReportBadRecord(map, "its compounds nest deeper than %d", EvaluatorKind::kMaxNesting);
                return false;
            }
            // One unit is spent per nested compound, and a compound listed twice pays twice. The
            // 4096th leaves 0 and passes; the next one fails.
            if (--budget < 0) {
                ReportBadRecord(map, "its nested compounds hold more than %d channels", kCheckBudget);
                return false;
            }
            if (!CheckNested(channel, depth + 1, budget))
                return false;
        }
    }
    return true;
}

} // namespace

void CompoundChannel::InitAnimMemoryMap(AnimMemoryMap *map) {
    const ImageSpan image = ImageSpan::Of(map);
    const CompoundChannel *c = reinterpret_cast<const CompoundChannel *>(map);
    if (!image.Holds(c, sizeof(CompoundChannel), 4) || !image.HoldsArray(c->GetChannels(), c->mNumChannels))
        return;
    for (int i = c->mNumChannels - 1; i >= 0; --i)
        MemoryPoolManager::InitAnimMemoryMap(c->GetChannels()[i].get());
}

FnCompoundChannel::~FnCompoundChannel() {
    ReleaseChannels();
}

void FnCompoundChannel::ReleaseChannels() {
    if (mChannels) {
        // The count comes from mMadeFor and not from the record, so releasing the list never reads
        // bank data.
        for (int i = mMadeFor - 1; i >= 0; --i)
            MemoryPoolManager::DeleteFnAnim(mChannels[i]);
        MemoryPoolManager::DeleteBlock(mChannels);
    }
    mChannels = nullptr;
    mMadeFor = 0;
    mNoRoom = false;
}

void FnCompoundChannel::SetAnimMemoryMap(AnimMemoryMap *map) {
    // The sub-evaluators were made from the old record, so they go before the pointer changes. A
    // null or refused map leaves the evaluator unbound, and its questions then answer false.
    ReleaseChannels();
    mpAnim = map && CompoundChannel::Check(map, 0) ? map : nullptr;
}

// True means that the list exists, not that each slot is filled: callers must still skip null
// entries. A record with no channels answers false without taking a block.
bool FnCompoundChannel::Channels() {
    if (mChannels)
        return true;
    if (!mpAnim || mNoRoom)
        return false;
    const int n = Record()->mNumChannels;
    if (n == 0)
        return false;
    mChannels =
        static_cast<FnAnim **>(MemoryPoolManager::NewBlock(static_cast<unsigned int>(n) * sizeof(FnAnim *)));
    if (!mChannels) {
        mNoRoom = true;
        return false;
    }
    // All slots are nulled before the first channel is made, so none ever holds an indeterminate
    // pointer.
    for (int i = 0; i < n; ++i)
        mChannels[i] = nullptr;
    mMadeFor = n;
    for (int i = n - 1; i >= 0; --i)
        mChannels[i] = MemoryPoolManager::NewFnAnim(Record()->GetChannels()[i].get());
    return true;
}

template <class Ask> bool FnCompoundChannel::AskAll(Ask ask) {
    if (!Channels())
        return false;
    bool any = false;
    // A yes does not end the walk: each channel may fill a different part of the output, so all
    // are asked and one success is enough for true.
    for (int i = mMadeFor - 1; i >= 0; --i)
        if (mChannels[i] && ask(mChannels[i]))
            any = true;
    return any;
}

uint16_t FnCompoundChannel::GetTargetCheckSum() const {
    return mpAnim ? mpAnim->mTargetCheckSum : 0;
}

const AttributeBlock *FnCompoundChannel::GetAttributes() const {
    return mpAnim ? Record()->mAttributeBlock.get() : nullptr;
}

bool FnCompoundChannel::GetLength(float &length) const {
    if (!mpAnim)
        return false;
    // Frames to seconds needs a rate.
    if (mUseFPS && mFPS == 0)
        return false;
    // A record of 90 frames at rate 30 gives 3.0 with the rate in use and 90.0 without it.
    length = static_cast<float>(Record()->mNumFrames);
    if (mUseFPS)
        length = length / static_cast<float>(mFPS);
    return true;
}

void FnCompoundChannel::UseFPS(bool on) {
    mUseFPS = on;
    void *rate = nullptr;
    // The attribute's value sits in the pointer itself and is not an address; only its low byte is
    // kept, so 0x1E gives a rate of 30. A rate already known is not looked up again.
    if (on && mFPS == 0 && GetAttribute(ID_FPS, rate))
        mFPS = static_cast<uint8_t>(reinterpret_cast<uintptr_t>(rate) & 0xFF);
}

void FnCompoundChannel::Eval(float previousTime, float time, float *values) {
    const float p = Time(previousTime), t = Time(time);
    AskAll([&](FnAnim *fn) {
        fn->Eval(p, t, values);
        // Eval reports nothing, so the answer is a dummy and AskAll's result is dropped.
        return false;
    });
}

bool FnCompoundChannel::EvalSQT(float time, float *sqt, const BoneMask *mask) {
    const float t = Time(time);
    return AskAll([&](FnAnim *fn) { return fn->EvalSQT(t, sqt, mask); });
}

bool FnCompoundChannel::EvalPhase(float time, PhaseValue &phase) {
    const float t = Time(time);
    return AskAll([&](FnAnim *fn) { return fn->EvalPhase(t, phase); });
}

bool FnCompoundChannel::EvalVel2D(float time, float *velocity) {
    const float t = Time(time);
    return AskAll([&](FnAnim *fn) { return fn->EvalVel2D(t, velocity); });
}

bool FnCompoundChannel::EvalEvent(float previousTime, float time, EventHandler **handlers, void *userData) {
    const float p = Time(previousTime), t = Time(time);
    return AskAll([&](FnAnim *fn) { return fn->EvalEvent(p, t, handlers, userData); });
}

bool FnCompoundChannel::EvalWeights(float time, float *weights) {
    const float t = Time(time);
    return AskAll([&](FnAnim *fn) { return fn->EvalWeights(t, weights); });
}

bool FnCompoundChannel::EvalState(float time, State *state) {
    const float t = Time(time);
    return AskAll([&](FnAnim *fn) { return fn->EvalState(t, state); });
}

bool FnCompoundChannel::EvalPose(float time, const PosePaletteBank *bank, float *pose) {
    const float t = Time(time);
    return AskAll([&](FnAnim *fn) { return fn->EvalPose(t, bank, pose); });
}

// The first channel to find a time ends the search, counting from the last. At rate 30 a start of
// 2.0 seconds is searched from frame 60, and a hit at frame 75 comes back as 2.5.
bool FnCompoundChannel::FindTime(const StateTest &test, float startTime, float &time) {
    if (!Channels())
        return false;
    const float start = Time(startTime);
    for (int i = mMadeFor - 1; i >= 0; --i)
        if (mChannels[i] && mChannels[i]->FindTime(test, start, time)) {
            if (mUseFPS && mFPS != 0)
                time = time / static_cast<float>(mFPS);
            return true;
        }
    return false;
}

PhaseChan *FnCompoundChannel::GetPhaseChan() {
    if (!Channels())
        return nullptr;
    for (int i = mMadeFor - 1; i >= 0; --i)
        if (mChannels[i])
            if (PhaseChan *p = mChannels[i]->GetPhaseChan())
                return p;
    return nullptr;
}

} // namespace QivGL4Anim
