#pragma once
// The career's progress: what is unlocked and how far each tier has come,
// the races run per race mode, the race day to resume, and the career part
// of the gameplay save block. Unlocks are kept by key for now; the race-day
// and tier records follow the career game's arrays once it builds them.

#include <cstdint>
#include <set>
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

    static void UnlockHub(GHub *hub);
    static void UnlockTier(GTier *tier);
    static bool IsHubUnlocked(uint32_t key) { return sUnlockedHubs.count(key) != 0; }
    static bool IsTierUnlocked(uint32_t key) { return sUnlockedTiers.count(key) != 0; }
    // Mirrors a tier's counts into its save record.
    static void UpdateData(GTier *tier);
    // Every counted career race day of the tier is dominated.
    static bool IsTierDominated(uint32_t key) { return sDominatedTiers.count(key) != 0; }
    static void SetNewTierDominated(GTier *tier) { sNewTierDominated = tier; }
    static GTier *GetNewTierDominated() { return sNewTierDominated; }
    static void ClearNewTierDominated();
    // A new career: nothing unlocked.
    static void ResetProgress();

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

    static inline std::set<uint32_t> sUnlockedHubs;
    static inline std::set<uint32_t> sUnlockedTiers;
    static inline std::set<uint32_t> sDominatedTiers;
    static inline GTier *sNewTierDominated = nullptr;

    // In the career game's hub and tier order.
    static inline std::vector<GCareerItemSaveInfo> sHubData;
    static inline std::vector<GTierSaveInfo> sTierData;
    static inline GCareerSaveInfo sCareerSaveInfo = {};
    static inline bool sSetActiveHubKeyOnSave = true;
};
