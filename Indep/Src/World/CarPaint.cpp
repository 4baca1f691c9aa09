/*
 * Builds custom car paints and decides which light material each paintable part is drawn with. A
 * paint is a colour group part, a swatch part, a saturation and a variance; CarPaintPart blends
 * these into a material, and RideInfo keeps one such paint per paint slot with its two parts in
 * car slots. SetStockPaint and SetUpCustomPaint fill the paints and mark the parts that use them.
 * ProcessLightMaterialForSlot then turns part flags and paints into partLightMaterials, which the
 * lookup functions read, so it has to run again after a paint changes. Two fixed tables link part
 * slots, paint slots and the material names to be replaced.
 */
#include "World/CarPaint.hpp"

#include <cstring>

#include "AttribSys/AttribHash.hpp"
#include "AttribSys/AttribInstance.hpp"
#include "Generated/AttribSys/car.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/LightMaterial.hpp"
#include "World/CarPartDatabase.hpp"
#include "World/CarSlotID.hpp"
#include "World/RideInfo.hpp"

namespace {

// One row per paint slot, indexed directly by ePaintSlot, so the rows must stay in the order of
// that enum. Replace holds up to four name hashes, and a zero ends the list early.
struct PaintSlotRow {
    int Paint;  // the paint part's slot
    int Group;  // the colour group part's slot
    int Swatch; // the hue swatch part's slot
    uint32_t Replace[4];
};

uint32_t H(const char *s) {
    return bStringHash(s);
}

// Built on first use: the material names are hashed.
const PaintSlotRow *PaintRows() {
    static const PaintSlotRow rows[MAX_CUSTOM_PAINT_SLOTS] = {
#define CUSTOM_PAINT_ROWS
#include "World/CarPaintTables.inc"
#undef CUSTOM_PAINT_ROWS
    };
    return rows;
}

// Pairs a part slot with a paint slot. A part slot may occur several times, and its position among
// its own entries is the sub-part number n used throughout: if a slot holds entries 3 and 4, entry
// 4 is its sub-part 1. Reordering such entries changes which flag bits belong to which paint.
struct PartSlotPaint {
    int PartSlot;
    int PaintSlot;
};

const PartSlotPaint partSlotsToPaintSlots[19] = {
#define PART_SLOTS_TO_PAINT_SLOTS
#include "World/CarPaintTables.inc"
#undef PART_SLOTS_TO_PAINT_SLOTS
};

// Layout of a part's materialFlags: sub-part n has a three-bit finish mode starting at bit 3n, and
// bit 12 + n says that it uses a custom paint. Sixteen bits therefore hold four sub-parts.
constexpr uint16_t PaintSubPartMask[4] = {0x0007, 0x0038, 0x01C0, 0x0E00};
constexpr int PaintSubPartShift[4] = {0, 3, 6, 9};
constexpr uint32_t kWindowTintMaterial = 0x471A1DCA;

} // namespace

CarPaintPart::~CarPaintPart() {
    if (resultLightMaterial)
        Clear();
}

// Copies the record and the valid flag but not the material. Each object deletes its own material,
// so a shared pointer would be deleted twice. The target keeps whatever material it had until it
// is rebuilt from the new record.
CarPaintPart &CarPaintPart::operator=(const CarPaintPart &other) {
    if (this != &other) {
        paintRecord = other.paintRecord;
        valid = other.valid;
    }
    return *this;
}

void CarPaintPart::Clear() {
    delete resultLightMaterial;
    resultLightMaterial = nullptr;
}

// Drops valid first, so every failure leaves the paint marked invalid. The record keeps the two
// part pointers rather than copies, so the parts must live as long as the record is used.
bool CarPaintPart::SetUpCarPartColor(DBCarPart *group, DBCarPart *hue, float saturation, float variance) {
    valid = false;
    if (!group || !hue)
        return false;
    paintRecord.paint_group = group;
    paintRecord.baseHue = hue;
    paintRecord.saturation = saturation;
    paintRecord.variance = variance;
    valid = CreateCustomPaintLightMaterial();
    return valid;
}

