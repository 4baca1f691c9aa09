#pragma once
// The career's progress: for every race day and tier of the career game a
// record of what is unlocked, won, dominated and reached; the races run per
// race mode; the race day to resume; and the career part of the gameplay
// save block.

#include <cstdint>
#include <vector>

#include "Gameplay/Torqueway/GHub.hpp"

class GTier;

// One race day's saved progress.
struct GCareerItemSaveInfo {
    enum : uint32_t {
        kFlag_Unlocked = 2,
        kFlag_Won = 4,
        kFlag_Dominated = 8,
        kFlag_RecordReached = 16,
        kFlag_IntroCinematicShown = 512,
        kFlag_DelayedCinematicShown = 1024,
        kFlag_UnlockCinematicShown = 2048,
    };
    uint32_t mCollection;
    uint32_t mFlags;
    uint32_t mPoints;
};
static_assert(sizeof(GCareerItemSaveInfo) == 12);

struct GTierSaveInfo {
    enum : uint32_t { kFlag_Unlocked = 2 };
    uint32_t mCollection;
    uint32_t mFlags;
    uint32_t mHubsDominated;
    uint32_t mHubsWon;
    uint32_t mHubsRecordReached;
};
static_assert(sizeof(GTierSaveInfo) == 20);

class GCareer {
public:
    struct GCareerModeSaveInfo {
        uint32_t mNumRaces;
        uint32_t mNumWins;
    };
    // Grip, drift, drag and speed, in this order.
    static constexpr int kNumModeRecords = 4;
    struct GCareerSaveInfo {
        GCareerModeSaveInfo mModeRecords[kNumModeRecords];
        GActiveHubSaveData mActiveHubData; // key 0: none
        uint32_t mDDayFlowDone;
    };
    static_assert(sizeof(GCareerSaveInfo) == 208);

    // Builds the records from the career game's race days and tiers and
    // resets them.
    static void Init();
    static void BuildHubList();
    static void BuildTierList();
    // Tiers marked InitiallyUnlocked open, with their initial race days.
    static void OpenInitialTiers();

    static bool IsHubUnlocked(const GHub *hub);
    static bool IsHubUnlocked(uint32_t key);
    // Opens a race day (its record and the new-unlock list; markers the first time).
    static void UnlockHub(GHub *hub);
    static bool IsTierUnlocked(const GTier *tier);
    static bool IsTierUnlocked(uint32_t key);
    static void UnlockTier(GTier *tier);
    static bool IsHubWon(const GHub *hub);
    static bool IsHubWon(uint32_t key);
    static bool IsHubDominated(const GHub *hub);
    static bool IsHubDominated(uint32_t key);
    // Every counted career race day of the tier is dominated.
    static bool IsTierDominated(uint32_t key);
    // The visit's progress into the race day's record: the bits of what was
    // reached this call (4, 8, 16) and reached for the first time (32, 64, 128).
    static uint32_t UpdateData(GHub *hub);
    // Mirrors a tier's counts into its save record.
    static void UpdateData(GTier *tier);
    // A career race day's record back to nothing but its key.
    static void Reset(GHub *hub);
    static int GetNumCareerHubs();
    static int GetNumWonHubs();
    static int GetNumDominatedHubs();
    static int GetNumKingsDefeated();
    static bool IsShowdownKingDefeated();
    // Modes 1 to 4 (grip, speed, drag, drift); 0 for any other.
    static uint32_t GetNumModeRaces(int mode);
    static uint32_t GetNumModeRacesWon(int mode);
    // Counts a finished race of the mode, and a win.
    static void CountModeRace(int mode, bool won);
    // The current event's race counts in its mode's record; a local win too.
    static void CareerRaceFinished();
    // Reset records, an empty movie queue, then the career game's new career.
    static void StartNewCareer();
    static const std::vector<uint32_t> &GetNewHubUnlocks() { return sUnlockHubList; }
    static void ClearNewHubUnlocks() { sUnlockHubList.clear(); }
    static void SetNewTierDominated(GTier *tier) { sNewTierDominated = tier; }
    static GTier *GetNewTierDominated() { return sNewTierDominated; }
    static void ClearNewTierDominated();
    static bool CanResumeCareer() { return sCareerSaveInfo.mDDayFlowDone != 0; }
    static bool HasStartupHub() { return sCareerSaveInfo.mActiveHubData.mCurrentHub != 0; }
    static void ResumeCareer();

    // The records zeroed (each keeps its key), the movie queue emptied, the
    // resume record and the D-Day flag cleared.
    static void ResetCareerData();
    static GCareerItemSaveInfo *GetHubSaveFromKey(uint32_t key);
    static GTierSaveInfo *GetTierSaveInfoFromKey(uint32_t key);
    static void SetActiveHubKeyOnSave(bool on) { sSetActiveHubKeyOnSave = on; }
    static void ClearSavedActiveHubKey() { sCareerSaveInfo.mActiveHubData = GActiveHubSaveData{}; }

    // The career part at cursor, within size bytes from it; written is its
    // length. False (cursor kept) when it does not fit.
    static bool SerializeCareerData(uint8_t *&cursor, uint8_t *start, uint32_t size, uint32_t &written);
    // Reads the part at cursor within size bytes; false (the career reset)
    // on a wrong magic or a count that runs past size.
    static bool DeserializeCareerData(const uint8_t *&cursor, uint32_t size);
    // Whether a part at cursor reads within size bytes; problem names what does not.
    static bool CheckCareerData(const uint8_t *cursor, uint32_t size, const char *&problem);

    static inline GTier *sNewTierDominated = nullptr;
    static inline std::vector<uint32_t> sUnlockHubList;
    static inline bool sHasTotalledCar = false;

    // In the career game's hub and tier order.
    static inline std::vector<GCareerItemSaveInfo> sHubData;
    static inline std::vector<GTierSaveInfo> sTierData;
    static inline GCareerSaveInfo sCareerSaveInfo = {};
    static inline bool sSetActiveHubKeyOnSave = true;
};
