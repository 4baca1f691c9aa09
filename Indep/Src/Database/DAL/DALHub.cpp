/*
 * Answers numbered queries about the current hub, and about hubs or cars picked by an argument,
 * and lets callers choose the current hub. GetInt works in two passes: ids that can be answered
 * without a current hub come first, then those that need one. Small helpers turn keys and indices
 * into hubs and read typed attributes, falling back to zero or null. The bool result tells whether
 * the query was answered, though some ids also write a fallback value when it is false. The
 * current hub lives in the game object, while the split-screen flag is kept by this class.
 */
#include "Database/DAL/DALHub.hpp"

#include "AttribSys/AttribHash.hpp"
#include "Database/FEUserProfile.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Gameplay/Adapters/GIMessageAdapter.hpp"
#include "Gameplay/Torqueway/GCareer.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Generated/AttribSys/gameplay.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bPtr32.hpp"
#include "Nokra/bString.hpp"

namespace {

#include "Database/DAL/DALHubTables.inc"

// Valid organisation numbers run from 0 to 6.
constexpr int kNumOrgBodies = 7;
constexpr int kFreestyleRepairMarkers = 5;

GHub *HubOfKey(uint32_t key) {
    return GTorquewayGame::mObj ? GTorquewayGame::mObj->GetHub(key) : nullptr;
}

GHub *HubOfIndex(int index) {
    return GTorquewayGame::mObj ? GTorquewayGame::mObj->GetHubFromIndex(index) : nullptr;
}

// The hub may be null when a lookup found none, and is handed on as it is. The adapter is set
// first, and also when there is no game object.
void MakeCurrent(GHub *hub) {
    GIMessageAdapter::Set(1);
    if (GTorquewayGame::mObj)
        GTorquewayGame::mObj->SetCurrentHub(hub);
}

// The career record of a car of the first profile's stable, or null.
FECareerRecord *CareerRecordOfCar(int handle) {
    UserProfile *profile = UserProfile::spUserProfiles[0];
    if (!profile)
        return nullptr;
    FEPlayerCarDB &stable = profile->GetCarStable();
    FECarRecord *car = stable.GetCarRecordByHandle(static_cast<uint32_t>(handle));
    // A car record marked free holds no car. Career handles above 254 mean no career record: 254
    // is still looked up, 255 gives null.
    if (!car || car->IsFree() || car->CareerHandle > 254)
        return nullptr;
    return stable.GetCareerRecordByHandle(car->CareerHandle);
}

// Null text becomes an empty string, and a missing or zero-sized buffer is left alone. The result
// is true in each case, so GetString can return it directly.
bool CopyText(char *buffer, int size, const char *text) {
    if (buffer && size > 0)
        bSafeStrCpy(buffer, text ? text : "", size);
    return true;
}

} // namespace

// A missing hub and a missing attribute both give 0, which a caller cannot tell from a stored 0.
int DALHub::IntAttribute(const GHub *hub, uint32_t key) {
    const auto *v =
        hub ? static_cast<const int32_t *>(hub->GetGameplayObj().GetAttributePointer(key, 0)) : nullptr;
    return v ? *v : 0;
}

// Flags are read as a single byte; reading them as a 32-bit integer would take in the bytes next
// to them.
bool DALHub::FlagAttribute(const GHub *hub, uint32_t key) {
    const auto *v =
        hub ? static_cast<const uint8_t *>(hub->GetGameplayObj().GetAttributePointer(key, 0)) : nullptr;
    return v && *v != 0;
}

// The attribute holds a bPtr32 wrapper, not the characters, so there are two steps: find the
// wrapper, then get the text pointer from it.
const char *DALHub::TextAttribute(const GHub *hub, uint32_t key) {
    const auto *p =
        hub ? static_cast<const bPtr32<const char> *>(hub->GetGameplayObj().GetAttributePointer(key, 0))
            : nullptr;
    return p ? p->get() : nullptr;
}

// Without a hub the difficulty is set to 4 and the result is false. A hub that lacks the attribute
// gives 0 and true.
bool DALHub::GetDifficultyOfHub(const GHub *hub, int &difficulty) {
    if (!hub) {
        difficulty = 4;
        return false;
    }
    difficulty = IntAttribute(hub, kDifficultyKey);
    return true;
}

// The sources are asked in order of rank. A start-up setting of 2 or more wins; 0 or 1 falls
// through. Without a hub the answer is 1. A custom hub goes by its own play mode and ignores the
// split-screen flag, which counts only for the other hubs.
int DALHub::GetNumPlayers() {
    if (SkipFENumPlayerScreens >= 2)
        return SkipFENumPlayerScreens;
    const GHub *hub = GTorquewayGame::CurrentHub();
    if (!hub)
        return 1;
    if (hub->IsCustomHub())
        return hub->GetCustomizationData().GetPlayMode() == PLAY_MODE_SPLIT ? 2 : 1;
    return m_IsSplitScreen ? 2 : 1;
}

