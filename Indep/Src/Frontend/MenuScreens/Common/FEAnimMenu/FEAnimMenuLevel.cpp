/*
 * Draws one level of the tree onto a fixed set of package rows, either in the main column (Enter)
 * or beside its parent's row (EnterPreview). Nodes are clones held by the level and counted from
 * 0, while row objects are named from 1, hence the + 1 in the row lookups. An animated Enter ends
 * when the package has announced the last row, and a Transition when it sends
 * kSubTransitionComplete. Moves of the highlight go through SetHighlighted, which keeps index,
 * node pointer, scripts, preview and state manager in step.
 */
#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenuLevel.hpp"

#include "FEng/FEHash.hpp"
#include "FEng/FEMessageIds.hpp"
#include "FEng/FEObject.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenu.hpp"

#include <cstdio>
#include <strings.h>

namespace {

constexpr unsigned kHighlightBar = 0xAD7704ABu;
constexpr unsigned kHighlightCompanion = 0x20848A71u;
constexpr unsigned kHighlightCompanionScript = 0xFC651E20u;
constexpr unsigned kLookAheadGroup = 0x8324DF29u;
constexpr unsigned kColumnA = 0x6E64174Au;
constexpr unsigned kColumnB = 0x5161F04Fu;
constexpr unsigned kPreviewA = 0x1EC25508u;
constexpr unsigned kPreviewB = 0x20F70A78u;
constexpr unsigned kPreviewGroup = 0x9DD95AA8u;
constexpr unsigned kPreviewCompanion = 0xDCF3E0C1u;

unsigned Named(const char *format, int n) {
    char name[32];
    std::snprintf(name, sizeof name, format, n);
    return FEHashUpper(name);
}

// Row names are hashed once per format and row: the formats are the
// level's own literals, so their addresses identify them.
unsigned RowHash(const char *format, int row) {
    struct Entry {
        const char *Format;
        // One slot more than the rows, so a row number from 1 indexes it directly; slot 0 is
        // unused.
        unsigned Hash[FEAnimMenuLevel::kMaxRows + 1];
    };
    static Entry cache[32];
    static int used = 0;
    if (row < 1 || row > FEAnimMenuLevel::kMaxRows)
        return Named(format, row);
    for (int i = 0; i < used; ++i)
        if (cache[i].Format == format)
            return cache[i].Hash[row];
    if (used == 32)
        return Named(format, row);
    Entry &e = cache[used++];
    e.Format = format;
    // The first use of a format fills every row, so later lookups of it do no formatting.
    for (int r = 1; r <= FEAnimMenuLevel::kMaxRows; ++r)
        e.Hash[r] = Named(format, r);
    return e.Hash[row];
}

} // namespace

// Clones the nodes, so the caller's list can change or go away without touching the level. No node
// is highlighted here; that is left to SetHighlighted.
FEAnimMenuLevel::FEAnimMenuLevel(FETreeDataList *nodes, FEAnimMenu *menu) : mpMenu(menu) {
    if (nodes)
        for (FETreeDataNode *n : *nodes)
            if (FETreeDataNode *c = FETreeDataNodeFactory::CloneDataNode(n))
                mDataNodes.AddTail(c);
    mNumNodes = mDataNodes.CountElements();
}

FEAnimMenuLevel::FEAnimMenuLevel(FEAnimMenuLevelStateData *state, FEAnimMenu *menu)
    : FEAnimMenuLevel(state ? &state->mDataNodes : nullptr, menu) {
    // A saved index outside the rebuilt list is ignored, which keeps index and node pointer in
    // agreement.
    if (state && state->mHighlightedIndex >= 0 && state->mHighlightedIndex < mNumNodes) {
        mHighlightedIndex = state->mHighlightedIndex;
        mpHighlightedNode = mDataNodes.GetNode(mHighlightedIndex);
    }
}

const char *FEAnimMenuLevel::Pkg() const {
    return mpMenu ? mpMenu->GetPackageName() : nullptr;
}

