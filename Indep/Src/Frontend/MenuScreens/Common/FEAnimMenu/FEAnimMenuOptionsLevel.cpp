/*
 * Runs an options column as a small state machine: browsing rows, editing with the slider, or
 * editing with the drop-down. Select opens the editor that fits the highlighted node, and a second
 * Select writes the result into the node, while back restores the value saved by EnterEdit. Both
 * ways out end in ResetEditMode, which gives navigation back to the menu and reports the value.
 * During an edit, messages go to the active widget instead of the base level. Scripted movements
 * raise the menu's mIsAnimating flag, and messages from the package signal their completion.
 */
#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenuOptionsLevel.hpp"

#include "FEng/FEHash.hpp"
#include "FEng/FEMessageIds.hpp"
#include "FEng/FEObject.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenu.hpp"

#include <cstdio>

namespace {

constexpr unsigned kOptionMaster = 0xB04669E3u;
constexpr unsigned kOptionCompanion = 0x882F7985u;
constexpr unsigned kOptionsA = 0xF7128860u;
constexpr unsigned kOptionsB = 0x1C4D2F9Cu;

unsigned Named(const char *format, int n) {
    char name[32];
    std::snprintf(name, sizeof name, format, n);
    return FEHashUpper(name);
}

} // namespace

// Both widgets are created and owned by the level; without a menu they receive a null package
// name.
FEAnimMenuOptionsLevel::FEAnimMenuOptionsLevel(FETreeDataList *nodes, FEAnimMenu *menu)
    : FEAnimMenuLevel(nodes, menu),
      mpDropdown(new FEAnimMenuDropdown(menu ? menu->GetPackageName() : nullptr)),
      mpSlider(new FEAnimMenuSlider(menu ? menu->GetPackageName() : nullptr)) {}

FEAnimMenuOptionsLevel::~FEAnimMenuOptionsLevel() {
    // Hiding a slider that is still open pops the sound template its Show pushed; deleting it
    // alone would leave that template on the stack.
    if (mpSlider->IsShown())
        mpSlider->Hide();
    delete mpDropdown;
    delete mpSlider;
}

void FEAnimMenuOptionsLevel::SetNodeText(int row, const char *format, FETreeDataNode *node) {
    FEAnimMenuLevel::SetNodeText(row, format, node);
    // The base fills the header; the value text beside it is written just for nodes that carry a
    // string, so other rows keep what their object already shows.
    if (node && node->mpStringVal)
        if (FEObject *o = Row("OPTION_DATA_%d", row))
            FE::String::PrintfText(o, node->mpStringVal);
}

// Fills the row texts, then plays one script chosen by node count on both option objects: 4 nodes
// give "APPEAR_4" when animated and "STATIC_4" otherwise.
void FEAnimMenuOptionsLevel::PopulateOptions(bool appear) {
    int r = 1;
    for (FETreeDataNode *n : mDataNodes) {
        if (r > kMaxRows)
            break;
        SetNodeText(r++, "OPTION_HEADER_%d", n);
    }
    const unsigned script = Named(appear ? "APPEAR_%d" : "STATIC_%d", mNumNodes);
    for (unsigned h : {kOptionsA, kOptionsB})
        if (FEObject *o = FE::Object::FindObject(Pkg(), h))
            FE::Object::SetScript(o, script, true);
    // Set in both directions: a static fill also clears the flag, while an animated one leaves it
    // set until kOptionsRowsRevealed arrives.
    if (mpMenu)
        mpMenu->mIsAnimating = appear;
}

// The position selects the placement script, e.g. 3 plays "SUB_OPTION_POS_3". Rows are filled with
// animation even when show is false, because show affects just the master's visibility.
void FEAnimMenuOptionsLevel::EnterPreview(int position, bool show) {
    FEObject *master = FE::Object::FindObject(Pkg(), kOptionMaster);
    if (master)
        FE::Object::SetScript(master, Named("SUB_OPTION_POS_%d", position), true);
    Script(kOptionCompanion, "SHOW");
    FE::Object::SetVisibility(master, show);
    PopulateOptions(true);
}

