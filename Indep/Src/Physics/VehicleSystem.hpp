#pragma once
// The vehicle system: the simulation subsystem "VehicleSystem", the constants
// the driving model and the drivers read, and the table that picks the
// behaviour of a car's driver.

#include "Interfaces/Simables/IVehicle.hpp"
#include "UCOM/UCrc32.hpp"

class VehicleSystem {
public:
    // Read by the chassis wheel forces and the car's ground effects.
    static constexpr float ENABLE_ROLL_STOPS_THRESHOLD = 0.2f;
    // The human driver's controller dead zone.
    static constexpr float PAD_DEAD_ZONE = 0.05f;

    // Start and shutdown of the subsystem.
    static void Init();
    static void Shutdown();
    static void InitializeGlobals();
    static void InitializeVehicleGlobals();
};

// One row of the driver table: the first row whose driver class matches and
// whose vehicle class is null or matches gives the AI behaviour's signature.
struct AIBehaviors {
    DriverClass dclass;
    UCrc32 vclass;
    UCrc32 signature;
};
static_assert(sizeof(AIBehaviors) == 12);

// Ended by a row whose signature is null.
inline constexpr unsigned int kNumAIBehaviors = 12;
extern const AIBehaviors ai_behaviors[kNumAIBehaviors];
