/*
 * Holds a node list, the highlighted row as both index and node pointer, and the menu the column
 * belongs to. The virtual methods are the points where a derived column substitutes its own
 * package objects and scripts, while list and highlight state stay in this base. The protected
 * helpers take a name format and a row number, so a row is reached by its name in the package. A
 * list and highlight index can also live apart from a level, in the state type that one
 * constructor accepts.
 */
#pragma once
// One column of the animated tree menu: the rows of a node list, their
// highlight, and the package scripts that draw, preview and slide them.

#include "Frontend/MenuScreens/Common/FETreeData.hpp"
#include "Nokra/bList.hpp"

class FEAnimMenu;
class FEObject;

class FEAnimMenuLevelStateData : public bTNode<FEAnimMenuLevelStateData> {
public:
    FETreeDataList mDataNodes;
    int mHighlightedIndex = 0;
};

class FEAnimMenuLevel : public bTNode<FEAnimMenuLevel> {
public:
    // Upper limit for rows on screen; row objects are numbered from 1, while the highlighted index
    // starts at 0.
    static constexpr int kMaxRows = 9;

    FEAnimMenuLevel(FETreeDataList *nodes, FEAnimMenu *menu);
    FEAnimMenuLevel(FEAnimMenuLevelStateData *state, FEAnimMenu *menu);
    virtual ~FEAnimMenuLevel() = default;
    FEAnimMenuLevel(const FEAnimMenuLevel &) = delete;
    FEAnimMenuLevel &operator=(const FEAnimMenuLevel &) = delete;

    virtual void NotificationMessage(unsigned message, FEObject *object, unsigned param1, unsigned param2);
    virtual void Enter(bool animate);
    virtual void EnterPreview(int position, bool show);
    virtual void HidePreview();
    virtual void Select();
    virtual void Minimize(int) {}
    virtual void Transition();
    virtual float GetHighlightedValue();
    virtual void HighlightCurNode();
    virtual void ShowHighlighter() {}
    virtual void SetNodeText(int row, const char *format, FETreeDataNode *node);
    // The objects that carry this level's row labels.
    virtual const char *RowLabelFormat() const { return "ITEM_GROUP_%d"; }
    virtual void ShowPreviewRows(bool show);
    virtual void UnhighlightCurNode();

    void SetHighlighted(int index, bool force);
    // Gives -1 while no node is highlighted, so callers need no null check of their own.
    int GetHighlightedId() const { return mpHighlightedNode ? mpHighlightedNode->mId : -1; }
    int GetHighlightedIndex() const { return mHighlightedIndex; }
    FETreeDataNode *GetHighlightedNode() const { return mpHighlightedNode; }
    int GetNumNodes() const { return mNumNodes; }
    // This is the live list: adding or removing nodes through it does not change mNumNodes.
    FETreeDataList &GetNodes() { return mDataNodes; }
    bool IsCurrentNodeEnabled();
    int GetNextIndex(int direction) const;
    bool RemoveNodesWithText(const char *label);
    void RefreshHighlighted(FETreeDataNode *node);
    FEAnimMenuLevelStateData *GetStateData();
    void OnEnterPreview();
    void OnTransitionComplete();
    void HideAllNodes();
    void HideAllPreviewNodes();
    void ShowAllNodes();
    void PopulateLabels(const char *format, unsigned objectA, unsigned objectB, bool animate);

    FETreeDataList mDataNodes;
    FEAnimMenu *mpMenu;
    const char *mpPackageName = nullptr;
    int mNumNodes = 0;
    int mHighlightedIndex = 0;
    FETreeDataNode *mpHighlightedNode = nullptr;

protected:
    const char *Pkg() const;
    FEObject *Row(const char *format, int row) const;
    void RowScript(const char *format, int row, const char *script) const;
    void Script(unsigned object, const char *script) const;
    // Bounds row loops when the list is longer than the screen: 6 nodes give 6, 12 nodes give 9.
    int NumRows() const { return mNumNodes < kMaxRows ? mNumNodes : kMaxRows; }
};
