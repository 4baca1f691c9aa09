/*
 * Builds a vinyl or decal choice from a database part or from a ride's layer, lets callers adjust
 * it, and writes it to a ride or a stored record. Adjustments stay in the object's own part,
 * transform, mirror and colour data until Preview hands the choice to the customise manager or
 * Install writes it out. Traits of the part are read through hashed attribute names, some of them
 * checked against fixed group lists. Region lookups go through gCarCustomizeManager.TuningCar, so
 * they find nothing without a customised car. Destruction also touches shared state: it clears the
 * record's fast-vinyl flag unless mLeavesFastVinyl is set.
 */
#include "Frontend/MenuScreens/Customize/SelectableParts/VinylSelectablePart.hpp"

#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"
#include "Nokra/bStringHash.hpp"
#include "VinylSystem/VinylData.hpp"
#include "World/CarInfo.hpp"
#include "World/CarPartDatabase.hpp"
#include "World/RideInfo.hpp"

#include <cstdio>

namespace {

// Vinyl groups (their GROUPLANGUAGEHASH) with fixed behaviour.
constexpr uint32_t kNotTransformable[] = {0x37BC5DC1u, 0x38F2BE1Eu};
constexpr uint32_t kNonDeformable[] = {0xB231A087u, 0xBDF0E6D0u, 0x5163684Du, 0x7DD18AB4u, 0x7DD91A41u};
// The lists overlap on purpose of lookup only; each is tested alone. Group 0x38F2BE1E is in this
// one and in kNotTransformable, so IsVinylEditable is false for it, while 0x37BC5DC1 is only
// barred from transforms and may still be coloured.
constexpr uint32_t kNotColourable[] = {0xB231A087u, 0x7DD18AB4u, 0x5163684Du, 0x38F2BE1Eu};

template <size_t N> bool In(const uint32_t (&list)[N], uint32_t hash) {
    for (uint32_t h : list)
        if (h == hash)
            return true;
    return false;
}

constexpr uint32_t kManufacturer = 0xEBB03E66u;

// The skin and layout naming the customised car's default skin regions.
bool DefaultLayout(uint32_t &skin, uint32_t &layout) {
    // The outputs are written only on success, so callers must test the result before using them.
    // A type name of "abc" gives the layout hash of "default_abc", hashed in upper case.
    const FECarRecord *car = gCarCustomizeManager.TuningCar;
    const char *name = car ? GetCarTypeName(static_cast<CarType>(car->GetType())) : nullptr;
    if (!name)
        return false;
    char text[128];
    std::snprintf(text, sizeof text, "default_%s", name);
    skin = CarPartDB.GetCarTypeNameHash(car->GetType());
    layout = bStringHashUpper(text);
    return true;
}

} // namespace

// The part is copied before anything else because IsFullBody, SetVinylQuad and the ISDECAL lookup
// all read mCurrentPart. A null part leaves just the layer number set. If no region can be fitted,
// the transform keeps its initial value.
VinylSelectablePart::VinylSelectablePart(int layer, const DBCarPart *part) : mCurrentEditingLayer(layer) {
    if (!part)
        return;
    mCurrentPart = *part;
    if (!IsFullBody())
        SetVinylQuad(0);
    mIsDecal = mCurrentPart.GetAppliedAttributeIParam(bStringHash("ISDECAL"), 0) != 0;
}

