/*
 * Runs the pause menu, from the check that pausing is allowed to the event that ends it. Menu rows
 * come from a static option tree, filtered for the current race, and the state number tracks how
 * deep the player has gone; changed values are written to the data layer at once. Restarting and
 * quitting ask first, and some rows hand over to a child manager whose end is handled in
 * HandleChildFlowDone. Handlers only pick an exit point through Exit, and HandleFlowDone turns it
 * into the events that restart or leave the race.
 */
#include "Frontend/StateManagers/Pause/FEPauseStateManager.hpp"

#include "Frontend/StateManagers/Customize/FECustomizeTuningStateManager.hpp"
#include "Frontend/StateManagers/PostRace/FixCarStateManagers.hpp"

#include "Animation/NIS.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Frontend/Hud/IHud.hpp"
#include "Database/DAL/DALCareerIds.hpp"
#include "Database/DAL/DALEvent.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALRacerCommands.hpp"
#include "Database/DAL/DALVehicleCommands.hpp"
#include "Database/FECareer.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEPackageData.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Hud/FEngHud.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Ingame/FePauseMain.hpp"
#include "Frontend/StateManagers/FEGameModes.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardStateManager.hpp"
#include "Frontend/StateManagers/Options/FeControllerOptionsStateManager.hpp"
#include "Frontend/StateManagers/PreRace/FEPreRaceMatchupStateManager.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Generated/Messages/MNotifyEscaped.hpp"
#include "Input/IOModule.hpp"
#include "Misc/LoadingMonitor.hpp"
#include "Misc/Startup.hpp"
#include "QivXSound/SndControlState.hpp"
#include "generated/Events/ELoadingScreenOn.hpp"
#include "generated/Events/EQuitToFE.hpp"
#include "generated/Events/ERestartRace.hpp"
#include "generated/Events/EUnPause.hpp"

namespace {

constexpr unsigned kGameplayPort = 0x20D60DBFu;
constexpr int kEscapedFromEvent = 2;
constexpr int kIntIsChallenge = 14018;
constexpr int kRacerIsCrashing = 1059;
constexpr int kRacerPercentCompleted = 1002;
constexpr int kIntEventIsPracticeRace = 3050;

constexpr unsigned kTitle = 0x4B4972B2u;
constexpr unsigned kOnlineTitle = 0x19A8C0AFu;
constexpr unsigned kSliderHelp = 0x57198FFFu;
constexpr unsigned kRestartText = 0x8A215978u;
constexpr unsigned kOnlineText = 0x0EFF7C91u;
constexpr unsigned kQuitText = 0x47103A4Du;
constexpr unsigned kDefaultText = 0x25B3C0DEu;

// Returns start if the lookup leaves v untouched, so a caller can pick a fallback that stands out;
// PlayerHasValidBluePrint passes -1 to notice that there is no car.
int Value(int id, int i1 = -1, int start = 0) {
    int v = start;
    gTheDALManager.GetInt(id, v, i1, -1, -1);
    return v;
}

FePauseMain *Screen() {
    return FePauseMain::spInstance;
}

// With no front-end manager the port becomes -1, which is rejected before the cast to a joystick
// port.
bool ControllingPortHasWheel() {
    FEManager *fe = FEManager::mInstance;
    const int port = fe ? fe->GetPlayersJoystickPort(fe->mCurrControllingPlayer) : -1;
    return port >= 0 && IsJoystickTypeWheel(static_cast<JoystickPort>(port));
}

} // namespace

// Unless SkipFE is set, the damage record is run through the data layer here, once;
// HandleRestartRequest later decides from it.
FEPauseStateManager::FEPauseStateManager(FEStateManager *parent)
    : FEStateManager(parent), mpDamageInfo(std::make_unique<DALCareerCommands::CarDamageInfoFromRace>(0)) {
    if (!SkipFE)
        gTheDALManager.HandleCommand(mpDamageInfo.get(), -1);
}

// A menu snapshot is still owned here if no rebuilt screen has consumed it.
FEPauseStateManager::~FEPauseStateManager() {
    delete mpStateData;
}

bool FEPauseStateManager::HandleIsGameMode(int mode) {
    return mode == FE_GAME_MODE_PAUSE;
}

int FEPauseStateManager::Player() const {
    FEManager *fe = FEManager::mInstance;
    return fe ? fe->mCurrControllingPlayer : 0;
}

