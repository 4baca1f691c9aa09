// The props' unit: its initialiser registers the simulation subsystem
// "SceneryModel" and the spawner packs' chunk loader. It runs from the
// unit's static initialisation and again, doing nothing, from start-up, so
// that the program always links the unit.

#include "Sim/common/SimSubSystem.hpp"
#include "World/Props/SpawnerPack.hpp"
#include "World/Scenery.hpp"

void InitzWorld3() {
    static bool initialized = false;
    if (initialized)
        return;
    initialized = true;
    static Sim::SubSystem sceneryModel("SceneryModel", &Props::ResetScenery, &Props::ResetScenery);
    Props::SpawnerPack::RegisterLoader();
}

namespace {
const bool gRegistered = (InitzWorld3(), true);
} // namespace
