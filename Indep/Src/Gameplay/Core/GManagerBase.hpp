#pragma once
// The gameplay manager base: the runtime objects made from gameplay
// attribute collections, found by collection key.

#include <cstdint>

#include "Gameplay/GRuntimeInstance.hpp"

class GManagerBase {
public:
    static GManagerBase *mObj;

    GManagerBase();
    virtual ~GManagerBase();

    // The runtime instance of a collection key, null when absent.
    virtual GRuntimeInstance *FindInstance(uint32_t key) const;
    // The gameplay runtime's start and stop around a race, and its frame.
    virtual void PreBeginGameplay() {}
    virtual void BeginGameplay() {}
    virtual void EndGameplay() {}
    virtual void Update(float dT) { (void)dT; }

    bool mWarping = false;
    bool mStartFreeRoamPursuit = false;
    float mQueuedPursuitMinHeat = 0.0f;
};

// The gameplay object of a key when it is a T, or null.
template <class T> T *FindObject(uint32_t key) {
    return GManagerBase::mObj ? dynamic_cast<T *>(GManagerBase::mObj->FindInstance(key)) : nullptr;
}
