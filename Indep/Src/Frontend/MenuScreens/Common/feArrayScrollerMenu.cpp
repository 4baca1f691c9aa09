#include "Frontend/MenuScreens/Common/feArrayScrollerMenu.hpp"

#include "FEng/FEHash.hpp"
#include "FEng/FEMessageIds.hpp"
#include "FEng/FEObject.hpp"
#include "FEng/FEPackage.hpp"
#include "FEng/FEString.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/MenuScreens/Common/FEStatsScreen.hpp"
#include "Nokra/bStringHash.hpp"

#include <cstdio>
#include <cstring>

namespace {

// Sound messages of the arrows and of the moves (right, left, up, down).
constexpr unsigned kMoveSoundMessages[] = {
    0x637F39CFu, 0xB56D1ABCu, 0xAAD55216u, 0xB568E469u, 0x4AC5E165u, 0x48122792u, 0xB205316Cu, 0x480DF13Fu,
};

} // namespace

// ---- scripts, data and slots ----

ArrayScripts::ArrayScripts()
    : greyHash(FEHashUpper("GREY")), normHash(FEHashUpper("INIT")), highHash(FEHashUpper("HIGHLIGHT")),
      unHighHash(FEHashUpper("UNHIGHLIGHT")) {}

void ArrayDatum::NotificationMessage(unsigned message, FEObject *, unsigned, unsigned) {
    const FEStateManager::ePadButton button = FEStateManager::TranslateFEButtonHash(message);
    if (button != FEStateManager::PAD_BUTTON_UNDEFINED && FEManager::mInstance)
        FEManager::mInstance->OnOptionSelected(desc, button);
}

StringArrayDatum::StringArrayDatum(unsigned hash, unsigned desc, const char *text) : ArrayDatum(hash, desc) {
    SetString(text);
}

void StringArrayDatum::SetString(const char *text) {
    std::snprintf(m_pszString, sizeof m_pszString, "%s", text ? text : "");
}

void ArraySlot::Update(ArrayDatum *datum, bool selected, FEObject *cursor) {
    FEObject *obj = FEngObject;
    if (!obj)
        return;
    if (!datum) {
        FE::Object::SetInvisible(obj);
        return;
    }
    FE::Object::SetVisible(obj);
    if (!scripts)
        return;
    if (datum->greyedOut || !datum->enabled) {
        FE::Object::SetScript(obj, scripts->greyHash, false);
    } else if (selected) {
        if (cursor) {
            float x = 0, y = 0;
            FE::Object::GetCenter(obj, x, y);
            FE::Object::SetCenter(cursor, x, y);
        } else {
            FE::Object::SetScript(obj, scripts->highHash, false);
        }
    } else if (FE::Object::IsScriptSet(obj, scripts->highHash)) {
        FE::Object::SetScript(obj, scripts->unHighHash, true);
    } else {
        FE::Object::SetScript(obj, scripts->normHash, false);
    }
}

void StringArraySlot::Update(ArrayDatum *datum, bool selected, FEObject *cursor) {
    ArraySlot::Update(datum, selected, cursor);
    if (!datum || !FEngObject)
        return;
    if (datum->hash != 0) {
        SetNameHash(datum->hash);
    } else if (const char *text = datum->GetString()) {
        // The datum's own text, shown as it is (never as a format).
        FE::String::Printf(FEngObject, "{0:s}", text);
    }
}

void StringArraySlot::SetNameHash(unsigned hash) {
    FE::String::SetLanguageHash(FEngObject, hash);
}

ImageArraySlot::ImageArraySlot(FEImage *image) : ArraySlot(image) {}

void ImageArraySlot::Update(ArrayDatum *datum, bool selected, FEObject *cursor) {
    ArraySlot::Update(datum, selected, cursor);
    if (datum)
        SetTexture(datum->hash);
}

void ImageArraySlot::SetTexture(unsigned hash) {
    if (FEngObject && FEngObject->Type == FE_Image)
        FE::Image::SetTextureHash(static_cast<FEImage *>(FEngObject), hash);
}

// ---- scroller ----

