/*
 * Runs two scrollers together: the inherited one moves through the main options, and
 * SubOptionsScroller through the list belonging to the current one. Sub-lists are built with
 * CreateSubOptions, AddSubOption and FinishAddingSubOptions, while the sub-scroller is lent to the
 * list under construction. Afterwards ResetSubOptions attaches the list of the current main option
 * and stores the position reached in the one it leaves. NotificationMessage mostly lets the base
 * class act first, then moves the sub-scroller or follows the main selection.
 */
#include "Frontend/MenuScreens/Common/Fe2DScrollerMenu.hpp"

#include "FEng/FEHash.hpp"
#include "FEng/FEMessageIds.hpp"
#include "Frontend/FEObjectHelpers.hpp"

namespace {

constexpr unsigned kTick = 0xC98356BAu;
constexpr unsigned kEnterComplete = 0x5B481ED5u;
constexpr unsigned kTopArrow = 0x0DAEDBDCu;

} // namespace

Fe2DScrollerMenu::Fe2DScrollerMenu(ScreenConstructorData *data, const eScrollType &type, bool storeSelection)
    : VectorScrollerMenu(data, type, 0, 5.0f, 0),
      SubOptionsScroller(PackageFilename, "SUB_OPTION_MASTER", "SUB_OPTION_", "SUB_SCROLL_REGION", type,
                         SS_VERTICAL_DIR, 0),
      m_bStoreSelection(storeSelection) {
    SubOptionsScroller.Initialize();
}

Fe2DScrollerMenu::~Fe2DScrollerMenu() {
    // Detached first: the scroller is a member and is destroyed after this body, so it would
    // otherwise still point at a deleted list.
    SubOptionsScroller.SetCurrentScrollList(nullptr, 0, 0);
    for (SubOptionsList &e : m_ListOfSubOptions) {
        e.m_pList->DeleteAllElements();
        delete e.m_pList;
    }
}

bool Fe2DScrollerMenu::SubHasContent() const {
    // Bookends are counted among the elements, so they are taken off: five elements with two
    // bookends leave three, two with two leave none.
    return SubOptionsScroller.CountElements() - SubOptionsScroller.GetNumBookends() > 0;
}

bool Fe2DScrollerMenu::HaveSubOptions(const ScrollOption *option) const {
    if (!option)
        return false;
    for (const SubOptionsList &e : m_ListOfSubOptions)
        if (e.m_pMasterOption == option)
            return true;
    return false;
}

// m_CurrentSubOptionsList is a copy of an entry, so the position reached is written back to the
// entry itself, to be found when the main option becomes current again. Resetting the same option
// keeps the index already recorded instead of reading it from the scroller.
void Fe2DScrollerMenu::ResetSubOptions(ScrollOption *option, bool hideOld) {
    if (!option)
        return;
    ScrollOption *previous = m_CurrentSubOptionsList.m_pMasterOption;
    int kept = m_CurrentSubOptionsList.m_nInitialIndex;
    if (option != previous && SubOptionsScroller.GetCurrentOption())
        kept = SubOptionsScroller.GetOptionIndex(SubOptionsScroller.GetCurrentOption());
    if (hideOld && m_CurrentSubOptionsList.m_pList)
        for (ScrollOption *o : *m_CurrentSubOptionsList.m_pList)
            o->Hide();
    m_CurrentSubOptionsList.m_pList = nullptr;
    bool found = false;
    for (SubOptionsList &e : m_ListOfSubOptions) {
        if (e.m_pMasterOption == previous && previous)
            e.m_nInitialIndex = kept;
        if (e.m_pMasterOption == option) {
            m_CurrentSubOptionsList = e;
            found = true;
        }
    }
    if (!found) {
        m_CurrentSubOptionsList = SubOptionsList{};
        // Remembered even without a list, so the next call compares against the right main option.
        m_CurrentSubOptionsList.m_pMasterOption = option;
        SubOptionsScroller.SetCurrentScrollList(nullptr, 0, 0);
        return;
    }
    if (option == previous)
        m_CurrentSubOptionsList.m_nInitialIndex = kept;
    SubOptionsScroller.SetCurrentScrollList(m_CurrentSubOptionsList.m_pList,
                                            m_CurrentSubOptionsList.m_nNumVisibleItems,
                                            m_CurrentSubOptionsList.m_nInitialIndex);
}

