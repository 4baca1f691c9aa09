#pragma once
// The body-sculpting amounts of one car: 41 regions of 11 zone amounts, and
// the state all cars share (the slot of each region, the highlighted
// region, which zones have a morph target). Posing the sculpted models comes
// with the body-sculpting code.

#include <cstring>

#include "World/CarSlotID.hpp"

struct AutoSculptRegion {
    float mSculptZoneBlendAmount[11] = {};
    bool mModified = false;

    AutoSculptRegion &operator=(const AutoSculptRegion &o) {
        std::memcpy(mSculptZoneBlendAmount, o.mSculptZoneBlendAmount, sizeof(mSculptZoneBlendAmount));
        mModified = o.mModified;
        return *this;
    }
};

class AutoSculpt {
public:
    static constexpr int kNumRegions = 41;
    static constexpr int kNumZones = 11;
    static constexpr int RegionHoods = 12;

    // The number of zones of a region with a morph target on its part (0
    // outside 0-40).
    int GetActiveZoneNum(int region) const;

    bool mIsInitialized = false;
    AutoSculptRegion mRegionList[kNumRegions];

    static CAR_SLOT_ID mRegionSlotList[kNumRegions];
    static int mHighlightRegion;
    static bool mFunctionalZones[kNumRegions][kNumZones];
};
