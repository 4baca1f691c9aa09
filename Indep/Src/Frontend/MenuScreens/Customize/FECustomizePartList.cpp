/*
 * Fills a scrolling list with the parts of one slot or package kind and previews whichever choice
 * is highlighted. Setup readies the header, cash and baseline ratings first, then gathers the
 * parts, filters them into datums and hides the rows left over. From then on the rows drive the
 * screen: a highlighted row has its datum preview the part, then calls back through sInstance so
 * that logo, help text and rating bars follow. Preview state sits in gCarCustomizeManager and
 * purchases in player one's cart, so a change to either alters what rows report. Sculpt region
 * resets are only noted on highlight and carried out later, when a message arrives with no load
 * pending.
 */
#include "Frontend/MenuScreens/Customize/FECustomizePartList.hpp"

#include "Database/DAL/DALCareerIds.hpp"
#include "Database/DAL/DALManager.hpp"
#include "FEng/FEHash.hpp"
#include "FEng/FEString.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"
#include "Frontend/MenuScreens/Customize/FeGarageMain.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/AutosculptSelectablePart.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/StandardSelectablePart.hpp"
#include "World/RideInfo.hpp"

// Datums and rows hold no pointer to their screen and reach it through this. It is null while no
// list is open, so they test it before each use.
FECustomizePartList *FECustomizePartList::sInstance = nullptr;

namespace {

constexpr unsigned kStageFormat = 0x555558D9u;
constexpr unsigned kHelpText = 0x55F36FA7u;
constexpr unsigned kSculptHelp = 0x663D2A11u;
constexpr unsigned kPlainHelp = 0xAC258B54u;

// The customised car's record and the blueprint being edited.
FECustomizationRecord *Record() {
    return gCarCustomizeManager.GetTuningCarRecord();
}

// Asks the stored record about the blueprint being edited, so parts that are merely in the cart do
// not count. Without a tuning record nothing is installed.
bool InstalledOnRecord(ISelectablePart *part) {
    FECustomizationRecord *record = Record();
    return record && part->GetIsInstalled(record, gCarCustomizeManager.mBluePrintNumber);
}

} // namespace

// ---- datum and row

CustomizePartArrayDatum::CustomizePartArrayDatum(ISelectablePart *part, bool isAutosculpt)
    : ArrayDatum(part ? part->GetHALIDHash() : 0, part ? static_cast<unsigned>(part->GetSlotId()) : 0),
      mIsAutosculpt(isAutosculpt), mPart(part) {}

// The part dies with its datum, so a pointer from GetPart must not be kept past the datum's life.
CustomizePartArrayDatum::~CustomizePartArrayDatum() {
    delete mPart;
}

// A standard choice only needs its preview. A sculpt choice also turns fast sculpting off, notes a
// region to reset and sets the highlights.
void CustomizePartArrayDatum::SetSelected() {
    if (!mPart)
        return;
    if (!mIsAutosculpt) {
        mPart->Preview(true);
        return;
    }
    gCarCustomizeManager.SetFastSculpting(false);
    mPart->Preview(true);
    // Only noted here: NotificationMessage does the reset once loading has settled. Another
    // highlight before then overwrites the region, so just the latest is reset. Parts with slider
    // values of their own ask for no reset.
    if (!mPart->HasOwnSliderValues() && FECustomizePartList::sInstance)
        FECustomizePartList::sInstance->mResetRegion =
            AutosculptSelectablePart::ConvertSlotToRegion(mPart->GetSlotId());
    // Both highlight switches are written for each sculpt choice, on for the hood and off for
    // other slots, so the hood's highlighting does not linger when another slot is shown.
    const bool hood = desc == static_cast<unsigned>(CARSLOTID_HOOD);
    gCarCustomizeManager.EnableAutosculptHighlighting(hood);
    gCarCustomizeManager.EnableAllHoodHighlights(hood);
}

