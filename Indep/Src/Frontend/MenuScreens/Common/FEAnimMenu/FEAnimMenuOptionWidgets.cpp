/*
 * Implements two editors that hold a pending value until the owning column accepts or cancels it.
 * The slider keeps its own copy of the value, steps it on left and right, and redraws its handle
 * after every change. The drop-down turns an option list into scroller data, and reads the choice
 * back from the current datum. Both are placed beside a row by a POS script on their group object
 * and put away by a HIDE script. Accept hides the widget and returns the result; storing it in a
 * node is left to the caller.
 */
#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenuOptionWidgets.hpp"

#include "AttribSys/AttribHash.hpp"
#include "FEng/FEHash.hpp"
#include "FEng/FEMessageIds.hpp"
#include "FEng/FEObject.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/MenuScreens/Common/FETreeData.hpp"

#include <cstdio>

namespace {

constexpr unsigned kSliderGroup = 0x4322CEB6u;
constexpr unsigned kSliderBacking = 0x1DECFF80u;
constexpr unsigned kSliderHandle = 0x4E4963DDu;
constexpr unsigned kDropdownGroup = 0xDF4DFD48u;

// Builds a numbered object or script name and hashes it, e.g. "POS%d" with 3 becomes the hash of
// "POS3". Names longer than 31 characters would be cut before hashing.
unsigned Named(const char *format, int n) {
    char name[32];
    std::snprintf(name, sizeof name, format, n);
    return FEHashUpper(name);
}

} // namespace

// The backing and handle are looked up once here and kept as pointers; Update does nothing if
// either was not found.
FEAnimMenuSlider::FEAnimMenuSlider(const char *package)
    : mpPackageName(package), mpBacking(FE::Object::FindObject(package, kSliderBacking)),
      mpHandle(FE::Object::FindObject(package, kSliderHandle)) {}

void FEAnimMenuSlider::Show(int id, int data, int row, float value, float min, float max, float step) {
    mId = id;
    mData = data;
    mCurValue = value;
    mMin = min;
    mMax = max;
    mIncAmount = step;
    if (FEObject *g = FE::Object::FindObject(mpPackageName, kSliderGroup))
        FE::Object::SetScript(g, Named("POS%d", row), true);
    // The mShown test keeps a second Show without a Hide from pushing the sound template twice,
    // since Hide pops it once.
    if (FESound::mInstance && !mShown)
        FESound::mInstance->PushSoundTemplate(Attrib::StringToKey("options_slider"));
    mShown = true;
    // Must follow the assignments above, because the handle width is computed from the value and
    // its limits.
    Update();
}

void FEAnimMenuSlider::Hide() {
    // Pops just what Show pushed, so calling Hide on a slider that is not shown leaves the sound
    // template stack alone.
    if (mShown && FESound::mInstance)
        FESound::mInstance->PopSoundTemplate();
    mShown = false;
    if (FEObject *g = FE::Object::FindObject(mpPackageName, kSliderGroup))
        FE::Object::SetScript(g, FEHashUpper("HIDE"), true);
}

float FEAnimMenuSlider::Accept() {
    Hide();
    return mCurValue;
}

void FEAnimMenuSlider::NotificationMessage(unsigned message, FEObject *, unsigned, unsigned) {
    if (message == PAD_LEFT) {
        // The sound is chosen before the step, while mCurValue still tells whether the limit had
        // already been reached.
        FESound::PlayId(mCurValue <= mMin ? 22 : 7);
        IncVal(-mIncAmount);
    } else if (message == PAD_RIGHT) {
        FESound::PlayId(mCurValue >= mMax ? 23 : 8);
        IncVal(mIncAmount);
    } else {
        return;
    }
    // Reached for left and right only, and also when the value was already at its limit and did
    // not move.
    if (FEManager::mInstance)
        FEManager::mInstance->OnWidgetValueChanged(static_cast<unsigned>(mId), static_cast<unsigned>(mData));
}

