/*
 * Books the results of a finished race in two places: the profile's career counters through
 * FEStats, and the records of the career car's active blueprint through DAL commands. UpdateStats
 * is the entry, and of its three cases only the post-race one does work here. That path finds the
 * first local player's racer, adds to the career counters if the current hub is a career one, then
 * updates the blueprint in either case. Both updates read the same heat statistics through
 * HeatStatsOf and store nothing when these are missing.
 */
#include "Gameplay/Torqueway/GTorquewayRaceStats.hpp"

#include "Database/DAL/DALCareerIds.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALVehicleCommands.hpp"
#include "Database/FEStats.hpp"
#include "Gameplay/GEvent.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Gameplay/Torqueway/GCareerStatsKeys.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"

namespace {

using FE::Stats::FEStats;

// The opponent's heat statistics in the event: the current heat's column,
// the totals column in heat 2.
GRacerInfo::GRacerHeatStats *HeatStatsOf(GIOpponent *opponent) {
    // A null opponent gives null here, so a caller that has a non-null result may also dereference
    // its opponent.
    GEvent *event = GEvent::Get();
    if (!event || !opponent)
        return nullptr;
    const int heat = event->GetCurrentHeat();
    return event->GetStat(opponent, heat == 2 ? 3 : heat);
}

// Metres per second to miles per hour, metres to feet.
constexpr float kMpsToMph = 2.23699f;
constexpr float kMetresToFeet = 3.2808f;

// Adds to one profile counter, by one unless an amount is given; without an FEStats instance the
// call does nothing.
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
    // The racer is reached through player, car and race status; if any link is missing, nothing is
    // recorded.
    IPlayer *player = IPlayer::First(PLAYER_LOCAL);
    ISimable *car = player ? player->GetSimable() : nullptr;
    GRacerInfo *racer = car && GRaceStatus::Exists() ? GRaceStatus::Get().GetRacerInfo(car) : nullptr;
    if (!racer)
        return;
    const GHub *hub = GTorquewayGame::CurrentHub();
    // Without a hub, or on one of another type, the career counters stay as they are; the
    // blueprint records below are still updated.
    if (hub && hub->GetHubType() == CareerStatsKeys::kCareerHubType)
        UpdateCareerStats(racer->GetOpponent());
    UpdateBlueprintStats(*racer);
}