// Reads a layer back in the form the Install methods write it. The decal flag comes from the
// caller here, not from the part's ISDECAL attribute, because it also selects which set of ride
// layers is read.
VinylSelectablePart::VinylSelectablePart(int layer, RideInfo *ride, bool decal)
    : mCurrentEditingLayer(layer) {
    if (!ride || layer < 0)
        return;
    const DBCarPart *part = decal ? ride->GetDecalPart(layer) : ride->GetVinylPart(layer);
    if (!part)
        return;
    mCurrentPart = *part;
    mIsDecal = decal;
    mIsMirrored = decal ? ride->GetDecalMirror(layer) : ride->GetVinylMirror(layer);
    mTransform = decal ? ride->GetDecalTransform(layer) : ride->GetVinylTransform(layer);
    // A decal has a single colour, kept in area 0; the other areas keep their initial data.
    const int areas = decal ? 1 : MaxNumberOfVinylColourAreas;
    for (int a = 0; a < areas; ++a) {
        const DBCarPart *hue =
            decal ? ride->GetDecalColorHuePart(layer) : ride->GetVinylColorHuePart(layer, a);
        if (!hue)
            continue;
        const uint8_t s =
            decal ? ride->GetDecalColorSaturation(layer) : ride->GetVinylColorSaturation(layer, a);
        const uint8_t b =
            decal ? ride->GetDecalColorBrightness(layer) : ride->GetVinylColorBrightness(layer, a);
        FeCust::ColourPartData &c = mColorData[a];
        c.hue = *hue;
        // The ride holds saturation and brightness as bytes, while the front end uses its own
        // scale. Installing on a ride applies the reverse conversion, so both directions must stay
        // in step.
        FeCust::ColourPartData::ConvertFromRenderingToFE(s, b, c.s, c.b);
    }
}

// mLeavesFastVinyl is not carried over: a copy starts with false, and an owner that wants the
// record's flag left alone must set it on its own copy, as EditLayerCommand does. The base is
// default constructed, so the override name hash has to be copied by hand. A new field must be
// added here too, or previews and queued edits would lose it.
VinylSelectablePart::VinylSelectablePart(const VinylSelectablePart &other)
    : ISelectablePart(), mIsEditingLayer(other.mIsEditingLayer),
      mIsEmptyFromDeletion(other.mIsEmptyFromDeletion), mCurrentEditingLayer(other.mCurrentEditingLayer),
      mCurrentPart(other.mCurrentPart), mTransform(other.mTransform), mIsMirrored(other.mIsMirrored),
      mIsDecal(other.mIsDecal) {
    SetOverrideNameHash(other.GetOverrideNameHash());
    for (int a = 0; a < MaxNumberOfVinylColourAreas; ++a)
        mColorData[a] = other.mColorData[a];
}

VinylSelectablePart::~VinylSelectablePart() {
    // This runs for temporary copies as well, so even a short-lived one switches fast vinyl off
    // unless its flag is set.
    if (!mLeavesFastVinyl)
        SetFastVinyl(false);
}

void VinylSelectablePart::SetFastVinyl(bool fast) {
    if (FECustomizationRecord *record = gCarCustomizeManager.GetTuningCarRecord())
        record->SetFastVinyl(fast);
}

// An attribute the part lacks reads as 0, which callers treat as "none".
uint32_t VinylSelectablePart::Attribute(const char *name) const {
    return mCurrentPart.GetAppliedAttributeUParam(bStringHash(name), 0);
}

uint32_t VinylSelectablePart::GetLabelNameHash() const {
    return mCurrentPart.isValid ? Attribute("VINYLLANGUAGEHASH") : kNamelessPart;
}

uint32_t VinylSelectablePart::GetGroupNameHash() const {
    return Attribute("GROUPLANGUAGEHASH");
}

uint32_t VinylSelectablePart::GetColourHash(int area) const {
    if (area < 0 || area > MaxNumberOfVinylColourAreas)
        return 0;
    char name[32];
    std::snprintf(name, sizeof name, "COLOR%dLANGUAGEHASH", area);
    return Attribute(name);
}

int VinylSelectablePart::GetNumberOfColourAreas() const {
    int n = 0;
    // Counting stops at the first area whose hash is 0 or 0xFFFFFFFF. With names for areas 0, 1
    // and 3 but not 2, the result is 2, so a part's areas must be numbered without gaps.
    while (n < MaxNumberOfVinylColourAreas) {
        const uint32_t h = GetColourHash(n);
        if (h == 0 || h == 0xFFFFFFFFu)
            break;
        ++n;
    }
    return n;
}

bool VinylSelectablePart::IsTransformable() const {
    return !In(kNotTransformable, GetGroupNameHash());
}

bool VinylSelectablePart::IsNonDeformable() const {
    return In(kNonDeformable, GetGroupNameHash());
}

