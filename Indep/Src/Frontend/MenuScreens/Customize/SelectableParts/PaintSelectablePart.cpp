/*
 * Handles a paint choice, which is a swatch part plus a group part, each with its own slot, and a
 * saturation and brightness step. Installing writes all of these for the main slot and, when a
 * second slot is set, repeats them there with the counterparts that GetEquivalentPart finds by
 * name. A table ties each swatch slot to a paint index, and a slot outside it cannot be installed.
 * The remaining functions list the swatches of a slot and find a group by its name hash.
 */
#include "Frontend/MenuScreens/Customize/SelectableParts/PaintSelectablePart.hpp"

#include "AttribSys/AttribSys.hpp"
#include "Database/VehicleDB.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"
#include "Generated/AttribSys/car.hpp"
#include "Generated/AttribSys/car_part.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/CarPartDatabase.hpp"
#include "World/RideInfo.hpp"

#include <cstring>

namespace {

struct SwatchPaintSlot {
    CAR_SLOT_ID swatch;
    int paint;
};
// The paint index is what SetPaintSV and SetUpCustomPaint receive, so the numbers must agree with
// what those two expect.
constexpr SwatchPaintSlot kPaintSlots[] = {
    {CARSLOTID_BODY_PAINT_SWATCH, 0},
    {CARSLOTID_WHEEL_SPOKE_FRONT_PAINT_SWATCH, 1},
    {CARSLOTID_WHEEL_SPOKE_REAR_PAINT_SWATCH, 2},
    {CARSLOTID_ROLLCAGE_PAINT_SWATCH, 3},
    {CARSLOTID_BUMPER_FRONT_PAINT_SWATCH, 4},
    {CARSLOTID_BUMPER_REAR_PAINT_SWATCH, 5},
    {CARSLOTID_SKIRT_PAINT_SWATCH, 6},
    {CARSLOTID_HOOD_PAINT_SWATCH, 7},
    {CARSLOTID_SIDE_MIRROR_PAINT_SWATCH, 8},
    {CARSLOTID_SPOILER_PAINT_SWATCH, 9},
    {CARSLOTID_WINDOW_TINT_SWATCH, 10},
};

int CarTypeOfCustomisedCar() {
    const FECarRecord *car = gCarCustomizeManager.TuningCar;
    return car ? car->GetType() : 0;
}

} // namespace

// Step 0 gives 1.0 and step 13 about 0; a higher step would go negative.
float PaintSelectablePart::SaturationFactor(uint8_t s) {
    return 1.0f - static_cast<float>(s) * 0.07692308f;
}

// Step 0 gives 1.0, step 4 gives 0.5 and step 8 gives 0; a higher step would go negative.
float PaintSelectablePart::BrightnessFactor(uint8_t b) {
    return 1.0f - static_cast<float>(b) * 0.125f;
}

PaintSelectablePart::PaintSelectablePart(PaintSelectablePart *other)
    : StandardSelectablePart(other), mSaturation(other->mSaturation), mBrightness(other->mBrightness),
      mGroup(other->mGroup), mGroupSlot(other->mGroupSlot), mSecondGroupSlot(other->mSecondGroupSlot) {}

int PaintSelectablePart::MapCarSlotToPaintSlot(CAR_SLOT_ID slot) {
    for (const SwatchPaintSlot &row : kPaintSlots)
        if (row.swatch == slot)
            return row.paint;
    return -1;
}

// Saturation and brightness are part of the identity, so the same swatch at another step is a
// different part. Without attributes on both swatch and group the ID is 0.
uint32_t PaintSelectablePart::GetUniquePartID() {
    const Attrib::Collection *group = mGroup.partAttributes.get();
    const Attrib::Collection *swatch = mPart.partAttributes.get();
    if (!group || !swatch)
        return 0;
    return FE::String::HashString("PAINT_%d_%d_%d_%d", static_cast<int>(group->GetKey()),
                                  static_cast<int>(swatch->GetKey()), mSaturation, mBrightness);
}

// The front-end data comes from the group and its kit, not from the swatch.
const FEPartData *PaintSelectablePart::GetFEPartData() {
    if (!mGroup.isValid)
        return nullptr;
    return FEPartDataOf(mGroup.partAttributes.get(), mGroup.kitNum);
}

