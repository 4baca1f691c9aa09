#pragma once
// One-shot world effects: a packet handed to the one-shot effect service.

#include <cstdint>

#include "UMath/UMath.hpp"

namespace Attrib {
class Collection;
}

namespace Sim {

class Effect {
public:
    struct Packet {
        const Attrib::Collection *mEffect;
        UMath::Vector3 mPosition;
        UMath::Vector3 mMagnitude;
        uint32_t mOwner; // world id
        const Attrib::Collection *mOwnerAttributes;
        const Attrib::Collection *mContext;
        uint32_t mActee;
    };
    using Service = void (*)(const Packet &packet);

    // Does nothing without an effect collection or without a service.
    static void Fire(const Attrib::Collection *effect, const UMath::Vector3 &position,
                     const UMath::Vector3 &magnitude, uint32_t owner,
                     const Attrib::Collection *ownerAttributes, const Attrib::Collection *context,
                     uint32_t actee);
    // The effect service connects itself here; null disconnects it.
    static void SetService(Service service);
};

} // namespace Sim
