/*
 * Runs the options tree: it follows the player's depth in mCurState, from STATE_MAIN through
 * STATE_LEVEL_1 to STATE_LEVEL_6, and writes changed values to gTheDALManager. Selecting an option
 * goes one state deeper, opens a dialog or screen, or starts a child flow; going back reverses the
 * step. mPrevState and mOldMenuState remember where a detour returns to, and mpStateData keeps the
 * menu's position while another screen replaces it. Leaving the tree first runs a profile save if
 * CanSave() allows it. A resolution change is applied on trial, with a timer that restores the old
 * value unless the player confirms.
 */
#include "Frontend/StateManagers/Options/FEOptionsStateManager.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Database/DAL/DALOptionsCommands.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenu.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Customize/FeGarageMain.hpp"
#include "Frontend/MenuScreens/FeMainMenu.hpp"
#include "Frontend/MenuScreens/Options/FePCOptions.hpp"
#include "Frontend/StateManagers/FECreditsStateManager.hpp"
#include "Frontend/StateManagers/JukeboxStateManager.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardStateManager.hpp"
#include "Frontend/StateManagers/Options/FeControllerOptionsStateManager.hpp"
#include "Input/IOModule.hpp"

namespace {

// Options left out of the lists while IsInHub() is true.
constexpr unsigned kHubFilter[] = {FEOPTION_CARS_DAMAGE, FEOPTION_OPTIONS_ONLINE_TOS, FEOPTION_RESOLUTION,
                                   FEOPTION_OPTIONS_AUDIO_MODE, FEOPTION_OPTIONS_AUDIO_QUALITY};
// Holds only id 0, so outside the hub this table removes no option with a non-zero id. The
// force-feedback rule in IsFiltered still applies there.
constexpr unsigned kMainFilter[] = {0};

constexpr unsigned kAssistDialog = 0x2B01FEECu;
constexpr unsigned kAssistButtons[3] = {0xD18E484Eu, 0x8B139859u, 0xDD697FF5u};
constexpr unsigned kLogoutDialog = 0xF9FDC2ADu;
constexpr unsigned kConfirmSettingDialog = 0x29D27AC7u;
constexpr unsigned kSettingWarningDialog = 0x0D03C58Fu;
constexpr unsigned kConfirmDefaultDialog = 0x25B3C0DEu;
constexpr unsigned kPCOptionsTitle = 0xAB6B751Cu;

int Player() {
    return FETreeData::GetOptionsPlayer();
}

// The four per-mode transmission settings, which HandleWidgetValueChanged also writes for player
// index 1.
bool IsTransmission(unsigned id) {
    return id == DAL_GRIP_TRANSMISSION || id == DAL_DRIFT_TRANSMISSION || id == DAL_DRAG_TRANSMISSION ||
           id == DAL_SPEED_TRANSMISSION;
}

// Turns a button hash into its position, 0 to 2, or -1 if it belongs to none of the three. The
// handlers compare positions rather than hashes.
int ButtonIndex(unsigned hash) {
    for (int i = 0; i < 3; ++i)
        if (FEDialogScreen::GetButtonHash(i) == hash)
            return i;
    return -1;
}

// Callers in this file pass the address of a local command, so the pointer is valid only for the
// length of the call.
void RunCommand(DLCommandObject *command) {
    gTheDALManager.HandleCommand(command, -1);
}

} // namespace

FEOptionsStateManager::FEOptionsStateManager(FEStateManager *parent, int mode)
    : FEStateManager(parent, mode) {}

// Both pointers are owned by this object. Deleting null does nothing, so neither has to be set.
FEOptionsStateManager::~FEOptionsStateManager() {
    delete[] mTosTextBuffer;
    delete mpStateData;
}

FEOptionsStateManager *FEOptionsStateManager::CreateInstance(FEStateManager *parent, int mode) {
    return new FEOptionsStateManager(parent, mode);
}

// Null in the hub, so each user tests the result. There the tree helpers quietly do nothing,
// GetOptionHighlighted gives -1 and IsEditingValue gives false.
FEAnimMenu *FEOptionsStateManager::GetScreen() const {
    // The hub screen is no tree menu until the hub is built.
    return IsInHub() ? nullptr : FeMainMenu::Get();
}

void FEOptionsStateManager::SetTreeInputEnabled(bool on) {
    if (FEAnimMenu *menu = GetScreen())
        menu->SetTreeInputEnabled(on);
}