// Each test is a reason to refuse. A missing object skips its test, so with no cFEng instance
// neither package test can refuse.
bool FEPauseStateManager::CanPause() {
    cFEng *eng = cFEng::mInstance;
    if (eng && eng->IsPackageInControl("X360_Pause.fng"))
        return false;
    if (INIS::mInstance && INIS::mInstance->IsPlaying())
        return false;
    if (IPlayer *player = IPlayer::First(PLAYER_LOCAL))
        if (IHud *hud = player->GetHud())
            if (IFadeToBlack *fade = hud->QueryInterface<IFadeToBlack>(); fade && fade->IsFading())
                return false;
    if (FEPreRaceMatchupStateManager::sInstance || FEMemcardStateManager::sInstance)
        return false;
    if (eng && eng->IsPackageInControl(GetLoadingScreenPackageName()))
        return false;
    return true;
}

void FEPauseStateManager::Start() {
    if (!CanPause()) {
        Exit(PAUSESTATE_NORMAL, false);
        return;
    }
    ProfilerNotifyPaused();
    // Read once and kept. It must be set before the menu appears, as the row filter and
    // HandleScreenTick rely on it.
    mbIsOnlineRace = Value(INT_EVENT_IS_ONLINE) > 0;
    SetSoundControlState(true, SNDSTATE_PAUSE, "FEManager::HandlePauseRequest::PAUSE_MENU");
    CreateMuteTree();
    ShowPauseMainMenu(PAUSESTATE_MAIN);
}

// Fills a newly built menu, and only in the main state or on the first level. A saved snapshot
// takes priority over building rows from a root.
void FEPauseStateManager::HandleScreenConstructed() {
    FePauseMain *menu = Screen();
    if (!menu || (mCurState != PAUSESTATE_MAIN && mCurState != STATE_LEVEL_1))
        return;
    // Left by the trip to the controller options. It is used once and cleared, so the next new
    // screen starts from a root again.
    if (mpStateData) {
        menu->Init(mpStateData);
        delete mpStateData;
        mpStateData = nullptr;
        return;
    }
    menu->SetTitleText(kTitle);
    // The first match decides: an event that is both practice and online gets a practice root and
    // keeps the normal title.
    eFEStaticTreeOptionId root = FEOPTION_PAUSE_ROOT;
    if (Value(INT_EVENT_IS_DDAY) == 1) {
        root = FEOPTION_PAUSE_DDAY_ROOT;
    } else if (Value(kIntEventIsPracticeRace) == 1) {
        root = PlayerHasValidBluePrint() ? FEOPTION_PAUSE_TUNING_PRACTICE_ROOT : FEOPTION_PAUSE_PRACTICE_ROOT;
    } else if (Value(INT_EVENT_IS_ONLINE) == 1) {
        root = FEOPTION_PAUSE_ONLINE_ROOT;
        menu->SetTitleText(kOnlineTitle);
    }
    FETreeDataList rows;
    FETreeData::GetChildren(root, &rows);
    FilterOptionsForPauseMenu(&rows);
    menu->AddLevel(&rows);
}

// False for no car, a car that can't be customized, or one with no active blueprint; a single
// active entry is enough. The result chooses between the two practice roots.
bool FEPauseStateManager::PlayerHasValidBluePrint() {
    const int car = Value(DAL_CAREER_CAR, -1, -1);
    if (car == -1)
        return false;
    DALVehicleCommands::IsCustomizableCar customizable(static_cast<uint32_t>(car));
    gTheDALManager.HandleCommand(&customizable, -1);
    if (!customizable.mbFound)
        return false;
    DALVehicleCommands::GetBlueprintInfo blueprints(static_cast<uint32_t>(car));
    gTheDALManager.HandleCommand(&blueprints, -1);
    for (const DALVehicleCommands::BlueprintInfo &b : blueprints.mVector)
        if (b.active)
            return true;
    return false;
}

// Returns -1 when neither source has a race. That matches none of the kinds tested in IsFiltered,
// so the test there keeps the best-line row.
int FEPauseStateManager::GetRaceType() {
    const GRaceParameters *race = GRaceStatus::fObj ? GRaceStatus::fObj->GetRaceParameters() : nullptr;
    // Without a running race, the race the current event starts.
    if (!race && GRaceDatabase::mObj)
        race = GRaceDatabase::mObj->GetStartupRace();
    return race ? static_cast<int>(race->GetRaceType()) : -1;
}

