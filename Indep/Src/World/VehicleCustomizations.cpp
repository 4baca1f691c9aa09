/*
 * Converts a car's parts, paint, layers, sculpting and tuning between a compact saved form and a
 * live RideInfo, and fills that form from preset rides. Parts are held as packed index triples
 * that have meaning only together with a car type, so reading one back goes through CarPartDB; -1
 * marks an empty slot. The Safe functions replace saved values that are out of range before they
 * serve as counts or lookup keys. A layer's mirror flag lives in a separate bit word, which the
 * insert, delete and move helpers keep in step with the layer array.
 */
#include "World/VehicleCustomizations.hpp"

#include <cmath>
#include <cstring>

#include "AttribSys/AttribHash.hpp"
#include "AttribSys/AttribInstance.hpp"
#include "Database/FELinkedPool.hpp"
#include "Database/VehicleDB.hpp"
#include "Generated/AttribSys/AttribTypes.hpp"
#include "Generated/AttribSys/presetride.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "VinylSystem/VinylData.hpp"
#include "World/CarPaint.hpp"
#include "World/CarPartDatabase.hpp"
#include "World/CarSlotID.hpp"
#include "World/RideInfo.hpp"

namespace {

// PaintSlotOf() gives this for a part slot that has no paint. Callers test for it and also against
// kNumPaints before they index the paint arrays.
constexpr int kNoPaintSlot = INVALID_PAINT_SLOT;

// Packs (s, p, k) into out; out keeps its value when one is out of range.
bool Pack(uint32_t s, uint32_t p, uint32_t k, int16_t &out) {
    uint16_t v = static_cast<uint16_t>(out);
    const bool ok = FECarPartRecord::CompressIndexValues(s, p, k, &v);
    out = static_cast<int16_t>(v);
    return ok;
}

// The cast to uint16_t stops sign extension: a stored -2 must reach the decoder as 65534, not as a
// value with its upper bits set.
void Unpack(int16_t packed, uint32_t &s, uint32_t &p, uint32_t &k) {
    unsigned a, b, c;
    FECarPartRecord::DecompressIndexValues(static_cast<uint16_t>(packed), &a, &b, &c);
    s = a;
    p = b;
    k = c;
}

int PaintSlotOf(int slot) {
    return RideInfo::FindPaintSlotForPartSlot(static_cast<CAR_SLOT_ID>(slot), 0);
}

void Problem(const char *field, long value) {
    bReleasePrintf("VehicleCustomizations: saved %s %ld is out of range; its default is used\n", field,
                   value);
}

} // namespace

// All-zero bytes are 0.0f, so clearing the memory sets each value to zero.
void VehicleCustomizations::EmptyTuningValues() {
    std::memset(PhysicsTuning, 0, sizeof(PhysicsTuning));
}

// Filling with 0xFF makes each 16-bit part and hue index -1, the empty marker. Type, the mirror
// bits and the customPaints values are not touched here; Empty() clears those as well.
bool VehicleCustomizations::Default() {
    std::memset(InstalledParts, 0xFF, sizeof(InstalledParts));
    std::memset(static_cast<void *>(VinylLayers), 0xFF, sizeof(VinylLayers));
    std::memset(static_cast<void *>(DecalLayers), 0xFF, sizeof(DecalLayers));
    NumVinylLayers = 0;
    NumDecalLayers = 0;
    bluePrintType = BLUEPRINT_GRIP;
    kitNum = 0;
    kitType = KIT_TYPE_STOCK;
    RideHeight = 0.5f;
    LiveryID = -1;
    std::memset(MorphValues, 0, sizeof(MorphValues));
    EmptyTuningValues();
    std::memset(customPaintsValid, 0, sizeof(customPaintsValid));
    std::memset(partBaseMaterials, 0, sizeof(partBaseMaterials));
    return true;
}

// The raw clear comes first because Default() leaves some fields alone and sets others to
// something other than zero. It relies on the object being plain data, with no virtual functions
// or owning members.
void VehicleCustomizations::Empty() {
    std::memset(static_cast<void *>(this), 0, sizeof(*this));
    Default();
}

// A blueprint outside the known range reads as grip, so the result can be used as an index.
int VehicleCustomizations::GetBluePrintIndex() const {
    const int index = static_cast<int>(bluePrintType);
    return index >= BLUEPRINT_FIRST && index <= BLUEPRINT_LAST ? index : BLUEPRINT_GRIP;
}

// ---- Saved values used as bounds and indices

int VehicleCustomizations::SafeNumVinylLayers() const {
    // The count bounds loops over VinylLayers. A negative one becomes 0 and one that is too large
    // becomes kNumLayers, so the layers that do fit are still used. The stored field keeps its
    // value.
    if (NumVinylLayers >= 0 && NumVinylLayers <= kNumLayers)
        return NumVinylLayers;
    Problem("NumVinylLayers", NumVinylLayers);
    return NumVinylLayers < 0 ? 0 : kNumLayers;
}

int VehicleCustomizations::SafeNumDecalLayers() const {
    // The same clamping as for vinyls, here for loops over DecalLayers.
    if (NumDecalLayers >= 0 && NumDecalLayers <= kNumLayers)
        return NumDecalLayers;
    Problem("NumDecalLayers", NumDecalLayers);
    return NumDecalLayers < 0 ? 0 : kNumLayers;
}

