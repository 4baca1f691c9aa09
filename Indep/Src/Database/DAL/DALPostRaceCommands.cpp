/*
 * Gathers race figures from the DAL, the race status and the current event, and turns them into
 * the localised texts and rows that the post-race screens show. The commands share the small query
 * helpers at the top and DL_PR_GetStatsList::FormatStatString, which makes text from a number and
 * a unit. Labels, units and pages are picked by matching the race type number against ranges, with
 * -1 standing for no race. The statistics, series and matchup commands own their rows on the heap
 * and delete them on the next Execute, so a row pointer is good only until then.
 */
#include "Database/DAL/DALPostRaceCommands.hpp"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "Database/DAL/DALEvent.hpp"
#include "Database/DAL/DALLangHash.hpp"
#include "Database/DAL/DALOpponent.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Database/DAL/DALPostRaceTables.hpp"
#include "Database/DAL/DALRacer.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Gameplay/GCharacter.hpp"
#include "Gameplay/GEvent.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Misc/Startup.hpp"
#include "Misc/Timer.hpp"

namespace {

using namespace PostRaceTables;
using Units = DL_PR_GetStatsList;

// Factors for the unit changes below. Multiplying by kKphToMps and then kMpsToMph takes km/h to
// mph, so 100 becomes 27.778 and then about 62.14.
constexpr float kMetresToFeet = 3.28084f;
constexpr float kKphToMps = 0.27778f;
constexpr float kMpsToMph = 2.23699f;
constexpr float kMphToKph = 1.60931f;
// Column passed to GEvent::GetStat for the overall figures. The series table likewise treats index
// 3, after rounds 0 to 2, as the final one.
constexpr int kFinalColumn = 3;

// A stat printed as a whole number: one past an int's range prints that
// end of it, and a figure that is no number prints 0.
int WholeNumber(float v) {
    // Only a NaN differs from itself. It has to be caught first, because it would pass both range
    // tests and reach the cast, which is undefined for it.
    if (v != v)
        return 0;
    // 2147483648 is 2^31, one above INT_MAX. A float cannot hold INT_MAX exactly, so the test is
    // made against the next power of two.
    if (v >= 2147483648.0f)
        return INT_MAX;
    // The lower end is strict because -2^31 is itself a valid int and a float holds it exactly.
    if (v < -2147483648.0f)
        return INT_MIN;
    // The cast drops the fraction, towards zero. Callers that want rounding add 0.5 first.
    return static_cast<int>(v);
}

// Cuts the text to fit and always ends it with a zero. A null text gives an empty string, and a
// null buffer or a size below 1 writes nothing.
void Copy(char *buffer, int size, const char *text) {
    if (!buffer || size <= 0)
        return;
    std::snprintf(buffer, static_cast<std::size_t>(size), "%s", text ? text : "");
}

// Takes the size from the array itself, so it works for member and local arrays. A plain char
// pointer has to use the overload with an explicit size.
template <int N> void Copy(char (&buffer)[N], const char *text) {
    Copy(buffer, N, text);
}

void Text(char *buffer, int size, unsigned int key) {
    if (buffer && size > 0)
        Localize::GetLocalizedString(buffer, static_cast<unsigned int>(size), key);
}

template <int N> void Text(char (&buffer)[N], unsigned int key) {
    Text(buffer, N, key);
}

// A localised pattern filled through the typed formatter: a placeholder
// without its argument prints nothing.
template <class... Args> void Pattern(char *buffer, int size, unsigned int key, Args... args) {
    if (buffer && size > 0)
        FE::String::LocSNPrintf(buffer, size, Localize::GetLocalizedString(key), args...);
}

template <int N, class... Args> void Printf(char (&buffer)[N], const char *format, Args... args) {
    FE::String::LocSNPrintf(buffer, N, format, args...);
}

void PrintTimer(char *buffer, int size, Timer t, int flags = 0) {
    t.PrintToString(buffer, size, flags);
}

// Asks the DAL for the key of a localised string, such as the player's unit label. The formatter
// compares this key with known ones to learn which unit system is in use. The key is 0 if the
// query sets nothing.
unsigned int LangKey(int id) {
    int key = 0;
    gTheDALManager.GetInt(id, key, -1, -1, -1);
    return static_cast<unsigned int>(key);
}

// The result starts at 0, so a query that sets nothing reads as a zero figure and callers get no
// sign of failure.
float RacerFloat(int id, int racer) {
    float v = 0.0f;
    gTheDALManager.GetFloat(id, v, racer, -1, -1);
    return v;
}

int RacerInt(int id, int racer) {
    int v = 0;
    gTheDALManager.GetInt(id, v, racer, -1, -1);
    return v;
}

// The event queries go out with all indices at -1. The fallback is what the caller sees when the
// query leaves the value alone.
int EventInt(int id, int fallback = 0) {
    int v = fallback;
    gTheDALManager.GetInt(id, v, -1, -1, -1);
    return v;
}

const GRaceParameters *RunningRace() {
    return GRaceStatus::Exists() ? GRaceStatus::Get().GetRaceParameters() : nullptr;
}

// The -1 for no race lies outside every range tested with In, so the type checks simply fail and
// need no null test of their own.
int RunningRaceType() {
    const GRaceParameters *race = RunningRace();
    return race ? static_cast<int>(race->GetRaceType()) : -1;
}

// Needs both a current event and a loaded race database, and gives null if either is absent.
// Unlike RunningRace it does not depend on GRaceStatus.
const GRaceParameters *EventKeyRace() {
    GEvent *event = GEvent::Get();
    return event && GRaceDatabase::mObj ? GRaceDatabase::mObj->GetRaceFromEventKey(event->GetEventKey())
                                        : nullptr;
}

// The running race, else the race of the current event's key.
const GRaceParameters *RunningOrEventRace() {
    const GRaceParameters *race = RunningRace();
    return race ? race : EventKeyRace();
}

bool In(int type, int first, int last) {
    return type >= first && type <= last;
}

// The ranges in kStatsPages include both ends and the first match wins. Null means that the type
// has no statistics page.
const StatsPage *PageOf(int type) {
    for (const StatsPage &page : kStatsPages)
        if (type >= page.mFirstType && type <= page.mLastType)
            return &page;
    return nullptr;
}

} // namespace

