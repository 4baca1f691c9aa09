#pragma once
// The speech situation watcher: the activity that follows the player's race
// for the speech system. It owns the announcer, the speech observer and the
// music flow, and runs the speech manager's decision on its observation task.

#include "QivXSound/Stream/SpeechManager.hpp"
#include "Speech/PAAnnouncer.hpp"

#include "Sim/common/SimActivity.hpp"
#include "eventsys/Zodeze.hpp"

class MRestartRace;
struct SlotPool;
class MGamePlayMoment;

namespace Speech {
class Observer;
class MusicFlow;
constexpr int kNumSpeechModules = NUM_SPEECH_MODULES;

// The watcher's voice actors by simulated object, and the voices in use.
struct VoiceActorPair {
    HSIMABLE hsimable;
    VoiceActor *actor;
};
struct VoiceActorMap {
    VoiceActorPair items[20];
    int count;
};
struct VoiceUsage {
    int ids[8];
    int count;
};
} // namespace Speech

class SoundAI : public Sim::Activity {
public:
    // The single watcher, or null.
    static inline SoundAI *mInstance = nullptr;
    static inline int mRefCount = 0;

    SoundAI();
    ~SoundAI() override;

    // The activity factory's constructor for "SoundAI": the watcher shared by
    // every caller, none when sound is off.
    static Sim::IActivity *Construct(Sim::Param params);
    void Release() override;
    bool OnTask(HSIMTASK task, float dT) override;

    virtual void NISStartTrigger() {}
    void MessageRestart(const MRestartRace &message);
    void MessageTireBlown(const MGamePlayMoment &message);

    void EnableAI() { ModifyTask(mMainUpdate, 0.1f); }
    void EnableObservations() { ModifyTask(mProcessObservations, 0.25f); }
    void Enable() {
        EnableAI();
        EnableObservations();
    }
    int GetSpeakerID() const;

    HSIMTASK mMainUpdate{};
    HSIMTASK mProcessObservations{};
    int mFocus = 0;
    PAAnnouncer *mPAAnnouncer = nullptr;
    Speech::Observer *mObserver = nullptr;
    Speech::MusicFlow *mMusicFlow = nullptr;
    float mPlayerSpeed = 0.0f;
    UMath::Vector3 mPlayerPos{0.0f, 0.0f, 0.0f};
    // "VoiceActors slotpool": 20 slots that neither grow nor warn.
    static constexpr int kActorSlots = 20;
    static constexpr int kActorSlotSize = 160;
    SlotPool *mActorPool = nullptr;
    Speech::VoiceActorMap mActors{};
    Speech::VoiceUsage mUsage{};
    Zodeze::HHANDLER mMsgRestartRace{};
    Zodeze::HHANDLER mMsgTireBlown{};
};
