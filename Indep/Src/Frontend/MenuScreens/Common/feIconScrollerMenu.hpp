/*
 * Declares the list entries, the scroller that arranges them and the menu screens that hold a
 * scroller by value. Entries go in front to back: leading book-ends, then options, then trailing
 * book-ends, and SetFEngObject ties an entry to an object of the package. NotificationMessage, Act
 * and React take the same four message values, so a message can be handed from menu to scroller to
 * option unchanged. Selection, layout and fade state live in the scroller, and its inline list
 * accessors work on whichever list m_pCurrentOptionsList points at.
 */
#pragma once
// The vector scroller: options laid out along one axis of a package, the
// current one brought to the centre of a scroll region by an animated
// offset, others shrunk, faded, clipped or hidden by their distance from
// it. It draws nothing itself: it moves, sizes, colours, shows and hides
// objects the package already holds. The menus over it turn pad messages
// into scrolling, selection and text entry.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"
#include "Frontend/MenuScreens/Common/feWidget.hpp"
#include "FEng/FEObject.hpp"
#include "Math/Cubic.hpp"
#include "Nokra/bList.hpp"

#include <cstdint>

class FEImage;
class FEObject;
class FEString;
class ISelectablePart;

// UP and DOWN are the same values as PREV and NEXT, so one scroll routine serves both axes, and a
// switch can't list both names of a pair as separate cases. The page values lie far outside a
// single step and have to be tested for, not added to an index. eSD_NONE is 10001, so neither a
// test against zero nor a test of the sign detects "no direction".
enum eScrollDir {
    eSD_PREV = -1,
    eSD_NEXT = 1,
    eSD_UP = -1,
    eSD_DOWN = 1,
    eSD_PAGE_PREV = -10000,
    eSD_PAGE_NEXT = 10000,
    eSD_NONE = 10001,
};

enum eScrollType {
    SCROLL_NONE = 0,
    SCROLL_ICON = 1,
    SCROLL_TEXT = 2,
    SCROLL_WIDGET = 3,
    SCROLL_BOOKEND = 4,
    SCROLL_CARPART = 5,
};

// Bits to be combined with OR. For example 6 is SS_VERTICAL_DIR with SS_SCALE_SIZE: a vertical
// list whose options are scaled by size. Without the vertical bit the list is horizontal, so
// SS_DEFAULT is a horizontal list with no effects.
enum eScrollStyle {
    SS_DEFAULT = 0,
    SS_VERTICAL_DIR = 2,
    SS_SCALE_SIZE = 4,
    SS_SCALE_ALPHA = 8,
    SS_SCALE_COLOR = 16,
    SS_APPLY_INERTIA = 32,
    SS_AUTOSCULPT = 64,
};

enum eBookendPos { BP_NONE = 0, BP_FRONT = 1, BP_BACK = 2 };

// Near, middle and far along the scrolling axis. Top equals left and bottom equals right, so a
// stored value has meaning only together with the scroller's direction.
enum eScrollerAlignment { eSA_TOP = 0, eSA_MIDDLE = 1, eSA_BOTTOM = 2, eSA_LEFT = 0, eSA_RIGHT = 2 };

// The list links are part of the option itself through bTNode, so an option must be taken out of
// one list before it is put in another. A copy would duplicate those links, hence the deleted copy
// operations. The virtual destructor lets a list of mixed options be deleted through this type.
class ScrollOption : public bTNode<ScrollOption> {
public:
    ScrollOption(unsigned objHash, unsigned nameHash, unsigned descHash, const bool &enabled);
    virtual ~ScrollOption() = default;
    ScrollOption(const ScrollOption &) = delete;
    ScrollOption &operator=(const ScrollOption &) = delete;

    virtual bool SetFEngObject(const char *packageName, const char *namePrefix, const int &index,
                               const int &style) = 0;
    virtual void React(const char *packageName, unsigned message, FEObject *object, unsigned param1,
                       unsigned param2);
    virtual void SetSelectedProperties() {}
    virtual void ResetFengContents() {}
    virtual void ShowImage() {}
    virtual void GetSize();
    virtual const char *GetTextString();
    // Sets the flag alone; classes that override it can also change how their objects look, so
    // callers should use this and not write m_bEnabled.
    virtual void Enable(const bool &on) { m_bEnabled = on; }
    virtual bool IsEnabled() { return m_bEnabled; }
    virtual void Show();
    virtual void Hide();