// Runs for a row whenever the list redraws it. For the highlighted row it also triggers the
// preview, so this drawing call changes the garage car as well as the texts.
void CustomizePartArraySlot::Update(ArrayDatum *datum, bool highlighted, FEObject *cursor) {
    ArraySlot::Update(datum, highlighted, cursor);
    auto *choice = static_cast<CustomizePartArrayDatum *>(datum);
    ISelectablePart *part = choice ? choice->GetPart() : nullptr;
    // A row without a choice keeps its old texts; BlankRowsFrom is what hides such rows.
    if (!part)
        return;
    if (mPartNameString)
        FE::String::SetLanguageHash(mPartNameString, part->GetHALIDHash());
    if (mStageString) {
        const int tier = part->GetTier();
        // Tier 0 means the part has no stage. Rows are reused while scrolling, so the text must be
        // shown again here after an earlier tier 0 part hid it.
        if (tier != 0) {
            char format[256];
            // The localized text is itself the format that takes the tier number.
            Localize::GetLocalizedString(format, sizeof format, kStageFormat);
            FE::Object::SetVisible(static_cast<FEObject *>(mStageString));
            FE::String::Printf(static_cast<FEObject *>(mStageString), format, tier);
        } else {
            FE::Object::SetInvisible(static_cast<FEObject *>(mStageString));
        }
    }
    if (highlighted) {
        // The preview must come before SetSelectedPart, which rebuilds the preview ride info and
        // the bars from what is being previewed.
        choice->SetSelected();
        if (FECustomizePartList::sInstance)
            FECustomizePartList::sInstance->SetSelectedPart(part);
    }
    if (!mStatusString)
        return;
    // A hash of 0 means the part has no status, and the row prints the price in the same string
    // instead.
    if (const unsigned text = FECustomizePartList::StatusTextOf(part))
        FE::String::SetLanguageHash(mStatusString, text);
    else
        FE::String::Printf(static_cast<FEObject *>(mStatusString), "{0:d}", part->GetPrice());
}

// ---- the list

FECustomizePartList::FECustomizePartList(ScreenConstructorData *data)
    : ArrayScrollerMenu(data, 1, kRows, true, false), mGarage(FeGarageMain::spInstance),
      mStatsWidget(data ? data->PackageFilename : nullptr, 3, 0.0f, 0.25f), mRideInfoBefore(new RideInfo),
      mRideInfoPreview(new RideInfo) {
    sInstance = this;
    const char *pkg = GetPackageName();
    // The package numbers its rows from 1, so row 1 joins UNDER_OPTION_1, LIST_DATA_1,
    // LIST_STAGE_DATA_1 and PART_PRICE_DATA_1.
    for (int n = 1; n <= kRows; ++n) {
        FEObject *row = FE::Object::FindObject(pkg, FE::String::HashString("UNDER_OPTION_%d", n));
        AddSlot(new CustomizePartArraySlot(
            row, FE::String::FindString(pkg, FE::String::HashString("LIST_DATA_%d", n)),
            FE::String::FindString(pkg, FE::String::HashString("LIST_STAGE_DATA_%d", n)),
            FE::String::FindString(pkg, FE::String::HashString("PART_PRICE_DATA_%d", n))));
    }
}

FECustomizePartList::~FECustomizePartList() {
    // A newer list may have registered itself already; its pointer must survive this one's end.
    if (sInstance == this)
        sInstance = nullptr;
    // SetSelected may have left these on in the manager, which outlives the screen.
    gCarCustomizeManager.EnableAutosculptHighlighting(false);
    gCarCustomizeManager.EnableAllHoodHighlights(false);
    // Each stats command was built on a pointer to its ride info, so the command goes first.
    delete mSliderStatsBefore;
    delete mRideInfoBefore;
    delete mSliderStatsPreview;
    delete mRideInfoPreview;
}

// An item of the part's own type decides alone: the part stays only if that item is this very
// part. Failing that, a package covering the slot decides, by whether it contains the part. With
// neither in the cart nothing replaces the part and the answer is true.
bool FECustomizePartList::CartKeepsInstalled(ISelectablePart *part) {
    ShoppingCart &cart = ShoppingCart::sCarts[PLAYER_1];
    if (ShoppingCartItem *same = cart.IsPartTypeInCart(part))
        return same->GetBuyingPart()->IsEqualTo(part);
    ShoppingCartItem *package = cart.IsPartSlotInPackage(part->GetSlotId());
    if (!package)
        return true;
    // A part without a database part cannot be looked up in the package and counts as replaced.
    DBCarPart *own = part->GetPart();
    return own && package->GetBuyingPart()->IsPartInPackage(*own);
}