ArrayScroller::ArrayScroller(const char *packageName, int w, int h, bool selectable, bool codeCenter,
                             bool hwrap)
    : endDatum(w), width(w > 0 ? w : 1), height(h > 0 ? h : 1),
      pkg(cFEng::mInstance ? cFEng::mInstance->FindPackage(packageName) : nullptr),
      ScrollBar(packageName, "scrollbar", true, true, false), bSelectableArray(selectable),
      mouseDownMsg(BUTTON_PRESSED), mCodeCenter(codeCenter), mHwrap(hwrap), mPackageName(packageName) {
    mCursor = FE::Object::FindObject(packageName, kCursor1);
    if (!mCursor)
        mCursor = FE::Object::FindObject(packageName, kCursor2);
}

ArrayScroller::~ArrayScroller() {
    data.DeleteAllElements();
    slots.DeleteAllElements();
}

const char *ArrayScroller::GetPkgName() const {
    return pkg && pkg->GetName() ? pkg->GetName() : mPackageName;
}

void ArrayScroller::AddSlot(ArraySlot *slot) {
    if (!slot)
        return;
    slot->SetScripts(&scripts);
    slots.AddTail(slot);
    MarkAllSlots();
}

void ArrayScroller::AddDatum(ArrayDatum *datum) {
    if (!datum)
        return;
    data.AddTail(datum);
    MarkAllSlots();
}

void ArrayScroller::ClearData() {
    data.DeleteAllElements();
    currentDatum = nullptr;
    startDatum = 0;
    endDatum = width;
    MarkAllSlots();
}

ArraySlot *ArrayScroller::GetSlotAt(int i) {
    if (i < 0 || i >= slots.CountElements())
        return nullptr;
    return slots.GetNode(i);
}

ArrayDatum *ArrayScroller::GetDatumAt(int i) {
    if (i < 0 || i >= data.CountElements())
        return nullptr;
    return data.GetNode(i);
}

int ArrayScroller::GetIndex(const ArrayDatum *datum) const {
    if (!datum)
        return -1;
    return data.GetNodeNumber(datum);
}

ArrayDatum *ArrayScroller::GetNextDatum(bool forward) const {
    if (!currentDatum)
        return nullptr;
    bNode *next = forward ? currentDatum->Next : currentDatum->Prev;
    return next == data.EndOfList() ? nullptr : static_cast<ArrayDatum *>(next);
}

bool ArrayScroller::EnableSingleScrolling() {
    if (height != 1)
        return false;
    mSingleScroll = true;
    return true;
}

void ArrayScroller::UpdateSlots() {
    const int numSlots = slots.CountElements();
    const bool whole = !mPartialRefresh || mDrawnStart != startDatum;
    mPartialRefresh = false;
    int index = 0;
    int updated = 0;
    // The list's head is no datum: the walk stops there.
    const bNode *end = data.EndOfList();
    bNode *at = GetDatumAt(startDatum);
    for (ArraySlot *slot : slots) {
        if (index >= numSlots)
            break;
        ArrayDatum *shown = at && at != end ? static_cast<ArrayDatum *>(at) : nullptr;
        if (at && at != end)
            at = at->Next;
        ++index;
        // With the window unchanged only the slots whose selection changed
        // look different.
        if (!whole && shown != currentDatum && shown != mDrawnCurrent)
            continue;
        slot->Update(shown, shown && shown == currentDatum, mCodeCenter ? mCursor : nullptr);
        ++updated;
    }
    mDrawnStart = startDatum;
    mDrawnCurrent = currentDatum;
    mLastSlotsUpdated = updated;
}

void ArrayScroller::RefreshHeader() {
    UpdateSlots();
    if (currentDatum && descLabel)
        FE::String::SetLanguageHash(GetPkgName(), descLabel, currentDatum->desc);
}

void ArrayScroller::SetSelection(ArrayDatum *datum, int start) {
    if (!datum || !datum->enabled)
        return;
    startDatum = start;
    ArrayDatum *old = currentDatum;
    currentDatum = datum;
    if (bSelectableArray) {
        if (ArraySlot *slot = GetSlotAt(GetIndex(datum) - startDatum))
            FE::Button::SetCurrentButton(GetPkgName(), slot->GetFEngObject(), true);
    }
    if (currentDatum != old) {
        if (FEManager::mInstance)
            FEManager::mInstance->OnOptionHighlighted(datum->desc);
        mPartialRefresh = true;
        RefreshHeader();
        mPartialRefresh = false;
    }
}

int ArrayScroller::ForceSelectionOnScreen(int index, int start) const {
    const int w = width;
    const int h = height;
    if (!mSingleScroll) {
        if (index < start)
            return (index / w) * w;
        if (index < start + w * h)
            return start;
        return (index / w - h + 1) * w;
    }
    if (index < start)
        return start > 0 ? index : start;
    if (index < start + w)
        return start;
    if (index >= data.CountElements())
        return start;
    return index - w + 1;
}

