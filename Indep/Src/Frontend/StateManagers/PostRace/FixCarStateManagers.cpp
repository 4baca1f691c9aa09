/*
 * Asks the player how to go on with a damaged or totalled car and spends the repair on the shared
 * damage record. In both flows Start opens a first question, HandleButtonPressed turns the answer
 * into a next state through PopBack, and HandleStateChange acts on that state by opening the
 * repair dialog or exiting with an answer for the parent. HandleDamageDialogConstructed fills the
 * repair dialog and fixes its button layout, which HandleDamageButtonPressed then has to read in
 * the same way.
 */
#include "Frontend/StateManagers/PostRace/FixCarStateManagers.hpp"

#include "Database/DAL/DALCareerCommands.hpp"
#include "Database/DAL/DALEvent.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Ingame/FeDamageDialog.hpp"

namespace {

using Record = DALCareerCommands::CarDamageInfoFromRace;

constexpr unsigned kRepairQuestion = 0xEA58BE45u;
constexpr unsigned kRestartDamagedQuestion = 0xE1B1F11Eu;
constexpr unsigned kUseTotaledMarkerQuestion = 0x9CDA7F0Du;
constexpr unsigned kNoTotaledMarkerNotice = 0xAED642CEu;
constexpr unsigned kDialogTitle = 0x6505C08Eu;
constexpr unsigned kCashTitle = 0xBD60322Eu;
constexpr unsigned kRepairCostTitle = 0x8B26110Au;
// Button labels: restart without a repair, marker repair, cash repair.
constexpr unsigned kLabelRestart = 0xB47A4D43u;
constexpr unsigned kLabelMarker = 0x4363604Bu;
constexpr unsigned kLabelCash = 0xAAB50668u;

// If the DAL leaves v untouched the answer is -1, neither 0 nor 1, and CanRepairCar then counts
// markers only.
int EventHasCash() {
    int v = -1;
    gTheDALManager.GetInt(INT_EVENT_HAS_CASH, v, -1, -1, -1);
    return v;
}

bool IsButton(unsigned hash, int i) {
    return hash == FeDamageDialog::GetButtonHash(i);
}

// The figures and titles both flows show the same way.
void FillDamageDialog(FeDamageDialog *dialog, const Record &record) {
    // Needs a record that is already filled; the callers check both pointers first.
    dialog->SetDialogTitle(kDialogTitle);
    dialog->SetNumberOfRepairMarkers(static_cast<int>(record.mNumRegularRepairMarkers));
    dialog->SetNumberOfTotaledMarkers(static_cast<int>(record.mNumTotaledRepairMarkers));
    dialog->SetDamageLevel(static_cast<int>(record.mDamageLevel));
    dialog->SetCashDisplay(static_cast<int>(record.mCashAvailable));
    dialog->SetCashDisplayTitle(kCashTitle);
    dialog->SetRepairCost(static_cast<int>(record.mDamageCost));
    dialog->SetRepairDisplayTitle(kRepairCostTitle);
    dialog->SetDialogText(kRepairQuestion);
}

// In this layout the button handlers react to 1 and 2 only: 2 is the repair, 1 the way out without
// one.
void TwoButtons(FeDamageDialog *dialog, unsigned repairLabel) {
    dialog->SetButtonLabel(0, kLabelRestart);
    dialog->SetButtonLabel(1, kLabelRestart);
    dialog->SetButtonLabel(2, repairLabel);
    dialog->SetTwoButtonDialog();
}

} // namespace

// Cash counts only in an event that has it, and an exact amount is enough. With no markers, 300 in
// cash and a cost of 300, the answer is true in a cash event and false elsewhere. Without a record
// nothing can be repaired.
bool FixDamagedCarStateManager::CanRepairCar() const {
    if (!mpDamageInfo)
        return false;
    if (EventHasCash() == 1)
        return mpDamageInfo->mNumRegularRepairMarkers > 0 ||
               mpDamageInfo->mCashAvailable >= mpDamageInfo->mDamageCost;
    return mpDamageInfo->mNumRegularRepairMarkers > 0;
}