// Takes over the menu's snapshot and frees the previous one. Without a menu it returns before the
// delete, so an earlier snapshot survives. HandleScreenConstructed uses it up when the main menu
// is built again.
void FEOptionsStateManager::SetStateData() {
    FEAnimMenu *menu = GetScreen();
    if (!menu)
        return;
    delete mpStateData;
    mpStateData = menu->GetStateData();
}

int FEOptionsStateManager::GetOptionHighlighted() const {
    FEAnimMenu *menu = GetScreen();
    return menu ? menu->GetOptionHighlighted() : -1;
}

// Navigation switched off in the menu is taken to mean that the player is adjusting a row's value.
bool FEOptionsStateManager::IsEditingValue() const {
    FEAnimMenu *menu = GetScreen();
    return menu && !menu->IsNavEnabled();
}

// While a value is being edited, selection and the pad handlers that test this gate return at
// once, so the same press cannot also move mCurState.
bool FEOptionsStateManager::InputGateClosed() const {
    return IsEditingValue();
}

// Folds the tree by queueing a back press to the menu's own package, so the menu performs the step
// itself and mCurState is not touched here.
void FEOptionsStateManager::CollapseTree() {
    FEAnimMenu *menu = GetScreen();
    if (menu && cFEng::mInstance)
        cFEng::mInstance->QueueGameMessage(kPadBack, menu->GetPackageName(), 255);
}

// Rebuilds the row's data from the option table, so the row shows the stored value. The node
// belongs to this method and is deleted after the refresh, so the menu must not hold on to it.
void FEOptionsStateManager::RefreshCurrentTreeNode(int option) {
    FEAnimMenu *menu = GetScreen();
    if (!menu)
        return;
    FETreeDataNode *node = FETreeData::GetDataNode(static_cast<eFEStaticTreeOptionId>(option));
    if (!node)
        return;
    menu->RefreshCurrentNodeData(node);
    delete node;
}

void FEOptionsStateManager::ShowDefaultButton(bool show) {
    if (IsInHub())
        return;
    FeMainMenu *menu = FeMainMenu::Get();
    if (!menu)
        return;
    menu->ShowYHelp(show);
    // The help text is set only when the button is shown; hiding it leaves the text alone.
    if (show)
        menu->ChangeYHelpText(Localize::GetLocalizedString(kDefaultsHelpText));
}

// True means the option is to be left out. The place-specific rules come first, then the
// force-feedback rule, which applies in the hub and outside it.
bool FEOptionsStateManager::IsFiltered(unsigned option) const {
    if (IsInHub()) {
        for (unsigned f : kHubFilter)
            if (f == option)
                return true;
        // In the hub, speech volume is also dropped when either the custom or the freestyle value
        // is non-zero.
        if (option == FEOPTION_OPTIONS_AUDIO_SPEECH_VOLUME) {
            int custom = 0, freestyle = 0;
            gTheDALManager.GetInt(kIntIsCustom, custom, -1, -1, -1);
            gTheDALManager.GetInt(kIntIsFreestyle, freestyle, -1, -1, -1);
            if (custom || freestyle)
                return true;
        }
    } else {
        for (unsigned f : kMainFilter)
            if (f == option)
                return true;
    }
    // Force feedback is offered only if the player's port holds a wheel. Without an FEManager the
    // port is -1, and that is what the wheel test receives.
    if (option == FEOPTION_OPTIONS_FORCE_FEEDBACK) {
        const int port = FEManager::mInstance ? FEManager::mInstance->GetPlayersJoystickPort(Player()) : -1;
        if (!IsJoystickTypeWheel(static_cast<JoystickPort>(port)))
            return true;
    }
    return false;
}

// Edits the caller's list in place and accepts null. The preview and the reset to defaults both
// use it, so a reset touches no option that the filter hides.
void FEOptionsStateManager::FilterOptions(FETreeDataList *list) const {
    if (list)
        list->RemoveIf([this](unsigned id) { return IsFiltered(id); });
}

// Tree input is switched off here and back on in HandleChildFlowDone, in the cases for
// STATE_MC_SAVE and STATE_MC_ENABLE_AUTOSAVE. A new state passed in needs a case there as well, or
// the tree stays deaf.
void FEOptionsStateManager::PushMemcard(int entryPoint, int state) {
    SetTreeInputEnabled(false);
    PushChildManager(FEMemcardStateManager::CreateInstance(this, entryPoint), state);
}

