#pragma once
// Generated from the race-day command tables; do not edit.

#include <cstdint>

namespace RaceDayKeys {

constexpr uint32_t kSaveNameWord = 0xB1B4EFC5u;
constexpr uint32_t kMultiplayerRepairMarkers = 0x323516E3u;
constexpr uint32_t kGameTypeUnranked = 0x8C73C18Eu;
constexpr uint32_t kGameTypeRanked = 0x07039A8Bu;
constexpr uint32_t kLabelOff = 0x70DFE5C2u;
constexpr uint32_t kLabelOn = 0x417B2604u;
constexpr uint32_t kLabelNo = 0x417B25E4u;
constexpr uint32_t kLabelYes = 0x70E01038u;
constexpr const char *kSaveNameFormat = "%s %d";
constexpr const char *kDifficultyFormat = "RACE_DAY_DIFFICULTY_%d";
constexpr const char *kRepairMarkersFormat = "RACE_DAY_REPAIR_MARKERS_%d";
constexpr int kNumSlots = 5;

} // namespace RaceDayKeys
