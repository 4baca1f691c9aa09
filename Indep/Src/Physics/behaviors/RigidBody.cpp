#include "Physics/behaviors/RigidBody.hpp"

#include "Sim/common/SimSubSystem.hpp"

namespace {
Sim::SubSystem gRigidBodySubSystem("RigidBody", &RigidBody::InitRigidBodySystem,
                                   &RigidBody::ShutdownRigidBodySystem);
} // namespace

RigidBody::RigidBody(UCOM::Object *owner) : IRigidBody(owner), mIndex(AssignSlot()) {
    // A full pool is the spawn budget's to prevent; such a body holds no slot.
    if (mIndex != kNoSlot)
        mMaps[mIndex] = this;
    ++mCount;
}

RigidBody::~RigidBody() {
    --mCount;
    if (mIndex != kNoSlot)
        mMaps[mIndex] = nullptr;
}

IRigidBody *RigidBody::Get(unsigned int index) {
    return index < kMaxBodies ? mMaps[index] : nullptr;
}

unsigned int RigidBody::AssignSlot() {
    for (unsigned int i = 0; i < kMaxBodies; ++i)
        if (!mMaps[i])
            return i;
    return kNoSlot;
}

void RigidBody::Update(float) {}

void RigidBody::PushSP(void *) {}

void RigidBody::PopSP() {}

void RigidBody::InitRigidBodySystem() {}

void RigidBody::ShutdownRigidBodySystem() {}
