#pragma once
// Generated: constants of carried damage, race statistics and custom race days.

#include <cstdint>

namespace CareerStatsKeys {

// Damage warnings on the heads-up display.
constexpr uint32_t kHeavyDamageText = 0x14A58FFAu;
constexpr const char *kHeavyDamageIcon = "DAMAGE_HEAVY";
constexpr uint32_t kHeavyDamageIconHash = 0x81227A7Au;
constexpr uint32_t kLightDamageText = 0x14F03B35u;
constexpr const char *kLightDamageIcon = "DAMAGE_LIGHT";
constexpr uint32_t kLightDamageIconHash = 0x816D25B5u;

constexpr const char *kDamagePort = "OverallDamage";

// Records beyond the static races, for races made at run time.
constexpr unsigned int kExtraRaces = 40;
// Metres per second to miles per hour, metres to feet.
constexpr float kMphPerMps = 2.23699f;
constexpr float kFeetPerMetre = 3.2808f;
// The race day attribute telling its type, and the career type.
constexpr uint32_t kHubType = 0xD335030Bu;
constexpr int kCareerHubType = 6;

// Custom race days.
constexpr const char *kCustomEventIdFormat = "%sidx%d";
constexpr int kMaxSaveName = 30;
constexpr int kMaxGUID = 20;
constexpr int kMaxEvents = 8;
constexpr unsigned int kMaxRepairMarkers = 6;
// Points per event and difficulty percent of a custom race day's record mark.
constexpr float kCustomRecordPointsPerEvent = 5000.0f;

// Elite organisation tiers: the organisation, its unlock bit and its movie.
struct EliteOrgTier {
    int mOrg;
    uint8_t mBit;
    const char *mMovie;
};
constexpr EliteOrgTier kEliteOrgTiers[] = {
    {1, 1, "FMV07_Geffect"},
    {3, 2, "FMV06_RogueSpeed"},
    {4, 4, "FMV08_NoiseBomb"},
    {2, 8, "FMV09_Nitrocide"},
};

} // namespace CareerStatsKeys
