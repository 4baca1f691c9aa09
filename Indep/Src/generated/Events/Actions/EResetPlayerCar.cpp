/*
 * Resets the first player vehicle, provided there is one and it offers IResetable.
 */
#include "generated/Events/EResetPlayerCar.hpp"

#include "Interfaces/Simables/IResetable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"

void EResetPlayerCar::OnProcess() {
    IVehicle *vehicle = IVehicle::First(VEHICLE_PLAYERS);
    if (IResetable *reset = vehicle ? vehicle->QueryInterface<IResetable>() : nullptr)
        reset->ResetVehicle(false);
}
