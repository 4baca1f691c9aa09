/*
 * Declares the data, slot and scroller types of array menus and the drop-down lists built on them.
 * An ArrayScroller keeps two lists: slots, which wrap screen objects, and data, whose text, hashes
 * and flags a slot receives through ArraySlot::Update. currentDatum and startDatum say what is
 * selected and where the window begins, while mDrawnStart and mDrawnCurrent remember what the
 * slots show, so that a refresh can leave some of them alone. ArrayScrollerMenu joins a scroller
 * to a screen, and FEDropDownMenu holds an array of FEDropDownWidget scrollers with the index of
 * the current one.
 */
#pragma once
// The array scroller: a list of data shown in a fixed grid of slot objects
// (width columns by height rows), whose window moves by rows (or by one
// datum) so that the current datum stays visible; pad moves skip disabled
// data. Drop-down lists are one-column array scrollers that open over a
// header field; the drop-down menu is a column of them.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"
#include "Frontend/MenuScreens/Common/feIconScrollerMenu.hpp"
#include "Frontend/MenuScreens/Common/feWidget.hpp"
#include "Nokra/bList.hpp"

#include <cstdint>
#include <vector>

class FEImage;
class FEObject;
class FEPackage;

class ArrayScripts {
public:
    ArrayScripts();
    virtual ~ArrayScripts() = default;
    void SetGreyHash(unsigned hash) { greyHash = hash; }
    unsigned GetGreyHash() const { return greyHash; }

    uint32_t greyHash;
    uint32_t normHash;
    uint32_t highHash;
    uint32_t unHighHash;
};

// A datum is its own list node, so it can sit in one list at a time. Copying is deleted so that
// two objects cannot claim the same links.
class ArrayDatum : public bTNode<ArrayDatum> {
public:
    ArrayDatum(unsigned hash, unsigned desc) : hash(hash), desc(desc) {}
    virtual ~ArrayDatum() = default;
    ArrayDatum(const ArrayDatum &) = delete;
    ArrayDatum &operator=(const ArrayDatum &) = delete;

    // A plain datum has no text and returns null, so code that draws text must be ready for that
    // or work with StringArrayDatum.
    virtual const char *GetString() { return nullptr; }
    virtual void NotificationMessage(unsigned message, FEObject *object, unsigned param1, unsigned param2);
    virtual void OnHighlighted() {}

    void SetHash(unsigned h) { hash = h; }
    unsigned GetHash() const { return hash; }
    unsigned GetDesc() const { return desc; }
    bool IsEnabled() const { return enabled; }
    void SetEnabled(bool e) { enabled = e; }

    uint32_t hash;
    uint32_t desc;
    bool enabled = true;
    bool greyedOut = false;
    bool locked = false;
    bool checked = false;
};

class StringArrayDatum : public ArrayDatum {
public:
    static constexpr int kStringSize = 64;
    StringArrayDatum(unsigned hash, unsigned desc, const char *text = nullptr);
    const char *GetString() override { return m_pszString; }
    void SetString(const char *text);

    // The text lives inside the datum: 63 characters and a terminator. GetString hands out this
    // buffer, so its pointer is valid only as long as the datum exists.
    char m_pszString[kStringSize] = {};
};

class ArraySlot : public bTNode<ArraySlot> {
public:
    explicit ArraySlot(FEObject *object) : FEngObject(object) {}
    virtual ~ArraySlot() = default;
    ArraySlot(const ArraySlot &) = delete;
    ArraySlot &operator=(const ArraySlot &) = delete;

    virtual void Update(ArrayDatum *datum, bool selected, FEObject *cursor);
    FEObject *GetFEngObject() const { return FEngObject; }
    void SetScripts(ArrayScripts *s) { scripts = s; }

protected:
    // The slot refers to a screen object and does not own it; the destructor leaves the object
    // alone.
    FEObject *FEngObject;
    // Null until SetScripts is called, so an Update that plays scripts depends on that call having
    // come first.
    ArrayScripts *scripts = nullptr;
};

