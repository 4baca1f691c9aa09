#include "Sim/common/SimCollisionRespond.hpp"

#include <cstddef>

namespace Sim {
namespace Collision {

void Respond(const Info &info) {
    // A listener may unlist itself from its callback: walk a copy.
    IListener *listeners[64];
    std::size_t n = 0;
    for (IListener *l : IListener::GetList())
        if (n < 64)
            listeners[n++] = l;
    for (std::size_t i = 0; i < n; ++i) {
        IListener *l = listeners[i];
        if (l->mObject == info.objA && info.objA != HSIMABLE{})
            l->OnCollision(info);
        else if (info.type == OBJECT && info.objB != HSIMABLE{} && l->mObject == info.objB)
            l->OnCollision(info);
    }
}

} // namespace Collision
} // namespace Sim
