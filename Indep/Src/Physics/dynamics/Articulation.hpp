#pragma once
// Articulation joints between two dynamics entities.

#include <cstddef>

#include "Interfaces/Simables/IDynamicsEntity.hpp"
#include "UTL/UTLListable.hpp"

namespace Dynamics {

class Articulation : public UTL::Listable<Articulation, 32> {
public:
    Articulation(IEntity *a, IEntity *b) : mA(a), mB(b) {}

    bool Holds(const IEntity *e) const { return e && (mA == e || mB == e); }
    // Removes and deletes every joint that holds the entity.
    static void Release(IEntity *entity);
    // Joints that hold the entity.
    static std::size_t Count(const IEntity *entity);

    IEntity *mA;
    IEntity *mB;
};

} // namespace Dynamics