// ---- The stat formatter

void DL_PR_GetStatsList::FormatStatString(char *buffer, int size, float value, eDALUnits unit) {
    if (!buffer || size <= 0)
        return;
    switch (unit) {
    case UNIT_TIME: {
        Timer t;
        t.SetTime(value);
        PrintTimer(buffer, size, t);
        break;
    }
    case UNIT_NUMBER:
        FE::String::LocSNPrintf(buffer, size, "{0:d}", WholeNumber(value));
        break;
    // The value is in metres. Adding 0.5 before the cut rounds it to the nearest whole number: 100
    // m prints 100 with the metric key, and otherwise 328.084 + 0.5 is cut to 328 feet. The same
    // key that decides the conversion also gives the printed unit, so the two cannot disagree.
    case UNIT_DISTANCE: {
        const unsigned int key = LangKey(INT_LOCUNITS_METERS);
        const int n =
            WholeNumber(key == kMetricDistanceKey ? value + 0.5f : value * kMetresToFeet + 0.5f);
        FE::String::LocSNPrintf(buffer, size, "{0:d} {1:s}", n, Localize::GetLocalizedString(key));
        break;
    }
    // The value is in km/h and is converted only when the unit key is the imperial one. The result
    // is cut, not rounded, so 100 km/h prints as 62.
    case UNIT_SPEED: {
        const unsigned int key = LangKey(INT_LOCUNITS_KPH);
        const float v = key == kImperialSpeedKey ? value * kKphToMps * kMpsToMph : value;
        FE::String::LocSNPrintf(buffer, size, "{0:d} {1:s}", WholeNumber(v),
                                Localize::GetLocalizedString(key));
        break;
    }
    // The value is already in the player's unit, so only the label is added. Passing plain km/h
    // here would show it unconverted beside an mph label; UNIT_SPEED is the one that converts.
    case UNIT_SPEED_LOC:
        FE::String::LocSNPrintf(buffer, size, "{0:f.0} {1:s}", value,
                                Localize::GetLocalizedString(LangKey(INT_LOCUNITS_KPH)));
        break;
    case UNIT_SPEED_NOUNIT:
        FE::String::LocSNPrintf(buffer, size, "{0:d}", WholeNumber(value));
        break;
    case UNIT_PERCENT:
        Pattern(buffer, size, kPercentPattern, WholeNumber(value));
        break;
    case UNIT_POINTS:
        FE::String::LocSNPrintf(buffer, size, "{0:f.0} {1:s}", value,
                                Localize::GetLocalizedString(kPointsUnitText));
        break;
    default:
        Copy(buffer, size, "---");
        break;
    }
}

void DL_PR_GetStatsList::FormatStatString(char *buffer, int size, int value, eDALUnits unit) {
    if (!buffer || size <= 0)
        return;
    switch (unit) {
    // An int is taken as raw timer ticks, 4000 to the second, while the float overload takes
    // seconds. Choosing the wrong overload changes the time shown by that factor.
    case UNIT_TIME:
        PrintTimer(buffer, size, Timer(value));
        break;
    case UNIT_NUMBER:
        FE::String::LocSNPrintf(buffer, size, "{0:d}", value);
        break;
    // Whole metres need no rounding. Feet are cut here without the added 0.5, so 10 m gives
    // 32.8084 and prints 32.
    case UNIT_DISTANCE: {
        const unsigned int key = LangKey(INT_LOCUNITS_METERS);
        const int n =
            key == kMetricDistanceKey ? value : WholeNumber(static_cast<float>(value) * kMetresToFeet);
        FE::String::LocSNPrintf(buffer, size, "{0:d} {1:s}", n, Localize::GetLocalizedString(key));
        break;
    }
    // All the speed units go through the float overload, which keeps the conversion and the label
    // choice in one place.
    case UNIT_SPEED:
    case UNIT_SPEED_LOC:
    case UNIT_SPEED_NOUNIT:
        FormatStatString(buffer, size, static_cast<float>(value), unit);
        break;
    case UNIT_PERCENT:
        Pattern(buffer, size, kPercentPattern, value);
        break;
    case UNIT_POINTS:
        FE::String::LocSNPrintf(buffer, size, "{0:d} {1:s}", value,
                                Localize::GetLocalizedString(kPointsUnitText));
        break;
    default:
        Copy(buffer, size, "---");
        break;
    }
}

// ---- Statistics page

DL_PR_GetStatsList::~DL_PR_GetStatsList() {
    ClearRows();
}

// The vector holds plain owning pointers, so the rows must be deleted before it is cleared.
// Pointers got earlier from GetStatsData dangle after this.
void DL_PR_GetStatsList::ClearRows() {
    for (DL_PR_PlayerStanding *row : mDataVector)
        delete row;
    mDataVector.clear();
}

// Gives a pointer into the row's own buffer, good until the next Execute. A row or column outside
// the table below, or a negative one, gives dashes, and a column above 1 reads macData2. Execute
// writes only columns 0 and 2.
const char *DL_PR_GetStatsList::GetStatsData(int row, int column) const {
    if (row < 0 || column < 0 || row >= GetNumRows())
        return "----";
    const DL_PR_PlayerStanding *r = mDataVector[static_cast<std::size_t>(row)];
    return column == 0 ? r->macData0 : column == 1 ? r->macData1 : r->macData2;
}

