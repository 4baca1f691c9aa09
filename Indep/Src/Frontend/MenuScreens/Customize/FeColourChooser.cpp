/*
 * Drives a two-part colour picker in which hueSelected decides whether input goes to the hue bar
 * or to the swatch grid. BuildHueList fills mHues with the paint parts of the slot, and
 * BuildSVPalette paints the grid from the hue of one of them. ColourSlider::Act calls back into
 * the chooser to repaint for the bar's position. The Setup overloads therefore refill the list
 * first, then set the bar, and the two that look for a given colour place the grid cursor last.
 * NotificationMessage routes input and then calls the subclass hooks UpdatePreviewColour and
 * OnSelectionChanged.
 */
#include "Frontend/MenuScreens/Customize/FeColourChooser.hpp"

#include "FEng/FEHash.hpp"
#include "FEng/FEMessageIds.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/PaintSelectablePart.hpp"
#include "Nokra/bStringHash.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// NotifySoundMessage treats these as directional, just like the four pad directions.
constexpr unsigned kDirectionalMessages[] = {0x480DF13Fu, 0xB205316Cu, 0x48122792u, 0x4AC5E165u};

void QueuePackageMessage(const char *package, unsigned message) {
    if (cFEng::mInstance && package)
        cFEng::mInstance->QueuePackageMessage(message, package, nullptr);
}

} // namespace

// ---- hue bar

ColourSlider::ColourSlider(const char *package, FeColourChooser *chooser)
    : SelectSlider(package, "COLOURBAR", 0.0f, static_cast<float>(FeColourChooser::kMaxHues - 1), 1.0f, 1.0f,
                   true, 40.0f),
      mChooser(chooser) {}

// With no data and both fractions at -1 no swatch can match, so each call also puts the palette
// cursor back on swatch 0. Code that wants another swatch must set it afterwards.
void ColourSlider::Act() {
    if (mChooser)
        mChooser->BuildSVPalette(GetPosition(), nullptr, -1.0f, -1.0f);
}

// ---- multi toggle

FEButtonMultiToggle::FEButtonMultiToggle(unsigned titleHash, const char *package, unsigned dataObject,
                                         unsigned button)
    : FEToggleWidget(titleHash, true, 0), mButton(button) {
    m_pPackageName = package;
    // Without a package there is no text object, and Draw then does nothing.
    m_pData = package ? FE::Object::FindObject(package, dataObject) : nullptr;
}

FEButtonMultiToggle::~FEButtonMultiToggle() {
    delete[] mHashArray;
}

void FEButtonMultiToggle::Draw() {
    if (m_pData && mHashArray && mIndex >= 0 && mIndex < mNumOptions)
        FE::String::SetLanguageHash(m_pData, mHashArray[mIndex]);
}

// The hashes are copied, so the caller keeps its own array. They must not point into mHashArray,
// which is freed before the copy is made. The selection goes back to the first option.
void FEButtonMultiToggle::SetHashArray(const uint32_t *hashes, int count) {
    if (count <= 0 || !hashes)
        return;
    QueuePackageMessage(m_pPackageName, FEHash(count < 2 ? "HIDE_CATEGORY" : "SHOW_CATEGORY"));
    delete[] mHashArray;
    mHashArray = new uint32_t[static_cast<size_t>(count)];
    std::memcpy(mHashArray, hashes, sizeof(uint32_t) * static_cast<size_t>(count));
    mNumOptions = count;
    mIndex = 0;
    Show();
    Draw();
}

void FEButtonMultiToggle::Act(const char *, unsigned message) {
    if (mNumOptions < 2)
        return;
    int step = 0;
    // A toggle with its own button only steps forward, and only on that button; the others step
    // both ways.
    if (mButton != 0) {
        step = message == mButton ? 1 : 0;
    } else if (message == PAD_RTRIGGER || message == PAD_BUTTON1) {
        step = 1;
    } else if (message == PAD_LTRIGGER || message == PAD_BUTTON0) {
        step = -1;
    }
    if (step == 0)
        return;
    // Adding mNumOptions keeps the sum from going negative: with three options, stepping back from
    // 0 gives (0 - 1 + 3) % 3 = 2.
    mIndex = (mIndex + step + mNumOptions) % mNumOptions;
    BlinkArrows(message);
    Draw();
}

bool FEButtonMultiToggle::SetToHash(uint32_t hash) {
    for (int i = 0; mHashArray && i < mNumOptions; ++i) {
        if (mHashArray[i] == hash) {
            // The first match wins if a hash is listed twice.
            mIndex = i;
            Draw();
            return true;
        }
    }
    return false;
}

// Returns 0 when there is no array or the index is out of range, so 0 cannot be told apart from an
// option whose hash is 0.
uint32_t FEButtonMultiToggle::GetCurrentHash() const {
    return mHashArray && mIndex >= 0 && mIndex < mNumOptions ? mHashArray[mIndex] : 0;
}

