/*
 * Gives a behaviour its place in the owner's run order, keeps its paused state, and deletes the
 * behaviours a container still holds. The constructor stores owner and mechanic first, because the
 * priority is worked out from them, once.
 */
#include "Physics/Behavior.hpp"

#include "AttribSys/AttribInstance.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Physics/PhysicsObject.hpp"

Behavior::Container::~Container() {
    // Newest first. Each pointer leaves the list before its delete, so code run by the destructor
    // no longer finds it here.
    while (!mList.empty()) {
        Behavior *behavior = mList.back();
        mList.pop_back();
        Destroy(behavior);
    }
}

Behavior::Behavior(const BehaviorParams &params, unsigned int numInterfaces)
    : Sim::Object(numInterfaces + 1), mPaused(false), mOwner(params.fowner),
      mIOwner(params.fowner ? static_cast<ISimable *>(params.fowner) : nullptr), mMechanic(params.fMechanic),
      mSignature(params.fSig), mPriority(0), mProfile{} {
    mPriority = ComputePriority();
}

Behavior::~Behavior() {}

// The index of the mechanic in the owner's order list; unlisted mechanics
// run after every listed one, and without a list all run in load order.
int Behavior::ComputePriority() const {
    if (!mIOwner)
        return 0;
    const Attrib::Instance &attributes = mIOwner->GetAttributes();
    // With five entries, a mechanic at index 2 gets priority 2 and an unlisted one gets 5.
    const unsigned int length = attributes.Get(kBehaviorOrderKey).GetLength();
    for (unsigned int i = 0; i < length; ++i) {
        const void *entry = attributes.GetAttributePointer(kBehaviorOrderKey, i);
        const unsigned int key = entry ? *static_cast<const unsigned int *>(entry) : 0u;
        if (key == mMechanic.GetValue())
            return static_cast<int>(i);
    }
    return static_cast<int>(length);
}

void Behavior::Pause(bool pause) {
    if (pause == mPaused)
        return;
    // Set before the calls below, so that they already see the new state through IsPaused.
    mPaused = pause;
    if (mOwner)
        mOwner->NoteBehaviorPause(pause);
    if (pause)
        OnPause();
    else
        OnUnPause();
}

void Behavior::Destroy(Behavior *behavior) {
    delete behavior;
}

VehicleBehavior::VehicleBehavior(const BehaviorParams &params, unsigned int numInterfaces)
    : Behavior(params, numInterfaces), mVehicle(mIOwner ? mIOwner->QueryInterface<IVehicle>() : nullptr) {}