// Works in two steps: it formats every figure a page might show into a table indexed by StatValue,
// then walks the page for the race type and copies out the entries its rows name. A new figure
// therefore needs an entry in values as well as a row in the page table.
void DL_PR_GetStatsList::Execute() {
    const int racer = mnPlayerID;
    // Any one of the four flags is enough. It matters only on pages with mCrashTexts, where the
    // figures give way to the crash texts.
    const bool crashed =
        RacerInt(DAL_RACER_IS_CRASHING, racer) != 0 || RacerInt(DAL_RACER_IS_ENGINE_BLOWN, racer) != 0 ||
        RacerInt(DAL_RACER_IS_FALSE_START, racer) != 0 || RacerInt(INT_RACER_DNF, racer) != 0;

    // Zeroed, so a StatValue that nothing below fills shows as an empty text.
    char values[NUM_STAT_VALUES][kBufferSize] = {};
    auto asFloat = [&](StatValue v, int id, eDALUnits unit) {
        FormatStatString(values[v], kBufferSize, RacerFloat(id, racer), unit);
    };
    auto asInt = [&](StatValue v, int id, eDALUnits unit) {
        FormatStatString(values[v], kBufferSize, RacerInt(id, racer), unit);
    };
    asFloat(STAT_RACE_TIME, DAL_RACER_RACE_TIME, UNIT_TIME);
    asFloat(STAT_BEST_LAP, DAL_RACER_BESTLAP_TIME, UNIT_TIME);
    asFloat(STAT_TOP_SPEED, DAL_RACER_TOP_SPEED, UNIT_SPEED_LOC);
    asFloat(STAT_AVERAGE_SPEED, DAL_RACER_AVG_SPEED, UNIT_SPEED_LOC);
    asFloat(STAT_TOTAL_TIME, DAL_RACER_TOTAL_TIME, UNIT_TIME);
    asInt(STAT_SECTOR_TOTAL_POINTS, DAL_RACER_SECTOR_TOTAL_POINTS, UNIT_POINTS);
    asInt(STAT_SECTOR_BEST_POINTS, DAL_RACER_SECTOR_BEST_SECTOR_POINTS, UNIT_POINTS);
    asInt(STAT_SECTORS_CLAIMED, DAL_RACER_SECTORS_CLAIMED, UNIT_NUMBER);
    asInt(STAT_CHECKPOINTS_WON, DAL_RACER_CHECKPOINTS_WON, UNIT_NUMBER);
    asFloat(STAT_REACTION_TIME, DAL_RACER_REACTION_TIME, UNIT_TIME);
    asFloat(STAT_SIXTY_FEET, DAL_RACER_60_FEET_TIME, UNIT_TIME);
    asFloat(STAT_ZERO_TO_HUNDRED, DAL_RACER_ZERO_TO_100, UNIT_TIME);
    asFloat(STAT_ZERO_TO_SIXTY, DAL_RACER_ZERO_TO_60, UNIT_TIME);
    asFloat(STAT_TOTAL_CHECKPOINT_SPEED, DAL_RACER_TOTAL_CHECKPOINT_SPEED, UNIT_SPEED);
    asFloat(STAT_TOP_CHECKPOINT_SPEED, DAL_RACER_TOP_CHECKPOINT_SPEED, UNIT_SPEED);
    FE::String::LocSNPrintf(values[STAT_POINT_TOTAL], kBufferSize, "{0:d} {1:s}",
                            RacerInt(DAL_RACER_DRIFT_TOTAL_POINTS, racer),
                            Localize::GetLocalizedString(kPointsUnitText));
    asInt(STAT_NUM_DRIFTS, DAL_RACER_DRIFT_NUM_DRIFTS, UNIT_NUMBER);

    // Emptied first, so that the name of an earlier racer does not stay if the query writes
    // nothing.
    macPlayerName[0] = '\0';
    gTheDALManager.GetString(DAL_RACER_NAME, macPlayerName, sizeof macPlayerName, racer, -1, -1);

    // The old rows go before the page is looked up. A race type without a page, or no running
    // race, then leaves an empty list and not the previous race's table.
    ClearRows();
    const int type = RunningRace() ? RunningRaceType() : -1;
    const StatsPage *page = type >= 0 && type < 32 ? PageOf(type) : nullptr;
    if (!page)
        return;
    const bool imperial = LangKey(INT_LOCUNITS_KPH) == kImperialSpeedKey;
    // With mCount at 8, rows 5, 6 and 7 give metricRow 0, 1 and 2. Earlier rows give a negative
    // number and stay with mRows.
    for (int i = 0; i < page->mCount; ++i) {
        // A drag page's last three rows take the metric labels unless the speed unit is imperial.
        const int metricRow = i - (page->mCount - 3);
        // A null label in mMetric[0] marks a page without metric variants, which uses mRows
        // throughout.
        const StatsPageRow &row = !imperial && page->mMetric[0].mLabel && metricRow >= 0
                                      ? page->mMetric[metricRow]
                                      : page->mRows[i];
        auto *r = new DL_PR_PlayerStanding();
        Text(r->macData0, row.mLabel);
        if (page->mCrashTexts && crashed)
            Text(r->macData2, i == 0 ? kCrashText1 : kCrashText2);
        else
            Copy(r->macData2, values[row.mValue]);
        mDataVector.push_back(r);
    }
}

// ---- Rewards

DL_PR_GetRewards::DL_PR_GetRewards() {
    // The texts are zeroed here because Execute can return early, and the screen must then find
    // empty strings and not stray memory.
    std::memset(macMainTitle, 0, sizeof macMainTitle);
    std::memset(macPlacementString, 0, sizeof macPlacementString);
    std::memset(macStat, 0, sizeof macStat);
    std::memset(macRewardTitle, 0, sizeof macRewardTitle);
    std::memset(macRewardValue, 0, sizeof macRewardValue);
    std::memset(macCashTitle, 0, sizeof macCashTitle);
    std::memset(macCashValue, 0, sizeof macCashValue);
    std::memset(macYourScore, 0, sizeof macYourScore);
    std::memset(macPlayerName, 0, sizeof macPlayerName);
    std::memset(macTargetTitle, 0, sizeof macTargetTitle);
    std::memset(macTargetValue, 0, sizeof macTargetValue);
    std::memset(macResultTitle, 0, sizeof macResultTitle);
    std::memset(macResultValue, 0, sizeof macResultValue);
    std::memset(macDifferenceValue, 0, sizeof macDifferenceValue);
    std::memset(macPositionDescription, 0, sizeof macPositionDescription);
    std::memset(macDamageDescription, 0, sizeof macDamageDescription);
}