int VehicleCustomizations::SafeType() const {
    // An unknown type becomes -1, which the layer and colour getters pass on to the part database
    // as the car type.
    if (ValidCarType(static_cast<CarType>(Type)))
        return Type;
    Problem("Type", Type);
    return -1;
}

KIT_TYPE VehicleCustomizations::SafeKitType() const {
    // The unsigned comparison covers both ends at once: -1 turns into 4294967295 and fails it.
    if (static_cast<uint32_t>(kitType) <= KIT_TYPE_WIDEBODY)
        return kitType;
    Problem("kitType", static_cast<long>(kitType));
    return KIT_TYPE_STOCK;
}

int VehicleCustomizations::SafeLiveryID() const {
    // LIVERYID_NONE is itself accepted, while LIVERYID_MAX lies one past the last valid id.
    if (LiveryID >= LIVERYID_NONE && LiveryID < LIVERYID_MAX)
        return LiveryID;
    Problem("LiveryID", LiveryID);
    return LIVERYID_NONE;
}

// ---- Parts

bool VehicleCustomizations::SetInstalledPart(int carType, CAR_SLOT_ID slot, DBCarPart *part) {
    // Finds the part's indices for this car type and hands them to the index overload. The
    // material has to be saved here, because the packed value holds only the three indices.
    if (slot < 0 || slot >= kNumParts || !part)
        return false;
    uint32_t s, p, k;
    if (!CarPartDB.FindPartIndex(*part, carType, s, p, k)) {
        // A part the database does not know for this car empties the slot rather than leaving the
        // earlier part in it.
        InstalledParts[slot] = -1;
        return false;
    }
    const int paint = PaintSlotOf(slot);
    // The low three flag bits are kept per paint slot, so part slots that share a paint slot share
    // one material and the last part set decides it.
    if (paint != kNoPaintSlot && paint < kNumPaints)
        partBaseMaterials[paint] = static_cast<uint8_t>(part->materialFlags & 0x7);
    return SetInstalledPart(carType, s, p, k, slot);
}

bool VehicleCustomizations::SetInstalledPart(int carType, uint32_t s, uint32_t p, uint32_t k,
                                             CAR_SLOT_ID slot) {
    if (slot < 0 || slot >= kNumParts)
        return false;
    // The triple is stored only if it packs and names a real part; found serves just for that
    // lookup. Otherwise the slot keeps its earlier value. The result tells whether the slot was in
    // range, not whether the part was stored.
    int16_t packed = 0;
    DBCarPart found{};
    if (Pack(s, p, k, packed) && CarPartDB.GetPartByIndex(found, carType, s, p, k, slot))
        InstalledParts[slot] = packed;
    return true;
}

bool VehicleCustomizations::SetInstalledPart(CAR_SLOT_ID slot, short packed) {
    // Stores the packed value as given, with no lookup. GetInstalledPart() with a car type is
    // where a value that names no part shows up as false.
    if (slot < 0 || slot >= kNumParts)
        return false;
    InstalledParts[slot] = packed;
    return true;
}

short VehicleCustomizations::GetInstalledPart(CAR_SLOT_ID slot) const {
    // A slot out of range reads as 0, which differs from the -1 of an empty slot.
    return slot >= 0 && slot < kNumParts ? InstalledParts[slot] : 0;
}

bool VehicleCustomizations::GetInstalledPart(CAR_SLOT_ID slot, int carType, DBCarPart &part) const {
    // Decodes the stored triple, looks the part up for carType, then puts back the saved material.
    // False means an empty slot, a bad slot or a triple that names no part of this car.
    if (slot < 0 || slot >= kNumParts || InstalledParts[slot] == -1)
        return false;
    uint32_t s, p, k;
    Unpack(InstalledParts[slot], s, p, k);
    if (!CarPartDB.GetPartByIndex(part, carType, s, p, k, slot))
        return false;
    // Only the low three bits are replaced. Flags 0x15 with saved material 2 become 0x10 | 2 =
    // 0x12.
    const int paint = PaintSlotOf(slot);
    if (paint != kNoPaintSlot && paint < kNumPaints)
        part.materialFlags =
            static_cast<uint16_t>((part.materialFlags & ~0x7u) | (partBaseMaterials[paint] & 0x7));
    return true;
}

// ---- Layers

