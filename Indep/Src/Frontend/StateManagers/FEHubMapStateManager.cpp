#include "Frontend/StateManagers/FEHubMapStateManager.hpp"

#include "Frontend/FESound.hpp"
#include "Frontend/MenuScreens/Common/FETreeData.hpp"
#include "Frontend/MenuScreens/Hub/FEMapScreen.hpp"
#include "Frontend/StateManagers/Raceday/FERaceDaySettingsStateManager.hpp"
#include "Frontend/StateManagers/Statistics/FECareerStatsStateManager.hpp"
#include "Frontend/StateManagers/Statistics/FEPersonalStatsStateManager.hpp"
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

void FEHubMapStateManager::HandleChildFlowDone(int exitPoint) {
    bPrintf("Hub map: back from a child flow (exit %d)\n", exitPoint);
    ChangeState(STATE_MAP);
}

void FEHubMapStateManager::HandlePadBack() {
    if (mCurState == STATE_MAP)
        Exit(true);
}