// True means the row is removed. PauseFilterTable is consulted first, so an option listed there is
// hidden whatever the cases below would say.
bool FEPauseStateManager::IsFiltered(unsigned option) const {
    for (unsigned id : PauseFilterTable)
        if (option == id)
            return true;
    const int player = Player();
    switch (option) {
    case FEOPTION_PAUSE_RESTART_RACE:
        return Value(kRacerIsCrashing, 0) != 0;
    case FEOPTION_BESTLINE: {
        // Exact kinds: the mixed and class variants keep the option.
        const int type = GetRaceType();
        return type == 3 || type == 0 || type == 16 || type == 26;
    }
    // Offline this case keeps the row. Online the row goes once the hurry-up timer runs or the
    // player's progress reaches 90: at 89.9 it stays, at 90.0 it is gone. A lookup that fills in
    // nothing leaves 0, which does not hide it.
    case FEOPTION_PAUSE_QUIT_TO_HUB: {
        if (!mbIsOnlineRace)
            return false;
        float done = 0.0f;
        gTheDALManager.GetFloat(kRacerPercentCompleted, done, player, -1, -1);
        return (GRaceStatus::fObj && GRaceStatus::fObj->mHurryUpTimer.IsRunning()) || done >= 90.0f;
    }
    case FEOPTION_OPTIONS_INTERFACE:
    case FEOPTION_OPTIONS_ASSISTS:
        return Value(INT_IS_SPLIT_SCREEN) == 1;
    case FEOPTION_PAUSE_MUTEPLAYER:
        return mMutePlayerList.IsEmpty();
    case FEOPTION_OPTIONS_FORCE_FEEDBACK:
        return !ControllingPortHasWheel();
    default:
        return false;
    }
}

void FEPauseStateManager::FilterOptionsForPauseMenu(FETreeDataList *list) const {
    if (list)
        list->RemoveIf([this](unsigned id) { return IsFiltered(id); });
}

// With no screen this is false, so handlers that go on must still test the menu pointer
// themselves.
bool FEPauseStateManager::NavigationLocked() const {
    FePauseMain *menu = Screen();
    return menu && !menu->IsNavEnabled();
}

void FEPauseStateManager::HandleOptionHighlighted(unsigned option) {
    FePauseMain *menu = Screen();
    if (!menu)
        return;
    const auto id = static_cast<eFEStaticTreeOptionId>(option);
    const FETreeDataNode::eNodeType type = FETreeData::GetNodeType(id);
    // The help prompt belongs to rows that hold a value. For other rows it is hidden only if
    // navigation is on.
    if (type == FETreeDataNode::SLIDER || type == FETreeDataNode::LIST) {
        menu->ChangeYHelpText(Localize::GetLocalizedString(kSliderHelp));
        menu->ShowYHelp(true);
    } else if (menu->IsNavEnabled()) {
        menu->ShowYHelp(false);
    }
    // The rows of this option come from the manager's own list, not the static tree, so the lookup
    // below is bypassed.
    if (option == FEOPTION_PAUSE_MUTEPLAYER) {
        menu->SetPreview(&mMutePlayerList);
        return;
    }
    FETreeDataList children;
    FETreeData::GetChildren(id, &children);
    FilterOptionsForPauseMenu(&children);
    menu->SetPreview(&children);
}

// The state number is the depth. A choice on the main level is first offered as an action, and
// only an option that isn't one opens the next level.
void FEPauseStateManager::HandleOptionSelected(unsigned option, ePadButton) {
    if (NavigationLocked())
        return;
    switch (mCurState) {
    case PAUSESTATE_MAIN:
        if (!HandleMainLevelChoice(option))
            ChangeState(STATE_LEVEL_1);
        break;
    case STATE_LEVEL_1:
        if (option == FEOPTION_OPTIONS_CONTROLS) {
            if (FePauseMain *menu = Screen()) {
                // The menu is shown anew after the child ends, so its position is saved for
                // HandleScreenConstructed to restore. An older snapshot is freed first, as this
                // class owns it.
                delete mpStateData;
                mpStateData = menu->GetStateData();
            }
            SwitchChildManager(FeControllerOptionsStateManager::CreateInstance(this, 0),
                               PAUSESTATE_CONTROLLER_CONFIG, 1);
        } else {
            ChangeState(STATE_LEVEL_2);
        }
        break;
    case STATE_LEVEL_2:
    case STATE_LEVEL_3:
    case STATE_LEVEL_4:
    case STATE_LEVEL_5:
        // Relies on the level states being consecutive: STATE_LEVEL_2 leads to STATE_LEVEL_3, and
        // the last step is from 5 to 6. On STATE_LEVEL_6 a selection does nothing.
        ChangeState(mCurState + 1);
        break;
    default:
        break;
    }
}

