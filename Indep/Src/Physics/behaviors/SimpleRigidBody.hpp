#pragma once
// Simple (light) rigid bodies: the table of bodies by slot, their count and
// the per-tick step. Their state and collisions come with the rigid-body
// dynamics; until then a body only holds its slot.

#include "Interfaces/Simables/IRigidBody.hpp"
#include "Physics/behaviors/BodySlots.hpp"

class SimpleRigidBody : public IRigidBody, public BodySlots<SimpleRigidBody, 96> {
public:
    static IRigidBody *Get(unsigned int index) { return GetSlot(index); }
    // One step of every simple body, in the workspace when there is one.
    static void Update(float dT, void *workspace);

protected:
    explicit SimpleRigidBody(UCOM::Object *owner) : IRigidBody(owner), BodySlots(this) {}
    ~SimpleRigidBody() override {}
};
