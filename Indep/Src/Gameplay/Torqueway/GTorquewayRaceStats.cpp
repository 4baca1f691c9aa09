#include "Gameplay/Torqueway/GTorquewayRaceStats.hpp"

#include "Database/FEStats.hpp"
#include "Gameplay/GEvent.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Gameplay/Torqueway/GCareerStatsKeys.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"

namespace {

using FE::Stats::FEStats;

// The opponent's heat statistics in the event: the current heat's column,
// the totals column in heat 2.
GRacerInfo::GRacerHeatStats *HeatStatsOf(GIOpponent *opponent) {
    GEvent *event = GEvent::Get();
    if (!event || !opponent)
        return nullptr;
    const int heat = event->GetCurrentHeat();
    return event->GetStat(opponent, heat == 2 ? 3 : heat);
}

void Inc(FE::Stats::Stats s, float amount = 1.0f) {
    if (FEStats::sInstance)
        FEStats::sInstance->IncStat(s, amount);
}

} // namespace

void GTorquewayRaceStats::UpdateStats(StatsUpdateType type) {
    switch (type) {
    case kUpdateRaceStart:
        UpdatePreRaceStats();
        break;
    case kUpdatePostRace:
        UpdatePostRaceStats();
        break;
    case kUpdatePostHubEvent:
        UpdatePostHubEventStats();
        break;
    }
}

void GTorquewayRaceStats::UpdatePostRaceStats() {
    IPlayer *player = IPlayer::First(PLAYER_LOCAL);
    ISimable *car = player ? player->GetSimable() : nullptr;
    GRacerInfo *racer = car && GRaceStatus::Exists() ? GRaceStatus::Get().GetRacerInfo(car) : nullptr;
    if (!racer)
        return;
    const GHub *hub = GHub::sCurrentHub;
    if (hub && hub->GetHubType() == CareerStatsKeys::kCareerHubType)
        UpdateCareerStats(racer->GetOpponent());
}

void GTorquewayRaceStats::UpdateCareerStats(GIOpponent *opponent) {
    const GRacerInfo::GRacerHeatStats *stats = HeatStatsOf(opponent);
    if (!stats)
        return;
    using namespace FE::Stats;
    Inc(TIME_IN_CAREER, stats->mRaceTime);
    if (opponent->GetDamageSeverity() == GIOpponent::kDamageSeverity_Totalled)
        Inc(CAREER_TOTALLED_COUNT);
    const GRaceParameters *race = GRaceStatus::Exists() ? GRaceStatus::Get().GetRaceParameters() : nullptr;
    if (!race)
        return;
    const GEvent *event = GEvent::Get();
    const bool lastHeat = event && event->IsLastHeat();
    const bool won = stats->mRanking == 1;
    Stats races = NUM_CAREER_STATS, wins = NUM_CAREER_STATS;
    switch (GRaceParameters::GetRaceMode(race->GetRaceType())) {
    case GRace::kRaceMode_HighSpeedChallenge:
        races = CAREER_SPEED_RACES, wins = CAREER_SPEED_WINS;
        break;
    case GRace::kRaceMode_Grip:
        races = CAREER_GRIP_RACES, wins = CAREER_GRIP_WINS;
        break;
    case GRace::kRaceMode_Drag:
        if (lastHeat)
            races = CAREER_DRAG_RACES, wins = CAREER_DRAG_WINS;
        break;
    case GRace::kRaceMode_Drift:
        if (lastHeat)
            races = CAREER_DRIFT_RACES, wins = CAREER_DRIFT_WINS;
        break;
    default:
        break;
    }
    if (races == NUM_CAREER_STATS)
        return;
    Inc(NUMBER_OF_CAREER_GAMES);
    Inc(races);
    if (won) {
        Inc(NUMBER_OF_CAREER_WINS);
        Inc(wins);
    }
}
