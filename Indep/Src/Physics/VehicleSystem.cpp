/*
 * Runs two global set-up steps from Init; these and Shutdown do nothing.
 */
#include "Physics/VehicleSystem.hpp"

void VehicleSystem::Init() {
    InitializeGlobals();
    InitializeVehicleGlobals();
}

void VehicleSystem::Shutdown() {}

void VehicleSystem::InitializeGlobals() {}

void VehicleSystem::InitializeVehicleGlobals() {}
