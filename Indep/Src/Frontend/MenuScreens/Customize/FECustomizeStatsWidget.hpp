#pragma once
// A set of statistic bars of a package ("STATS_BAR_%d" inside
// "STATS_BACKING_%d", with "STATS_LEVEL_%d" and "STATS_HEADER_%d",
// numbered from 1), each showing a value with its header and level.

#include "Frontend/MenuScreens/Common/FEStatsBar.hpp"

#include <vector>

class FECustomizeStatsWidget {
public:
    FECustomizeStatsWidget(const char *package, int count, float min, float max);
    ~FECustomizeStatsWidget();
    FECustomizeStatsWidget(const FECustomizeStatsWidget &) = delete;
    FECustomizeStatsWidget &operator=(const FECustomizeStatsWidget &) = delete;

    // Bar index (from 0); an index without a bar is ignored.
    void SetValue(unsigned index, unsigned headerHash, unsigned level, float value);
    int GetNumBars() const { return static_cast<int>(mBars.size()); }

private:
    const char *mPackage;
    std::vector<FEStatsBar *> mBars;
};
