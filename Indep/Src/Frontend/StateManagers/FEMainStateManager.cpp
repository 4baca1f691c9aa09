/*
 * Leads from the main menu into the career, the race days, the options and the memory-card
 * operations. Start() turns the entry point into a screen or a child flow, the option handlers
 * build the tree's branches and start further children, and HandleChildFlowDone() decides from the
 * current state and the child's result what comes next. ContinueCareer() is the common way back
 * into a career and falls back to StartCareer() when there is none to resume. Career and card
 * status is read afresh from the data layer through Value(), so the branches must be rebuilt after
 * an operation that changes it.
 */
#include "Frontend/StateManagers/FEMainStateManager.hpp"

#include "Database/DAL/DALCareerCommands.hpp"
#include "Database/DAL/DALCareerIds.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/FECareer.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/MemoryCard/JyxMemcardInterface.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Common/FETreeData.hpp"
#include "Frontend/MenuScreens/Customize/FeGarageMain.hpp"
#include "Frontend/MenuScreens/FeMainMenu.hpp"
#include "Frontend/StateManagers/Hub/FEHubMapStateManager.hpp"
#include "Frontend/StateManagers/FEMoviesStateManager.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardStateManager.hpp"
#include "Frontend/StateManagers/Options/FEOptionsStateManager.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Misc/LoadingMonitor.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bPrintf.hpp"
#include "generated/Events/ELoadingScreenOn.hpp"

namespace {

using MC = Qiv::Memcard::MCStateManager;

// Entry points accepted by Start(). The range test there and the table in ContinueCareer() depend
// on these numbers: 28 and above are treated as career returns.
constexpr int kEntryMainMenu = 3;
constexpr int kEntryHubMap = 25;
constexpr int kEntryHubMapRaceDay = 26;
constexpr int kEntryHubMapCarSelect = 27;
constexpr int kEntryKingIntro = 28;
constexpr int kEntryKingProgress = 29;
constexpr int kEntryKingDefeated = 30;
constexpr int kEntryLast = 34;

// Ids for the data layer: the first three are read through Value(), the kSetHub ones are written
// by ContinueCareer().
constexpr int kMemcardIsEnabled = 19013;
constexpr int kMemcardIsCareerLoaded = 19003;
constexpr int kMemcardIsAliasLoaded = 19001;
constexpr int kSetHubKingIntro = 6035;
constexpr int kSetHubKingIntroSpeed = 6036;
constexpr int kSetHubKingIntroDrift = 6037;
constexpr int kSetHubKingIntroDrag = 6038;
constexpr int kSetHubKingIntroGrip = 6039;
constexpr int kSetHubKingProgress = 6040;

constexpr unsigned kLabelContinue = 0x8098a54cu;
constexpr unsigned kLabelResume = 0x178a09e2u;
constexpr unsigned kLabelLoad = 0xb24a4ac3u;
constexpr unsigned kLabelNewCareer = 0x424b7d9eu;
constexpr unsigned kLabelNewAlias = 0xd6db7dedu;
constexpr unsigned kLabelSaveAlias = 0xb24de892u;

// Starts from 0, so an id for which GetInt() writes nothing reads as "no" or "none" to the
// callers.
int Value(int id) {
    int v = 0;
    gTheDALManager.GetInt(id, v, -1, -1, -1);
    return v;
}

FeMainMenu *Menu() {
    return FeMainMenu::Get();
}

} // namespace

void FEMainStateManager::Start() {
    bPrintf("FEMain: entry %d\n", mEntryPoint);
    int entry = mEntryPoint;
    // A race outside a career (a direct race's race day) comes back through
    // the career's return: with no career to continue, the menu.
    if (entry == kEntryHubMap && Value(INT_CAREER_CAN_RESUME) == 0 && !SkipCareerIntro)
        entry = kEntryMainMenu;
    if (entry < kEntryMainMenu || entry > kEntryLast)
        return;
    if (entry == kEntryMainMenu) {
        if (FeGarageMain::spInstance)
            FeGarageMain::spInstance->PlayICECam("FEICECAM_CAM1");
        Push("FeMainMenu.fng", STATE_MAIN);
        return;
    }
    // Entry 25 and entries 28 to 34 share this path. mEntryPoint keeps its value, since
    // ContinueCareer() looks it up in its table.
    if (entry == kEntryHubMap || entry >= kEntryKingIntro) {
        ContinueCareer();
        return;
    }
    // The race-day and car-select entries share STATE_RACE_DAY, so their results are handled
    // alike; only the hub map's own entry option differs.
    if (entry == kEntryHubMapRaceDay) {
        PushChildManager(
            FEHubMapStateManager::CreateHubMapStateManager(this, FEHubMapStateManager::HUBMAP_ENTER_RACEDAY),
            STATE_RACE_DAY);
        return;
    }
    if (entry == kEntryHubMapCarSelect)
        PushChildManager(FEHubMapStateManager::CreateHubMapStateManager(
                             this, FEHubMapStateManager::HUBMAP_ENTER_CAR_SELECT),
                         STATE_RACE_DAY);
}

