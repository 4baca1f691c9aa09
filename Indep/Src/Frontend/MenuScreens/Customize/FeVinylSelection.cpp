/*
 * Sorts the parts offered for a layer into lists by group and lets the pad step through groups,
 * vinyls and skin regions. Setup fills the lists and finds the part already on the layer; the pad
 * handler then changes the indices. Both end by colouring a plain decal and calling RefreshScreen,
 * which previews the part under the cursor, so the colour has to be set before the refresh.
 * mSelectedGroup counts only groups that hold something, and mMapping turns it into an index of
 * sorted_list.
 */
#include "Frontend/MenuScreens/Customize/FeVinylSelection.hpp"

#include "Database/VehicleDB.hpp"
#include "FEng/FEHash.hpp"
#include "FEng/FEMessageIds.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"
#include "Generated/AttribSys/frontend.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/CarPartDatabase.hpp"
#include "World/CarSkinManager.hpp"

// One label name with the suffixes 1 to 10.
const uint32_t FeVinylSelection::mRegionHashes[kNumRegionHashes] = {
    0x6EB60ABDu, 0x6EB60ABEu, 0x6EB60ABFu, 0x6EB60AC0u, 0x6EB60AC1u,
    0x6EB60AC2u, 0x6EB60AC3u, 0x6EB60AC4u, 0x6EB60AC5u, 0x4577628Du,
};

namespace {

void QueuePackageMessage(const char *package, unsigned message) {
    if (cFEng::mInstance && package)
        cFEng::mInstance->QueuePackageMessage(message, package, nullptr);
}

} // namespace

int FeVinylSelection::RegionLabelIndex(int region, int numRegions) {
    if (numRegions <= 0)
        return 0;
    // The remainder of a negative number is negative in C++, hence the added count and second
    // modulo. With 8 regions, region 5 gives 0 and region 2 gives (-3 + 8) % 8 = 5. With 12,
    // region 4 gives 11, which is cut to 9.
    int index = ((region - 5) % numRegions + numRegions) % numRegions;
    // A car with more regions than labels shows the last label for the rest.
    return index < kNumRegionHashes ? index : kNumRegionHashes - 1;
}

int FeVinylSelection::StartRegion(int numRegions) {
    if (numRegions <= 0)
        return 0;
    // A car with 6 regions starts on 5, one with 3 on its last, 2.
    return numRegions > 5 ? 5 : numRegions - 1;
}

FeVinylSelection::FeVinylSelection(ScreenConstructorData *data) : MenuScreen(data) {
    sInstance = this;
    const char *package = GetPackageName();
    if (!gCarCustomizeManager.IsCareerMode())
        FE::Object::SetInvisible(package, 0xC35E41CFu);
    // Without a tuning car mColourPart keeps its initial value, and the black and white colouring
    // checks isValid before using it.
    if (const FECarRecord *car = gCarCustomizeManager.TuningCar)
        CarPartDB.GetCarPart(mColourPart, "FeVinylSelection-CarPart", car->GetType(), CARSLOTID_VINYL_PAINT,
                             -1, static_cast<uint32_t>(0));
    DBCarPart none{};
    // The region count is asked of a vinyl object, so a temporary one on an empty part stands in
    // before any list exists. StartRegion needs the count, so this comes first.
    VinylSelectablePart probe(0, &none);
    mNumRegions = probe.GetTotalNumRegions();
    mCurrentRegion = StartRegion(mNumRegions);
    QueuePackageMessage(package, bStringHash("PLATFORM_NOTWII"));
}

FeVinylSelection::~FeVinylSelection() {
    // The lists own their parts, which Setup moved into them.
    for (bTList<VinylSelectablePart> &list : sorted_list)
        list.DeleteAllElements();
    if (sInstance == this)
        sInstance = nullptr;
}

int FeVinylSelection::GetGroupSize() const {
    // Before Setup there are no groups, so this range test also keeps mMapping from being read too
    // early.
    if (mSelectedGroup < 0 || mSelectedGroup >= mRealNumberOfGroups)
        return 0;
    return sorted_list[mMapping[mSelectedGroup]].CountElements();
}

// Walks the list, since it has no access by index. The part still belongs to the list, so the
// pointer is stale after the next Setup.
VinylSelectablePart *FeVinylSelection::GetCurrentVinyl() {
    if (mSelectedGroup < 0 || mSelectedGroup >= mRealNumberOfGroups)
        return nullptr;
    bTList<VinylSelectablePart> &list = sorted_list[mMapping[mSelectedGroup]];
    int i = 0;
    for (VinylSelectablePart *p : list)
        if (i++ == mSelectedVinyl)
            return p;
    return nullptr;
}