// ---- chooser

void FeColourChooser::HSV2RGB(float h, float s, float v, uint8_t &r, uint8_t &g, uint8_t &b) {
    float fr = 0.0f, fg = 0.0f, fb = 0.0f;
    ::HSV2RGB(h, s, v, &fr, &fg, &fb);
    // Truncates rather than rounds: 0.5 becomes 127, and only a full 1.0 reaches 255.
    r = static_cast<uint8_t>(static_cast<int>(fr * 255.0f));
    g = static_cast<uint8_t>(static_cast<int>(fg * 255.0f));
    b = static_cast<uint8_t>(static_cast<int>(fb * 255.0f));
}

FeColourChooser::FeColourChooser(ScreenConstructorData *data, CAR_SLOT_ID slot, CAR_SLOT_ID groupSlot,
                                 uint32_t brand)
    : MenuScreen(data),
      ArrayScroller(data ? data->PackageFilename : nullptr, kColumns, kRows, true, false, false),
      mGroup(kGroupTitle, data ? data->PackageFilename : nullptr, kGroupData), mGroupSlot(groupSlot),
      mHueScroller(data ? data->PackageFilename : nullptr, this), mSlot(slot), mBrand(brand) {
    const char *package = GetPackageName();
    // Swatch objects are numbered from 1, while slots and data count from 0. Each slot gets one
    // datum, which makes the 14 x 9 = 126 entries BuildSVPalette insists on.
    for (int i = 1; i <= kSwatches; ++i) {
        AddSlot(
            new ArraySlot(FE::Object::FindObject(package, FE::String::HashString("COLOUR_SWATCH_%d", i))));
        AddDatum(new ArrayDatum(0, 0));
    }
    // The chooser starts on the hue bar, as hueSelected is true, so the palette cursor is hidden.
    HideCursor();
    BuildHueList(mBrand, nullptr, -1.0f);
    if (FESound::mInstance)
        FESound::mInstance->PushSoundTemplate(kSoundTemplate);
    mInstance = this;
}

FeColourChooser::~FeColourChooser() {
    // The chooser owns the parts in mHues.
    ClearHues();
    if (FESound::mInstance)
        FESound::mInstance->PopSoundTemplate();
    if (mInstance == this)
        mInstance = nullptr;
}

void FeColourChooser::ClearHues() {
    // Taken by reference so that the array entry itself is nulled. Entries past mNumHues are null
    // already, and deleting null does nothing.
    for (PaintSelectablePart *&part : mHues) {
        delete part;
        part = nullptr;
    }
    mNumHues = 0;
}

void FeColourChooser::SetTitle(unsigned hash) {
    FE::String::SetLanguageHash(GetPackageName(), bStringHash("TITLE_DATA"), hash);
}

// Parts move from the temporary list into mHues, which owns them from then on; pointers obtained
// from GetHuePart before this call are dead after it. For an empty slot the hues are gone and the
// bar keeps its old range.
int FeColourChooser::BuildHueList(uint32_t, const DBCarPart *match, float hue) {
    ClearHues();
    bTList<PaintSelectablePart> parts;
    PaintSelectablePart::GetPartsList(mSlot, parts);
    if (parts.IsEmpty())
        return -1;
    int chosen = -1;
    float best = 1.0f;
    int dropped = 0;
    while (PaintSelectablePart *part = parts.RemoveHead()) {
        if (mNumHues >= kMaxHues) {
            // The bar has no room for more.
            delete part;
            ++dropped;
            continue;
        }
        const int index = mNumHues;
        mHues[mNumHues++] = part;
        if (match && *match == *part->GetPart()) {
            // If several parts equal the match, the last of them is taken.
            chosen = index;
        } else if (hue != -1.0f) {
            // A hue of -1 means none was asked for. With no match given, hue 0.30 against parts at
            // 0.25 and 0.40 gives distances of 0.05 and 0.10, so the first is chosen; on a tie the
            // earlier part stays.
            const float distance = std::fabs(hue - part->GetHue());
            if (distance < best) {
                best = distance;
                chosen = index;
            }
        }
    }
    // With 95 parts, 90 are kept and 5 deleted, and the message reports 95 listed and 90 offered.
    if (dropped > 0)
        std::printf("FeColourChooser: paint slot %d lists %d hue parts; the first %d are offered\n",
                    static_cast<int>(mSlot), mNumHues + dropped, mNumHues);
    // The bar spans the hues taken.
    mHueScroller.InitValues(0.0f, static_cast<float>(mNumHues > 1 ? mNumHues - 1 : 1), 1.0f,
                            mHueScroller.GetValue());
    // Also -1 when parts were found but no match or hue was asked for.
    return chosen;
}

