#pragma once
// The speech situation watcher and its announcer.

namespace UCOM {
class IUnknown;
}

class PAAnnouncer {
public:
    virtual ~PAAnnouncer() {}
    virtual void TriggerNISSpeech(int speechEventID) { (void)speechEventID; }
};

class SoundAI {
public:
    // The single watcher, or null.
    static inline SoundAI *mInstance = nullptr;

    SoundAI() { mInstance = this; }
    virtual ~SoundAI() {
        if (mInstance == this)
            mInstance = nullptr;
    }
    virtual void NISStartTrigger() {}
    // The AI cars it follows.
    virtual void Attach(UCOM::IUnknown *) {}
    virtual void Detach(UCOM::IUnknown *) {}

    int mFocus = 0;
    PAAnnouncer *mPAAnnouncer = nullptr;
};
