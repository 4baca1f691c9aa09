// The camera unit: its initialiser registers the camera actions by name and
// the simulation subsystem "CameraAI". It runs from the unit's static
// initialisation and again, doing nothing, from start-up, so that the
// program always links the unit.

#include <new>

#include "Camera/Actions/CDActionDebug.hpp"
#include "Camera/Actions/CDActionDrive.hpp"
#include "Camera/Actions/CDActionFE.hpp"
#include "Camera/Actions/CDActionIce.hpp"
#include "Camera/Actions/CDActionTrackCar.hpp"
#include "Camera/CameraAI.hpp"
#include "Sim/common/SimSubSystem.hpp"

namespace {

// Records live for the program's life.
void RegisterAction(const char *name, CameraAI::ActionFactory::Constructor construct) {
    alignas(CameraAI::ActionFactory::Prototype) static unsigned char
        storage[8][sizeof(CameraAI::ActionFactory::Prototype)];
    static int used = 0;
    new (storage[used++])
        CameraAI::ActionFactory::Prototype(UCrc32(CameraAI::ActionKey(name).mHash32), construct);
}

} // namespace

void InitzCamera() {
    static bool initialized = false;
    if (initialized)
        return;
    initialized = true;
    RegisterAction("CDActionDrive", &CDActionDrive::Construct);
    RegisterAction("CDActionTrackCar", &CDActionTrackCar::Construct);
    RegisterAction("CDActionShowcase", &CDActionShowcase::Construct);
    RegisterAction("CDActionDebug", &CDActionDebug::Construct);
    RegisterAction("CDActionIce", &CDActionIce::Construct);
    RegisterAction("CDActionDebugWatchCar", &CDActionDebugWatchCar::Construct);
    RegisterAction("CDActionFE", &CDActionFE::Construct);
    RegisterAction("CDActionRaceStart", &CDActionRaceStart::Construct);
    static Sim::SubSystem cameraAI("CameraAI", &CameraAI::Init, &CameraAI::Shutdown);
}

namespace {
const bool gRegistered = (InitzCamera(), true);
} // namespace
