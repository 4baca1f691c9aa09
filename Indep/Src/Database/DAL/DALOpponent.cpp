/*
 * Answers questions about one opponent in the current event, looked up by id through the opponent
 * manager. Results come from the event's per-round records and its points record, while the cash
 * reward combines the race's cash value, the opponent's final position and the hub's track type.
 * The accessors first check that the identifier is theirs and that the opponent exists, so the
 * code after that check can use the opponent pointer directly.
 */
#include "Database/DAL/DALOpponent.hpp"

#include <cstdio>

#include "AttribSys/AttribHash.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Gameplay/GEvent.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Misc/Startup.hpp"

namespace {

constexpr uint32_t kTrackType = Attrib::StringToKeyConst("TrackType");
// Pins the hash to the expected key, so a change to the name or to the hash function fails at
// build time instead of making the lookup miss.
static_assert(kTrackType == 0x53C36D25u);
constexpr uint32_t kDidNotFinishText = 0xDBD14921u;

// The event's record of an opponent in a round; null when there is none or
// the race was started straight from the switches.
GEvent::HeatStats *RoundStat(GIOpponent *o, int round) {
    if (SkipFE || !GEvent::Exists() || round < 0 || round >= DAL_OPPONENT_ROUND_MAX)
        return nullptr;
    return GEvent::Get()->GetStat(o, round);
}

GEvent::Points *PointsOf(GIOpponent *o) {
    return GEvent::Exists() ? GEvent::Get()->GetPoints(o) : nullptr;
}

// Cuts text that is too long and always terminates it, provided size is at least 1. Null text
// gives an empty string.
void Copy(char *buffer, int size, const char *text) {
    std::snprintf(buffer, static_cast<size_t>(size), "%s", text ? text : "");
}

} // namespace

GIOpponent *DALOpponent::GetOpponent(int id) {
    GOpponentManager *manager = GOpponentManager::sOpponentManager;
    return manager ? manager->Find(static_cast<unsigned int>(id)) : nullptr;
}

bool DALOpponent::IsInterfaceValid(int, int opponent, int, int) {
    return GetOpponent(opponent) != nullptr;
}

bool DALOpponent::GetFloat(int id, float &out, int opponent, int round, int) {
    if (id != DAL_OPPONENT_ROUND_SCORE || !IsInterfaceValid(id, opponent, -1, -1))
        return false;
    const GEvent::HeatStats *s = RoundStat(GetOpponent(opponent), round);
    if (!s)
        return false;
    out = s->mResult;
    return true;
}

// Shares out the race's cash by final position. The output is cleared first, so a failure leaves
// 0. A position outside the first three succeeds with a reward of 0.
bool DALOpponent::CashReward(int opponent, int &out) {
    out = 0;
    const GEvent *event = GEvent::Get();
    const GRaceParameters *race = event && GRaceDatabase::mObj
                                      ? GRaceDatabase::mObj->GetRaceFromEventKey(event->GetEventKey())
                                      : nullptr;
    if (!race)
        return false;
    const int cash = static_cast<int>(race->GetCashValue());
    int position = 0;
    // Asks through the manager, which leads back to the final-round ranking in GetInt. If that has
    // no answer, position stays 0 and no prize matches.
    gTheDALManager.GetInt(DAL_OPPONENT_POSITION, position, opponent, -1, -1);
    const GHub *hub = GTorquewayGame::CurrentHub();
    if (!hub)
        return false;
    const auto *type = static_cast<const int32_t *>(hub->GetGameplayObj().GetAttributePointer(kTrackType, 0));
    // A missing attribute counts as type 0, which has no split and fails.
    switch (type ? *type : 0) {
    case 2:
        // With cash of 1000 the first three get 500, 300 and 200.
        out = position == 1 ? cash / 2 : position == 2 ? cash * 30 / 100 : position == 3 ? cash / 5 : 0;
        return true;
    case 1:
        // With cash of 1000 the split is 600, 300 and 100. Multiplying before dividing matters in
        // whole numbers, since 60 / 100 alone would be 0.
        out = position == 1   ? cash * 60 / 100
              : position == 2 ? cash * 30 / 100
              : position == 3 ? cash / 10
                              : 0;
        return true;
    default:
        return false;
    }
}