namespace {

// The layer operations shared by vinyls and decals.
template <class Layer> bool InsertLayer(Layer *layers, int32_t &count, int32_t &mirror, int index, int max) {
    // Opens a zeroed layer at index. With three layers and index 1, layers 2 and 1 move to 3 and
    // 2, and the count becomes 4. An index past the end is pulled back to the end, so the layers
    // stay without gaps. A full array is refused.
    if (index < 0 || index > max - 1 || count < 0 || count + 1 > max)
        return false;
    const int at = index < count ? index : count;
    // Runs from the top down so that a layer is copied before it is overwritten. The mirror bit
    // travels with its layer.
    for (int i = count; i > at; --i) {
        layers[i] = layers[i - 1];
        const bool m = (mirror >> ((i - 1) & 31)) & 1;
        mirror = m ? (mirror | (1 << (i & 31))) : (mirror & ~(1 << (i & 31)));
    }
    std::memset(static_cast<void *>(&layers[at]), 0, sizeof(Layer));
    // After the shift this bit still belongs to the layer that moved up, so the new layer must not
    // inherit it.
    mirror &= ~(1 << (at & 31));
    ++count;
    return true;
}

// Closes the gap by moving the later layers and their mirror bits down one, from the bottom up.
// The old last layer keeps its contents beyond the new count; InsertLayer() overwrites that place
// before it counts again.
template <class Layer> bool DeleteLayer(Layer *layers, int32_t &count, int32_t &mirror, int index) {
    if (index < 0 || index >= count || count > VehicleCustomizations::kNumLayers)
        return false;
    for (int i = index; i + 1 < count; ++i) {
        layers[i] = layers[i + 1];
        const bool m = (mirror >> ((i + 1) & 31)) & 1;
        mirror = m ? (mirror | (1 << (i & 31))) : (mirror & ~(1 << (i & 31)));
    }
    --count;
    return true;
}

// Swaps a layer with its neighbour: up means the next higher index. The last layer cannot go up
// nor the first down, and both cases return false with nothing changed.
template <class Layer> bool MoveLayer(Layer *layers, int32_t count, int32_t &mirror, bool up, int index) {
    if (index < 0 || index >= count || count > VehicleCustomizations::kNumLayers)
        return false;
    const int other = up ? index + 1 : index - 1;
    if (other < 0 || other >= count)
        return false;
    const Layer t = layers[index];
    layers[index] = layers[other];
    layers[other] = t;
    // Both bits are read before either is written, since the first write would destroy the value
    // the second one needs.
    const bool a = (mirror >> (index & 31)) & 1, b = (mirror >> (other & 31)) & 1;
    mirror = b ? (mirror | (1 << (index & 31))) : (mirror & ~(1 << (index & 31)));
    mirror = a ? (mirror | (1 << (other & 31))) : (mirror & ~(1 << (other & 31)));
    return true;
}

// The work is done unsigned so that bit 31 can be set without shifting into a sign bit. The index
// wraps at 32, so 33 would address bit 1.
void SetBit(int32_t &bits, int i, bool on) {
    const uint32_t bit = 1u << (static_cast<unsigned>(i) & 31);
    bits =
        static_cast<int32_t>(on ? (static_cast<uint32_t>(bits) | bit) : (static_cast<uint32_t>(bits) & ~bit));
}

bool GetBit(int32_t bits, int i) {
    return (static_cast<uint32_t>(bits) >> (static_cast<unsigned>(i) & 31)) & 1;
}

// Unlike installed parts, a layer stores a single index within the vector vinyl slot, not a packed
// triple. The car type comes from the part itself. A null part leaves the stored index as it is.
bool SetLayerPart(int16_t &out, DBCarPart *part) {
    if (!part)
        return false;
    out = static_cast<int16_t>(CarPartDB.FindPartIndexInSlot(static_cast<int>(part->GetCarTypeNameHash()),
                                                             CARSLOTID_VECTORVINYL, part->GetPartNameHash()));
    return true;
}

// Rebuilds the full triple: the slot index for this car type, the stored index and 0. On failure
// isValid is cleared, and WriteTo() reads that flag instead of the result.
bool GetLayerPart(int16_t index, int type, DBCarPart &part) {
    if (index != -1 &&
        CarPartDB.GetPartByIndex(part, type,
                                 static_cast<uint32_t>(CarPartDB.GetSlotIndex(type, CARSLOTID_VECTORVINYL)),
                                 static_cast<uint32_t>(index), 0, CARSLOTID_VECTORVINYL))
        return true;
    part.isValid = 0;
    return false;
}

// Pack() needs the indices that FindPartIndex() fills in, so the order of the tests matters. If
// any step fails, the colour is reset to no hue with zero saturation and brightness, not left half
// changed.
bool SetColor(PackedVinylColor &c, int type, DBCarPart *hue, uint8_t s, uint8_t v) {
    uint32_t si, pi, ki;
    if (hue && CarPartDB.FindPartIndex(*hue, type, si, pi, ki) && Pack(si, pi, ki, c.huePart)) {
        c.saturation = s;
        c.brightness = v;
        return true;
    }
    c.huePart = -1;
    c.saturation = 0;
    c.brightness = 0;
    return false;
}

// s and v are written only on success. A caller that ignores the result must give them starting
// values, as WriteTo() does with zeros.
bool GetColor(const PackedVinylColor &c, int type, DBCarPart &hue, uint8_t &s, uint8_t &v) {
    uint32_t si, pi, ki;
    if (c.huePart != -1) {
        Unpack(c.huePart, si, pi, ki);
        if (CarPartDB.GetPartByIndex(hue, type, si, pi, ki, CARSLOTID_BODY_PAINT_SWATCH)) {
            s = c.saturation;
            v = c.brightness;
            return true;
        }
    }
    hue.isValid = 0;
    return false;
}

} // namespace

int VehicleCustomizations::GetNumVinyls() const {
    return SafeNumVinylLayers();
}

