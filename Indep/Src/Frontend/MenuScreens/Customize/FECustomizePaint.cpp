/*
 * Runs the paint screen by turning the chosen area and paint kind into a part previewed on the
 * garage car. The constructor builds the lists of kinds and areas, then RefreshSlot maps the
 * current area to its slots, loads the colour found there, previews it and takes a backup.
 * Changing area first reverts the colour, then moves the toggle and refreshes again. Two flags
 * link these steps: mPaintApplied selects how RevertColour undoes a colour, and
 * mAllWheelGroupCreated records that this screen pushed a group for all rims.
 */
#include "Frontend/MenuScreens/Customize/FECustomizePaint.hpp"

#include "FEng/FEHash.hpp"
#include "FEng/FEMessageIds.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"
#include "Frontend/MenuScreens/Customize/FeGarageMain.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/GroupSelectablePart.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/PaintSelectablePart.hpp"
#include "Generated/AttribSys/frontend.hpp"
#include "Lumivex/eStreamingPack.hpp"
#include "World/CarPaint.hpp"
#include "World/RideInfo.hpp"

#include <cstring>

// The table file is included three times, each time with a different row macro defined, so each
// array picks out its own rows. Row order must follow ePaintType, because the constructor indexes
// this list with those values.
const uint32_t FECustomizePaint::kPaintHashes[NUM_PAINT_TYPES] = {
#define PAINT_KIND_ROW(hash) hash,
#include "Frontend/MenuScreens/Customize/FECustomizePaintTables.inc"
#undef PAINT_KIND_ROW
};

const uint32_t FECustomizePaint::kFilterHashes[NUM_PAINT_FILTERS] = {
#define PAINT_AREA_ROW(hash) hash,
#include "Frontend/MenuScreens/Customize/FECustomizePaintTables.inc"
#undef PAINT_AREA_ROW
};

// Searched by hash rather than by index. The last row is a filler with hash 0, which RefreshSlot
// skips.
const PaintSlotRow FECustomizePaint::mSlotIds[NUM_PAINT_FILTERS] = {
#define PAINT_SLOT_ROW(hash, paint, part) {hash, paint, part},
#include "Frontend/MenuScreens/Customize/FECustomizePaintTables.inc"
#undef PAINT_SLOT_ROW
    {0, static_cast<CAR_SLOT_ID>(0), static_cast<CAR_SLOT_ID>(0)},
};

// These checks pin the numeric slot ids, so renumbering the slot enum stops the build instead of
// quietly painting another part.
static_assert(CARSLOTID_BODY_PAINT_GROUP == 114 && CARSLOTID_BODY_PAINT_SWATCH == 115);
static_assert(CARSLOTID_WHEEL_PAINT_GROUP == 154 && CARSLOTID_WHEEL_PAINT_SWATCH == 155);
static_assert(CARSLOTID_WHEEL_SPOKE_REAR_PAINT_SWATCH == 161 &&
              CARSLOTID_WHEEL_SPOKE_REAR_PAINT_GROUP == 160);
static_assert(CARSLOTID_WINDOW_TINT_GROUP == 163 && CARSLOTID_WINDOW_TINT == 162);
static_assert(CARSLOTID_SIDE_MIRROR_PAINT_SWATCH == 140 && CARSLOTID_SIDE_MIRROR_PAINT_GROUP == 139);

namespace {

void QueuePackageMessage(const char *package, unsigned message) {
    if (cFEng::mInstance && package)
        cFEng::mInstance->QueuePackageMessage(message, package, nullptr);
}

} // namespace