class StringArraySlot : public ArraySlot {
public:
    using ArraySlot::ArraySlot;
    void Update(ArrayDatum *datum, bool selected, FEObject *cursor) override;
    void SetNameHash(unsigned hash);
};

class ImageArraySlot : public ArraySlot {
public:
    explicit ImageArraySlot(FEImage *image);
    void Update(ArrayDatum *datum, bool selected, FEObject *cursor) override;
    void SetTexture(unsigned hash);
};

class ArrayScroller {
public:
    static constexpr unsigned int kCursor1 = 0xB1142291u;
    static constexpr unsigned int kCursor2 = 0xBB49AC5Eu;

    ArrayScroller(const char *packageName, int width, int height, bool selectable, bool codeCenter,
                  bool hwrap);
    virtual ~ArrayScroller();
    ArrayScroller(const ArrayScroller &) = delete;
    ArrayScroller &operator=(const ArrayScroller &) = delete;

    virtual void NotificationMessage(unsigned message, FEObject *object, unsigned param1, unsigned param2);
    virtual void RefreshHeader();

    void AddSlot(ArraySlot *slot);
    void AddDatum(ArrayDatum *datum);
    void ClearData();
    void SetDescLabel(unsigned hash) { descLabel = hash; }
    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    FEPackage *GetPkg() const { return pkg; }
    const char *GetPkgName() const;
    bool IsSelectableArray() const { return bSelectableArray; }
    // Points into the scroller itself, so a slot given this pointer must not use it after the
    // scroller is gone.
    ArrayScripts *GetScripts() { return &scripts; }
    ArrayDatum *GetCurrentDatum() const { return currentDatum; }
    ArrayDatum *GetNextDatum(bool forward) const;
    void SetClickToSelectMode(bool on) { bInClickToSelectMode = on; }
    ArraySlot *GetSlotAt(int i);
    ArrayDatum *GetDatumAt(int i);
    int GetNumSlots() const { return slots.CountElements(); }
    int GetNumData() const { return data.CountElements(); }
    int GetStartDatum() const { return startDatum; }
    int GetIndex(const ArrayDatum *datum) const;
    FEObject *GetCursor() const { return mCursor; }
    FEScrollBar &GetScrollBar() { return ScrollBar; }

    void SetInitialPosition(int index, int start);
    void SetSelection(ArrayDatum *datum, int start);
    // Being const, this cannot move the window. It returns the start to use, and the caller has to
    // store it.
    int ForceSelectionOnScreen(int index, int start) const;
    bool EnableSingleScrolling();
    void ScrollHor(eScrollDir dir);
    void ScrollVer(eScrollDir dir);
    void ScrollLeft() { ScrollHor(eSD_PREV); }
    void ScrollRight() { ScrollHor(eSD_NEXT); }
    void ScrollUp() { ScrollVer(eSD_UP); }
    void ScrollDown() { ScrollVer(eSD_DOWN); }
    void UpdateSlots();
    void UpdateScrollbar();
    void HideCursor();
    void ShowCursor();
    // How many slots the last refresh redrew.
    int GetLastSlotsUpdated() const { return mLastSlotsUpdated; }

    bool bShouldPlaySound = false;

protected:
    // Both helpers take their positions by reference and report with a bool, which lets a caller
    // try a move on local copies before it changes the selection.
    bool ScrollHorHelper(int &index, eScrollDir dir);
    bool ScrollVerHelper(int &index, int &start, eScrollDir dir);
    // The slots must be redrawn whole on the next refresh.
    void MarkAllSlots() { mDrawnStart = -1; }

    bTList<ArraySlot> slots;
    bTList<ArrayDatum> data;
    ArrayDatum *currentDatum = nullptr;
    int startDatum = 0;
    // Unlike startDatum this has no initial value here, and neither have width, height, pkg,
    // bSelectableArray, mouseDownMsg, mCodeCenter and mHwrap. The constructor has to set them
    // before they are read.
    int endDatum;
    int width;
    int height;
    unsigned descLabel = 0;
    FEPackage *pkg;
    FEScrollBar ScrollBar;
    bool bSelectableArray;
    ArrayScripts scripts;
    unsigned mouseDownMsg;
    bool bInClickToSelectMode = true;
    bool mSingleScroll = false;
    bool mCodeCenter;
    bool mHwrap;
    FEObject *mCursor = nullptr;

private:
    const char *mPackageName;
    // The window and the current datum the slots show (-1: redraw all).
    int mDrawnStart = -1;
    ArrayDatum *mDrawnCurrent = nullptr;
    int mLastSlotsUpdated = 0;
    // A selection change within the same window redraws only the slots of
    // the old and the new current datum.
    bool mPartialRefresh = false;
};