FEObject *FEAnimMenuLevel::Row(const char *format, int row) const {
    return FE::Object::FindObject(Pkg(), RowHash(format, row));
}

void FEAnimMenuLevel::RowScript(const char *format, int row, const char *script) const {
    if (FEObject *o = Row(format, row))
        FE::Object::SetScript(o, FEHashUpper(script), true);
}

void FEAnimMenuLevel::Script(unsigned object, const char *script) const {
    if (FEObject *o = FE::Object::FindObject(Pkg(), object))
        FE::Object::SetScript(o, FEHashUpper(script), true);
}

float FEAnimMenuLevel::GetHighlightedValue() {
    return mpHighlightedNode ? mpHighlightedNode->mValue : -1.0f;
}

bool FEAnimMenuLevel::IsCurrentNodeEnabled() {
    if (!mpHighlightedNode)
        return false;
    FEObject *grey = Row("ITEM_DATA_GREY_%d", mHighlightedIndex + 1);
    // A row without a grey object counts as enabled; otherwise bit 0 of that object's flags
    // decides.
    return !grey || (grey->Flags & 1u) != 0;
}

int FEAnimMenuLevel::GetNextIndex(int direction) const {
    if (mNumNodes <= 0 || (direction != 1 && direction != -1))
        return mHighlightedIndex;
    // Wraps at both ends. With five rows, down from 4 gives 5 % 5 = 0; up from 0 gives -1, since %
    // keeps the sign, and adding 5 makes it 4.
    int i = (mHighlightedIndex + direction) % mNumNodes;
    if (i < 0)
        i += mNumNodes;
    return i;
}

// Matches whole labels regardless of case; nodes with no label text are kept. It changes the list
// but not the screen, so the caller must draw the level again when this returns true.
bool FEAnimMenuLevel::RemoveNodesWithText(const char *label) {
    if (!label)
        return false;
    bool removed = false;
    for (bNode *n = mDataNodes.GetHead(); n != mDataNodes.EndOfList();) {
        FETreeDataNode *node = static_cast<FETreeDataNode *>(n);
        n = n->GetNext();
        if (node->mpLabel && strcasecmp(node->mpLabel, label) == 0) {
            if (node == mpHighlightedNode)
                mpHighlightedNode = nullptr;
            mDataNodes.Remove(node);
            delete node;
            removed = true;
        }
    }
    mNumNodes = mDataNodes.CountElements();
    if (mHighlightedIndex >= mNumNodes)
        mHighlightedIndex = mNumNodes > 0 ? mNumNodes - 1 : 0;
    return removed;
}

// Swaps the highlighted node for a clone of the given one and rewrites its label. Index and count
// stay the same and no highlight is reported.
void FEAnimMenuLevel::RefreshHighlighted(FETreeDataNode *node) {
    if (!mpHighlightedNode || !node)
        return;
    FETreeDataNode *clone = FETreeDataNodeFactory::CloneDataNode(node);
    if (!clone)
        return;
    // Inserted before the old node is removed, as the old node marks the place.
    mDataNodes.AddAfter(mpHighlightedNode, clone);
    mDataNodes.Remove(mpHighlightedNode);
    delete mpHighlightedNode;
    mpHighlightedNode = clone;
    SetNodeText(mHighlightedIndex + 1, RowLabelFormat(), clone);
}

FEAnimMenuLevelStateData *FEAnimMenuLevel::GetStateData() {
    auto *state = new FEAnimMenuLevelStateData;
    for (FETreeDataNode *n : mDataNodes)
        if (FETreeDataNode *c = FETreeDataNodeFactory::CloneDataNode(n))
            state->mDataNodes.AddTail(c);
    state->mHighlightedIndex = mHighlightedIndex;
    return state;
}