bool DALOpponent::GetInt(int id, int &out, int opponent, int i2, int) {
    if (id < DAL_OPPONENT_POSITION || id > DAL_OPPONENT_IS_KING || !IsInterfaceValid(id, opponent, -1, -1))
        return false;
    GIOpponent *o = GetOpponent(opponent);
    switch (id) {
    case DAL_OPPONENT_POSITION: {
        // Goes to the event directly and not through RoundStat, so the position is still available
        // when SkipFE is set.
        const GEvent::HeatStats *s =
            GEvent::Exists() ? GEvent::Get()->GetStat(o, DAL_OPPONENT_ROUND_FINAL) : nullptr;
        if (!s)
            return false;
        out = s->mRanking;
        return true;
    }
    case DAL_OPPONENT_TOTAL_POINTS:
    case DAL_OPPONENT_RANKING_POINTS:
    case DAL_OPPONENT_DAMAGE_POINTS:
    case DAL_OPPONENT_TIME_POINTS: {
        const GEvent::Points *p = PointsOf(o);
        if (!p)
            return false;
        // The total adds all three parts: 10 ranking, 5 damage and 2 bonus points give 17.
        // DAL_OPPONENT_TIME_POINTS reads mEventBonus.
        out = id == DAL_OPPONENT_TOTAL_POINTS     ? p->mRankingPoints + p->mDamagePoints + p->mEventBonus
              : id == DAL_OPPONENT_RANKING_POINTS ? p->mRankingPoints
              : id == DAL_OPPONENT_DAMAGE_POINTS  ? p->mDamagePoints
                                                  : p->mEventBonus;
        return true;
    }
    case DAL_OPPONENT_FINISH_REASON: {
        const GEvent::HeatStats *s = RoundStat(o, i2);
        // Here i2 is the round. The output becomes 0 when that round has no record, and the call
        // then returns false.
        out = s ? s->mReason : 0;
        return s != nullptr;
    }
    case DAL_OPPONENT_CASH_REWARD:
        return CashReward(opponent, out);
    case DAL_OPPONENT_IS_KING:
        if (!GOpponentManager::IsKingPresent()) {
            out = 0;
            return true;
        }
        out = o->QueryInterface<GILocalArtificalOpponent>() ? 1 : 0;
        return out == 1;
    default:
        return false;
    }
}

bool DALOpponent::GetString(int id, char *buffer, int bufferSize, int opponent, int round, int) {
    if ((id != DAL_OPPONENT_NAME && id != DAL_OPPONENT_FINISH_REASON_STRING) || !buffer || bufferSize <= 0 ||
        !IsInterfaceValid(id, opponent, -1, -1))
        return false;
    GIOpponent *o = GetOpponent(opponent);
    if (id == DAL_OPPONENT_NAME) {
        Copy(buffer, bufferSize, o->GetOpponentName());
        return true;
    }
    const GEvent::HeatStats *s = RoundStat(o, round);
    switch (s ? s->mReason : 0) {
    // These five reasons share one text, so the caller cannot tell them apart from the string;
    // DAL_OPPONENT_FINISH_REASON gives the exact one.
    case GRacerInfo::kReason_DidNotFinish:
    case GRacerInfo::kReason_Totalled:
    case GRacerInfo::kReason_EngineBlown:
    case GRacerInfo::kReason_Disconnected:
    case GRacerInfo::kReason_FalseStart:
        Copy(buffer, bufferSize, Localize::GetLocalizedString(kDidNotFinishText));
        return true;
    default:
        Copy(buffer, bufferSize, "ERROR");
        return false;
    }
}
