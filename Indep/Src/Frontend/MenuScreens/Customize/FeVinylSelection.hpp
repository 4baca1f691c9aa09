#pragma once
// The vinyl choice: the vinyls or decals the car may take, by group; the
// face buttons step the skin region a vinyl is placed on, and a decal that
// takes no colours is shown black or white.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/VinylSelectablePart.hpp"
#include "Nokra/bList.hpp"

#include <cstdint>

class FeVinylSelection : public MenuScreen {
public:
    static constexpr int kNumGroups = 40;
    static constexpr int kNumRegionHashes = 10;
    static inline FeVinylSelection *sInstance = nullptr;
    static const uint32_t mRegionHashes[kNumRegionHashes];

    explicit FeVinylSelection(ScreenConstructorData *data);
    ~FeVinylSelection() override;

    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;
    void Setup(int layer, bool decal);
    bool IsCurrentPartUnlocked() const { return true; }
    bool IsCurrentOptionGreyed() const { return false; }
    const DBCarPart &GetColourPart() const { return mColourPart; }
    uint32_t GetCurrentRegionCam() const { return mCurrentRegionCam; }

    void ChangeRegion(bool forward);
    void SetVinylRegionCamera();
    void RefreshScreen();
    void SetColourPromptText();
    void SetBlackWhiteIfDecal(bool black);
    // The vinyl under the cursor; null when its group is empty.
    VinylSelectablePart *GetCurrentVinyl();
    int GetGroupSize() const;
    // The label of a region: (region - 5) modulo the count, kept inside
    // both the count and the table; 0 without regions.
    static int RegionLabelIndex(int region, int numRegions);
    // The region a vinyl starts on: 5, or the last the car has.
    static int StartRegion(int numRegions);

    bTList<VinylSelectablePart> sorted_list[kNumGroups];
    uint8_t mMapping[kNumGroups] = {};
    bool mDisplayBlackPrompt = true;
    DBCarPart mColourPart{};
    int mSelectedVinyl = 0;
    int mSelectedGroup = 0;
    int mRealNumberOfGroups = 0;
    int mNumRegions = 0;
    int mCurrentRegion = 5;
    uint32_t mCurrentRegionCam = 0;
    bool mDecal = false;
};
