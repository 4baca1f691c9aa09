#pragma once
// What the race-cinematic events share: creating the cinematic activity and
// placing it at the player's car.

#include <cmath>

#include "Animation/NIS.hpp"
#include "ICE/runtime/common/ICEManager.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Nokra/bStringHash.hpp"
#include "Sim/common/SimActivity.hpp"

namespace EventActions {

// Clears any pending cinematic camera and creates the cinematic; null when it cannot be made.
inline INIS *CreateNISActivity() {
    TheICEManager.SetGenericCameraToPlay("", -1, 0);
    Sim::IActivity *activity = Sim::ActivityFactory::CreateInstance(UCrc32(stringhash32("NISActivity")),
                                                                    Sim::Param(UCrc32(), nullptr));
    return activity ? activity->QueryInterface<INIS>() : nullptr;
}

// The first player vehicle's position and forward axis, when it has a simulated object.
inline bool PlayerCarPlacement(UMath::Vector3 &position, UMath::Vector3 &direction) {
    IVehicle *vehicle = IVehicle::First(VEHICLE_PLAYERS);
    ISimable *simable = vehicle ? vehicle->GetSimable() : nullptr;
    if (!simable)
        return false;
    UMath::Matrix4 m;
    simable->GetTransform(m);
    position = UMath::Vector3(m.v3.x, m.v3.y, m.v3.z);
    direction = UMath::Vector3(m.v0.x, m.v0.y, m.v0.z);
    return true;
}

// The direction's angle as a fraction of a turn, measured the other way round.
inline float NISHeading(const UMath::Vector3 &d) {
    return 1.0f - std::atan2(d.x, d.z) * 0.15915494f;
}

} // namespace EventActions