void FixDamagedCarStateManager::Start() {
    // The repair dialog can be reached only through the first question, so
    // HandleDamageDialogConstructed can count on at least one way to pay.
    ShowDialog(CanRepairCar() ? STATE_REPAIR_CONFIRM : STATE_RESTART_DAMAGED_CONFIRM);
}

void FixDamagedCarStateManager::HandleShowDialog() {
    switch (mCurState) {
    case STATE_REPAIR_CONFIRM:
        FEDialogScreen::ShowYesNo(kRepairQuestion);
        break;
    case STATE_RESTART_DAMAGED_CONFIRM:
        FEDialogScreen::ShowYesNo(kRestartDamagedQuestion);
        break;
    case STATE_REPAIR_DIALOG:
        // This state shows a whole screen instead of a message box, so its contents are set later,
        // in HandleScreenConstructed.
        Push(FeDamageDialog::kPackageName, STATE_REPAIR_DIALOG);
        break;
    default:
        break;
    }
}

void FixDamagedCarStateManager::HandleButtonPressed(unsigned buttonHash) {
    const bool yes = buttonHash == FEDialogScreen::GetButtonHash(1);
    switch (mCurState) {
    case STATE_REPAIR_CONFIRM:
        // No restarts the car as it is; it does not cancel.
        PopBack(yes ? STATE_GO_TO_REPAIR_DIALOG : STATE_RESTART);
        break;
    case STATE_RESTART_DAMAGED_CONFIRM:
        // Here no does cancel: the player has turned down driving the damaged car, and no repair
        // is on offer.
        PopBack(yes ? STATE_RESTART : STATE_CANCEL);
        break;
    case STATE_REPAIR_DIALOG:
        HandleDamageButtonPressed(buttonHash);
        break;
    default:
        break;
    }
}

// Only the passing states are handled. The question and dialog states wait for a button, so they
// fall through to default.
void FixDamagedCarStateManager::HandleStateChange() {
    switch (mCurState) {
    case STATE_GO_TO_REPAIR_DIALOG:
        ShowDialog(STATE_REPAIR_DIALOG);
        break;
    case STATE_CANCEL:
        Exit(EXIT_CANCEL, true);
        break;
    case STATE_RESTART:
        Exit(EXIT_RESTART, true);
        break;
    default:
        break;
    }
}

void FixDamagedCarStateManager::HandleScreenConstructed() {
    if (mCurState == STATE_REPAIR_DIALOG)
        HandleDamageDialogConstructed();
}

void FixDamagedCarStateManager::HandleDamageDialogConstructed() {
    FeDamageDialog *dialog = FeDamageDialog::mInstance;
    if (!dialog || !mpDamageInfo)
        return;
    FillDamageDialog(dialog, *mpDamageInfo);
    const int hasCash = EventHasCash();
    const Record &r = *mpDamageInfo;
    // Cash 200 against a cost of 300 leaves the marker, which CanRepairCar has made sure exists.
    // Cash 500 with no marker leaves cash only. Cash 500 with two markers in a cash event gives
    // all three buttons.
    if ((hasCash == 0 && r.mNumRegularRepairMarkers > 0) || r.mCashAvailable < r.mDamageCost) {
        TwoButtons(dialog, kLabelMarker);
        // The flag tells HandleDamageButtonPressed which layout is up and how button 2 pays.
        // Nothing clears it, so it holds for the life of the flow.
        mbCanOnlyRepairWithMarker = true;
    } else if (r.mNumRegularRepairMarkers == 0) {
        TwoButtons(dialog, kLabelCash);
        mbCanOnlyRepairWithCash = true;
    } else {
        dialog->SetButtonLabel(0, kLabelRestart);
        dialog->SetButtonLabel(1, kLabelMarker);
        dialog->SetButtonLabel(2, kLabelCash);
    }
}

