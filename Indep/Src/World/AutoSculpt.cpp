#include "World/AutoSculpt.hpp"

CAR_SLOT_ID AutoSculpt::mRegionSlotList[kNumRegions] = {
#include "World/AutoSculptRegionSlots.inc"
};
int AutoSculpt::mHighlightRegion = AutoSculpt::RegionHoods;
bool AutoSculpt::mFunctionalZones[kNumRegions][kNumZones] = {};

int AutoSculpt::GetActiveZoneNum(int region) const {
    if (region < 0 || region >= kNumRegions)
        return 0;
    int n = 0;
    for (bool f : mFunctionalZones[region])
        n += f;
    return n;
}
