#include "QivGL4Anim/EvaluatorKinds.hpp"

#include "QivGL4Anim/FnCompoundChannel.hpp"
#include "QivGL4Anim/FnDeltaChan.hpp"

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
