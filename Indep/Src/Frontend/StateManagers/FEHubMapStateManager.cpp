#include "Frontend/StateManagers/FEHubMapStateManager.hpp"

#include "Database/DAL/DALHubCommands.hpp"
#include "Database/FECareer.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/MenuScreens/Common/FETreeData.hpp"
#include "Frontend/MenuScreens/Hub/FEMapScreen.hpp"
#include "Frontend/StateManagers/FECodeEntryStateManager.hpp"
#include "Frontend/StateManagers/Hub/FECareerOverviewStateManager.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardStateManager.hpp"
#include "Frontend/StateManagers/Hub/FEHubMapCarSelectStateManager.hpp"
#include "Frontend/StateManagers/Hub/FEMarkerManagementStateManager.hpp"
#include "Frontend/StateManagers/Raceday/FERaceDaySettingsStateManager.hpp"
#include "Frontend/StateManagers/Statistics/FECareerStatsStateManager.hpp"
#include "Frontend/StateManagers/Statistics/FEPersonalStatsStateManager.hpp"
#include "Gameplay/Adapters/GIMessageAdapter.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Gameplay/Torqueway/GTorquewayGameKeys.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"

FEHubMapStateManager::~FEHubMapStateManager() {
    if (sInstance == this)
        sInstance = nullptr;
}

void FEHubMapStateManager::HandleScreenConstructed() {
    FEMapScreen *map = FEMapScreen::sInstance;
    if (mCurState != STATE_MAP || !map || map->GetCurrentLevel())
        return;
    FETreeDataList rows;
    FETreeData::GetChildren(FEOPTION_HUBMAP_ROOT, &rows);
    // The event records and the race day are rows the map adds itself.
    rows.AddTail(new FETreeDataNode(FEOPTION_CAREER_STATS_EVENT, nullptr, 0,
                                    bStringHash("FEOPTION_CAREER_STATS_EVENT")));
    if (FETreeDataNode *raceDay = FETreeData::GetDataNode(FEOPTION_RACE_DAY_SELECT))
        rows.AddTail(raceDay);
    map->AddLevel(&rows);
}

void FEHubMapStateManager::HandleOptionSelected(unsigned option, ePadButton) {
    if (mCurState != STATE_MAP)
        return;
    switch (option) {
    case FEOPTION_CAREER_STATS_PERSONAL:
        bPrintf("Hub map: personal statistics\n");
        PushChildManager(new FEPersonalStatsStateManager(this, 0), STATE_CHILD);
        break;
    case FEOPTION_CAREER_STATS_EVENT:
        bPrintf("Hub map: event records\n");
        PushChildManager(new FECareerStatsStateManager(this, 0), STATE_CHILD);
        break;
    case FEOPTION_HUBMAP_SELECT_HUB:
        // The map's hub choice is not built yet: its row takes the career's
        // first race day, whose cars are chosen before it is entered.
        if (EnterFirstRaceDay()) {
            bPrintf("Hub map: choosing the race day's cars\n");
            // The map makes way for the car screen.
            SwitchChildManager(new FEHubMapCarSelectStateManager(this, HUBMAP_CARSELECT_ENTER_CAREER,
                                                                 CareerGameKeys::kFirstHub, false),
                               STATE_CAR_SELECT, mNumScreensPushed);
        } else {
            FESound::PlayId(21);
        }
        break;
    case FEOPTION_HUBMAP_CAREER_SUMMARY:
        bPrintf("Hub map: career overview\n");
        PushChildManager(new FECareerOverviewStateManager(this, 0), STATE_CHILD);
        break;
    case FEOPTION_HUBMAP_MARKER_MANAGEMENT:
        bPrintf("Hub map: marker shop\n");
        PushChildManager(new FEMarkerManagementStateManager(this), STATE_CHILD);
        break;
    case FEOPTION_CODE_ENTRY:
        bPrintf("Hub map: code entry\n");
        PushChildManager(FECodeEntryStateManager::CreateInstance(this, 0), STATE_CODE_ENTRY);
        break;
    case FEOPTION_RACE_DAY_SELECT:
        bPrintf("Hub map: race-day settings\n");
        PushChildManager(
            new FERaceDaySettingsStateManager(this, 0, FERaceDaySettingsStateManager::ORIGIN_MAP, true),
            STATE_CHILD);
        break;
    default:
        FESound::PlayId(21);
        break;
    }
}

bool FEHubMapStateManager::EnterFirstRaceDay() {
    GTorquewayGame *game = GTorquewayGame::mObj;
    GHub *hub = game ? game->GetHub(CareerGameKeys::kFirstHub) : nullptr;
    FE::Career::FECareer *career = FE::Career::FECareer::sInstance;
    if (!hub || !career)
        return false;
    DALHubCommands::CreateHubCars cars;
    gTheDALManager.HandleCommand(&cars, -1);
    // The race day is played offline: the message adapter answers the hub.
    if (GIMessageAdapter::Get() == 0)
        GIMessageAdapter::Set(GIMessageAdapter::kMode_Offline);
    game->SetCurrentHub(hub);
    return true;
}

void FEHubMapStateManager::HandleChildFlowDone(int exitPoint) {
    if (mCurState == STATE_CAR_SELECT) {
        if (exitPoint == HUBMAP_CARSELECT_EXIT_FORWARD) {
            bPrintf("Hub map: entering the race day\n");
            Exit(kExitToHub, true);
        } else {
            bPrintf("Hub map: back from car selection\n");
            Push("FEHubMap.fng", STATE_MAP);
        }
        return;
    }
    if (mCurState == STATE_CODE_ENTRY && exitPoint == 1) {
        // Something was unlocked: the career keeps it.
        bPrintf("Hub map: saving the career's unlocks\n");
        PushChildManager(FEMemcardStateManager::CreateInstance(
                             this, FEMemcardStateManager::ENTRY_SAVE_CHANGES_CAREER_ONLY),
                         STATE_CHILD);
        return;
    }
    bPrintf("Hub map: back from a child flow (exit %d)\n", exitPoint);
    ChangeState(STATE_MAP);
}

void FEHubMapStateManager::HandlePadBack() {
    if (mCurState == STATE_MAP)
        Exit(0, true);
}
