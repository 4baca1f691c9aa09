#pragma once
// Commands of the data layer about the current career hub.

class GHub;

namespace DALHubCommands {

constexpr int kMaxRaceModeTypes = 8;
// The hub's race-mode types (0 grip, 1 drift, 2 drag, 3 speed) into
// `types`, at most `max`; their number (0 without a hub).
int GetRaceModeTypesFromHub(GHub *hub, int *types, int max);

} // namespace DALHubCommands