    unsigned GetName() const { return NameHash; }
    unsigned GetDesc() const { return DescHash; }
    bool IsLocked() const { return Locked; }
    void SetLocked(bool l) { Locked = l; }
    bool IsGreyedOut() const { return IsGreyOut; }
    void SetGreyedOut(bool g) { IsGreyOut = g; }
    bool IsTutorialAvailable() const { return bIsTutorialAvailable; }
    const char *GetTutorialMovieName() const { return pTutorialMovieName; }
    // Keeps the pointer, not the characters, so the name must outlive the option. Null withdraws
    // the movie, and the availability flag always follows the pointer when it is set here.
    void SetTutorialMovieName(const char *name) {
        pTutorialMovieName = name;
        bIsTutorialAvailable = name != nullptr;
    }
    eScrollType GetType() const { return ScrollType; }
    eScrollType GetSubType() const { return m_SubType; }
    bool IsVisible() const;
    FEObject *GetFEngObject() const { return FEngObject; }

    // ObjHash, NameHash, DescHash and m_bEnabled have no default value, so a constructor must set
    // all four.
    uint32_t ObjHash;
    FEObject *FEngObject = nullptr;
    // The option's place along each axis. VectorScroller::Offset reads XPos for a horizontal list
    // and YPos for a vertical one.
    float XPos = 0.0f;
    float YPos = 0.0f;
    uint32_t OriginalColor = 0;
    bool IsGreyOut = false;
    bool IsFlashable = true;
    bool Locked = false;
    bool bClipped = false;
    // The size that VectorScroller::Extent reads in place of the object's present size, so an
    // option drawn smaller for its distance still counts at its recorded size.
    float OrigWidth = 0.0f;
    float OrigHeight = 0.0f;
    uint32_t NameHash;
    uint32_t DescHash;
    bool bIsTutorialAvailable = false;
    const char *pTutorialMovieName = nullptr;
    eScrollType ScrollType = SCROLL_NONE;
    bool m_bEnabled;
    eScrollType m_SubType = SCROLL_NONE;

protected:
    // Records the bound object's size and colour.
    void Record(FEObject *obj);
};

class IconOption : public ScrollOption {
public:
    IconOption(unsigned objHash, unsigned nameHash, unsigned descHash, const bool &enabled);
    bool SetFEngObject(const char *packageName, const char *namePrefix, const int &index,
                       const int &style) override;
    void React(const char *packageName, unsigned message, FEObject *object, unsigned param1,
               unsigned param2) override;

    FEImage *m_pIconObject = nullptr;
};

class TextOption : public ScrollOption {
public:
    // Room for 63 characters and the closing zero.
    static constexpr int kTextSize = 64;
    // A hash of zero has to be written 0u here: a plain 0 converts equally well to the pointer
    // taken by the other constructor, and the call is then ambiguous.
    TextOption(unsigned nameHash, unsigned descHash, const bool &enabled, const bool &showImage);
    // A label given as text, cut to 63 characters.
    TextOption(const char *text, unsigned descHash, const bool &enabled, const bool &showImage);
    bool SetFEngObject(const char *packageName, const char *namePrefix, const int &index,
                       const int &style) override;
    void React(const char *packageName, unsigned message, FEObject *object, unsigned param1,
               unsigned param2) override;
    // Applies the present state again through the virtual Enable, so a subclass's version runs
    // too. The argument is a reference to m_bEnabled itself, so an Enable override must not change
    // that field before it has finished reading its parameter.
    void SetSelectedProperties() override { Enable(m_bEnabled); }
    void ResetFengContents() override;
    void ShowImage() override;
    void GetSize() override;
    const char *GetTextString() override;
    void Enable(const bool &on) override;

    // Writes the text into the option's object (never read as a format).
    void WriteText(const char *text);

    FEString *m_pStringObject = nullptr;
    FEImage *m_pImgObject = nullptr;
    int m_nSytle = 0;
    // Held inside the option, so the label doesn't depend on the caller's string staying alive. It
    // starts as all zeros and is therefore a valid empty string before any text arrives.
    char m_szText[kTextSize] = {};
    bool m_bShowImage;
};

