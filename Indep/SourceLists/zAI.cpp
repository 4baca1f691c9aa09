// The unit of the AI: its factory records in their order of registration.
// The other names of the AI join in their places when their classes exist.

#include <new>

#include "AI/GPS.hpp"
#include "AI/activities/AvoidableManager.hpp"
#include "AI/common/AIVehicleHuman.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bStringHash.hpp"
#include "Physics/Behavior.hpp"
#include "Sim/common/SimActivity.hpp"
#include "eventsys/EventHash.hpp"

namespace {

bool gInitialized = false;

// Records live for the program's life.
template <class Record, class Construct> void Register(UCrc32 key, Construct construct) {
    alignas(Record) static unsigned char storage[4][sizeof(Record)];
    static int used = 0;
    new (storage[used++]) Record(key, construct);
}

} // namespace

void InitzAI() {
    if (gInitialized)
        return;
    gInitialized = true;
    Register<Sim::ActivityFactory::Prototype>(UCrc32(stringhash32("AvoidableManager")),
                                              &AvoidableManager::Construct);
    Register<Behavior::Prototype>(UCrc32(EventSys::Hash32("AIVehicleHuman")), &AIVehicleHuman::Construct);
    Register<Sim::ActivityFactory::Prototype>(UCrc32(stringhash32("Gps")), &Gps::Construct);
}

namespace {

// The unit's own static initialisation.
const bool gRegistered = (InitzAI(), true);

} // namespace