// Continue and resume are the same option under two labels, and at most one is added. With the
// card enabled, career and alias loaded and a resume value of 0, the row reads resume; with
// neither loaded and no SkipCareerIntro, only load and new appear. With the card disabled,
// continue is offered whatever is loaded.
void FEMainStateManager::BuildCareerBranch(FETreeDataList *list) {
    const bool loaded = Value(kMemcardIsCareerLoaded) != 0 && Value(kMemcardIsAliasLoaded) != 0;
    const bool cardEnabled = Value(kMemcardIsEnabled) != 0;
    if ((Value(INT_CAREER_CAN_RESUME) > 0 && loaded) || SkipCareerIntro || !cardEnabled)
        list->AddTail(new FETreeDataNode(FEOPTION_MEMCARD_CONTINUE_CAREER, nullptr, 0, kLabelContinue));
    else if (loaded)
        list->AddTail(new FETreeDataNode(FEOPTION_MEMCARD_CONTINUE_CAREER, nullptr, 0, kLabelResume));
    list->AddTail(new FETreeDataNode(FEOPTION_MEMCARD_LOAD_CAREER, nullptr, 0, kLabelLoad));
    list->AddTail(new FETreeDataNode(FEOPTION_MEMCARD_NEW_CAREER, nullptr, 0, kLabelNewCareer));
}

void FEMainStateManager::BuildAliasBranch(FETreeDataList *list) {
    list->AddTail(new FETreeDataNode(FEOPTION_MEMCARD_LOAD_ALIAS, nullptr, 0, kLabelLoad));
    list->AddTail(new FETreeDataNode(FEOPTION_MEMCARD_NEW_ALIAS, nullptr, 0, kLabelNewAlias));
    // Saving needs a loaded alias, so this row can appear or vanish after a card operation;
    // HandleChildFlowDone() rebuilds the branch for that reason.
    if (Value(kMemcardIsAliasLoaded) >= 1)
        list->AddTail(new FETreeDataNode(FEOPTION_MEMCARD_SAVE_ALIAS, nullptr, 0, kLabelSaveAlias));
}

void FEMainStateManager::SetupHelp() {
    if (FeMainMenu *menu = Menu()) {
        (void)menu->GetOptionHighlighted();
        menu->ShowYHelpLong(false);
    }
}

void FEMainStateManager::HandleScreenConstructed() {
    FeMainMenu *menu = Menu();
    // A menu that already has a level keeps it; adding the root rows again would stack a second
    // root on top.
    if (mCurState != STATE_MAIN || !menu || menu->GetCurrentLevel())
        return;
    FETreeDataList rows;
    FETreeData::GetChildren(FEOPTION_MAIN_ROOT, &rows);
    menu->AddLevel(&rows);
    menu->SetTitleHash(kMenuTitle);
}

// Fills the preview with the highlighted row's children. The career and profile branches are built
// on the spot because their rows depend on what is loaded; the rest come from the static tree.
void FEMainStateManager::HandleOptionHighlighted(unsigned option) {
    FeMainMenu *menu = Menu();
    if (!menu)
        return;
    FETreeDataList children;
    if (option == FEOPTION_CAREER) {
        BuildCareerBranch(&children);
    } else if (option == FEOPTION_PROFILE_MANAGER) {
        BuildAliasBranch(&children);
        menu->ShowYHelp(false);
    } else {
        FETreeData::GetChildren(static_cast<eFEStaticTreeOptionId>(option), &children);
        menu->ShowYHelp(false);
    }
    menu->SetPreview(&children);
    SetupHelp();
}

