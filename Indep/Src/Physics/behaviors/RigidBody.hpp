#pragma once
// Full rigid bodies: the table of bodies by state slot and their count, and
// the per-tick step that the simulation's rigid-body task runs. The bodies'
// state, integration and collision come with the rigid-body dynamics; until
// then a body only holds its slot.

#include "Interfaces/Simables/IRigidBody.hpp"

class RigidBody : public IRigidBody {
public:
    static constexpr unsigned int kMaxBodies = 64;
    static constexpr unsigned int kNoSlot = 0xFFFFFFFFu;

    // The body of a slot, or null for a free slot or an index past the pool.
    static IRigidBody *Get(unsigned int index);
    // The first free slot, or all ones.
    static unsigned int AssignSlot();

    // One step of every full body; the state pool goes to the workspace
    // around it (nothing without a workspace).
    static void Update(float dT);
    static void PushSP(void *workspace);
    static void PopSP();

    // Start and shutdown of the simulation subsystem "RigidBody".
    static void InitRigidBodySystem();
    static void ShutdownRigidBodySystem();

    static constinit inline RigidBody *mMaps[kMaxBodies] = {};
    static constinit inline unsigned int mCount = 0;

protected:
    explicit RigidBody(UCOM::Object *owner);
    ~RigidBody() override;

private:
    unsigned int mIndex;
};