bool ArrayScroller::ScrollHorHelper(int &index, eScrollDir dir) {
    const int w = width;
    const int count = data.CountElements();
    const int current = GetIndex(currentDatum);
    // A row (or, scrolling singly, the list) walked once round without an
    // enabled datum refuses the move.
    const int turn = mSingleScroll ? count : w;
    for (int steps = 0; steps <= turn; ++steps) {
        if (dir == eSD_PREV) {
            if (!mHwrap && index % w == 0)
                return false;
            const int old = index;
            --index;
            if (!mSingleScroll && old % w == 0) {
                index = old - 1 + w;
                if (index > count - 1)
                    index = count - 1;
            }
        } else {
            if (!mHwrap && index % w == w - 1)
                return false;
            ++index;
            if (!mSingleScroll && index % w == 0)
                index -= w;
            else if (index >= count)
                index = (index / w) * w;
        }
        if (index < 0 || index >= count || index == current)
            return false;
        ArrayDatum *d = GetDatumAt(index);
        if (!d || d->enabled)
            return true;
    }
    return false;
}

bool ArrayScroller::ScrollVerHelper(int &index, int &start, eScrollDir dir) {
    const int w = width;
    const int h = height;
    const int count = data.CountElements();
    const int numSlots = slots.CountElements();
    const int current = GetIndex(currentDatum);
    for (int steps = 0; steps <= count / w + 1; ++steps) {
        if (dir == eSD_UP) {
            if (index < w)
                return false;
            index -= w;
            if (bSelectableArray) {
                if (index < start)
                    start -= w;
            } else {
                start -= w;
                if ((h - 1) * w <= index && index < h * w)
                    index -= (h - 1) * w;
            }
        } else {
            if (index + w >= count)
                return false;
            index += w;
            if (bSelectableArray) {
                if (index >= start + numSlots)
                    start += w;
            } else {
                start += w;
                if (w <= index && index < 2 * w)
                    index += (h - 1) * w;
            }
        }
        if (index < 0 || index >= count || index == current)
            return false;
        if (!bSelectableArray)
            return true;
        ArrayDatum *d = GetDatumAt(index);
        if (!d || d->enabled)
            return true;
    }
    return false;
}

void ArrayScroller::ScrollHor(eScrollDir dir) {
    if (data.IsEmpty() || !currentDatum)
        return;
    int index = GetIndex(currentDatum);
    if (ScrollHorHelper(index, dir)) {
        SetSelection(GetDatumAt(index), ForceSelectionOnScreen(index, startDatum));
        bShouldPlaySound = true;
        FESound::PlayId(dir == eSD_PREV ? 7 : 8);
    } else if (width >= 2) {
        FESound::PlayId(dir == eSD_PREV ? 22 : 23);
    }
}

void ArrayScroller::ScrollVer(eScrollDir dir) {
    if (data.IsEmpty() || height == 1 || !currentDatum)
        return;
    int index = GetIndex(currentDatum);
    int start = startDatum;
    if (ScrollVerHelper(index, start, dir)) {
        SetSelection(GetDatumAt(index), ForceSelectionOnScreen(index, start));
        UpdateScrollbar();
        bShouldPlaySound = true;
        if (!FEStatsScreen::sInstance)
            FESound::PlayId(dir == eSD_UP ? 6 : 5);
    } else {
        FESound::PlayId(dir == eSD_UP ? 21 : 20);
    }
}

void ArrayScroller::SetInitialPosition(int index, int start) {
    const int count = data.CountElements();
    if (count == 0) {
        UpdateScrollbar();
        return;
    }
    if (index < 0 || index >= count)
        return;
    if (start == -1)
        start = ForceSelectionOnScreen(index, 0);
    SetSelection(GetDatumAt(index), start);
    UpdateScrollbar();
}

void ArrayScroller::UpdateScrollbar() {
    const int count = data.CountElements();
    const int rows = count > 0 ? (count - 1) / width + 1 : 0;
    const int currentRow = currentDatum ? GetIndex(currentDatum) / width : -1;
    ScrollBar.Update(height, rows, startDatum / width + 1, currentDatum ? currentRow + 1 : -1);
}

void ArrayScroller::HideCursor() {
    if (mCursor)
        FE::Object::SetScript(mCursor, FEHashUpper("HIDE"), true);
}

