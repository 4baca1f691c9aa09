/*
 * Extends the base level with an edit mode, the two widgets that serve it and a backup of the
 * value being edited. At most one widget is active, as told by mEditMode, and the overrides
 * consult it to decide who gets input. EnterEdit opens an edit, and ResetEditMode closes it after
 * either an accept or a cancel.
 */
#pragma once
// A column of option rows edited in place with a slider or a drop-down.

#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenuLevel.hpp"
#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenuOptionWidgets.hpp"

class FEAnimMenuOptionsLevel : public FEAnimMenuLevel {
public:
    enum eEditMode { EDIT_NONE = 0, EDIT_SLIDER = 1, EDIT_DROPDOWN = 2 };

    FEAnimMenuOptionsLevel(FETreeDataList *nodes, FEAnimMenu *menu);
    ~FEAnimMenuOptionsLevel() override;

    void NotificationMessage(unsigned message, FEObject *object, unsigned param1, unsigned param2) override;
    // Ignores its argument: entering directly places the rows statically, and the animated fill
    // belongs to EnterPreview.
    void Enter(bool) override { PopulateOptions(false); }
    const char *RowLabelFormat() const override { return "OPTION_HEADER_%d"; }
    void EnterPreview(int position, bool show) override;
    void HidePreview() override;
    void Select() override;
    void Minimize(int step) override;
    void Transition() override;
    float GetHighlightedValue() override;
    void HighlightCurNode() override;
    void ShowHighlighter() override {}
    void SetNodeText(int row, const char *format, FETreeDataNode *node) override;
    void ShowPreviewRows(bool show) override;
    void UnhighlightCurNode() override;

    void PopulateOptions(bool appear);
    void EnterEdit();
    void ResetEditMode();
    void CancelEdit();
    void SetDim(bool on);
    eEditMode GetEditMode() const { return mEditMode; }
    FEAnimMenuSlider *GetSlider() const { return mpSlider; }
    FEAnimMenuDropdown *GetDropdown() const { return mpDropdown; }

    eEditMode mEditMode = EDIT_NONE;
    // Valid from EnterEdit until the edit ends; CancelEdit writes it back to the node.
    float mBackupValue = 0.0f;
    // Owned, together with the slider, and deleted in the destructor; the getters lend the
    // pointers out.
    FEAnimMenuDropdown *mpDropdown;
    FEAnimMenuSlider *mpSlider;
};