// The hub offers no float values and no counters, so this and the next three refuse every id and
// leave the output untouched.
bool DALHub::GetFloat(int, float &, int, int, int) {
    return false;
}
bool DALHub::SetFloat(int, float, int, int, int) {
    return false;
}
bool DALHub::IncrementInt(int, int, int, int, int) {
    return false;
}
bool DALHub::DecrementInt(int, int, int, int, int) {
    return false;
}

bool DALHub::SetString(int id, const char *, int, int, int, int) {
    IsInterfaceValid(id, -1, -1, -1);
    return false;
}

// Of the extra arguments only i1 is used, and its meaning depends on the id: a hub key, a hub
// index, a car handle or an argument for the hub's own getters.
bool DALHub::GetInt(int id, int &out, int i1, int, int) {
    if (!IsInterfaceValid(id, -1, -1, -1))
        return false;
    // May be null here; the cases of the first switch each deal with that themselves.
    GHub *hub = GTorquewayGame::CurrentHub();
    // Values that do not need a current hub.
    switch (id) {
    case INT_HUB_NAMEHASH_FROM_ATTRIB: {
        const GHub *named = HubOfKey(static_cast<uint32_t>(i1));
        out = named ? static_cast<int>(named->GetLocalizationNameHash()) : 0;
        return named != nullptr;
    }
    case INT_HUB_MAXCARTIER: {
        int d = 4;
        const bool ok = GetDifficultyOfHub(hub, d);
        // Difficulty 0 gives 1, 1 gives 2, both 2 and 3 give 3, and anything else gives 4. Without
        // a hub the output is 4 as well, but the result is false.
        out = !ok ? 4 : d == 0 ? 1 : d == 1 ? 2 : (d == 2 || d == 3) ? 3 : 4;
        return ok;
    }
    case INT_IS_KING_HUB:
        out = FlagAttribute(hub, kOneAtATimeKey) ? 1 : 0;
        return true;
    case INT_IS_CUSTOM_CHALLENGE:
        out = hub && hub->IsCustomHub() && hub->GetCustomizationData().GetIsChallengeCustomHub() ? 1 : 0;
        return hub != nullptr;
    case INT_IS_CUSTOM:
        out = hub && hub->IsCustomHub() ? 1 : 0;
        return true;
    case INT_IS_CAREER:
        // Career means neither custom nor freestyle. Having no hub counts as a plain no, answered
        // with true.
        out = hub && !hub->IsCustomHub() && hub->GetHubType() != kFreestyleHubType ? 1 : 0;
        return true;
    case INT_IS_SPLIT_SCREEN:
        out = GetNumPlayers() >= 2 ? 1 : 0;
        return true;
    case INT_NUM_PLAYERS:
        out = GetNumPlayers();
        return true;
    case INT_IS_FIRST_HUB_FOR_CAR: {
        const FECareerRecord *record = CareerRecordOfCar(i1);
        out = record ? static_cast<int>(record->HasNeverBeenInHub) : 0;
        return record != nullptr;
    }
    case INT_HUB_KEY: {
        const GHub *numbered = HubOfIndex(i1);
        out = numbered ? static_cast<int>(numbered->GetCollectionKey()) : 0;
        return numbered != nullptr;
    }
    case INT_NEWLY_UNLOCKED_HUBS:
        out = GCareer::GetNewHubUnlocks().empty() ? 0 : 1;
        return true;
    case INT_NUM_REPAIRMARKERS_FREESTYLE: {
        // The -1 stands for having no hub and fails the range test below.
        const int org = hub ? hub->GetOrgBody() : -1;
        const bool ok = hub && hub->GetHubType() == kFreestyleHubType && org >= 0 && org < kNumOrgBodies;
        out = ok ? kFreestyleRepairMarkers : 0;
        return ok;
    }
    case INT_EVENT_RECORD_JUST_BROKEN:
        out = 0;
        if (hub && hub->HasTrackRecordBeenBroken()) {
            out = 1;
            // Reading this value uses it up: the first read after a broken record gives 1, the
            // next gives 0. A second reader would miss the event.
            hub->ClearTrackRecordHasBeenBroken();
        }
        return hub != nullptr;
    default:
        break;
    }
    // The current hub's values.
    switch (id) {
    case INT_CURRENT_HUB_FROM_ATTRIB:
    case INT_NUM_EVENTS:
    case INT_SCORE:
    case INT_WIN_CONDITION:
    case INT_DOMINATE_CONDITION:
    case INT_EVENT_HASH:
    case INT_EVENT_KEY:
    case INT_WON:
    case INT_DOMINATED:
    case INT_WON_BYSCORE:
    case INT_DOMINATED_BYSCORE:
    case INT_CASHREWARD_DOMINATEDHUB:
    case INT_CASHREWARD_WONHUB:
    case INT_ORG_ID:
    case INT_IS_CHALLENGE:
    case INT_IS_SHOWDOWN:
    case INT_IS_FREESTYLE:
    case INT_LOCAL_PLAYER_RECORD:
        break;
    default:
        return false;
    }
    out = 0;
    if (!hub)
        return false;
    // Challenge and showdown hubs are never reported as won, by either of the two won ids, but
    // they can be reported as dominated.
    const bool challengeOrShowdown = hub->IsChallenge() || hub->IsShowdown();
    switch (id) {
    case INT_CURRENT_HUB_FROM_ATTRIB:
        out = static_cast<int>(hub->GetCollectionKey());
        break;
    case INT_NUM_EVENTS:
        out = static_cast<int>(hub->GetNumEvents(false));
        break;
    case INT_SCORE:
        // An i1 of -1, the value for an argument not given, selects 0.
        out = static_cast<int>(hub->GetScore(i1 == -1 ? 0 : i1));
        break;
    case INT_WIN_CONDITION:
        out = static_cast<int>(hub->GetWinThreshold());
        break;
    case INT_DOMINATE_CONDITION:
        out = static_cast<int>(hub->GetDominateThreshold());
        break;
    case INT_EVENT_HASH:
        out = static_cast<int>(hub->GetEventHash(i1));
        break;
    case INT_EVENT_KEY:
        out = static_cast<int>(hub->GetEventKey(i1, false));
        break;
    case INT_WON:
        // Asks the career, while INT_WON_BYSCORE asks the hub itself, so the two ids can differ.
        out = !challengeOrShowdown && GCareer::IsHubWon(hub) ? 1 : 0;
        break;
    case INT_DOMINATED:
        out = GCareer::IsHubDominated(hub) ? 1 : 0;
        break;
    case INT_WON_BYSCORE:
        out = !challengeOrShowdown && hub->IsWon() ? 1 : 0;
        break;
    case INT_DOMINATED_BYSCORE:
        out = hub->IsDominated() ? 1 : 0;
        break;
    case INT_CASHREWARD_DOMINATEDHUB:
        out = IntAttribute(hub, kDominateCashKey);
        break;
    case INT_CASHREWARD_WONHUB:
        out = IntAttribute(hub, kWinCashKey);
        break;
    case INT_ORG_ID:
        out = hub->GetOrgBody();
        break;
    case INT_IS_CHALLENGE:
        out = hub->IsChallenge() ? 1 : 0;
        break;
    case INT_IS_SHOWDOWN:
        out = hub->IsShowdown() ? 1 : 0;
        break;
    case INT_IS_FREESTYLE:
        out = hub->GetHubType() == kFreestyleHubType ? 1 : 0;
        break;
    case INT_LOCAL_PLAYER_RECORD: {
        // The points come from the career save found by the hub's key, not from the hub. Without a
        // save the output stays 0 and the result is false.
        const GCareerItemSaveInfo *save = GCareer::GetHubSaveFromKey(hub->GetCollectionKey());
        if (!save)
            return false;
        out = static_cast<int>(save->mPoints);
        break;
    }
    default:
        return false;
    }
    return true;
}

