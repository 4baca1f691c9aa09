#include "Frontend/MenuScreens/Customize/FECustomizeStatsWidget.hpp"

#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"

FECustomizeStatsWidget::FECustomizeStatsWidget(const char *package, int count, float min, float max)
    : mPackage(package) {
    for (int i = 1; i <= count; ++i) {
        FEObject *backing = FE::Object::FindObject(package, FE::String::HashString("STATS_BACKING_%d", i));
        FEObject *bar = FE::Object::FindObject(package, FE::String::HashString("STATS_BAR_%d", i));
        mBars.push_back(new FEStatsBar(bar, backing, min, max));
    }
}

FECustomizeStatsWidget::~FECustomizeStatsWidget() {
    for (FEStatsBar *bar : mBars)
        delete bar;
}

void FECustomizeStatsWidget::SetValue(unsigned index, unsigned headerHash, unsigned level, float value) {
    if (index >= mBars.size())
        return;
    const int number = static_cast<int>(index) + 1;
    FE::String::Printf(mPackage, FE::String::HashString("STATS_HEADER_%d", number), "{0:s}",
                       Localize::GetLocalizedString(headerHash));
    FE::String::Printf(mPackage, FE::String::HashString("STATS_LEVEL_%d", number), "{0:d}",
                       static_cast<int>(level));
    mBars[index]->SetValue(level, value);
}