// Fills in the general texts first, then lets StoreFormatInformation and InvalidateRewards
// overwrite some of them. The order is part of the result: moving either one up would let the
// general texts replace theirs.
void DL_PR_GetRewards::Execute() {
    const GRaceParameters *race = RunningOrEventRace();
    const int type = race ? static_cast<int>(race->GetRaceType()) : -1;
    mbShouldHideTopLine = false;

    // Index 0 means the first local player and any other value the last one.
    IPlayer *player = mnPlayerIndexIn ? IPlayer::Last(PLAYER_LOCAL) : IPlayer::First(PLAYER_LOCAL);
    GOpponentManager *manager = GOpponentManager::sOpponentManager;
    GIOpponent *opponent = player && manager ? manager->GetOpponent(player) : nullptr;
    // Without an opponent entry for the player nothing more is written, so texts from an earlier
    // run stay as they were.
    if (!opponent)
        return;
    const int id = static_cast<int>(opponent->Id());

    macPlayerName[0] = '\0';
    gTheDALManager.GetString(DAL_OPPONENT_NAME, macPlayerName, kTextSize, id, -1, -1);

    // Reads one figure of this opponent by its id. The fallback is kept if the query sets nothing.
    auto opponentInt = [id](int value, int fallback) {
        int v = fallback;
        gTheDALManager.GetInt(value, v, id, -1, -1);
        return v;
    };
    const int total = opponentInt(DAL_OPPONENT_TOTAL_POINTS, 0);
    const int ranking = opponentInt(DAL_OPPONENT_RANKING_POINTS, 0);
    const int time = opponentInt(DAL_OPPONENT_TIME_POINTS, 0);
    const int damage = opponentInt(DAL_OPPONENT_DAMAGE_POINTS, 0);
    // The ranking, times and finish reason below come from this record. If there is none, the
    // command stops with only the player name filled in.
    const GEvent::HeatStats *stats = GEvent::Get() ? GEvent::Get()->GetStat(opponent, kFinalColumn) : nullptr;
    if (!stats)
        return;
    const int position = stats->mRanking;

    Text(macRewardTitle[0], kRankingPointsTitle);
    Printf(macRewardValue[0], "{0:d}", ranking);
    Printf(macYourScore, "{0:d}", total);
    muYourScore = static_cast<uint32_t>(total);
    Text(macRewardTitle[1], kDamagePointsTitle);
    Printf(macRewardValue[1], "{0:d}", damage);
    Text(macRewardTitle[2], kTimePointsTitle);
    Printf(macRewardValue[2], "{0:d}", time);

    // This is written even for an event without cash; StoreFormatInformation empties it
    // afterwards.
    Pattern(macCashValue, kTextSize, kCashPattern, opponentInt(DAL_OPPONENT_CASH_REWARD, -1));

    macTargetValue[0] = macResultValue[0] = macDifferenceValue[0] = '\0';
    Text(macTargetTitle, kTargetTitle);
    Text(macResultTitle, kResultTitle);

    Timer target;
    target.SetTime(opponent->GetDynamicTargetTime());
    PrintTimer(macTargetValue, kTextSize, target);
    // The heads-up time attack is judged on mResult, the other types on the race time.
    const float result = type == GRace::kRaceType_TimeAttack_HeadsUp ? stats->mResult : stats->mRaceTime;
    // A timer counts 4000 ticks to the second, and adding 0.5 rounds to the nearest tick. A result
    // of 90.5 s becomes 362000.
    const Timer achieved(static_cast<int32_t>(result * 4000.0f + 0.5f));
    PrintTimer(macResultValue, kTextSize, achieved);
    // The subtraction is done unsigned because signed overflow is undefined. For normal times it
    // is target minus achieved: 90 s against 90.5 s is 360000 - 362000 = -2000 ticks, half a
    // second too slow.
    const Timer difference(static_cast<int32_t>(static_cast<uint32_t>(target.PackedTime) -
                                                static_cast<uint32_t>(achieved.PackedTime)));
    // The print flags follow the sign of the difference: 10 when the player was slower than the
    // target, 9 when faster, 0 when equal.
    const int flags = target.PackedTime == achieved.PackedTime  ? 0
                      : target.PackedTime < achieved.PackedTime ? 10
                                                                : 9;
    PrintTimer(macDifferenceValue, kTextSize, difference, flags);

    GetDamageString(macDamageDescription, opponent);
    GetBonusString(macPositionDescription, position);
    // Must follow the target, result and difference texts above, since it replaces some of them
    // for certain race types.
    StoreFormatInformation(stats->mResult);
    SetupMainTitle(position);

    int count = GRaceStatus::Exists() ? GRaceStatus::Get().GetNumRacers() : 0;
    // In a class race the placement is out of the racers of the player's own class. The full count
    // stays if the query sets nothing.
    if (type == GRace::kRaceType_Circuit_Class)
        gTheDALManager.GetInt(INT_NUM_RACERS_IN_SAME_CLASS, count, mnPlayerIndexIn, -1, -1);
    Pattern(macPlacementString, kTextSize, kPlacementPattern, position, count);

    const bool multiplayer = EventInt(INT_EVENT_IS_ONLINE) == 1 || EventInt(INT_EVENT_IS_SPLITSCREEN) == 1;
    // Comes last because it overwrites texts written above. Only split-screen and online events
    // are affected; a single player who did not finish keeps the figures.
    if (multiplayer && stats->mReason != GRacerInfo::kReason_CrossedFinish)
        InvalidateRewards();
}

// The DAL maps the position to the key of a title text. The key stays 0 if it has no answer.
void DL_PR_GetRewards::SetupMainTitle(int position) {
    int key = 0;
    gTheDALManager.GetInt(INT_LOC_RACE_POSITION, key, position, -1, -1);
    Text(macMainTitle, static_cast<unsigned int>(key));
}