// The tests run from strongest to weakest claim: installed, owned, in the cart. An installed part
// that the cart would replace reads as owned, since the player keeps it but it will not stay on
// the car.
unsigned FECustomizePartList::StatusTextOf(ISelectablePart *part) {
    if (!part)
        return 0;
    // Installed on the stored car, not merely in the cart: the cart's own
    // choice reads "in cart".
    if (InstalledOnRecord(part))
        return CartKeepsInstalled(part) ? kInstalledText : kOwnedText;
    // Tested before the cart, so an owned part that is also in the cart still reads as owned.
    if (gCarCustomizeManager.IsPartInInventory(part))
        return kOwnedText;
    if (ShoppingCart::sCarts[PLAYER_1].IsPartInShoppingCart(part))
        return kInCartText;
    return 0;
}

// Both Setup methods call this before listing parts, because selecting the first choice can
// already need mMode and the two stats commands.
void FECustomizePartList::SetupScreenElements(const DALVehicleCommands::CarInfo &car) {
    const char *pkg = GetPackageName();
    mMode = car.mode;
    FE::String::Printf(pkg, FEHashUpper("CASH_DATA"), "{0:d}", DALInt(DAL_CAREER_CASH));
    mStatsWidget.Setup(car);
    // Both commands go before their ride infos are refilled. The pointers are assigned again
    // below, before UpdateSlotSliders tests them.
    delete mSliderStatsBefore;
    delete mSliderStatsPreview;
    // The baseline is the car as the cart would leave it, the other the car as previewed; the bars
    // show the difference.
    gCarCustomizeManager.CreateShoppingCartRideInfo(mRideInfoBefore);
    gCarCustomizeManager.CreatePreviewRideInfo(mRideInfoPreview);
    const uint32_t key = gCarCustomizeManager.TuningCar ? gCarCustomizeManager.TuningCar->VehicleKey : 0;
    // Fetched once per Setup. Its Levels and Values then stay fixed as the figures that each
    // highlighted choice is compared with.
    mSliderStatsBefore = new DALVehicleCommands::GetSliderStats(mRideInfoBefore, key, mMode);
    gTheDALManager.HandleCommand(mSliderStatsBefore);
    // Not run here: UpdateSlotSliders refills the ride info and runs the command each time.
    mSliderStatsPreview = new DALVehicleCommands::GetSliderStats(mRideInfoPreview, key, mMode);
    UpdateSlotSliders();
}

// Takes over the parts in the list: each one ends up in a datum or is deleted, and the list is
// empty on return. The result counts the datums added, not the parts passed in.
int FECustomizePartList::SetupPartList(bTList<ISelectablePart> &list, bool isAutosculpt) {
    ClearData();
    FECustomizationRecord *record = Record();
    const FECarRecord *car = gCarCustomizeManager.TuningCar;
    // With no car to check against, the parts are freed and 0 is returned, which makes the callers
    // hide all the rows.
    if (!record || !car) {
        list.DeleteAllElements();
        return 0;
    }
    ShoppingCart &cart = ShoppingCart::sCarts[PLAYER_1];
    ISelectablePart *top = gCarCustomizeManager.GetTopPart(PLAYER_1);
    // The last part stands for the type and slot of the whole list, so the cart is searched once
    // and not per part. It may be deleted in the loop below, so only the lookup results are used
    // from there on.
    ISelectablePart *last = list.IsEmpty() ? nullptr : list.GetTail();
    ShoppingCartItem *sameType = last ? cart.IsPartTypeInCart(last) : nullptr;
    ShoppingCartItem *package = last ? cart.IsPartSlotInPackage(last->GetSlotId()) : nullptr;
    const BluePrintType mode = car->GetMode();
    int n = 0, topAt = -1, installedAt = -1;
    while (!list.IsEmpty()) {
        ISelectablePart *part = list.RemoveHead();
        // Rejected parts do not advance n, which keeps topAt and installedAt valid as datum
        // indices.
        if (!part->GetIsUnlocked() || !part->IsValidForMode(mode)) {
            delete part;
            continue;
        }
        // Without a guard the last match wins here, while installedAt below keeps the first.
        if (top && part->IsEqualTo(top))
            topAt = n;
        if (installedAt < 0 && InstalledOnRecord(part)) {
            // The rule of CartKeepsInstalled, applied to the items found above: an installed part
            // that the cart would replace is no starting point.
            bool kept = true;
            if (sameType)
                kept = sameType->GetBuyingPart()->IsEqualTo(part);
            else if (package)
                kept = part->GetPart() && package->GetBuyingPart()->IsPartInPackage(*part->GetPart());
            if (kept)
                installedAt = n;
        }
        // From here the datum owns the part.
        AddDatum(new CustomizePartArrayDatum(part, isAutosculpt));
        ++n;
    }
    // The part on top wins, then the installed one, then the first row. With topAt -1 and
    // installedAt 2 the list opens at 2; with both -1 it opens at 0.
    const int start = topAt >= 0 ? topAt : installedAt >= 0 ? installedAt : 0;
    if (n > 0)
        SetInitialPosition(start, ForceSelectionOnScreen(start, 0));
    return n;
}