void GTorquewayRaceStats::UpdateBlueprintStats(GRacerInfo &racer) {
    using namespace DALVehicleCommands;
    // Used as the car handle for every command below; it stays -1 unless GetInt writes to it.
    int handle = -1;
    gTheDALManager.GetInt(DAL_CAREER_CAR, handle, -1, -1, -1);
    const uint32_t car = static_cast<uint32_t>(handle);
    GetBlueprintInfo blueprints(car);
    // The command has to run before mVector is read, since the loop below looks for the active
    // blueprint in its answer.
    gTheDALManager.HandleCommand(&blueprints, -1);
    // BLUEPRINT_MAX stands for none found, and the loop stops at the first active entry, whose
    // index becomes the blueprint number.
    BLUEPRINT_NUMBER bp = BLUEPRINT_MAX;
    for (size_t i = 0; i < blueprints.mVector.size() && bp == BLUEPRINT_MAX; ++i)
        if (blueprints.mVector[i].active)
            bp = static_cast<BLUEPRINT_NUMBER>(i);
    GIOpponent *opponent = racer.GetOpponent();
    const GRacerInfo::GRacerHeatStats *heat = HeatStatsOf(opponent);
    const GRaceParameters *race = GRaceStatus::Exists() ? GRaceStatus::Get().GetRaceParameters() : nullptr;
    // Testing heat also covers the opponent, which is dereferenced just below.
    if (bp == BLUEPRINT_MAX || !heat || !race)
        return;
    const bool totaled = opponent->GetDamageSeverity() == GIOpponent::kDamageSeverity_Totalled;
    // A totalled car gets no win in the blueprint records, even when ranked first.
    const bool won = heat->mRanking == 1 && !totaled;
    const GArbitratedRacerStats &arbitrated = racer.mStats.mArbitrated;
    const GLocalRacerStats &local = racer.mStats.mLocal;
    // Each mode has its own command type with its own figures; a mode without a case stores
    // nothing, not even the win or the totalled flag.
    switch (GRaceParameters::GetRaceMode(race->GetRaceType())) {
    case GRace::kRaceMode_HighSpeedChallenge: {
        SetSpeedStats stats(car, bp, won, totaled);
        // This takes the average speed over the race, while the arbitrated top speed goes to the
        // next field. Both are converted, so 50 metres per second is stored as about 111.8.
        stats.mHighestRecordedSpeed = racer.CalcAverageSpeed() * kMpsToMph;
        stats.mHighestTopSpeed = arbitrated.mTopSpeed * kMpsToMph;
        stats.mFastest0to100 = local.mZeroToHundredTime;
        stats.mFastest70to150 = local.mSeventyToHundredFiftyTime;
        gTheDALManager.HandleCommand(&stats, -1);
        break;
    }
    case GRace::kRaceMode_Grip: {
        SetGripStats stats(car, bp, won, totaled);
        stats.mTime0to60 = local.mZeroToSixtyTime;
        stats.mTime0to100 = local.mZeroToHundredTime;
        gTheDALManager.HandleCommand(&stats, -1);
        break;
    }
    case GRace::kRaceMode_Drag: {
        SetDragStats stats(car, bp, won, totaled);
        stats.mFastest60ft = local.mSixtyFeetTime;
        stats.mFastestQuarterMile = local.mQuarterMileTime;
        stats.mHigestTrapSpeed = arbitrated.mTopSpeed * kMpsToMph;
        // Converted from metres, so a distance of 10 is stored as 32.808 feet.
        stats.mLongestWheelie = arbitrated.mDragWheelieDistance * kMetresToFeet;
        gTheDALManager.HandleCommand(&stats, -1);
        break;
    }
    case GRace::kRaceMode_Drift: {
        SetDriftStats stats(car, bp, won, totaled);
        stats.mHighestNumDrifts = static_cast<float>(racer.GetDriftScoring().GetReport().numberOfDriftChains);
        // The score is the heat's result, from the column HeatStatsOf picked.
        stats.mHigestDriftScore = heat->mResult;
        gTheDALManager.HandleCommand(&stats, -1);
        break;
    }
    default:
        break;
    }
}

void GTorquewayRaceStats::UpdateCareerStats(GIOpponent *opponent) {
    const GRacerInfo::GRacerHeatStats *stats = HeatStatsOf(opponent);
    if (!stats)
        return;
    using namespace FE::Stats;
    // Time and totalled cars are counted before the race mode is looked at, so they also count in
    // heats that add no race below.
    Inc(TIME_IN_CAREER, stats->mRaceTime);
    if (opponent->GetDamageSeverity() == GIOpponent::kDamageSeverity_Totalled)
        Inc(CAREER_TOTALLED_COUNT);
    const GRaceParameters *race = GRaceStatus::Exists() ? GRaceStatus::Get().GetRaceParameters() : nullptr;
    if (!race)
        return;
    const GEvent *event = GEvent::Get();
    const bool lastHeat = event && event->IsLastHeat();
    // Ranking alone decides the win here, unlike in UpdateBlueprintStats.
    const bool won = stats->mRanking == 1;
    // NUM_CAREER_STATS means that this run counts as no race; it is tested after the switch.
    Stats races = NUM_CAREER_STATS, wins = NUM_CAREER_STATS;
    switch (GRaceParameters::GetRaceMode(race->GetRaceType())) {
    case GRace::kRaceMode_HighSpeedChallenge:
        races = CAREER_SPEED_RACES, wins = CAREER_SPEED_WINS;
        break;
    case GRace::kRaceMode_Grip:
        races = CAREER_GRIP_RACES, wins = CAREER_GRIP_WINS;
        break;
    case GRace::kRaceMode_Drag:
        // Drag and drift count once per event, on its last heat; without an event lastHeat is
        // false and nothing is counted. The comma puts both assignments under the if.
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
    // A win in a grip race, for example, raises four counters: games, grip races, wins and grip
    // wins.
    Inc(NUMBER_OF_CAREER_GAMES);
    Inc(races);
    if (won) {
        Inc(NUMBER_OF_CAREER_WINS);
        Inc(wins);
    }
}