// Severities 0 to 4 index kDamageTexts, but 4 has its own text in split-screen and online events.
// A null opponent counts as -1 and gets the text for other values.
void DL_PR_GetRewards::GetDamageString(char *buffer, GIOpponent *opponent) {
    const int severity = opponent ? static_cast<int>(opponent->GetDamageSeverity()) : -1;
    unsigned int key = kDamageTextOther;
    if (severity == 4 && (EventInt(INT_EVENT_IS_SPLITSCREEN) != 0 || EventInt(INT_EVENT_IS_ONLINE) != 0))
        key = kDamageTextMultiplayer;
    else if (severity >= 0 && severity < 5)
        key = kDamageTexts[severity];
    Text(buffer, kTextSize, key);
}

// Positions 1 to 3 have their own patterns and anything else uses the fourth. Position 5 therefore
// takes kBonusPatterns[3], with 5 as its argument.
void DL_PR_GetRewards::GetBonusString(char *buffer, int position) {
    const unsigned int key =
        position >= 1 && position <= 3 ? kBonusPatterns[position - 1] : kBonusPatterns[3];
    Pattern(buffer, kTextSize, key, position);
}

// Replaces only the display texts. muYourScore keeps its number, and the player name, main title,
// reward rows and damage text also stay.
void DL_PR_GetRewards::InvalidateRewards() {
    macPlacementString[0] = '\0';
    Text(macYourScore, kInvalidText);
    Text(macTargetValue, kInvalidText);
    Text(macResultValue, kInvalidText);
    Text(macPositionDescription, kInvalidText);
    macDifferenceValue[0] = '\0';
    macCashValue[0] = '\0';
}

// Adjusts the general texts to the race type. The result is used only for types 19 to 21, as a
// distance.
void DL_PR_GetRewards::StoreFormatInformation(float result) {
    if (EventInt(INT_EVENT_HAS_CASH) == 0) {
        macCashValue[0] = '\0';
        macCashTitle[0] = '\0';
    }
    const GRaceParameters *race = RunningOrEventRace();
    if (!race)
        return;
    const int type = static_cast<int>(race->GetRaceType());
    // Types that match none of these ranges, such as 15 and 22, keep the general texts and the
    // false that Execute put in mbShouldHideTopLine.
    if (In(type, 0, 8) || In(type, 12, 14)) {
        mbShouldHideTopLine = false;
    } else if (In(type, 9, 11) || In(type, 23, 31)) {
        // These types show no time difference, so the one printed by Execute is emptied and the
        // third reward row gets another title.
        mbShouldHideTopLine = true;
        Text(macRewardTitle[2], kSectorTimeTitle);
        macDifferenceValue[0] = '\0';
    } else if (In(type, 16, 18)) {
        Text(macResultTitle, kDragResultTitle);
        mbShouldHideTopLine = false;
    } else if (In(type, 19, 21)) {
        // The difference field is reused here for the distance reached, in the player's unit, in
        // place of the time difference that Execute printed.
        mbShouldHideTopLine = true;
        Text(macTargetTitle, kWheelieTargetTitle);
        Text(macRewardTitle[2], kWheelieTimeTitle);
        DL_PR_GetStatsList::FormatStatString(macDifferenceValue, kTextSize, result, Units::UNIT_DISTANCE);
    }
}

// ---- Standings list

DL_PR_GetStandingsList::DL_PR_GetStandingsList() {
    std::memset(macMainTitle, 0, sizeof macMainTitle);
    std::memset(macSlotTitle, 0, sizeof macSlotTitle);
    mapClassResult[0] = mapClassResult[1] = nullptr;
}

DL_PR_GetStandingsList::~DL_PR_GetStandingsList() {
    for (DL_PR_PlayerStanding *row : mDataVector)
        delete row;
}

// The index is unsigned, so a negative number passed in becomes a huge one and fails the same
// test. The list keeps ownership of the row.
DL_PR_PlayerStanding *DL_PR_GetStandingsList::GetStanding(unsigned int n) const {
    return n < mDataVector.size() ? mDataVector[n] : nullptr;
}

DL_PR_PlayerStanding *DL_PR_GetStandingsList::GetClassResult(int i) const {
    return i == 0 || i == 1 ? mapClassResult[i] : nullptr;
}

// An index outside 0 to 2 gives an empty string, never null, so the result can be printed
// directly.
const char *DL_PR_GetStandingsList::GetSlotTitle(int i) const {
    return i >= 0 && i < 3 ? macSlotTitle[i] : "";
}

// ---- Series standings

DL_PR_GetSeriesStandings::~DL_PR_GetSeriesStandings() {
    ClearRows();
}

void DL_PR_GetSeriesStandings::ClearRows() {
    for (SeriesStanding *row : mDataVector)
        delete row;
    mDataVector.clear();
}

SeriesStanding *DL_PR_GetSeriesStandings::GetStanding(unsigned int n) const {
    return n < mDataVector.size() ? mDataVector[n] : nullptr;
}

// A strict comparison, as the sort requires. Two rows of equal ranking count as equivalent, and
// the stable sort keeps them in event order.
bool DL_PR_GetSeriesStandings::SortByRanking(const SeriesStanding *a, const SeriesStanding *b) {
    return a->mnRanking < b->mnRanking;
}

// The heat counts from 0 and the rounds from 1, so heat 0 names round 1 and heat 2 names round 3.
// Any heat outside that gives the final round's name.
const char *DL_PR_GetSeriesStandings::GetRoundName() {
    static const unsigned int kRounds[] = {kRound1Name, kRound2Name, kRound3Name};
    const int round = EventInt(INT_EVENT_CURRENT_HEAT) + 1;
    return Localize::GetLocalizedString(round >= 1 && round <= 3 ? kRounds[round - 1] : kFinalRoundName);
}

void DL_PR_GetSeriesStandings::GetOpponentName(char *buffer, int size, int id) {
    Copy(buffer, size, "");
    gTheDALManager.GetString(DAL_OPPONENT_NAME, buffer, size, id, -1, -1);
}

void DL_PR_GetSeriesStandings::FormatRoundResult(char *buffer, int size, float score,
                                                 DL_PR_GetStatsList::eDALUnits unit) {
    // Execute starts each score at -1 and the query replaces it, so -1 means no score was given.
    // The exact comparison works because the value is only stored, never calculated.
    if (score == -1.0f)
        Copy(buffer, size, "ERROR");
    else
        DL_PR_GetStatsList::FormatStatString(buffer, size, score, unit);
}