bool VehicleCustomizations::InsertVinylLayer(int index, DBCarPart *part) {
    if (NumVinylLayers < 0 || NumVinylLayers > kNumLayers)
        return false;
    if (!InsertLayer(VinylLayers, NumVinylLayers, VinylMirrorBits, index, kNumLayers))
        return false;
    // The count has already grown, so NumVinylLayers - 1 is the old count. Inserting at 5 with two
    // layers puts the layer at 2, and this picks 2 again. The layer stays inserted even if the
    // part cannot be set.
    SetVinylPart(index < NumVinylLayers - 1 ? index : NumVinylLayers - 1, part);
    return true;
}

bool VehicleCustomizations::DeleteVinylLayer(int index) {
    return DeleteLayer(VinylLayers, NumVinylLayers, VinylMirrorBits, index);
}

bool VehicleCustomizations::MoveVinylLayer(bool up, int index) {
    return MoveLayer(VinylLayers, NumVinylLayers, VinylMirrorBits, up, index);
}

void VehicleCustomizations::SetVinylMirror(int i, bool on) {
    SetBit(VinylMirrorBits, i, on);
}

bool VehicleCustomizations::GetVinylMirror(int i) const {
    return GetBit(VinylMirrorBits, i);
}

// The range tests come first in the chain, so the array is not indexed with a bad i.
bool VehicleCustomizations::SetVinylPart(int i, DBCarPart *part) {
    return i >= 0 && i < kNumLayers && SetLayerPart(VinylLayers[i].vinylPart, part);
}

bool VehicleCustomizations::GetVinylPart(int i, DBCarPart &part) const {
    return i >= 0 && i < kNumLayers && GetLayerPart(VinylLayers[i].vinylPart, SafeType(), part);
}

bool VehicleCustomizations::SetVinylTransform(int i, const VinylSystem::VinylTransformPacked *t) {
    // The bound is the array size, not the current number of layers, so a place above the count
    // can be filled; WriteTo() reads only those below it.
    if (i < 0 || i >= kNumLayers || !t)
        return false;
    VinylLayers[i].transform = *t;
    return true;
}

bool VehicleCustomizations::GetVinylTransform(int i, VinylSystem::VinylTransformPacked &t) const {
    if (i < 0 || i >= kNumLayers)
        return false;
    t = VinylLayers[i].transform;
    return true;
}

bool VehicleCustomizations::SetVinylColor(int layer, int colour, DBCarPart *hue, uint8_t s, uint8_t v) {
    // A vinyl layer has four colours, numbered 0 to 3.
    if (layer < 0 || layer >= kNumLayers || colour < 0 || colour >= 4)
        return false;
    return SetColor(VinylLayers[layer].colors[colour], Type, hue, s, v);
}

bool VehicleCustomizations::GetVinylColor(int layer, int colour, DBCarPart &hue, uint8_t &s,
                                          uint8_t &v) const {
    if (layer < 0 || layer >= kNumLayers || colour < 0 || colour >= 4)
        return false;
    return GetColor(VinylLayers[layer].colors[colour], SafeType(), hue, s, v);
}

int VehicleCustomizations::GetNumDecals() const {
    return SafeNumDecalLayers();
}

bool VehicleCustomizations::InsertDecalLayer(int index, DBCarPart *part) {
    if (NumDecalLayers < 0 || NumDecalLayers > kNumLayers)
        return false;
    if (!InsertLayer(DecalLayers, NumDecalLayers, DecalMirrorBits, index, kNumLayers))
        return false;
    // Picks the place InsertLayer() used: index, or the old count if index lies beyond it.
    SetDecalPart(index < NumDecalLayers - 1 ? index : NumDecalLayers - 1, part);
    return true;
}

bool VehicleCustomizations::DeleteDecalLayer(int index) {
    return DeleteLayer(DecalLayers, NumDecalLayers, DecalMirrorBits, index);
}

bool VehicleCustomizations::MoveDecalLayer(bool up, int index) {
    return MoveLayer(DecalLayers, NumDecalLayers, DecalMirrorBits, up, index);
}

void VehicleCustomizations::SetDecalMirror(int i, bool on) {
    SetBit(DecalMirrorBits, i, on);
}

bool VehicleCustomizations::GetDecalMirror(int i) const {
    return GetBit(DecalMirrorBits, i);
}

bool VehicleCustomizations::SetDecalPart(int i, DBCarPart *part) {
    // Decal parts are looked up in the same vector vinyl slot as vinyl parts.
    return i >= 0 && i < kNumLayers && SetLayerPart(DecalLayers[i].decalPart, part);
}

bool VehicleCustomizations::GetDecalPart(int i, DBCarPart &part) const {
    return i >= 0 && i < kNumLayers && GetLayerPart(DecalLayers[i].decalPart, SafeType(), part);
}

bool VehicleCustomizations::SetDecalTransform(int i, const VinylSystem::VinylTransformPacked *t) {
    if (i < 0 || i >= kNumLayers || !t)
        return false;
    DecalLayers[i].transform = *t;
    return true;
}

bool VehicleCustomizations::GetDecalTransform(int i, VinylSystem::VinylTransformPacked &t) const {
    if (i < 0 || i >= kNumLayers)
        return false;
    t = DecalLayers[i].transform;
    return true;
}

bool VehicleCustomizations::SetDecalColor(int layer, int colour, DBCarPart *hue, uint8_t s, uint8_t v) {
    // A decal has one colour, so any colour index but 0 is refused.
    if (layer < 0 || layer >= kNumLayers || colour != 0)
        return false;
    return SetColor(DecalLayers[layer].color, Type, hue, s, v);
}

