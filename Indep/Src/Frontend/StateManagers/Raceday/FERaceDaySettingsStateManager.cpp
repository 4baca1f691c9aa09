/*
 * Stores a race day's settings through gTheDALManager and keeps the settings screen in step with
 * them. Start applies defaults unless the hub opened the flow, then shows the screen or exits at
 * once. HandleScreenConstructed fills the options, then LockOptions fixes rows and forces some
 * values, and RefreshSettingsScreen reads the values back. A changed row goes through
 * AcceptNewSetting, which repeats the lock and refresh steps. mCurState decides which handlers
 * react, and the flow ends with result 1 on accept or 0 on back.
 */
#include "Frontend/StateManagers/Raceday/FERaceDaySettingsStateManager.hpp"

#include "Database/DAL/DALHub.hpp"
#include "Database/DAL/DALRaceDay.hpp"
#include "Database/DAL/DALRaceDayCommands.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/RaceDay/FERaceDaySettingsScreen.hpp"

FERaceDaySettingsStateManager::FERaceDaySettingsStateManager(FEStateManager *parent, int entryPoint,
                                                             eOrigin origin, bool isPlayerLeader)
    : FEStateManager(parent, entryPoint), mOrigin(origin), mIsPlayerLeader(isPlayerLeader) {
    // A freestyle hub race overrides the caller's leader flag, so LockOptions then locks rows 0 to
    // 4 and stops there.
    if (origin == ORIGIN_HUB && DALInt(DALHub::INT_IS_FREESTYLE) != 0)
        mIsPlayerLeader = false;
    sInstance = this;
}

FERaceDaySettingsStateManager::~FERaceDaySettingsStateManager() {
    if (sInstance == this)
        sInstance = nullptr;
}

void FERaceDaySettingsStateManager::Start() {
    // Settings made in the hub are kept as they stand; for another origin the defaults of this
    // entry point are applied before a screen can read them.
    if (mOrigin != ORIGIN_HUB) {
        // The entry point is the race day's play mode.
        DALRaceDayCommands::DefaultRaceDaySettings defaults(mEntryPoint);
        gTheDALManager.HandleCommand(&defaults, -1);
    }
    if (mIsNextGen && mEntryPoint != 1)
        Push("FE_RaceDayEventSettings_New.fng", STATE_START);
    else
        Exit(1, true);
}

void FERaceDaySettingsStateManager::HandleScreenConstructed() {
    // The warning dialogs arrive here as constructed screens too. They get button 1 preselected
    // and must not run the settings setup below.
    if (mCurState == STATE_RANKED_WARNING || mCurState == STATE_UNRANKED_WARNING) {
        if (FEDialogScreen *dialog = FEDialogScreen::Get())
            dialog->SetCurrentButton(1);
        return;
    }
    FERaceDaySettingsScreen *screen = FERaceDaySettingsScreen::spInstance;
    if (mCurState != STATE_START || !screen)
        return;
    screen->InitPlayMode(mEntryPoint, mOrigin, mIsPlayerLeader, mIsNextGen);
    ChangeState(STATE_SETTINGS);
    if (mIsNextGen) {
        DALRaceDayCommands::GetRaceDaySettingsScreenOptions options(screen->mpOptions);
        gTheDALManager.HandleCommand(&options, -1);
    } else {
        DALRaceDayCommands::GetRaceDaySettingsScreenOptionsSD options(screen->mpOptions);
        gTheDALManager.HandleCommand(&options, -1);
    }
    // LockOptions can write settings, so it runs before the refresh that reads them and before the
    // search for an unlocked row.
    LockOptions();
    RefreshSettingsScreen();
    screen->FindUnlockedWidgetPos(eSD_NEXT);
}

void FERaceDaySettingsStateManager::HandlePadAccept() {
    if (mCurState != STATE_SETTINGS)
        return;
    if (FERaceDaySettingsScreen *screen = FERaceDaySettingsScreen::spInstance)
        screen->Leave(0, 0);
    const int gameType = DALInt(INT_RACEDAY_GAME_TYPE);
    // CheckUserHasSeenWarning also marks the warning as seen, so it stands last in the condition
    // and runs only when a dialog can follow. With game type 1 and the flag at 0 the ranked
    // warning is shown; the next accept reads 1 and exits.
    if (mOrigin != ORIGIN_HUB && mIsNextGen && mEntryPoint != 1 && !CheckUserHasSeenWarning(gameType > 0))
        ShowDialog(gameType != 0 ? STATE_RANKED_WARNING : STATE_UNRANKED_WARNING);
    else
        Exit(1, true);
}

void FERaceDaySettingsStateManager::HandlePadBack() {
    if (mCurState == STATE_SETTINGS) {
        if (FERaceDaySettingsScreen *screen = FERaceDaySettingsScreen::spInstance)
            screen->Leave(0, 0);
        Exit(0, true);
    } else if (mCurState == STATE_RANKED_WARNING || mCurState == STATE_UNRANKED_WARNING) {
        PopBack(mPrevState);
    }
}

