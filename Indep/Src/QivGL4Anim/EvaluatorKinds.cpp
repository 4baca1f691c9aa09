#include "QivGL4Anim/EvaluatorKinds.hpp"

#include "QivGL4Anim/FnBlenders.hpp"
#include "QivGL4Anim/FnCompoundChannel.hpp"
#include "QivGL4Anim/FnCycle.hpp"
#include "QivGL4Anim/FnDeltaChan.hpp"
#include "QivGL4Anim/FnDeltaF.hpp"
#include "QivGL4Anim/FnDeltaQ.hpp"
#include "QivGL4Anim/FnDeltaQFast.hpp"
#include "QivGL4Anim/FnEventChannel.hpp"
#include "QivGL4Anim/FnRawPose.hpp"
#include "QivGL4Anim/FnStateChannel.hpp"
#include "QivGL4Anim/FnStateless.hpp"

#include <new>

namespace QivGL4Anim {

namespace {

template <class T> FnAnim *Make(void *block) {
    return new (block) T();
}

template <class T>
constexpr EvaluatorKind Pooled(void (*prepare)(AnimMemoryMap *) = nullptr, bool reads = true) {
    return {static_cast<unsigned int>(sizeof(T)), Make<T>, prepare, reads};
}

constexpr EvaluatorKind kNone = {0, nullptr, nullptr, false};

EvaluatorKind gKinds[AnimTypeId::ANIM_MAX] = {};

bool Fill() {
    for (EvaluatorKind &k : gKinds)
        k = kNone;
    gKinds[AnimTypeId::ANIM_RAWPOSE] = Pooled<FnRawPoseChannel>(RawPoseChannel::InitAnimMemoryMap);
    gKinds[AnimTypeId::ANIM_RAWEVENT] = Pooled<FnRawEventChannel>();
    gKinds[AnimTypeId::ANIM_RAWLINEAR] = Pooled<FnRawLinearChannel>();
    gKinds[AnimTypeId::ANIM_CYCLE] = Pooled<FnCycle>(nullptr, false);
    gKinds[AnimTypeId::ANIM_EVENTBLENDER] = Pooled<FnEventBlender>(nullptr, false);
    gKinds[AnimTypeId::ANIM_GRAFT] = Pooled<FnGraft>(nullptr, false);
    gKinds[AnimTypeId::ANIM_POSEBLENDER] = Pooled<FnPoseBlender>(nullptr, false);
    gKinds[AnimTypeId::ANIM_POSEMIRROR] = Pooled<FnPoseMirror>(nullptr, false);
    gKinds[AnimTypeId::ANIM_RUNBLENDER] = Pooled<FnRunBlender>(nullptr, false);
    gKinds[AnimTypeId::ANIM_TURNBLENDER] = Pooled<FnTurnBlender>(nullptr, false);
    gKinds[AnimTypeId::ANIM_PHASE] = Pooled<FnPhaseChan>();
    gKinds[AnimTypeId::ANIM_RAWSTATE] = Pooled<FnRawStateChan>();
    gKinds[AnimTypeId::ANIM_DELTAQ] = Pooled<FnDeltaQ>();
    gKinds[AnimTypeId::ANIM_DELTAQFAST] = Pooled<FnDeltaQFast>();
    gKinds[AnimTypeId::ANIM_DELTASINGLEQ] = Pooled<FnDeltaSingleQ>();
    gKinds[AnimTypeId::ANIM_DELTAF3] = Pooled<FnDeltaF3>();
    gKinds[AnimTypeId::ANIM_DELTAF1] = Pooled<FnDeltaF1>();
    gKinds[AnimTypeId::ANIM_CSISEVENT] = Pooled<FnRuriEventChannel>();
    // The bank's own evaluators: prepared with the bank, never made here.
    gKinds[AnimTypeId::ANIM_STATELESSQ] = {0, nullptr, StatelessQ::InitAnimMemoryMap, true};
    gKinds[AnimTypeId::ANIM_STATELESSF3] = {0, nullptr, StatelessF3::InitAnimMemoryMap, true};
    gKinds[AnimTypeId::ANIM_POSEANIM] = {0, nullptr, PoseAnim::InitAnimMemoryMap, true};
    gKinds[AnimTypeId::ANIM_DELTALERP] = Pooled<FnDeltaLerpChan>();
    gKinds[AnimTypeId::ANIM_DELTAQUAT] = Pooled<FnDeltaQuatChan>();
    gKinds[AnimTypeId::ANIM_KEYLERP] = Pooled<FnKeyLerpChan>();
    gKinds[AnimTypeId::ANIM_KEYQUAT] = Pooled<FnKeyQuatChan>();
    gKinds[AnimTypeId::ANIM_COMPOUND] = Pooled<FnCompoundChannel>(CompoundChannel::InitAnimMemoryMap);
    return true;
}

} // namespace

const EvaluatorKind &EvaluatorKind::Of(int type) {
    static const bool filled = Fill();
    (void)filled;
    return type >= 0 && type < AnimTypeId::ANIM_MAX ? gKinds[type] : kNone;
}

} // namespace QivGL4Anim