void FeVinylSelection::Setup(int layer, bool decal) {
    mDecal = decal;
    // A negative layer changes only mDecal and leaves the lists and the screen as they were.
    if (layer < 0)
        return;
    const char *package = GetPackageName();
    FE::String::SetLanguageHash(package, bStringHash("TITLE_DATA"), decal ? 0x0652B7FCu : 0xB6923882u);
    ISelectablePart *top = gCarCustomizeManager.GetTopPart(PLAYER_1);
    const uint32_t current = top ? top->GetHALIDHash() : 0;
    const FECarRecord *car = gCarCustomizeManager.TuningCar;
    const char *maker = car ? car->GetManufacturerName() : nullptr;
    const char *name = car ? car->GetDebugName() : nullptr;
    bTList<VinylSelectablePart> offered;
    VinylSelectablePart::GetPartsList(layer, offered, maker ? FEHashUpper(maker) : 0,
                                      name ? FEHashUpper(name) : 0, decal, -1);
    int chosenGroup = -1;
    for (bTList<VinylSelectablePart> &list : sorted_list)
        list.DeleteAllElements();
    // Each part leaves the offered list before it is filed or deleted, so it has one owner at a
    // time.
    while (VinylSelectablePart *part = offered.RemoveHead()) {
        const int group = part->GetGroupNumber();
        if (group < 0 || group >= kNumGroups) {
            // No list holds it.
            delete part;
            continue;
        }
        if (current != 0 && part->GetHALIDHash() == current) {
            chosenGroup = group;
            // The part is appended below, so the count before that is its index: with 4 parts
            // already in the group it becomes number 4, counted from 0.
            mSelectedVinyl = sorted_list[group].CountElements();
            if (decal && !part->IsVinylColourable() && top) {
                FeCust::ColourPartData area0{};
                if (auto *edited = dynamic_cast<VinylSelectablePart *>(top)) {
                    edited->GetColorData(0, area0);
                    // These are the values SetBlackWhiteIfDecal writes for white. The two places
                    // must change together, or a white decal would reopen as black.
                    if (area0.s == 13 && area0.b == 0)
                        mDisplayBlackPrompt = false;
                }
            }
        }
        sorted_list[group].AddTail(part);
    }
    // Packs the groups that are not empty. If only 3 and 17 hold parts, mMapping starts 3, 17, and
    // a chosen part in group 17 makes mSelectedGroup 1.
    mRealNumberOfGroups = 0;
    mSelectedGroup = 0;
    for (int g = 0; g < kNumGroups; ++g) {
        if (sorted_list[g].IsEmpty())
            continue;
        if (g == chosenGroup)
            mSelectedGroup = mRealNumberOfGroups;
        mMapping[mRealNumberOfGroups++] = static_cast<uint8_t>(g);
    }
    // Nothing offered matches the part on the layer, so the cursor goes to the first vinyl of the
    // first group.
    if (chosenGroup < 0)
        mSelectedVinyl = 0;
    SetVinylRegionCamera();
    SetBlackWhiteIfDecal(mDisplayBlackPrompt);
    RefreshScreen();
}

void FeVinylSelection::ChangeRegion(bool forward) {
    VinylSelectablePart *vinyl = GetCurrentVinyl();
    // A full body vinyl is not placed by region, so the press is ignored without a sound.
    if (vinyl && vinyl->IsFullBody())
        return;
    if (mNumRegions <= 0)
        return;
    FESound::PlayId(forward ? 9 : 10);
    // Adding the count keeps a step back from region 0 positive: with 8 regions it gives 7.
    mCurrentRegion = (mCurrentRegion + (forward ? 1 : -1) + mNumRegions) % mNumRegions;
    SetVinylRegionCamera();
}

void FeVinylSelection::SetVinylRegionCamera() {
    VinylSelectablePart *vinyl = GetCurrentVinyl();
    const Attrib::Gen::frontend settings(Attrib::StringToKey("customization"));
    // An empty selection is framed like a full body vinyl, which also spares the region lookup a
    // null part.
    const bool fullBody = !vinyl || vinyl->IsFullBody();
    mCurrentRegionCam = 0;
    if (fullBody) {
        mCurrentRegionCam = settings.vinylFullBodyCamera().GetCollectionKey();
    } else {
        const uint32_t region = vinyl->GetRegionNameHash(mCurrentRegion);
        const unsigned int n = settings.Num_vinylRegionData();
        // The search runs to the end, so the last entry for the region wins; with no entry the
        // camera key stays 0.
        for (unsigned int i = 0; i < n; ++i) {
            const FEVinylRegionData &entry = settings.vinylRegionData(i);
            if (entry.regionHash == region)
                mCurrentRegionCam = entry.camera.GetCollectionKey();
        }
    }
    QueuePackageMessage(GetPackageName(), FEHash(fullBody ? "FULL_BODY" : "NOT_FULL_BODY"));
}