void FERaceDaySettingsStateManager::HandleOptionSelected(unsigned option, ePadButton) {
    const FERaceDaySettingsScreen *screen = FERaceDaySettingsScreen::spInstance;
    if (!screen)
        return;
    const int row = screen->GetSelectedSettingIndex();
    if (mIsNextGen) {
        // The row indexes kSettingIds, so a row outside 0 to NUM_SETTINGS - 1 is dropped here.
        if (row >= 0 && row < FERaceDaySettingsScreen::NUM_SETTINGS)
            AcceptNewSetting(DALRaceDayCommands::kSettingIds[row], static_cast<int>(option));
    } else if (row == 0) {
        gTheDALManager.SetInt(INT_RACEDAY_AI_OPPONENTS, static_cast<int>(option));
    }
}

void FERaceDaySettingsStateManager::HandleShowDialog() {
    if (mCurState == STATE_RANKED_WARNING)
        FEDialogScreen::ShowOk(kRankedWarning);
    else if (mCurState == STATE_UNRANKED_WARNING)
        FEDialogScreen::ShowOk(kUnrankedWarning);
}

void FERaceDaySettingsStateManager::HandleButtonPressed(unsigned) {
    if (mCurState == STATE_RANKED_WARNING || mCurState == STATE_UNRANKED_WARNING)
        Exit(1, true);
}

void FERaceDaySettingsStateManager::RefreshSettingsScreen() {
    int values[FERaceDaySettingsScreen::NUM_SETTINGS] = {};
    if (mIsNextGen) {
        DALRaceDayCommands::GetRaceDaySettingsScreenData data(values);
        gTheDALManager.HandleCommand(&data, -1);
    } else {
        DALRaceDayCommands::GetRaceDaySettingsScreenDataSD data(values);
        gTheDALManager.HandleCommand(&data, -1);
    }
    if (FERaceDaySettingsScreen *screen = FERaceDaySettingsScreen::spInstance)
        screen->Refresh(values);
}

// Works on top of the locks already set: a row is opened again only by an explicit unlock, which
// entry point 2 alone does. A change of game type must therefore pass through here again.
void FERaceDaySettingsStateManager::LockOptions() {
    FERaceDaySettingsScreen *s = FERaceDaySettingsScreen::spInstance;
    if (!s)
        return;
    auto lock = [s](std::initializer_list<int> rows, bool locked = true) {
        for (int r : rows)
            s->SetLocked(r, locked);
    };
    const int g = DALInt(INT_RACEDAY_GAME_TYPE);
    if (mOrigin == ORIGIN_HUB) {
        if (!mIsPlayerLeader) {
            lock({0, 1, 2, 3, 4});
            return;
        }
        lock({0});
        if (DALInt(INT_RACEDAY_PRIVATE_RACE) == 0)
            lock({4});
    }
    switch (mEntryPoint) {
    case 0:
        lock({1, 3, 4});
        lock({2});
        gTheDALManager.SetInt(INT_RACEDAY_COLLISIONS, 1);
        break;
    case 1:
        lock({3, 4});
        if (mIsNextGen)
            lock({0});
        gTheDALManager.SetInt(INT_RACEDAY_GAME_TYPE, 0);
        lock({2});
        gTheDALManager.SetInt(INT_RACEDAY_COLLISIONS, 1);
        break;
    case 2:
        // Game type 1 fixes three settings and locks rows 1, 2 and 4. Another type opens rows 1
        // and 2 again, but row 4 only outside the hub, because in the hub the private-race check
        // above decides it.
        if (g == 1) {
            gTheDALManager.SetInt(INT_RACEDAY_AI_OPPONENTS, 1);
            gTheDALManager.SetInt(INT_RACEDAY_COLLISIONS, 1);
            gTheDALManager.SetInt(INT_RACEDAY_PRIVATE_RACE, 0);
            lock({1, 2, 4});
        } else {
            lock({1, 2}, false);
            if (mOrigin != ORIGIN_HUB)
                lock({4}, false);
        }
        break;
    default:
        break;
    }
}

void FERaceDaySettingsStateManager::AcceptNewSetting(int id, int value) {
    // The value is stored first because LockOptions reads the game type and the private-race
    // setting back from the store. LockOptions may overwrite other settings in turn, so the
    // refresh comes last and shows the final values.
    gTheDALManager.SetInt(id, value);
    LockOptions();
    if (FERaceDaySettingsScreen *screen = FERaceDaySettingsScreen::spInstance)
        screen->FindUnlockedWidgetPos(eSD_NEXT);
    RefreshSettingsScreen();
}

bool FERaceDaySettingsStateManager::CheckUserHasSeenWarning(bool ranked) {
    const int id = ranked ? INT_CAREER_RACEDAY_RANKED_WARNING_SEEN : INT_CAREER_RACEDAY_UNRANKED_WARNING_SEEN;
    int seen = 0;
    gTheDALManager.GetInt(id, seen);
    if (seen == 0)
        gTheDALManager.SetInt(id, 1);
    return seen > 0;
}
