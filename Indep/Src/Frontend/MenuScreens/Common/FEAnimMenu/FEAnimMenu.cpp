/*
 * Runs the tree's levels as an owned list whose tail is the current one, plus at most one preview
 * level outside the list. Pad messages go through NotificationMessage, which passes them to the
 * current level, moves the preview into the list (GoForward) or closes a level (GoBack). Moves
 * start package scripts, and the messages those scripts send back finish them; mIsAnimating blocks
 * pad input in between. Each listed level is matched by one pushed sound template, so levels enter
 * and leave through AddLevelToLevelList and RemoveLevelFromLevelList, apart from the root swap in
 * SetRootLevel.
 */
#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenu.hpp"

#include "AttribSys/AttribHash.hpp"
#include "FEng/FEHash.hpp"
#include "FEng/FEMessageIds.hpp"
#include "FEng/FEObject.hpp"
#include "FEng/FEObjectTables.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/FEngRender.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenuOptionsLevel.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr unsigned kColumnStrip = 0x18AF9C2Au;
constexpr unsigned kFirstLookBack = 0xFF14BF14u;
constexpr unsigned kListIndicator = 0x780722E7u;
constexpr unsigned kTitleText = 0x0D555245u;
constexpr unsigned kTitleBacking = 0x7CB4791Eu;

unsigned Named(const char *format, int n) {
    char name[32];
    std::snprintf(name, sizeof name, format, n);
    return FEHashUpper(name);
}

char *Copy(const char *text) {
    if (!text)
        return nullptr;
    const std::size_t n = std::strlen(text) + 1;
    char *c = new char[n];
    std::memcpy(c, text, n);
    return c;
}

} // namespace

FEAnimMenuStateData::~FEAnimMenuStateData() {
    delete mpPreviewLevelStateData;
    delete[] mpTitle;
    mLevelStateData.DeleteAllElements();
}

FEAnimMenu::FEAnimMenu(ScreenConstructorData *data) : MenuScreen(data) {}

FEAnimMenu::~FEAnimMenu() {
    // One template was pushed for each listed level, so one is popped for each; the preview has
    // none.
    for (int i = mLevels.CountElements(); i > 0; --i)
        PopTemplate();
    delete mpPreviewLevel;
    delete[] mpTitle;
    mLevels.DeleteAllElements();
}

void FEAnimMenu::PushTemplate(int levelCount) {
    char name[32];
    // Templates count from 0: the first level opened pushes expanding_tree_0, the second
    // expanding_tree_1.
    std::snprintf(name, sizeof name, "expanding_tree_%d", levelCount - 1);
    if (FESound::mInstance)
        FESound::mInstance->PushSoundTemplate(Attrib::StringToKey(name));
}

void FEAnimMenu::PopTemplate() {
    if (FESound::mInstance)
        FESound::mInstance->PopSoundTemplate();
}

void FEAnimMenu::Script(unsigned object, const char *script) {
    if (FEObject *o = FE::Object::FindObject(PackageFilename, object))
        FE::Object::SetScript(o, FEHashUpper(script), true);
}

FEAnimMenuLevel *FEAnimMenu::MakeLevel(FETreeDataList *nodes, FEAnimMenu *menu) {
    if (FETreeData::IsOptionsList(nodes))
        return new FEAnimMenuOptionsLevel(nodes, menu);
    return new FEAnimMenuLevel(nodes, menu);
}

void FEAnimMenu::AddLevelToLevelList(FEAnimMenuLevel *level) {
    if (!level)
        return;
    mLevels.AddTail(level);
    // Set here but not in RemoveLevelFromLevelList: UpdateNavBar needs the old count to know which
    // look-back object to hide.
    mNumLevels = mLevels.CountElements();
    PushTemplate(mNumLevels);
}

// Takes the current level off the list and hands it to the caller, who must delete it or keep it
// as the preview.
FEAnimMenuLevel *FEAnimMenu::RemoveLevelFromLevelList() {
    FEAnimMenuLevel *level = GetCurrentLevel();
    if (!level)
        return nullptr;
    PopTemplate();
    mLevels.Remove(level);
    return level;
}

