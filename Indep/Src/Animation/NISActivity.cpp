#include "Animation/NISActivity.hpp"

#include "Interfaces/Simables/INISCar.hpp"
#include "Interfaces/Simables/IVehicle.hpp"

Sim::IActivity *NISActivity::Construct(Sim::Param) {
    NISActivity *activity = new NISActivity;
    return activity ? static_cast<Sim::IActivity *>(activity) : nullptr;
}

void NISActivity::ResetCars() {
    for (IVehicle *vehicle : IVehicle::GetList(VEHICLE_ALL))
        if (INISCarControl *control = vehicle->QueryInterface<INISCarControl>())
            control->RestoreState();
}