bool VehicleCustomizations::GetDecalColor(int layer, int colour, DBCarPart &hue, uint8_t &s,
                                          uint8_t &v) const {
    if (layer < 0 || layer >= kNumLayers || colour != 0)
        return false;
    return GetColor(DecalLayers[layer].color, SafeType(), hue, s, v);
}

// ---- Sculpt, paint and tuning

void VehicleCustomizations::SetPaintSV(int paintSlot, float saturation, float variance) {
    // Changes the two values only; customPaintsValid for the slot stays as it was.
    if (paintSlot < 0 || paintSlot >= kNumPaints)
        return;
    customPaints[paintSlot].saturation = saturation;
    customPaints[paintSlot].variance = variance;
}

void VehicleCustomizations::SetSculptZoneAmount(int region, int zone, float amount) {
    // Written as a negated comparison so that NaN, which fails every ordered comparison, is
    // refused as well.
    if (region < 0 || region >= kNumMorphRegions || zone < 0 || zone >= kNumMorphZones || !(amount >= 0.0f) ||
        amount > 1.0f)
        return;
    // Kept as whole percent with the rest cut off: 0.255 is stored as 25 and reads back as 0.25.
    MorphValues[region][zone] = static_cast<uint8_t>(static_cast<int>(amount * 100.0f));
}

float VehicleCustomizations::GetSculptZoneAmount(int region, int zone) const {
    // -1 cannot be a stored amount, so it tells a bad region or zone from a zone at zero.
    if (region < 0 || region >= kNumMorphRegions || zone < 0 || zone >= kNumMorphZones)
        return -1.0f;
    return static_cast<float>(MorphValues[region][zone]) * 0.01f;
}

void VehicleCustomizations::SetTuningValue(uint32_t index, float value) {
    if (index < static_cast<uint32_t>(kNumTuningValues))
        PhysicsTuning[index] = value;
}

float VehicleCustomizations::GetTuningValue(uint32_t index) const {
    // An index out of range reads as 0, the same as a cleared value.
    return index < static_cast<uint32_t>(kNumTuningValues) ? PhysicsTuning[index] : 0.0f;
}

void VehicleCustomizations::SetTuningValue(const Attrib::RefSpec &slider, float value) {
    // A negative slider index becomes a very large unsigned one, which the bound test in the index
    // overload then ignores.
    SetTuningValue(static_cast<uint32_t>(RideInfo::GetArrayIndexForSlider(slider)), value);
}

float VehicleCustomizations::GetTuningValue(const Attrib::RefSpec &slider) const {
    return GetTuningValue(static_cast<uint32_t>(RideInfo::GetArrayIndexForSlider(slider)));
}

// ---- Conversions

bool VehicleCustomizations::SetCustomPaintFromPresetRide(int carTypeKey, const PresetRidePaint &paint) {
    // Looks up the preset's paint group and swatch as parts of this car and installs both in the
    // part slots that belong to the paint slot. The group is searched with kit number 0, the
    // swatch with the preset's own.
    const int slot = static_cast<int>(paint.mSlotID);
    if (slot < 0 || slot >= kNumPaints)
        return false;
    // Cleared first and set again only at the end, so each failing return below leaves the paint
    // marked invalid. The group may already be installed when the swatch fails.
    customPaintsValid[slot] = 0;
    const ePaintSlot p = static_cast<ePaintSlot>(slot);
    const CAR_SLOT_ID groupSlot = RideInfo::CarPaintGroupSlotFromPaintSlot(p);
    const CAR_SLOT_ID swatchSlot = RideInfo::CarPaintSwatchSlotFromPaintSlot(p);
    uint32_t s, pi, k;
    DBCarPart group{}, swatch{};
    const Attrib::Collection *gc = paint.mGroup.GetCollection();
    if (!gc || !CarPartDB.GetCarPart(group, "CustomPaint - group", carTypeKey, gc->GetKey(), 0, groupSlot) ||
        !group.isValid || !CarPartDB.FindPartIndex(group, carTypeKey, s, pi, k))
        return false;
    int16_t packed = 0;
    if (Pack(s, pi, k, packed))
        InstalledParts[groupSlot] = packed;
    const Attrib::Collection *sc = paint.mSwatch.GetCollection();
    if (!sc ||
        !CarPartDB.GetCarPart(swatch, "CustomPaint - swatch", carTypeKey, sc->GetKey(),
                              static_cast<int>(paint.mKitNumber), swatchSlot) ||
        !swatch.isValid || !CarPartDB.FindPartIndex(swatch, carTypeKey, s, pi, k))
        return false;
    packed = 0;
    // If the indices cannot be packed, the slot keeps what it had.
    if (Pack(s, pi, k, packed))
        InstalledParts[swatchSlot] = packed;
    customPaints[slot].saturation = paint.mSaturation;
    customPaints[slot].variance = paint.mVariance;
    customPaintsValid[slot] = 1;
    return true;
}