void FEAnimMenuOptionsLevel::ShowPreviewRows(bool show) {
    for (int r = 1; r <= NumRows(); ++r) {
        // The reveal object is a cover over the row's appearance: DELAY is played to show the
        // rows, HIDE otherwise, while group and dimmer get the same script in both cases.
        RowScript("OPTION_ITEM_REVEAL_%d", r, show ? "DELAY" : "HIDE");
        RowScript("OPTION_GROUP_%d", r, "SHOW");
        RowScript("ITEM_OPTION_DIMMER_%d", r, "HIDE");
    }
}

void FEAnimMenuOptionsLevel::HidePreview() {
    // Runs over all kMaxRows rather than NumRows, so rows beyond the present node count are hidden
    // too.
    for (int r = 1; r <= kMaxRows; ++r) {
        RowScript("OPTION_GROUP_%d", r, "HIDE");
        RowScript("OPTION_DATA_BASE_%d", r, "UNHIGHLIGHT");
    }
    // The value text is highlighted for one row at a time, so resetting that row is enough; the
    // index is zero-based and rows start at 1.
    RowScript("OPTION_DATA_%d", mHighlightedIndex + 1, "UNHIGHLIGHT");
    Script(kOptionMaster, "HIDE");
    Script(kOptionCompanion, "HIDE");
}

// The step picks the movement, e.g. 2 plays "MINIMISE_TRANSITION_2"; the highlight is removed
// first so it does not travel with the minimised column.
void FEAnimMenuOptionsLevel::Minimize(int step) {
    if (mpMenu)
        mpMenu->mIsAnimating = true;
    UnhighlightCurNode();
    if (FEObject *master = FE::Object::FindObject(Pkg(), kOptionMaster))
        FE::Object::SetScript(master, Named("MINIMISE_TRANSITION_%d", step), true);
}

void FEAnimMenuOptionsLevel::Transition() {
    if (mpMenu)
        mpMenu->mIsAnimating = true;
    // Resets the rows before the master starts to move; they are shown again when
    // kOptionsRowsRevealed reaches NotificationMessage.
    ShowPreviewRows(false);
    FEObject *master = FE::Object::FindObject(Pkg(), kOptionMaster);
    FE::Object::SetVisible(master);
    if (master)
        FE::Object::SetScript(master, FEHashUpper("TRANSITION"), true);
}

void FEAnimMenuOptionsLevel::HighlightCurNode() {
    RowScript("OPTION_DATA_BASE_%d", mHighlightedIndex + 1, "HIGHLIGHT");
    RowScript("OPTION_DATA_%d", mHighlightedIndex + 1, "HIGHLIGHT");
}

void FEAnimMenuOptionsLevel::UnhighlightCurNode() {
    RowScript("OPTION_DATA_BASE_%d", mHighlightedIndex + 1, "UNHIGHLIGHT");
    RowScript("OPTION_DATA_%d", mHighlightedIndex + 1, "UNHIGHLIGHT");
}

float FEAnimMenuOptionsLevel::GetHighlightedValue() {
    // While the slider is open, its pending value is reported, as the node still holds the old one
    // until Select accepts. This lets listeners to a slider step read the new value.
    return mEditMode == EDIT_SLIDER ? mpSlider->mCurValue : FEAnimMenuLevel::GetHighlightedValue();
}

void FEAnimMenuOptionsLevel::NotificationMessage(unsigned message, FEObject *object, unsigned p1,
                                                 unsigned p2) {
    switch (mEditMode) {
    case EDIT_SLIDER:
        mpSlider->NotificationMessage(message, object, p1, p2);
        break;
    case EDIT_DROPDOWN:
        mpDropdown->NotificationMessage(message, object, p1, p2);
        break;
    case EDIT_NONE:
        // The base level sees messages only in this mode, so pad input cannot move the highlight
        // during an edit.
        FEAnimMenuLevel::NotificationMessage(message, object, p1, p2);
        if (message == FEAnimMenu::kOptionsTransitionComplete) {
            OnTransitionComplete();
        } else if (message == FEAnimMenu::kOptionsRowsRevealed) {
            ShowPreviewRows(true);
            if (mpMenu)
                mpMenu->mIsAnimating = false;
        }
        // Returning here keeps the back handling below for edits alone; while browsing, back is
        // not a cancel.
        return;
    }
    if (message == PAD_BACK)
        CancelEdit();
}