// Returns true when the option was acted on; false tells the caller to go down a level instead.
bool FEPauseStateManager::HandleMainLevelChoice(unsigned option) {
    switch (option) {
    case FEOPTION_PAUSE_QUIT_TO_HUB:
        ShowDialog(Value(INT_EVENT_IS_ONLINE) ? PAUSESTATE_CONFIRM_EXIT_ONLINE : PAUSESTATE_CONFIRM_EXIT);
        return true;
    case FEOPTION_PAUSE_RESTART_RACE:
        ShowDialog(Value(INT_EVENT_IS_ONLINE) ? PAUSESTATE_CONFIRM_RESTART_ONLINE
                                              : PAUSESTATE_CONFIRM_RESTART);
        return true;
    case FEOPTION_PAUSE_CAR_TUNING:
        SwitchChildManager(new FECustomizeTuningStateManager(this, 1, nullptr), PAUSESTATE_CUSTOMIZE, 1);
        return true;
    default:
        return false;
    }
}

void FEPauseStateManager::HandleShowDialog() {
    switch (mCurState) {
    case PAUSESTATE_CONFIRM_RESTART:
        FEDialogScreen::ShowYesNo(kRestartText);
        break;
    case PAUSESTATE_CONFIRM_RESTART_ONLINE:
    case PAUSESTATE_CONFIRM_EXIT_ONLINE:
        FEDialogScreen::ShowYesNo(kOnlineText);
        break;
    case PAUSESTATE_CONFIRM_EXIT:
        FEDialogScreen::ShowYesNo(kQuitText);
        break;
    case STATE_DIALOG_CONFIRM_DEFAULT:
        FEDialogScreen::ShowYesNo(kDefaultText);
        break;
    default:
        break;
    }
}

// The restart and exit questions treat every button except yes as a refusal. The defaults question
// needs an explicit yes or no and ignores anything else.
void FEPauseStateManager::HandleButtonPressed(unsigned buttonHash) {
    const bool yes = buttonHash == FEDialogScreen::GetButtonHash(1);
    const bool no = buttonHash == FEDialogScreen::GetButtonHash(0);
    switch (mCurState) {
    case PAUSESTATE_CONFIRM_RESTART:
        if (yes)
            HandleRestartRequest();
        else
            PopBack(PAUSESTATE_MAIN);
        break;
    case PAUSESTATE_CONFIRM_RESTART_ONLINE:
        if (yes)
            Exit(PAUSESTATE_CONFIRMING_RESTART, true);
        else
            PopBack(mPrevState);
        break;
    case PAUSESTATE_CONFIRM_EXIT:
    case PAUSESTATE_CONFIRM_EXIT_ONLINE:
        if (yes)
            Exit(PAUSESTATE_CONFIRMING_JUMPTO_FE, true);
        else
            PopBack(PAUSESTATE_MAIN);
        break;
    case STATE_DIALOG_CONFIRM_DEFAULT:
        if (yes) {
            HandleReset();
            PopBack(mPrevState);
        } else if (no) {
            PopBack(mPrevState);
        }
        break;
    default:
        break;
    }
}

