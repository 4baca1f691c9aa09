#pragma once
// Full rigid bodies: the table of bodies by state slot and their count, and
// the per-tick step that the simulation's rigid-body task runs. The bodies'
// state, integration and collision come with the rigid-body dynamics; until
// then a body only holds its slot.

#include "Interfaces/Simables/IRigidBody.hpp"
#include "Physics/behaviors/BodySlots.hpp"

class RigidBody : public IRigidBody, public BodySlots<RigidBody, 64> {
public:
    static IRigidBody *Get(unsigned int index) { return GetSlot(index); }

    // One step of every full body; the state pool goes to the workspace
    // around it (nothing without a workspace).
    static void Update(float dT);
    static void PushSP(void *workspace);
    static void PopSP();

    // Start and shutdown of the simulation subsystem "RigidBody".
    static void InitRigidBodySystem();
    static void ShutdownRigidBodySystem();

protected:
    explicit RigidBody(UCOM::Object *owner) : IRigidBody(owner), BodySlots(this) {}
    ~RigidBody() override {}
};
