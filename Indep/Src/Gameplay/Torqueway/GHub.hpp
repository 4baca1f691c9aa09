#pragma once
// Race days (hubs) of the career: one gameplay collection each, with the
// state of the current visit.

#include <cstdint>
#include <map>
#include <memory>

#include "Gameplay/GHubRecord.hpp"

#include "AttribSys/AttribInstance.hpp"

namespace Attrib::Gen {
class gameplay;
}
class GTier;
class GHubWriter;

// The resume record of the active hub: 32-bit little-endian words, no pointers.
struct GActiveHubSaveData {
    uint32_t mCurrentHub;
    uint32_t mFlags;
    uint32_t mScores[2];
    uint32_t mExitAfterRewards;
    uint32_t mHubCars[5];
    uint32_t mEventCount;
    uint32_t mCompletedEventScores[8];
    uint32_t mCompletedEventRankings[8];
    uint32_t mCompletedEventHash[8];
    uint32_t mWonEvents[8];
};
static_assert(sizeof(GActiveHubSaveData) == 172);

// Through it hubs create, replace and place the users' cars.
class GHubSimHelper {
public:
    virtual ~GHubSimHelper() {}
    virtual void CreateVehicle(int user, int car, uint32_t marker) = 0;
    virtual void SetPlayerVehicle(int user, int car, uint32_t marker) = 0;
    virtual void WarpVehicle(int user, uint32_t marker) = 0;
    // Forgets the user's car, destroying it when asked; answers -1.
    virtual int DestroyVehicle(int user, bool destroy) = 0;
};

// The common base of career elements: a gameplay collection.
class GCareerElement {
public:
    explicit GCareerElement(uint32_t key);
    virtual ~GCareerElement();
    GCareerElement(const GCareerElement &) = delete;
    GCareerElement &operator=(const GCareerElement &) = delete;
    virtual const char *GetName() const;
    uint32_t GetCollectionKey() const { return mKey; }
    const Attrib::Gen::gameplay &GetGameplayObj() const { return *mGameplay; }

protected:
    std::unique_ptr<Attrib::Gen::gameplay> mGameplay;
    uint32_t mKey;
    uint8_t mFlags = 0;
};

class GHub : public GCareerElement {
public:
    enum HubType { kType_Preset = 2, kType_Career = 6, kType_Custom = 8 };
    enum Flag : uint32_t {
        kFlag_Practice = 1,
        kFlag_Won = 4,
        kFlag_Dominated = 8,
        kFlag_RecordReached = 16,
        kFlag_WonFirstTime = 32,
        kFlag_DominatedFirstTime = 64,
        kFlag_RecordReachedFirstTime = 128,
        kFlag_TrackRecordBroken = 256,
    };
    static constexpr int kMaxWonRaces = 8;
    enum CareerFlag : uint32_t {
        kCareerFlag_IntroNIS = 512,
        kCareerFlag_DelayedNIS = 1024,
        kCareerFlag_UnlockNIS = 2048,
    };

    static inline bool sDontResetScore = false;
    static inline GHubSimHelper *mHubSimHelper = nullptr;

    explicit GHub(const uint32_t &key = 0);
    // A new collection of the gameplay class, keyed from `name`, with the
    // source's attributes and parent and `name` as its hub_id.
    GHub(const Attrib::Instance *source, const char *name);
    ~GHub() override;

    static void SetHelper(GHubSimHelper *helper) { mHubSimHelper = helper; }
    static void ClearInProgressFlags() { sDontResetScore = false; }
    void Init() {}
    void BeginGameplay() {}
    void EndGameplay() {}