void VehicleCustomizations::ReadFrom(const Attrib::Gen::presetride &preset) {
    // The car type is found by hashing the vehicle's model name. Type is not set here, and part
    // slots the preset does not mention keep their values.
    const Attrib::Gen::pvehicle vehicle(preset.CarType());
    const char *model = vehicle.GetConstCollection() ? vehicle.MODEL().GetString() : nullptr;
    const int carTypeKey = static_cast<int>(bStringHash(model ? model : ""));
    bluePrintType = static_cast<BluePrintType>(preset.BluePrint());
    // A preset without these keeps the defaulted values.
    int32_t kit = 0;
    if (preset.KitType(kit))
        kitType = static_cast<KIT_TYPE>(kit);
    if (preset.KitNumber(kit))
        kitNum = static_cast<uint32_t>(kit);
    float height = 0.0f;
    if (preset.RideHeight(height))
        RideHeight = height;
    for (unsigned i = 0; i < preset.Num_Parts(); ++i) {
        const PresetRidePart &e = preset._Parts(i);
        if (!e.mPart.GetCollection() || e.mSlotID >= static_cast<uint32_t>(kNumParts))
            continue;
        // The database numbers a car's slots separately from CAR_SLOT_ID. A negative answer means
        // there is no index for this slot, and the preset entry is skipped.
        const int slotsIndex = CarPartDB.GetSlotIndex(carTypeKey, static_cast<int>(e.mSlotID));
        if (slotsIndex < 0)
            continue;
        uint32_t p = e.mPartArrayIndex, k = e.mKitNumber;
        // A hood entry with kit number 2 is stored as part 0 of kit 0.
        if (e.mSlotID == CARSLOTID_HOOD && k == 2)
            p = k = 0;
        SetInstalledPart(carTypeKey, static_cast<uint32_t>(slotsIndex), p, k,
                         static_cast<CAR_SLOT_ID>(e.mSlotID));
    }
    for (unsigned i = 0; i < preset.Num_Paints(); ++i) {
        SetCustomPaintFromPresetRide(carTypeKey, preset._Paints(i));
        if (i < static_cast<unsigned>(kNumPaints))
            partBaseMaterials[i] = 0;
    }
    // Runs after the parts and paints, so a removal wins over an entry that has just filled the
    // same slot.
    for (unsigned i = 0; i < preset.Num_RemovedParts(); ++i) {
        const int slot = preset._RemovedParts(i);
        if (slot >= 0 && slot < kNumParts)
            InstalledParts[slot] = -1;
    }
    // Regions the preset does not list must end up at zero, so the whole table is cleared before
    // the listed ones are filled.
    std::memset(MorphValues, 0, sizeof(MorphValues));
    for (unsigned i = 0; i < preset.Num_Autosculpt(); ++i) {
        const PresetRideAutosculpt &a = preset._Autosculpt(i);
        if (a.mRegionID >= static_cast<uint32_t>(kNumMorphRegions))
            continue;
        const float zones[10] = {a.mSculptZone0, a.mSculptZone1, a.mSculptZone2, a.mSculptZone3,
                                 a.mSculptZone4, a.mSculptZone5, a.mSculptZone6, a.mSculptZone7,
                                 a.mSculptZone8, a.mSculptZone9};
        for (int z = 0; z < 10; ++z)
            MorphValues[a.mRegionID][z] = static_cast<uint8_t>(static_cast<int>(zones[z] * 100.0f));
    }
    int32_t livery = -1;
    LiveryID = preset.Livery(livery) ? livery : -1;
    // With the counts at zero, whatever the layer arrays still hold is not applied by WriteTo().
    NumDecalLayers = 0;
    NumVinylLayers = 0;
}

