// The main unit's static initialisation: the objects of the start-up and
// main-loop code, the generated message definitions, the generated queries
// and the generated attribute type handlers that cannot be constant data.
//
// In the unit's order: the type-handler singletons, the sunandsky static
// record, ActionQueue::mLastAnyActionTime and the two action-queue tables are
// constant-initialised where they are defined, and the message and query
// registries are constant tables, so what is left to run is the registration
// of the game's input device. Code space is not recycled on this platform, so
// the unit records no range in gGlobalConstructors.

#include "Input/GameDevice.hpp"
#include "Input/InputDevice.hpp"
#include "UCOM/UCOMFactory.hpp"

namespace {

// In front of the input-device prototypes of the units initialised before.
UCOM::Factory<int, InputDevice, UCrc32>::Prototype gGameDevicePrototype(UCrc32("GameDevice"),
                                                                        &GameDevice::Construct);

} // namespace