void FEAnimMenuLevel::SetNodeText(int row, const char *format, FETreeDataNode *node) {
    FEObject *o = Row(format, row);
    if (!o || !node)
        return;
    // A label hash of 0xFFFFFFFF means the node's own text is used instead of a string table
    // entry.
    if (node->mLabelHash != 0xFFFFFFFFu)
        FE::String::SetLanguageHash(o, node->mLabelHash);
    else
        // The label is the format: placeholders without arguments print
        // nothing, and nothing is read as a printf format.
        FE::String::Printf(o, node->mpLabel ? node->mpLabel : "");
}

void FEAnimMenuLevel::SetHighlighted(int index, bool force) {
    // Unforced calls ignore the present index; force replays the highlight for a row just redrawn.
    if (!force && (index < 0 || index >= mNumNodes || index == mHighlightedIndex))
        return;
    // An empty level has no row to highlight.
    if (mNumNodes <= 0 || index < 0 || index >= mNumNodes)
        return;
    const int old = mHighlightedIndex;
    // Must run before mHighlightedIndex changes, because it reads that field to find the row it
    // resets.
    UnhighlightCurNode();
    // The sound depends on the index falling or rising, so wrapping from the last row to the first
    // plays 6. A forced repeat of the same index is silent.
    if (index < old)
        FESound::PlayId(6);
    else if (index > old)
        FESound::PlayId(5);
    mHighlightedIndex = index;
    mpHighlightedNode = mDataNodes.GetNode(index);
    HighlightCurNode();
    // The old preview goes before the state manager hears of the new row; SetPreview refuses a
    // preview while another is in place.
    if (mpMenu)
        mpMenu->OnHighlightChanged();
    if (FEManager::mInstance)
        FEManager::mInstance->OnOptionHighlighted(static_cast<unsigned>(mpHighlightedNode->mId));
    ShowHighlighter();
    // This also ends an animated Enter, so pad input works from here on.
    if (mpMenu)
        mpMenu->mIsAnimating = false;
}

void FEAnimMenuLevel::HighlightCurNode() {
    const int r = mHighlightedIndex + 1;
    RowScript("ITEM_DATA_%d", r, "HIGHLIGHT");
    RowScript("ITEM_DATA_GREY_%d", r, "HIGHLIGHT");
    if (FEObject *bar = FE::Object::FindObject(Pkg(), kHighlightBar))
        FE::Object::SetScript(bar, Named("POS%d", r), true);
    if (FEObject *c = FE::Object::FindObject(Pkg(), kHighlightCompanion))
        FE::Object::SetScript(c, kHighlightCompanionScript, true);
    // The look-ahead group stays hidden until OnEnterPreview finds a preview for the row.
    FE::Object::SetInvisible(FE::Object::FindObject(Pkg(), kLookAheadGroup));
}

void FEAnimMenuLevel::UnhighlightCurNode() {
    const int r = mHighlightedIndex + 1;
    RowScript("ITEM_UNHIGHLIGHT_%d", r, "UNHIGHLIGHT");
    RowScript("ITEM_DATA_%d", r, "UNHIGHLIGHT");
    RowScript("ITEM_DATA_GREY_%d", r, "UNHIGHLIGHT");
    FE::Object::SetInvisible(Row("LOOK_AHEAD_%d", r));
}

void FEAnimMenuLevel::HideAllNodes() {
    for (int r = 1; r <= kMaxRows; ++r)
        for (const char *f : {"ITEM_GROUP_%d", "ITEM_DATA_%d", "ITEM_DATA_GREY_%d", "LOOK_AHEAD_%d"})
            FE::Object::SetInvisible(Row(f, r));
}

void FEAnimMenuLevel::HideAllPreviewNodes() {
    for (int r = 1; r <= kMaxRows; ++r)
        FE::Object::SetInvisible(Row("SUB_ITEM_GROUP_%d", r));
}