// A text option for one part of the car: a lock icon while the part is
// locked, a check mark while it is installed (or in the cart) or owned, and
// the part previewed on the car as the cursor reaches it.
class CarPartTextOption : public TextOption {
public:
    // Locked and owned share one colour, so the icon shown, not its tint, tells those two states
    // apart.
    static constexpr uint32_t kLockedColor = 0xFFFFFFFFu;
    static constexpr uint32_t kInstalledColor = 0xFF73D7CDu;
    static constexpr uint32_t kOwnedColor = 0xFFFFFFFFu;

    // Takes the part.
    CarPartTextOption(unsigned nameHash, unsigned descHash, ISelectablePart *part, const bool &enabled,
                      const bool &showImage, bool previewSelection);
    ~CarPartTextOption() override;
    bool SetFEngObject(const char *packageName, const char *namePrefix, const int &index,
                       const int &style) override;
    void React(const char *packageName, unsigned message, FEObject *object, unsigned param1,
               unsigned param2) override;
    void ResetFengContents() override;
    // A locked part is one the player has not unlocked yet.
    virtual bool IsLocked();
    virtual void RefreshCost(const char *) {}
    // The part's action hint in the package's stat line.
    virtual void RefreshButtonHint(const char *packageName);

    // Lends the part: the option took it over at construction, so callers must not delete it or
    // use it after the option is gone.
    ISelectablePart *GetPart() const { return mPart; }

    ISelectablePart *mPart;
    FEImage *mLeftIcon = nullptr;
    FEImage *mCheckMarkIcon = nullptr;
    // The icons' own colours, separate from the label's OriginalColor, because the icons are faded
    // on their own.
    uint32_t mLeftIconColor = 0;
    uint32_t mCheckMarkIconColor = 0;
    bool mPreviewSelection;
};

class WidgetOption : public ScrollOption {
public:
    WidgetOption(unsigned hash, FEWidget *widget);
    ~WidgetOption() override;
    bool SetFEngObject(const char *packageName, const char *namePrefix, const int &index,
                       const int &style) override;
    void React(const char *packageName, unsigned message, FEObject *object, unsigned param1,
               unsigned param2) override;
    void SetSelectedProperties() override;
    void Enable(const bool &on) override;
    // Overridden, so a widget option's state must be asked for through this call; reading
    // m_bEnabled directly would bypass it.
    bool IsEnabled() override;
    void Show() override;
    void Attach(const char *packageName, int index);
    FEWidget *GetWidget() const { return m_pWidget; }

    FEWidget *m_pWidget;
    FEObject *m_pSliderPercentage = nullptr;
};

// An entry that pads the ends of the list so that the first and last real options can still reach
// the centre. It takes no name or description hash, and resetting it hides its object.
class FEScrollyBookEnd : public ScrollOption {
public:
    FEScrollyBookEnd(unsigned objHash, const eScrollType &scrollerType, const eBookendPos &pos,
                     const int &posIndex);
    bool SetFEngObject(const char *packageName, const char *namePrefix, const int &index,
                       const int &style) override;
    void ResetFengContents() override { Hide(); }

    eScrollType m_ScrollerType;
    eBookendPos m_BookendPos;
    int m_nPosIndex;
};

// Carries the colour as a member because Callback is handed the object and nothing else.
class FEngSetColorForStringOnly : public FEObjectCallback {
public:
    explicit FEngSetColorForStringOnly(unsigned c) : color(c) {}
    bool Callback(FEObject *object) override;
    uint32_t color;
};

// Copying is off because m_pCurrentOptionsList can point at the scroller's own OptionsList, and a
// copy would still point into the first scroller. The package, button and region names are kept as
// plain pointers, so their text must last as long as the scroller.
class VectorScroller {
public:
    static constexpr unsigned int kEndOfScroller = 0x43B6310Fu;

    VectorScroller(const char *packageName, const char *masterName, const char *buttonName,
                   const char *scrollRegionName, const eScrollType &type, const int &style,
                   const int &numBookEnds);
    virtual ~VectorScroller();
    VectorScroller(const VectorScroller &) = delete;
    VectorScroller &operator=(const VectorScroller &) = delete;