// ---- highlight and selection ----

void FEOptionsStateManager::HandleOptionHighlighted(unsigned option) {
    FEAnimMenu *menu = GetScreen();
    if (option == FEOPTION_OPTIONS_ASSISTS || !menu)
        return;
    if (option == FEOPTION_OPTIONS || option == FEOPTION_PAUSE_OPTIONS) {
        // The highlight is back on the options entry: the player has left.
        if (CanSave())
            PushMemcard(kMemcardSaveProfile, STATE_MC_SAVE);
        else
            Exit(0, false);
        return;
    }
    const auto id = static_cast<eFEStaticTreeOptionId>(option);
    // Only the row's kind matters here: it is read from the table rather
    // than from a node built with its values.
    const FETreeDataNode::eNodeType type = FETreeData::GetNodeType(id);
    // The defaults button belongs to rows that hold a value. On other rows it is hidden, except
    // during an edit, when it is left as it is.
    if (type == FETreeDataNode::SLIDER || type == FETreeDataNode::LIST)
        ShowDefaultButton(true);
    else if (!IsEditingValue())
        ShowDefaultButton(false);
    // This branch previews a list kept in a member and filled by SetupKorvaneOptions, so it skips
    // the table lookup and the filter below.
    if (option == FEOPTION_OPTIONS_ONLINE_KORVANE_OPTIONS) {
        SetupKorvaneOptions();
        menu->SetPreview(&mKorvaneOptionsTree);
        return;
    }
    // A local list, gone when this handler returns; the preview has to be set up from it within
    // the call.
    FETreeDataList children;
    FETreeData::GetChildren(id, &children);
    FilterOptions(&children);
    menu->SetPreview(&children);
}

void FEOptionsStateManager::HandleOptionSelected(unsigned option, ePadButton) {
    // A press made during an edit belongs to the value, not to the tree.
    if (InputGateClosed())
        return;
    switch (mCurState) {
    case STATE_MAIN: {
        FEStateManager *child = nullptr;
        int state = 0;
        // Three entries of the top level open a flow of their own; the rest simply lead down to
        // STATE_LEVEL_1.
        if (option == FEOPTION_OPTIONS_CONTROLS) {
            child = FeControllerOptionsStateManager::CreateInstance(this, 1);
            state = STATE_QIV_CONTROLLER_CONFIG;
        } else if (option == FEOPTION_OPTIONS_QIVTUNQ) {
            // The option id doubles as the state number for this child and for the credits.
            // HandleChildFlowDone has cases for the same ids, so the two places must agree.
            child = new JukeboxStateManager(this, 0);
            state = FEOPTION_OPTIONS_QIVTUNQ;
        } else if (option == FEOPTION_OPTIONS_CREDITS) {
            child = new FECreditsStateManager(this, 0);
            state = FEOPTION_OPTIONS_CREDITS;
        } else {
            ChangeState(STATE_LEVEL_1);
            return;
        }
        // The position has to be saved before the child takes over, because outside the hub the
        // menu is replaced and later built anew.
        SetStateData();
        // In the hub the child is pushed on top and the tree only loses its input. Elsewhere the
        // child is switched in, and HandleChildFlowDone pushes the main menu again afterwards.
        if (IsInHub()) {
            SetTreeInputEnabled(false);
            PushChildManager(child, state);
        } else {
            SwitchChildManager(child, state, 1);
        }
        return;
    }
    case STATE_LEVEL_1:
    case STATE_LEVEL_2:
    case STATE_LEVEL_3:
        // HandleOption gets the first say. When it returns false the tree goes one level down, for
        // example from STATE_LEVEL_2 to STATE_LEVEL_3, which relies on the level states being
        // consecutive numbers.
        if (!HandleOption(static_cast<int>(option)))
            ChangeState(mCurState + 1);
        return;
    // From here down no option has special handling, so selecting only descends. STATE_LEVEL_6
    // falls to the default case and goes no deeper.
    case STATE_LEVEL_4:
        ChangeState(STATE_LEVEL_5);
        return;
    case STATE_LEVEL_5:
        ChangeState(STATE_LEVEL_6);
        return;
    default:
        return;
    }
}

