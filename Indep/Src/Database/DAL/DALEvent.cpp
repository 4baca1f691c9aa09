/*
 * Answers the data layer's questions about race events, drawing on the race database, the running
 * race, the current hub and the saved statistics. A getter returns false when it has no answer,
 * and out may then be untouched, so callers preset it. GetInt also calls itself for combined
 * answers and reaches other interfaces through Ask. What i1 means depends on the id: an event
 * hash, a race key, a position in the hub, a racer or an event type. The score command at the end
 * builds on these same answers.
 */
#include "Database/DAL/DALEvent.hpp"

#include <cstdio>
#include <cstring>

#include "AttribSys/AttribHash.hpp"
#include "Database/DAL/DALLangHash.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Gameplay/Adapters/GIMessageAdapter.hpp"
#include "Gameplay/GEvent.hpp"
#include "Gameplay/GHubRecord.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Gameplay/GRaceStatistics.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Generated/AttribSys/gameplay.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bPtr32.hpp"
#include "Nokra/bString.hpp"
#include "Nokra/bStringHash.hpp"

namespace {
#include "Database/DAL/DALEventTables.inc"

// Values of other interfaces this one asks.
enum {
    kHubEventHash = 14007,
    kHubIsCustom = 14021,
    kHubIsFreestyle = 14023,
    kRaceDayRanked = 17014,
    kRacerIsFinished = 1062,
};

// Success is not reported: if the manager writes nothing, the fallback comes back. With the
// default of 0, an unanswered yes-or-no question reads as no.
int Ask(int id, int fallback = 0, int i1 = -1) {
    int value = fallback;
    gTheDALManager.GetInt(id, value, i1, -1, -1);
    return value;
}

const GRaceParameters *RaceFromHash(int hash) {
    return GRaceDatabase::mObj ? GRaceDatabase::mObj->GetRaceFromHash(static_cast<uint32_t>(hash)) : nullptr;
}

// A text into a caller's buffer, cut to its size and terminated.
void CopyText(char *buffer, int size, const char *text) {
    std::snprintf(buffer, static_cast<size_t>(size), "%s", text ? text : "");
}

bool IsDriftType(int type) {
    return type >= GRace::kRaceType_Drift_Min && type < GRace::kRaceType_Drift_Max;
}

// A running race decides the context, then the race set for startup, and without a database it
// counts as a quick race.
GRace::Context CurrentContext() {
    if (GRaceStatus::Exists() && GRaceStatus::Get().GetRaceParameters())
        return GRaceStatus::Get().GetRaceContext();
    return GRaceDatabase::mObj ? GRaceDatabase::mObj->GetStartupRaceContext() : GRace::kRaceContext_QuickRace;
}
} // namespace

// ---- Conversions

int DALEvent::ConvertRaceTypeToDALEventType(int raceType) {
    for (const TypeRangeRow &row : kTypeRanges)
        if (raceType >= row.mRaceFirst && raceType <= row.mRaceLast)
            return row.mEventFirst + (raceType - row.mRaceFirst);
    return DAL_EVENT_TYPE_NONE;
}

int DALEvent::ConvertRaceTypeToDALEventType(const GRaceParameters *race) {
    return race ? ConvertRaceTypeToDALEventType(static_cast<int>(race->GetRaceType())) : DAL_EVENT_TYPE_NONE;
}

// Reverses the mapping above with the same table. The row's last event type is worked out from its
// length: for race types 10 to 14 and events from 30 that is 34, and 32 leads back to 12. Event
// ranges must not overlap, as the first matching row wins.
int DALEvent::ConvertDALEventTypeToGRaceType(int eventType) {
    for (const TypeRangeRow &row : kTypeRanges) {
        const int last = row.mEventFirst + (row.mRaceLast - row.mRaceFirst);
        if (eventType >= row.mEventFirst && eventType <= last)
            return row.mRaceFirst + (eventType - row.mEventFirst);
    }
    return GRace::kRaceType_None;
}

