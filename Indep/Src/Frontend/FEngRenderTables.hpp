#pragma once
// Generated: the front-end renderer's constants. Do not edit by hand.

#include <cstdint>

namespace FEngRenderTables {

// Name hashes of the map objects drawn by hooks.
constexpr uint32_t kRaceRoute = 0x572181E6;
constexpr uint32_t kTerritoryBorder = 0x4E0C9902;
constexpr uint32_t kTerritory1 = 0x603EEB61;
constexpr uint32_t kTerritory2 = 0x666CDECB;
// The font drawn at twice the scale in the Korean and Chinese builds.
constexpr uint32_t kScaledFont = 0x9583AA1A;
// The label of the text shown where a localised text is missing.
constexpr uint32_t kDebugUnlocalized = 0x136E857F;
// The label hash of a string that has none.
constexpr uint32_t kNoLabel = 0xFFFFFFFFu;

} // namespace FEngRenderTables
