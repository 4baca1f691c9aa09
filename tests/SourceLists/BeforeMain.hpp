#pragma once
// The state of the main unit's registrations as main found it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace BeforeMain {

struct State {
    const void *mGameDevice = nullptr;  // the prototype found by "GameDevice"
    const void *mConstructor = nullptr; // its constructor
    bool mGameDeviceFirst = false;      // the head of the input-device prototypes
    bool mEarlierBehind = false;        // the earlier unit's prototype lies behind it
    size_t mQueues = 0, mQueueRoom = 0, mHandles = 0, mHandleRoom = 0;
    int mLastAnyActionTime = -1;
    const void *mRefSpecHandler = nullptr;    // by the hash of "Attrib::RefSpec"
    const void *mUnderscoreHandler = nullptr; // by the hash of "Attrib_RefSpec"
    const void *mCodeRanges = nullptr;

    // The physics units.
    const void *mRigidBodyConstruct = nullptr, *mSimpleRigidBodyConstruct = nullptr;
    bool mSimpleRigidBodyFirst = false; // registered after "RigidBody"
    const void *mVehicleSystem = nullptr;
    std::vector<uint32_t> mBehaviorKeys; // the behaviour factory's names from its head
    const void *mRigidBodySystem = nullptr;
    uint32_t mMechanics[11] = {};
    std::string mMechanicNames[11];
    uint32_t mSimableHandles = 0;
    size_t mSimables = 0, mSimableRoom = 0, mPhysicsObjects = 0, mCollectorRoom = 0;
    size_t mSimpleBodies = 0, mSimpleBodyRoom = 0, mDrafters = 0, mDrafterRoom = 0;
    int mTrajectoryState = -1;

    // The simulation unit: the activity factory's names from its head, and
    // the constructors found by name.
    std::vector<uint32_t> mActivityKeys;
    const void *mGameplayActivity = nullptr, *mLocalPlayer = nullptr;
};

void Record();
// The physics units' part of the record.
void RecordPhysics(State &s);
// The simulation unit's part.
void RecordSim(State &s);
const State &Get();

} // namespace BeforeMain