// The tree must not react while the card flow is on top of it, so its input is switched off here.
// Each STATE_MEMCARD state started this way has to call EnableMenuInput() when it returns, or the
// menu stays dead.
void FEMainStateManager::PushMemcard(int entryPoint, int state) {
    if (FeMainMenu *menu = Menu())
        menu->SetTreeInputEnabled(false);
    PushChildManager(FEMemcardStateManager::CreateInstance(this, entryPoint), state);
}

void FEMainStateManager::EnableMenuInput() {
    if (FeMainMenu *menu = Menu())
        menu->SetTreeInputEnabled(true);
}

void FEMainStateManager::HandleOptionSelected(unsigned option, ePadButton) {
    if (mCurState != STATE_MAIN)
        return;
    switch (option) {
    case FEOPTION_RACE_DAY:
        // Replaces the menu's screen rather than covering it, which is why the end of
        // STATE_RACE_DAY pushes the menu again unless the flow exits.
        SwitchChildManager(
            FEHubMapStateManager::CreateHubMapStateManager(this, FEHubMapStateManager::HUBMAP_ENTER_RACEDAY),
            STATE_RACE_DAY, 1);
        return;
    case FEOPTION_OPTIONS:
        PushChildManager(FEOptionsStateManager::CreateInstance(this, 0), STATE_OPTIONS);
        return;
    case FEOPTION_QUIT_GAME:
        ShowDialog(STATE_QUIT_GAME_CONFIRM);
        return;
    case FEOPTION_MEMCARD_CONTINUE_CAREER:
        ContinueCareer();
        return;
    case FEOPTION_MEMCARD_LOAD_CAREER:
        // A career can be loaded only once an alias is; otherwise a dialog says so and the card
        // flow is not started.
        if (Value(kMemcardIsAliasLoaded) < 1)
            ShowDialog(STATE_MUST_LOAD_ALIAS);
        else
            PushMemcard(FEMemcardStateManager::ENTRY_TREE_LOAD_CAREER, STATE_MEMCARD_CAREER_LOAD);
        return;
    case FEOPTION_MEMCARD_SAVE_CAREER:
        PushMemcard(FEMemcardStateManager::ENTRY_TREE_SAVE_CAREER, STATE_MEMCARD_CAREER_SAVE);
        return;
    case FEOPTION_MEMCARD_NEW_CAREER:
        PushMemcard(FEMemcardStateManager::ENTRY_NEW_CAREER, STATE_MEMCARD_CAREER_NEW);
        return;
    case FEOPTION_MEMCARD_LOAD_ALIAS:
        PushMemcard(FEMemcardStateManager::ENTRY_TREE_LOAD_ALIAS, STATE_MEMCARD_ALIAS_LOAD);
        return;
    case FEOPTION_MEMCARD_SAVE_ALIAS:
        PushMemcard(FEMemcardStateManager::ENTRY_TREE_SAVE_ALIAS, STATE_MEMCARD_ALIAS_SAVE);
        return;
    case FEOPTION_MEMCARD_NEW_ALIAS:
        PushMemcard(FEMemcardStateManager::ENTRY_NEW_ALIAS, STATE_MEMCARD_ALIAS_NEW);
        return;
    default:
        return;
    }
}