    virtual void Update();
    virtual void Act(unsigned message, FEObject *object, unsigned param1, unsigned param2);
    virtual bool SetSelection(ScrollOption *option);
    virtual void RemoveAll();
    virtual void Scroll(eScrollDir dir);
    virtual void ScrollWrapped(eScrollDir dir);

    void Initialize();
    void AddInitialBookEnds(unsigned objHash);
    ScrollOption *AddOption(ScrollOption *option);
    void AddFinalBookEnds(unsigned objHash);
    // One slot is for the current option and the rest are book-ends: 5 visible items give 4, two
    // on either side of the centre when split evenly. This only stores the counts, so call it
    // before adding book-ends, with n at least 1.
    void SetVisibleItemsCount(const int &n) {
        m_nVisibleItems = n;
        iNumBookEnds = n - 1;
    }
    void ResetScrollRegion();
    void ResetScrollCenter(const float &length);
    void SetCurrentScrollList(bTList<ScrollOption> *list, const int &visibleCount, const int &initialIndex);
    void SetInitialOption(int index);

    void SetOptionsPosition();
    void ResetOptions();
    void PositionOption(ScrollOption *option);
    // The position is passed by non-const reference, so the caller carries on with whatever value
    // clipping leaves in it.
    void ClipEdges(ScrollOption *option, float &pos);
    void UpdateFade(ScrollOption *option, const float &pos, float scale);
    // A car-part option's icons: their own colours when current, faded otherwise.
    void FadeCarPartIcons(CarPartTextOption *option, bool isCurrent, float pos);
    // This and the two colour helpers are static: their results can't depend on the selection or
    // style, so whatever matters must be passed in.
    static float Scale(float pos, float centre, float extent, const bool &linear);
    static unsigned GetAlpha(float t, unsigned colorA, unsigned colorB);
    static void GetRGBColor(float t, unsigned colorA, unsigned colorB, unsigned &r, unsigned &g, unsigned &b);

    ScrollOption *GetOption(int index);
    int GetOptionIndex(const ScrollOption *option);
    // Finds by description hash, not by place in the list, and any plain integer argument selects
    // this overload. A hash such as 0x80000001 appears here as a negative number with the same
    // bits, so a negative argument is not an error value.
    int GetOptionIndex(int descHash);
    bool AtHead() const;
    bool AtTail() const;
    ScrollOption *FirstContent() const;
    ScrollOption *LastContent() const;
    // True once more entries than book-ends have been counted. After 2 leading book-ends the test
    // is 2 < 2, false; one option later it is 2 < 3, true. This relies on a book-end raising both
    // counters and an option raising only the second.
    bool HasContent() const { return m_nBookendIndexToAdd < m_nOptionIndexToAdd; }

