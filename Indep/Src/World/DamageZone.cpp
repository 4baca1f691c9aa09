/*
 * Maps zone ids and damage or impact levels to keys through file-local tables that Init fills. The
 * getters check their index against the table size, and a call before Init finds zero keys and
 * null names, as static storage starts zeroed.
 */
#include "World/DamageZone.hpp"

#include "AttribSys/AttribHash.hpp"

namespace DamageZone {

namespace {

SystemName DZSystemName[DZ_MAX];
uint32_t DZDamageStimulus[kNumLevels];
uint32_t DZImpactStimulus[kNumLevels];

const SystemName kNoSystem = {0, nullptr};

} // namespace

void Init() {
    // Each index must equal the zone's value in the ID enum, since GetSystemName indexes by id.
    DZSystemName[0] = {Attrib::StringToKey("DZ_FRONT"), "DZ_FRONT"};
    DZSystemName[1] = {Attrib::StringToKey("DZ_REAR"), "DZ_REAR"};
    DZSystemName[2] = {Attrib::StringToKey("DZ_LEFT"), "DZ_LEFT"};
    DZSystemName[3] = {Attrib::StringToKey("DZ_RIGHT"), "DZ_RIGHT"};
    DZSystemName[4] = {Attrib::StringToKey("DZ_LFRONT"), "DZ_LFRONT"};
    DZSystemName[5] = {Attrib::StringToKey("DZ_RFRONT"), "DZ_RFRONT"};
    DZSystemName[6] = {Attrib::StringToKey("DZ_LREAR"), "DZ_LREAR"};
    DZSystemName[7] = {Attrib::StringToKey("DZ_RREAR"), "DZ_RREAR"};
    DZSystemName[8] = {Attrib::StringToKey("DZ_TOP"), "DZ_TOP"};
    DZSystemName[9] = {Attrib::StringToKey("DZ_BOTTOM"), "DZ_BOTTOM"};
    DZDamageStimulus[0] = 0x5E6906CDu;
    DZDamageStimulus[1] = 0xD26DA825u;
    DZDamageStimulus[2] = 0xC2E881EFu;
    DZDamageStimulus[3] = 0x69F4A3BAu;
    DZDamageStimulus[4] = 0x72F7C774u;
    DZDamageStimulus[5] = 0x79C5AA6Au;
    DZDamageStimulus[6] = 0x95D2A082u;
    DZImpactStimulus[0] = 0x4867478Bu;
    DZImpactStimulus[1] = 0xC6C065C5u;
    DZImpactStimulus[2] = 0x5B5EEF00u;
    DZImpactStimulus[3] = 0xA0021482u;
    DZImpactStimulus[4] = 0x8F96F68Bu;
    DZImpactStimulus[5] = 0x5BD74B1Bu;
    DZImpactStimulus[6] = 0x89B3FB50u;
}

// A negative id wraps to a huge unsigned value, so the one comparison rejects it too: -1 becomes
// 4294967295 and gives kNoSystem, a static that is valid to return by reference.
const SystemName &GetSystemName(unsigned int id) {
    return id < DZ_MAX ? DZSystemName[id] : kNoSystem;
}

uint32_t GetDamageStimulus(unsigned int level) {
    return level < kNumLevels ? DZDamageStimulus[level] : 0;
}

uint32_t GetImpactStimulus(unsigned int level) {
    return level < kNumLevels ? DZImpactStimulus[level] : 0;
}

} // namespace DamageZone

void InitVehicleDamage() {}
