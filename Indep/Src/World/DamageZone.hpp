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

// A zone's event-sequencer system: its attribute-name hash and its name.
struct SystemName {
    uint32_t mHash;
    const char *mName;
};

constexpr unsigned int kNumLevels = 7;

// Fills the tables; the world unit's initialiser calls it.
void Init();
// The system of zone id; a null name and key 0 past the last zone.
const SystemName &GetSystemName(unsigned int id);
// The stimulus key of damage level (0 to 6); 0 past the last level.
uint32_t GetDamageStimulus(unsigned int level);
// The stimulus key of impact strength level (0 to 6); 0 past the last level.
uint32_t GetImpactStimulus(unsigned int level);

} // namespace DamageZone

// Start-up hook of the cars' part damage: no part-damage behaviour exists
// in this game, so there is nothing to set up.
void InitVehicleDamage();