// Both bases take part in message handling, and this one NotificationMessage overrides the
// scroller's version too. A call through an ArrayScroller pointer therefore also lands here, and
// reaching a base version needs its qualified name.
class ArrayScrollerMenu : public MenuScreen, public ArrayScroller {
public:
    ArrayScrollerMenu(ScreenConstructorData *data, int width, int height, bool selectable, bool codeCenter);
    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;
    eMenuSoundTriggers NotifySoundMessage(unsigned msg, eMenuSoundTriggers trigger) override;
    // The qualified name switches off virtual dispatch; a plain RefreshHeader() would call this
    // override again without end.
    void RefreshHeader() override { ArrayScroller::RefreshHeader(); }
};

// ---- drop-down lists ----

class FEDropDownOption : public bTNode<FEDropDownOption> {
public:
    static constexpr int kStringSize = 64;
    FEDropDownOption(const char *text, int value);
    char mString[kStringSize] = {};
    int32_t mData = 0;
};

// Holds its options in a linked list of nodes, so copying is written out by hand instead of
// copying the links. No move operations are declared, so a std::vector of these copies the options
// when it grows.
class FEDropDownData {
public:
    FEDropDownData() = default;
    FEDropDownData(const FEDropDownData &other);
    FEDropDownData &operator=(const FEDropDownData &other);
    ~FEDropDownData();
    void AddOption(const char *text, int value);

    bTList<FEDropDownOption> mOptions;
    int32_t mSelected = 0;
};

class FEDropDownWidget : public ArrayScroller {
public:
    static constexpr unsigned int kHideMessage = 0xF2411EC5u;

    FEDropDownWidget(const char *packageName, unsigned headerObjectHash, int numSlots);
    void NotificationMessage(unsigned message, FEObject *object, unsigned param1, unsigned param2) override;

    void InitDropDownData(FEDropDownData &data);
    void ShowDropDown(int position);
    void HideDropDown();
    int AcceptDropDown();
    void CancelDropDown();
    bool IsDropDownShowing() const { return mIsDropDownShowing; }

private:
    void ShowCurrentInHeader();

    bool mIsDropDownShowing = false;
    // A bare pointer, so the name it points at must outlive the widget.
    const char *mParentPkg;
    int32_t mNumDropDownSlots;
    uint32_t mHeaderObjectHash;
};

class FEDropDownMenu : public MenuScreen {
public:
    FEDropDownMenu(ScreenConstructorData *data, int numDropDowns);
    ~FEDropDownMenu() override;
    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;
    virtual void UpdateDropDowns(std::vector<FEDropDownData> list);
    // Takes the vector by value, so the FEDropDownData copy constructor runs unless the caller
    // gives its vector away.
    virtual void CreateDropDowns() = 0;

    void ShowDropDown();
    int AcceptDropDown();
    void CancelDropDown();
    bool IsDropDownShowing() const;
    int GetNumDropDowns() const { return mNumDropDowns; }
    int GetCurDropDown() const { return mCurDropDown; }
    FEDropDownWidget *GetDropDown(int i) const {
        // With three drop-downs, indices 0 to 2 give a widget and -1 or 3 give null. The test
        // looks at the count alone, so mDropDowns must be filled before an index in range is asked
        // for.
        return i >= 0 && i < mNumDropDowns ? mDropDowns[i] : nullptr;
    }
    void ScrollPos(eScrollDir dir);
    void HighlightCurPos();

protected:
    int32_t mCurDropDown = 0;
    FEDropDownWidget **mDropDowns = nullptr;
    int32_t mNumDropDowns;
};