int DALEvent::ConvertRaceVariantToDALEventVariant(const GRaceParameters *race) {
    if (!race)
        return DAL_EVENT_VARIANT_NONE;
    // The invalid variant has an answer of its own and is sorted out first. Variants 1 to 10 pass
    // through with their number unchanged, so both enumerations must keep the same values there.
    const int variant = GRaceParameters::GetRaceVariant(race->GetRaceType());
    if (variant == GRace::kRaceVariant_Invalid)
        return DAL_EVENT_VARIANT_INVALID;
    return variant >= 1 && variant <= 10 ? variant : DAL_EVENT_VARIANT_NONE;
}

int DALEvent::ConvertRaceModeToDALEventMode(int raceMode) {
    switch (raceMode) {
    case GRace::kRaceMode_Grip:
        return DAL_EVENT_MODE_GRIP;
    case GRace::kRaceMode_HighSpeedChallenge:
        return DAL_EVENT_MODE_SPEED;
    case GRace::kRaceMode_Drag:
        return DAL_EVENT_MODE_DRAG;
    case GRace::kRaceMode_Drift:
        return DAL_EVENT_MODE_DRIFT;
    default:
        return DAL_EVENT_MODE_NONE;
    }
}

int DALEvent::ConvertRaceModeToDALEventMode(const GRaceParameters *race) {
    return race ? ConvertRaceModeToDALEventMode(GRaceParameters::GetRaceMode(race->GetRaceType()))
                : DAL_EVENT_MODE_NONE;
}

// ---- Races

const GRaceParameters *DALEvent::GetRunningRace() {
    return GRaceStatus::Exists() ? GRaceStatus::Get().GetRaceParameters() : nullptr;
}

// Despite its name, index is an event hash, not a position. The value -1 asks for the current
// race: the running one if there is one, else the startup race. Null therefore means an unknown
// hash or no race at all.
const GRaceParameters *DALEvent::GetRaceParameters(int index) {
    if (index != -1)
        return RaceFromHash(index);
    if (const GRaceParameters *running = GetRunningRace())
        return running;
    return GRaceDatabase::mObj ? GRaceDatabase::mObj->GetStartupRace() : nullptr;
}

// The getters test this first, which is why later code in them uses GRaceDatabase::mObj without a
// test of its own.
bool DALEvent::IsInterfaceValid(int, int, int, int) {
    return GRaceDatabase::mObj != nullptr;
}

// ---- Floats

bool DALEvent::GetFloat(int id, float &out, int i1, int, int) {
    if (!IsInterfaceValid(id, i1, -1, -1))
        return false;
    // Written before the race is looked up, so cash reads 0 even when the call fails.
    if (id == FLT_EVENT_CASH)
        out = 0.0f;
    // Unknown ids are refused here, which lets the default case below stand for the time limit. A
    // new id has to be added to this test and to the switch.
    if (id != FLT_LENGTH_LOCALIZED && id != FLT_LENGTH_METERS && id != FLT_EVENT_CASH &&
        id != FLT_EVENT_TIME_LIMIT)
        return false;
    const GRaceParameters *race = GetRaceParameters(i1);
    if (!race)
        return false;
    switch (id) {
    case FLT_LENGTH_LOCALIZED:
        out = race->GetRaceLengthMeters();
        // Lengths are kept in metres; for players without metric units 1000 m becomes 3280.8 feet.
        if (!DALLangHash::IsMetric())
            out = out * 3.2808f;
        return true;
    case FLT_LENGTH_METERS:
        out = race->GetRaceLengthMeters();
        return true;
    case FLT_EVENT_CASH:
        out = race->GetCashValue();
        return true;
    default:
        out = race->GetTimeLimit();
        return true;
    }
}

bool DALEvent::SetFloat(int, float, int, int, int) {
    return false;
}
bool DALEvent::IncrementInt(int, int, int, int, int) {
    return false;
}
bool DALEvent::DecrementInt(int, int, int, int, int) {
    return false;
}
bool DALEvent::SetString(int, const char *, int, int, int, int) {
    return false;
}

// ---- Integers