// Returns true if the option was dealt with here and the tree must not descend. The current level
// is noted in mOldMenuState first, so that the screens opened from here can return to it.
bool FEOptionsStateManager::HandleOption(int option) {
    mOldMenuState = mCurState;
    switch (option) {
    // Reported as handled with no further action, so mCurState stays at the present level.
    case FEOPTION_OPTIONS_ONLINE_SIGN_IN:
    case FEOPTION_OPTIONS_ONLINE_SIGN_OUT:
        return true;
    case FEOPTION_OPTIONS_ASSISTS:
        ShowDialog(STATE_DIALOG_SELECT_ASSIST);
        return true;
    case FEOPTION_RESOLUTION: {
        // Input goes off before the resolution screen covers the tree; HandlePadBack turns it on
        // again when the player leaves that screen.
        SetTreeInputEnabled(false);
        SetStateData();
        DALOptionsCommands::SetupPCOptions setup;
        RunCommand(&setup);
        // Remembers the resolution in force on entry, which DeclineSetting writes back if a trial
        // is refused or times out.
        gTheDALManager.GetInt(DAL_PC_DISPLAY_SCREEN_RESOLUTION, mnOldPCSetting, -1, -1, -1);
        Push("FePCOptions.fng", STATE_PC_OPTIONS);
        return true;
    }
    default:
        return false;
    }
}

// ---- values ----

void FEOptionsStateManager::HandleWidgetValueChanged(unsigned option, unsigned valueId) {
    FEAnimMenu *menu = GetScreen();
    const float value = menu ? menu->GetCurOptionValue() : 0.0f;
    const int player = Player();
    const int id = static_cast<int>(valueId);
    // Raised before either write is tried, so it is set even if both are refused.
    mbShouldSave = true;
    // The value arrives as a float and is offered as one first. If the id does not accept a float,
    // it is written as an integer, with the cast dropping any fraction: 1.0 becomes 1 and 2.9
    // would become 2.
    if (gTheDALManager.SetFloat(id, value, player, -1, -1)) {
        RefreshCurrentTreeNode(static_cast<int>(option));
        return;
    }
    bool written = gTheDALManager.SetInt(id, static_cast<int>(value), player, -1, -1);
    // Transmission settings are written a second time for player index 1, and the result of that
    // write decides whether the row is refreshed.
    if (IsTransmission(valueId))
        written = gTheDALManager.SetInt(id, static_cast<int>(value), 1, -1, -1);
    if (!written)
        return;
    RefreshCurrentTreeNode(static_cast<int>(option));
    // A widescreen change takes effect on the open menu at once, once the new value has been
    // stored.
    if (valueId == DAL_OPTIONS_WIDESCREEN) {
        if (menu)
            menu->SetAspectRatio();
    } else if (valueId == DAL_OPTIONS_AUTOSAVE_ON && value == 1.0f) {
        // Only switching autosave on starts the card flow; a value of 0 is just stored.
        PushMemcard(kMemcardEnableAutosave, STATE_MC_ENABLE_AUTOSAVE);
    }
}

// ---- defaults ----

bool FEOptionsStateManager::CanDefaultOption(int option) const {
    if (InputGateClosed())
        return false;
    // These entries cannot be reset from the button.
    switch (option) {
    case FEOPTION_GAMEPLAY_GLOBAL_OPTIONS:
    case FEOPTION_GAMEPLAY_MODE_OPTIONS:
    case FEOPTION_OPTIONS:
    case FEOPTION_PAUSE_OPTIONS:
    case FEOPTION_OPTIONS_FORCE_FEEDBACK:
    case FEOPTION_OPTIONS_ASSISTS:
    case FEOPTION_MODE_OPTIONS_GRIP:
    case FEOPTION_MODE_OPTIONS_DRIFT:
    case FEOPTION_MODE_OPTIONS_DRAG:
    case FEOPTION_MODE_OPTIONS_SPEED:
    case FEOPTION_OPTIONS_ONLINE_KORVANE_OPTIONS:
    case FEOPTION_OPTIONS_ONLINE_OTHER_OPTIONS:
        return false;
    default:
        break;
    }
    // Defaults are offered only while the player is inside the tree, not at STATE_MAIN or during a
    // dialog or child flow.
    if (mCurState < STATE_LEVEL_1 || mCurState > STATE_LEVEL_6)
        return false;
    // GetOptionHighlighted gives -1 when there is no menu, and that must not reach the table
    // lookup below.
    if (option < 0)
        return false;
    // HandleReset works on the children of the parent, so an option without a parent has no level
    // to reset.
    return FETreeData::GetParentID(static_cast<eFEStaticTreeOptionId>(option)) != FEOPTION_NULL;
}