    void SetAllowFadeOptions(bool on) { bAllowColorFadeOptions = on; }
    // Starts the fade clock again from zero. The two fade flags are set as a pair here and in
    // StartFadeOutOnExit, so at most one of them is on after either call.
    void StartFadeInOnLoad() {
        bFadingInOnLoad = true;
        bFadingOutOnExit = false;
        fCurFadeTime = 0.0f;
    }
    // Leaves fCurFadeTime as it is, unlike the fade-in: called when the clock stands at 3, it
    // starts from 3.
    void StartFadeOutOnExit() {
        bFadingOutOnExit = true;
        bFadingInOnLoad = false;
    }
    void SetIdleColor(unsigned c) { IdleColor = c; }
    void SetFadeColor(unsigned c) { FadeColor = c; }
    // Like the other plain setters, it moves nothing already laid out. Changing the vertical bit
    // also switches the axis that Offset and Extent read, so the options need positioning again.
    void SetStyle(const int &s) { m_nStyle = s; }
    void SetNumBookends(const int &n) { iNumBookEnds = n; }
    void SetWrap(bool w) { bWrap = w; }
    void SetReactToInput(bool r) { bReactToInput = r; }
    void SetSpacing(const float &s) { m_fSpacing = s; }
    void SetScrollType(const eScrollType &t) { m_eScrollType = t; }
    // The first entry of the list, which may be a book-end; FirstContent is the one to use for the
    // first real option. The check is needed because an empty list has no entry to hand out.
    ScrollOption *GetHead() const {
        return m_pCurrentOptionsList->IsEmpty() ? nullptr : m_pCurrentOptionsList->GetHead();
    }
    ScrollOption *GetCurrentOption() const { return pCurrentNode; }
    int GetCurrentIndex() const { return iCurSelectedIndex; }
    // Zero stands for no selection, so it can't be told apart from an option whose hash is zero;
    // check GetCurrentOption where that matters.
    unsigned GetCurrentDesc() const { return pCurrentNode ? pCurrentNode->DescHash : 0; }
    unsigned GetCurrentName() const { return pCurrentNode ? pCurrentNode->NameHash : 0; }
    unsigned GetMaster() const { return MasterHash; }
    ScrollOption *GetOptionByTitleHash(const unsigned &hash);
    bool JustScrolled() const { return bJustScrolled; }
    int CountElements() const { return m_pCurrentOptionsList->CountElements(); }
    bool IsEmpty() const { return m_pCurrentOptionsList->IsEmpty(); }
    // Style 4 has the vertical bit clear and gives true; style 6 has it set and gives false.
    bool IsHorizontal() const { return (m_nStyle & SS_VERTICAL_DIR) == 0; }
    bool IsReactsToInput() const { return bReactToInput; }
    float GetSpacing() const { return m_fSpacing; }
    int GetNumBookends() const { return iNumBookEnds; }
    int GetStyle() const { return m_nStyle; }
    const char *GetOptionNamePrefix() const { return pButtonName; }
    eScrollType GetScrollType() const { return m_eScrollType; }
    FEScrollBar &GetScrollBar() { return ScrollBar; }
    // Compares with the first content option, not the first list entry, so a leading book-end is
    // never taken for the head unless FirstContent returns it.
    bool IsHead(const ScrollOption *o) const { return o == FirstContent(); }
    bool IsTail(const ScrollOption *o) const { return o == LastContent(); }
    bool IsEndOfList(const bNode *o) const { return o == m_pCurrentOptionsList->EndOfList(); }
    // The shortcuts go through the virtual Scroll and RemoveAll, so a subclass's behaviour applies
    // to them as well. Wrapping round the ends has its own entry point, ScrollWrapped.
    void ScrollNext() { Scroll(eSD_NEXT); }
    void ScrollPrev() { Scroll(eSD_PREV); }
    void DeleteAllElements() { RemoveAll(); }
    void RemoveOption(ScrollOption *o);
    bool IsIdle() const;
    const tCubic1D &GetCurve() const { return AnimateCubic; }