// The current hub can be chosen by index or by attribute key; both ways end in MakeCurrent.
bool DALHub::SetInt(int id, int value, int i1, int, int) {
    if (!IsInterfaceValid(id, -1, -1, -1))
        return false;
    switch (id) {
    case INT_CURRENT_HUB:
        MakeCurrent(HubOfIndex(value));
        return true;
    case INT_CURRENT_HUB_FROM_ATTRIB:
        MakeCurrent(HubOfKey(static_cast<uint32_t>(value)));
        return true;
    case INT_IS_SPLIT_SCREEN:
        // Any non-zero value is stored as 1: after a 5, GetNumPlayers gives 2 for a hub that is
        // not custom, unless the start-up setting outranks it.
        m_IsSplitScreen = value != 0 ? 1 : 0;
        return true;
    case INT_IS_FIRST_HUB_FOR_CAR: {
        FECareerRecord *record = CareerRecordOfCar(i1);
        if (!record)
            return false;
        // Only values above zero set the mark, so -1 clears it, unlike the split-screen flag,
        // where -1 counts as set.
        record->HasNeverBeenInHub = value > 0 ? 1 : 0;
        return true;
    }
    default:
        return false;
    }
}

bool DALHub::GetString(int id, char *buffer, int bufferSize, int i1, int, int) {
    if (!IsInterfaceValid(id, -1, -1, -1))
        return false;
    // Turning other ids away here means that the default case below can only be STR_RECORD_HOLDER.
    if (id != STR_EVENT_ID && id != STR_CURRENT_HUB_ID && id != STR_GUID && id != STR_RECORD_HOLDER)
        return false;
    const GHub *hub = GTorquewayGame::CurrentHub();
    if (!hub)
        return false;
    switch (id) {
    case STR_EVENT_ID:
        return CopyText(buffer, bufferSize, hub->GetEventID(i1));
    case STR_CURRENT_HUB_ID:
        return CopyText(buffer, bufferSize, hub->GetHubID());
    case STR_GUID:
        return CopyText(buffer, bufferSize, hub->GetCustomizationData().GetGUID());
    default: {
        // The holder is the id of a localized string, and -1 means there is none. In that case the
        // buffer keeps its old content although the result is true.
        const int holder = hub->GetRecordHolder();
        if (holder != -1 && buffer && bufferSize > 0)
            Localize::GetLocalizedString(buffer, static_cast<unsigned int>(bufferSize),
                                         static_cast<unsigned int>(holder));
        return true;
    }
    }
}