void FEAnimMenuSlider::IncVal(float amount) {
    mCurValue += amount;
    // Clamping after the step lets an uneven increment land on the limit: 9.5 plus 1 with a
    // maximum of 10 gives 10.
    if (mCurValue < mMin)
        mCurValue = mMin;
    if (mCurValue > mMax)
        mCurValue = mMax;
    Update();
}

void FEAnimMenuSlider::Update() {
    if (!mpBacking || !mpHandle)
        return;
    float bw = 0, bh = 0, hw = 0, hh = 0, bl = 0, bt = 0, hl = 0, ht = 0;
    FE::Object::GetSize(mpBacking, bw, bh);
    FE::Object::GetSize(mpHandle, hw, hh);
    FE::Object::GetTopLeft(mpBacking, bl, bt);
    FE::Object::GetTopLeft(mpHandle, hl, ht);
    // A zero range shows the slider at its start.
    const float range = mMax - mMin;
    // The handle acts as a fill bar: with limits 0 and 10, value 2.5 and a backing 200 wide, share
    // is 0.25 and the handle becomes 50 wide.
    const float share = range > 0.0f ? (mCurValue - mMin) / range : 0.0f;
    FE::Object::SetSize(mpHandle, share * bw, hh);
    // Aligns the left edge with the backing but keeps the handle's own top, so only its horizontal
    // extent follows the value.
    FE::Object::SetTopLeft(mpHandle, bl, ht);
}

FEAnimMenuDropdown::FEAnimMenuDropdown(const char *package)
    : ArrayScroller(package, 1, kRows, true, false, true), mPackage(package) {
    // Slot objects are numbered from 1, hence the loop bounds.
    for (int i = 1; i <= kRows; ++i)
        AddSlot(new StringArraySlot(FE::Object::FindObject(package, Named("LIST_OPTION_TEXT_1_%d", i))));
}

void FEAnimMenuDropdown::SetSlotVisible(int slot, bool visible) {
    FE::Object::SetVisibility(FE::Object::FindObject(mPackage, Named("LIST_OPTION_TEXT_1_%d", slot)),
                              visible);
    FE::Object::SetVisibility(FE::Object::FindObject(mPackage, Named("LIST_BACKING_1_%d", slot)), visible);
}

void FEAnimMenuDropdown::HideAllSlots() {
    for (int i = 1; i <= kRows; ++i)
        SetSlotVisible(i, false);
}

void FEAnimMenuDropdown::Show(int row, int value, FETreeOptionItemList *options) {
    if (!options)
        return;
    // Drops the previous option's choices and hides their lines, so a shorter list does not show
    // leftovers.
    ClearData();
    HideAllSlots();
    int index = 0, initial = 0;
    for (FETreeOptionItem *o : *options) {
        // Going through int keeps negative values defined and lets Accept cast them back: -1 is
        // stored as 0xFFFFFFFF and returned as -1.
        AddDatum(new StringArrayDatum(0, static_cast<unsigned>(static_cast<int>(o->mValue)), o->mpOption));
        if (index < kRows)
            SetSlotVisible(index + 1, true);
        if (static_cast<int>(o->mValue) == value && initial == 0)
            initial = index;
        ++index;
    }
    RefreshHeader();
    SetInitialPosition(initial, -1);
    if (FEObject *g = FE::Object::FindObject(mPackage, kDropdownGroup))
        FE::Object::SetScript(g, Named("POS%d", row), true);
}

void FEAnimMenuDropdown::Hide() {
    if (FEObject *g = FE::Object::FindObject(mPackage, kDropdownGroup))
        FE::Object::SetScript(g, FEHashUpper("HIDE"), true);
}

int FEAnimMenuDropdown::Accept() {
    Hide();
    ArrayDatum *d = GetCurrentDatum();
    // An empty list has no current datum and yields 0.
    return d ? static_cast<int>(d->GetDesc()) : 0;
}
