// The vinyl choice's region label and start region: the label is (region -
// 5) modulo the car's regions, kept inside the ten labels; the start region
// is 5 or the last region the car has; no regions show the first label.

#include "Frontend/MenuScreens/Customize/FeVinylSelection.hpp"

#include <gtest/gtest.h>

namespace {

TEST(VinylRegions, LabelsAndTheStartRegionStayInsideTheRegionsAndTheLabels) {
    struct Label {
        int region, regions, index;
    } labels[] = {{5, 10, 0}, {4, 10, 9}, {6, 10, 1}, {2, 3, 0},
                  {0, 0, 0},  {7, 0, 0},  {3, 12, 9}, {16, 12, 9}};
    for (const Label &c : labels)
        EXPECT_EQ(FeVinylSelection::RegionLabelIndex(c.region, c.regions), c.index)
            << "region " << c.region << " of " << c.regions;
    EXPECT_EQ(FeVinylSelection::mRegionHashes[FeVinylSelection::RegionLabelIndex(5, 10)], 0x6EB60ABDu);
    EXPECT_EQ(FeVinylSelection::mRegionHashes[FeVinylSelection::RegionLabelIndex(4, 10)], 0x4577628Du);

    struct Start {
        int regions, region;
    } starts[] = {{10, 5}, {6, 5}, {5, 4}, {3, 2}, {1, 0}, {0, 0}};
    for (const Start &c : starts)
        EXPECT_EQ(FeVinylSelection::StartRegion(c.regions), c.region) << c.regions;
}

} // namespace