// Takes the number of filled rows. With first 1 it hides rows 2 to 4; with 4 or more the loop does
// not run.
void FECustomizePartList::BlankRowsFrom(int first) {
    const char *pkg = GetPackageName();
    for (int n = first + 1; n <= kRows; ++n) {
        FE::Object::SetScript(pkg, FE::String::HashString("LIST_MASTER_%d", n), FEHashUpper("HIDE"), true);
        for (const char *text : {"LIST_DATA_%d", "LIST_STAGE_DATA_%d", "PART_PRICE_DATA_%d"})
            FE::Object::SetInvisible(pkg, FE::String::HashString(text, n));
    }
}

// The carbon flag and the second slot reach only the sculpt list; a standard list ignores them.
void FECustomizePartList::Setup(CAR_SLOT_ID slot, const DALVehicleCommands::CarInfo &car, bool isAutosculpt,
                                bool carbon, CAR_SLOT_ID secondSlot) {
    const char *pkg = GetPackageName();
    SetupScreenElements(car);
    mIsAutosculpt = isAutosculpt;
    // A standard list leaves this text as the package has it.
    if (isAutosculpt)
        FE::String::SetLanguageHash(pkg, FEHashUpper("SELECT_HELP"), kSculptHelp);
    // The command object carries its own answer: the title and icon hashes are read after
    // HandleCommand has run it.
    DALVehicleCommands::GetSlotHashes hashes(slot);
    gTheDALManager.HandleCommand(&hashes);
    FE::String::SetLanguageHash(pkg, FEHashUpper("TITLE_DATA"), hashes.mLanguageHash);
    FE::Image::SetTextureHash(pkg, FEHashUpper("PART_ICON"), hashes.mIconHash);
    bTList<ISelectablePart> list;
    if (isAutosculpt)
        AutosculptSelectablePart::GetPartsList(slot, list, 0, 0, carbon, secondSlot);
    else
        StandardSelectablePart::GetPartsList(slot, list, 0, 0);
    // SetupPartList empties the list, so no part is left in the local when it goes out of scope.
    mNumChoices = SetupPartList(list, isAutosculpt);
    BlankRowsFrom(mNumChoices);
}

void FECustomizePartList::Setup(ePackageType type, const DALVehicleCommands::CarInfo &car) {
    const char *pkg = GetPackageName();
    SetupScreenElements(car);
    mIsAutosculpt = false;
    bTList<ISelectablePart> list;
    PackageSelectablePart::GetPartsList(list, type);
    mNumChoices = SetupPartList(list, false);
    // The title of a package kind other than handling. Handling packages pick theirs by race mode
    // below, with a default for modes not listed.
    unsigned title = 0xD6597228u;
    if (type == ePT_QUICK_HANDLING) {
        switch (car.mode) {
        case DALVehicleCommands::MODE_DRIFT:
            title = 0xE92EEDFCu;
            break;
        case DALVehicleCommands::MODE_DRAG:
            title = 0x86D4D5DFu;
            break;
        case DALVehicleCommands::MODE_SPEED:
            title = 0xC25C2110u;
            break;
        default:
            title = 0x75819800u;
            break;
        }
    }
    FE::Image::SetTextureHash(
        pkg, FEHashUpper("PART_ICON"),
        FEHashUpper(type == ePT_QUICK_HANDLING ? "HANDLING_PACKAGE" : "PERFORMANCE_PACKAGE"));
    FE::String::SetLanguageHash(pkg, FEHashUpper("TITLE_DATA"), title);
    BlankRowsFrom(mNumChoices);
    // With no choice to rate, the stat headings and figures are hidden as well; BlankRowsFrom
    // covers only the row texts.
    if (mNumChoices == 0)
        for (int n = 1; n <= kRows; ++n) {
            FE::Object::SetInvisible(pkg, FE::String::HashString("PART_STAT_HEADER_%d", n));
            FE::Object::SetInvisible(pkg, FE::String::HashString("PART_STAT_DATA_%d", n));
        }
}