// Only partSlot selects the layout: body, wheels, or window tint for any other value.
FECustomizePaint::FECustomizePaint(ScreenConstructorData *data, int paintSlot, int partSlot)
    : FeColourChooser(data, static_cast<CAR_SLOT_ID>(paintSlot), static_cast<CAR_SLOT_ID>(partSlot), 0),
      mFilter(kGroupTitle, data ? data->PackageFilename : nullptr, kFilterData) {
    sInstance = this;
    // Must come before the branches below, which copy their entries from the two member arrays
    // this fills.
    SetupLanguageHashes();
    const char *package = GetPackageName();
    FE::Object::SetScript(package, 0x32105229u, FEHash("SHOW"), true);
    FE::Object::SetScript(package, 0x8ACFA9D9u, FEHash("HIDE"), true);
    QueuePackageMessage(package, FEHash("ISNOTWII"));

    // Both arrays are sized for the full enums, so no branch can overflow them. A body with a
    // carbon hood, no spoiler and no other carbon parts gets 7 kinds and 4 areas: body, both
    // bumpers and skirts.
    uint32_t kinds[NUM_PAINT_TYPES] = {};
    uint32_t areas[NUM_PAINT_FILTERS] = {};
    int numKinds = 0, numAreas = 0;
    if (partSlot == CARSLOTID_BODY_PAINT_GROUP) {
        SetTitle(0x1999EB46u);
        for (int k = BODY_PAINT_GLOSS; k <= BODY_PAINT_CANDY; ++k)
            kinds[numKinds++] = mPaintHashes[k];
        areas[numAreas++] = mFilterHashes[BODY_FILTER_BODY];
        if (!gCarCustomizeManager.IsPreviewPartCarbon(CARSLOTID_HOOD))
            areas[numAreas++] = mFilterHashes[BODY_FILTER_HOOD];
        if (IsInstalled(CARSLOTID_SPOILER) && !gCarCustomizeManager.IsPreviewPartPaintable(CARSLOTID_SPOILER))
            areas[numAreas++] = mFilterHashes[BODY_FILTER_SPOILER];
        if (!gCarCustomizeManager.IsPreviewPartCarbon(CARSLOTID_BUMPER_FRONT))
            areas[numAreas++] = mFilterHashes[BODY_FILTER_FRONT_BUMPER];
        if (!gCarCustomizeManager.IsPreviewPartCarbon(CARSLOTID_BUMPER_REAR))
            areas[numAreas++] = mFilterHashes[BODY_FILTER_REAR_BUMPER];
        // The left skirt alone decides whether the area for both skirts is offered.
        if (!gCarCustomizeManager.IsPreviewPartCarbon(CARSLOTID_SKIRT_LEFT))
            areas[numAreas++] = mFilterHashes[BODY_FILTER_SIDE_SKIRTS];
    } else if (partSlot == CARSLOTID_WHEEL_PAINT_GROUP) {
        SetTitle(0x183FBFE0u);
        for (int k : {BODY_PAINT_METALLIC, BODY_PAINT_CHROME, BODY_PAINT_MATTE})
            kinds[numKinds++] = mPaintHashes[k];
        for (int a : {WHEEL_FILTER_FRONT, WHEEL_FILTER_REAR, WHEEL_FILTER_ALL})
            areas[numAreas++] = mFilterHashes[a];
    } else {
        SetTitle(0x19A3B1D7u);
        FE::String::SetLanguageHash(package, 0xF6630882u, 0xAC258B54u);
        FE::Object::SetScript(package, 0x32105229u, FEHash("HIDE"), true);
        QueuePackageMessage(package, 0x1E7447B3u);
        for (int k = TINT_PAINT_LIGHT; k <= TINT_PAINT_PEARL; ++k)
            kinds[numKinds++] = mPaintHashes[k];
        // A single area keeps the toggle below two options, so NotificationMessage does not switch
        // areas for window tint.
        areas[numAreas++] = mFilterHashes[WINDOW_TINT_FILTER];
    }
    SetGroupHashes(kinds, numKinds);
    mFilter.SetHashArray(areas, numAreas);
    // Needs the area list set above, since it starts from the toggle's current hash. Being called
    // from a constructor, it runs this class's version even if a derived class overrides it.
    RefreshSlot();
}

FECustomizePaint::~FECustomizePaint() {
    // The backup is a copy owned by this screen. It may still be null, which delete accepts.
    delete mpBackupPart;
    if (sInstance == this)
        sInstance = nullptr;
}

void FECustomizePaint::SetupLanguageHashes() {
    for (int i = 0; i < NUM_PAINT_TYPES; ++i)
        mPaintHashes[i] = kPaintHashes[i];
    for (int i = 0; i < NUM_PAINT_FILTERS; ++i)
        mFilterHashes[i] = kFilterHashes[i];
}

// Returns the position as an ePaintFilter value, or -1 for an unknown hash. UpdatePreviewColour
// treats -1 as an area without a group.
int FECustomizePaint::FilterOf(uint32_t hash) const {
    for (int i = 0; i < NUM_PAINT_FILTERS; ++i)
        if (mFilterHashes[i] == hash)
            return i;
    return -1;
}

FeCust::ColourPartData FECustomizePaint::GetSelectedColour() {
    FeCust::ColourPartData colour = FeColourChooser::GetSelectedColour();
    PaintSelectablePart::GetGroupPart(colour.group, GetGroupHash(), mGroupSlot);
    return colour;
}

// The order matters: the area and kind are set first so that RefreshSlot finds the right slots,
// and the given colour is loaded last so that it replaces the one RefreshSlot loaded.
void FECustomizePaint::Setup(uint32_t filterHash, uint32_t groupHash, FeCust::ColourPartData *data) {
    mFilter.SetToHash(filterHash);
    mGroup.SetToHash(groupHash);
    RefreshSlot();
    FeColourChooser::Setup(data, -1.0f, -1.0f, -1.0f);
}