bool VinylSelectablePart::IsVinylColourable() const {
    return !In(kNotColourable, GetGroupNameHash()) && GetNumberOfColourAreas() > 0;
}

bool VinylSelectablePart::IsFullBody() const {
    return mCurrentPart.isValid && mCurrentPart.GetAppliedAttributeIParam(bStringHash("FULLBODY"), 0) > 0;
}

bool VinylSelectablePart::GetDefaultMirror() const {
    return mCurrentPart.GetAppliedAttributeIParam(bStringHash("MIRROR"), 0) > 0;
}

void VinylSelectablePart::SetColorData(int area, const FeCust::ColourPartData &data) {
    if (area >= 0 && area < MaxNumberOfVinylColourAreas)
        mColorData[area] = data;
}

void VinylSelectablePart::GetColorData(int area, FeCust::ColourPartData &out) const {
    if (area >= 0 && area < MaxNumberOfVinylColourAreas)
        out = mColorData[area];
}

void VinylSelectablePart::GetDefaultColour(int area, float &h, float &s, float &v) const {
    char name[16];
    std::snprintf(name, sizeof name, "COLOR%dID", area);
    const uint32_t packed =
        static_cast<uint32_t>(mCurrentPart.GetAppliedAttributeIParam(bStringHash(name), 0));
    // Zero means the area has no default, so a colour packed as 0 cannot be told from a missing
    // one. Red is in the lowest byte: 0x000080FF unpacks to red 255, green 128 and blue 0.
    if (packed == 0)
        return;
    FeColourChooser::RGB2HSV(static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8),
                             static_cast<uint8_t>(packed >> 16), h, s, v);
}

// Steps for a rigid group are filtered here, so callers may pass any type. The preview at the end
// runs even when the step was ignored.
void VinylSelectablePart::SetTransformData(VINYL_TRANSFORM_TYPE type, int steps) {
    const bool rigid = IsNonDeformable();
    switch (type) {
    case VINYL_TRANSLATEX:
        mTransform.StepTranslationX(steps);
        break;
    case VINYL_TRANSLATEY:
        mTransform.StepTranslationY(steps);
        break;
    case VINYL_ROTATE:
        mTransform.StepRotation(steps);
        break;
    case VINYL_SHEARX:
        if (!rigid)
            mTransform.StepShear(steps);
        break;
    case VINYL_SHEARY:
        // Shear along the second axis has no step of its own: it is made of a rotation and a shear
        // by the same number of steps. Both must be skipped together for a rigid group, or it
        // would turn without shearing.
        if (!rigid) {
            mTransform.StepRotation(steps);
            mTransform.StepShear(steps);
        }
        break;
    case VINYL_SCALEX:
    case VINYL_SCALEY:
        // For a rigid group either scale axis changes both at once, which keeps the proportions.
        if (rigid)
            mTransform.StepScaleProportional(steps);
        else if (type == VINYL_SCALEX)
            mTransform.StepScaleX(steps);
        else
            mTransform.StepScaleY(steps);
        break;
    default:
        break;
    }
    Preview(false);
}

bool VinylSelectablePart::SetVinylQuad(int region) {
    uint32_t skin = 0, layout = 0;
    // The order of the tests matters: DefaultLayout fills skin and layout, which GetNumRegions
    // needs in the last test.
    if (region < 0 || !DefaultLayout(skin, layout) ||
        region >= VinylSystem::TheSkinRegionDatabase.GetNumRegions(skin, layout))
        return false;
    unsigned int regionName = 0;
    VinylSystem::Quad quad{};
    if (!VinylSystem::TheSkinRegionDatabase.GetRegion(skin, layout, region, regionName, quad))
        return false;
    // The fit replaces the whole transform, so earlier position, rotation, shear and scale steps
    // are lost. It depends on the current part's aspect ratio. On the failing paths above, the old
    // transform stays.
    const float aspect = VinylSystem::gVinylManager.GetVinylAspectRatio(mCurrentPart.GetPartNameHash());
    mTransform = VinylSystem::VinylTransformPacked(quad.FitVinylToQuad(aspect));
    return true;
}

