/*
 * Pushes a blueprint's figures into the named objects of the screen's package, keeping nothing
 * itself but the stats widget and the static instance pointer. Setup asks the data layer for the
 * slider stats, hands them to UpdateStats for the three bars, then asks for the tier and sets its
 * badge. Refresh fills the row slots from the caller's list, and the small setters write a text or
 * texture that the caller already has.
 */
#include "Frontend/MenuScreens/Customize/FEBlueprintSummary.hpp"

#include "Database/DAL/DALManager.hpp"
#include "FEng/FEHash.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Frontend/MenuScreens/Customize/FECustomizeStatsWidget.hpp"

#include <cstdio>

namespace {

// The number goes into the name before hashing, so n = 3 with "DATA_%d" looks up DATA_3. The
// result can be null, and Refresh tests for that.
FEObject *Numbered(const char *package, const char *format, int n) {
    char name[32];
    std::snprintf(name, sizeof name, format, n);
    return FE::Object::FindObject(package, FEHashUpper(name));
}

// A null text is written as an empty string, which lets a caller clear a field. The text is passed
// as an argument, so braces inside it are not read as formatting.
void Print(const char *package, const char *object, const char *text) {
    FE::String::Printf(package, FEHashUpper(object), "{0:s}", text ? text : "");
}

} // namespace

FEBlueprintSummary::FEBlueprintSummary(ScreenConstructorData *data) : MenuScreen(data) {
    mStatsWidget = new FECustomizeStatsWidget(PackageFilename, 3, 0.0f, 0.25f);
    mInstance = this;
}

FEBlueprintSummary::~FEBlueprintSummary() {
    // Cleared only while it still points here, so a summary built later stays registered when this
    // one is destroyed.
    if (mInstance == this)
        mInstance = nullptr;
    delete mStatsWidget;
}

void FEBlueprintSummary::Setup(RideInfo *ride, unsigned int vehicleKey, DALVehicleCommands::RaceMode mode) {
    // The command object carries both the question and the answer: HandleCommand fills it in
    // place, so it must run before the results are read.
    DALVehicleCommands::GetSliderStats stats(ride, vehicleKey, mode);
    gTheDALManager.HandleCommand(&stats);
    UpdateStats(&stats);
    DALVehicleCommands::GetTierForCustomizableCar tier(ride, vehicleKey, mode);
    gTheDALManager.HandleCommand(&tier);
    FE::Image::SetTextureHash(PackageFilename, FEHashUpper("CAR_TIER"),
                              FE::String::HashString("CAR_TIER_%d", static_cast<int>(tier.mTier)));
}

void FEBlueprintSummary::UpdateStats(const DALVehicleCommands::GetSliderStats *stats) {
    if (!stats || !mStatsWidget)
        return;
    for (int i = 0; i < 3; ++i)
        mStatsWidget->SetValue(static_cast<unsigned>(i), stats->Hashes[i],
                               static_cast<unsigned>(stats->Levels[i]), stats->Values[i]);
}

void FEBlueprintSummary::Refresh(const std::vector<bpsRow *> &rows) {
    const int count = static_cast<int>(rows.size());
    // Slots count from 1 and the vector from 0, so slot n shows rows[n - 1]. Each slot is hidden
    // before it is filled: with 4 rows, slots 5 to 11 stay hidden, and so does a slot whose row
    // pointer is null.
    for (int n = 1; n <= kNumRows; ++n) {
        FEObject *header = Numbered(PackageFilename, "HEADER_DATA_%d", n);
        FEObject *data = Numbered(PackageFilename, "DATA_%d", n);
        FEObject *tag = Numbered(PackageFilename, "SHARED_GAMERTAG_%d", n);
        for (FEObject *o : {header, data, tag})
            if (o)
                FE::Object::SetInvisible(o);
        if (n > count || !rows[static_cast<size_t>(n - 1)])
            continue;
        const bpsRow &row = *rows[static_cast<size_t>(n - 1)];
        for (auto [o, text] : {std::pair{header, row.mHeader}, std::pair{data, row.mData}}) {
            if (!o)
                continue;
            FE::Object::SetVisible(o);
            FE::String::Printf(o, "{0:s}", text);
        }
        // The third column appears only when its text is not empty.
        if (tag && row.mGamerTag[0]) {
            FE::Object::SetVisible(tag);
            FE::String::Printf(tag, "{0:s}", row.mGamerTag);
        }
    }
    // Ten rows or fewer send STATS_OFF, eleven or more STATS_ON. Null rows count as well, since
    // only the vector's size is compared.
    if (cFEng::mInstance)
        cFEng::mInstance->QueuePackageMessage(FEHashUpper(count < kNumRows ? "STATS_OFF" : "STATS_ON"),
                                              PackageFilename, nullptr);
}

void FEBlueprintSummary::SetHelpBar(const char *text) {
    Print(PackageFilename, "TOGGLE_DATA_1", text);
    Print(PackageFilename, "PC_TOGGLE_DATA_1", text);
}

void FEBlueprintSummary::SetHP(const char *text) {
    Print(PackageFilename, "HORSEPOWER_DATA", text);
}

void FEBlueprintSummary::SetTorque(const char *text) {
    Print(PackageFilename, "TORQUE_DATA", text);
}

void FEBlueprintSummary::SetModeIcon(uint32_t hash) {
    FE::Image::SetTextureHash(PackageFilename, FEHashUpper("MODE_ICON"), hash);
}

void FEBlueprintSummary::SetCarTitle(uint32_t hash) {
    FE::String::SetLanguageHash(PackageFilename, FEHashUpper("CAR_TITLE_DATA"), hash);
}