void FEAnimMenu::SetRootLevel(FETreeDataList *nodes) {
    auto *level = new FEAnimMenuLevel(nodes, this);
    // With levels already open only the root is exchanged: the deeper levels, the pushed templates
    // and the level count stay, and nothing is redrawn.
    if (!mLevels.IsEmpty()) {
        FEAnimMenuLevel *old = mLevels.GetHead();
        mLevels.Remove(old);
        delete old;
        mLevels.AddHead(level);
        return;
    }
    AddLevelToLevelList(level);
    Script(kColumnStrip, "POS1");
    // The opening animation sets mIsAnimating; the package's row messages then reveal the rows and
    // end it.
    level->Enter(true);
    if (cFEng::mInstance)
        cFEng::mInstance->QueuePackageMessage(FEHashUpper("APPEAR"), PackageFilename, nullptr);
}

void FEAnimMenu::SetPreview(FETreeDataList *nodes) {
    // A preview already in place wins, so the old one must be deleted before a new one is offered.
    if (!nodes || nodes->IsEmpty() || mpPreviewLevel || !mNavEnabled)
        return;
    mpPreviewLevel = MakeLevel(nodes, this);
}

void FEAnimMenu::DeletePreviewLevel() {
    if (!mpPreviewLevel)
        return;
    mpPreviewLevel->HidePreview();
    delete mpPreviewLevel;
    mpPreviewLevel = nullptr;
}

float FEAnimMenu::GetCurOptionValue() {
    FEAnimMenuLevel *l = GetCurrentLevel();
    return l ? l->GetHighlightedValue() : -1.0f;
}

int FEAnimMenu::GetOptionHighlighted() {
    FEAnimMenuLevel *l = GetCurrentLevel();
    return l ? l->GetHighlightedId() : -1;
}

void FEAnimMenu::RefreshCurrentNodeData(FETreeDataNode *node) {
    if (FEAnimMenuLevel *l = GetCurrentLevel())
        l->RefreshHighlighted(node);
}

void FEAnimMenu::RefreshCurrentLevel(FETreeDataList *nodes, bool force) {
    FEAnimMenuLevel *old = RemoveLevelFromLevelList();
    const int index = old ? old->GetHighlightedIndex() : 0;
    delete old;
    FEAnimMenuLevel *level = MakeLevel(nodes, this);
    AddLevelToLevelList(level);
    level->Enter(false);
    level->SetHighlighted(index, force);
}

void FEAnimMenu::ResetHighlighted() {
    if (FEAnimMenuLevel *l = GetCurrentLevel())
        l->SetHighlighted(l->GetHighlightedIndex(), true);
}

// Clones the nodes of every level and copies the title, so the snapshot can outlive the menu. The
// caller owns it.
FEAnimMenuStateData *FEAnimMenu::GetStateData() {
    auto *state = new FEAnimMenuStateData;
    for (FEAnimMenuLevel *l : mLevels)
        state->mLevelStateData.AddTail(l->GetStateData());
    if (mpPreviewLevel)
        state->mpPreviewLevelStateData = mpPreviewLevel->GetStateData();
    state->mNumLevels = mNumLevels;
    state->mNavEnabled = mNavEnabled;
    state->mInputEnabled = mInputEnabled;
    state->mTitleHash = mTitleHash;
    state->mpTitle = Copy(mpTitle);
    return state;
}

// Rebuilds the levels from a snapshot, from the root down. The levels clone the nodes and the
// title is copied, so the snapshot still belongs to the caller afterwards.
void FEAnimMenu::Init(FEAnimMenuStateData *state) {
    if (!state)
        return;
    for (FEAnimMenuLevelStateData *s : state->mLevelStateData)
        AddLevelToLevelList(new FEAnimMenuLevel(s, this));
    if (state->mpPreviewLevelStateData) {
        delete mpPreviewLevel;
        mpPreviewLevel = new FEAnimMenuLevel(state->mpPreviewLevelStateData, this);
    }
    mNumLevels = state->mNumLevels;
    mNavEnabled = state->mNavEnabled;
    mInputEnabled = state->mInputEnabled;
    if (FEAnimMenuLevel *l = GetCurrentLevel()) {
        l->Enter(true);
        if (mpPreviewLevel)
            mpPreviewLevel->EnterPreview(l->GetHighlightedIndex() + 1, !mSuppressPreview);
    }
    // The hash is preferred to the saved text, so the title is looked up afresh in the string
    // table.
    if (state->mTitleHash)
        SetTitleHash(state->mTitleHash);
    else if (state->mpTitle)
        SetTitle(state->mpTitle);
    UpdateNavBar(true);
}