bool DALEvent::GetLaps(int &out, int hubIndex) {
    // hubIndex is the event's position in the current hub. A custom hub reads the laps from its
    // stored record, while another hub asks for the event's hash and takes the figure from the
    // race itself.
    GHub *hub = GTorquewayGame::CurrentHub();
    if (!hub)
        return false;
    if (hub->IsCustomHub()) {
        Gameplay::GHubRecord record = hub->GetCustomizationData();
        // The stored count may exceed the eight slots the record has.
        const uint32_t count = record.GetEventCount() < 8u ? record.GetEventCount() : 8u;
        // The negative test comes first, because a negative index cast to unsigned would be a huge
        // number. With a stored count of 12, positions 0 to 7 are accepted.
        if (hubIndex < 0 || static_cast<uint32_t>(hubIndex) >= count)
            return false;
        out = static_cast<int>(record.GetCustomRaceDayEvent(hubIndex).Laps);
        return true;
    }
    const int hash = Ask(kHubEventHash, 0, hubIndex);
    const GRaceParameters *race = RaceFromHash(hash);
    if (!race)
        return false;
    // Drift and drag are run in heats, so their number of heats is given in place of laps.
    switch (ConvertRaceModeToDALEventMode(race)) {
    case DAL_EVENT_MODE_DRIFT:
    case DAL_EVENT_MODE_DRAG:
        out = race->GetNumHeats();
        return true;
    case DAL_EVENT_MODE_GRIP:
    case DAL_EVENT_MODE_SPEED:
        out = race->GetNumLaps();
        return true;
    default:
        out = 0;
        return false;
    }
}