void FeVinylSelection::RefreshScreen() {
    const int size = GetGroupSize();
    VinylSelectablePart *vinyl = GetCurrentVinyl();
    if (size <= 0 || !vinyl)
        return;
    const char *package = GetPackageName();
    const char *format = Localize::GetLocalizedString(0x483F6065u);
    FE::String::Printf(package, 0x84DFD1CAu, format ? format : "{0:d}/{1:d}", mSelectedVinyl + 1, size);
    FE::String::SetLanguageHash(package, 0x3460C78Fu, vinyl->GetGroupNameHash());
    // Mirror and region are set on the part before the preview so that the preview shows them. The
    // mirror returns to the part's default on each refresh.
    vinyl->SetMirror(vinyl->GetDefaultMirror());
    if (!vinyl->IsFullBody())
        vinyl->SetVinylQuad(mCurrentRegion);
    vinyl->PreviewCurrentPart(true);
    FE::String::SetLanguageHash(package, 0x9149E0D2u,
                                mRegionHashes[RegionLabelIndex(mCurrentRegion, mNumRegions)]);
    SetColourPromptText();
}

void FeVinylSelection::SetColourPromptText() {
    VinylSelectablePart *vinyl = GetCurrentVinyl();
    const char *package = GetPackageName();
    // The text follows the same flag that picks the colour, so it names the colour shown.
    if (mDecal && vinyl && !vinyl->IsVinylColourable()) {
        FE::String::SetLanguageHash(package, 0x25E4706Bu,
                                    FEHash(mDisplayBlackPrompt ? "COMMON_BLACK" : "COMMON_WHITE"));
        QueuePackageMessage(package, FEHash("DECAL_HELP"));
    } else {
        QueuePackageMessage(package, FEHash("NORMAL_HELP"));
    }
}

void FeVinylSelection::SetBlackWhiteIfDecal(bool black) {
    VinylSelectablePart *vinyl = GetCurrentVinyl();
    // A part with its own colours is left alone, and without a valid colour part there is no hue
    // to write.
    if (!mDecal || !vinyl || vinyl->IsVinylColourable() || !mColourPart.isValid)
        return;
    FeCust::ColourPartData colour{};
    colour.s = 13;
    colour.b = black ? 8 : 0;
    colour.hue = mColourPart;
    // Every area is written, not only those the part uses, so no count is needed.
    for (int area = 0; area < VinylSelectablePart::MaxNumberOfVinylColourAreas; ++area)
        vinyl->SetColorData(area, colour);
}

void FeVinylSelection::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) {
    MenuScreen::NotificationMessage(msg, obj, param1, param2);
    const int size = GetGroupSize();
    switch (msg) {
    case PAD_LEFT:
    case PAD_RIGHT:
        // One vinyl or none leaves nothing to step to; returning here also keeps the modulo below
        // from dividing by zero.
        if (size < 2) {
            FESound::PlayId(msg == PAD_LEFT ? 22 : 23);
            return;
        }
        gCarSkinManager.TaskReset();
        FESound::PlayId(msg == PAD_LEFT ? 7 : 8);
        // With 5 vinyls, left from 0 gives (0 - 1 + 5) % 5 = 4.
        mSelectedVinyl = (mSelectedVinyl + (msg == PAD_LEFT ? -1 : 1) + size) % size;
        break;
    case PAD_LTRIGGER:
    case PAD_RTRIGGER:
        if (mRealNumberOfGroups < 1)
            return;
        gCarSkinManager.TaskReset();
        FESound::PlayId(msg == PAD_LTRIGGER ? 13 : 14);
        mSelectedGroup =
            (mSelectedGroup + (msg == PAD_LTRIGGER ? -1 : 1) + mRealNumberOfGroups) % mRealNumberOfGroups;
        // The old index may lie past the end of the new group, so it starts at its first vinyl.
        // The camera is chosen after this because it depends on the current vinyl.
        mSelectedVinyl = 0;
        SetVinylRegionCamera();
        break;
    case PAD_BUTTON0:
    case PAD_BUTTON1:
        ChangeRegion(msg == PAD_BUTTON1);
        RefreshScreen();
        return;
    case PAD_BUTTON5: {
        VinylSelectablePart *vinyl = GetCurrentVinyl();
        // The same conditions as in SetBlackWhiteIfDecal, so the flag flips only when the colour
        // can follow it.
        if (mDecal && vinyl && !vinyl->IsVinylColourable() && mColourPart.isValid)
            mDisplayBlackPrompt = !mDisplayBlackPrompt;
        break;
    }
    default:
        // Other messages stop here, so they do not run the preview again.
        return;
    }
    SetBlackWhiteIfDecal(mDisplayBlackPrompt);
    RefreshScreen();
}