void ArrayScroller::ShowCursor() {
    if (mCursor)
        FE::Object::SetScript(mCursor, FEHashUpper("SHOW"), true);
}

void ArrayScroller::NotificationMessage(unsigned message, FEObject *object, unsigned param1,
                                        unsigned param2) {
    if (currentDatum)
        currentDatum->NotificationMessage(message, object, param1, param2);
    switch (message) {
    case PAD_DOWN:
        ScrollDown();
        break;
    case PAD_UP:
        ScrollUp();
        break;
    case PAD_LEFT:
        ScrollLeft();
        break;
    case PAD_RIGHT:
        ScrollRight();
        break;
    default:
        break;
    }
}

// ---- menu ----

ArrayScrollerMenu::ArrayScrollerMenu(ScreenConstructorData *data, int width, int height, bool selectable,
                                     bool codeCenter)
    : MenuScreen(data),
      ArrayScroller(data ? data->PackageFilename : nullptr, width, height, selectable, codeCenter, true) {}

void ArrayScrollerMenu::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) {
    ArrayScroller::NotificationMessage(msg, obj, param1, param2);
    MenuScreen::NotificationMessage(msg, obj, param1, param2);
}

eMenuSoundTriggers ArrayScrollerMenu::NotifySoundMessage(unsigned msg, eMenuSoundTriggers trigger) {
    bool filtered = msg == PAD_UP || msg == PAD_DOWN || msg == PAD_LEFT || msg == PAD_RIGHT;
    for (unsigned m : kMoveSoundMessages)
        filtered = filtered || msg == m;
    if (filtered)
        bShouldPlaySound = false;
    return trigger;
}

// ---- drop-down lists ----

FEDropDownOption::FEDropDownOption(const char *text, int value) : mData(value) {
    std::snprintf(mString, sizeof mString, "%s", text ? text : "");
}

FEDropDownData::FEDropDownData(const FEDropDownData &other) {
    *this = other;
}

FEDropDownData &FEDropDownData::operator=(const FEDropDownData &other) {
    if (this == &other)
        return *this;
    mOptions.DeleteAllElements();
    for (const bNode *n = other.mOptions.bList::GetHead(); n != other.mOptions.EndOfList(); n = n->Next) {
        const auto *o = static_cast<const FEDropDownOption *>(n);
        AddOption(o->mString, o->mData);
    }
    mSelected = other.mSelected;
    return *this;
}

FEDropDownData::~FEDropDownData() {
    mOptions.DeleteAllElements();
}

void FEDropDownData::AddOption(const char *text, int value) {
    mOptions.AddTail(new FEDropDownOption(text, value));
}

FEDropDownWidget::FEDropDownWidget(const char *packageName, unsigned headerObjectHash, int numSlots)
    : ArrayScroller(packageName, 1, numSlots, true, false, true), mParentPkg(packageName),
      mNumDropDownSlots(numSlots), mHeaderObjectHash(headerObjectHash) {
    for (int i = 1; i <= numSlots; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "SLOT_TEXT%d", i);
        AddSlot(new StringArraySlot(FE::String::FindString(packageName, bStringHash(name))));
    }
}

void FEDropDownWidget::ShowCurrentInHeader() {
    if (const char *text = currentDatum ? currentDatum->GetString() : nullptr)
        FE::String::Printf(mParentPkg, mHeaderObjectHash, "{0:s}", text);
}

void FEDropDownWidget::InitDropDownData(FEDropDownData &options) {
    ClearData();
    int index = 0;
    int chosen = 0;
    for (FEDropDownOption *o : options.mOptions) {
        AddDatum(new StringArrayDatum(0, static_cast<unsigned>(o->mData), o->mString));
        if (o->mData == options.mSelected)
            chosen = index;
        ++index;
    }
    if (index == 0)
        return;
    SetInitialPosition(chosen, -1);
    ShowCurrentInHeader();
}

void FEDropDownWidget::ShowDropDown(int position) {
    if (mIsDropDownShowing)
        return;
    char name[32];
    std::snprintf(name, sizeof name, "SHOW_DROPDOWN_POS%d", position);
    if (cFEng::mInstance)
        cFEng::mInstance->QueuePackageMessage(bStringHash(name), mParentPkg, nullptr);
    MarkAllSlots();
    RefreshHeader();
    const int count = GetNumData();
    for (int i = 1; i <= mNumDropDownSlots; ++i) {
        std::snprintf(name, sizeof name, "SLOT%d", i);
        if (FEObject *line = FE::Object::FindObject(mParentPkg, bStringHash(name)))
            line->SetScript(FEHashUpper(startDatum + i - 1 < count ? "SHOW" : "HIDE"), false);
    }
    UpdateScrollbar();
    mIsDropDownShowing = true;
    FESound::PlayId(1);
}