void Fe2DScrollerMenu::StartSub() {
    SubOptionsScroller.StartFadeInOnLoad();
    if (HaveSubOptions(Options.GetCurrentOption()))
        ResetSubOptions(Options.GetCurrentOption(), true);
}

void Fe2DScrollerMenu::SetInitialOption(int index) {
    // The selection is set first, since StartSub attaches the sub-list of whatever main option is
    // then current.
    Options.SetInitialOption(index);
    StartSub();
}

void Fe2DScrollerMenu::FinishAddingOptions() {
    VectorScrollerMenu::FinishAddingOptions();
    StartSub();
}

void Fe2DScrollerMenu::RefreshHeader() {
    VectorScrollerMenu::RefreshHeader();
    if (!SubHasContent())
        return;
    const bool horizontal = SubOptionsScroller.IsHorizontal();
    const unsigned first = horizontal ? FEHashUpper("LEFT_ARROW") : kTopArrow;
    const unsigned second = horizontal ? FEHashUpper("RIGHT_ARROW") : FEHashUpper("BOTTOM_ARROW");
    auto script = [&](unsigned object, bool inactive) {
        if (FEObject *o = FE::Object::FindObject(PackageFilename, object))
            FE::Object::SetScript(o, FEHashUpper(inactive ? "INACTIVE" : "NORMAL"), true);
    };
    script(first, SubOptionsScroller.AtHead());
    script(second, SubOptionsScroller.AtTail());
}

void Fe2DScrollerMenu::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) {
    VectorScroller &M = Options;
    VectorScroller &S = SubOptionsScroller;
    // At most one pairing can hold: main and sub-scroller on different axes, both reacting to
    // input. When neither does, the pad cases below only refresh the header.
    const bool mHorizontal = M.IsHorizontal() && M.IsReactsToInput();
    const bool sVertical = !S.IsHorizontal() && S.IsReactsToInput();
    const bool mVertical = !M.IsHorizontal() && M.IsReactsToInput();
    const bool sHorizontal = S.IsHorizontal() && S.IsReactsToInput();
    // At the end of a horizontal main list the move is dropped before the base class sees it, and
    // the sub-list is not reset.
    if (mHorizontal && sVertical && ((msg == PAD_LEFT && M.AtHead()) || (msg == PAD_RIGHT && M.AtTail())))
        return;
    // A press meant for a sub-option is kept from the base class, so that one press is not handled
    // twice.
    const bool toSub = (msg == BUTTON_PRESSED || msg == PAD_ACCEPT) && SubHasContent() && S.IsReactsToInput();
    // For other messages the base class goes first; followMain relies on the main selection having
    // already moved.
    if (!toSub)
        VectorScrollerMenu::NotificationMessage(msg, obj, param1, param2);
    auto lastButton = [&] {
        FE::Button::SetLastButton(
            PackageFilename,
            static_cast<unsigned char>(M.GetCurrentOption() ? M.GetCurrentIndex() & 0xFF : 0));
    };
    auto moveSub = [&](eScrollDir dir) {
        if (S.bWrap)
            S.ScrollWrapped(dir);
        else
            S.Scroll(dir);
    };
    auto followMain = [&] {
        ResetSubOptions(M.GetCurrentOption(), true);
        // The list attached now gets the same message that the kEnterComplete case forwards to the
        // list attached at that time.
        S.Act(kEnterComplete, nullptr, 0, 0);
        RefreshHeader();
    };
    switch (msg) {
    case kTick:
        if (SubHasContent())
            S.Update();
        return;
    case kEnterComplete:
        S.SetAllowFadeOptions(true);
        S.Act(msg, obj, param1, param2);
        return;
    case PAD_BACK:
        S.SetReactToInput(false);
        lastButton();
        return;
    case PAD_ACCEPT:
        if (S.IsReactsToInput() && S.GetCurrentOption()) {
            m_pCurrentSubOption = S.GetCurrentOption();
            lastButton();
            S.Act(BUTTON_PRESSED, m_pCurrentSubOption->GetFEngObject(), param1, param2);
        }
        return;
    case BUTTON_PRESSED:
        if (S.IsReactsToInput() && S.GetCurrentOption()) {
            m_pCurrentSubOption = S.GetCurrentOption();
            if (obj == m_pCurrentSubOption->GetFEngObject()) {
                lastButton();
                S.Act(msg, obj, param1, param2);
            }
        }
        return;
    case PAD_LEFT:
    case PAD_RIGHT:
        if (mHorizontal && sVertical) {
            // Without stored selections the initial sub-option is selected again before leaving,
            // so ResetSubOptions saves its index. Leaving from the third with the first as the
            // initial one saves the first; with storing on, the third is saved.
            if (!m_bStoreSelection && m_CurrentSubOptionsList.m_nInitialIndex >= 0 && S.GetCurrentOption()) {
                if (ScrollOption *initial = S.GetOption(m_CurrentSubOptionsList.m_nInitialIndex)) {
                    S.SetSelection(initial);
                    S.Act(msg, obj, param1, param2);
                }
            }
            followMain();
        } else if (mVertical && sHorizontal) {
            moveSub(msg == PAD_LEFT ? eSD_PREV : eSD_NEXT);
            S.Act(msg, obj, param1, param2);
            RefreshHeader();
        } else {
            RefreshHeader();
        }
        return;
    case PAD_UP:
    case PAD_DOWN:
        if (mHorizontal && sVertical) {
            const bool up = msg == PAD_UP;
            if (up ? S.AtHead() : S.AtTail()) {
                RefreshHeader();
                return;
            }
            moveSub(up ? eSD_PREV : eSD_NEXT);
            S.Act(msg, obj, param1, param2);
            RefreshHeader();
        } else if (mVertical && sHorizontal) {
            followMain();
        } else {
            RefreshHeader();
        }
        return;
    default:
        return;
    }
}