    // The hub's id ("ws.1.2" ...); empty for a hub without one.
    virtual const char *GetHubID() const;
    int GetHubType() const;
    int GetHubTierLocation() const;
    bool IsCareerHub() const { return GetHubType() == kType_Career; }
    bool IsCustomHub() const { return (GetHubType() & kType_Custom) != 0; }
    bool IsDDayHub() const;
    bool IsChallenge() const;
    bool IsShowdown() const;
    bool IsSequenceHub() const;
    // Race days the career's counts leave out or keep closed.
    bool IsCEOnly() const;
    bool IsTestOnly() const;
    bool IsDLC() const;
    int GetOrgBody() const;
    GTier *GetTier() const { return mTier; }
    void SetTier(GTier *tier) { mTier = tier; }
    uint32_t GetScore(int user) const;
    uint32_t GetWinThreshold() const;
    uint32_t GetDominateThreshold() const;
    uint32_t GetRecordThreshold() const;
    static float GetDifficultyPercent(int difficulty);

    // The event list: the races, then the further events.
    uint32_t GetNumEvents(bool all) const;
    // The key of the hub's event at an index (all: every event, else as the
    // hub lists them); 0 for none.
    virtual uint32_t GetEventKey(int index, bool all) const;
    uint32_t GetEventIndex(uint32_t key) const;
    // The event-id text and event hash of the race listed at an index; empty
    // and 0 when the race is not in the race database.
    const char *GetEventID(int index) const;
    uint32_t GetEventHash(int index) const;

    // The text after the first '/' of the track collection's name; empty without one.
    const char *GetTrackName() const;

    // Custom race days: the record in the hub's writer, its races as custom copies.
    void LoadCustomizationData(Gameplay::GHubRecord &record);
    void ClearCustomizations();
    // Rebuilds a custom hub's races from its record; every hub names its
    // track to the advertising service.
    void Prepare();
    void Cleanup();
    void SetTrack(uint32_t key);
    void AddEvent(uint32_t raceKey, uint32_t laps, uint32_t heats, int index);
    void SetHubTierLocation(int location);
    void SetDifficultyLevel(int level);
    Gameplay::GHubRecord GetCustomizationData() const;
    GHubWriter *GetHubWriter() const { return mHubWriter.get(); }

    // Visit results.
    virtual bool GetPracticeMode() const { return IsFlagSet(kFlag_Practice); }
    void SetPracticeMode(bool on);
    virtual int GetEventScore(uint32_t eventHash) const;
    uint32_t GetEventRanking(uint32_t eventHash) const;
    bool IsEventRaced(uint32_t eventHash) const;
    virtual void AppendScore(int playerIndex, int amount);
    virtual void SetEventData(uint32_t eventHash, int score, int ranking);
    virtual void SetRaceWon(uint32_t raceKey);
    bool HasRaceBeenWon(uint32_t raceKey) const;
    bool HaveAllRacesBeenWon() const;
    bool IsWon() const;
    bool IsDominated() const;
    bool IsRecordBeat() const;
    bool GetExitAfterRewards() const;
    int GetRecordHolder() const;
    uint32_t GetLocalizationNameHash() const;
    int GetLocalizationTag() const;

    bool IsFlagSet(uint32_t mask) const { return (mHubFlags & mask) != 0; }
    void SetFlag(uint32_t mask) { mHubFlags |= mask; }
    bool IsWonFirstTime_ThisVisit() const { return IsFlagSet(kFlag_WonFirstTime); }
    bool IsDominatedFirstTime_ThisVisit() const { return IsFlagSet(kFlag_DominatedFirstTime); }
    bool HasTrackRecordBeenBroken() const { return IsFlagSet(kFlag_TrackRecordBroken); }
    void SetTrackRecordHasBeenBroken() { mHubFlags |= kFlag_TrackRecordBroken; }
    void ClearTrackRecordHasBeenBroken() { mHubFlags &= ~uint32_t(kFlag_TrackRecordBroken); }

