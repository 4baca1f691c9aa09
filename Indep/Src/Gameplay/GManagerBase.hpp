#pragma once
// The gameplay manager: the runtime objects made from gameplay attribute
// collections, found by collection key.

#include <cstdint>

#include "UMath/UMath.hpp"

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

class GActivity : public GRuntimeInstance {
public:
    explicit GActivity(uint32_t key) : GRuntimeInstance(key) {}
    // Exit message to the old state, handler swap, enter message to the new one.
    virtual void EnterState(GRuntimeInstance *state) = 0;
};

// A gameplay marker: a placed position and heading.
class GMarker : public GRuntimeInstance {
public:
    explicit GMarker(uint32_t key) : GRuntimeInstance(key) {}
    UMath::Vector3 mPosition{0, 0, 0};
    UMath::Vector3 mDirection{0, 0, 1};
};

class GManagerBase {
public:
    static GManagerBase *mObj;

    GManagerBase();
    virtual ~GManagerBase();

    // The runtime instance of a collection key, null when absent.
    virtual GRuntimeInstance *FindInstance(uint32_t key) const;
};

// The gameplay manager proper.
class GManager : public GManagerBase {
public:
    static GManager *Get() { return dynamic_cast<GManager *>(mObj); }

    // Dispatches the text-message ids 20, 21, 22 and 24; ignores others.
    virtual void AddSMS(int number) { (void)number; }
    virtual void BeforeQuitToFE() {}

    int mQuitToFE = 0;
    uint32_t mRestartEventHash = 0; // race to restart
};

// The gameplay object of a key when it is a T, or null.
template <class T> T *FindObject(uint32_t key) {
    return GManagerBase::mObj ? dynamic_cast<T *>(GManagerBase::mObj->FindInstance(key)) : nullptr;
}