int VinylSelectablePart::GetTotalNumRegions() const {
    uint32_t skin = 0, layout = 0;
    return DefaultLayout(skin, layout) ? VinylSystem::TheSkinRegionDatabase.GetNumRegions(skin, layout) : 0;
}

uint32_t VinylSelectablePart::GetRegionNameHash(int region) const {
    uint32_t skin = 0, layout = 0;
    unsigned int name = 0;
    VinylSystem::Quad quad{};
    // Returns 0 for a negative region, without a customised car, or when the database has no such
    // region.
    if (region < 0 || !DefaultLayout(skin, layout) ||
        !VinylSystem::TheSkinRegionDatabase.GetRegion(skin, layout, region, name, quad))
        return 0;
    return name;
}

void VinylSelectablePart::Preview(bool reset) {
    // After a replacement the manager holds the copy, not this object, so a later change made here
    // shows only after another Preview. The new copy is not deleted here.
    if (gCarCustomizeManager.GetTopPart(PLAYER_1) != this)
        gCarCustomizeManager.ReplaceTopPart(CopyPart(), PLAYER_1);
    gCarCustomizeManager.ResetPreview(reset);
}

bool VinylSelectablePart::GetIsInstalled(FECustomizationRecord *record, BLUEPRINT_NUMBER blueprint) {
    if (!record)
        return false;
    // Just the part name is compared: the same vinyl on another layer, or with other colours or
    // another transform, still counts as installed.
    const uint32_t name = mCurrentPart.GetPartNameHash();
    const int n = record->GetNumVinylSlots(blueprint, mIsDecal);
    for (int i = 0; i < n; ++i) {
        DBCarPart installed{};
        if (record->GetInstalledVinyl(blueprint, i, installed, mIsDecal) &&
            installed.GetPartNameHash() == name)
            return true;
    }
    return false;
}

// A ride keeps only so many layers: a layer past them would never exist.
bool VinylSelectablePart::LayerInRange() const {
    // The vinyl limit is applied to decal layers too. With a limit of 20, for example, layers 0 to
    // 19 pass.
    return mCurrentEditingLayer >= 0 && mCurrentEditingLayer < RideInfo::GetMaxVinylLayers();
}

bool VinylSelectablePart::Install(FECustomizationRecord *record, BLUEPRINT_NUMBER blueprint) {
    // Nothing to write counts as success here, whereas installing on a ride returns false for a
    // null ride or an invalid part.
    if (!record || !mCurrentPart.isValid)
        return true;
    if (!LayerInRange())
        return false;
    const int layer = mCurrentEditingLayer;
    record->SetInstalledVinyl(blueprint, layer, &mCurrentPart, mIsDecal);
    record->SetVinylTransform(blueprint, layer, &mTransform, mIsDecal);
    record->SetVinylMirror(blueprint, layer, mIsMirrored, mIsDecal);
    // All four areas are written, for decals and for areas without a valid hue too, so the
    // record's slot is handed this choice's whole colour set.
    for (int a = 0; a < MaxNumberOfVinylColourAreas; ++a)
        record->SetVinylSlotColour(blueprint, layer, static_cast<FeCust::VINYL_AREAS>(a), mColorData[a],
                                   mIsDecal);
    return true;
}

bool VinylSelectablePart::Install(RideInfo *ride) {
    return mIsDecal ? InstallDecal(ride) : InstallVinyl(ride);
}