void FECustomizePaint::RefreshSlot() {
    const uint32_t area = GetFilterHash();
    for (const PaintSlotRow &row : mSlotIds) {
        // The test for 0 stops an empty toggle from matching the filler row and selecting slot 0.
        // When nothing matches, the previous slots stay in use.
        if (row.areaHash != 0 && row.areaHash == area) {
            mSlot = row.paintSlot;
            mGroupSlot = row.partSlot;
            break;
        }
    }
    // The same hue parts serve every area, so they are pointed at the new slot before anything is
    // previewed.
    for (int i = 0; i < mNumHues; ++i)
        mHues[i]->SetSlotId(mSlot);
    FeCust::ColourPartData data{};
    if (gCarCustomizeManager.GetPreviewPaint(mSlot, mGroupSlot, &data, PLAYER_1) && data.hue.isValid) {
        FeColourChooser::Setup(&data, -1.0f, -1.0f, -1.0f);
    } else {
        // With no valid preview paint, the chooser first gets a default, then the ride's own paint
        // record if that has a base hue.
        FeColourChooser::Setup(0);
        RideInfo *ride = GetCurrentRideInfo();
        CarPaintPart *paint = nullptr;
        if (ride)
            ride->GetCustomPaintInfo(0, &paint);
        if (paint && paint->paintRecord.baseHue)
            FeColourChooser::Setup(paint->paintRecord.baseHue, paint->paintRecord.saturation,
                                   paint->paintRecord.variance);
    }
    SetupCamera();
    UpdatePreviewColour();
    // Comes after the preview because it copies the manager's top part, which the preview may have
    // just changed.
    BackupColour();
}

void FECustomizePaint::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) {
    if ((msg == PAD_BUTTON0 || msg == PAD_BUTTON1) && mFilter.GetNumOptions() >= 2) {
        // Reverting must precede the toggle's move, because the removal looks up the group from
        // the area that is still current.
        RevertColour();
        mFilter.Act(GetPackageName(), msg);
        // Set before RefreshSlot, whose preview may clear it again.
        mPaintApplied = true;
        RefreshSlot();
    }
    FeColourChooser::NotificationMessage(msg, obj, param1, param2);
}

void FECustomizePaint::BackupColour() {
    // With no top part, the earlier backup is kept.
    ISelectablePart *top = gCarCustomizeManager.GetTopPart(PLAYER_1);
    if (!top)
        return;
    delete mpBackupPart;
    mpBackupPart = top->CopyPart();
}

// Undoes the colour in one of two ways. While mPaintApplied is false, the previewed part is
// removed again. Otherwise the top part is replaced with a copy of the backup.
void FECustomizePaint::RevertColour() {
    if (!mPaintApplied) {
        UpdatePreviewColour(false, true);
        return;
    }
    // Hands over a copy so that mpBackupPart stays with this screen for later reverts and for the
    // destructor. Without a backup, null is passed.
    gCarCustomizeManager.ReplaceTopPart(mpBackupPart ? mpBackupPart->CopyPart() : nullptr, PLAYER_1);
    gCarCustomizeManager.ResetPreview(false);
}

void FECustomizePaint::HideApplyPaintButton(bool hide) {
    if (hide)
        FE::Object::SetInvisible(GetPackageName(), kApplyButton);
    else
        FE::Object::SetVisible(GetPackageName(), kApplyButton);
}

RideInfo *FECustomizePaint::GetCurrentRideInfo() {
    FeGarageMain *garage = FeGarageMain::spInstance;
    if (!garage)
        return nullptr;
    // While a car is waiting to load, its ride is preferred; if there is none yet, the garage's
    // present ride is used.
    if (garage->mCarState == GARAGE_CAR_WAITING_FOR_LOAD)
        if (RideInfo *loading = garage->GetLoadingRideInfo())
            return loading;
    return garage->GetRideInfo();
}

// A part counts as installed only if it has a non-zero model hash and the solid pack loader has an
// entry for that model.
bool FECustomizePaint::IsInstalled(CAR_SLOT_ID slot) {
    RideInfo *ride = GetCurrentRideInfo();
    DBCarPart *part = ride ? ride->GetPart(slot) : nullptr;
    if (!part)
        return false;
    const uint32_t model = part->GetModelNameHash(0, 0, 0);
    return model != 0 && StreamingSolidPackLoader.GetStreamingEntry(model) != nullptr;
}