namespace {

// out = a + (b - a) t on every term, t as given; out may be a or b.
void BlendLightMaterial(eLightMaterial *out, const eLightMaterial *a, const eLightMaterial *b, float t) {
    // Treats the whole material data block as an array of floats, so a member of another type in
    // eLightMaterialData would be blended into nonsense. Both inputs are copied to locals before
    // the output is written, which is what allows out to be one of them.
    constexpr int kTerms = static_cast<int>(sizeof(eLightMaterialData) / sizeof(float));
    float pa[kTerms], pb[kTerms], po[kTerms];
    std::memcpy(pa, &a->feData, sizeof(pa));
    std::memcpy(pb, &b->feData, sizeof(pb));
    for (int i = 0; i < kTerms; ++i)
        po[i] = pa[i] + (pb[i] - pa[i]) * t;
    std::memcpy(&out->feData, po, sizeof(po));
}

float Clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

} // namespace

// Blends in three steps, each feeding the next. For one term with ma 0.4, mb 0.8 and blend 0.5 the
// hue is 0.6; from m0 0.2 at saturation 0.75 it becomes 0.5; from m1 1.0 at variance 0.5 it ends
// at 0.75. Saturation 0 thus gives pure m0, and variance 0 gives pure m1.
bool CarPaintPart::CreateCustomPaintLightMaterial() {
    const uint32_t kNameA = bStringHash("MATNAMEA"), kNameB = bStringHash("MATNAMEB"),
                   kBlend = bStringHash("BLEND"), kMat0 = bStringHash("MAT0"), kMat1 = bStringHash("MAT1");
    if (resultLightMaterial)
        Clear();
    resultLightMaterial = new eLightMaterial(0);
    const DBCarPart *swatch = paintRecord.baseHue, *group = paintRecord.paint_group;
    // The swatch does not name materials itself. Its two values are attribute keys that are looked
    // up on the group part, so the same swatch gives other materials with another group.
    const uint32_t nameA = swatch->GetAppliedAttributeUParam(kNameA, 0);
    const uint32_t nameB = swatch->GetAppliedAttributeUParam(kNameB, 0);
    const float blend = swatch->GetAppliedAttributeFParam(kBlend, 0.0f);
    // Key 0 names nothing (made materials such as this one carry it).
    auto material = [&](uint32_t attribute) -> eLightMaterial * {
        const uint32_t key = attribute ? group->GetAppliedAttributeUParam(attribute, 0) : 0;
        return key ? elGetLightMaterial(key, 0) : nullptr;
    };
    eLightMaterial *m0 = material(kMat0), *m1 = material(kMat1), *ma = material(nameA), *mb = material(nameB);
    // All four materials are needed. If one is missing, the new material is deleted again, and the
    // false result becomes the caller's valid flag.
    if (!m0 || !m1 || !ma || !mb) {
        Clear();
        return false;
    }
    eLightMaterial *result = resultLightMaterial;
    BlendLightMaterial(result, ma, mb, blend);
    BlendLightMaterial(result, m0, result, Clamp01(paintRecord.saturation));
    BlendLightMaterial(result, m1, result, Clamp01(paintRecord.variance));
    // The blends write only feData, so BuildData runs once, after the last of them.
    result->BuildData();
    return true;
}

// Null output pointers are skipped here, so a caller can ask for just some of the values; the
// reference overload below fills all four.
void CarPaintPart::GetCarPartColor(DBCarPart **group, DBCarPart **hue, float *saturation,
                                   float *variance) const {
    if (group)
        *group = paintRecord.paint_group;
    if (hue)
        *hue = paintRecord.baseHue;
    if (saturation)
        *saturation = paintRecord.saturation;
    if (variance)
        *variance = paintRecord.variance;
}

void CarPaintPart::GetCarPartColor(DBCarPart *&group, DBCarPart *&hue, float &saturation,
                                   float &variance) const {
    group = paintRecord.paint_group;
    hue = paintRecord.baseHue;
    saturation = paintRecord.saturation;
    variance = paintRecord.variance;
}

