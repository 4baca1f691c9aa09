#pragma once
// The race cars a cinematic scene drives along its animation channels.

class IVehicle;

// Forgets the last position of the vehicle's entry; the vehicle, or null
// when it has none.
IVehicle *ResetCarAnimState(IVehicle *vehicle);
int GetCarAnimStateResets();