// Three outcomes: nothing to resume starts a new career, a startup hub resumes the career and ends
// this flow with 0, and anything else opens the hub map. SkipCareerIntro counts as resumable even
// when the data layer says no.
void FEMainStateManager::ContinueCareer() {
    const bool canResume = Value(INT_CAREER_CAN_RESUME) != 0 || SkipCareerIntro;
    const bool startupHub = Value(INT_CAREER_HAS_STARTUPHUB) != 0;
    if (!canResume) {
        StartCareer();
        return;
    }
    if (SkipCareerIntro && GTorquewayGame::mObj)
        GTorquewayGame::mObj->DDayFlowDone();
    if (startupHub) {
        DALCareerCommands::ResumeCareer resume;
        gTheDALManager.HandleCommand(&resume, -1);
        if (FE::Career::FECareer::sInstance)
            FE::Career::FECareer::sInstance->mHubEnteredFromCarSelect = true;
        // Passes on whether this continue follows a load from the card; HandleChildFlowDone() sets
        // the flag just before calling here.
        if (Qiv::Memcard::JyxMemcardInterface::sInstance)
            Qiv::Memcard::JyxMemcardInterface::sInstance->SetDidJustLoad(mJustLoadedCareer);
        Exit(0, true);
        return;
    }
    struct Row {
        int entry, value, hubEntry;
    };
    // Maps a king entry to the data-layer flag to raise and the hub map entry to use. Entry 31,
    // for instance, sets id 6036 to 1 and opens the map with HUBMAP_ENTER_KING_FLOW_INTRO. A value
    // of 0 means there is no flag to set.
    static constexpr Row kRows[] = {
        {kEntryKingIntro, kSetHubKingIntro, FEHubMapStateManager::HUBMAP_ENTER_KING_FLOW_INTRO},
        {kEntryKingProgress, kSetHubKingProgress, FEHubMapStateManager::HUBMAP_ENTER_KING_FLOW_PROGRESS},
        {kEntryKingDefeated, 0, FEHubMapStateManager::HUBMAP_ENTER_KING_FLOW_DEFEATED},
        {31, kSetHubKingIntroSpeed, FEHubMapStateManager::HUBMAP_ENTER_KING_FLOW_INTRO},
        {32, kSetHubKingIntroDrift, FEHubMapStateManager::HUBMAP_ENTER_KING_FLOW_INTRO},
        {33, kSetHubKingIntroDrag, FEHubMapStateManager::HUBMAP_ENTER_KING_FLOW_INTRO},
        {34, kSetHubKingIntroGrip, FEHubMapStateManager::HUBMAP_ENTER_KING_FLOW_INTRO},
    };
    int hubEntry = FEHubMapStateManager::HUBMAP_ENTER_CAREER;
    for (const Row &row : kRows)
        if (row.entry == mEntryPoint) {
            if (row.value)
                gTheDALManager.SetInt(row.value, 1);
            hubEntry = row.hubEntry;
            // The entry is used up, so a later continue from the menu opens the plain career map
            // instead of repeating the king flow.
            mEntryPoint = FEENTRY_NONE;
            break;
        }
    FEStateManager *map = FEHubMapStateManager::CreateHubMapStateManager(this, hubEntry);
    // Coming straight from Start() no screen has been pushed, so there is nothing to replace. From
    // the main menu, the screens pushed so far give way to the map.
    if (mNumScreensPushed == 0)
        PushChildManager(map, STATE_CAREER);
    else
        SwitchChildManager(map, STATE_CAREER, mNumScreensPushed);
}

// The career is started in the data layer before the movie plays, so it exists by the time
// STATE_CAREER_INTRO ends and the first race day is entered.
void FEMainStateManager::StartCareer() {
    DALCareerCommands::StartCareer start;
    gTheDALManager.HandleCommand(&start, -1);
    PushChildManager(new FEMoviesStateManager(this, "fmv01_career_intro", false), STATE_CAREER_INTRO);
}