// Only asks for confirmation. The values change in HandleButtonPressed, when the dialog returns
// button 1.
void FEOptionsStateManager::HandlePadButton5() {
    if (!CanDefaultOption(GetOptionHighlighted()))
        return;
    FESound::PlayId(12);
    ShowDialog(STATE_DIALOG_CONFIRM_DEFAULT);
}

// Resets the whole level, not just the highlighted row: it climbs to the parent and takes all its
// children that pass the filter. With five visible siblings, all five are processed.
void FEOptionsStateManager::HandleReset() {
    const int highlighted = GetOptionHighlighted();
    if (highlighted < 0)
        return;
    FETreeDataList level;
    FETreeData::GetChildren(FETreeData::GetParentID(static_cast<eFEStaticTreeOptionId>(highlighted)), &level);
    FilterOptions(&level);
    SetOptionsToDefaultValue(&level);
}

void FEOptionsStateManager::SetOptionsToDefaultValue(FETreeDataList *list) {
    if (!list || InputGateClosed())
        return;
    const int player = Player();
    for (FETreeDataNode *n : *list) {
        // The node's data field is the id of the stored value, which is separate from the option's
        // own id.
        const int id = n->mData;
        int i = 0;
        float f = 0.0f;
        // Each id is tried as an integer and then as a float; one with neither kind of default is
        // left unchanged.
        if (gTheDALManager.GetDefaultInt(id, i, player, -1, -1)) {
            // Autosave is forced to 1 whatever its stored default. The card flow that must follow
            // cannot start under the open dialog, so a flag leaves it to the next
            // HandleStateChange.
            if (id == DAL_OPTIONS_AUTOSAVE_ON) {
                i = 1;
                mDidJustDefaultAutosave = true;
            }
            gTheDALManager.SetInt(id, i, player, -1, -1);
            // The node is updated along with the stored value, because RefreshCurrentLevel below
            // is given these nodes.
            n->mValue = static_cast<float>(i);
            n->RefreshStringVal();
        } else if (gTheDALManager.GetDefaultFloat(id, f, player, -1, -1)) {
            gTheDALManager.SetFloat(id, f, player, -1, -1);
            n->mValue = f;
            n->RefreshStringVal();
        }
    }
    if (FEAnimMenu *menu = GetScreen())
        menu->RefreshCurrentLevel(list, true);
}

// ---- states, dialogs, children ----

void FEOptionsStateManager::HandleStateChange() {
    // Last step of a logout: HandleChildFlowDone pops back into this passing state, which is
    // swapped here for the level noted in mOldMenuState before the tree is folded.
    if (mCurState == STATE_ONLINE_LOGOUT_POPBACK) {
        ChangeState(mOldMenuState);
        CollapseTree();
    }
    if (mDidJustDefaultAutosave) {
        // Cleared before the push, so that a state change caused by the push cannot start the same
        // flow twice.
        mDidJustDefaultAutosave = false;
        PushMemcard(kMemcardEnableAutosave, STATE_MC_ENABLE_AUTOSAVE);
    }
    if (mPrevState == STATE_QIV_TERMS_ERROR)
        CollapseTree();
}

void FEOptionsStateManager::HandleScreenConstructed() {
    switch (mCurState) {
    case STATE_PC_OPTIONS:
        // The screen is filled here because its instance exists only once it has been constructed.
        // It gets a single option, the resolution, as entry 0.
        if (FePCOptions *pc = FePCOptions::mInstance) {
            pc->SetTitle(kPCOptionsTitle);
            pc->AddOption(DAL_PC_DISPLAY_SCREEN_RESOLUTION, 0);
            pc->SetInitialPosition(0, -1);
            pc->RefreshHeader();
        }
        return;
    case STATE_DIALOG_SELECT_ASSIST: {
        int level = 0;
        gTheDALManager.GetInt(DAL_OPTIONS_ASSIST_LEVEL, level, Player(), -1, -1);
        // The dialog has three buttons, for levels 0 to 2, so a stored level of 3 or more leaves
        // its initial selection alone.
        if (level < 3)
            if (FEDialogScreen *dialog = FEDialogScreen::Get())
                dialog->SetInitialOption(level);
        return;
    }
    case STATE_INIT_MAIN:
        // Puts the rebuilt menu back where the player left it. The snapshot serves once and is
        // then freed and cleared, so a later visit cannot restore an old position.
        if (mpStateData) {
            if (!IsInHub()) {
                if (FeMainMenu *menu = FeMainMenu::Get())
                    menu->Init(mpStateData);
                if (FeGarageMain::spInstance)
                    FeGarageMain::spInstance->ICECamFinished();
            }
            delete mpStateData;
            mpStateData = nullptr;
        }
        // STATE_INIT_MAIN only bridges the rebuild. Input is enabled last, after the position and
        // the state are both in place.
        ChangeState(STATE_MAIN);
        SetTreeInputEnabled(true);
        return;
    default:
        return;
    }
}