// The argument is an entry number of the part-slot table, not a paint slot. It is unsigned, so a
// negative number passed in is also out of range and gives CARSLOTID_INVALID.
CAR_SLOT_ID RideInfo::GetPaintableSlotID(uint32_t entry) {
    return entry < 19 ? static_cast<CAR_SLOT_ID>(partSlotsToPaintSlots[entry].PartSlot) : CARSLOTID_INVALID;
}

// Never returns 0: a slot that is missing from the table also counts as 1, and for it
// FindPaintSlotForPartSlot gives INVALID_PAINT_SLOT.
uint32_t RideInfo::GetNumPaintEntriesForPartSlot(CAR_SLOT_ID slot) {
    uint32_t n = 0;
    for (const PartSlotPaint &e : partSlotsToPaintSlots)
        n += e.PartSlot == slot ? 1 : 0;
    return n > 0 ? n : 1;
}

// Finds the nth entry of a part slot, counting from 0. The countdown runs only on entries that
// match: with n = 1 the first match lowers n to 0 and the second is returned.
ePaintSlot RideInfo::FindPaintSlotForPartSlot(CAR_SLOT_ID slot, uint32_t n) {
    for (const PartSlotPaint &e : partSlotsToPaintSlots)
        if (e.PartSlot == slot && n-- == 0)
            return static_cast<ePaintSlot>(e.PaintSlot);
    return INVALID_PAINT_SLOT;
}

int RideInfo::FindSubPartEntryPaintSlot(ePaintSlot entry) {
    // The argument is an entry of the part-slot table (0-18), passed as a paint slot.
    const int e = static_cast<int>(entry);
    if (e < 0 || e >= 19)
        return 0;
    // Counts the earlier entries with the same part slot. The result is the n that
    // FindPaintSlotForPartSlot takes to get back to this entry, and it also selects flag bit 12 +
    // n.
    int n = 0;
    for (int i = 0; i < e; ++i)
        n += partSlotsToPaintSlots[i].PartSlot == partSlotsToPaintSlots[e].PartSlot ? 1 : 0;
    return n;
}

// A paint slot out of range falls back to the body's group slot, and the swatch lookup below does
// the same with the body's swatch slot. Callers that must not touch the body paint check the range
// first.
CAR_SLOT_ID RideInfo::CarPaintGroupSlotFromPaintSlot(ePaintSlot p) {
    return p >= 0 && p < MAX_CUSTOM_PAINT_SLOTS ? static_cast<CAR_SLOT_ID>(PaintRows()[p].Group)
                                                : CARSLOTID_BODY_PAINT_GROUP;
}

CAR_SLOT_ID RideInfo::CarPaintSwatchSlotFromPaintSlot(ePaintSlot p) {
    return p >= 0 && p < MAX_CUSTOM_PAINT_SLOTS ? static_cast<CAR_SLOT_ID>(PaintRows()[p].Swatch)
                                                : CARSLOTID_BODY_PAINT_SWATCH;
}

// Stores a paint and puts its two parts into their car slots. A null or invalid part instead marks
// the slot as having no custom paint and empties both car slots.
void RideInfo::SetCustomPaintInfo(uint8_t paint, const CarPaintPart *part) {
    if (paint >= MAX_CUSTOM_PAINT_SLOTS)
        return;
    const ePaintSlot p = static_cast<ePaintSlot>(paint);
    if (part && part->valid) {
        mCustomPaints[paint].paintRecord = part->paintRecord;
        mCustomPaintValid[paint] = 1;
        SetPart(CarPaintSwatchSlotFromPaintSlot(p), part->paintRecord.baseHue, false);
        SetPart(CarPaintGroupSlotFromPaintSlot(p), part->paintRecord.paint_group, false);
        // Only the record was copied above, not the material, so the slot builds a material of its
        // own here, from the parts as GetPart now returns them.
        mCustomPaints[paint].SetUpCarPartColor(GetPart(CarPaintGroupSlotFromPaintSlot(p)),
                                               GetPart(CarPaintSwatchSlotFromPaintSlot(p)),
                                               part->paintRecord.saturation, part->paintRecord.variance);
    } else {
        mCustomPaintValid[paint] = 0;
        SetPart(CarPaintSwatchSlotFromPaintSlot(p), nullptr, false);
        SetPart(CarPaintGroupSlotFromPaintSlot(p), nullptr, false);
    }
}