float PaintSelectablePart::GetHue() {
    if (!mPart.isValid)
        return 0.0f;
    static const uint32_t kRed = bStringHash("RED"), kGreen = bStringHash("GREEN"),
                          kBlue = bStringHash("BLUE");
    // Keeps the low eight bits of a colour attribute; an absent one counts as 0.
    auto byte = [this](uint32_t key) {
        return static_cast<uint8_t>(mPart.GetAppliedAttributeIParam(key, 0) & 0xFF);
    };
    float h = 0.0f, s = 0.0f, v = 0.0f;
    FeColourChooser::RGB2HSV(byte(kRed), byte(kGreen), byte(kBlue), h, s, v);
    return h;
}

bool PaintSelectablePart::GetColourPartData(FeCust::ColourPartData *data) {
    if (!data)
        return false;
    data->s = mSaturation;
    data->b = mBrightness;
    data->hue = mPart;
    data->group = mGroup;
    return true;
}

// Gives the colour as it applies to the second slot. A counterpart that cannot be found stays an
// empty part, and the result is still true.
bool PaintSelectablePart::GetSecondaryColourPartData(FeCust::ColourPartData *data) {
    if (!data)
        return false;
    DBCarPart group{}, hue{};
    GetEquivalentPart(mSecondGroupSlot, mGroup, group);
    GetEquivalentPart(mSecondSlot, mPart, hue);
    data->group = group;
    data->hue = hue;
    data->s = mSaturation;
    data->b = mBrightness;
    return true;
}

// Finds the part of the same name in another slot's list, at the same kit number. Since out is
// written only on success, callers that start with an empty part still have one after a failure.
bool PaintSelectablePart::GetEquivalentPart(CAR_SLOT_ID slot, const DBCarPart &part, DBCarPart &out) {
    const Attrib::Collection *own = part.partAttributes.get();
    const FECarRecord *car = gCarCustomizeManager.TuningCar;
    if (!own || !car)
        return false;
    const char *name = Attrib::Gen::car_part(own).name();
    const Attrib::Gen::car model(CarCollectionOf(car));
    const Attrib::Collection *parts = model.GetConstCollection() ? model.parts().GetCollection() : nullptr;
    if (!name || !parts)
        return false;
    uint32_t slotIndex = 0;
    for (Attrib::AttributeIterator it(parts); it.Valid(); it.Advance(), ++slotIndex) {
        const auto *entry = static_cast<const CCarSlotEntry *>(parts->GetData(it.GetKey(), 0));
        const char *slotName = entry ? entry->slotName.get() : nullptr;
        if (!slotName || GetCarSlotIDFromName(slotName) != slot)
            continue;
        const Attrib::RefSpec *refs = entry->parts.Data();
        for (uint32_t j = 0; refs && j < entry->parts.Length(); ++j) {
            const Attrib::Collection *c = refs[j].GetCollection();
            const char *other = c ? Attrib::Gen::car_part(c).name() : nullptr;
            // Names are compared, not collections, so a slot may list its own collection for the
            // same paint.
            if (!other || std::strcmp(other, name) != 0)
                continue;
            DBCarPart found{};
            if (!CarPartDB.GetPartByIndex(found, car->GetType(), slotIndex, j, part.kitNum, slot) ||
                !found.isValid)
                return false;
            out = found;
            return true;
        }
        // Only the first entry for the slot is searched; a second entry with the same slot would
        // not be reached.
        return false;
    }
    return false;
}

// Returns a new heap object that the caller has to delete, even when no counterpart was found; its
// parts are then empty.
PaintSelectablePart *PaintSelectablePart::GetEquivalentPart(CAR_SLOT_ID slot, CAR_SLOT_ID groupSlot) {
    DBCarPart swatch{}, group{};
    GetEquivalentPart(slot, mPart, swatch);
    GetEquivalentPart(groupSlot, mGroup, group);
    auto *made = new PaintSelectablePart(swatch, slot);
    made->SetGroup(groupSlot, group);
    made->mSaturation = mSaturation;
    made->mBrightness = mBrightness;
    return made;
}

