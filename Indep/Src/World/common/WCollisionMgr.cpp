#include "World/common/WCollisionMgr.hpp"

namespace {
WCollisionMgr::HitWorldFn gWorld = nullptr;
}

bool WCollisionMgr::CheckHitWorld(const UMath::Vector4 *segment, WorldCollisionInfo &info,
                                  uint32_t flags) const {
    return segment && gWorld && gWorld(*this, segment, info, flags);
}

void WCollisionMgr::SetWorld(HitWorldFn fn) {
    gWorld = fn;
}