void FeColourChooser::BuildSVPalette(int hueIndex, const FeCust::ColourPartData *data, float saturation,
                                     float brightness) {
    // A position without a part, -1 included, leaves both the colours and the cursor as they are.
    PaintSelectablePart *huePart = GetHuePart(hueIndex);
    if (!huePart)
        return;
    static const uint32_t kRed = bStringHash("RED"), kGreen = bStringHash("GREEN"),
                          kBlue = bStringHash("BLUE");
    const DBCarPart &base = *huePart->GetPart();
    // A missing attribute reads as 0, so a part with no colour attributes counts as black.
    auto byte = [&base](uint32_t key) {
        return static_cast<uint8_t>(base.GetAppliedAttributeIParam(key, 0));
    };
    float hue = 0.0f, s0 = 0.0f, v0 = 0.0f;
    // Only the hue is used. The part's own saturation and brightness are dropped, since the grid
    // supplies its own for each swatch.
    RGB2HSV(byte(kRed), byte(kGreen), byte(kBlue), hue, s0, v0);
    if (GetNumData() != kSwatches)
        return;
    int target = -1;
    // Two fractions from 0 to 1 differ from a swatch by at most 2 in total, so for such input some
    // swatch always beats this start value.
    float best = 2.0f;
    // The slots in order, walked once: looking each up by index walks the
    // list again for every swatch.
    auto slot = slots.begin();
    for (int r = 0; r < kRows; ++r) {
        // Rows run from 1.0 down to 1/9 and columns from 1.0 down to 1/14, so neither reaches 0
        // and the last row is dark but not black.
        const float v = 1.0f - static_cast<float>(r) / static_cast<float>(kRows);
        for (int c = 0; c < kColumns; ++c) {
            const float s = 1.0f - static_cast<float>(c) / static_cast<float>(kColumns);
            // Row by row: row 2, column 3 is swatch 14 * 2 + 3 = 31. GetSelectedColour undoes this
            // with a division and a remainder.
            const int i = kColumns * r + c;
            uint8_t R = 0, G = 0, B = 0;
            HSV2RGB(hue, s, v, R, G, B);
            if (slot != slots.end()) {
                // Packed with opaque alpha in the top byte, then red, green and blue.
                FE::Object::SetColor((*slot)->GetFEngObject(),
                                     0xFF000000u | (uint32_t{R} << 16) | (uint32_t{G} << 8) | uint32_t{B});
                ++slot;
            }
            // Given data, only its exact steps count and the fractions are ignored.
            if (data) {
                if (c == data->s && r == data->b)
                    target = i;
            } else if (saturation != -1.0f && brightness != -1.0f) {
                // For saturation 0.5 and brightness 0.67 the closest swatch is column 7 (0.5) in
                // row 3 (0.667), index 49.
                const float distance = std::fabs(saturation - s) + std::fabs(brightness - v);
                if (distance < best) {
                    best = distance;
                    target = i;
                }
            }
        }
    }
    // Without a target the cursor goes to the first swatch.
    SetInitialPosition(target >= 0 ? target : 0, 0);
    UpdateSlots();
}

// Swaps the two cursors so that only the one receiving input shows, and takes the palette back to
// swatch 0. SelectPalette is its counterpart.
void FeColourChooser::SelectHueBar() {
    hueSelected = true;
    mHueScroller.ShowCursor();
    HideCursor();
    SetInitialPosition(0, 0);
    UpdateSlots();
}

void FeColourChooser::SelectPalette(int index) {
    hueSelected = false;
    ShowCursor();
    mHueScroller.HideCursor();
    SetInitialPosition(index, 0);
    UpdateSlots();
}

void FeColourChooser::Setup(int hueIndex) {
    BuildHueList(mBrand, nullptr, -1.0f);
    // Comes after BuildHueList, which resets the bar's range to the hues just taken.
    mHueScroller.SetCurrentValue(static_cast<float>(hueIndex));
    OnSelectionChanged();
    RefreshHeader();
}

void FeColourChooser::Setup(DBCarPart *part, float saturation, float brightness) {
    // Keeps the current swatch if there is one, and moves input to the palette.
    SelectPalette(GetPaletteIndex() >= 0 ? GetPaletteIndex() : 0);
    const int position = BuildHueList(mBrand, part, -1.0f);
    mHueScroller.SetCurrentValue(static_cast<float>(position));
    OnSelectionChanged();
    // Done after the bar is set, because a repaint by ColourSlider::Act would send the cursor back
    // to swatch 0.
    BuildSVPalette(position, nullptr, saturation, brightness);
    RefreshHeader();
}

