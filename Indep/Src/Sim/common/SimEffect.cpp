#include "Sim/common/SimEffect.hpp"

namespace Sim {

namespace {
Effect::Service gService = nullptr;
}

void Effect::Fire(const Attrib::Collection *effect, const UMath::Vector3 &position,
                  const UMath::Vector3 &magnitude, uint32_t owner, const Attrib::Collection *ownerAttributes,
                  const Attrib::Collection *context, uint32_t actee) {
    if (!effect || !gService)
        return;
    Packet p{effect, position, magnitude, owner, ownerAttributes, context, actee};
    gService(p);
}

void Effect::SetService(Service service) {
    gService = service;
}

} // namespace Sim
