#pragma once
// Generated: the career game's fixed collection keys.

#include <cstdint>

namespace CareerGameKeys {

// Template of the custom race-day slots
constexpr uint32_t kCustomHubTemplate = 0xF73E31D7u;
// Tier of the custom race-day slots
constexpr uint32_t kCustomHubTier = 0xCDC737D6u;
// The D-Day tier
constexpr uint32_t kDDayTier = 0x7ACAB1AFu;
// The D-Day race
constexpr uint32_t kDDayRace = 0x8B1671F4u;
// The first tier after D-Day
constexpr uint32_t kFirstTier = 0x446F3129u;
// The first race day after D-Day
constexpr uint32_t kFirstHub = 0x055DB9CAu;

} // namespace CareerGameKeys