void FEAnimMenuLevel::ShowAllNodes() {
    for (int r = 1; r <= NumRows(); ++r) {
        RowScript("ITEM_GROUP_%d", r, "SHOW");
        FE::Object::SetVisible(Row("ITEM_GROUP_%d", r));
        RowScript("ITEM_DATA_%d", r, "SHOW");
        RowScript("ITEM_DATA_%d", r, "UNHIGHLIGHT");
        FE::Object::SetVisible(Row("ITEM_DATA_%d", r));
    }
}

void FEAnimMenuLevel::PopulateLabels(const char *format, unsigned objectA, unsigned objectB, bool animate) {
    int r = 1;
    for (FETreeDataNode *n : mDataNodes) {
        if (r > kMaxRows)
            break;
        SetNodeText(r, format, n);
        FE::Object::SetVisible(Row("ITEM_BASE_%d", r));
        ++r;
    }
    // The script is named after the number of nodes: four nodes run APPEAR_4 when animated,
    // STATIC_4 otherwise.
    const unsigned script = Named(animate ? "APPEAR_%d" : "STATIC_%d", mNumNodes);
    for (unsigned h : {objectA, objectB})
        if (FEObject *o = FE::Object::FindObject(Pkg(), h)) {
            FE::Object::SetScript(o, script, true);
            FE::Object::SetVisible(o);
        }
}

// Rows are hidden first so that those of a longer list drawn before do not show through.
void FEAnimMenuLevel::Enter(bool animate) {
    HideAllNodes();
    PopulateLabels("ITEM_GROUP_%d", kColumnA, kColumnB, animate);
    // An animated entry locks pad input until SetHighlighted runs for the last row.
    if (mpMenu)
        mpMenu->mIsAnimating = animate;
    if (!animate)
        ShowAllNodes();
}

void FEAnimMenuLevel::NotificationMessage(unsigned message, FEObject *, unsigned, unsigned) {
    // The package counts up from kRowDrawn: kRowDrawn + 2 means row 3.
    if (message >= FEAnimMenu::kRowDrawn && message < FEAnimMenu::kRowDrawn + kMaxRows) {
        const int r = static_cast<int>(message - FEAnimMenu::kRowDrawn) + 1;
        // A message may name a row the level does not have; such a row stays silent and is made
        // invisible.
        const bool present = r <= mNumNodes;
        if (present)
            FESound::Play("SOUND_COMMON_EXP_TREE_DRAW");
        RowScript("ITEM_GROUP_%d", r, "SHOW");
        for (const char *f : {"ITEM_BASE_%d", "ITEM_DATA_GREY_%d", "ITEM_DATA_%d"})
            RowScript(f, r, "APPEAR");
        for (const char *f : {"ITEM_GROUP_%d", "ITEM_BASE_%d", "ITEM_DATA_%d"})
            FE::Object::SetVisibility(Row(f, r), present);
        // With the last row drawn the highlight is set, forced because the index itself has not
        // changed.
        if (r == mNumNodes)
            SetHighlighted(mHighlightedIndex, true);
        return;
    }
    switch (message) {
    case PAD_UP:
        SetHighlighted(GetNextIndex(-1), false);
        return;
    case PAD_DOWN:
        SetHighlighted(GetNextIndex(1), false);
        return;
    case FEAnimMenu::kRevealPreviewRows:
        ShowPreviewRows(true);
        return;
    case FEAnimMenu::kSubTransitionComplete:
        OnTransitionComplete();
        return;
    default:
        return;
    }
}

// Position is the parent's row counted from 1, so row 3 uses SUB_POS_3. The labels are filled even
// when show is false.
void FEAnimMenuLevel::EnterPreview(int position, bool show) {
    FEObject *group = FE::Object::FindObject(Pkg(), kPreviewGroup);
    if (group)
        FE::Object::SetScript(group, Named("SUB_POS_%d", position), true);
    if (FEObject *c = FE::Object::FindObject(Pkg(), kPreviewCompanion)) {
        FE::Object::SetScript(c, FEHashUpper("SHOW"), true);
        FE::Object::SetVisible(c);
    }
    HideAllPreviewNodes();
    PopulateLabels("SUB_ITEM_GROUP_%d", kPreviewA, kPreviewB, true);
    FE::Object::SetVisibility(group, show);
}