void FEAnimMenu::RemoveNodesWithText(const char *label) {
    FEAnimMenuLevel *current = GetCurrentLevel();
    // Every open level loses its matching rows, but only the current one is drawn again. Its
    // highlight moves to the last row: with three rows left, index 2.
    for (FEAnimMenuLevel *l : mLevels)
        if (l->RemoveNodesWithText(label) && l == current) {
            l->Enter(false);
            l->SetHighlighted(l->GetNumNodes() - 1, true);
        }
    if (mpPreviewLevel && mpPreviewLevel->RemoveNodesWithText(label) && current)
        mpPreviewLevel->EnterPreview(current->GetHighlightedIndex() + 1, !mSuppressPreview);
}

void FEAnimMenu::GoForward() {
    if (!mpPreviewLevel)
        return;
    FEAnimMenuLevel *level = mpPreviewLevel;
    // Ownership passes from the preview pointer to the list. Were the pointer kept, the next
    // highlight change would delete a level still in the list.
    mpPreviewLevel = nullptr;
    level->Transition();
    // From here the level is current, so kSubTransitionComplete reaches it through the default
    // case of NotificationMessage and makes it draw its rows in the main column.
    AddLevelToLevelList(level);
    UpdateNavBar(false);
}

// An options list with a level beneath it is kept and shrinks back into the preview;
// kOptionsMinimized then redraws the level below. Any other level is deleted and the one below is
// redrawn at once.
void FEAnimMenu::GoBack() {
    DeletePreviewLevel();
    FEAnimMenuLevel *level = RemoveLevelFromLevelList();
    if (!level)
        return;
    FEAnimMenuLevel *now = GetCurrentLevel();
    if (FETreeData::IsOptionsList(&level->GetNodes()) && now) {
        mpPreviewLevel = level;
        level->Minimize(now->GetHighlightedIndex() + 1);
        now->ShowHighlighter();
    } else {
        delete level;
        if (now) {
            now->Enter(false);
            // Forced because the index has not changed; the highlight is reported again, which
            // gives the state manager the chance to install a preview.
            now->SetHighlighted(now->GetHighlightedIndex(), true);
        }
    }
    UpdateNavBar(false);
}

void FEAnimMenu::UpdateNavBar(bool entering) {
    const int n = mLevels.CountElements();
    // After a close mNumLevels still holds the old count: going from 3 to 2 hides LOOK_BACK_3, and
    // LOOK_BACK_2 is shown further down.
    if (n < mNumLevels)
        FE::Object::SetInvisible(FE::Object::FindObject(PackageFilename, Named("LOOK_BACK_%d", mNumLevels)));
    mNumLevels = n;
    if (cFEng::mInstance)
        cFEng::mInstance->QueuePackageMessage(Named("GOTO%d", n), PackageFilename, nullptr);
    FEObject *strip = FE::Object::FindObject(PackageFilename, kColumnStrip);
    FEObject *back = FE::Object::FindObject(PackageFilename, kFirstLookBack);
    if (n != 1) {
        if (strip) {
            // The strip's cached render is dropped before it moves, so it is drawn anew instead of
            // from the old cache.
            strip->Flags |= FF_DirtyCode;
            if (cFEngRender::mInstance)
                cFEngRender::mInstance->RemoveCachedRender(strip);
            FE::Object::SetScript(strip, Named("POS%d", 2), true);
        }
        if (back) {
            FE::Object::SetScript(back, FEHashUpper(entering ? "APPEAR" : "SHOW"), true);
            FE::Object::SetVisible(back);
        }
        if (FEObject *lb = FE::Object::FindObject(PackageFilename, Named("LOOK_BACK_%d", n))) {
            FE::Object::SetScript(lb, FEHashUpper("SHOW"), true);
            FE::Object::SetVisible(lb);
        }
    } else {
        Script(kColumnStrip, "POS1");
        FE::Object::SetInvisible(back);
    }
    FEAnimMenuLevel *current = GetCurrentLevel();
    if (current && current->GetNumNodes() < 2)
        Script(kListIndicator, "HIDE");
    else if (!entering)
        Script(kListIndicator, "SHOW");
}

