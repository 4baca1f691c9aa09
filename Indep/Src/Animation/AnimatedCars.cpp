#include "Animation/AnimatedCars.hpp"

namespace {
int gCarAnimResets = 0;
}

IVehicle *ResetCarAnimState(IVehicle *vehicle) {
    if (vehicle)
        ++gCarAnimResets;
    return vehicle;
}

int GetCarAnimStateResets() {
    return gCarAnimResets;
}