// Works in two passes. The first switch finds the race for the ids that cannot do without one and
// refuses them if there is none; the second computes the answer.
bool DALEvent::GetInt(int id, int &out, int i1, int, int) {
    if (!IsInterfaceValid(id, i1, -1, -1))
        return false;
    const GRaceParameters *race = nullptr;
    const GRaceParameters *running = GetRunningRace();
    // Free roam means that there is neither a running race nor a startup race.
    const bool freeRoam = GetRaceParameters(-1) == nullptr;
    switch (id) {
    // Cases in the second switch that use race without a test must be listed here, or they would
    // read through a null pointer.
    case INT_NUM_LAPS:
    case INT_NUM_HEATS:
    case INT_EVENT_TYPE:
    case INT_EVENT_VARIANT:
    case INT_EVENT_IS_TIME_LIMITED:
    case INT_EVENT_IS_LOOPING:
    case INT_EVENT_HASH:
    case INT_EVENT_REP_REWARD:
    case INT_IS_COPS_IN_EVENT:
    case INT_EVENT_UNLOCKABLE_REWARDS_COUNT:
    case INT_TRACKINFO_ICON:
    case INT_EVENT_MODE:
    case INT_EVENT_MODE_ICON:
        race = GetRaceParameters(i1);
        if (!race)
            return false;
        break;
    default:
        break;
    }
    switch (id) {
    case INT_NUM_LAPS:
        out = race->GetNumLaps();
        return true;
    case INT_NUM_HEATS:
        out = race->GetNumHeats();
        return true;
    case INT_NUM_SPLITS:
        if (!running)
            return false;
        // Drift types have a single split, other races 4.
        out = IsDriftType(running->GetRaceType()) ? 1 : 4;
        return true;
    case INT_NUM_RACERS:
        if (!running)
            return false;
        out = GRaceStatus::Get().GetNumRacers();
        return true;
    case INT_NUM_RACERS_IN_SAME_CLASS: {
        // i1 picks the racer to compare with, and that racer is counted too: in a field of groups
        // 1, 1 and 2, racer 0 gets 2. Without a race or such a racer the answer is 0 and still a
        // success.
        out = 0;
        if (!running)
            return true;
        GRaceStatus &status = GRaceStatus::Get();
        const GRacerInfo *mine = status.GetRacerInfo(i1);
        if (!mine)
            return true;
        for (int n = 0; n < status.GetNumRacers(); ++n)
            if (const GRacerInfo *other = status.GetRacerInfo(n);
                other && other->mStats.mLocal.mRacerGroup == mine->mStats.mLocal.mRacerGroup)
                ++out;
        return true;
    }
    case INT_NUM_RACERS_FINISHED: {
        // Stays 0 if the count of racers is refused, and then the answer is 0 finished.
        int racers = 0;
        GetInt(INT_NUM_RACERS, racers, -1, -1, -1);
        out = 0;
        // The other interface is asked for racers from 2 on, so a field of three is asked for as
        // 2, 3 and 4.
        for (int n = 0; n < racers; ++n)
            if (Ask(kRacerIsFinished, 0, n + 2) != 0)
                ++out;
        return true;
    }
    case INT_EVENT_CURRENT_HEAT:
        if (!GEvent::Exists() || SkipFE == 1)
            return false;
        out = GEvent::Get()->GetCurrentHeat();
        return true;
    case INT_EVENT_TYPE:
        out = ConvertRaceTypeToDALEventType(race);
        return true;
    case INT_EVENT_VARIANT:
        out = ConvertRaceVariantToDALEventVariant(race);
        return true;
    case INT_EVENT_IS_CAREER:
        out = CurrentContext() == GRace::kRaceContext_Career ? 1 : 0;
        return true;
    case INT_EVENT_IS_QUICKRACE: {
        const GRace::Context context = CurrentContext();
        // An online race counts as a quick race here as well.
        out = context == GRace::kRaceContext_QuickRace || context == GRace::kRaceContext_Online ? 1 : 0;
        return true;
    }
    case INT_EVENT_IS_QUICKRACE_LOCKED:
        // i1 names the race to test and 0 names none. The answer is the reverse of the unlock
        // check: 1 means locked.
        if (i1 == 0)
            return false;
        out = GUnlockRace::IsUnlocked(static_cast<uint32_t>(i1), GRace::kRaceContext_QuickRace) ? 0 : 1;
        return true;
    case INT_EVENT_IS_CHALLENGE: {
        // Looks at the current race and ignores i1.
        const GRaceParameters *current = GetRaceParameters(-1);
        out = current && current->GetIsChallengeSeriesRace() ? 1 : 0;
        return true;
    }
    case INT_EVENT_IS_TIME_LIMITED:
        out = race->GetTimeLimit() > 0.0f ? 1 : 0;
        return true;
    case INT_EVENT_IS_LOOPING:
        out = race->GetIsLoopingRace() ? 1 : 0;
        return true;
    case INT_EVENT_IS_LOADED_TRACK:
    case INT_EVENT_IS_PURSUIT:
    case INT_WAS_FULL_SHADOW_RECORDED:
        return false;
    case INT_EVENT_HASH:
        out = static_cast<int>(race->GetEventHash());
        return true;
    case INT_EVENT_HASH_FROM_KEY:
    case INT_EVENT_LOCALIZATION_TAG_FROM_KEY: {
        // i1 is a race key here, not an event hash, so GetRaceParameters would not find it.
        const GRaceParameters *keyed = GRaceDatabase::mObj->GetRaceFromKey(static_cast<uint32_t>(i1));
        if (!keyed)
            return false;
        out = id == INT_EVENT_HASH_FROM_KEY ? static_cast<int>(keyed->GetEventHash())
                                            : keyed->GetLocalizationTag();
        return true;
    }
    case INT_EVENT_IS_RANKED:
        // An event counts as unranked only in a custom hub whose race day is not marked as ranked;
        // elsewhere the answer is 1.
        out = Ask(kHubIsCustom) == 1 && Ask(kRaceDayRanked) != 1 ? 0 : 1;
        return true;
    case INT_EVENT_REP_REWARD:
    case INT_EVENT_UNLOCKABLE_REWARDS_COUNT:
        out = 0;
        return true;
    case INT_EVENT_IS_DDAY:
        out = running && running->GetIsDDayRace() ? 1 : 0;
        return true;
    case INT_EVENT_IS_REWARD_CARD_RACE: {
        // Any i1 of 1 or more is accepted without a lookup. Otherwise the current race decides,
        // and a 0 in out comes with a false return.
        if (i1 >= 1) {
            out = 1;
            return true;
        }
        const GRaceParameters *current = GetRaceParameters(-1);
        out = current && current->GetEventHash() ? 1 : 0;
        return out == 1;
    }
    case INT_EVENT_IS_CAR_CLASS_SELECT_RACE: {
        const GRaceParameters *current = GetRaceParameters(-1);
        // This id either answers 1 or fails; it does not write a 0.
        if (!current || current->GetEventHash() != kCarClassSelectRace)
            return false;
        out = 1;
        return true;
    }
    case INT_EVENT_IS_NEWLY_COMPLETED:
        if (!GRaceStatistics::Exists())
            return false;
        out = GRaceStatistics::Get()->CheckRaceScoreFlags(static_cast<uint32_t>(i1), 32) ? 1 : 0;
        return true;
    case INT_EVENT_LOCALIZATION_TAG: {
        // Looked up by hash directly, so -1 does not stand for the current race as it does in
        // GetRaceParameters.
        const GRaceParameters *hashed = RaceFromHash(i1);
        if (!hashed)
            return false;
        out = hashed->GetLocalizationTag();
        return true;
    }
    case INT_EVENT_HAS_CASH: {
        int online = 0;
        GetInt(INT_EVENT_IS_ONLINE, online, -1, -1, -1);
        // One yes is enough to rule out cash: online, a custom hub, a freestyle hub or split
        // screen.
        out = online == 1 || Ask(kHubIsCustom) == 1 || Ask(kHubIsFreestyle) == 1 ||
                      Ask(INT_IS_SPLIT_SCREEN) == 1
                  ? 0
                  : 1;
        return true;
    }
    case INT_EVENT_HAS_DAMAGE: {
        // All three start at 0 because a refused question leaves its variable as it was, as the
        // practice one does with neither a hub nor a race.
        int online = 0, dday = 0, practice = 0;
        GetInt(INT_EVENT_IS_ONLINE, online, -1, -1, -1);
        GetInt(INT_EVENT_IS_DDAY, dday, -1, -1, -1);
        GetInt(INT_EVENT_IS_PRACTICE_RACE, practice, -1, -1, -1);
        out =
            online == 1 || dday == 1 || Ask(INT_IS_SPLIT_SCREEN) == 1 || practice == 1 || SkipFE == 1 ? 0 : 1;
        return true;
    }
    case INT_EVENT_IS_SPLITSCREEN:
        // Derived from the number of players, with 1 assumed when nobody answers; the value that
        // SetInt keeps in m_IsSplitScreen is not read here.
        out = Ask(INT_NUM_PLAYERS, 1) >= 2 ? 1 : 0;
        return true;
    case INT_EVENT_IS_ONLINE:
        out = GIMessageAdapter::IsOnlineIntended() ? 1 : 0;
        return true;
    case INT_EVENT_IS_MULTIPLAYER: {
        int split = 0, online = 0;
        GetInt(INT_EVENT_IS_SPLITSCREEN, split, -1, -1, -1);
        GetInt(INT_EVENT_IS_ONLINE, online, -1, -1, -1);
        out = split || online ? 1 : 0;
        return true;
    }
    case INT_EVENT_ALLOWS_VEHICLE_COLLISIONS:
        out = 1;
        return true;
    case INT_EVENT_ICON:
        out = static_cast<int>(kEventIcon);
        return false;
    case INT_EVENT_ALLOWS_NOS:
        // In free roam no race is needed. Otherwise i1 must lead to a race, or the question is
        // refused.
        if (!freeRoam && !GetRaceParameters(i1))
            return false;
        out = 1;
        return true;
    case INT_EVENT_ALLOWS_SPEED_BREAKER: {
        int multiplayer = 0;
        GetInt(INT_EVENT_IS_MULTIPLAYER, multiplayer, -1, -1, -1);
        // Multiplayer is settled before the race is looked up, so there the answer is 0 even for
        // an unknown race.
        if (multiplayer) {
            out = 0;
            return true;
        }
        if (!freeRoam && !GetRaceParameters(i1))
            return false;
        out = 1;
        return true;
    }
    case INT_EVENT_ALLOWS_RESET:
        out = freeRoam || GetRaceParameters(i1) ? 1 : 0;
        return true;
    case INT_IS_COPS_IN_EVENT:
        out = race->GetScriptedCopsInRace() || race->GetCopsEnabled() ? 1 : 0;
        return true;
    case INT_IS_FREE_ROAM:
        out = freeRoam ? 1 : 0;
        return true;
    case INT_EVENT_NAME_HASH:
    case INT_EVENT_NAME_HASH_MC:
    case INT_EVENT_NAME_HASH_SHORT: {
        const GRaceParameters *hashed = RaceFromHash(i1);
        if (!hashed)
            return false;
        // The tag is padded to three digits: tag 7 gives RACE_NAME_007, RACE_NAME_007_LC or
        // RACE_NAME_007_SHORT, and the hash of that name is returned.
        const char *format = id == INT_EVENT_NAME_HASH      ? "RACE_NAME_%03d"
                             : id == INT_EVENT_NAME_HASH_MC ? "RACE_NAME_%03d_LC"
                                                            : "RACE_NAME_%03d_SHORT";
        out = static_cast<int>(FE::String::HashString(format, hashed->GetLocalizationTag()));
        return true;
    }
    case INT_EVENT_IS_PRACTICE_RACE: {
        const GRaceParameters *practiced = GetRaceParameters(i1);
        // The current hub's practice mode takes precedence; i1 matters only when there is no hub.
        if (GHub *hub = GTorquewayGame::CurrentHub()) {
            out = hub->GetPracticeMode() ? 1 : 0;
            return true;
        }
        if (!practiced)
            return false;
        out = practiced->GetIsPracticeMode() ? 1 : 0;
        return true;
    }
    case INT_TRACKINFO_ICON:
        out = static_cast<int>(FE::String::HashString("PREVIEW_%u", race->GetTrackLayout()));
        return true;
    case INT_TRACK_ICON: {
        // Drawn anew on each call, so a caller that needs a steady picture must keep the first
        // answer. A pick outside 0 to 9 falls back to kPreviewFallback.
        const int pick = bRandom(10);
        const char *name = pick >= 0 && pick < 10 ? kPreviewNames[pick] : kPreviewFallback;
        out = static_cast<int>(FE::String::HashString("%s", name));
        return true;
    }
    case INT_TRACKINFO_LAPS:
        return GetLaps(out, i1);
    case INT_TRACKINFO_SCORE: {
        GHub *hub = GTorquewayGame::CurrentHub();
        if (!hub)
            return false;
        // i1 is a position in the hub; it is turned into an event hash first, as the hub keeps its
        // scores by hash.
        out = hub->GetEventScore(static_cast<uint32_t>(Ask(kHubEventHash, 0, i1)));
        return true;
    }
    case INT_TRACKINFO_RECORD:
    case INT_TRACKINFO_PLAYER_RECORD:
        if (!GRaceStatistics::Exists())
            return false;
        // Both record ids give the same best score, and i1 is the event hash itself, not a
        // position in the hub.
        out = static_cast<int>(GRaceStatistics::Get()->GetBestScore(static_cast<uint32_t>(i1)));
        return true;
    case INT_EVENT_MODE:
        out = ConvertRaceModeToDALEventMode(race);
        return true;
    case INT_EVENT_MODE_ICON: {
        const int mode = ConvertRaceModeToDALEventMode(race);
        // A race without a mode has no icon and is refused before kModeIcons is indexed.
        if (mode == DAL_EVENT_MODE_NONE)
            return false;
        out = static_cast<int>(kModeIcons[mode]);
        return true;
    }
    case INT_EVENT_MODE_FROM_EVENT_TYPE: {
        const int type = ConvertDALEventTypeToGRaceType(i1);
        const int mode =
            type == GRace::kRaceType_None
                ? DAL_EVENT_MODE_NONE
                : ConvertRaceModeToDALEventMode(GRaceParameters::GetRaceMode(static_cast<GRace::Type>(type)));
        // Written in both cases, so a caller finds DAL_EVENT_MODE_NONE in out when the call
        // returns false.
        out = mode;
        return mode != DAL_EVENT_MODE_NONE;
    }
    case INT_EVENT_TYPE_NAME_LANG_HASH:
        // Family bounds are inclusive and the first matching row wins.
        for (const FamilyRow &row : kTypeFamilies) {
            if (i1 >= row.mFirst && i1 <= row.mLast) {
                out = static_cast<int>(row.mName);
                return true;
            }
        }
        out = 0;
        return false;
    default:
        return false;
    }
}