void RideInfo::GetCustomPaintInfo(uint8_t paint, const CarPaintPart **out) const {
    *out = paint < MAX_CUSTOM_PAINT_SLOTS && mCustomPaintValid[paint] ? &mCustomPaints[paint] : nullptr;
}

void RideInfo::GetCustomPaintInfo(uint8_t paint, CarPaintPart **out) {
    *out = paint < MAX_CUSTOM_PAINT_SLOTS && mCustomPaintValid[paint] ? &mCustomPaints[paint] : nullptr;
}

bool RideInfo::IsCustomPaintValid(uint8_t paint) const {
    return paint < MAX_CUSTOM_PAINT_SLOTS && mCustomPaintValid[paint] != 0;
}

eLightMaterial *RideInfo::GetCustomPaintLightMat(uint8_t paint) {
    if (paint >= MAX_CUSTOM_PAINT_SLOTS || !mCustomPaints[paint].valid)
        return nullptr;
    eLightMaterial *m = mCustomPaints[paint].GetLightMaterial();
    if (!m && paint == CUSTOM_PAINT_SLOT_WINDOW_TINT)
        m = elGetLightMaterial(kWindowTintMaterial, 1);
    return m;
}

// Rebuilds a paint from the group and swatch parts already in the car's slots, then updates the
// custom-paint bit on each part that uses it. If either part is missing, the bits are cleared and
// the parts go back to their finish mode. If the blend fails, paint and bits stay as they were.
void RideInfo::SetUpCustomPaint(uint8_t paint, float saturation, float variance) {
    if (paint >= MAX_CUSTOM_PAINT_SLOTS)
        return;
    const ePaintSlot p = static_cast<ePaintSlot>(paint);
    DBCarPart *group = GetPart(CarPaintGroupSlotFromPaintSlot(p));
    DBCarPart *swatch = GetPart(CarPaintSwatchSlotFromPaintSlot(p));
    const bool both = group && swatch;
    if (both) {
        // A temporary is enough, since SetCustomPaintInfo copies the record and builds its own
        // material; the one made here is deleted at the end of the block.
        CarPaintPart made;
        if (!made.SetUpCarPartColor(group, swatch, saturation, variance))
            return;
        SetCustomPaintInfo(paint, &made);
    }
    // Several part slots can share one paint slot, so the whole table is walked instead of
    // stopping at the first match.
    for (int e = 0; e < 19; ++e) {
        if (partSlotsToPaintSlots[e].PaintSlot != paint)
            continue;
        DBCarPart *part = GetPart(partSlotsToPaintSlots[e].PartSlot);
        if (!part)
            continue;
        // Changes just the bit of this sub-part: entry 1 of its part slot gives bit 13, or 0x2000.
        // The finish modes and the other sub-parts' bits in the same word survive.
        const uint16_t bit =
            static_cast<uint16_t>(1u << (12 + FindSubPartEntryPaintSlot(static_cast<ePaintSlot>(e))));
        part->materialFlags = both ? static_cast<uint16_t>(part->materialFlags | bit)
                                   : static_cast<uint16_t>(part->materialFlags & ~bit);
    }
}

bool RideInfo::GetCustomPaint(uint8_t paint, float &saturation, float &variance) {
    if (paint >= 19 || !GetPart(partSlotsToPaintSlots[paint].PartSlot) || paint >= MAX_CUSTOM_PAINT_SLOTS ||
        !mCustomPaintValid[paint])
        return false;
    saturation = mCustomPaints[paint].paintRecord.saturation;
    variance = mCustomPaints[paint].paintRecord.variance;
    return true;
}