// The order of tests matters: an event without damage restarts at once, a challenge repairs with
// USE_CASH and restarts without asking, and only then does the damage level count. Level 0
// restarts; other levels open the fix-car flow, whose result 0 restarts and 1 returns to the menu.
void FEPauseStateManager::HandleRestartRequest() {
    if (Value(INT_EVENT_HAS_DAMAGE) == 0) {
        Exit(PAUSESTATE_CONFIRMING_RESTART, true);
        return;
    }
    if (Value(kIntIsChallenge) != 0) {
        mpDamageInfo->Repair(DALCareerCommands::CarDamageInfoFromRace::USE_CASH);
        Exit(PAUSESTATE_CONFIRMING_RESTART, true);
        return;
    }
    if (mpDamageInfo->mDamageLevel == 0) {
        Exit(PAUSESTATE_CONFIRMING_RESTART, true);
        return;
    }
    // The child gets a borrowed pointer to the damage record; this manager keeps ownership.
    PushChildManager(FixDamagedCarStateManager::CreateInstance(this, mpDamageInfo.get()),
                     PAUSESTATE_FIX_DAMAGED_CAR);
}

void FEPauseStateManager::HandleWidgetValueChanged(unsigned option, unsigned valueId) {
    mbShouldSave = true;
    FePauseMain *menu = Screen();
    const float value = menu ? menu->GetCurOptionValue() : 0.0f;
    const int player = Player();
    // SetInt is tried only if SetFloat returns false, and the cast drops the fraction, so 2.7
    // would be stored as 2. The row is refreshed only if one of them succeeds.
    if (gTheDALManager.SetFloat(static_cast<int>(valueId), value, player, -1, -1) ||
        gTheDALManager.SetInt(static_cast<int>(valueId), static_cast<int>(value), player, -1, -1))
        RefreshCurrentTreeNode(static_cast<int>(option));
}

void FEPauseStateManager::RefreshCurrentTreeNode(int option) {
    FePauseMain *menu = Screen();
    if (!menu)
        return;
    FETreeDataNode *node = FETreeData::GetDataNode(static_cast<eFEStaticTreeOptionId>(option));
    if (!node)
        return;
    menu->RefreshCurrentNodeData(node);
    // GetDataNode hands over a node that this method must free, once the menu has used it.
    delete node;
}

// Going up is the state number minus 1, the reverse of HandleOptionSelected, so STATE_LEVEL_3 goes
// back to STATE_LEVEL_2. On the main level it ends the pause.
void FEPauseStateManager::HandlePadBack() {
    if (NavigationLocked())
        return;
    if (FePauseMain *menu = Screen())
        menu->ShowYHelp(false);
    if (mCurState == PAUSESTATE_MAIN)
        Exit(PAUSESTATE_NORMAL, true);
    else if (mCurState >= STATE_LEVEL_1 && mCurState <= STATE_LEVEL_6)
        ChangeState(mCurState - 1);
    else if (mCurState == STATE_DIALOG_CONFIRM_DEFAULT)
        PopBack(mPrevState);
}

void FEPauseStateManager::HandlePadStart() {
    if (mCurState == PAUSESTATE_MAIN)
        HandlePadBack();
}

// Left works as back on the deeper levels. The main level is excluded, or pressing left there
// would end the pause.
void FEPauseStateManager::HandlePadLeft(unsigned) {
    if (mCurState != PAUSESTATE_MAIN)
        HandlePadBack();
}

// Decides whether the level around the option may be reset. The ids listed below are refused
// outright; the rest need a state from STATE_LEVEL_2 to STATE_LEVEL_6 and a parent, because
// HandleReset finds the level through it. The -1 passed when no menu exists is refused as
// negative.
bool FEPauseStateManager::CanDefaultOption(int option) const {
    if (NavigationLocked())
        return false;
    switch (option) {
    case 0:
    case 116:
    case 120:
    case 146:
    case 147:
    case 151:
    case 152:
    case 153:
    case 154:
    case 173:
    case 174:
        return false;
    default:
        break;
    }
    if (mCurState < STATE_LEVEL_2 || mCurState > STATE_LEVEL_6 || option < 0)
        return false;
    return FETreeData::GetParentID(static_cast<eFEStaticTreeOptionId>(option)) != FEOPTION_NULL;
}

void FEPauseStateManager::HandlePadButton5() {
    FePauseMain *menu = Screen();
    if (CanDefaultOption(menu ? menu->GetOptionHighlighted() : -1)) {
        FESound::PlayId(12);
        ShowDialog(STATE_DIALOG_CONFIRM_DEFAULT);
    } else {
        FESound::PlayId(27);
    }
}

