/*
 * Presents the field of racers before the start in one of three table layouts. Start asks the
 * database which layout the event needs and stores it in the screen class's static keTableType
 * before pushing the screen; HandleScreenConstructed then reads it back to choose the setup
 * method. Each setup method runs its own matchup query and rebuilds the table from empty. Leaving
 * depends on mIsOnlineRace, read once in the constructor: offline on accept, online when
 * OnScreenTick sees the countdown reach zero.
 */
#include "Frontend/StateManagers/PreRace/FEPreRaceMatchupStateManager.hpp"

#include "AttribSys/AttribHash.hpp"
#include "Database/DAL/DALEvent.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALPostRaceCommands.hpp"
#include "Database/DAL/DALRacerCommands.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Ingame/FEEventMatchup.hpp"
#include "Frontend/StateManagers/FEGameModes.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Generated/AttribSys/gameplay.hpp"
#include "Generated/Messages/MControlRouteweaver.hpp"
#include "Misc/LoadingMonitor.hpp"
#include "generated/Events/ELoadingScreenOff.hpp"

#include <algorithm>
#include <cstdio>

namespace {

constexpr unsigned kCarLineFormat = 0x7AF91F86u;
constexpr unsigned kTimerTitleText = 0xDD729F67u;
constexpr unsigned kSingleTitleText = 0xB458072Bu;
constexpr unsigned kVersusText = 0xB2FF6DC3u;
constexpr unsigned kHeatTitleFormat = 0xC314B4EEu;
constexpr unsigned kGroupTitleText[2] = {0xBCA0A23Du, 0x311D133Eu};
constexpr uint32_t kTrackType = Attrib::StringToKeyConst("TrackType");
constexpr const char *kMusicPort = "FrontendScreen";

// Returns start when the database leaves the value untouched, so a failed lookup gives 0 by
// default.
int Value(int id, int start = 0) {
    int v = start;
    gTheDALManager.GetInt(id, v, -1, -1, -1);
    return v;
}

// Taking the buffer by reference to an array of fixed size makes sizeof give the full 56 bytes;
// with a plain pointer it would give the pointer's size and cut the text short.
void CarLine(char (&out)[FEPreRaceMatchupStateManager::kCarLineSize],
             const DALRacerCommands::PreRaceMatchupInfo &info, int i) {
    FE::String::LocSNPrintf(out, sizeof out, Localize::GetLocalizedString(kCarLineFormat),
                            info.GetRacerCarName(i), static_cast<double>(info.GetRacerHorsePower(i)));
}

// The hub's "TrackType" 2 puts the first racer of a pair on the left.
bool FirstOnLeft() {
    // Any missing link, be it the game, the hub or the attribute, gives false, which puts the
    // second racer of a pair on the left.
    const GTorquewayGame *game = GTorquewayGame::mObj;
    const GHub *hub =
        game ? game->GetHub(static_cast<uint32_t>(Value(INT_CURRENT_HUB_FROM_ATTRIB))) : nullptr;
    if (!hub)
        return false;
    const auto *type = static_cast<const int32_t *>(hub->GetGameplayObj().GetAttributePointer(kTrackType, 0));
    return type && *type == 2;
}

} // namespace

FEPreRaceMatchupStateManager::FEPreRaceMatchupStateManager(FEStateManager *parent, int entryPoint)
    : FEStateManager(parent, entryPoint) {
    mIsOnlineRace = Value(INT_EVENT_IS_ONLINE);
    sInstance = this;
}

FEPreRaceMatchupStateManager::~FEPreRaceMatchupStateManager() {
    // A newer flow may already have taken sInstance, so only the current owner clears it.
    if (sInstance == this)
        sInstance = nullptr;
}

bool FEPreRaceMatchupStateManager::HandleIsGameMode(int mode) {
    return mode == FE_GAME_MODE_PRERACE_MATCHUP;
}