// Chooses the material for sub-part n of a slot and stores it under the paint slot. The limit of 4
// on n matches the mask and shift tables.
bool RideInfo::ProcessLightMaterialForSlot(CAR_SLOT_ID slot, uint32_t n) {
    if (slot < 0 || slot >= CARSLOTID_NUM || n >= 4)
        return false;
    const DBCarPart *part = GetPart(slot);
    if (!part)
        return false;
    const ePaintSlot p = FindPaintSlotForPartSlot(slot, n);
    if (p >= MAX_CUSTOM_PAINT_SLOTS)
        return false;
    const uint16_t flags = part->materialFlags;
    // With flags 0x0010 and n = 1, masking by 0x0038 leaves 0x10, and shifting by 3 gives mode 2,
    // MAGCHROME.
    const int mode = (flags & PaintSubPartMask[n]) >> PaintSubPartShift[n];
    eLightMaterial *material = nullptr;
    static const char *const kModes[8] = {nullptr, "CARBONFIBER", "MAGCHROME", "MAGSILVER",
                                          nullptr, "MAGGUNMETAL", nullptr,     nullptr};
    // A custom paint beats every finish except mode 1: flags 0x1002 with n = 0 use the custom
    // paint, but 0x1001 stays CARBONFIBER. When the bit is set and the slot has no valid paint,
    // the material stays null and the function returns false, without trying the defaults below.
    if ((flags & (1u << (12 + n))) && mode != 1) {
        material = IsCustomPaintValid(static_cast<uint8_t>(p))
                       ? GetCustomPaintLightMat(static_cast<uint8_t>(p))
                       : nullptr;
    } else if (kModes[mode]) {
        material = elGetLightMaterial(bStringHash(kModes[mode]), 1);
    } else {
        // Default for a plain part: the body's custom paint, then the car's own paint material,
        // then METPAINTSILVER. Window tint never takes the body colour and goes straight to its
        // own material.
        if (p != CUSTOM_PAINT_SLOT_WINDOW_TINT)
            material = GetCustomPaintLightMat(CUSTOM_PAINT_SLOT_BODY);
        if (!material) {
            material = CarPaintMaterial();
            if (p == CUSTOM_PAINT_SLOT_WINDOW_TINT)
                material = elGetLightMaterial(kWindowTintMaterial, 1);
            else if (!material)
                material = elGetLightMaterial(bStringHash("METPAINTSILVER"), 1);
        }
    }
    // Stored even when null, so a result from an earlier run does not linger. Part slots that
    // share a paint slot also share this entry, and the last one processed decides it.
    partLightMaterials[p] = material;
    return material != nullptr;
}

eLightMaterial *RideInfo::GetMaterialForCustomPaintSlot(ePaintSlot p) const {
    return p >= 0 && p < MAX_CUSTOM_PAINT_SLOTS ? partLightMaterials[p] : nullptr;
}

// The caller's array needs room for four hashes. A bad slot yields a count of 0 and leaves the
// array alone.
void RideInfo::GetMaterialReplaceStringHashForCustomPaintSlot(ePaintSlot p, uint32_t *hashes,
                                                              uint32_t &count) const {
    count = 0;
    if (p < 0 || p >= MAX_CUSTOM_PAINT_SLOTS)
        return;
    for (uint32_t h : PaintRows()[p].Replace) {
        if (!h)
            break;
        hashes[count++] = h;
    }
}

bool RideInfo::FindCustomLightMatAndStringHashForPartSlot(CAR_SLOT_ID slot, eLightMaterial **material,
                                                          uint32_t *hashes, uint32_t &count,
                                                          uint32_t *renderFlags, uint32_t n) const {
    *material = nullptr;
    count = 0;
    const DBCarPart *part = GetPart(slot);
    if (!part)
        return false;
    *material = GetMaterialForCustomPaintSlot(CUSTOM_PAINT_SLOT_BODY);
    GetMaterialReplaceStringHashForCustomPaintSlot(CUSTOM_PAINT_SLOT_BODY, hashes, count);
    // No flags at all means no finish mode and no custom paint in any sub-part, so the body
    // material and hashes found above are the answer and n plays no part.
    if (part->materialFlags == 0)
        return true;
    const ePaintSlot p = FindPaintSlotForPartSlot(slot, n);
    if (p < MAX_CUSTOM_PAINT_SLOTS) {
        *material = GetMaterialForCustomPaintSlot(p);
        // This call resets count to 0 first, so the slot's own hashes replace the body's instead
        // of following them.
        GetMaterialReplaceStringHashForCustomPaintSlot(p, hashes, count);
    }
    // Compares the whole word, so it holds only for a part whose sub-part 0 is in mode 1 with
    // everything else clear; 0x1001 does not qualify. The flag is ORed in, so the caller must have
    // set renderFlags beforehand.
    if (part->materialFlags == 1 && renderFlags)
        *renderFlags |= 0x4000000u;
    return true;
}