void VehicleCustomizations::WriteTo(RideInfo *ride) const {
    // Rebuilds the ride in layers: stock parts, then the kit, then the stored parts on top. This
    // order lets a slot that holds no stored part keep what the kit gave it, which is how
    // ReadFrom() leaves out parts that a kit supplies.
    if (!ride)
        return;
    const int type = static_cast<int>(ride->Type);
    ride->SetBluePrintType(static_cast<BluePrintType>(GetBluePrintIndex()));
    ride->SetStockParts();
    ride->CreateRideForKit(SafeKitType(), kitNum, false);
    for (int slot = 0; slot < kNumParts; ++slot) {
        // A fresh part for each slot, so nothing carries over from the slot before.
        DBCarPart part{};
        if (GetInstalledPart(static_cast<CAR_SLOT_ID>(slot), type, part))
            ride->SetPart(slot, &part, true);
    }
    for (int p = 0; p < kNumPaints; ++p)
        ride->SetUpCustomPaint(static_cast<uint8_t>(p), customPaints[p].saturation, customPaints[p].variance);
    // GetInstalledPart() already put the material into stored parts; this pass also reaches parts
    // that came from the kit. It must follow the part loop, since it edits the parts now on the
    // ride.
    for (int slot = 0; slot < kNumParts; ++slot) {
        const int paint = PaintSlotOf(slot);
        DBCarPart *part = paint != kNoPaintSlot && paint < kNumPaints ? ride->GetPart(slot) : nullptr;
        if (part)
            part->materialFlags =
                static_cast<uint16_t>((part->materialFlags & ~0x7u) | (partBaseMaterials[paint] & 0x7));
    }
    ride->SetRideHeight(RideHeight);
    // The ride's layers go first, so that inserting at 0, 1, 2 and so on below appends to an empty
    // list.
    ride->DeleteAllVinylLayers();
    ride->DeleteAllDecalLayers();
    for (int r = 0; r < kNumMorphRegions; ++r)
        for (int z = 0; z < kNumMorphZones; ++z)
            ride->mAutoSculpt.mRegionList[r].SetSculptZoneAmount(
                static_cast<SculptZoneID>(z), static_cast<float>(MorphValues[r][z]) * 0.01f);
    // Clears the livery so that an old one does not remain when no livery is stored or its part is
    // not found.
    ride->SetPart(CARSLOTID_LIVERY, nullptr, true);
    const int vinyls = SafeNumVinylLayers();
    for (int i = 0; i < vinyls; ++i) {
        // The layer has to exist before the setters below can address it by i.
        ride->InsertVinylLayer(i);
        DBCarPart part{};
        // The result is not needed: part.isValid carries it. A missing part is passed as null and
        // the layer is kept, so later layers hold their positions.
        GetVinylPart(i, part);
        ride->SetVinylPart(i, part.isValid ? &part : nullptr);
        ride->SetVinylTransform(i, VinylLayers[i].transform);
        for (int c = 0; c < 4; ++c) {
            DBCarPart hue{};
            // These stay 0 when the colour has no hue, because GetVinylColor() does not write them
            // then.
            uint8_t s = 0, v = 0;
            GetVinylColor(i, c, hue, s, v);
            ride->SetVinylColorHuePart(i, c, hue.isValid ? &hue : nullptr);
            ride->SetVinylColorSaturation(i, c, s);
            ride->SetVinylColorBrightness(i, c, v);
        }
        ride->SetVinylMirror(i, GetVinylMirror(i));
    }
    const int decals = SafeNumDecalLayers();
    for (int i = 0; i < decals; ++i) {
        ride->InsertDecalLayer(i);
        // Decals follow the vinyl steps: insert, then part, transform, hue and mirror, with null
        // standing for a part or hue that was not found.
        DBCarPart part{};
        GetDecalPart(i, part);
        ride->SetDecalPart(i, part.isValid ? &part : nullptr);
        ride->SetDecalTransform(i, DecalLayers[i].transform);
        DBCarPart hue{};
        uint8_t s = 0, v = 0;
        GetDecalColor(i, 0, hue, s, v);
        ride->SetDecalColorHuePart(i, hue.isValid ? &hue : nullptr);
        ride->SetDecalMirror(i, GetDecalMirror(i));
    }
    const int livery = SafeLiveryID();
    // The saved id is turned back into a name hash, which selects the actual part among those of
    // the generic livery.
    if (livery != -1) {
        DBCarPart part{};
        if (CarPartDB.GetCarPartByNameHash(part, "VehicleCustomizations", type,
                                           Attrib::StringHash32("generic_livery"), CARSLOTID_LIVERY, 0,
                                           LiveryNameHashFromID(static_cast<eLiveryID>(livery))) &&
            part.isValid)
            ride->SetPart(CARSLOTID_LIVERY, &part, true);
    }
    ride->EmptyTuning();
    for (int i = 0; i < kNumTuningValues; ++i)
        ride->SetTuning(i, PhysicsTuning[i]);
}