void FEAnimMenuOptionsLevel::Select() {
    if (mEditMode == EDIT_SLIDER) {
        // Accept hides the widget and returns its value. The node must be updated before
        // ResetEditMode, which announces the change to the manager.
        if (mpHighlightedNode)
            mpHighlightedNode->mValue = mpSlider->Accept();
        ResetEditMode();
        return;
    }
    if (mEditMode == EDIT_DROPDOWN) {
        if (mpHighlightedNode)
            mpHighlightedNode->mValue = static_cast<float>(mpDropdown->Accept());
        ResetEditMode();
        return;
    }
    if (!mpHighlightedNode)
        return;
    // Saves the old value and locks navigation before a widget opens, so a later cancel has
    // something to restore.
    EnterEdit();
    const int row = mHighlightedIndex + 1;
    if (mpHighlightedNode->mType == FETreeDataNode::SLIDER) {
        const auto *s = static_cast<FETreeSliderDataNode *>(mpHighlightedNode);
        mEditMode = EDIT_SLIDER;
        mpSlider->Show(s->mId, s->mData, row, s->mValue, s->mMin, s->mMax, s->mIncVal);
    } else if (mpHighlightedNode->mType == FETreeDataNode::LIST) {
        auto *l = static_cast<FETreeListDataNode *>(mpHighlightedNode);
        mEditMode = EDIT_DROPDOWN;
        // The drop-down matches whole numbers, so the fraction of the node's value is dropped: 2.0
        // looks for the option with value 2.
        mpDropdown->Show(row, static_cast<int>(l->mValue), &l->mOptions);
    }
}

void FEAnimMenuOptionsLevel::EnterEdit() {
    mBackupValue = mpHighlightedNode ? mpHighlightedNode->mValue : 0.0f;
    if (mpMenu)
        mpMenu->mNavEnabled = false;
    // Dimming relies on mHighlightedIndex staying put, which holds because navigation has just
    // been switched off.
    SetDim(true);
    UnhighlightCurNode();
    if (FEManager::mInstance && mpHighlightedNode)
        FEManager::mInstance->OnOptionSelected(static_cast<unsigned>(mpHighlightedNode->mId),
                                               FEStateManager::PAD_BUTTON_PRESSED);
}

void FEAnimMenuOptionsLevel::ResetEditMode() {
    // Cleared before the manager is notified, so GetHighlightedValue no longer reads the slider
    // but goes to the base.
    mEditMode = EDIT_NONE;
    SetDim(false);
    if (mpMenu)
        mpMenu->mNavEnabled = true;
    HighlightCurNode();
    if (FEManager::mInstance && mpHighlightedNode)
        FEManager::mInstance->OnWidgetValueChanged(static_cast<unsigned>(mpHighlightedNode->mId),
                                                   static_cast<unsigned>(mpHighlightedNode->mData));
}

// The order matters: the node gets its old value back before ResetEditMode reports it, and the
// widget is closed while mEditMode still tells which one is open.
void FEAnimMenuOptionsLevel::CancelEdit() {
    if (mpHighlightedNode)
        mpHighlightedNode->mValue = mBackupValue;
    if (mEditMode == EDIT_SLIDER)
        mpSlider->Cancel();
    else if (mEditMode == EDIT_DROPDOWN)
        mpDropdown->Cancel();
    ResetEditMode();
    FESound::PlayId(2);
}

void FEAnimMenuOptionsLevel::SetDim(bool on) {
    // Leaves the edited row bright: with 5 nodes and index 2, rows 1, 2, 4 and 5 are dimmed and
    // row 3 is skipped.
    for (int r = 1; r <= NumRows(); ++r)
        if (r != mHighlightedIndex + 1)
            RowScript("ITEM_OPTION_DIMMER_%d", r, on ? "SHOW" : "HIDE");
}
