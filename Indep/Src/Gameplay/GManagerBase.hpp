#pragma once
// The gameplay manager: the runtime objects made from gameplay attribute
// collections, found by collection key.

#include <cstdint>

class ISimable;

class GRuntimeInstance {
public:
    explicit GRuntimeInstance(uint32_t key) : mKey(key) {}
    virtual ~GRuntimeInstance() {}

    uint32_t GetCollectionKey() const { return mKey; }

private:
    uint32_t mKey;
};

class GTrigger : public GRuntimeInstance {
public:
    enum { kStimulus_Enter = 1, kStimulus_Exit = 2 };

    explicit GTrigger(uint32_t key) : GRuntimeInstance(key) {}
    // A simulated object entered (1) or left (2) the trigger's world trigger.
    virtual void NotifySimableTrigger(ISimable *simable, int stimulus) = 0;
};

class GManagerBase {
public:
    static GManagerBase *mObj;

    GManagerBase();
    virtual ~GManagerBase();

    // The runtime instance of a collection key, null when absent.
    virtual GRuntimeInstance *FindInstance(uint32_t key) const;
};
