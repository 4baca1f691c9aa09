#pragma once
// The speech situation watcher and its announcer.

namespace UCOM {
class IUnknown;
}

namespace Speech {

constexpr int kNumSpeechModules = 2;

// The speech mode of the world the game audio enters.
enum SPEECH_MODE {
    SPEECH_GAME_MODE = 1,
    SPEECH_FRONTEND_MODE = 2,
    SPEECH_SPLITSCREEN_MODE = 3,
};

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

    // The game audio's calls: the speech mode of the world entered (0 once
    // destroyed); the speech itself comes with the speech manager.
    static void Init(int mode) { mMode = mode; }
    static void Destroy() { mMode = 0; }
    static void Deduce() {}
    static void Update(float) {}
    static void ClearPlayback() {}
    static void AttachSFXOBJ(int module, int type, void *object) {
        (void)module;
        (void)type;
        (void)object;
    }
    static inline int mMode = 0;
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