// Goes by mCurState, which names the child that was running. The exit point matters only for the
// controller, QIVTUNQ and credits group.
void FEOptionsStateManager::HandleChildFlowDone(int exitPoint) {
    switch (mCurState) {
    case FESTATE_MANAGER_PUSHED_TO_TOP: {
        const int h = GetOptionHighlighted();
        if (h == FEOPTION_OPTIONS_ONLINE_SIGN_IN || h == FEOPTION_OPTIONS_ONLINE_SIGN_OUT ||
            h == FEOPTION_OPTIONS_ONLINE_TOS) {
            ChangeState(mPrevState);
            CollapseTree();
        }
        return;
    }
    case STATE_QIV_CONTROLLER_CONFIG:
    case FEOPTION_OPTIONS_QIVTUNQ:
    case FEOPTION_OPTIONS_CREDITS:
        // Exit point 1 from the controller or QIVTUNQ flow marks the profile for saving. The
        // credits never do.
        if (exitPoint == 1 && mCurState != FEOPTION_OPTIONS_CREDITS)
            mbShouldSave = true;
        if (IsInHub()) {
            // No screen was replaced in the hub, so none will be constructed.
            // HandleScreenConstructed is therefore called by hand to carry the flow through
            // STATE_INIT_MAIN to STATE_MAIN.
            SetTreeInputEnabled(true);
            ChangeState(STATE_INIT_MAIN);
            HandleScreenConstructed();
        } else {
            Push("FeMainMenu.fng", STATE_INIT_MAIN);
        }
        return;
    // The player was already on the way out when this save began, so the flow ends whatever the
    // save's exit point was.
    case STATE_MC_SAVE:
        SetTreeInputEnabled(true);
        Exit(0, false);
        return;
    case STATE_MC_ENABLE_AUTOSAVE:
        SetTreeInputEnabled(true);
        // The row is read again because the stored setting may differ from what it showed before
        // the card flow ran.
        RefreshCurrentTreeNode(FEOPTION_OPTIONS_AUTOSAVE);
        ChangeState(mPrevState);
        return;
    case STATE_ONLINE_LOGIN:
        ChangeState(mOldMenuState);
        CollapseTree();
        return;
    case STATE_ONLINE_LOGOUT:
        PopBack(STATE_ONLINE_LOGOUT_POPBACK);
        return;
    default:
        return;
    }
}

// Sets the time left and the moment it was last measured. The stamp has to be taken here, or the
// first tick would subtract all the time since the previous measurement.
void FEOptionsStateManager::StartTimer() {
    mbTimerActive = true;
    mTimer = Timer(kConfirmTicks);
    mTimerStamp = RealTimer;
}

void FEOptionsStateManager::HandleShowDialog() {
    switch (mCurState) {
    case STATE_ONLINE_LOGOUT:
        FEDialogScreen::ShowOk(kLogoutDialog);
        return;
    case STATE_PC_CONFIRM_SETTING:
        // The countdown starts together with the question, so it covers only the time in which the
        // player can answer.
        StartTimer();
        FEDialogScreen::ShowYesNo(kConfirmSettingDialog);
        return;
    case STATE_PC_SETTING_WARNING:
        FEDialogScreen::ShowYesNo(kSettingWarningDialog);
        return;
    case STATE_DIALOG_SELECT_ASSIST:
        // The order of the labels fixes the meaning of the buttons: HandleButtonPressed stores
        // positions 0, 1 and 2 as the assist level.
        FEDialogScreen::ShowDialog(kAssistDialog, 3, kAssistButtons[0], kAssistButtons[1], kAssistButtons[2],
                                   true);
        return;
    case STATE_DIALOG_CONFIRM_DEFAULT:
        FEDialogScreen::ShowYesNo(kConfirmDefaultDialog);
        return;
    default:
        return;
    }
}

