/*
 * Runs the marker shop as a small state machine whose first three states are the icons on the
 * screen. Once the screen exists, the cash and marker counts are read and the first icon is
 * selected; left and right move between icons, up and down change the basket. Accepting or leaving
 * with a filled basket opens a dialog, and mOldState remembers the icon to return to. Checkout
 * reads the cash anew, hands over the markers, takes the cost and starts the save flow, whose end
 * closes the shop. The basket lives only in this object until then.
 */
#include "Frontend/StateManagers/Hub/FEMarkerManagementStateManager.hpp"

#include "Database/DAL/DALCareerIds.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DataLogic/MarkerSystem.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/MenuScreens/Career/FEMarkerManagement.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardStateManager.hpp"

using Kind = FEMarkerManagement::eKind;

FEMarkerManagementStateManager::~FEMarkerManagementStateManager() {
    // A newer manager may have put itself into mInstance since, and its pointer must survive the
    // end of this one.
    if (mInstance == this)
        mInstance = nullptr;
}

void FEMarkerManagementStateManager::HandleScreenConstructed() {
    // Only the first construction counts. Later ones arrive with a state already set and must not
    // reset the selection.
    if (mCurState != 0)
        return;
    mMainScreen = FEMarkerManagement::mInstance;
    RefreshHeaders();
    ChangeState(STATE_REPAIR);
}

void FEMarkerManagementStateManager::RefreshHeaders() {
    mUserCash = 0;
    // A failed read counts as no cash, so HandlePadUp refuses every addition.
    if (!gTheDALManager.GetInt(DAL_CAREER_CASH, mUserCash))
        mUserCash = 0;
    if (const FEMarkerManager *markers = FEMarkerManager::sInstance) {
        mUserRepairMarkers = markers->GetNumMarkers(FEMarkerManager::MARKER_FREEREPAIR);
        mUserTotalledMarkers = markers->GetNumMarkers(FEMarkerManager::MARKER_FREETOTALREPAIR);
        mUserFreeCarMarkers = markers->GetNumMarkers(FEMarkerManager::MARKER_FREECAR);
    }
    // The rows are drawn from the counts read above, so this has to come after them. The basket
    // itself is left untouched.
    RefreshKind(Kind::KIND_REPAIR);
    RefreshKind(Kind::KIND_TOTALLED);
    if (mMainScreen) {
        mMainScreen->ShowCash(mUserCash);
        mMainScreen->ShowOwned(Kind::KIND_FREECAR, mUserFreeCarMarkers);
    }
}

void FEMarkerManagementStateManager::RefreshKind(int kind) {
    if (!mMainScreen)
        return;
    // Anything but KIND_REPAIR is handled as the totalled kind, so callers pass just these two.
    const bool repair = kind == Kind::KIND_REPAIR;
    const int cart = repair ? mCartRepairMarkers : mCartTotalledMarkers;
    mMainScreen->ShowBasket(kind, cart, repair ? kRepairPrice : kTotalledPrice);
    // The owned figure already includes the basket: 3 owned and 2 in the basket show as 5.
    mMainScreen->ShowOwned(kind, (repair ? mUserRepairMarkers : mUserTotalledMarkers) + cart);
    mMainScreen->ShowTotal(PurchaseTotal());
}

void FEMarkerManagementStateManager::RefreshArrows() {
    if (!mMainScreen)
        return;
    for (int kind : {Kind::KIND_REPAIR, Kind::KIND_TOTALLED}) {
        // States and icon kinds share their numbers, which this comparison relies on. With the
        // free-car icon selected, both rows lose their arrows.
        const bool selected = mCurState == kind;
        const int cart = kind == Kind::KIND_REPAIR ? mCartRepairMarkers : mCartTotalledMarkers;
        mMainScreen->SetArrows(kind, selected && PurchaseTotal() < mUserCash, selected && cart > 0);
    }
}

void FEMarkerManagementStateManager::HandleStateChange() {
    if (mCurState < STATE_REPAIR || mCurState > STATE_FREECAR)
        return;
    // Dialog and saving states return above, so this keeps the last icon. From icon 2, the
    // purchase dialog is state 5 and declining it goes back to 2.
    mOldState = mCurState;
    if (mMainScreen)
        mMainScreen->SelectIcon(mCurState);
    RefreshArrows();
}

void FEMarkerManagementStateManager::HandlePadLeft(unsigned) {
    if (mCurState < STATE_REPAIR || mCurState > STATE_FREECAR)
        return;
    FESound::PlayId(7);
    // Moves through 3, 2, 1 and wraps from the first icon to the last.
    ChangeState(mCurState == STATE_REPAIR ? STATE_FREECAR : mCurState - 1);
}

void FEMarkerManagementStateManager::HandlePadRight(unsigned) {
    if (mCurState < STATE_REPAIR || mCurState > STATE_FREECAR)
        return;
    FESound::PlayId(8);
    ChangeState(mCurState == STATE_FREECAR ? STATE_REPAIR : mCurState + 1);
}