// Resets the whole level, not just the highlighted row: it goes up to the parent and takes its
// children. Filtered rows are dropped first, so hidden options keep their values.
void FEPauseStateManager::HandleReset() {
    FePauseMain *menu = Screen();
    const int highlighted = menu ? menu->GetOptionHighlighted() : -1;
    if (highlighted < 0)
        return;
    FETreeDataList level;
    FETreeData::GetChildren(FETreeData::GetParentID(static_cast<eFEStaticTreeOptionId>(highlighted)), &level);
    FilterOptionsForPauseMenu(&level);
    SetOptionsToDefaultValue(&level);
}

void FEPauseStateManager::SetOptionsToDefaultValue(FETreeDataList *list) {
    if (!list)
        return;
    const int player = Player();
    for (FETreeDataNode *n : *list) {
        if (NavigationLocked())
            break;
        // Both kinds of default are tried, as nothing here tells whether the id holds an int or a
        // float. A default that is found is stored and also copied into the node, which keeps the
        // list passed to the refresh in step with the data layer.
        int i = 0;
        float f = 0.0f;
        if (gTheDALManager.GetDefaultInt(n->mData, i, player, -1, -1)) {
            gTheDALManager.SetInt(n->mData, i, player, -1, -1);
            n->mValue = static_cast<float>(i);
            n->RefreshStringVal();
        }
        if (gTheDALManager.GetDefaultFloat(n->mData, f, player, -1, -1)) {
            gTheDALManager.SetFloat(n->mData, f, player, -1, -1);
            n->mValue = f;
            n->RefreshStringVal();
        }
    }
    if (FePauseMain *menu = Screen())
        menu->RefreshCurrentLevel(list, true);
}

void FEPauseStateManager::HandleChildFlowDone(int result) {
    switch (mCurState) {
    case PAUSESTATE_CUSTOMIZE:
        ShowPauseMainMenu(PAUSESTATE_MAIN);
        break;
    // Coming back in STATE_LEVEL_1 lets HandleScreenConstructed restore the snapshot taken before
    // the child started.
    case PAUSESTATE_CONTROLLER_CONFIG:
        ShowPauseMainMenu(STATE_LEVEL_1);
        break;
    case PAUSESTATE_FIX_DAMAGED_CAR:
        if (result == 0)
            Exit(PAUSESTATE_CONFIRMING_RESTART, true);
        else if (result == 1)
            ChangeState(PAUSESTATE_MAIN);
        break;
    default:
        break;
    }
}

void FEPauseStateManager::HandleScreenTick() {
    if (!mbIsOnlineRace)
        return;
    // Online the race goes on: the car keeps its input under the menu.
    DALRacerCommands::TogglePlayerCarInput toggle;
    toggle.mbSetting = true;
    gTheDALManager.HandleCommand(&toggle, -1);
}

// Acts on the exit point chosen earlier. A restart leaves sShouldCreateHUD alone, while the other
// two exits set it.
void FEPauseStateManager::HandleFlowDone() {
    switch (mExitPoint) {
    case PAUSESTATE_NORMAL:
        FEngHud::sShouldCreateHUD = true;
        break;
    case PAUSESTATE_CONFIRMING_RESTART:
        ERestartRace::Create();
        break;
    case PAUSESTATE_CONFIRMING_JUMPTO_FE:
        // The pause that held the displays back ends with the race: the
        // next race makes its displays again.
        FEngHud::sShouldCreateHUD = true;
        if (Value(INT_EVENT_IS_DDAY) == 1) {
            if (FE::Career::FECareer *career = FE::Career::FECareer::sInstance)
                career->ssEventIndexToBeLocked = -1;
            if (FEManager *fe = FEManager::mInstance)
                fe->mCurrentLoadingState = FEManager::LS_LOADING_FE_FROM_HUB;
            EUnPause::Create();
            EQuitToFE::Create(FEENTRY_MAIN_MENU, 0);
        } else {
            // Outside D-Day the loading screen is requested before the game is unpaused, and the
            // escape message is posted last, after the career index has been reset.
            ELoadingScreenOn::Create(LoadingMonitor::eLOADING_RACE_OVER, ::LS_LOADING_HUB_FROM_EVENT);
            if (FE::Career::FECareer *career = FE::Career::FECareer::sInstance)
                career->ssEventIndexToBeLocked = -1;
            EUnPause::Create();
            MNotifyEscaped(kEscapedFromEvent).Post(EventSys::Hash32(kGameplayPort));
        }
        break;
    default:
        break;
    }
}