void FEOptionsStateManager::HandleButtonPressed(unsigned hash) {
    // In the yes/no dialogs handled below, position 0 refuses and position 1 accepts.
    const int button = ButtonIndex(hash);
    switch (mCurState) {
    case STATE_DIALOG_SELECT_ASSIST:
        gTheDALManager.SetInt(DAL_OPTIONS_ASSIST_LEVEL,
                              button == 0   ? 0
                              : button == 1 ? 1
                                            : 2,
                              Player(), -1, -1);
        PopBack(STATE_LEVEL_1);
        return;
    case STATE_DIALOG_CONFIRM_DEFAULT:
        // The reset runs before the pop, so the state change that follows finds
        // mDidJustDefaultAutosave already set. An unknown hash does neither and leaves the dialog
        // open.
        if (button == 1)
            HandleReset();
        if (button == 0 || button == 1)
            PopBack(mPrevState);
        return;
    case STATE_PC_CONFIRM_SETTING:
        if (button == 0) {
            DeclineSetting();
        } else if (button == 1) {
            // The trial is accepted. The resolution now in force becomes the one to fall back on,
            // so a later refusal returns to this setting and not to the one from before.
            StopTimer();
            gTheDALManager.GetInt(DAL_PC_DISPLAY_SCREEN_RESOLUTION, mnOldPCSetting, -1, -1, -1);
            PopBack(STATE_PC_OPTIONS);
        }
        return;
    case STATE_PC_SETTING_WARNING:
        if (button == 0) {
            PopBack(STATE_PC_OPTIONS);
        } else if (button == 1) {
            // The new setting is applied first and then questioned, so the player judges it on
            // screen while the timer runs.
            DALOptionsCommands::ConfirmPCOptions confirm(true);
            RunCommand(&confirm);
            ShowDialog(STATE_PC_CONFIRM_SETTING);
        }
        return;
    case STATE_ONLINE_LOGOUT:
        // The dialog's end is treated like that of a child flow. The handler switches on mCurState
        // and does not use the argument in this case.
        HandleChildFlowDone(STATE_ONLINE_LOGOUT);
        return;
    case STATE_QIV_TERMS:
    case STATE_QIV_TERMS_ERROR:
    case STATE_QIV_TOS_NA:
        HandleOnlineExitTos();
        PopBack(STATE_LEVEL_2);
        return;
    case STATE_QIV_TERMS_DOWNLOADING:
        // Cancelling is ignored while it is disabled, and also when the move to the terms screen
        // is already under way, since popping back then would clash with it.
        if (mbDisableCancel || GetNextState() == STATE_QIV_TERMS)
            return;
        HandleOnlineExitTos();
        PopBack(STATE_LEVEL_2);
        return;
    default:
        return;
    }
}

void FEOptionsStateManager::HandleScreenTick() {
    const Timer now = RealTimer;
    // Takes off the time since the last tick: with 10 units left and the clock 3 further on, 7
    // remain. This happens on each tick, so the stamp stays current even with no countdown active.
    mTimer.PackedTime -= (now - mTimerStamp).PackedTime;
    mTimerStamp = now;
    // Time running out counts as a refusal. mTimer falls below zero when idle too, so
    // mbTimerActive has to be tested as well.
    if (mbTimerActive && mTimer.GetSeconds() <= 0.0f)
        DeclineSetting();
}

// Common end of a refused trial, reached by the first button, by going back or by the timer. It
// writes the remembered value, applies it with the same command that applied the new one, and then
// refreshes the list so that it shows the restored setting.
void FEOptionsStateManager::DeclineSetting() {
    FePCOptions *pc = FePCOptions::mInstance;
    if (!pc)
        return;
    gTheDALManager.SetInt(pc->GetCurrentDALID(), mnOldPCSetting, -1, -1, -1);
    DALOptionsCommands::ConfirmPCOptions confirm(true);
    RunCommand(&confirm);
    PopBack(STATE_PC_OPTIONS);
    StopTimer();
    pc->RefreshList();
}