void FixDamagedCarStateManager::HandleDamageButtonPressed(unsigned buttonHash) {
    if (!mpDamageInfo)
        return;
    // Every choice ends in a restart; a refused repair restarts all the same.
    if (mbCanOnlyRepairWithCash || mbCanOnlyRepairWithMarker) {
        // Two buttons: 1 restarts unrepaired, 2 pays in the one way possible, and other hashes are
        // ignored. The return below keeps them from being read as the three-button layout, where 1
        // means a marker.
        if (IsButton(buttonHash, 1)) {
            PopBack(STATE_RESTART);
        } else if (IsButton(buttonHash, 2)) {
            mpDamageInfo->Repair(mbCanOnlyRepairWithCash ? Record::USE_CASH : Record::USE_MARKER);
            PopBack(STATE_RESTART);
        }
        return;
    }
    // Three buttons: 0 restarts unrepaired, 1 spends a marker, and what remains is taken as cash.
    if (IsButton(buttonHash, 0)) {
        PopBack(STATE_RESTART);
        return;
    }
    mpDamageInfo->Repair(IsButton(buttonHash, 1) ? Record::USE_MARKER : Record::USE_CASH);
    PopBack(STATE_RESTART);
}

void FixTotaledCarStateManager::Start() {
    const bool hasMarker = mpDamageInfo && mpDamageInfo->mNumTotaledRepairMarkers > 0;
    // A missing record is treated like having no marker, so the flow can then only cancel.
    ShowDialog(hasMarker ? STATE_RESTART_WITH_TOTALED_MARKER : STATE_NO_TOTALED_MARKER);
}

void FixTotaledCarStateManager::HandleShowDialog() {
    switch (mCurState) {
    case STATE_RESTART_WITH_TOTALED_MARKER:
        FEDialogScreen::ShowOkCancel(kUseTotaledMarkerQuestion);
        break;
    case STATE_NO_TOTALED_MARKER:
        FEDialogScreen::ShowCancel(kNoTotaledMarkerNotice);
        break;
    case STATE_REPAIR_DIALOG:
        Push(FeDamageDialog::kPackageName, STATE_REPAIR_DIALOG);
        break;
    default:
        break;
    }
}

void FixTotaledCarStateManager::HandleButtonPressed(unsigned buttonHash) {
    switch (mCurState) {
    case STATE_RESTART_WITH_TOTALED_MARKER:
        // In this OK/Cancel box button 0 is the cancel, unlike the yes/no boxes above, where
        // button 1 is tested for yes.
        PopBack(buttonHash == FEDialogScreen::GetButtonHash(0) ? STATE_CANCEL : STATE_GO_TO_REPAIR_DIALOG);
        break;
    case STATE_NO_TOTALED_MARKER:
        // The notice has a single answer, so the hash is not examined.
        PopBack(STATE_CANCEL);
        break;
    case STATE_REPAIR_DIALOG:
        FESound::PlayId(1);
        HandleDamageButtonPressed(buttonHash);
        break;
    default:
        break;
    }
}

void FixTotaledCarStateManager::HandleStateChange() {
    switch (mCurState) {
    case STATE_GO_TO_REPAIR_DIALOG:
        ShowDialog(STATE_REPAIR_DIALOG);
        break;
    case STATE_RESTART:
        Exit(EXIT_RESTART, true);
        break;
    case STATE_CANCEL:
        Exit(EXIT_CANCEL, true);
        break;
    default:
        break;
    }
}

void FixTotaledCarStateManager::HandleScreenConstructed() {
    if (mCurState == STATE_REPAIR_DIALOG)
        HandleDamageDialogConstructed();
}

void FixTotaledCarStateManager::HandleDamageDialogConstructed() {
    FeDamageDialog *dialog = FeDamageDialog::mInstance;
    if (!dialog || !mpDamageInfo)
        return;
    FillDamageDialog(dialog, *mpDamageInfo);
    TwoButtons(dialog, kLabelMarker);
    mbCanOnlyRepairWithMarker = true;
}

// Button 1 cancels here, where the damaged flow restarts, because a totalled car goes back out
// only after button 2 has asked for the marker repair.
void FixTotaledCarStateManager::HandleDamageButtonPressed(unsigned buttonHash) {
    if (IsButton(buttonHash, 1)) {
        PopBack(STATE_CANCEL);
    } else if (IsButton(buttonHash, 2)) {
        if (mpDamageInfo)
            mpDamageInfo->Repair(Record::USE_MARKER);
        PopBack(STATE_RESTART);
    }
}
