#pragma once
// The body-sculpting amounts of one car: 41 regions of 11 zone amounts.

#include <cstring>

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

    bool mIsInitialized = false;
    AutoSculptRegion mRegionList[kNumRegions];
};