// The state tells which child ended, and the meaning of result depends on it: 1 ends the flow
// after the hub map, but asks for a save after code entry. Cases that return skip the help update
// at the bottom, which is meant for the menu.
void FEMainStateManager::HandleChildFlowDone(int result) {
    FeMainMenu *menu = Menu();
    switch (mCurState) {
    case STATE_AUTOLOGIN:
    case STATE_MEMCARD_SET_ACTIVE_CARD:
        ChangeState(STATE_MAIN);
        break;
    case STATE_AUTOSAVE:
        Push("FeMainMenu.fng", STATE_MAIN);
        break;
    case STATE_CAREER:
    case STATE_RACE_DAY:
        if (result == 1) {
            Exit(0, true);
            return;
        }
        // The hub map entered the race day in the front end.
        if (result == FEHubMapStateManager::kExitToHub) {
            Exit(kExitToHub, true);
            return;
        }
        // Any other result means the player came back from the map; the menu's screen is no longer
        // there and has to be pushed again.
        Push("FeMainMenu.fng", STATE_MAIN);
        break;
    case STATE_CAREER_INTRO:
        // The career's first day is its first race day, entered as the hub
        // map's race-day row does.
        if (FEManager::mInstance)
            FEManager::mInstance->mCurrentLoadingState = FEManager::LS_LOADING_DDAY;
        ELoadingScreenOn::Create(LoadingMonitor::eLOADING_START_RACE, LS_LOADING_DDAY);
        if (FEHubMapStateManager::EnterFirstRaceDay()) {
            Exit(kExitToHub, true);
            return;
        }
        // Reached when EnterRaceDay() refused, for example because the game or the career does not
        // exist; the exit value 1 then tells the parent that no hub was made current.
        Exit(1, true);
        return;
    case STATE_MEMCARD_ALIAS_SAVE:
    case STATE_MEMCARD_ALIAS_LOAD:
    case STATE_MEMCARD_ALIAS_NEW:
        EnableMenuInput();
        if (menu) {
            // The rows are built anew because a load, save or new alias can change whether the
            // save row belongs there.
            FETreeDataList rows;
            BuildAliasBranch(&rows);
            menu->RefreshCurrentLevel(&rows, true);
        }
        ChangeState(STATE_MAIN);
        break;
    case STATE_MEMCARD_ALIAS_FIND:
        EnableMenuInput();
        if (menu)
            menu->ResetHighlighted();
        ChangeState(STATE_MAIN);
        break;
    case STATE_MEMCARD_CAREER_SAVE:
        EnableMenuInput();
        ChangeState(STATE_MAIN);
        break;
    case STATE_MEMCARD_CAREER_LOAD:
        EnableMenuInput();
        if (result == MC::EXIT_CONTINUE_CAREER) {
            ChangeState(STATE_MAIN);
            // Must be set before ContinueCareer(), which hands it to the memory-card interface.
            mJustLoadedCareer = true;
            ContinueCareer();
        } else if (result == MC::EXIT_NEW_CAREER) {
            StartCareer();
        } else {
            if (menu) {
                // The load did not lead into a career, so the menu stays, with rows that match
                // what is loaded now.
                FETreeDataList rows;
                BuildCareerBranch(&rows);
                menu->RefreshCurrentLevel(&rows, true);
            }
            ChangeState(STATE_MAIN);
        }
        break;
    case STATE_MEMCARD_CAREER_NEW:
        EnableMenuInput();
        // A new career also starts when the player goes on without a memory card; other results
        // return to the menu.
        if (result == MC::EXIT_SUCCESSFUL || result == MC::EXIT_CREATE_NO_MEMCARD ||
            result == MC::EXIT_NEW_CAREER)
            StartCareer();
        else
            ChangeState(STATE_MAIN);
        break;
    case STATE_OPTIONS:
        if (result == 0) {
            ChangeState(STATE_MAIN);
            if (menu)
                menu->ResetHighlighted();
        }
        break;
    case STATE_CODE_ENTRY:
        // Both ways end at the main menu: at once, or through STATE_AUTOSAVE, which pushes it when
        // the save is done.
        if (result == 1)
            PushChildManager(
                FEMemcardStateManager::CreateInstance(this, FEMemcardStateManager::ENTRY_SAVE_CHANGES),
                STATE_AUTOSAVE);
        else
            Push("FeMainMenu.fng", STATE_MAIN);
        break;
    default:
        return;
    }
    SetupHelp();
}

// Chooses the dialog by state, so the state has to be set before the dialog is asked for.
void FEMainStateManager::HandleShowDialog() {
    if (mCurState == STATE_MUST_LOAD_ALIAS)
        FEDialogScreen::ShowOk(kMustLoadAliasText);
    else if (mCurState == STATE_QUIT_GAME_CONFIRM)
        FEDialogScreen::ShowOkCancel(kQuitGameText);
}

void FEMainStateManager::HandleButtonPressed(unsigned button) {
    if (mCurState == STATE_MUST_LOAD_ALIAS) {
        HandlePadBack();
        return;
    }
    if (mCurState == STATE_QUIT_GAME_CONFIRM) {
        // Only this button raises the quit flag; either answer then closes the dialog and returns
        // to the menu.
        if (button == FEDialogScreen::GetButtonHash(1))
            ExitTheGameFlag = 1;
        PopBack(STATE_MAIN);
    }
}

// The main menu is the bottom of this flow, so back at its root level only plays a sound and does
// not exit. Pad left is routed here too.
void FEMainStateManager::HandlePadBack() {
    if (mCurState == STATE_MAIN) {
        FeMainMenu *menu = Menu();
        if (menu && menu->mNumLevels == 1)
            FESound::PlayId(19);
        return;
    }
    if (mCurState == STATE_MUST_LOAD_ALIAS) {
        FESound::PlayId(2);
        PopBack(STATE_MAIN);
    }
}
