#pragma once
// The career's statistics keeper: after each race it adds to the profile's
// career counters (time, races and wins per race mode, totalled cars) and
// the race records of the career car's active blueprint.

#include "Gameplay/GStatsImpl.hpp"
#include "UCOM/UCOM.hpp"

class GIOpponent;
class GRacerInfo;

class GTorquewayRaceStats : public UCOM::Object, public IGameplayStats {
public:
    GTorquewayRaceStats() : UCOM::Object(1), IGameplayStats(this) {}
    ~GTorquewayRaceStats() override {}

    void UpdateStats(StatsUpdateType type) override;
    void UpdatePreRaceStats() {}
    void UpdatePostRaceStats();
    void UpdatePostHubEventStats() {}
    // The first local player's counters for the race just run.
    static void UpdateCareerStats(GIOpponent *opponent);
    // The race's figures into the career car's active blueprint, whatever
    // the race day.
    static void UpdateBlueprintStats(GRacerInfo &racer);
};
