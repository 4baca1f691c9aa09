#pragma once
// The colour record the paint screens, the paint and vinyl parts and the
// customisation record exchange: a hue part, a paint-kind part and the
// palette's saturation and brightness steps, with the conversions between
// those steps and the bytes stored for rendering.

#include <cstdint>

#include "Nokra/bMath.hpp"
#include "Frontend/MenuScreens/Common/SelectSlider.hpp"
#include "Frontend/MenuScreens/Common/feArrayScrollerMenu.hpp"
#include "Frontend/MenuScreens/Common/feWidget.hpp"
#include "World/CarPart.hpp"
#include "World/CarSlotID.hpp"

namespace FeCust {

// The colour areas of a vinyl layer (a decal has only the first).
enum VINYL_AREAS : int {
    VINYL_COLOUR0 = 0,
    VINYL_COLOUR1 = 1,
    VINYL_COLOUR2 = 2,
    VINYL_COLOUR3 = 3,
    NUM_VINYL_COLOUR_AREAS = 4,
};

struct ColourPartData {
    uint8_t s = 0; // saturation step: 0 (full) to 13
    uint8_t b = 0; // brightness step: 0 (full) to 8
    DBCarPart hue{};
    DBCarPart group{};

    // Steps to rendering bytes and back, truncating toward zero on bytes:
    // step 0 is 255, step 13 (saturation) or 8 (brightness) is 0.
    static void ConvertFromFEToRendering(uint8_t s, uint8_t b, uint8_t &outS, uint8_t &outB) {
        outS = static_cast<uint8_t>(255 - static_cast<int>(static_cast<float>(s) * 19.615385f));
        outB = static_cast<uint8_t>(255 - static_cast<int>(static_cast<float>(b) * 31.875f));
    }
    static void ConvertFromRenderingToFE(uint8_t s, uint8_t b, uint8_t &outS, uint8_t &outB) {
        outS = static_cast<uint8_t>(13 - static_cast<int>(static_cast<float>(s) * 0.050980397f));
        outB = static_cast<uint8_t>(8 - static_cast<int>(static_cast<float>(b) * 0.03137255f));
    }
};

} // namespace FeCust

class FeColourChooser;
class PaintSelectablePart;

// The hue bar: positions 0 to 89, wrapping; each redraw rebuilds the
// chooser's palette for the new position.
class ColourSlider : public SelectSlider {
public:
    ColourSlider(const char *package, FeColourChooser *chooser);
    void Act() override;
    int GetPosition() const { return static_cast<int>(GetValue()); }

    FeColourChooser *mChooser;
};

// A toggle over a list of language hashes: the triggers or the face
// buttons step it (or only its own button when it has one), and it shows
// the current option's text in its data object.
class FEButtonMultiToggle : public FEToggleWidget {
public:
    FEButtonMultiToggle(unsigned titleHash, const char *package, unsigned dataObject, unsigned button = 0);
    ~FEButtonMultiToggle() override;

    void Draw() override;
    void Act(const char *package, unsigned message) override;
    // A count of 0 changes nothing; below 2 the package hides the arrows.
    void SetHashArray(const uint32_t *hashes, int count);
    // False (nothing changes) without an array or such an option.
    bool SetToHash(uint32_t hash);
    uint32_t GetCurrentHash() const;
    int GetNumOptions() const { return mNumOptions; }
    int GetIndex() const { return mIndex; }

    uint32_t *mHashArray = nullptr;
    int mNumOptions = 0;
    unsigned mButton = 0;
    int mIndex = 0;
};

// The colour chooser: a hue bar over a palette of 14 saturation columns by
// 9 brightness rows of the chosen hue, and a paint-kind toggle. Subclasses
// say what a new colour does to the car.
class FeColourChooser : public MenuScreen, public ArrayScroller {
public:
    static constexpr int kMaxHues = 90;
    static constexpr int kColumns = 14;
    static constexpr int kRows = 9;
    static constexpr int kSwatches = kColumns * kRows;
    static constexpr unsigned kGroupTitle = 0x925160A8u;
    static constexpr unsigned kGroupData = 0xD03E7115u;
    static constexpr unsigned kSoundTemplate = 0x8C68824Du;
    static constexpr unsigned kEnterComplete = 0x5B481ED5u;
    static inline FeColourChooser *mInstance = nullptr;

    FeColourChooser(ScreenConstructorData *data, CAR_SLOT_ID slot, CAR_SLOT_ID groupSlot, uint32_t brand);
    ~FeColourChooser() override;

    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;
    eMenuSoundTriggers NotifySoundMessage(unsigned msg, eMenuSoundTriggers trigger) override;
    void RefreshHeader() override { ArrayScroller::RefreshHeader(); }

    virtual FeCust::ColourPartData GetSelectedColour();
    virtual void UpdatePreviewColour() = 0;
    virtual void OnCategoryChanged();
    virtual void OnSelectionChanged() {}

    void SetGroupHashes(const uint32_t *hashes, int count) { mGroup.SetHashArray(hashes, count); }
    void SetTitle(unsigned hash);
    void Setup(int hueIndex);
    void Setup(DBCarPart *part, float saturation, float brightness);
    void Setup(FeCust::ColourPartData *data, float hue, float saturation, float brightness);

    // Refills the hue parts of mSlot; the position of the part matching, else
    // of the nearest hue; -1 for an empty list.
    int BuildHueList(uint32_t brand, const DBCarPart *match, float hue);
    // Colours the palette for a hue position and puts its cursor on the
    // swatch of the data's steps, else the nearest to the fractions.
    void BuildSVPalette(int hueIndex, const FeCust::ColourPartData *data, float saturation, float brightness);

    int GetPaletteIndex() const { return GetIndex(GetCurrentDatum()); }
    int GetHuePosition() const { return mHueScroller.GetPosition(); }
    int GetNumHues() const { return mNumHues; }
    PaintSelectablePart *GetHuePart(int i) const { return i >= 0 && i < mNumHues ? mHues[i] : nullptr; }

    // Byte forms of the base library's conversions (hue as a fraction of a turn).
    static void RGB2HSV(uint8_t r, uint8_t g, uint8_t b, float &h, float &s, float &v) {
        constexpr float kByte = 0.003921569f;
        ::RGB2HSV(static_cast<float>(r) * kByte, static_cast<float>(g) * kByte, static_cast<float>(b) * kByte,
                  &h, &s, &v);
    }
    static void HSV2RGB(float h, float s, float v, uint8_t &r, uint8_t &g, uint8_t &b);

    FEButtonMultiToggle mGroup;
    CAR_SLOT_ID mGroupSlot;
    PaintSelectablePart *mHues[kMaxHues] = {};
    int mNumHues = 0;
    ColourSlider mHueScroller;
    CAR_SLOT_ID mSlot;
    bool hueSelected = true;
    uint32_t mBrand;
    int mPrevDatumNum = -1;

protected:
    void SelectHueBar();
    void SelectPalette(int index);
    void ClearHues();
};
