#pragma once
// The zones of a car's body and the damage word that holds a level for each.

#include <cstdint>

namespace DamageZone {

enum ID {
    DZ_FRONT = 0,
    DZ_REAR = 1,
    DZ_LEFT = 2,
    DZ_RIGHT = 3,
    DZ_LFRONT = 4,
    DZ_RFRONT = 5,
    DZ_LREAR = 6,
    DZ_RREAR = 7,
    DZ_TOP = 8,
    DZ_BOTTOM = 9,
    DZ_MAX = 10,
};

// A 3-bit damage level per zone: zone z in bits 3z ... 3z + 2.
struct Info {
    uint32_t Value;
};
static_assert(sizeof(Info) == 4);

// The stimulus key of impact strength level (0 to 6; not checked).
inline uint32_t GetImpactStimulus(unsigned int level) {
    static constexpr uint32_t kImpactStimulus[7] = {0x4867478B, 0xC6C065C5, 0x5B5EEF00, 0xA0021482,
                                                    0x8F96F68B, 0x5BD74B1B, 0x89B3FB50};
    return kImpactStimulus[level];
}

} // namespace DamageZone