void PaintSelectablePart::GetPartsList(CAR_SLOT_ID slot, bTList<PaintSelectablePart> &list) {
    const int carType = CarTypeOfCustomisedCar();
    ForEachListedPart(carType, slot, [&](const Attrib::Collection *c, uint32_t) {
        const Attrib::Gen::car_part attrs(c);
        // The probe carries just the attributes, which FindPartIndex turns into the two positions
        // that GetPartByIndex needs for every kit below.
        DBCarPart probe{};
        probe.partAttributes.set(c);
        uint32_t slotsIndex = 0, partIndex = 0, kit = 0;
        if (!CarPartDB.FindPartIndex(probe, carType, slotsIndex, partIndex, kit))
            return true;
        // A range of 0 to 2 adds three choices. The upper bound keeps a huge kit_max from running
        // on, and skipping negatives keeps the unsigned cast below from wrapping.
        for (int k = attrs.kit_min(); k <= attrs.kit_max() && k <= 0xFFFF; ++k) {
            if (k < 0)
                continue;
            // Every kit is offered, found or not.
            DBCarPart part{};
            CarPartDB.GetPartByIndex(part, carType, slotsIndex, partIndex, static_cast<uint32_t>(k), slot);
            list.AddTail(new PaintSelectablePart(part, slot));
        }
        return true;
    });
}

bool PaintSelectablePart::GetGroupPart(DBCarPart &out, uint32_t nameHash, CAR_SLOT_ID slot) {
    // A part without LANGUAGEHASH reads as 0 further down, so a search for 0 would match the first
    // nameless part.
    if (nameHash == 0 || slot == 0)
        return false;
    const int carType = CarTypeOfCustomisedCar();
    static const uint32_t kLanguageHash = bStringHash("LANGUAGEHASH");
    bool found = false;
    ForEachListedPart(carType, slot, [&](const Attrib::Collection *, uint32_t previous) {
        DBCarPart part{};
        if (!CarPartDB.GetCarPart(part, "GetGroupPart", carType, slot, -1, previous) ||
            !part.partAttributes.get())
            return true;
        if (part.GetAppliedAttributeUParam(kLanguageHash, 0) != nameHash)
            return true;
        out = part;
        found = true;
        return false;
    });
    return found;
}

bool PaintSelectablePart::Install(FECustomizationRecord *record, BLUEPRINT_NUMBER blueprint) {
    // The index is looked up before anything is written, so a slot without a paint leaves the
    // record unchanged.
    const int paint = MapCarSlotToPaintSlot(mSlotId);
    if (!record || paint < 0)
        return false;
    record->SetInstalledPart(mSlotId, &mPart, blueprint);
    record->SetInstalledPart(mGroupSlot, &mGroup, blueprint);
    record->SetPaintSV(blueprint, paint, mSaturation, mBrightness);
    const int second = MapCarSlotToPaintSlot(mSecondSlot);
    // CARSLOTID_NUM stands for no second slot. With front wheel spokes as the main slot and rear
    // ones as the second, the paint indices would be 1 and 2.
    if (mSecondSlot != CARSLOTID_NUM && mPart.isValid && second >= 0) {
        DBCarPart swatch{}, group{};
        GetEquivalentPart(mSecondSlot, mPart, swatch);
        GetEquivalentPart(mSecondGroupSlot, mGroup, group);
        record->SetInstalledPart(mSecondSlot, &swatch, blueprint);
        record->SetInstalledPart(mSecondGroupSlot, &group, blueprint);
        record->SetPaintSV(blueprint, second, mSaturation, mBrightness);
    }
    return true;
}

bool PaintSelectablePart::Install(RideInfo *ride) {
    const int paint = MapCarSlotToPaintSlot(mSlotId);
    // Unlike the record version, this one refuses an invalid swatch or group.
    if (!ride || !mPart.isValid || !mGroup.isValid || paint < 0)
        return false;
    // The ride takes factors where the record stores the raw steps: saturation 0 and brightness 4
    // become 1.0 and 0.5. The same pair serves both slots.
    const float s = SaturationFactor(mSaturation), b = BrightnessFactor(mBrightness);
    ride->SetPart(mSlotId, &mPart, true);
    ride->SetPart(mGroupSlot, &mGroup, true);
    ride->SetUpCustomPaint(static_cast<uint8_t>(paint), s, b);
    const int second = MapCarSlotToPaintSlot(mSecondSlot);
    if (mSecondSlot != CARSLOTID_NUM && second >= 0) {
        DBCarPart swatch{}, group{};
        GetEquivalentPart(mSecondSlot, mPart, swatch);
        GetEquivalentPart(mSecondGroupSlot, mGroup, group);
        ride->SetPart(mSecondSlot, &swatch, true);
        ride->SetPart(mSecondGroupSlot, &group, true);
        ride->SetUpCustomPaint(static_cast<uint8_t>(second), s, b);
    }
    return true;
}
