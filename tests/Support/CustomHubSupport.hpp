#pragma once
// Race days of the player's own in a test: two tracks; on the first a
// looping grip race of one heat, a drag race of three heats and a race of
// another layout; a D-Day race; a career day that lists them, a preset day,
// and the custom template with its tier that the career game's slots are
// cloned from. The editor's days: one track with a location and races of
// every mode and kind of count, a second track, and a day per mode.

#include <memory>

#include "Gameplay/Torqueway/GTorquewayGame.hpp"

namespace CustomHubTest {

// The career game of the loaded race days, with its slots, as the running one.
inline std::unique_ptr<GTorquewayGame> MakeCareerGame() {
    auto game = std::make_unique<GTorquewayGame>();
    game->BuildHubList();
    game->BuildTierList();
    game->SetCustomHubsTiers();
    GTorquewayGame::mObj = game.get();
    return game;
}

inline const char *kRaceDays = R"(
collection gameplay tracks
Children track_a track_b
collection gameplay track_a
CollectionName tracks/alpha
Children lay_a lay_a2
collection gameplay track_b
Children lay_b
collection gameplay grip_a parent race
Template 0
EventID grip_a
Variant 3
NumLaps 3
NumHeats 1
IsLoopingRace 1
TrackLayout lay_a
collection gameplay drag_a parent race
Template 0
EventID drag_a
Variant 6
NumHeats 3
NumLaps 1
TrackLayout lay_a
collection gameplay grip_a2 parent race
Template 0
EventID grip_a2
Variant 3
NumLaps 2
NumHeats 1
TrackLayout lay_a2
collection gameplay grip_b parent race
Template 0
EventID grip_b
Variant 3
TrackLayout lay_b
collection gameplay dday_a parent race
Template 0
EventID dday_a
Variant 3
DDayRace 1
TrackLayout lay_a
collection gameplay hub
Template 1
collection gameplay tier
Template 1
collection gameplay career_day parent hub
HubType 6
Track track_a
Races grip_a drag_a grip_a2 grip_b dday_a
collection gameplay preset_day parent hub
HubType 2
Track track_a
Races grip_a drag_a
collection gameplay 0xF73E31D7 parent hub
HubType 8
collection gameplay 0xCDC737D6 parent tier
)";

// On track_e: looping and fixed circuits of two layouts, a class circuit, a
// looping speed challenge, a drag of three heats, a wheelie race and a
// looping drift; on track_f one circuit.
inline const char *kEditorDays = R"(
collection gameplay tracks
Children track_e track_f
collection gameplay track_e
TrackRegion 6030
Children lay_e lay_e2
collection gameplay track_f
Children lay_f
collection gameplay circ_e parent race
Template 0
EventID circ_e
Variant 3
NumLaps 3
NumHeats 1
IsLoopingRace 1
TrackLayout lay_e
collection gameplay circ_e2 parent race
Template 0
EventID circ_e2
Variant 3
NumLaps 1
NumHeats 1
TrackLayout lay_e2
collection gameplay class_e parent race
Template 0
EventID class_e
Variant 3
HandicapMode 3
NumLaps 2
NumHeats 1
TrackLayout lay_e
collection gameplay speed_e parent race
Template 0
EventID speed_e
Variant 1
NumLaps 2
NumHeats 1
IsLoopingRace 1
TrackLayout lay_e
collection gameplay drag_e parent race
Template 0
EventID drag_e
Variant 6
NumLaps 1
NumHeats 3
TrackLayout lay_e
collection gameplay wheelie_e parent race
Template 0
EventID wheelie_e
Variant 7
NumLaps 1
NumHeats 1
TrackLayout lay_e
collection gameplay drift_e parent race
Template 0
EventID drift_e
Variant 8
NumLaps 4
NumHeats 1
IsLoopingRace 1
TrackLayout lay_e
collection gameplay circ_f parent race
Template 0
EventID circ_f
Variant 3
NumLaps 2
NumHeats 1
TrackLayout lay_f
collection gameplay hub
Template 1
collection gameplay tier
Template 1
collection gameplay editor_day parent hub
HubType 6
Track track_e
Races circ_e circ_e2 class_e speed_e drag_e wheelie_e drift_e circ_f
collection gameplay grip_day parent hub
HubType 2
Track track_e
Races circ_e drift_e
collection gameplay drift_day parent hub
HubType 2
Track track_e
Races drift_e circ_e
collection gameplay drag_day parent hub
HubType 2
Track track_e
Races drag_e
collection gameplay speed_day parent hub
HubType 2
Track track_e
Races speed_e
collection gameplay empty_day parent hub
HubType 2
Track track_e
collection gameplay 0xF73E31D7 parent hub
HubType 8
collection gameplay 0xCDC737D6 parent tier
)";

} // namespace CustomHubTest