void VehicleCustomizations::ReadFrom(const RideInfo *ride) {
    // Captures a live ride, the reverse of WriteTo(). Type, blueprint and kit are stored before
    // the early returns below, so after one of those they are new while the rest keeps its earlier
    // state.
    if (!ride)
        return;
    Type = static_cast<int32_t>(ride->Type);
    bluePrintType = ride->GetBluePrintType();
    kitType = ride->GetKitTypeInstalled();
    kitNum = ride->GetKitNumInstalled();
    const char *name = GetCarTypeName(ride->Type);
    if (!name || !*name)
        return;
    // Parts a kit supplies are not stored: WriteTo gets them from the kit.
    const Attrib::Collection *baseKit = RideInfo::GetKitCollection(Type, KIT_TYPE_BASE, 0);
    const Attrib::Collection *installedKit = static_cast<uint32_t>(kitType) <= KIT_TYPE_WIDEBODY
                                                 ? RideInfo::GetKitCollection(Type, kitType, kitNum)
                                                 : nullptr;
    if (static_cast<uint32_t>(kitType) > KIT_TYPE_WIDEBODY)
        return;
    // Tells whether a kit lists the given part collection by walking the kit's "part" array.
    // Collections are compared by address, not by content.
    auto inKit = [](const Attrib::Collection *kit, const Attrib::Collection *part) {
        if (!kit || !part)
            return false;
        const Attrib::Instance instance(kit, 0);
        const Attrib::Key key = Attrib::StringToLowerCaseKey("part");
        const uint32_t n = instance.Get(key).GetLength();
        for (uint32_t i = 0; i < n; ++i) {
            const auto *e = static_cast<const CCarKitSlotEntry *>(instance.GetAttributePointer(key, i));
            if (e && e->part.GetCollection() == part)
                return true;
        }
        return false;
    };
    for (int slot = 0; slot < kNumParts; ++slot) {
        const DBCarPart *part = ride->GetPart(slot);
        if (!part) {
            // A slot the ride leaves empty is written as -1.
            InstalledParts[slot] = -1;
            continue;
        }
        const Attrib::Collection *coll = part->partAttributes.get();
        // Both the collection and the kit number must match, since membership alone does not show
        // which kit's version is fitted. The slot keeps its present value, so it reads as empty
        // only if Default() or Empty() ran before.
        if ((inKit(baseKit, coll) && part->kitNum == 0) ||
            (inKit(installedKit, coll) && part->kitNum == kitNum))
            continue;
        uint32_t s, p, k;
        int16_t packed = -1;
        // A part that has no index for this car, or one that does not fit the packed form, is
        // saved as an empty slot.
        if (!CarPartDB.FindPartIndex(*part, Type, s, p, k) || !Pack(s, p, k, packed))
            packed = -1;
        InstalledParts[slot] = packed;
    }
    RideHeight = ride->GetRideHeight();
    for (int p = 0; p < kNumPaints; ++p) {
        const CarPaintPart *paint = nullptr;
        ride->GetCustomPaintInfo(static_cast<uint8_t>(p), &paint);
        if (paint && paint->valid) {
            DBCarPart *group = nullptr, *hue = nullptr;
            float s = 0, v = 0;
            // Saturation and variance come from this call. The group and hue it returns are not
            // used; their indices are taken from the ride's part slots below.
            paint->GetCarPartColor(&group, &hue, &s, &v);
            customPaints[p].saturation = s;
            customPaints[p].variance = v;
            // Packs the indices of the part in a slot, or gives 0 if there is no such part or it
            // cannot be found.
            auto packedOf = [&](CAR_SLOT_ID slot) -> uint16_t {
                const DBCarPart *part = ride->GetPart(slot);
                uint32_t a, b, c;
                int16_t packed = 0;
                if (part && CarPartDB.FindPartIndex(*part, Type, a, b, c))
                    Pack(a, b, c, packed);
                return static_cast<uint16_t>(packed);
            };
            customPaints[p].group =
                packedOf(RideInfo::CarPaintGroupSlotFromPaintSlot(static_cast<ePaintSlot>(p)));
            customPaints[p].hue =
                packedOf(RideInfo::CarPaintSwatchSlotFromPaintSlot(static_cast<ePaintSlot>(p)));
            customPaintsValid[p] = 1;
        } else {
            customPaintsValid[p] = 0;
        }
        partBaseMaterials[p] = 0;
    }
    // Where several part slots share a paint slot, the last one in slot order decides the
    // material; if that slot has no part, the material becomes 0.
    for (int slot = 0; slot < kNumParts; ++slot) {
        const int paint = PaintSlotOf(slot);
        if (paint == kNoPaintSlot || paint >= kNumPaints)
            continue;
        const DBCarPart *part = ride->GetPart(slot);
        partBaseMaterials[paint] = part ? static_cast<uint8_t>(part->materialFlags & 0x7) : 0;
    }
    NumVinylLayers = ride->GetNumVinylLayers();
    // The count is copied as the ride gives it, so the loop needs the array size as a second
    // bound. SafeNumVinylLayers() applies the same limit when the count is read back.
    for (int i = 0; i < NumVinylLayers && i < kNumLayers; ++i) {
        SetVinylPart(i, ride->GetVinylPart(i));
        SetVinylTransform(i, &ride->GetVinylTransform(i));
        for (int c = 0; c < 4; ++c)
            SetVinylColor(i, c, ride->GetVinylColorHuePart(i, c), ride->GetVinylColorSaturation(i, c),
                          ride->GetVinylColorBrightness(i, c));
        SetVinylMirror(i, ride->GetVinylMirror(i));
    }
    NumDecalLayers = ride->GetNumDecalLayers();
    for (int i = 0; i < NumDecalLayers && i < kNumLayers; ++i) {
        SetDecalPart(i, ride->GetDecalPart(i));
        SetDecalTransform(i, &ride->GetDecalTransform(i));
        const VinylColorPartInfo &c = ride->mDecalLayers[i].color;
        // SetDecalColor() takes a pointer to a non-const part, hence the cast. An invalid hue goes
        // in as null and is stored as no hue.
        SetDecalColor(i, 0, c.hue.isValid ? const_cast<DBCarPart *>(&c.hue) : nullptr, c.saturation,
                      c.brightness);
        SetDecalMirror(i, ride->GetDecalMirror(i));
    }
    // Sculpt amounts become whole percent, which WriteTo() multiplies by 0.01 again.
    for (int r = 0; r < kNumMorphRegions; ++r)
        for (int z = 0; z < kNumMorphZones; ++z)
            MorphValues[r][z] = static_cast<uint8_t>(static_cast<int>(
                ride->mAutoSculpt.mRegionList[r].GetSculptZoneAmount(static_cast<SculptZoneID>(z)) * 100.0f));
    EmptyTuningValues();
    // Only the slider position is kept from a tuning record; WriteTo() hands it back through
    // SetTuning().
    for (int i = 0; i < kNumTuningValues; ++i)
        PhysicsTuning[i] = ride->GetTuningRecord(i).position;
    const DBCarPart *livery = ride->GetPart(CARSLOTID_LIVERY);
    // The livery is kept as an id worked out from the part's name hash, or -1 when the ride has
    // none.
    LiveryID = livery ? LiveryIDFromNameHash(livery->GetPartNameHash()) : -1;
}
