/*
 * Chooses the tip for a loading screen, and from a tip the package that shows it.
 * WhatLoadingScreenShouldIUseToday picks by direction: hub loads go to HUBTip, event loads to
 * EventTip, and several others to a random draw. Both helpers can end in GetARandomTip, which
 * collects the eligible rows of GameTipInfoTable and draws one through the recorder. The last tip
 * and the three seen flags are static and are cleared by Reset.
 */
#include "Frontend/MenuScreens/Loading/FELoadingScreenSelector.hpp"

#include "Database/DAL/DALHubCommands.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/Localization/Localize.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Misc/BuildRegion.hpp"
#include "Misc/LoadingMonitor.hpp"
#include "Misc/Ridero.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bMath.hpp"

#include <cstring>

int FELoadingScreenSelector::sPreviousTip = GAME_TIP_NONE;
bool FELoadingScreenSelector::sSeenSpeedChallenge = false;
bool FELoadingScreenSelector::sSeenDrag = false;
bool FELoadingScreenSelector::sSeenDrift = false;

using namespace Localize;

namespace {

// Random choices come through the input recorder, so a replay shows the
// tips the capture showed.
int RecordedRandom(int range) {
    return static_cast<int>(
        Ridero::AddOrGetData(static_cast<unsigned int>(bRandom(range)), 32, RIDERO_CHANNEL_RANDOM));
}

// The region and language a mobile-game tip is made for.
bool RegionAllows(uint32_t flags) {
    const eLanguages language = Localize::GetCurrentLanguage();
    // Each flag is a condition of its own, and a tip with none of them passes. With 0x80000, for
    // example, the tip needs the European build and French; English there fails.
    if ((flags & 0x20000) && !(BuildRegion::IsAmerica() && language == eLANGUAGE_ENGLISH))
        return false;
    if ((flags & 0x40000) && !(BuildRegion::IsEurope() && language == eLANGUAGE_ENGLISH))
        return false;
    if ((flags & 0x80000) && !(BuildRegion::IsEurope() && language == eLANGUAGE_FRENCH))
        return false;
    if ((flags & 0x100000) && !(BuildRegion::IsEurope() && language == eLANGUAGE_ITALIAN))
        return false;
    if ((flags & 0x200000) && !FELoadingScreenSelector::IsMobileRegionOther())
        return false;
    return true;
}

// GetARandomTip skips a row with even one of these bits. The fixed numbers returned by HUBTip and
// EventTip do not pass through this test.
constexpr uint32_t kNotRandom = 0x800 | 0x2000 | 0x4000 | 0x8000 | 0x10000 | 0x400000;

} // namespace

void FELoadingScreenSelector::Reset() {
    sPreviousTip = GAME_TIP_NONE;
    sSeenSpeedChallenge = sSeenDrag = sSeenDrift = false;
}

const GameTipInfo *FELoadingScreenSelector::GetGameTip(int tip) {
    // A number outside the table, such as NUM_GAME_TIPS itself, becomes GAME_TIP_NONE, so the
    // caller gets a pointer into the shared table and never null.
    if (tip < 0 || tip >= NUM_GAME_TIPS)
        tip = GAME_TIP_NONE;
    return &GameTipInfoTable[tip];
}

const char *FELoadingScreenSelector::GetPackageForTip(int tip) {
    if (tip == GAME_TIP_NONE || tip == GAME_TIP_NONE_HACK_FOR_PC_DEMO)
        return "Loading.fng";
    if (tip == GAME_TIP_USE_CONTROLLER_CONFIG_WAIT_FOR_PRESS || tip == GAME_TIP_USE_CONTROLLER_CONFIG)
        return "Loading_Controller.fng";
    return "Loading_Tips.fng";
}

bool FELoadingScreenSelector::TipTest_FirstBootLoadingScreen() {
    return FEManager::mInstance && FEManager::mInstance->GetEntryPoint() == FESTATE_BOOTFLOW;
}