void FeColourChooser::Setup(FeCust::ColourPartData *data, float hue, float saturation, float brightness) {
    if (data && data->group.isValid) {
        static const uint32_t kLanguageHash = bStringHash("LANGUAGEHASH");
        // The paint-kind toggle is found by its language hash; if no option has it, the toggle
        // stays where it was.
        mGroup.SetToHash(data->group.GetAppliedAttributeUParam(kLanguageHash, 0));
    }
    SelectPalette(GetPaletteIndex() >= 0 ? GetPaletteIndex() : 0);
    const int position = BuildHueList(mBrand, data ? &data->hue : nullptr, hue);
    mHueScroller.SetCurrentValue(static_cast<float>(position));
    OnSelectionChanged();
    BuildSVPalette(position, data, saturation, brightness);
    RefreshHeader();
}

FeCust::ColourPartData FeColourChooser::GetSelectedColour() {
    FeCust::ColourPartData colour{};
    const int index = GetPaletteIndex();
    if (index >= 0) {
        // Swatch 31 gives saturation step 31 % 14 = 3 and brightness step 31 / 14 = 2. The group
        // is left at its default here.
        colour.s = static_cast<uint8_t>(index % kColumns);
        colour.b = static_cast<uint8_t>(index / kColumns);
    }
    if (PaintSelectablePart *part = GetHuePart(GetHuePosition()))
        colour.hue = *part->GetPart();
    return colour;
}

void FeColourChooser::OnCategoryChanged() {
    // Read before Setup, which can move the palette cursor while it repaints, and put back
    // afterwards.
    const int index = GetPaletteIndex();
    Setup(GetHuePosition());
    if (index >= 0) {
        SetInitialPosition(index, 0);
        UpdateSlots();
    }
}

void FeColourChooser::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) {
    MenuScreen::NotificationMessage(msg, obj, param1, param2);
    auto toPalette = [&] { ArrayScroller::NotificationMessage(msg, obj, param1, param2); };
    auto forward = [&] {
        if (hueSelected)
            mHueScroller.Update(msg);
        else
            toPalette();
    };
    switch (msg) {
    case PAD_UP:
        if (hueSelected) {
            FESound::PlayId(21);
        } else if (GetPaletteIndex() < kColumns) {
            FESound::PlayId(6);
            SelectHueBar();
        } else {
            toPalette();
        }
        break;
    case PAD_DOWN:
        if (hueSelected) {
            FESound::PlayId(5);
            SelectPalette(0);
        } else {
            // The swatch being left is noted before the move.
            mPrevDatumNum = GetPaletteIndex();
            toPalette();
            UpdatePreviewColour();
            OnSelectionChanged();
        }
        // Returns instead of breaking because the palette branch has already called both hooks.
        // Stepping down from the hue bar only moves the cursor and calls neither.
        return;
    case PAD_LEFT:
    case PAD_RIGHT:
        if (hueSelected) {
            FESound::PlayId(msg == PAD_LEFT ? 7 : 8);
            mHueScroller.Update(msg);
        } else {
            toPalette();
        }
        break;
    case PAD_LTRIGGER:
    case PAD_RTRIGGER:
        // The toggle steps and the hues are rebuilt before the message is passed on, so the bar or
        // palette handles it with the new category in place.
        if (mGroup.GetNumOptions() >= 2) {
            FESound::PlayId(14);
            mGroup.Act(GetPackageName(), msg);
            OnCategoryChanged();
        }
        forward();
        break;
    case PAD_BACK:
        FESound::PlayId(2);
        forward();
        break;
    case PAD_BUTTON0:
    case PAD_BUTTON1:
    case PAD_BUTTON4:
        FESound::PlayId(msg == PAD_BUTTON0 ? 9 : msg == PAD_BUTTON1 ? 10 : 11);
        forward();
        break;
    default:
        forward();
        break;
    }
    // These messages can change the chosen colour, so the subclass hears of them once the move is
    // done. PAD_DOWN is absent because its case has returned already.
    if (msg == PAD_UP || msg == PAD_LEFT || msg == PAD_RIGHT || msg == PAD_LTRIGGER || msg == PAD_RTRIGGER ||
        msg == kEnterComplete) {
        UpdatePreviewColour();
        OnSelectionChanged();
    }
}

eMenuSoundTriggers FeColourChooser::NotifySoundMessage(unsigned msg, eMenuSoundTriggers trigger) {
    if (hueSelected)
        return trigger;
    bool directional = msg == PAD_LEFT || msg == PAD_RIGHT || msg == PAD_UP || msg == PAD_DOWN;
    for (unsigned m : kDirectionalMessages)
        directional = directional || msg == m;
    if (!directional)
        return trigger;
    // The flag allows one sound and is then cleared, so further directional messages in the
    // palette stay silent until it is set again.
    if (bShouldPlaySound) {
        bShouldPlaySound = false;
        return trigger;
    }
    return UISND_NONE;
}
