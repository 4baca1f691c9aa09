#pragma once
// Race days of the player's own in a test: two tracks; on the first a
// looping grip race of one heat, a drag race of three heats and a race of
// another layout; a D-Day race; a career day that lists them, a preset day,
// and the custom template with its tier that the career game's slots are
// cloned from.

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

} // namespace CustomHubTest