void FEAnimMenu::SetTitle(const char *text) {
    // Copied before the old title is freed, since text may point at mpTitle itself.
    char *copy = Copy(text ? text : "");
    delete[] mpTitle;
    mpTitle = copy;
    FEObject *title = FE::Object::FindObject(PackageFilename, kTitleText);
    FEObject *backing = FE::Object::FindObject(PackageFilename, kTitleBacking);
    if (!title || !backing)
        return;
    // A localised text may hold placeholders: the formatter fills them
    // (empty, there being no arguments); it is never a printf format.
    FE::String::Printf(title, mpTitle);
    float tl = 0, tt = 0, tr = 0, tb = 0, bl = 0, bt = 0, br = 0, bb = 0;
    FE::Object::GetTopLeft(title, tl, tt);
    FE::Object::GetBottomRight(title, tr, tb);
    FE::Object::GetTopLeft(backing, bl, bt);
    FE::Object::GetBottomRight(backing, br, bb);
    // How far the title's right edge passes the backing's. Title at 300 and backing at 295 give 5,
    // so the backing grows by 15 and ends at 310, 10 beyond the text. At -30 the backing already
    // has room and is left alone.
    const float d = tr - br;
    if (std::fabs(d) < 10.0f || d > 0.0f) {
        float w = 0, h = 0;
        FE::Object::GetSize(backing, w, h);
        FE::Object::SetSize(backing, w + d + 10.0f, h);
        FE::Object::SetTopLeft(backing, bl, bt);
    }
}

void FEAnimMenu::SetTitleHash(unsigned hash) {
    mTitleHash = hash;
    FE::String::SetLanguageHash(PackageFilename, kTitleText, hash);
    SetTitle(Localize::GetLocalizedString(hash));
}

void FEAnimMenu::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) {
    FEAnimMenuLevel *current = GetCurrentLevel();
    const bool guarded =
        msg == PAD_UP || msg == PAD_DOWN || msg == PAD_BACK || msg == PAD_LEFT || msg == PAD_RIGHT;
    if (guarded) {
        // Pad input is dropped while a transition runs; otherwise a second move could start on a
        // half-opened level.
        if (!mInputEnabled || mIsAnimating)
            return;
        MenuScreen::NotificationMessage(msg, obj, param1, param2);
        if (!current)
            return;
        switch (msg) {
        case PAD_UP:
        case PAD_DOWN:
            current->NotificationMessage(msg, obj, param1, param2);
            return;
        case PAD_BACK:
        case PAD_LEFT:
            if (mNavEnabled) {
                if (mLevels.CountElements() >= 2) {
                    GoBack();
                    FESound::PlayId(7);
                }
            } else {
                // With navigation off the tree does not close levels, so the current level gets
                // back and left itself.
                current->NotificationMessage(msg, obj, param1, param2);
            }
            return;
        default: // PAD_RIGHT
            if (!mNavEnabled) {
                current->NotificationMessage(msg, obj, param1, param2);
            } else if (!mpPreviewLevel || !current->IsCurrentNodeEnabled()) {
                FESound::PlayId(23);
            } else {
                // Select runs while the preview is still set, because it uses that to decide
                // whether the column leaves the screen.
                current->Select();
                GoForward();
                FESound::PlayId(8);
            }
            return;
        }
    }
    switch (msg) {
    case PAD_ACCEPT:
        if (!mInputEnabled || mIsAnimating || !current || !current->GetHighlightedNode())
            return;
        MenuScreen::NotificationMessage(msg, obj, param1, param2);
        current->Select();
        if (!mNavEnabled || !mpPreviewLevel || !current->IsCurrentNodeEnabled()) {
            FESound::PlayId(1);
        } else {
            GoForward();
            FESound::PlayId(8);
        }
        return;
    case kEnterPreview:
        if (mpPreviewLevel && current)
            mpPreviewLevel->EnterPreview(current->GetHighlightedIndex() + 1, !mSuppressPreview);
        if (current)
            current->OnEnterPreview();
        return;
    case kRevealPreviewRows:
    case kOptionsRowsRevealed:
        if (mpPreviewLevel)
            mpPreviewLevel->NotificationMessage(msg, obj, param1, param2);
        return;
    case kOptionsMinimized:
        // Final step of GoBack for an options list: the level below is drawn again and pad input
        // is let through.
        if (current) {
            current->Enter(false);
            current->HighlightCurNode();
            current->OnEnterPreview();
        }
        mIsAnimating = false;
        return;
    default:
        MenuScreen::NotificationMessage(msg, obj, param1, param2);
        if (current)
            current->NotificationMessage(msg, obj, param1, param2);
        return;
    }
}
