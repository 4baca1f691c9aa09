#pragma once
// The state of the main unit's registrations as main found it.

#include <cstddef>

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
};

void Record();
const State &Get();

} // namespace BeforeMain