void FEPreRaceMatchupStateManager::Start() {
    const GRaceParameters *race = GRaceStatus::fObj ? GRaceStatus::fObj->GetRaceParameters() : nullptr;
    // Without race parameters there is nobody to list, so the flow ends before a screen is pushed.
    if (!race) {
        Exit(true);
        return;
    }
    GetEventMatchupType type;
    gTheDALManager.HandleCommand(&type, -1);
    FEEventMatchup::keTableType = static_cast<FEEventMatchup::eEventTableType>(type.meType);
    mRaceVariant = static_cast<int>(GRaceParameters::GetRaceVariant(race->GetRaceType()));
    // The count is taken once here and bounds the single and split tables; the double table asks
    // the query which indexes are valid instead.
    mNumRacers = GRaceStatus::fObj->GetNumRacers();
    Push(kPackageName, 0);
}

void FEPreRaceMatchupStateManager::HandleScreenConstructed() {
    ELoadingScreenOff::Create(LoadingMonitor::eLOADING_RESET_ALL);
    MControlRouteweaver(false, 0, 1, 0).Post(EventSys::Hash32(kMusicPort));
    switch (FEEventMatchup::keTableType) {
    case FEEventMatchup::eMode_SingleLine:
        SetupSingleLineTable();
        break;
    case FEEventMatchup::eMode_DoubleLine:
        SetupDoubleLineTable();
        break;
    default:
        SetupSplitGroupTable();
        break;
    }
    FEEventMatchup *screen = FEEventMatchup::mpInstance;
    // The setup methods make this same check for themselves, so a missing screen leaves the table,
    // buttons and timer alone.
    if (!screen)
        return;
    screen->SetButtonVisiblity(FEEventMatchup::eEventMatchupButton_Details, false);
    screen->SetButtonVisiblity(FEEventMatchup::eEventMatchupButton_Continue, mIsOnlineRace == 0);
    if (mIsOnlineRace != 0) {
        // Only online is the start time recorded. Offline the timer stays unset, and that is what
        // makes OnScreenTick return at once.
        mOnlineTimer = WorldTimer;
        screen->ShowTimer(true);
        screen->SetTimerTitle(kTimerTitleText);
    } else {
        screen->ShowTimer(false);
    }
}

void FEPreRaceMatchupStateManager::OnScreenTick() {
    if (!mOnlineTimer.IsSet())
        return;
    // Signed, so a world clock that wrapped still counts down.
    const int32_t elapsed = static_cast<int32_t>(static_cast<uint32_t>(WorldTimer.GetPackedTime()) -
                                                 static_cast<uint32_t>(mOnlineTimer.GetPackedTime()));
    // Packed time runs at 4000 units a second. After 8000 units, 8000 * 0.00025 is 2 seconds,
    // leaving 3 of the 5; from 20000 on, the result is held at 0 so the display never goes
    // negative.
    const float left = std::max(0.0f, kOnlineSeconds - static_cast<float>(elapsed) * 0.00025f);
    Timer shown;
    shown.SetTime(left);
    shown.PrintToString(sTimerText, sizeof sTimerText, 0);
    if (FEEventMatchup *screen = FEEventMatchup::mpInstance)
        screen->SetTimerDisplay(sTimerText);
    if (left <= 0.0f) {
        OnTimerElapsed();
        // Unsetting the timer makes the end fire once; otherwise each later tick would find zero
        // seconds left and ask to exit again.
        mOnlineTimer.UnSet();
    }
}

void FEPreRaceMatchupStateManager::OnTimerElapsed() {
    if (mIsOnlineRace != 0)
        Exit(true);
}

void FEPreRaceMatchupStateManager::HandlePadAccept() {
    if (mIsOnlineRace == 0)
        Exit(true);
}

void FEPreRaceMatchupStateManager::SetupSingleLineTable() {
    DALRacerCommands::PreRaceMatchupInfo info(FEEventMatchup::eMode_SingleLine);
    gTheDALManager.HandleCommand(&info, -1);
    FEEventMatchup *screen = FEEventMatchup::mpInstance;
    if (!screen)
        return;
    screen->ClearData();
    for (int i = 0; i < mNumRacers; ++i) {
        char car[kCarLineSize];
        CarLine(car, info, i);
        screen->AddDatum(new FEEventMatchupDatum("", info.GetRacerName(i), car,
                                                 static_cast<unsigned>(info.GetRacerType(i)),
                                                 static_cast<unsigned>(i)));
    }
    screen->SetTableTitle(Localize::GetLocalizedString(kSingleTitleText), 0);
    screen->SetNumSlotsVisible(mNumRacers, 0);
    screen->RefreshHeader();
}

