// The unit of the AI behaviours: their factory records. The other driver
// kinds join in their places when they exist.

#include "AI/common/AIVehicleHuman.hpp"
#include "Physics/Behavior.hpp"
#include "eventsys/EventHash.hpp"

namespace {

Behavior::Prototype gAIVehicleHuman(UCrc32(EventSys::Hash32("AIVehicleHuman")), &AIVehicleHuman::Construct);

} // namespace