bool DALEvent::SetInt(int id, int value, int i1, int, int) {
    if (!IsInterfaceValid(id, i1, -1, -1))
        return false;
    switch (id) {
    case INT_EVENT_IS_NEWLY_COMPLETED:
        // The mark can be cleared but not set from here: a value other than 0 is refused.
        if (value != 0 || !GRaceStatistics::Exists())
            return false;
        GRaceStatistics::Get()->ClearNewlyCompleted(static_cast<uint32_t>(i1));
        return true;
    case INT_EVENT_IS_SPLITSCREEN:
        // Anything from 1 up is stored as 1, then passed on to the manager so that
        // INT_IS_SPLIT_SCREEN agrees with it.
        m_IsSplitScreen = value < 1 ? 0 : 1;
        gTheDALManager.SetInt(INT_IS_SPLIT_SCREEN, m_IsSplitScreen, -1, -1, -1);
        return true;
    default:
        return false;
    }
}

// ---- Texts

bool DALEvent::GetMinimapPrefix(char *buffer, int bufferSize) {
    // Builds the texture prefix from the name of the current race's track layout. Relies on
    // GetString having checked the buffer and its size.
    int hash = 0;
    if (!GetInt(INT_EVENT_HASH, hash, -1, -1, -1))
        return false;
    const GRaceParameters *race = RaceFromHash(hash);
    if (!race)
        return false;
    const Attrib::Gen::gameplay layout(race->GetTrackLayout());
    const auto *fields = static_cast<const Attrib::Gen::gameplay::_LayoutStruct *>(layout.GetLayoutPointer());
    const char *name = layout.GetConstCollection() && fields ? fields->CollectionName.get() : nullptr;
    if (!name)
        return false;
    // Only the part after the last slash is used, in capitals: a layout named tracks/loop_a gives
    // MM_LAYOUT_LOOP_A. A name that ends in a slash leaves nothing to use and is refused.
    const char *slash = std::strrchr(name, '/');
    const char *part = slash ? slash + 1 : name;
    if (!*part)
        return false;
    std::snprintf(buffer, static_cast<size_t>(bufferSize), "MM_LAYOUT_%s", part);
    bToUpper(buffer);
    return true;
}

