#pragma once
// The rating bars of the car screens: per bar a stretched image inside its
// backing ("STATS_BAR_%d" in "STATS_BACKING_%d"), a level number
// ("STATS_LEVEL_%d") and a heading ("STATS_HEADER_%d"), numbered from 1.
// The car variant adds the car's name, its race mode with icon, its tier
// badge and a signed change figure beside each bar ("STATS_DELTA_%d").

#include "Database/DAL/DALVehicleCommands.hpp"
#include "Frontend/MenuScreens/Common/FEStatsBar.hpp"

class FEString;

class FECustomizeStatsWidget {
public:
    FECustomizeStatsWidget(const char *package, int numBars, float min, float max);
    virtual ~FECustomizeStatsWidget();
    FECustomizeStatsWidget(const FECustomizeStatsWidget &) = delete;
    FECustomizeStatsWidget &operator=(const FECustomizeStatsWidget &) = delete;

    // Bar index (from 0): its level's colour, the level as "1" to "4", the
    // value within the level and the heading text; an index without a bar
    // is ignored.
    virtual void SetValue(unsigned index, unsigned nameHash, unsigned level, float value);
    int GetNumBars() const { return mNumStatsBars; }

protected:
    int mNumStatsBars;
    FEStatsBar **mpBars;
    FEString **mpTexts;
    FEString **mpHeaders;
};

class FECustomizeCarStatsWidget : public FECustomizeStatsWidget {
public:
    FECustomizeCarStatsWidget(const char *package, int numBars, float min, float max);

    using FECustomizeStatsWidget::SetValue;
    // The bar with its change figure: ceil(|delta| x 400), one level being 100.
    virtual void SetValue(unsigned index, unsigned nameHash, unsigned level, float value, float delta);
    void Setup(const DALVehicleCommands::CarInfo &car);
    void SetTier(unsigned char tier);

    // The change figure's text of a rating change.
    static void FormatDelta(float delta, char (&out)[8]);

private:
    char mPackageName[128];
};
