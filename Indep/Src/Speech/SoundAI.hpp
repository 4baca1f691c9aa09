#pragma once
// The speech situation watcher and its announcer.

namespace UCOM {
class IUnknown;
}

namespace Speech {

constexpr int kNumSpeechModules = 2;

// The speech modules' streams (module 1 is the cop speech). The streams are
// not built: a module plays only while its owner says so.
class Manager {
public:
    static bool IsPlaying(int module) {
        return module >= 0 && module < kNumSpeechModules && mPlaying[module];
    }
    static void SetPlaying(int module, bool playing) {
        if (module >= 0 && module < kNumSpeechModules)
            mPlaying[module] = playing;
    }
    static inline bool mPlaying[kNumSpeechModules] = {};
};

} // namespace Speech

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