bool VinylSelectablePart::InstallVinyl(RideInfo *ride) {
    if (!ride || !mCurrentPart.isValid || !LayerInRange())
        return false;
    const int layer = mCurrentEditingLayer;
    // The layer must exist before its part and colours can be set. Layer 2 on a ride with none
    // takes three passes if each insertion adds one. An insertion that leaves the count unchanged
    // ends the attempt; without that test the loop would not end.
    while (ride->GetNumVinylLayers() <= layer) {
        const int before = ride->GetNumVinylLayers();
        ride->InsertVinylLayer(layer);
        if (ride->GetNumVinylLayers() == before)
            return false;
    }
    ride->SetVinylPart(layer, &mCurrentPart);
    ride->SetVinylTransform(layer, mTransform);
    ride->SetVinylMirror(layer, mIsMirrored);
    for (int a = 0; a < MaxNumberOfVinylColourAreas; ++a) {
        FeCust::ColourPartData &c = mColorData[a];
        // An area without a valid hue is skipped, so the ride keeps whatever colour it has there.
        if (!c.hue.isValid)
            continue;
        uint8_t s = 0, b = 0;
        FeCust::ColourPartData::ConvertFromFEToRendering(c.s, c.b, s, b);
        ride->SetVinylColorHuePart(layer, a, &c.hue);
        ride->SetVinylColorSaturation(layer, a, s);
        ride->SetVinylColorBrightness(layer, a, b);
    }
    return true;
}

bool VinylSelectablePart::InstallDecal(RideInfo *ride) {
    if (!ride || !mCurrentPart.isValid || !LayerInRange())
        return false;
    const int layer = mCurrentEditingLayer;
    // Grows the decal layers in the same way as InstallVinyl, with the same stop when an insertion
    // adds nothing.
    while (ride->GetNumDecalLayers() <= layer) {
        const int before = ride->GetNumDecalLayers();
        ride->InsertDecalLayer(layer);
        if (ride->GetNumDecalLayers() == before)
            return false;
    }
    ride->SetDecalPart(layer, &mCurrentPart);
    ride->SetDecalTransform(layer, mTransform);
    ride->SetDecalMirror(layer, mIsMirrored);
    // Only area 0 is used for a decal, matching what the ride constructor reads back.
    FeCust::ColourPartData &c = mColorData[0];
    if (c.hue.isValid) {
        uint8_t s = 0, b = 0;
        FeCust::ColourPartData::ConvertFromFEToRendering(c.s, c.b, s, b);
        ride->SetDecalColorHuePart(layer, &c.hue);
        ride->SetDecalColorSaturation(layer, s);
        ride->SetDecalColorBrightness(layer, b);
    }
    return true;
}

void VinylSelectablePart::GetPartsList(int layer, bTList<VinylSelectablePart> &list,
                                       uint32_t manufacturerHash, uint32_t carNameHash, bool decals,
                                       int group) {
    const FECarRecord *car = gCarCustomizeManager.TuningCar;
    const int carType = car ? car->GetType() : 0;
    static const uint32_t kGeneric = bStringHash("GENERIC");
    static const uint32_t kSpecificCar = bStringHash("SPECIFICCARNAME");
    static const uint32_t kIsDecal = bStringHash("ISDECAL");
    for (DBCarPart *p = CarPartDB.GetFirstCarPart("VinylGetPartsList", carType, CARSLOTID_VECTORVINYL, 0, -1);
         p; p = CarPartDB.GetNextCarPart("VinylGetPartsList", p, carType, CARSLOTID_VECTORVINYL, 0, -1)) {
        const uint32_t maker = p->GetAppliedAttributeUParam(kManufacturer, 0);
        // Kept are generic parts, parts marked 0xFFFFFFFF and those of the requested manufacturer.
        if (maker != kGeneric && maker != 0xFFFFFFFFu && maker != manufacturerHash)
            continue;
        const uint32_t only = p->GetAppliedAttributeUParam(kSpecificCar, 0);
        // Both 0 and 0xFFFFFFFF mean the part is not tied to one car.
        if (only != 0xFFFFFFFFu && only != 0 && only != carNameHash)
            continue;
        const int number = p->GetGroupNumber();
        // A group of -1 accepts every group number except 19 and 20, which are left out even when
        // asked for by number.
        if ((group != -1 && number != group) || number == 19 || number == 20)
            continue;
        if ((p->GetAppliedAttributeIParam(kIsDecal, 0) != 0) != decals)
            continue;
        if (!CheckOnlineParts(p))
            continue;
        // Each entry is a new object with its own copy of the part, already fitted to region 0
        // unless it is full body.
        list.AddTail(new VinylSelectablePart(layer, p));
    }
}
