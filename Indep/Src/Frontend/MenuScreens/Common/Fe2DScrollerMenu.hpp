#pragma once
// A vector scroller menu with a second scroller laid across the first: each
// main option may own a list of sub-options, which the sub-options scroller
// shows while that main option is current. One axis moves through the main
// options, the other through the sub-options; accept acts on the current
// sub-option when there is one.

#include "Frontend/MenuScreens/Common/feIconScrollerMenu.hpp"

#include <vector>

struct SubOptionsList {
    ScrollOption *m_pMasterOption = nullptr;
    bTList<ScrollOption> *m_pList = nullptr;
    int m_nNumVisibleItems = 0;
    int m_nInitialIndex = 0;
};

class Fe2DScrollerMenu : public VectorScrollerMenu {
public:
    Fe2DScrollerMenu(ScreenConstructorData *data, const eScrollType &type, bool storeSelection);
    ~Fe2DScrollerMenu() override;

    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;
    eMenuSoundTriggers NotifySoundMessage(unsigned msg, eMenuSoundTriggers trigger) override;
    void SetInitialOption(int index) override;
    void FinishAddingOptions() override;
    void RefreshHeader() override;

    bool HaveSubOptions(const ScrollOption *option) const;
    void ResetSubOptions(ScrollOption *option, bool hideOld);
    // Builders: a sub-list for a main option, its options, its initial
    // option, and its close; sub-lists are built one at a time.
    void CreateSubOptions(ScrollOption *option, const int &numVisible);
    ScrollOption *AddSubOption(ScrollOption *option);
    void SetInitialSubOption(const int &index);
    void FinishAddingSubOptions();
    void SetSubStyle(const int &style) { SubOptionsScroller.SetStyle(style); }
    void SetSubSpacing(const float &spacing) { SubOptionsScroller.SetSpacing(spacing); }
    void HideSubOptoins(ScrollOption *option);

    VectorScroller SubOptionsScroller;
    std::vector<SubOptionsList> m_ListOfSubOptions;
    SubOptionsList m_CurrentSubOptionsList;
    int m_nBookendIndexToAdd = 0;
    int m_nOptionIndexToAdd = 0;
    float m_fCurrentAddPos = 0.0f;
    ScrollOption *m_pCurrentSubOption = nullptr;
    bool m_bStoreSelection;

private:
    bool SubHasContent() const;
    void StartSub();
    int mBuilding = -1;
};

class Fe2DTextScrollerMenu : public Fe2DScrollerMenu {
public:
    Fe2DTextScrollerMenu(ScreenConstructorData *data, bool storeSelection)
        : Fe2DScrollerMenu(data, SCROLL_TEXT, storeSelection) {}
};