// Builds one row for each event entry that has an opponent and a final record, sorts the rows by
// ranking, then finds the local players among them. A cell's text goes through several passes,
// each overwriting the one before: score, finish reason, round not raced, totalled.
void DL_PR_GetSeriesStandings::Execute() {
    constexpr int kLimit = 32; // what the round name and column titles show
    macCurrentRoundName[0] = '\0';
    // An index of -1 tells the screen that the player has no row. It stays so on the early return
    // and when the player's entry has no final record.
    mnPlayer1Index = mnPlayer2Index = -1;
    char c1[kLimit], c2[kLimit];
    Text(c1, kCrashText1);
    Text(c2, kRoundNotRaced);

    Copy(macCurrentRoundName, kLimit, GetRoundName());
    Text(macColumnTitle[0], kLimit, kPlaceColumnTitle);
    Text(macColumnTitle[1], kLimit, kRound1Name);
    Text(macColumnTitle[2], kLimit, kRound2Name);
    Text(macColumnTitle[3], kLimit, kRound3Name);
    const int heat = EventInt(INT_EVENT_CURRENT_HEAT);

    // The type comes from the race of the event's key and not from the running race, so the table
    // can also be built when GRaceStatus does not exist.
    const GRaceParameters *race = EventKeyRace();
    const int type = race ? static_cast<int>(race->GetRaceType()) : -1;
    Text(macColumnTitle[4], kLimit,
         In(type, 19, 21)   ? kWheelieColumnTitle
         : In(type, 23, 31) ? kDriftColumnTitle
                            : kOtherColumnTitle);
    // Replaces the round name written above; the column titles are the same either way.
    if (mbIsFinal)
        Text(macCurrentRoundName, kLimit, kFinalRoundName);

    ClearRows();
    GEvent *event = GEvent::Get();
    GOpponentManager *manager = GOpponentManager::sOpponentManager;
    if (!GEvent::Exists() || !manager)
        return;
    IPlayer *first = IPlayer::First(PLAYER_LOCAL);
    IPlayer *last = IPlayer::Last(PLAYER_LOCAL);
    ISimable *p1 = first ? first->GetSimable() : nullptr;
    ISimable *p2 = last ? last->GetSimable() : nullptr;
    bool havePlayer1 = false, havePlayer2 = false;
    uint32_t player1 = 0, player2 = 0;

    // Counts every entry of the event, including those skipped below, because it is stepped in the
    // loop header. It is therefore the entry's place in the event's list and not its row number.
    int i = 0;
    for (const unsigned int *it = event->GetIterator(); it != event->GetEnd(); ++it, ++i) {
        GIOpponent *opponent = manager->Find(*it);
        if (!opponent)
            continue;
        const uint32_t id = opponent->Id();
        ISimable *simable = opponent->GetSimable();
        if (p1 && simable == p1) {
            havePlayer1 = true;
            player1 = id;
        }
        // With one local player First and Last can give the same player. The test against p1 keeps
        // that player from being counted as player 2 as well.
        if (p2 && p2 != p1 && simable == p2) {
            havePlayer2 = true;
            player2 = id;
        }
        const GEvent::HeatStats *stats = event->GetStat(opponent, kFinalColumn);
        if (!stats)
            continue;

        auto *row = new SeriesStanding();
        GetOpponentName(row->macName, kLimit, static_cast<int>(id));
        Pattern(row->macPlace, kLimit, kPlacePattern, stats->mRanking);

        float scores[4];
        for (int round = 0; round < 4; ++round) {
            scores[round] = -1.0f;
            gTheDALManager.GetFloat(DAL_OPPONENT_ROUND_SCORE, scores[round], static_cast<int>(id), round, -1);
        }
        // These point into the new row, so the passes below change its cells in place.
        char *texts[4] = {row->macRound1Stat, row->macRound2Stat, row->macRound3Stat, row->macFinalStat};
        for (int round = 0; round < 4; ++round) {
            if (In(type, 16, 18))
                FormatRoundResult(texts[round], kLimit, scores[round], Units::UNIT_TIME);
            else if (In(type, 19, 21))
                FormatRoundResult(texts[round], kLimit, scores[round], Units::UNIT_DISTANCE);
            else if (In(type, 23, 31))
                FormatRoundResult(texts[round], kLimit, scores[round], Units::UNIT_POINTS);
            else
                FE::String::LocSNPrintf(texts[round], kLimit, "{0:f.2}", scores[round]);
        }

        int reasons[3];
        for (int round = 0; round < 3; ++round) {
            reasons[round] = -1;
            gTheDALManager.GetInt(DAL_OPPONENT_FINISH_REASON, reasons[round], static_cast<int>(id), round,
                                  -1);
            // A round that ended some other way shows the reason in place of the score. Reason 0
            // and a crossed finish line keep the score; the final column has no reason and is not
            // touched here.
            if (reasons[round] != 0 && reasons[round] != GRacerInfo::kReason_CrossedFinish)
                gTheDALManager.GetString(DAL_OPPONENT_FINISH_REASON_STRING, texts[round], kLimit,
                                         static_cast<int>(id), round, -1);
        }
        // Rounds still to come are marked as not raced, over whatever the score pass wrote: rounds
        // 2 and 3 during the first heat, round 3 during the second. From heat 2 on, nothing is
        // marked.
        if (heat == 0) {
            Copy(texts[1], kLimit, c2);
            Copy(texts[2], kLimit, c2);
        } else if (heat == 1) {
            Copy(texts[2], kLimit, c2);
        }

        int king = 0;
        gTheDALManager.GetInt(DAL_OPPONENT_IS_KING, king, static_cast<int>(id), -1, -1);
        const auto totalled = [&](int round) { return reasons[round] == GRacerInfo::kReason_Totalled; };
        // A king loses only the rounds in which he totalled the car. For anyone else, one totalled
        // round puts the crash text in all four cells, the final one included. This runs after the
        // not-raced pass and so wins over it.
        if (king == 1) {
            for (int round = 0; round < 3; ++round)
                if (totalled(round))
                    Copy(texts[round], kLimit, c1);
        } else if (totalled(0) || totalled(1) || totalled(2)) {
            for (char *text : texts)
                Copy(text, kLimit, c1);
        }

        row->mnOpponentId = id;
        row->mnRanking = static_cast<uint32_t>(stats->mRanking);
        row->mnPlayerSettingsIndex = i;
        mDataVector.push_back(row);
    }

    // The player indices are positions in the sorted list, so they can be looked up only after
    // this. Ids are compared because the rows have moved.
    std::stable_sort(mDataVector.begin(), mDataVector.end(), SortByRanking);
    for (std::size_t j = 0; j < mDataVector.size(); ++j) {
        if (havePlayer1 && mDataVector[j]->mnOpponentId == player1)
            mnPlayer1Index = static_cast<int32_t>(j);
        if (havePlayer2 && mDataVector[j]->mnOpponentId == player2)
            mnPlayer2Index = static_cast<int32_t>(j);
    }
}