// Applies the stock paints listed in the car's attribute collection. The walk stops at the first
// record that cannot be resolved, and paints applied before it stay.
void RideInfo::SetStockPaint() {
    const char *name = GetCarTypeName(Type);
    if (!name || !*name)
        return;
    // The attribute key is made from the lower-case name. At most 16 characters are copied into 17
    // zeroed bytes, so the text always ends in a terminator.
    char lower[17] = {};
    for (int i = 0; i < 16 && name[i]; ++i)
        lower[i] = static_cast<char>(name[i] >= 'A' && name[i] <= 'Z' ? name[i] - 'A' + 'a' : name[i]);
    const Attrib::Gen::car car(Attrib::StringToLowerCaseKey(lower));
    if (!car.GetConstCollection())
        return;
    const unsigned int n = car.Num_stock_paints();
    for (unsigned int i = 0; i < n; ++i) {
        const CarStockPaint &record = car.stock_paints(i);
        // A paint slot outside the twelve ends the walk like a part not found.
        if (record.paint < 0 || record.paint >= MAX_CUSTOM_PAINT_SLOTS)
            return;
        const ePaintSlot paint = static_cast<ePaintSlot>(record.paint);
        DBCarPart group{}, swatch{};
        if (!CarPartDB.GetCarPart(group, "CustomPaint - group", Type, record.group.GetCollectionKey(), 0,
                                  CarPaintGroupSlotFromPaintSlot(paint)) ||
            !CarPartDB.GetCarPart(swatch, "CustomPaint - swatch", Type, record.swatch.GetCollectionKey(),
                                  record.swatchKit, CarPaintSwatchSlotFromPaintSlot(paint)))
            return;
        CarPaintPart made;
        if (!made.SetUpCarPartColor(&group, &swatch, record.saturation, record.variance))
            return;
        // Order matters: this call puts the group and swatch into the car's slots, and
        // SetUpCustomPaint then reads them back from there and sets the custom-paint bits on the
        // parts.
        SetCustomPaintInfo(static_cast<uint8_t>(paint), &made);
        SetUpCustomPaint(static_cast<uint8_t>(paint), record.saturation, record.variance);
    }
}

// Returns null whenever a step finds nothing, and ProcessLightMaterialForSlot then turns to
// METPAINTSILVER.
eLightMaterial *RideInfo::CarPaintMaterial() const {
    // The car's paint material: its car collection's material name.
    const char *name = GetCarTypeName(Type);
    if (!name)
        return nullptr;
    char lower[17] = {};
    for (int i = 0; i < 16 && name[i]; ++i)
        lower[i] = static_cast<char>(name[i] >= 'A' && name[i] <= 'Z' ? name[i] - 'A' + 'a' : name[i]);
    const Attrib::Gen::car car(Attrib::StringToLowerCaseKey(lower));
    if (!car.GetConstCollection())
        return nullptr;
    const Attrib::Instance instance(car.GetConstCollection(), 0);
    const void *v = instance.GetAttributePointer(0x23A62CFAu, 0);
    if (!v)
        return nullptr;
    // The attribute holds a bPtr32 and not a native pointer, so exactly that many bytes are copied
    // out and get() turns them into an address.
    bPtr32<const char> text;
    std::memcpy(&text, v, sizeof(text));
    const char *material = text.get();
    if (!material)
        return nullptr;
    return elGetLightMaterial(bStringHashUpper(material), 1);
}
