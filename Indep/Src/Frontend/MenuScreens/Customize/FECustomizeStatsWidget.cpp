/*
 * Keeps a row of rating bars in step with the figures handed to it. The constructor looks up the
 * numbered images and texts in the screen's package once, and SetValue then writes to them by
 * index, counted from 0 where the package's names count from 1. Colours and race mode texts are
 * fetched through commands run by the DAL manager. The car variant calls the plain bar update
 * first and adds its change figure after it, using its own copy of the package name.
 */
#include "Frontend/MenuScreens/Customize/FECustomizeStatsWidget.hpp"

#include "Database/DAL/DALManager.hpp"
#include "FEng/FEHash.hpp"
#include "FEng/FEString.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/Localization/FEString.hpp"

#include <cmath>
#include <cstdio>

// A negative count becomes 0, which gives empty arrays and loops that do not run. mNumStatsBars is
// declared before the arrays and so is set before they are sized by it.
FECustomizeStatsWidget::FECustomizeStatsWidget(const char *package, int numBars, float min, float max)
    : mNumStatsBars(numBars > 0 ? numBars : 0), mpBars(new FEStatsBar *[static_cast<size_t>(mNumStatsBars)]),
      mpTexts(new FEString *[static_cast<size_t>(mNumStatsBars)]),
      mpHeaders(new FEString *[static_cast<size_t>(mNumStatsBars)]) {
    for (int n = 1; n <= mNumStatsBars; ++n) {
        char bar[32], backing[32], level[32], header[32];
        std::snprintf(bar, sizeof bar, "STATS_BAR_%d", n);
        std::snprintf(backing, sizeof backing, "STATS_BACKING_%d", n);
        std::snprintf(level, sizeof level, "STATS_LEVEL_%d", n);
        std::snprintf(header, sizeof header, "STATS_HEADER_%d", n);
        // A bar object is made even if its images were not found, so mpBars has no null entries.
        // The two texts may be null and are tested before use.
        mpBars[n - 1] = new FEStatsBar(FE::Object::FindObject(package, FEHashUpper(bar)),
                                       FE::Object::FindObject(package, FEHashUpper(backing)), min, max);
        mpTexts[n - 1] = FE::String::FindString(package, FEHashUpper(level));
        mpHeaders[n - 1] = FE::String::FindString(package, FEHashUpper(header));
    }
}

// The bars were made here and are deleted one by one. The strings were only looked up, so just the
// arrays that point to them are freed.
FECustomizeStatsWidget::~FECustomizeStatsWidget() {
    for (int i = 0; i < mNumStatsBars; ++i)
        delete mpBars[i];
    delete[] mpBars;
    delete[] mpTexts;
    delete[] mpHeaders;
}

void FECustomizeStatsWidget::SetValue(unsigned index, unsigned nameHash, unsigned level, float value) {
    if (index >= static_cast<unsigned>(mNumStatsBars))
        return;
    // The command is filled with the level's colour when it runs; the colour goes on as b, g, r,
    // a, in that order.
    DALVehicleCommands::GetLevelColour colour(static_cast<int>(level));
    gTheDALManager.HandleCommand(&colour);
    mpBars[index]->SetColor(::FEColor(colour.Colour.b, colour.Colour.g, colour.Colour.r, colour.Colour.a));
    // Levels count from 0 but are shown from 1, so level 0 reads "1".
    if (mpTexts[index])
        FE::String::Printf(static_cast<FEObject *>(mpTexts[index]), "{0:d}", static_cast<int>(level) + 1);
    mpBars[index]->SetValue(level, value);
    if (mpHeaders[index])
        FE::String::SetLanguageHash(mpHeaders[index], nameHash);
}

FECustomizeCarStatsWidget::FECustomizeCarStatsWidget(const char *package, int numBars, float min, float max)
    : FECustomizeStatsWidget(package, numBars, min, max) {
    // Later calls look objects up by name, so the name is copied here. A null package becomes an
    // empty name, and one longer than 127 characters is cut.
    std::snprintf(mPackageName, sizeof mPackageName, "%s", package ? package : "");
}

void FECustomizeCarStatsWidget::FormatDelta(float delta, char (&out)[8]) {
    const int n = static_cast<int>(std::ceil(std::fabs(delta * 400.0f)));
    FE::String::LocSNPrintf(out, sizeof out, delta < 0.0f ? "-{0:d}" : "+{0:d}", n);
}

void FECustomizeCarStatsWidget::SetValue(unsigned index, unsigned nameHash, unsigned level, float value,
                                         float delta) {
    // The base ignores an index without a bar; the change text below depends only on whether its
    // own object exists.
    FECustomizeStatsWidget::SetValue(index, nameHash, level, value);
    char text[8];
    FormatDelta(delta, text);
    char name[32];
    std::snprintf(name, sizeof name, "STATS_DELTA_%d", static_cast<int>(index) + 1);
    if (FEObject *obj = FE::Object::FindObject(mPackageName, FEHashUpper(name)))
        FE::String::PrintfText(obj, text);
}

void FECustomizeCarStatsWidget::Setup(const DALVehicleCommands::CarInfo &car) {
    // A car without a name (not one of the hub's) shows none, not a missing text.
    if (car.carNameHash != 0)
        FE::String::SetLanguageHash(mPackageName, FEHashUpper("CAR_TYPE_DATA"), car.carNameHash);
    else if (FEObject *name = FE::Object::FindObject(mPackageName, FEHashUpper("CAR_TYPE_DATA")))
        FE::String::PrintfText(name, "");
    // Runs whether or not the car has a name. The one image object takes the icon of whichever
    // mode the car has.
    DALVehicleCommands::GetModeHashes mode(static_cast<int>(car.mode));
    gTheDALManager.HandleCommand(&mode);
    FE::String::SetLanguageHash(mPackageName, FEHashUpper("MODE_TYPE_DATA"), mode.mLanguageHash);
    FE::Image::SetTextureHash(mPackageName, FEHashUpper("MODE_ICON_GRIP"), mode.mIconHash);
}

// The badge's texture is picked by name: tier 2 hashes CAR_TIER_2 and puts it on the object
// CAR_TIER.
void FECustomizeCarStatsWidget::SetTier(unsigned char tier) {
    FE::Image::SetTextureHash(mPackageName, FEHashUpper("CAR_TIER"),
                              FE::String::HashString("CAR_TIER_%d", static_cast<int>(tier)));
}