    bTList<ScrollOption> OptionsList;
    // Points at an entry without owning it, as pPrevSelectedNode does. Deleting an option must not
    // leave either pointer on it.
    ScrollOption *pCurrentNode = nullptr;
    ScrollOption *pPrevSelectedNode = nullptr;
    uint32_t MasterHash;
    const char *pPackageName;
    const char *pButtonName;
    const char *pScrollRegionName;
    int m_nOptionIndexToAdd = 0;
    int m_nBookendIndexToAdd = 0;
    int iNumBookEnds;
    // Starts at 0 even while pCurrentNode is null, so the index alone doesn't show that anything
    // is selected.
    int iCurSelectedIndex = 0;
    // The innermost book-ends, or the list head when there are none.
    bNode *HeadBookEnd;
    // Typed as a bare node because it may be the list head, which is not a ScrollOption. Test it
    // with IsEndOfList before casting it to an option.
    bNode *TailBookEnd;
    FEScrollBar ScrollBar;
    tCubic1D AnimateCubic;
    eScrollerAlignment AlignmentToSelected = eSA_MIDDLE;
    float fScrollRegionWidth = 0.0f;
    float fScrollRegionHeight = 0.0f;
    float fScrollCenterX = 0.0f;
    float fScrollCenterY = 0.0f;
    float fCurrentAddPos = 0.0f;
    float fCurFadeTime = 0.0f;
    float fMaxFadeTime = 9.0f;
    bool bAllowColorFadeOptions = true;
    bool bFadingInOnLoad = false;
    bool bFadingOutOnExit = false;
    bool bWrap = false;
    // Starts true, so JustScrolled reports a scroll before any has taken place.
    bool bJustScrolled = true;
    bool bReactToInput = true;
    uint32_t IdleColor = 0xFFFFFFFFu;
    // Differs from IdleColor in the top byte only, so a blend between the two defaults changes
    // that byte and leaves the other three at full.
    uint32_t FadeColor = 0x00FFFFFFu;
    uint32_t MasterColor = 0xFFFFFFFFu;
    FEObject *m_pObjScrollRegion = nullptr;
    int m_nStyle;
    FEString *m_pIndexString = nullptr;
    FEString *m_pIndexStringShadow = nullptr;
    FEString *m_pTotalItemsString = nullptr;
    FEString *m_pTotalItemsStringShadow = nullptr;
    int m_nVisibleItems = 0;
    float m_fSpacing = 5.0f;
    // The list in use, which SetCurrentScrollList can change. Code that walks the options should
    // start here, since OptionsList need not be the list on display.
    bTList<ScrollOption> *m_pCurrentOptionsList;
    eScrollType m_eScrollType;
    float m_fAnimStartTime = 0.0f;
    float m_fInertiaValue = 0.0f;
    bool m_bAnimComplete = true;

private:
    // With Extent, keeps layout code free of axis tests. An option 120 wide and 20 high has an
    // extent of 120 in a horizontal list and 20 in a vertical one.
    float Offset(const ScrollOption *o) const { return IsHorizontal() ? o->XPos : o->YPos; }
    float Extent(const ScrollOption *o) const { return IsHorizontal() ? o->OrigWidth : o->OrigHeight; }
    void MoveTo(ScrollOption *option);
};

// An input widget enters editing and the keyboard dialog opens over its
// data string, with its mode, text, title, limit and blinker.
void OpenKeyboardFor(FEInputWidget &widget);

// Owns its scroller by value, so the options' layout state lasts exactly as long as the screen.
class VectorScrollerMenu : public MenuScreen {
public:
    VectorScrollerMenu(ScreenConstructorData *data, const eScrollType &type, const int &style,
                       const float &spacing, const int &numBookEnds);
    ~VectorScrollerMenu() override = default;

    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;
    eMenuSoundTriggers NotifySoundMessage(unsigned msg, eMenuSoundTriggers trigger) override;
    void SetInitialOption(int index) override;
    void SetInitialOptionUsingDescHash(int descHash) override;
    // Does nothing unless overridden. Called from this class's constructor it would still run this
    // empty body, so a derived screen has to call its own version from its own constructor or
    // later.
    virtual void Setup(int) {}
    // Belongs after the last AddOption, because trailing book-ends must follow every real option
    // in the list.
    virtual void FinishAddingOptions();
    virtual void RefreshHeader();

    ScrollOption *AddOption(ScrollOption *option);
    void FinishEditingText(unsigned msg, FEObject *obj, unsigned param1, unsigned param2);
    // Hands out the live scroller, so changes made through it take effect on this screen.
    VectorScroller &GetOptions() { return Options; }

    VectorScroller Options;
    bool bWasLeftMouseDown = false;
    bool m_bKeyboardInputEditing = false;
    // A plain pointer to an option; it doesn't notice when that option is removed from the
    // scroller.
    ScrollOption *pLastSelection = nullptr;
    FEString *pTitleName = nullptr;
    FEString *pTitleNameShadow = nullptr;
    FEString *pTitleDesc = nullptr;

private:
    unsigned BookEndTexture() const;
    void SetScript(unsigned objectHash, const char *script);
    FEInputWidget *CurrentInputWidget() const;
};

// Inherits the constructors unchanged, so the class doesn't fix the scroll type: the caller still
// has to pass the fitting eScrollType.
class TextScrollerMenu : public VectorScrollerMenu {
public:
    using VectorScrollerMenu::VectorScrollerMenu;
};

// Also leaves the scroll type to the caller; what it adds is its own choice of sound for a
// message.
class WidgetScrollerMenu : public VectorScrollerMenu {
public:
    using VectorScrollerMenu::VectorScrollerMenu;
    eMenuSoundTriggers NotifySoundMessage(unsigned msg, eMenuSoundTriggers trigger) override;
};
