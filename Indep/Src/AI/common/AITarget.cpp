#include "AI/common/AITarget.hpp"

#include "Interfaces/Simables/ISimable.hpp"
#include "UTL/UTLVector.hpp"

namespace {

struct Target {
    ISimable *mSimable;
    UMath::Vector3 mPosition;
};

UTL::FixedVector<Target, AITarget::kMaxTargets> &Targets() {
    static UTL::FixedVector<Target, AITarget::kMaxTargets> targets;
    return targets;
}

Target *Find(const ISimable *simable) {
    for (Target &t : Targets())
        if (t.mSimable == simable)
            return &t;
    return nullptr;
}

} // namespace

void AITarget::Register(ISimable *simable) {
    if (simable && !Find(simable))
        Targets().push_back(Target{simable, simable->GetPosition()});
}

void AITarget::UnRegister(ISimable *simable) {
    Targets().erase_if([simable](const Target &t) { return t.mSimable == simable; });
}

void AITarget::Track(ISimable *simable) {
    if (Target *t = Find(simable))
        t->mPosition = simable->GetPosition();
}

void AITarget::TrackAll() {
    for (Target &t : Targets())
        t.mPosition = t.mSimable->GetPosition();
}

std::size_t AITarget::Count() {
    return Targets().size();
}

bool AITarget::IsRegistered(const ISimable *simable) {
    return Find(simable) != nullptr;
}

bool AITarget::GetTrackedPosition(const ISimable *simable, UMath::Vector3 &position) {
    const Target *t = Find(simable);
    if (!t)
        return false;
    position = t->mPosition;
    return true;
}
