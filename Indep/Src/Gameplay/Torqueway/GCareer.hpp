#pragma once
// The career's progress: what is unlocked and how far each tier has come.
// For now it keeps the unlocked race days and tiers and the newly dominated
// tier; the save records come with the career save data.

#include <cstdint>
#include <set>

class GHub;
class GTier;

class GCareer {
public:
    static void UnlockHub(GHub *hub);
    static void UnlockTier(GTier *tier);
    static bool IsHubUnlocked(uint32_t key) { return sUnlockedHubs.count(key) != 0; }
    static bool IsTierUnlocked(uint32_t key) { return sUnlockedTiers.count(key) != 0; }
    // Mirrors a tier's counts into its save record.
    static void UpdateData(GTier *tier) { (void)tier; }
    // Every counted career race day of the tier is dominated.
    static bool IsTierDominated(uint32_t key) { return sDominatedTiers.count(key) != 0; }
    static void SetNewTierDominated(GTier *tier) { sNewTierDominated = tier; }
    static GTier *GetNewTierDominated() { return sNewTierDominated; }
    static void ClearNewTierDominated();
    // A new career: nothing unlocked.
    static void ResetProgress();

    static inline std::set<uint32_t> sUnlockedHubs;
    static inline std::set<uint32_t> sUnlockedTiers;
    static inline std::set<uint32_t> sDominatedTiers;
    static inline GTier *sNewTierDominated = nullptr;
};