void FEMarkerManagementStateManager::HandlePadUp() {
    if (mCurState != STATE_REPAIR && mCurState != STATE_TOTALLED)
        return;
    const bool repair = mCurState == STATE_REPAIR;
    // A reference, so the increment below changes the member and not a copy.
    int &cart = repair ? mCartRepairMarkers : mCartTotalledMarkers;
    const int owned = repair ? mUserRepairMarkers : mUserTotalledMarkers;
    const int price = repair ? kRepairPrice : kTotalledPrice;
    // The price is checked against the whole basket, not just this kind. With 20000 cash and one
    // of each in the basket (15000), another repair marker makes 20000 and is allowed, while
    // another totalled marker makes 25000 and is refused. The limit counts owned markers too: with
    // 24 owned, one can be added.
    if (mUserCash < PurchaseTotal() + price || owned + cart >= kMaxOfAKind) {
        FESound::PlayId(21);
        return;
    }
    ++cart;
    FESound::PlayId(6);
    RefreshKind(mCurState);
    RefreshArrows();
}

void FEMarkerManagementStateManager::HandlePadDown() {
    if (mCurState != STATE_REPAIR && mCurState != STATE_TOTALLED)
        return;
    int &cart = mCurState == STATE_REPAIR ? mCartRepairMarkers : mCartTotalledMarkers;
    // Keeps the basket from going below zero, which would make the total negative.
    if (cart == 0) {
        FESound::PlayId(20);
        return;
    }
    --cart;
    FESound::PlayId(5);
    RefreshKind(mCurState);
    RefreshArrows();
}

void FEMarkerManagementStateManager::HandlePadAccept() {
    // An empty basket makes the button do nothing, not even play a sound.
    if (mCurState < STATE_REPAIR || mCurState > STATE_FREECAR || BasketEmpty())
        return;
    FESound::PlayId(1);
    // Icon numbers start at 1, so 0 selects none while the dialog is up. HandleStateChange selects
    // the icon again on return.
    if (mMainScreen)
        mMainScreen->SelectIcon(0);
    ShowDialog(STATE_PURCHASE_CONFIRM);
}

void FEMarkerManagementStateManager::HandlePadBack() {
    if (mCurState >= STATE_REPAIR && mCurState <= STATE_FREECAR) {
        if (!BasketEmpty()) {
            if (mMainScreen)
                mMainScreen->SelectIcon(0);
            ShowDialog(STATE_LEAVE_CONFIRM);
            return;
        }
        FESound::PlayId(2);
        // With nothing in the basket there is nothing to lose, so no question is asked.
        Exit(true);
    } else if (mCurState == STATE_LEAVE_CONFIRM || mCurState == STATE_PURCHASE_CONFIRM ||
               mCurState == STATE_PURCHASE_REFUSED) {
        // Back in a dialog counts as declining, with the basket kept. While saving, neither branch
        // applies and the button is ignored.
        PopBack(mOldState);
    }
}

void FEMarkerManagementStateManager::HandleShowDialog() {
    switch (mCurState) {
    case STATE_LEAVE_CONFIRM:
        FEDialogScreen::ShowYesNo(kLeaveText);
        break;
    case STATE_PURCHASE_CONFIRM:
        FEDialogScreen::ShowYesNo(kPurchaseText);
        break;
    case STATE_PURCHASE_REFUSED:
        FEDialogScreen::ShowOk(kRefusedText);
        break;
    default:
        break;
    }
}

void FEMarkerManagementStateManager::HandleButtonPressed(unsigned button) {
    // The second button is the one that goes ahead, whether leaving or buying; any other hash
    // returns to the icons.
    const bool second = button == FEDialogScreen::GetButtonHash(1);
    switch (mCurState) {
    case STATE_LEAVE_CONFIRM:
        if (second)
            Exit(true); // the basket is not bought
        else
            PopBack(mOldState);
        break;
    case STATE_PURCHASE_CONFIRM:
        if (second)
            Checkout();
        else
            PopBack(mOldState);
        break;
    case STATE_PURCHASE_REFUSED:
        PopBack(mOldState);
        break;
    default:
        break;
    }
}

void FEMarkerManagementStateManager::Checkout() {
    // The cash is read again, since the figure from opening the shop may be out of date by now. If
    // it no longer covers the total, the basket stays as it was.
    RefreshHeaders();
    const int total = PurchaseTotal();
    if (mUserCash < total) {
        ShowDialog(STATE_PURCHASE_REFUSED);
        return;
    }
    if (FEMarkerManager *markers = FEMarkerManager::sInstance) {
        for (int i = 0; i < mCartRepairMarkers; ++i)
            markers->AddPlayerMarker(FEMarkerManager::MARKER_FREEREPAIR, 0, 0,
                                     FEMarkerManager::BASKET_GENERAL);
        for (int i = 0; i < mCartTotalledMarkers; ++i)
            markers->AddPlayerMarker(FEMarkerManager::MARKER_FREETOTALREPAIR, 0, 0,
                                     FEMarkerManager::BASKET_GENERAL);
    }
    // Only the cost comes off: what the career holds now, not the cash shown.
    gTheDALManager.IncrementInt(DAL_CAREER_CASH, -total);
    // Emptied only now, because the loops above run on these counts.
    mCartRepairMarkers = mCartTotalledMarkers = 0;
    mShouldSave = true;
    PushChildManager(
        FEMemcardStateManager::CreateInstance(this, FEMemcardStateManager::ENTRY_SAVE_CHANGES_CAREER_ONLY),
        STATE_SAVING);
}

void FEMarkerManagementStateManager::HandleChildFlowDone(int) {
    // The result of the save is not looked at: the shop closes either way.
    if (mCurState == STATE_SAVING)
        Exit(true);
}