void FEDropDownWidget::HideDropDown() {
    if (!mIsDropDownShowing)
        return;
    if (cFEng::mInstance)
        cFEng::mInstance->QueuePackageMessage(kHideMessage, mParentPkg, nullptr);
    mIsDropDownShowing = false;
}

int FEDropDownWidget::AcceptDropDown() {
    const int value = currentDatum ? static_cast<int>(currentDatum->desc) : 0;
    HideDropDown();
    ShowCurrentInHeader();
    FESound::PlayId(1);
    return value;
}

void FEDropDownWidget::CancelDropDown() {
    HideDropDown();
    FESound::PlayId(2);
}

void FEDropDownWidget::NotificationMessage(unsigned message, FEObject *object, unsigned param1,
                                           unsigned param2) {
    if (mIsDropDownShowing)
        ArrayScroller::NotificationMessage(message, object, param1, param2);
}

FEDropDownMenu::FEDropDownMenu(ScreenConstructorData *data, int numDropDowns)
    : MenuScreen(data), mNumDropDowns(numDropDowns > 0 ? numDropDowns : 0) {
    mDropDowns = new FEDropDownWidget *[static_cast<size_t>(mNumDropDowns) + 1]();
    HighlightCurPos();
}

FEDropDownMenu::~FEDropDownMenu() {
    for (int i = 0; i < mNumDropDowns; ++i)
        delete mDropDowns[i];
    delete[] mDropDowns;
}

void FEDropDownMenu::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) {
    for (int i = 0; i < mNumDropDowns; ++i)
        if (mDropDowns[i])
            mDropDowns[i]->NotificationMessage(msg, obj, param1, param2);
    MenuScreen::NotificationMessage(msg, obj, param1, param2);
}

void FEDropDownMenu::UpdateDropDowns(std::vector<FEDropDownData> list) {
    for (int i = 0; i < mNumDropDowns && i < static_cast<int>(list.size()); ++i)
        if (mDropDowns[i])
            mDropDowns[i]->InitDropDownData(list[static_cast<size_t>(i)]);
}

void FEDropDownMenu::ShowDropDown() {
    if (FEDropDownWidget *d = GetDropDown(mCurDropDown))
        d->ShowDropDown(mCurDropDown + 1);
}

int FEDropDownMenu::AcceptDropDown() {
    FEDropDownWidget *d = GetDropDown(mCurDropDown);
    return d ? d->AcceptDropDown() : 0;
}

void FEDropDownMenu::CancelDropDown() {
    if (FEDropDownWidget *d = GetDropDown(mCurDropDown))
        d->CancelDropDown();
}

bool FEDropDownMenu::IsDropDownShowing() const {
    for (int i = 0; i < mNumDropDowns; ++i)
        if (mDropDowns[i] && mDropDowns[i]->IsDropDownShowing())
            return true;
    return false;
}

void FEDropDownMenu::ScrollPos(eScrollDir dir) {
    const int old = mCurDropDown;
    if (dir == eSD_NEXT) {
        FESound::PlayId(mCurDropDown < mNumDropDowns - 1 ? 8 : 23);
        mCurDropDown = mCurDropDown + 1 > mNumDropDowns - 1 ? mNumDropDowns - 1 : mCurDropDown + 1;
    } else {
        FESound::PlayId(mCurDropDown > 0 ? 7 : 22);
        mCurDropDown = mCurDropDown - 1 < 0 ? 0 : mCurDropDown - 1;
    }
    if (mCurDropDown < 0)
        mCurDropDown = 0;
    if (mCurDropDown != old)
        HighlightCurPos();
}

void FEDropDownMenu::HighlightCurPos() {
    if (!cFEng::mInstance)
        return;
    cFEng::mInstance->QueuePackageMessage(bStringHash("UNHIGHLIGHT"), GetPackageName(), nullptr);
    char name[32];
    std::snprintf(name, sizeof name, "HIGHLIGHT%d", mCurDropDown + 1);
    cFEng::mInstance->QueuePackageMessage(bStringHash(name), GetPackageName(), nullptr);
}