void FEAnimMenuLevel::ShowPreviewRows(bool) {
    for (int r = 1; r <= NumRows(); ++r) {
        RowScript("SUB_ITEM_REVEAL_%d", r, "DELAY");
        RowScript("SUB_ITEM_GROUP_%d", r, "SHOW");
        RowScript("SUB_ITEM_DATA_%d", r, "APPEAR");
        RowScript("SUB_ITEM_BASE_%d", r, "APPEAR");
        for (const char *f :
             {"SUB_ITEM_REVEAL_%d", "SUB_ITEM_GROUP_%d", "SUB_ITEM_DATA_%d", "SUB_ITEM_BASE_%d"})
            FE::Object::SetVisible(Row(f, r));
    }
}

// Covers kMaxRows and not just this level's own rows, so no row group of an earlier preview is
// left.
void FEAnimMenuLevel::HidePreview() {
    for (int r = 1; r <= kMaxRows; ++r) {
        FE::Object::SetInvisible(Row("SUB_LOOK_AHEAD_%d", r));
        FE::Object::SetInvisible(Row("SUB_ITEM_GROUP_%d", r));
    }
    FE::Object::SetInvisible(FE::Object::FindObject(Pkg(), kPreviewGroup));
    FE::Object::SetInvisible(FE::Object::FindObject(Pkg(), kPreviewCompanion));
}

// Marks the highlighted row as one that opens further, which holds while a preview is installed.
void FEAnimMenuLevel::OnEnterPreview() {
    if (!mpMenu || !mpMenu->GetPreviewLevel())
        return;
    Script(kLookAheadGroup, "SHOW");
    FE::Object::SetVisible(FE::Object::FindObject(Pkg(), kLookAheadGroup));
    RowScript("LOOK_AHEAD_%d", mHighlightedIndex + 1, "SHOW");
    FE::Object::SetVisible(Row("LOOK_AHEAD_%d", mHighlightedIndex + 1));
}

void FEAnimMenuLevel::Select() {
    if (!IsCurrentNodeEnabled()) {
        FESound::PlayId(18);
        return;
    }
    // The column leaves only when a preview can take its place; without one the rows stay on
    // screen and the selection is just reported.
    if (mpMenu && mpMenu->GetPreviewLevel()) {
        Script(kHighlightBar, "HIDE");
        const unsigned leave = Named("LEAVE_%d", mNumNodes);
        for (unsigned h : {kColumnA, kColumnB})
            if (FEObject *o = FE::Object::FindObject(Pkg(), h))
                FE::Object::SetScript(o, leave, true);
        HideAllNodes();
    }
    if (FEManager::mInstance && mpHighlightedNode)
        FEManager::mInstance->OnOptionSelected(static_cast<unsigned>(mpHighlightedNode->mId),
                                               FEStateManager::PAD_BUTTON_PRESSED);
}

// Starts the move of the preview into the main column and locks pad input; OnTransitionComplete
// unlocks it. GoForward calls it on the preview that is about to become the current level.
void FEAnimMenuLevel::Transition() {
    if (mpMenu)
        mpMenu->mIsAnimating = true;
    FEObject *group = FE::Object::FindObject(Pkg(), kPreviewGroup);
    FE::Object::SetVisible(group);
    if (group)
        FE::Object::SetScript(group, FEHashUpper("TRANSITION"), true);
}

// Draws the level in the main column without animation, then highlights its row by force, which
// also reports it so that a new preview can be offered.
void FEAnimMenuLevel::OnTransitionComplete() {
    Enter(false);
    SetHighlighted(mHighlightedIndex, true);
    if (mpMenu)
        mpMenu->mIsAnimating = false;
}
