#pragma once
// The catalogue of races: the static races with their summaries, the custom
// races made at run time, the race bins, the start-up race and the
// localisation tags of the track layouts.

#include <cstdint>
#include <map>

#include "Gameplay/GRaceParameters.hpp"

class GRuntimeInstance;
class GVault;
namespace Attrib {
class Class;
}

// A group of races whose vault streams as a unit.
class GRaceBin {
public:
    explicit GRaceBin(uint32_t collectionKey);
    ~GRaceBin();
    GRaceBin(const GRaceBin &) = delete;
    GRaceBin &operator=(const GRaceBin &) = delete;

    int GetBinNumber() const;
    GVault *GetChildVault() const { return mChildVault; }
    uint32_t GetCollectionKey() const;

    GVault *mChildVault;
    Attrib::Gen::gameplay *mGameplayRecord;
};

class GRaceDatabase {
public:
    // Custom races alive at once: a race day of eight events while the
    // start-up race is still kept.
    static constexpr unsigned int kMaxCustomRaces = 9;

    static GRaceDatabase *mObj;
    static void Init();
    static void Shutdown();

    GRaceDatabase();
    ~GRaceDatabase();
    GRaceDatabase(const GRaceDatabase &) = delete;
    GRaceDatabase &operator=(const GRaceDatabase &) = delete;

    unsigned int GetRaceCount() const { return mRaceCountStatic + mRaceCountDynamic; }
    unsigned int GetStaticRaceCount() const { return mRaceCountStatic; }
    unsigned int GetCustomRaceCount() const { return mRaceCountDynamic; }
    // Null outside the races.
    GRaceParameters *GetRaceParameters(unsigned int index) const;
    GRaceParameters *GetRaceFromKey(uint32_t key) const;
    GRaceParameters *GetRaceFromHash(uint32_t hash) const;
    GRaceCustom *GetCustomRaceFromHash(uint32_t hash) const;
    GRaceParameters *GetRaceFromActivity(const GRuntimeInstance *activity) const;
    GRaceParameters *GetRaceFromEventKey(uint32_t key) const;
    int GetLocTagForTrackLayout(uint32_t layout) const;

    unsigned int GetBinCount() const { return mBinCount; }
    // Null outside the bins.
    GRaceBin *GetBin(unsigned int index) const;
    GRaceBin *GetBinNumber(int number) const;

    // Null for a null race, and when every slot is taken (reported).
    GRaceCustom *AllocCustomRace(const GRaceParameters *race);
    void FreeCustomRace(GRaceCustom *custom);
    void FreeCustomRaces();
    void DestroyCustomRace(GRaceCustom *custom);

    void SetStartupRace(GRaceCustom *custom, GRace::Context context);
    GRaceCustom *GetStartupRace() const { return mStartupRace; }
    GRace::Context GetStartupRaceContext() const { return mStartupRaceContext; }
    void ClearStartupRace();

    void NotifyVaultLoaded(GVault *vault);
    void NotifyVaultUnloading(GVault *vault);

    // Record the first local player's result of the current race, or his
    // points in the current event, in the race statistics; only in the
    // career. With complete, the race also counts as completed and the
    // progression is refreshed.
    void UpdateRaceScore(bool complete);
    void UpdateEventScore(bool complete);
    static void RefreshProgression();

    // The race bins' part of the save block is empty.
    uint32_t SerializeBins(uint8_t *buffer) const {
        (void)buffer;
        return 0;
    }
    uint32_t DeserializeBins(const uint8_t *buffer) {
        (void)buffer;
        return 0;
    }

    unsigned int mRaceCountStatic;
    unsigned int mRaceCountDynamic;
    GRaceIndexData *mRaceIndex;
    GRaceParameters **mRaceParameters;
    GRaceCustom *mRaceCustom[kMaxCustomRaces];
    unsigned int mBinCount;
    GRaceBin **mBins;
    const Attrib::Class *mGameplayClass;
    GRaceCustom *mStartupRace;
    GRace::Context mStartupRaceContext;
    unsigned int mNumInitialUnlocks;
    uint32_t *mInitialUnlockHash;
    std::map<uint32_t, int> mTrackLayoutLocTags;

private:
    void BuildBins();
    void BuildRaces();
    void BuildLocTags();
    void MarkTrackVaults();
    bool IsRace(uint32_t key) const;
    bool IsBin(uint32_t key) const;
    template <class F> void ForEachRace(F f) const;
};
