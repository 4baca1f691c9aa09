/*
 * Declares the menu and the snapshot from which a tree can be rebuilt later. Pad input flows from
 * the menu to the current level, while highlight changes flow back through OnHighlightChanged,
 * which discards a preview that no longer matches the row. The package drives the timing: its
 * scripts send the message constants below, and the menu or a level answers with the next step.
 */
#pragma once
// The expanding tree menu: the current level's rows in a column and, to the
// right, a preview of the highlighted row's children. Right or accept opens
// the preview as the next level; back closes a level. The state manager
// installs the levels and previews and hears of highlights and selections.

#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenuLevel.hpp"
#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

// Deep snapshot made by GetStateData and read by Init. It owns its contents, and copying is
// disabled because two copies would free the same title and preview state.
class FEAnimMenuStateData {
public:
    FEAnimMenuStateData() = default;
    ~FEAnimMenuStateData();
    FEAnimMenuStateData(const FEAnimMenuStateData &) = delete;
    FEAnimMenuStateData &operator=(const FEAnimMenuStateData &) = delete;

    bTList<FEAnimMenuLevelStateData> mLevelStateData;
    FEAnimMenuLevelStateData *mpPreviewLevelStateData = nullptr;
    int mNumLevels = 0;
    unsigned int mTitleHash = 0;
    char *mpTitle = nullptr;
    bool mNavEnabled = true;
    bool mInputEnabled = true;
};

class FEAnimMenu : public MenuScreen {
public:
    // Messages the package's scripts send back.
    static constexpr unsigned kRowDrawn = 0x4E17B3CCu;
    static constexpr unsigned kRevealPreviewRows = 0xB2951167u;
    static constexpr unsigned kOptionsRowsRevealed = 0x5DD0AA2Bu;
    static constexpr unsigned kEnterPreview = 0xED3D22D7u;
    static constexpr unsigned kOptionsMinimized = 0x5E4D9F10u;
    static constexpr unsigned kSubTransitionComplete = 0xE4C80BABu;
    static constexpr unsigned kOptionsTransitionComplete = 0x2FDF2887u;

    explicit FEAnimMenu(ScreenConstructorData *data);
    ~FEAnimMenu() override;

    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;

    // Despite its name this replaces the root when levels are open instead of stacking one on top.
    void AddLevel(FETreeDataList *nodes) { SetRootLevel(nodes); }
    void SetRootLevel(FETreeDataList *nodes);
    void SetPreview(FETreeDataList *nodes);
    float GetCurOptionValue();
    int GetOptionHighlighted();
    void RefreshCurrentNodeData(FETreeDataNode *node);
    void RefreshCurrentLevel(FETreeDataList *nodes, bool force);
    void ResetHighlighted();
    void SetTreeInputEnabled(bool on) { mInputEnabled = on; }
    bool IsTreeInputEnabled() const { return mInputEnabled; }
    FEAnimMenuStateData *GetStateData();
    void Init(FEAnimMenuStateData *state);
    void RemoveNodesWithText(const char *label);
    void AddLevelToLevelList(FEAnimMenuLevel *level);
    FEAnimMenuLevel *RemoveLevelFromLevelList();
    FEAnimMenuLevel *GetCurrentLevel() const { return mLevels.IsEmpty() ? nullptr : mLevels.GetTail(); }
    FEAnimMenuLevel *GetPreviewLevel() const { return mpPreviewLevel; }
    int GetNumOpenLevels() const { return mLevels.CountElements(); }
    void GoForward();
    void GoBack();
    void DeletePreviewLevel();
    // Called by a level while it changes its highlight, before the new row is reported; SetPreview
    // would refuse the next preview if the old one were still here.
    void OnHighlightChanged() { DeletePreviewLevel(); }
    void UpdateNavBar(bool entering);
    void SetTitle(const char *text);
    void SetTitleHash(unsigned hash);
    bool IsNavEnabled() const { return mNavEnabled; }

    // Root at the head, current level at the tail; the preview is kept apart in mpPreviewLevel.
    bTList<FEAnimMenuLevel> mLevels;
    int mNumLevels = 0;
    unsigned int mTitleHash = 0;
    bool mNavEnabled = true;
    bool mInputEnabled = true;
    // Set when a transition starts and cleared by the level or message that ends it; pad input is
    // ignored while set.
    bool mIsAnimating = false;
    // Previews are still filled while this is set, but their group stays hidden.
    bool mSuppressPreview = false;
    FEAnimMenuLevel *mpPreviewLevel = nullptr;
    char *mpTitle = nullptr;

private:
    static FEAnimMenuLevel *MakeLevel(FETreeDataList *nodes, FEAnimMenu *menu);
    void Script(unsigned object, const char *script);
    void PushTemplate(int levelCount);
    void PopTemplate();
};
