// The world and car unit. Its initialiser brings the car unit's globals and
// registrations into being in a fixed order: the float scaling constants
// and the start of its code range, the world's simulation subsystem, the
// race parameters' defaults, the car name tables, the car loader's vinyl
// table, the crowds' model names, the vinyl loaders and the vehicle light
// maps, the debug sculpt state and the mip-map tuner, then its code range.
// Records whose owners define them (the render connections' prototypes,
// the loader, the skin manager) are constructed with their owners' units and
// only named here, so that the link keeps them. It runs from the unit's
// static initialisation and again, doing nothing, from start-up.

#include <bit>
#include <cstdint>

#include "Misc/Startup.hpp"
#include "VinylSystem/VinylData.hpp"
#include "VinylSystem/VinylTransform.hpp"
#include "World/AutoSculpt.hpp"
#include "World/CarLoader.hpp"
#include "World/CarSkinManager.hpp"
#include "World/Crowds.hpp"
#include "World/MipMapTuner.hpp"
#include "World/RaceStarter.hpp"
#include "World/VehicleFX.hpp"

uintptr_t gStart_zWorld = 0;
uintptr_t gEnd_zWorld = 0;
InstructionRange gConstructors_zWorld = {0, 0, nullptr};

namespace {

// The unit's copies: the smallest normal float and 2 to the power 126.
float kFloatScaleUp = 0.0f;
float kFloatScaleDown = 0.0f;
bool gInitialized = false;

void EndOfInitializer();

} // namespace

float WorldUnitFloatScaleUp() {
    return kFloatScaleUp;
}

float WorldUnitFloatScaleDown() {
    return kFloatScaleDown;
}

void InitzWorld() {
    if (gInitialized)
        return;
    gInitialized = true;
    // 1.
    kFloatScaleUp = std::bit_cast<float>(0x00800000u);
    kFloatScaleDown = std::bit_cast<float>(0x7E800000u);
    gStart_zWorld = reinterpret_cast<uintptr_t>(&InitzWorld);
    // 2, 3. The "World" subsystem and the race parameters (defaults, no time
    // trial) are made by their owners' initialisers; the car slot and part
    // names (11) are constant tables filled once by the global data load.
    (void)&TheRaceParameters;
    // 12. The vinyl table is filled from the disc's vinyl file when the
    // global data loads; the loader and the skin manager are their owners'.
    (void)VinylSystem::gVinylOffsetTable;
    (void)&TheCarLoader;
    (void)&gCarSkinManager;
    // 14. The crowds.
    InitCrowdTables();
    // 15. The vinyl loaders (0x3CE12, 0x3CE13, 0x8003CE00).
    VinylSystem::RegisterVinylLoaders();
    // 16. The light maps are constant data.
    (void)VehicleFX::GetMaps();
    // 17.
    (void)&debugAutosculpt;
    (void)&gMipMapTuner;
    // 18.
    gEnd_zWorld = reinterpret_cast<uintptr_t>(&EndOfInitializer);
    gConstructors_zWorld = {gStart_zWorld, gEnd_zWorld, gGlobalConstructors};
    gGlobalConstructors = &gConstructors_zWorld;
}

namespace {

void EndOfInitializer() {}

const bool gRegistered = (InitzWorld(), true);

} // namespace