    // Leaves a running race for the race-day map and rebuilds the day.
    virtual void OnEnterHubSelect();
    // The visit becomes career progress; unlocks the listed days and, when
    // wanted, pushes the rewards. True when dominated for the first time now.
    bool Unlock(bool rewards);
    void UpdatePostEventStats();
    // Kept in the career's record of a career hub; false and nothing without one.
    bool IsCareerFlagSet(uint32_t mask) const;
    void SetCareerFlag(uint32_t mask);
    bool HasDoneIntroNIS() const { return IsCareerFlagSet(kCareerFlag_IntroNIS); }
    bool HasDoneDelayedNIS() const { return IsCareerFlagSet(kCareerFlag_DelayedNIS); }
    bool HasDoneUnlockNIS() const { return IsCareerFlagSet(kCareerFlag_UnlockNIS); }
    void SetDoneIntroNIS() { SetCareerFlag(kCareerFlag_IntroNIS); }
    void SetDoneDelayedNIS() { SetCareerFlag(kCareerFlag_DelayedNIS); }
    void SetDoneUnlockNIS() { SetCareerFlag(kCareerFlag_UnlockNIS); }
    void OnExitHubSelect(bool) {}

    void Reset();
    void StartEventFromKey(uint32_t key);
    void StartEventFromIndex(int index) { StartEventFromKey(GetEventKey(index, false)); }
    void StartCurrentEvent();
    // Race i of the running event (the race of its heat i), started from
    // free roam as a custom race:
    // a fresh copy for a hub of the disc, the hub's own copy for a custom one.
    void StartRace(unsigned int index);
    uint32_t GetCurrentEventKey() const { return mCurrentEventKey; }
    void UpdateCars();
    // Car 0xFFFFFFFF stands for the user's current career car.
    void SetupPlayerCar(uint32_t car, int user);
    void DoTutorial();
    void UpdateSunAndSky();
    int GetCurrentSunAndSky() const { return mCurrentSunAndSky; }

    void IncrementEventCount() { ++mEventCount; }
    uint32_t GetEventCount() const { return mEventCount; }
    uint32_t GetRequestedEventKey() const { return mRequestedEventKey; }
    void SetRequestedEventKey(uint32_t key) { mRequestedEventKey = key; }
    uint32_t GetSelectedEventIndex() const { return mSelectedEventIndex; }
    void SetSelectedEventIndex(uint32_t index) { mSelectedEventIndex = index; }

    // The unfinished visit across a save.
    void Save(GActiveHubSaveData &record) const;
    void Load(const GActiveHubSaveData &record);
    void ApplyResumeSettings(const GActiveHubSaveData &record);

private:
    uint32_t ListLength(uint32_t list) const;
    uint32_t ListEntry(uint32_t list, uint32_t index) const;
    int IntAttribute(uint32_t key) const;
    bool BoolAttribute(uint32_t key) const;
    bool AnyUserAbove(uint32_t threshold) const;

    uint32_t mHubFlags = 0;
    uint32_t mScores[2] = {0, 0};
    uint32_t mEventCount = 0;
    uint32_t mCurrentEventKey = 0;
    uint32_t mRequestedEventKey = 0;
    uint32_t mSelectedEventIndex = 0;
    GTier *mTier = nullptr;
    // Writes element 0 of an attribute of the hub's own collection (a run-time
    // one), copying an inherited attribute in first; false when it cannot.
    // The attribute in the hub's own (run-time) collection, copied in from the
    // parent or made with `count` elements first; invalid when it cannot be.
    Attrib::Attribute OwnAttribute(uint32_t key, uint32_t count);
    template <class T> bool WriteOwn(uint32_t key, const T &value);
    bool SetListLength(uint32_t key, uint32_t n);

    std::unique_ptr<GHubWriter> mHubWriter;
    // The hub_id text of a cloned hub.
    char *mCloneName = nullptr;
    std::map<uint32_t, uint32_t> mCurrentScores;
    std::map<uint32_t, uint32_t> mCurrentRankings;
    int32_t mCurrentSunAndSky = -1;
    uint32_t mWonRaces[kMaxWonRaces] = {};
};