// Called by the highlighted row after its part has been previewed. A null part leaves the display
// as it was.
void FECustomizePartList::SetSelectedPart(ISelectablePart *part) {
    if (!part)
        return;
    const char *pkg = GetPackageName();
    FE::Image::SetTextureHash(pkg, FEHashUpper("MANUFACTURER_LOGO"), part->GetLogoHash());
    // MODE_MAX is the value mMode holds before the first Setup, when there is no race mode to rate
    // the car in.
    if (mMode != DALVehicleCommands::MODE_MAX)
        UpdateSlotSliders();
    FE::String::SetLanguageHash(pkg, kHelpText, part->IsReallyAutosculptable() ? kSculptHelp : kPlainHelp);
}

// Refills the one preview ride info and runs the same command again, so a highlight allocates
// nothing here. Before the first Setup the commands are null and the call does nothing.
void FECustomizePartList::UpdateSlotSliders() {
    if (!mSliderStatsBefore || !mSliderStatsPreview)
        return;
    gCarCustomizeManager.CreatePreviewRideInfo(mRideInfoPreview);
    DALVehicleCommands::GetSliderStats &stats = *mSliderStatsPreview;
    gTheDALManager.HandleCommand(&stats);
    for (unsigned i = 0; i < 3; ++i) {
        // A level is worth 0.25 and Values holds the part within the level. Going from level 1
        // with 0.125 to level 2 with 0.0625 gives 0.25 + 0.0625 - 0.125 = 0.1875, a gain although
        // the value within the level fell.
        const float delta = static_cast<float>(stats.Levels[i] - mSliderStatsBefore->Levels[i]) * 0.25f +
                            stats.Values[i] - mSliderStatsBefore->Values[i];
        mStatsWidget.SetValue(i, stats.Hashes[i], static_cast<unsigned>(stats.Levels[i]), stats.Values[i],
                              delta);
    }
    const uint32_t key = gCarCustomizeManager.TuningCar ? gCarCustomizeManager.TuningCar->VehicleKey : 0;
    // The tier is rated from the preview ride info refilled above, so the badge follows the
    // highlighted choice.
    DALVehicleCommands::GetTierForCustomizableCar tier(mRideInfoPreview, key, mMode);
    gTheDALManager.HandleCommand(&tier);
    mStatsWidget.SetTier(tier.mTier);
}

void FECustomizePartList::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) {
    // Any message serves as the occasion to run a reset noted by SetSelected; if loading is still
    // going on, the region stays noted for a later message.
    if (mResetRegion != kNoRegion) {
        const int32_t delay = gCarCustomizeManager.GetPartLoadDelay();
        // Both delay values count as no part load pending. The garage car must not be waiting for
        // a load either; without a garage the delay alone decides.
        const bool idle = delay == 0 || delay == 0x7FFFFFFF;
        if (idle && !(mGarage && mGarage->mCarState == GARAGE_CAR_WAITING_FOR_LOAD)) {
            // Reset first, then sculpt the preview again so that it shows the reset region.
            // Clearing mResetRegion makes this happen once per request.
            gCarCustomizeManager.ResetAutosculptRegion(mResetRegion, PLAYER_1);
            gCarCustomizeManager.FastSculptPreviewCurrentPart();
            mResetRegion = kNoRegion;
        }
    }
    ArrayScrollerMenu::NotificationMessage(msg, obj, param1, param2);
}