bool DALEvent::GetString(int id, char *buffer, int bufferSize, int i1, int, int) {
    // A null buffer or a size below 1 is refused here for all ids, since the cases write a
    // terminator and cast the size to an unsigned type.
    if (!IsInterfaceValid(id, i1, -1, -1) || !buffer || bufferSize <= 0)
        return false;
    switch (id) {
    case STR_EVENT_ID: {
        const GRaceParameters *race = GetRaceParameters(i1);
        if (!race)
            return false;
        CopyText(buffer, bufferSize, race->GetEventID());
        return true;
    }
    case STR_EVENT_ALL_UNLOCKABLE_REWARD: {
        int career = 0;
        if (!GetInt(INT_EVENT_IS_CAREER, career, -1, -1, -1) || !GetRaceParameters(i1))
            return false;
        // Succeeds with an empty text once the race is known, so callers must not take success to
        // mean there is something to show.
        buffer[0] = '\0';
        return true;
    }
    case STR_EVENT_NAME: {
        const GRaceParameters *race = RaceFromHash(i1);
        if (!race)
            return false;
        Localize::GetLocalizedString(buffer, static_cast<unsigned int>(bufferSize),
                                     FE::String::HashString("RACE_NAME_%03d", race->GetLocalizationTag()));
        return true;
    }
    case STR_MINIMAP_TEXTURE_PREFIX:
        return GetMinimapPrefix(buffer, bufferSize);
    case STR_TRACKINFO_ROUTE: {
        const GRaceParameters *race = RaceFromHash(i1);
        // An unknown race and a layout without a tag both end as -1, which clears the buffer and
        // fails. A tag of 12 looks up TRACK_CONFIG_012.
        const int tag = race ? GRaceDatabase::mObj->GetLocTagForTrackLayout(race->GetTrackLayout()) : -1;
        if (static_cast<uint32_t>(tag) == 0xFFFFFFFFu) {
            buffer[0] = '\0';
            return false;
        }
        Localize::GetLocalizedString(buffer, static_cast<unsigned int>(bufferSize),
                                     FE::String::HashString("TRACK_CONFIG_%03d", tag));
        return true;
    }
    case STR_TRACK_MINIMAP: {
        const GRaceParameters *race = GetRaceParameters(i1);
        if (!race)
            return false;
        std::snprintf(buffer, static_cast<size_t>(bufferSize), "MINIMAP_%u", race->GetTrackLayout());
        return true;
    }
    default:
        return false;
    }
}

