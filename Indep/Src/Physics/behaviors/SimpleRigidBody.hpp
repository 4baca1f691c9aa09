#pragma once
// Simple (light) rigid bodies: the table of bodies by slot, their count and
// the per-tick step. Their state and collisions come with the rigid-body
// dynamics; until then a body only holds its slot.

#include "Interfaces/Simables/IRigidBody.hpp"

class SimpleRigidBody : public IRigidBody {
public:
    static constexpr unsigned int kMaxBodies = 96;
    static constexpr unsigned int kNoSlot = 0xFFFFFFFFu;

    // The body of a slot, or null for a free slot or an index past the pool.
    static IRigidBody *Get(unsigned int index);
    static unsigned int AssignSlot();
    // One step of every simple body, in the workspace when there is one.
    static void Update(float dT, void *workspace);

    static constinit inline SimpleRigidBody *mMaps[kMaxBodies] = {};
    static constinit inline unsigned int mCount = 0;

protected:
    explicit SimpleRigidBody(UCOM::Object *owner);
    ~SimpleRigidBody() override;

private:
    unsigned int mIndex;
};