eMenuSoundTriggers Fe2DScrollerMenu::NotifySoundMessage(unsigned, eMenuSoundTriggers trigger) {
    // The trigger passes unchanged and the base class is not consulted.
    return trigger;
}

void Fe2DScrollerMenu::CreateSubOptions(ScrollOption *option, const int &numVisible) {
    if (mBuilding >= 0)
        FinishAddingSubOptions();
    SubOptionsList e;
    e.m_pMasterOption = option;
    e.m_pList = new bTList<ScrollOption>;
    e.m_nNumVisibleItems = numVisible;
    m_ListOfSubOptions.push_back(e);
    // An index, not a pointer, because push_back may move the entries.
    mBuilding = static_cast<int>(m_ListOfSubOptions.size()) - 1;
    // The scroller now holds the list being built; with no current entry, ResetSubOptions cannot
    // store this list's index under an earlier main option.
    m_CurrentSubOptionsList = SubOptionsList{};
    SubOptionsScroller.SetCurrentScrollList(e.m_pList, 0, 0);
    SubOptionsScroller.fCurrentAddPos = 0.0f;
    // The bookend count must be settled before AddInitialBookEnds; zero or fewer visible items
    // means none.
    if (numVisible > 0)
        SubOptionsScroller.SetVisibleItemsCount(numVisible);
    else
        SubOptionsScroller.SetNumBookends(0);
    SubOptionsScroller.AddInitialBookEnds(0);
}

ScrollOption *Fe2DScrollerMenu::AddSubOption(ScrollOption *option) {
    if (mBuilding < 0) {
        // Ownership passes in with the call, so without an open list the option is deleted here.
        // The caller must go by the returned pointer.
        delete option;
        return nullptr;
    }
    return SubOptionsScroller.AddOption(option);
}

void Fe2DScrollerMenu::SetInitialSubOption(const int &index) {
    if (mBuilding >= 0)
        m_ListOfSubOptions[static_cast<size_t>(mBuilding)].m_nInitialIndex = index;
}

void Fe2DScrollerMenu::FinishAddingSubOptions() {
    if (mBuilding < 0)
        return;
    // The final bookends go into the list still attached, so they come before the detaching.
    SubOptionsScroller.AddFinalBookEnds(0);
    mBuilding = -1;
    SubOptionsScroller.SetCurrentScrollList(nullptr, 0, 0);
}

// Goes over every entry, so if an option has several lists all are hidden, whereas ResetSubOptions
// attaches the last one.
void Fe2DScrollerMenu::HideSubOptoins(ScrollOption *option) {
    for (SubOptionsList &e : m_ListOfSubOptions)
        if (e.m_pMasterOption == option)
            for (ScrollOption *o : *e.m_pList)
                o->Hide();
}
