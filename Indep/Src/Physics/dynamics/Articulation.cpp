#include "Physics/dynamics/Articulation.hpp"

namespace Dynamics {

void Articulation::Release(IEntity *entity) {
    if (!entity)
        return;
    for (bool found = true; found;) {
        found = false;
        for (Articulation *joint : GetList()) {
            if (joint->Holds(entity)) {
                // Deleting unlists the joint, so walk the list again.
                delete joint;
                found = true;
                break;
            }
        }
    }
}

std::size_t Articulation::Count(const IEntity *entity) {
    std::size_t n = 0;
    for (const Articulation *joint : GetList())
        n += joint->Holds(entity) ? 1 : 0;
    return n;
}

} // namespace Dynamics
