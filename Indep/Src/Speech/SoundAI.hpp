#pragma once
// The speech situation watcher: the activity that follows the player's race
// for the speech system. It owns the announcer, the speech observer and the
// music flow, hears every vehicle's collisions for the crash lines, and runs
// the speech manager's decision on its observation task.

#include "QivXSound/Stream/SpeechManager.hpp"
#include "Speech/PAAnnouncer.hpp"

#include "Generated/AttribSys/pvehicle.hpp"
#include "Generated/AttribSys/speechtune.hpp"
#include "Misc/Timer.hpp"
#include "Sim/common/SimActivity.hpp"
#include "Sim/common/SimCollision.hpp"
#include "eventsys/Zodeze.hpp"

class IVehicle;
class MRestartRace;
struct SlotPool;
class MGamePlayMoment;
struct VehicleCustomizations;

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

// The speech id of a road (1 to 80; 0 where the road network gives none).
enum RoadNames : int {};

// A debug switch: every voice actor is dropped on the next tick.
inline int FORCE_VOICE_RANDOMIZATION = 0;

class SoundAI : public Sim::Activity, public Sim::Collision::IListener {
public:
    enum SoundAIFlags : uint32_t {
        RB_ENABLED = 1,
        HELIRB_ENABLED = 2,
        SPIKES_ENABLED = 4,
        LOWSPEEDTIMER = 8,
        PATH_WAITING = 16,
        COPS_ARE_AHEAD = 32,
        HELI_INTRO_REQ = 64,
        BUSTED = 128,
        DISP911_ACTIVE = 256,
        SETUP_RESTARTED = 512,
        COPS_IMMUNE = 1024,
        RACERS_PROXIMAL = 2048,
        PURSUIT_EXPIRED = 4096,
    };
    struct CarHeading {
        unsigned int direction;
        RoadNames roadID;
    };

    // The single watcher, or null.
    static inline SoundAI *mInstance = nullptr;
    static inline int mRefCount = 0;

    SoundAI();
    ~SoundAI() override;

    // The activity factory's constructor for "SoundAI": the watcher shared by
    // every caller, none when sound is off or in split screen.
    static Sim::IActivity *Construct(Sim::Param params);
    void Release() override;
    bool OnTask(HSIMTASK task, float dT) override;
    void OnAttached(IAttachable *other) override;
    void OnDetached(IAttachable *other) override;
    void OnCollision(const Sim::Collision::Info &info) override;

    virtual void NISStartTrigger();
    void MessageRestart(const MRestartRace &message);
    void MessageTireBlown(const MGamePlayMoment &message);

    void EnableAI() { ModifyTask(mMainUpdate, 0.1f); }
    void EnableObservations() { ModifyTask(mProcessObservations, 0.25f); }
    void Enable() {
        EnableAI();
        EnableObservations();
    }
    int GetSpeakerID() const;
    static bool PlayerWrongWay();
    unsigned int CalcPlayerDirection(bool) const { return 0; }
    bool IsHeadingValid() const;
    static bool Is_A_AheadOf_B(const UMath::Vector3 &a, const UMath::Vector3 &b, const UMath::Vector3 &dir);
    static float CalcFWVec_Road_Car();
    static IVehicle *GetClosestRival(HSIMABLE h);
    void ForceGlobalVoiceChange();
    void ResetPursuit(bool full);
    void OnVehicleAdded(IVehicle *vehicle);
    void OnVehicleRemoved(IVehicle *vehicle);

    void SyncCarsToActors() { SyncRacers(); }
    void SyncRacers();
    void SyncPlayers();
    void UpdateStateMachines();
    void DealWithDeadAir();

    float GetPlayerSpeed() const { return mPlayerSpeed; }
    const UMath::Vector3 &GetPlayerPos() const { return mPlayerPos; }
    const Attrib::Gen::speechtune &GetTune() const { return mTune; }
    Speech::Observer *GetObserver() const { return mObserver; }
    Speech::MusicFlow *GetMusicFlow() const { return mMusicFlow; }
    PAAnnouncer *GetPAAnnouncer() const { return mPAAnnouncer; }
    SlotPool *GetActorPool() const { return mActorPool; }
    int GetRacerCount() const { return mRacerCount; }
    float GetClosestRacerDist() const { return mClosestRacerDist; }
    const Timer &GetTimeLastCrashed() const { return mT_lastCrashed; }
    float GetAvgDistRivals() const { return mAvgDistRivals; }

    HSIMTASK mMainUpdate{};
    HSIMTASK mProcessObservations{};
    uint32_t mFlags = 0;
    Speech::VoiceActorMap mActors{};
    Speech::VoiceUsage mUsage{};
    PAAnnouncer *mPAAnnouncer = nullptr;
    float mDeadAir = 0.0f;
    float mPlayerSpeed = 0.0f;
    float mLastImpactSpeed = 0.0f;
    UMath::Vector3 mPlayerPos{0.0f, 0.0f, 0.0f};
    UMath::Vector3 mPlayerFW{0.0f, 0.0f, 0.0f};
    UMath::Vector3 mPlayerRight{0.0f, 0.0f, 0.0f};
    UMath::Vector3 mSmoothedFWRoad{0.0f, 0.0f, 0.0f};
    int mFocus = 0;
    int8_t mRacerCount = 0;
    float mClosestRacerDist = 65535.0f;
    Attrib::Gen::pvehicle mPVehicle;
    Attrib::Gen::speechtune mTune;
    CarHeading mPlayerCurrent[2]{};
    CarHeading mAICurrent[2]{};
    CarHeading mLastKnown{};
    CarHeading mAILastKnown{};
    int mPlayerOffroadID = -1;
    float mAvgDistRivals = 0.0f;
    Speech::Observer *mObserver = nullptr;
    Speech::MusicFlow *mMusicFlow = nullptr;
    Timer mT_reallylowspeed;
    Timer mT_lastCrashed;
    VehicleCustomizations *mPlayerCarCustom = nullptr;
    VehicleCustomizations *mAICarCustom = nullptr;
    // "VoiceActors slotpool": 20 slots that neither grow nor warn.
    static constexpr int kActorSlots = 20;
    static constexpr int kActorSlotSize = 160;
    SlotPool *mActorPool = nullptr;
    Zodeze::HHANDLER mMsgRestartRace{};
    Zodeze::HHANDLER mMsgTireBlown{};
};