void FECustomizePaint::SetupCamera() {
    // Cleared first, so an area without a matching camera entry ends with key 0 instead of the
    // previous area's camera.
    mCameraKey = 0;
    const Attrib::Gen::frontend settings(Attrib::StringToKey("customization"));
    if (!settings.GetConstCollection())
        return;
    // The all-rims area is found by its own entry name, while the other areas compare slot ids.
    const bool allRims = GetFilterHash() == kAllRims;
    const unsigned int n = settings.Num_paint_camera();
    for (unsigned int i = 0; i < n; ++i) {
        const FEPartCamera &entry = settings.paint_camera(i);
        const char *name = entry.SlotName.get();
        if (!name)
            continue;
        const bool match = allRims ? std::strcmp(name, "WHEEL_SPOKE_ALL_PAINT_SWATCH") == 0
                                   : GetCarSlotIDFromName(name) == static_cast<int>(mSlot);
        // The loop carries on after a match, so the last matching entry wins.
        if (match)
            mCameraKey = entry.Camera.GetCollectionKey();
    }
}

// Writes the chosen steps into the hue part itself and returns that same part, so callers must not
// delete it. Null means there is no part at the bar's position.
PaintSelectablePart *FECustomizePaint::GetSelectedPart() {
    PaintSelectablePart *part = GetHuePart(GetHuePosition());
    if (!part)
        return nullptr;
    const FeCust::ColourPartData colour = GetSelectedColour();
    part->SetSaturation(colour.s);
    part->SetBrightness(colour.b);
    // With no paint kind chosen, the part keeps the group it already had.
    if (GetGroupHash() != 0)
        part->SetGroup(mGroupSlot, colour.group);
    return part;
}

void FECustomizePaint::UpdatePreviewColour(bool delayed, bool remove) {
    PaintSelectablePart *part = GetSelectedPart();
    if (!part)
        return;
    const int area = FilterOf(GetFilterHash());
    // Body colour also covers the side mirrors. Other areas reset the second slots, because the
    // hue parts are reused and would otherwise carry the mirrors along.
    if (area == BODY_FILTER_BODY)
        part->SetSecondPaintSlots(CARSLOTID_SIDE_MIRROR_PAINT_SWATCH, CARSLOTID_SIDE_MIRROR_PAINT_GROUP);
    else
        part->SetSecondPaintSlots(CARSLOTID_NUM, CARSLOTID_NUM);
    uint32_t groupHash = 0;
    // The ranges rely on enum order: hood (1) falls in the body group, rear rims (8) in the wheel
    // group, and window tint (10) in neither, leaving 0.
    if (area >= BODY_FILTER_BODY && area <= BODY_FILTER_SIDE_SKIRTS)
        groupHash = kPaintGroup;
    else if (area >= WHEEL_FILTER_FRONT && area <= WHEEL_FILTER_ALL)
        groupHash = kWheelPaintGroup;
    // Ungrouped areas are previewed directly. This path does not touch mPaintApplied, so a tint is
    // taken back through the backup.
    if (groupHash == 0) {
        part->Preview(delayed);
        return;
    }
    // The cast gives null both when there is no such group and when the part found is of another
    // type.
    auto *group = dynamic_cast<GroupSelectablePart *>(gCarCustomizeManager.GetGroupSelectablePart(groupHash));
    if (!group) {
        GroupSelectablePart temporary(groupHash);
        temporary.AddPart(part);
        // Marks the colour as not yet applied, so RevertColour takes the removal path.
        mPaintApplied = false;
        temporary.Preview(delayed);
        return;
    }
    if (remove) {
        // If this screen pushed the all-rims group, the whole group comes off the stack and the
        // flag is cleared. Otherwise only the group's latest part is popped and deleted.
        if (mAllWheelGroupCreated) {
            gCarCustomizeManager.PopPart(PLAYER_1);
            mAllWheelGroupCreated = false;
        } else {
            delete group->PopPart();
        }
        return;
    }
    if (area != WHEEL_FILTER_ALL) {
        // A false result from AddPart marks the colour as unapplied; a true result leaves the flag
        // as it was.
        if (!group->AddPart(part))
            mPaintApplied = false;
        group->Preview(delayed);
        return;
    }
    // All rims need two parts, the selected one and its rear counterpart. The rear part belongs to
    // this method and is deleted at the end, after either branch has used it.
    PaintSelectablePart *rear = part->GetEquivalentPart(CARSLOTID_WHEEL_SPOKE_REAR_PAINT_SWATCH,
                                                        CARSLOTID_WHEEL_SPOKE_REAR_PAINT_GROUP);
    // The first all-rims colour pushes a new group; later ones are added to that group, so a
    // single pop can remove them together.
    if (mAllWheelGroupCreated) {
        group->AddPart(rear);
        group->AddPart(part);
        group->Preview(delayed);
    } else {
        mAllWheelGroupCreated = true;
        GroupSelectablePart temporary(groupHash);
        temporary.AddPart(rear);
        temporary.AddPart(part);
        mPaintApplied = false;
        // The temporary group ends with this block, so the stack receives a copy that outlives it.
        gCarCustomizeManager.PushPart(temporary.CopyPart(), PLAYER_1);
        gCarCustomizeManager.ResetPreview(delayed);
    }
    delete rear;
}