int FELoadingScreenSelector::WhatLoadingScreenShouldIUseToday(int direction) {
    int tip = GAME_TIP_NONE;
    if (TipTest_FirstBootLoadingScreen() || SkipFE) {
        tip = GAME_TIP_NONE;
    } else {
        switch (direction) {
        case LS_LOADING_HUB_FROM_FE:
            if (FEManager::mInstance &&
                FEManager::mInstance->mCurrentLoadingState == FEManager::LS_LOADING_DDAY) {
                // The state is cleared as it is used, so one request gives the controller layout
                // for one load. The return skips the end of the function and leaves sPreviousTip
                // as it was.
                FEManager::mInstance->mCurrentLoadingState = FEManager::LS_LOADING_NONE;
                return GAME_TIP_USE_CONTROLLER_CONFIG;
            }
            tip = HUBTip();
            break;
        case LS_LOADING_EVENT_FROM_HUB:
            tip = EventTip();
            break;
        case LS_LOADING_FE_FROM_HUB:
        case LS_LOADING_HUB_FROM_EVENT:
        case LS_LOADING_FROM_NIS:
            tip = GetARandomTip(GT_TYPE_ALL);
            break;
        case LS_LOADING_QUICK_LOAD:
            tip = GAME_TIP_NONE;
            break;
        case LS_LOADING_DDAY:
            tip = GAME_TIP_USE_CONTROLLER_CONFIG;
            break;
        default:
            // An unlisted direction repeats the last tip stored, which is GAME_TIP_NONE after
            // Reset.
            tip = sPreviousTip;
            break;
        }
    }
    sPreviousTip = tip;
    return tip;
}

int FELoadingScreenSelector::HUBTip() {
    GHub *hub = GTorquewayGame::CurrentHub();
    if (hub) {
        static const char *const kMapHubs[] = {"ws.1.2", "pd.1.2", "ca.1.2", "na.1.1"};
        const char *id = hub->GetHubID();
        // The whole name must match: "ws.1.2" gives tip 21, while "ws.1.1" goes on to the race
        // modes.
        for (const char *h : kMapHubs)
            if (id && std::strcmp(id, h) == 0)
                return 21;
    }
    // Stays 0 without a hub, or when no listed mode is 0 to 3; GetARandomTip then answers
    // GAME_TIP_NONE.
    unsigned int mask = 0;
    if (hub) {
        DALHubCommands::GetRaceModeTypesFromHub modes(hub->GetCollectionKey());
        gTheDALManager.HandleCommand(&modes, -1);
        for (const DALHubCommands::FEHubRaceModeType &row : modes.mRaceModeTypeList) {
            switch (row.mRaceMode) {
            case 0:
                mask |= GT_TYPE_GRIP;
                break;
            case 1:
                mask |= GT_TYPE_DRIFT;
                break;
            case 2:
                mask |= GT_TYPE_DRAG;
                break;
            case 3:
                mask |= GT_TYPE_SPEED;
                break;
            default:
                break;
            }
        }
    }
    return GetARandomTip(mask);
}