// ---- The track preview's scores

void DALEventCommands::GetEventScoresRecordsInfo::Execute() {
    // Gathers the player's best, the built-in track record and the hub's own score for one event.
    // Without a hub, a database or a race the fields are left as they were. Past that test hub
    // cannot be null, because race is looked up only when there is a hub.
    GHub *hub = GTorquewayGame::CurrentHub();
    const GRaceParameters *race =
        hub && GRaceDatabase::mObj ? GRaceDatabase::mObj->GetRaceFromKey(mEventKey) : nullptr;
    if (!race)
        return;
    const uint32_t hash = race->GetEventHash();
    int best = 0;
    gTheDALManager.GetInt(INT_TRACKINFO_RECORD, best, static_cast<int>(hash), -1, -1);
    const uint32_t player = static_cast<uint32_t>(best);
    uint32_t ai = 0;
    uint32_t holder = kEmptyTextKey;
    // Custom hubs skip the built-in record, so ai stays 0 and the event record is the player's.
    if (!hub->IsCustomHub()) {
        const float record = race->GetTrackRecord();
        // The sign is tested first because converting a negative float to an unsigned type is
        // undefined; the fraction is dropped, so 5000.9 becomes 5000.
        ai = record > 0.0f ? static_cast<uint32_t>(record) : 0u;
        const Attrib::Gen::gameplay holderRecord(race->GetTrackRecordHolder());
        if (holderRecord.GetConstCollection()) {
            const auto *name = static_cast<const bPtr32<const char> *>(
                holderRecord.GetAttributePointer(Attrib::StringToKey("RacerName"), 0));
            if (name && name->get()) {
                const uint32_t key = bStringHashUpper(name->get());
                // The holder's name serves as a text key only if such a text exists; otherwise
                // holder keeps kEmptyTextKey.
                if (Localize::DoesStringExist(key))
                    holder = key;
            }
        }
    }
    // The higher score holds the record and a tie goes to the player: against a built-in 5000, a
    // best of 4200 leaves the record with its holder, while 5000 makes it the player's.
    if (ai != 0 && player < ai) {
        EventRecord = ai;
        OwnerNameHash = holder;
    } else {
        EventRecord = player;
        OwnerNameHash = kPlayerNameText;
    }
    PlayerRecord = player;
    AIRecord = ai;
    AIRecordHolderNameHash = holder;
    PlayerScore = static_cast<uint32_t>(hub->GetEventScore(hash));
    PlayerRanking = static_cast<int32_t>(hub->GetEventRanking(hash));
    HasRaced = hub->IsEventRaced(hash);
}