// False as well when there is no menu or the menu has no current level.
bool FEOptionsStateManager::IsInLastOptionLevel() const {
    FEAnimMenu *menu = GetScreen();
    FEAnimMenuLevel *level = menu ? menu->GetCurrentLevel() : nullptr;
    return level && FETreeData::IsOptionsList(&level->GetNodes());
}

// ---- pad ----

void FEOptionsStateManager::HandlePadBack() {
    if (InputGateClosed())
        return;
    // The button is hidden before any step back, because the row it belonged to may no longer be
    // highlighted.
    ShowDefaultButton(false);
    switch (mCurState) {
    case STATE_MAIN:
        // Same way out as highlighting the options entry: save first if there is something to
        // save, otherwise exit directly.
        if (CanSave())
            PushMemcard(kMemcardSaveProfile, STATE_MC_SAVE);
        else
            Exit(0, false);
        return;
    case STATE_LEVEL_1:
    case STATE_LEVEL_2:
    case STATE_LEVEL_3:
    case STATE_LEVEL_4:
    case STATE_LEVEL_5:
    case STATE_LEVEL_6:
        // Mirror of the step down in HandleOptionSelected: STATE_LEVEL_3 goes back to
        // STATE_LEVEL_2, again relying on consecutive numbers.
        ChangeState(mCurState - 1);
        return;
    case STATE_QIV_TERMS:
    case STATE_QIV_TERMS_DOWNLOADING:
    case STATE_QIV_TERMS_ERROR:
    case STATE_QIV_TOS_NA:
        HandleOnlineExitTos();
        PopBack(STATE_LEVEL_2);
        return;
    case STATE_PC_OPTIONS: {
        // Leaving the screen sends false, where accepting or restoring a setting sends true. Tree
        // input, switched off in HandleOption, comes back before the return to the remembered
        // level.
        DALOptionsCommands::ConfirmPCOptions confirm(false);
        RunCommand(&confirm);
        SetTreeInputEnabled(true);
        PopBack(mOldMenuState);
        return;
    }
    case STATE_PC_CONFIRM_SETTING:
        // Going back from the trial question must restore the old resolution, so it takes the same
        // path as a refusal.
        DeclineSetting();
        return;
    case STATE_PC_SETTING_WARNING:
    case STATE_DIALOG_SELECT_ASSIST:
        PopBack(mCurState == STATE_PC_SETTING_WARNING ? STATE_PC_OPTIONS : STATE_LEVEL_1);
        return;
    case STATE_DIALOG_CONFIRM_DEFAULT:
        PopBack(mPrevState);
        return;
    default:
        return;
    }
}

void FEOptionsStateManager::HandlePadLeft(unsigned) {
    if (InputGateClosed())
        return;
    // On the resolution screen left lowers the value by one step. The dialogs ignore it, so moving
    // between buttons cannot close them. Anywhere else it works as the back button.
    switch (mCurState) {
    case STATE_PC_OPTIONS:
        if (FePCOptions *pc = FePCOptions::mInstance) {
            gTheDALManager.IncrementInt(pc->GetCurrentDALID(), -1, -1, -1, -1);
            pc->RefreshList();
        }
        return;
    case STATE_PC_CONFIRM_SETTING:
    case STATE_PC_SETTING_WARNING:
    case STATE_DIALOG_SELECT_ASSIST:
    case STATE_DIALOG_CONFIRM_DEFAULT:
        return;
    default:
        HandlePadBack();
        return;
    }
}

void FEOptionsStateManager::HandlePadRight(unsigned) {
    if (InputGateClosed())
        return;
    // Counterpart of left: one step up on the resolution screen, with the list refreshed to show
    // it. In other states the press is passed on as an accept.
    if (mCurState == STATE_PC_OPTIONS) {
        if (FePCOptions *pc = FePCOptions::mInstance) {
            gTheDALManager.IncrementInt(pc->GetCurrentDALID(), 1, -1, -1, -1);
            pc->RefreshList();
        }
        return;
    }
    HandlePadAccept();
}

// Opens the warning instead of applying the choice; ConfirmPCOptions runs only after the player
// agrees there. Other states are left untouched.
void FEOptionsStateManager::HandlePadAccept() {
    if (mCurState == STATE_PC_OPTIONS)
        ShowDialog(STATE_PC_SETTING_WARNING);
}
