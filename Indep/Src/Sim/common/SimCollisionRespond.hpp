#pragma once
// Collision listeners: objects that want to hear about the collisions of a
// simulated object register for its handle.

#include "Sim/common/SimCollision.hpp"
#include "UTL/UTLListable.hpp"

namespace Sim {
namespace Collision {

class IListener : public UTL::Listable<IListener, 64> {
public:
    explicit IListener(HSIMABLE object) : mObject(object) {}
    virtual ~IListener() {}
    virtual void OnCollision(const Info &info) = 0;

    HSIMABLE mObject;
};

// Calls every listener of object A and, for object-to-object collisions, of object B.
void Respond(const Info &info);

} // namespace Collision
} // namespace Sim
