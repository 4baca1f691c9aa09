#include "Physics/behaviors/SimpleRigidBody.hpp"

SimpleRigidBody::SimpleRigidBody(UCOM::Object *owner) : IRigidBody(owner), mIndex(AssignSlot()) {
    if (mIndex != kNoSlot)
        mMaps[mIndex] = this;
    ++mCount;
}

SimpleRigidBody::~SimpleRigidBody() {
    --mCount;
    if (mIndex != kNoSlot)
        mMaps[mIndex] = nullptr;
}

IRigidBody *SimpleRigidBody::Get(unsigned int index) {
    return index < kMaxBodies ? mMaps[index] : nullptr;
}

unsigned int SimpleRigidBody::AssignSlot() {
    for (unsigned int i = 0; i < kMaxBodies; ++i)
        if (!mMaps[i])
            return i;
    return kNoSlot;
}

void SimpleRigidBody::Update(float, void *) {}
