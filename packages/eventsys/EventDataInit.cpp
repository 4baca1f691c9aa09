#include "eventsys/EventData.hpp"

namespace EventSys {
namespace Data {

// The resolvers of sequencer data register here once the image reader exists.
void Init() {}

} // namespace Data
} // namespace EventSys
