/*
 * Handles one paint job, for the body, the wheels or the windows, on the car being customised. The
 * paint screen previews parts on the stack of gCarCustomizeManager; accepting puts the current
 * part into the shopping cart, and cancelling clears the stack and resets the preview. A detour to
 * the photo-mode showcase replaces the paint screen, so the selection is saved before it and set
 * up again afterwards. Pad handlers ignore input from STATE_SHOWCASE onwards.
 */
#include "Frontend/StateManagers/Customize/FECustomizePaintStateManager.hpp"

#include "Database/VehicleDB.hpp"
#include "Frontend/StateManagers/FEGameModes.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"
#include "Frontend/MenuScreens/Customize/FECustomizePaint.hpp"
#include "Frontend/MenuScreens/Customize/FeGarageMain.hpp"
#include "Frontend/StateManagers/FEPhotoModeStateManager.hpp"
#include "Nokra/bPrintf.hpp"

// The paint kind is also kept in mCurrentState, because mCurState moves on to dialog and showcase
// states.
FECustomizePaintStateManager::FECustomizePaintStateManager(FEStateManager *parent, eFEPaintState state)
    : FEStateManager(parent, state), mCurrentState(state) {
    sInstance = this;
}

FECustomizePaintStateManager::~FECustomizePaintStateManager() {
    if (sInstance == this)
        sInstance = nullptr;
}

void FECustomizePaintStateManager::Start() {
    // Uses mCurrentState so that a return from the showcase, when mCurState is STATE_SHOWCASE,
    // reopens the paint kind that was being edited.
    Push(kPackageName, mCurrentState);
}

bool FECustomizePaintStateManager::HandleIsGameMode(int mode) {
    switch (mCurState) {
    case PAINT_BODY:
        return mode == FE_GAME_MODE_COLOUR_CHOOSER_PAINT;
    case PAINT_WHEELS:
        return mode == FE_GAME_MODE_COLOUR_CHOOSER_RIM_PAINT;
    case PAINT_WINDOWS:
        return mode == FE_GAME_MODE_COLOUR_CHOOSER_WINDOW_TINT;
    default:
        // The showcase builds no paint screen.
        return false;
    }
}

// Restores the selection saved by HandlePadButton4. The flag is cleared only after Setup, so each
// saved selection is applied once, and it stays pending while no screen exists.
void FECustomizePaintStateManager::SetupPaintScreen() {
    FECustomizePaint *screen = FECustomizePaint::sInstance;
    if (!mInitColourData || !screen)
        return;
    screen->Setup(mFilterHash, mGroupHash, &mColourData);
    mInitColourData = false;
}

void FECustomizePaintStateManager::HandleScreenConstructed() {
    switch (mCurState) {
    case PAINT_BODY:
    case PAINT_WHEELS:
        SetupPaintScreen();
        break;
    case PAINT_WINDOWS:
        // Window tint has no separate apply step: the button is hidden and this flag makes
        // HandlePadButton5 ignore the press.
        mbApplyPaintButtonDisabled = true;
        if (FECustomizePaint *screen = FECustomizePaint::sInstance)
            screen->HideApplyPaintButton(true);
        SetupPaintScreen();
        break;
    default:
        break;
    }
    if (FeGarageMain::spInstance)
        FeGarageMain::spInstance->ICECamFinished();
}

void FECustomizePaintStateManager::HandlePadButton5() {
    if (mbApplyPaintButtonDisabled || mCurState >= STATE_SHOWCASE)
        return;
    FESound::PlayId(12);
    FECustomizePaint *screen = FECustomizePaint::sInstance;
    if (screen) {
        screen->BackupColour();
        screen->mPaintApplied = true;
    }
    // From now on HandlePadBack asks for confirmation before it drops the work.
    mChangeMade = true;
    if (screen && screen->GetFilterHash() == FECustomizePaint::kAllRims) {
        // One rim group for both axles is all the cart should get.
        ISelectablePart *group = gCarCustomizeManager.PopTopPart(PLAYER_1);
        gCarCustomizeManager.ClearPreviewPartStack(PLAYER_1);
        if (group)
            gCarCustomizeManager.PushPart(group, PLAYER_1);
        screen->mAllWheelGroupCreated = false;
    }
}

void FECustomizePaintStateManager::HandlePadAccept() {
    if (mCurState >= STATE_SHOWCASE)
        return;
    // The part goes into the cart before the preview stack is emptied.
    ShoppingCart::sCarts[PLAYER_1].AddCurrentPartToCart();
    gCarCustomizeManager.ClearPreviewPartStack(PLAYER_1);
    bPrintf("Paint: the paint of state %d into the cart (%d item(s))\n", mCurState,
            ShoppingCart::sCarts[PLAYER_1].GetNumItems());
    FESound::Play("SOUND_CUST_PAINT_INSTALL");
    Exit(true);
}

void FECustomizePaintStateManager::HandlePadBack() {
    if (mCurState >= STATE_SHOWCASE)
        return;
    // Without an applied paint there is nothing to confirm, so the flow goes straight to the
    // cancelled state.
    if (mChangeMade)
        ShowDialog(STATE_CONFIRM_CANCEL);
    else
        ChangeState(STATE_CHANGES_CANCELLED);
}

void FECustomizePaintStateManager::HandlePadButton4() {
    if (mCurState >= STATE_SHOWCASE)
        return;
    const FECarRecord *car = gCarCustomizeManager.TuningCar;
    // The showcase needs a real car handle; without one the press does nothing and the selection
    // stays as it is.
    if (!car || car->Handle == 0xFFFFFFFFu)
        return;
    if (FECustomizePaint *screen = FECustomizePaint::sInstance) {
        // Read now, while the paint screen still exists, since the child flow takes its place.
        mColourData = screen->GetSelectedColour();
        mFilterHash = screen->GetFilterHash();
        mGroupHash = screen->GetGroupHash();
        mInitColourData = true;
    }
    SwitchChildManager(
        new FEPhotoModeStateManager(this, FEPhotoModeStateManager::PHOTOMODE_SHOWCASE, car->Handle),
        STATE_SHOWCASE, 1);
}

void FECustomizePaintStateManager::HandleChildFlowDone(int) {
    if (mCurState == STATE_SHOWCASE)
        Start();
}

void FECustomizePaintStateManager::HandleShowDialog() {
    if (mCurState == STATE_CONFIRM_CANCEL)
        FEDialogScreen::ShowYesNo(kConfirmCancelText);
}

void FECustomizePaintStateManager::HandleButtonPressed(unsigned button) {
    if (mCurState != STATE_CONFIRM_CANCEL)
        return;
    // Button 1 confirms the cancel; any other button returns to the state before the dialog.
    if (button == FEDialogScreen::GetButtonHash(1))
        PopBack(STATE_CHANGES_CANCELLED);
    else
        PopBack(mPrevState);
}

// Both ways of cancelling, with and without the dialog, arrive in STATE_CHANGES_CANCELLED, so the
// previewed parts are dropped and the flow is ended in this one place.
void FECustomizePaintStateManager::HandleStateChange() {
    if (mCurState != STATE_CHANGES_CANCELLED)
        return;
    gCarCustomizeManager.ClearPreviewPartStack(PLAYER_1);
    gCarCustomizeManager.ResetPreview(false);
    FESound::PlayId(2);
    Exit(true);
}