void FEPreRaceMatchupStateManager::SetupDoubleLineTable() {
    DALRacerCommands::PreRaceMatchupInfo info(FEEventMatchup::eMode_DoubleLine);
    gTheDALManager.HandleCommand(&info, -1);
    FEEventMatchup *screen = FEEventMatchup::mpInstance;
    if (!screen)
        return;
    const int heat = Value(INT_EVENT_CURRENT_HEAT);
    const int heats = Value(INT_NUM_HEATS);
    screen->ClearData();
    const bool firstOnLeft = FirstOnLeft();
    const char *versus = Localize::GetLocalizedString(kVersusText);
    int rows = 0;
    // Racers are taken two at a time: with five, indexes 0 and 1, then 2 and 3, share a row, and 4
    // gets a row of its own, making three rows. The lone racer goes in the left columns whatever
    // the hub's track type.
    for (int i = 0; info.IsValidIndex(i); i += 2) {
        char carA[kCarLineSize];
        CarLine(carA, info, i);
        if (!info.IsValidIndex(i + 1)) {
            // An odd racer out races alone.
            screen->AddDatum(new FEDoubleLineDatum(0, 0, static_cast<unsigned>(info.GetRacerType(i)), 0,
                                                   info.GetRacerName(i), carA, "", "", "", ""));
            ++rows;
            if (info.IsPlayer(i))
                screen->HighlightSelection(i + 1);
            break;
        }
        char carB[kCarLineSize];
        CarLine(carB, info, i + 1);
        // For the pair 2 and 3, racer 2 is on the left when firstOnLeft is set and racer 3
        // otherwise. carA always belongs to i and carB to i + 1, so the car text is picked by
        // racer index, not by side; swapping only the names would pair a racer with the wrong car.
        const int left = firstOnLeft ? i : i + 1;
        const int right = firstOnLeft ? i + 1 : i;
        screen->AddDatum(new FEDoubleLineDatum(0, 0, static_cast<unsigned>(info.GetRacerType(left)),
                                               static_cast<unsigned>(info.GetRacerType(right)),
                                               info.GetRacerName(left), left == i ? carA : carB, versus, "",
                                               info.GetRacerName(right), right == i ? carA : carB));
        ++rows;
    }
    char title[64];
    // The heat is stored from zero, so the first of three heats is passed to the format as 1 and
    // 3.
    FE::String::LocSNPrintf(title, sizeof title, Localize::GetLocalizedString(kHeatTitleFormat), heat + 1,
                            heats);
    screen->SetTableTitle(title, 0);
    screen->SetInitialPosition(0, -1);
    screen->SetNumSlotsVisible(rows, 0);
    screen->RefreshHeader();
}

void FEPreRaceMatchupStateManager::SetupSplitGroupTable() {
    DALRacerCommands::PreRaceMatchupInfo info(FEEventMatchup::eMode_Divided);
    gTheDALManager.HandleCommand(&info, -1);
    FEEventMatchup *screen = FEEventMatchup::mpInstance;
    if (!screen)
        return;
    screen->ClearData();
    for (int i = 0; i < mNumRacers; ++i) {
        char car[kCarLineSize];
        CarLine(car, info, i);
        screen->AddDatum(new FEEventMatchupDatum("", info.GetRacerName(i), car,
                                                 static_cast<unsigned>(info.GetRacerType(i)),
                                                 static_cast<unsigned>(i)));
        // Selection positions count from one while racers count from zero, so racer 0 is position
        // 1.
        if (info.IsPlayer(i))
            screen->HighlightSelection(i + 1);
    }
    screen->SetTableTitle(Localize::GetLocalizedString(kGroupTitleText[0]), 0);
    screen->SetTableTitle(Localize::GetLocalizedString(kGroupTitleText[1]), 1);
    // Each group shows four slots whatever the number of racers.
    screen->SetNumSlotsVisible(4, 0);
    screen->SetNumSlotsVisible(4, 1);
    screen->RefreshHeader();
}