// ---- Practice results

void DL_PR_GetPracticeResults::Execute() {
    const GRaceParameters *race = RunningOrEventRace();
    if (!race)
        return;
    using Self = DL_PR_GetStatsList;
    constexpr int kSize = 32;
    // Picks two label and value pairs by race mode, always for racer 0. A mode without a case
    // leaves the earlier texts in place.
    switch (GRaceParameters::GetRaceMode(race->GetRaceType())) {
    case GRace::kRaceMode_Grip:
    case GRace::kRaceMode_HighSpeedChallenge:
        Text(macResultLabel[0], kAvgSpeedLabel);
        Self::FormatStatString(macResultValue[0], kSize, RacerFloat(DAL_RACER_AVG_SPEED, 0),
                               Self::UNIT_SPEED_LOC);
        Text(macResultLabel[1], kTotalTimeLabel);
        Self::FormatStatString(macResultValue[1], kSize, RacerFloat(DAL_RACER_TOTAL_TIME, 0),
                               Self::UNIT_TIME);
        break;
    case GRace::kRaceMode_Drag:
        Text(macResultLabel[0], kTopSpeedLabel);
        Self::FormatStatString(macResultValue[0], kSize, RacerFloat(DAL_RACER_TOP_SPEED, 0),
                               Self::UNIT_SPEED_LOC);
        Text(macResultLabel[1], kTotalTimeLabel);
        Self::FormatStatString(macResultValue[1], kSize, RacerFloat(DAL_RACER_TOTAL_TIME, 0),
                               Self::UNIT_TIME);
        break;
    case GRace::kRaceMode_Drift:
        Text(macResultLabel[0], kDriftScoreLabel);
        Self::FormatStatString(macResultValue[0], kSize, RacerInt(DAL_RACER_CURRDRIFT_SCORE, 0),
                               Self::UNIT_POINTS);
        // Drift has a single figure. The second pair is emptied so that one from an earlier run
        // does not stay on screen.
        macResultLabel[1][0] = '\0';
        macResultValue[1][0] = '\0';
        break;
    default:
        break;
    }
}

// ---- Matchup results

GetMatchupResults::~GetMatchupResults() {
    ClearRows();
}

void GetMatchupResults::ClearRows() {
    for (EventMatchupResult *row : mDataVector)
        delete row;
    mDataVector.clear();
}

EventMatchupResult *GetMatchupResults::GetResult(unsigned int n) const {
    return n < mDataVector.size() ? mDataVector[n] : nullptr;
}

bool GetMatchupResults::SortByGridNumber(const EventMatchupResult *a, const EventMatchupResult *b) {
    return a->mnID < b->mnID;
}

// Searches all racers for one with the given ranking in the given group. The ranking is passed one
// too high, so 2 finds the racer ranked 1. Null means that the group has nobody at that rank.
GRacerInfo *GetMatchupResults::GetRacerInfo(int rankingPlusOne, int group) {
    if (!GRaceStatus::Exists())
        return nullptr;
    GRaceStatus &status = GRaceStatus::Get();
    for (int i = 0; i < status.GetNumRacers(); ++i) {
        GRacerInfo *r = status.GetRacerInfo(i);
        if (r && r->GetRanking() == rankingPlusOne - 1 &&
            r->mStats.mLocal.mRacerGroup == static_cast<uint32_t>(group))
            return r;
    }
    return nullptr;
}

// The second title is written only for a class race, which has two tables. The heat number is
// shown from 1, so heat 0 reads as 1.
void GetMatchupResults::SetupTableTitle() {
    const int type = RunningRaceType();
    if (In(type, 0, 7) || In(type, 9, 14)) {
        Text(macTableTitle1, kTableTitle);
    } else if (type == GRace::kRaceType_Circuit_Class) {
        Text(macTableTitle1, kClassTitle1);
        Text(macTableTitle2, kClassTitle2);
    } else if (In(type, 16, 21) || In(type, 23, 31)) {
        Pattern(macTableTitle1, sizeof macTableTitle1, kHeatTitlePattern,
                EventInt(INT_EVENT_CURRENT_HEAT) + 1);
    }
}

// The stored speed is in m/s. It is turned into mph, and into km/h if the speedo option is 1: 50
// m/s gives 111.85 mph, then about 180 km/h. The result is in the player's unit, which is what
// UNIT_SPEED_LOC expects.
float GetMatchupResults::GetTopSpeed(GRacerInfo *racer) {
    float v = racer->mStats.mArbitrated.mTopSpeed * kMpsToMph;
    if (EventInt(DAL_OPTIONS_SPEEDO_UNITS) == 1)
        v *= kMphToKph;
    return v;
}