int FELoadingScreenSelector::EventTip() {
    GHub *hub = GTorquewayGame::CurrentHub();
    GRaceDatabase *races = GRaceDatabase::mObj;
    if (!hub || !races || !FEManager::mInstance)
        return GAME_TIP_NONE;
    GRaceParameters *race = races->GetRaceFromKey(hub->GetEventKey(FEManager::mInstance->mEventIndex, false));
    if (!race)
        return GAME_TIP_NONE;
    const GRace::Type type = race->GetRaceType();
    switch (GRaceParameters::GetRaceVariant(type)) {
    case GRace::kRaceVariant_SpeedChallenge:
        // The first speed challenge after Reset shows the controller layout, later ones tip 51.
        // Drag and drift below work the same way with flags of their own.
        if (!sSeenSpeedChallenge) {
            sSeenSpeedChallenge = true;
            return GAME_TIP_USE_CONTROLLER_CONFIG;
        }
        return 51;
    case GRace::kRaceVariant_TopSpeed:
        return 52;
    case GRace::kRaceVariant_Circuit:
        return type == GRace::kRaceType_Circuit_Class ? 48 : 47;
    case GRace::kRaceVariant_SectorShootout:
        return 50;
    case GRace::kRaceVariant_TimeAttack:
        return 49;
    case GRace::kRaceVariant_Drag: {
        if (!sSeenDrag) {
            sSeenDrag = true;
            return GAME_TIP_USE_CONTROLLER_CONFIG;
        }
        static const int kDragTips[] = {10, 43, 44, 53};
        // The mask keeps the index within the four entries whatever the recorder returns: 7
        // becomes 3, which is tip 53.
        return kDragTips[RecordedRandom(4) & 3];
    }
    case GRace::kRaceVariant_Drag_Wheelie: {
        static const int kWheelieTips[] = {10, 42, 43, 53, 54};
        const int r = RecordedRandom(5);
        // Five entries do not fit a bit mask, so the value is range-checked instead: 7 falls back
        // on index 0, tip 10.
        return kWheelieTips[r >= 0 && r < 5 ? r : 0];
    }
    case GRace::kRaceVariant_Drift_Solo:
    case GRace::kRaceVariant_Drift_Race:
    case GRace::kRaceVariant_Drift_Tandem:
        // The three drift variants share this flag, so a solo drift uses up the layout for a later
        // tandem one.
        if (!sSeenDrift) {
            sSeenDrift = true;
            return GAME_TIP_USE_CONTROLLER_CONFIG;
        }
        return 55;
    default:
        return GetARandomTip(GT_TYPE_ALL);
    }
}

int FELoadingScreenSelector::GetARandomTip(unsigned int type) {
    int online = 0;
    gTheDALManager.GetInt(INT_EVENT_IS_ONLINE, online, -1, -1, -1);
    int candidates[NUM_GAME_TIPS];
    int count = 0;
    for (int i = 0; i < NUM_GAME_TIPS; ++i) {
        const GameTipInfo &row = GameTipInfoTable[i];
        // A type whose low 16 bits are all clear rules out every row, which ends in GAME_TIP_NONE
        // below.
        if (row.Category != GT_TYPE_ALL || (type & 0xFFFF) == 0 || (row.Flags & kNotRandom) != 0)
            continue;
        if (!RegionAllows(row.Flags))
            continue;
        // An online event takes the controller layout out of the draw.
        if (i == GAME_TIP_USE_CONTROLLER_CONFIG && online)
            continue;
        candidates[count++] = i;
    }
    if (count == 0)
        return GAME_TIP_NONE;
    const int r = RecordedRandom(count);
    // The value comes back through the recorder, so it is checked against the present count before
    // it serves as an index.
    return candidates[r >= 0 && r < count ? r : 0];
}

bool FELoadingScreenSelector::IsMobileRegionOther() {
    // America is ruled out whatever the language. English, French and Italian reach the default
    // below, as RegionAllows has separate flags for them.
    if (BuildRegion::IsAmerica())
        return false;
    switch (Localize::GetCurrentLanguage()) {
    case eLANGUAGE_GERMAN:
    case eLANGUAGE_SPANISH:
    case eLANGUAGE_DUTCH:
    case eLANGUAGE_SWEDISH:
    case eLANGUAGE_DANISH:
    case eLANGUAGE_HUNGARIAN:
    case eLANGUAGE_CZECH:
    case eLANGUAGE_RUSSIAN:
    case eLANGUAGE_POLISH:
    case eLANGUAGE_FINNISH:
    case eLANGUAGE_NORWEGIAN:
        return true;
    default:
        return false;
    }
}
