#pragma once
// The zones of a car's body and the damage word that holds a level for each.

#include <cstdint>

#include "AttribSys/AttribHash.hpp"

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

// A zone's event-sequencer system: its attribute-name hash and its name.
struct SystemName {
    uint32_t mHash;
    const char *mName;
};

// The system of zone id (below DZ_MAX; not checked).
inline const SystemName &GetSystemName(unsigned int id) {
    static constexpr SystemName kSystemNames[DZ_MAX] = {{Attrib::StringToKeyConst("DZ_FRONT"), "DZ_FRONT"},
                                                        {Attrib::StringToKeyConst("DZ_REAR"), "DZ_REAR"},
                                                        {Attrib::StringToKeyConst("DZ_LEFT"), "DZ_LEFT"},
                                                        {Attrib::StringToKeyConst("DZ_RIGHT"), "DZ_RIGHT"},
                                                        {Attrib::StringToKeyConst("DZ_LFRONT"), "DZ_LFRONT"},
                                                        {Attrib::StringToKeyConst("DZ_RFRONT"), "DZ_RFRONT"},
                                                        {Attrib::StringToKeyConst("DZ_LREAR"), "DZ_LREAR"},
                                                        {Attrib::StringToKeyConst("DZ_RREAR"), "DZ_RREAR"},
                                                        {Attrib::StringToKeyConst("DZ_TOP"), "DZ_TOP"},
                                                        {Attrib::StringToKeyConst("DZ_BOTTOM"), "DZ_BOTTOM"}};
    return kSystemNames[id];
}

// The stimulus key of damage level (0 to 6; not checked).
inline uint32_t GetDamageStimulus(unsigned int level) {
    static constexpr uint32_t kDamageStimulus[7] = {0x5E6906CD, 0xD26DA825, 0xC2E881EF, 0x69F4A3BA,
                                                    0x72F7C774, 0x79C5AA6A, 0x95D2A082};
    return kDamageStimulus[level];
}

// The stimulus key of impact strength level (0 to 6; not checked).
inline uint32_t GetImpactStimulus(unsigned int level) {
    static constexpr uint32_t kImpactStimulus[7] = {0x4867478B, 0xC6C065C5, 0x5B5EEF00, 0xA0021482,
                                                    0x8F96F68B, 0x5BD74B1B, 0x89B3FB50};
    return kImpactStimulus[level];
}

} // namespace DamageZone