void GetMatchupResults::GetStat(char *buffer, int size, GRacerInfo *racer) {
    using Self = DL_PR_GetStatsList;
    // A finish reason listed in the table takes the place of the figure, and the first match wins.
    for (const ReasonText &r : kMatchupReasonTexts)
        if (racer->IsFinishReason(r.mReason)) {
            Text(buffer, size, r.mText);
            return;
        }
    const int type = RunningRaceType();
    // Which figure decides the race depends on the type: time, checkpoint speeds, points, best lap
    // or distance. A type outside the ranges below writes nothing to the buffer.
    const GArbitratedRacerStats &stats = racer->mStats.mArbitrated;
    if (In(type, 0, 2) || In(type, 6, 8)) {
        Self::FormatStatString(buffer, size, racer->mRaceTimer.GetTime(), Self::UNIT_TIME);
    } else if (In(type, 3, 5)) {
        Self::FormatStatString(buffer, size, stats.mAccumulatedCheckpointSpeeds, Self::UNIT_SPEED);
    } else if (In(type, 9, 11) || In(type, 23, 31)) {
        Self::FormatStatString(buffer, size, static_cast<int>(stats.mPointTotal), Self::UNIT_POINTS);
    } else if (In(type, 12, 14)) {
        Self::FormatStatString(buffer, size, stats.mBestLapTime, Self::UNIT_TIME);
    } else if (In(type, 16, 18)) {
        // The drag cell holds two figures, so each is formatted into its own buffer and then both
        // are put into one localised pattern.
        char time[Self::kBufferSize], speed[Self::kBufferSize];
        Self::FormatStatString(time, sizeof time, racer->mRaceTimer.GetTime(), Self::UNIT_TIME);
        Self::FormatStatString(speed, sizeof speed, GetTopSpeed(racer), Self::UNIT_SPEED_LOC);
        Pattern(buffer, size, kDragStatPattern, static_cast<const char *>(time),
                static_cast<const char *>(speed));
    } else if (In(type, 19, 21)) {
        Self::FormatStatString(buffer, size, stats.mDragWheelieDistance, Self::UNIT_DISTANCE);
    }
}

// Tests the local players first, so a player keeps that type whatever the character data says.
// Only then can a king or rival character make the racer a rival.
EventMatchupResult::eRacerType GetMatchupResults::GetRacerType(GRacerInfo *racer) {
    if (GRaceStatus::Exists()) {
        GRaceStatus &status = GRaceStatus::Get();
        IPlayer *first = IPlayer::First(PLAYER_LOCAL);
        IPlayer *last = IPlayer::Last(PLAYER_LOCAL);
        ISimable *p1 = first ? first->GetSimable() : nullptr;
        ISimable *p2 = last ? last->GetSimable() : nullptr;
        if (p1 && status.GetRacerInfo(p1) == racer)
            return EventMatchupResult::eType_Player1;
        if (p2 && p2 != p1 && status.GetRacerInfo(p2) == racer)
            return EventMatchupResult::eType_Player2;
    }
    if (GCharacter *character = racer->GetGameCharacter()) {
        // The attribute may be absent; it then counts as type 0.
        const void *p = character->GetAttributePointer(kOpponentType, 0);
        const int type = p ? *static_cast<const int *>(p) : 0;
        if (type == GRace::kOpponentType_King || type == GRace::kOpponentType_Rival)
            return EventMatchupResult::eType_Rival;
    }
    return EventMatchupResult::eType_Normal;
}

// Lists the racers by asking for each ranking in turn, so the rows come out in finishing order
// without a sort. Only the drag types are reordered at the end.
void GetMatchupResults::Execute() {
    int count = GRaceStatus::Exists() ? GRaceStatus::Get().GetNumRacers() : 0;
    // The DAL's count replaces the one from the race status, which stays only if the query sets
    // nothing.
    gTheDALManager.GetInt(INT_NUM_RACERS, count, -1, -1, -1);
    SetupTableTitle();
    const int type = RunningRaceType();
    const int groups = type == GRace::kRaceType_Circuit_Class ? 2 : 1;
    ClearRows();
    for (int g = 0; g < groups; ++g)
        for (int k = 0; k < count; ++k) {
            // k starts at 0 and GetRacerInfo subtracts 1, so k + 2 asks for ranking k + 1. With
            // four racers, k from 0 to 3 finds rankings 1 to 4. In a class race each group lacks
            // some rankings, and those are skipped.
            GRacerInfo *racer = GetRacerInfo(k + 2, g);
            if (!racer)
                continue;
            auto *row = new EventMatchupResult();
            constexpr int kLimit = 32;
            Pattern(row->macPlace, kLimit, kPlacePattern, racer->GetRanking());
            Copy(row->macName, kLimit, racer->GetName());
            GetStat(row->macStat, kLimit, racer);
            row->meRacerType = GetRacerType(racer);
            GIOpponent *opponent = racer->GetOpponent();
            // A racer without an opponent entry gets 0 and so sorts ahead of higher grid numbers.
            row->mnID = opponent ? static_cast<uint32_t>(opponent->GetGridNumber()) : 0;
            mDataVector.push_back(row);
        }
    // Types 16 to 21 are listed by grid number. Rows with the same number keep their ranking
    // order, because the sort is stable.
    if (In(type, 16, 21))
        std::stable_sort(mDataVector.begin(), mDataVector.end(), SortByGridNumber);
}

void GetEventMatchupType::Execute() {
    // A type outside the ranges below, or no running race, leaves meType as it was.
    const int type = RunningRace() ? RunningRaceType() : -1;
    if (In(type, 16, 21))
        meType = kDragRaces;
    else if (type == GRace::kRaceType_Circuit_Class)
        meType = kClassCircuit;
    else if (In(type, 0, 7) || In(type, 9, 14) || In(type, 23, 31))
        meType = kSingleTable;
}

// ---- Post-race flow

void GetPostRaceInfo::Execute() {
    // The order of the tests is the priority: the demo setting wins over a practice race, and
    // practice over an online event. Whatever is left takes the normal flow.
    if (SkipFEDemo != 0)
        meFlowType = FEPostRaceStateManager::DemoFlow;
    else if (EventInt(INT_EVENT_IS_PRACTICE_RACE) == 1)
        meFlowType = FEPostRaceStateManager::PracticeFlow;
    else if (EventInt(INT_EVENT_IS_ONLINE) == 1)
        meFlowType = FEPostRaceStateManager::OnlineFlow;
    else
        meFlowType = FEPostRaceStateManager::NormalFlow;
}
