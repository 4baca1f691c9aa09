// A ride's vinyl and decal layers, the skin layers made of them, and the
// front-end preset skins that fill a ride.

#include "World/RideLayers.hpp"

#include <cstdio>
#include <cstring>

#include "FEng/FEHash.hpp"
#include "Misc/ResourceFile.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bCrc32.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/LightMaterial.hpp"
#include "World/CarPartDatabase.hpp"
#include "World/RideInfo.hpp"
#include "World/RidePresets.hpp"

// Turns a ride's stacks of vinyls and decals into one ordered drawing list: the vinyls, then a
// window mask, then the decals, where a mirrored decal takes a second entry right after its own.
// Insert, Delete and Move edit the stacks and carry each layer's mirror bit along with its record.
// The count, index and part getters share the list order, and GetRasterizationLayer follows it to
// fill one entry's drawing record. A livery part empties the list, and a vector vinyl part cuts it
// to a single entry. Preset skins stay in their chunk's memory, linked on this list, until one is
// looked up by name hash and copied into a ride.
bTList32<PresetSkin> PresetSkinList;

namespace {

const VinylSystem::VinylTransformPacked kIdentity;

bool MirrorOf(const DBCarPart *part) {
    return part->GetAppliedAttributeIParam(bStringHash("MIRROR"), 0) == 1;
}

// Opens an empty layer at pos, or at the end when pos lies beyond it: with three layers, a pos of
// 7 lands at 3. A full stack or an out-of-range pos changes nothing.
template <class Layer, class Bits> void Insert(Layer *layers, uint16_t &count, Bits &bits, int pos) {
    if (pos < 0 || pos >= RideInfo::kNumLayers || count >= RideInfo::kNumLayers)
        return;
    const int p = pos < count ? pos : count;
    // Runs from the top down so that no record is overwritten before it has been copied up. Bit i
    // moves to i + 1 with its layer, otherwise the mirror setting would end up on a neighbour.
    for (int i = count - 1; i >= p; --i) {
        layers[i + 1] = layers[i];
        const Bits bit = static_cast<Bits>(1) << i;
        const Bits up = static_cast<Bits>(1) << (i + 1);
        bits = (bits & bit) ? (bits | up) : (bits & ~up);
    }
    // The old record at p has already been copied up, so zeroing leaves the new layer with invalid
    // part handles, which the getters report as null.
    std::memset(static_cast<void *>(&layers[p]), 0, sizeof(Layer));
    bits &= ~(static_cast<Bits>(1) << p);
    ++count;
}

// Closes the gap by copying each higher layer and its mirror bit down one place, from the bottom
// up. The record past the new end keeps its old contents, and only the lowered count hides it.
template <class Layer, class Bits> void Delete(Layer *layers, uint16_t &count, Bits &bits, int i) {
    if (count == 0 || i < 0 || i >= count)
        return;
    for (int k = i; k + 1 < count; ++k) {
        layers[k] = layers[k + 1];
        const Bits from = static_cast<Bits>(1) << (k + 1);
        const Bits to = static_cast<Bits>(1) << k;
        bits = (bits & from) ? (bits | to) : (bits & ~to);
    }
    --count;
}

// Swaps a layer with its neighbour, where up means towards the higher index. Returns false at
// either end of the stack, with nothing changed.
template <class Layer, class Bits> bool Move(Layer *layers, uint16_t count, Bits &bits, bool up, int i) {
    const int j = up ? i + 1 : i - 1;
    if (i < 0 || i >= count || j < 0 || j >= count)
        return false;
    Layer t = layers[i];
    layers[i] = layers[j];
    layers[j] = t;
    const Bits bi = static_cast<Bits>(1) << i, bj = static_cast<Bits>(1) << j;
    // Both bits are read before either is written, because the first assignment to bits would
    // otherwise destroy the value that the second one needs.
    const bool mi = (bits & bi) != 0, mj = (bits & bj) != 0;
    bits = mj ? (bits | bi) : (bits & ~bi);
    bits = mi ? (bits | bj) : (bits & ~bj);
    return true;
}

// Stores a copy of the part in the layer, not a pointer to it. Null and invalid parts both clear
// the handle.
void SetHandle(DBCarPart &to, const DBCarPart *part) {
    if (part && part->isValid) {
        to = *part;
        to.isValid = 1;
    } else {
        // The whole handle is zeroed, not just isValid, because the layer checksums run over raw
        // record bytes and leftover data would make two empty handles differ.
        std::memset(&to, 0, sizeof(to));
    }
}

// The pointer leads into the layer record itself. After an insert, delete or move it may show a
// different layer's part, so it should not be kept across such edits.
DBCarPart *HandleOrNull(const DBCarPart &p) {
    return p.isValid ? const_cast<DBCarPart *>(&p) : nullptr;
}

} // namespace

void RideInfo::InsertVinylLayer(int pos) {
    Insert(mVinylLayers, mNumVinylLayers, mVinylMirrorBits, pos);
}
void RideInfo::InsertDecalLayer(int pos) {
    Insert(mDecalLayers, mNumDecalLayers, mDecalMirrorBits, pos);
}
void RideInfo::DeleteVinylLayer(int i) {
    Delete(mVinylLayers, mNumVinylLayers, mVinylMirrorBits, i);
}
void RideInfo::DeleteDecalLayer(int i) {
    Delete(mDecalLayers, mNumDecalLayers, mDecalMirrorBits, i);
}
bool RideInfo::MoveVinylLayer(bool up, int i) {
    return Move(mVinylLayers, mNumVinylLayers, mVinylMirrorBits, up, i);
}
bool RideInfo::MoveDecalLayer(bool up, int i) {
    return Move(mDecalLayers, mNumDecalLayers, mDecalMirrorBits, up, i);
}

// At most one stack is open for editing: this refuses while a decal is open, and OpenDecalLayer
// does the reverse. Calling it again with another index switches to that vinyl.
void RideInfo::OpenVinylLayer(int i) {
    if (mEditingDecal || i < 0 || i >= mNumVinylLayers)
        return;
    mVinylEditLayer = static_cast<uint16_t>(i);
    mEditingVinyl = 1;
    mEditingDecal = 0;
}

void RideInfo::OpenDecalLayer(int i) {
    if (mEditingVinyl || i < 0 || i >= mNumDecalLayers)
        return;
    mDecalEditLayer = static_cast<uint16_t>(i);
    mEditingDecal = 1;
    mEditingVinyl = 0;
}

// A valid part also sets the layer's mirror bit from its MIRROR attribute, so SetVinylMirror has
// to come after this call to override it. Colours and transform are kept.
void RideInfo::SetVinylPart(int i, DBCarPart *part) {
    if (i < 0 || i >= mNumVinylLayers || !part)
        return;
    if (part->isValid) {
        SetHandle(mVinylLayers[i].vinyl, part);
        const uint32_t bit = 1u << i;
        mVinylMirrorBits = MirrorOf(part) ? (mVinylMirrorBits | bit) : (mVinylMirrorBits & ~bit);
    } else {
        // An invalid part empties the handle but leaves the mirror bit alone. A null part never
        // gets here and changes nothing.
        SetHandle(mVinylLayers[i].vinyl, nullptr);
    }
}

DBCarPart *RideInfo::GetVinylPart(int i) const {
    return i >= 0 && i < mNumVinylLayers ? HandleOrNull(mVinylLayers[i].vinyl) : nullptr;
}

void RideInfo::SetDecalPart(int i, DBCarPart *part) {
    if (i < 0 || i >= mNumDecalLayers || !part)
        return;
    SetHandle(mDecalLayers[i].decal, part);
}

DBCarPart *RideInfo::GetDecalPart(int i) const {
    return i >= 0 && i < mNumDecalLayers ? HandleOrNull(mDecalLayers[i].decal) : nullptr;
}

// Null is ignored here, so clearing a vinyl hue takes a part whose isValid is 0.
// SetDecalColorHuePart differs: null clears the hue there.
void RideInfo::SetVinylColorHuePart(int i, int c, DBCarPart *part) {
    if (!part || i < 0 || i >= mNumVinylLayers || c < 0 || c >= 4)
        return;
    SetHandle(mVinylLayers[i].colors[c].hue, part);
}

void RideInfo::SetVinylColorSaturation(int i, int c, uint8_t v) {
    if (i >= 0 && i < mNumVinylLayers && c >= 0 && c < 4)
        mVinylLayers[i].colors[c].saturation = v;
}

void RideInfo::SetVinylColorBrightness(int i, int c, uint8_t v) {
    if (i >= 0 && i < mNumVinylLayers && c >= 0 && c < 4)
        mVinylLayers[i].colors[c].brightness = v;
}

DBCarPart *RideInfo::GetVinylColorHuePart(int i, int c) const {
    return i >= 0 && i < mNumVinylLayers && c >= 0 && c < 4 ? HandleOrNull(mVinylLayers[i].colors[c].hue)
                                                            : nullptr;
}

uint8_t RideInfo::GetVinylColorSaturation(int i, int c) const {
    return i >= 0 && i < mNumVinylLayers && c >= 0 && c < 4 ? mVinylLayers[i].colors[c].saturation : 0;
}

uint8_t RideInfo::GetVinylColorBrightness(int i, int c) const {
    return i >= 0 && i < mNumVinylLayers && c >= 0 && c < 4 ? mVinylLayers[i].colors[c].brightness : 0;
}

void RideInfo::SetDecalColorHuePart(int i, DBCarPart *part) {
    if (i >= 0 && i < mNumDecalLayers)
        SetHandle(mDecalLayers[i].color.hue, part);
}

void RideInfo::SetDecalColorSaturation(int i, uint8_t v) {
    if (i >= 0 && i < mNumDecalLayers)
        mDecalLayers[i].color.saturation = v;
}

void RideInfo::SetDecalColorBrightness(int i, uint8_t v) {
    if (i >= 0 && i < mNumDecalLayers)
        mDecalLayers[i].color.brightness = v;
}

DBCarPart *RideInfo::GetDecalColorHuePart(int i) const {
    return i >= 0 && i < mNumDecalLayers ? HandleOrNull(mDecalLayers[i].color.hue) : nullptr;
}

uint8_t RideInfo::GetDecalColorSaturation(int i) const {
    return i >= 0 && i < mNumDecalLayers ? mDecalLayers[i].color.saturation : 0;
}

uint8_t RideInfo::GetDecalColorBrightness(int i) const {
    return i >= 0 && i < mNumDecalLayers ? mDecalLayers[i].color.brightness : 0;
}

void RideInfo::SetVinylTransform(int i, const VinylSystem::VinylTransformPacked &t) {
    if (i >= 0 && i < mNumVinylLayers)
        mVinylLayers[i].transform = t;
}

// Returns a reference into the layer array, or to the shared kIdentity for a bad index, which is
// why kIdentity must live at file scope and not be a local.
const VinylSystem::VinylTransformPacked &RideInfo::GetVinylTransform(int i) const {
    return i >= 0 && i < mNumVinylLayers ? mVinylLayers[i].transform : kIdentity;
}

void RideInfo::SetDecalTransform(int i, const VinylSystem::VinylTransformPacked &t) {
    if (i >= 0 && i < mNumDecalLayers)
        mDecalLayers[i].transform = t;
}

const VinylSystem::VinylTransformPacked &RideInfo::GetDecalTransform(int i) const {
    return i >= 0 && i < mNumDecalLayers ? mDecalLayers[i].transform : kIdentity;
}

// The bound is kNumLayers and not the current count, so a bit can be set for a slot with no layer.
// Inserting a layer at that slot clears it again.
void RideInfo::SetVinylMirror(int i, bool on) {
    if (i < 0 || i >= kNumLayers)
        return;
    const uint32_t bit = 1u << i;
    mVinylMirrorBits = on ? (mVinylMirrorBits | bit) : (mVinylMirrorBits & ~bit);
}

bool RideInfo::GetVinylMirror(int i) const {
    return i >= 0 && i < kNumLayers && (mVinylMirrorBits >> i) & 1u;
}

void RideInfo::SetDecalMirror(int i, bool on) {
    if (i < 0 || i >= kNumLayers)
        return;
    const uint64_t bit = 1ull << i;
    mDecalMirrorBits = on ? (mDecalMirrorBits | bit) : (mDecalMirrorBits & ~bit);
}

bool RideInfo::GetDecalMirror(int i) const {
    return i >= 0 && i < kNumLayers && (mDecalMirrorBits >> i) & 1u;
}

// A vector vinyl part stands in for the whole stack, so its name hash is returned whatever count
// is. Otherwise the CRC covers the first count records, clamped to the array.
uint32_t RideInfo::GetVinylLayersChecksum(int count) const {
    if (const DBCarPart *v = GetPart(CARSLOTID_VECTORVINYL))
        return v->GetPartNameHash();
    const int n = count < 0 ? 0 : count > kNumLayers ? kNumLayers : count;
    return bCalculateCrc32(mVinylLayers, n * static_cast<int>(sizeof(VinylLayerPartInfo)), 0xFFFFFFFFu);
}

// Works like the vinyl checksum, except that here the livery slot is the one that overrides the
// stack.
uint32_t RideInfo::GetDecalLayersChecksum(int count) const {
    if (const DBCarPart *l = GetPart(CARSLOTID_LIVERY))
        return l->GetPartNameHash();
    const int n = count < 0 ? 0 : count > kNumLayers ? kNumLayers : count;
    return bCalculateCrc32(mDecalLayers, n * static_cast<int>(sizeof(DecalLayerPartInfo)), 0xFFFFFFFFu);
}

// Sums everything that affects the drawn result, wrapping at 32 bits. The differing multipliers
// keep similar edit states apart: vinyl 3 open adds 7877 + 3 * 7879 = 31514, while decal 3 open
// adds 7883 + 3 * 7901 = 31586, if the other index is 0.
uint32_t RideInfo::GetRasterizationAllLayersChecksum() const {
    return (Type - 1) + GetVinylLayersChecksum(mNumVinylLayers) + GetDecalLayersChecksum(mNumDecalLayers) +
           mVinylMirrorBits + static_cast<uint32_t>(mDecalMirrorBits) + mFastVinyl * 7873u +
           mEditingVinyl * 7877u + mVinylEditLayer * 7879u + mEditingDecal * 7883u + mDecalEditLayer * 7901u;
}

// Covers only what lies beneath the open layer, so changes to the open layer itself leave the
// value as it is. With nothing open the result is 0.
uint32_t RideInfo::GetRasterizationLowerLayersChecksum() const {
    if (mEditingVinyl) {
        const int e = mVinylEditLayer;
        // The mask keeps the mirror bits below the open layer: for e = 3 it is 7, which is bits 0
        // to 2. For e = 0 it is 0.
        return (Type - 1) + GetVinylLayersChecksum(e) + (mVinylMirrorBits & ((1u << e) - 1u));
    }
    if (mEditingDecal) {
        const int e = mDecalEditLayer;
        // Decals are drawn over the vinyls, so the full vinyl stack and all its mirror bits count
        // as lower layers here.
        return (Type - 1) + GetVinylLayersChecksum(mNumVinylLayers) + GetDecalLayersChecksum(e) +
               mVinylMirrorBits +
               (static_cast<uint32_t>(mDecalMirrorBits) & static_cast<uint32_t>((1ull << e) - 1u));
    }
    return 0;
}

bool RideInfo::HasPreRasterizedLivery() const {
    return GetPart(CARSLOTID_LIVERY) != nullptr;
}

uint32_t RideInfo::GetPreRasterizedLiveryNameHash() const {
    const DBCarPart *livery = GetPart(CARSLOTID_LIVERY);
    const char *type = GetCarTypeName(Type);
    const char *name = livery ? livery->GetName() : nullptr;
    if (!type || !name)
        return 0;
    char text[64];
    // The hash is taken from the text as stored, so a combined name longer than 63 characters is
    // hashed in its cut form.
    std::snprintf(text, sizeof(text), "%s_%s", type, name);
    return bStringHash(text);
}

int RideInfo::GetNumRasterizationVinyls() const {
    if (HasPreRasterizedLivery())
        return 0;
    if (GetPart(CARSLOTID_VECTORVINYL))
        return 1;
    // While a vinyl is open, the layers above it are left out: with vinyl 2 of 5 open, vinyls 0 to
    // 2 make three.
    return mEditingVinyl ? mVinylEditLayer + 1 : mNumVinylLayers;
}

// Decals lie above every vinyl, so none are counted while a vinyl is open. With nothing open,
// three decals of which one is mirrored count as four, or as three when countMirrorDecals is
// false.
int RideInfo::GetNumRasterizationDecals(bool countMirrorDecals) const {
    if (HasPreRasterizedLivery() || GetPart(CARSLOTID_VECTORVINYL) || mEditingVinyl)
        return 0;
    int n = mNumDecalLayers;
    if (mEditingDecal)
        n = mDecalEditLayer + (GetDecalMirror(mDecalEditLayer) ? 2 : 1);
    int total = n;
    if (countMirrorDecals)
        for (int i = 0; i < n && i < kNumLayers; ++i)
            total += GetDecalMirror(i) ? 1 : 0;
    return total;
}

// A single mask serves the whole list and is present as soon as either stack has a layer.
int RideInfo::GetNumRasterizationWindowMasks() const {
    if (HasPreRasterizedLivery() || GetPart(CARSLOTID_VECTORVINYL))
        return 0;
    return mNumVinylLayers > 0 || mNumDecalLayers > 0 ? 1 : 0;
}

int RideInfo::GetNumRasterizationLayers() const {
    return GetNumRasterizationVinyls() + GetNumRasterizationDecals(true) + GetNumRasterizationWindowMasks();
}

// Counts distinct artwork, so a mirrored decal is counted without its copy: both entries draw the
// same part. These are the indexes GetVectorArtPart takes.
int RideInfo::GetNumVectorArtParts() const {
    return GetNumRasterizationVinyls() + GetNumRasterizationDecals(false) + GetNumRasterizationWindowMasks();
}

// Walks the decals while p tracks the entry at which each one starts. If only decal 1 of three is
// mirrored, entries 0 to 3 give decal 0, decal 1, decal 1 with mirror set, and decal 2.
int RideInfo::GetDecalLayerFromDecalRasterizationLayer(int r, bool &mirror) const {
    int p = 0;
    for (int i = 0; i < mNumDecalLayers; ++i) {
        const bool m = GetDecalMirror(i);
        if (r == p) {
            mirror = false;
            return i;
        }
        if (m && r == p + 1) {
            mirror = true;
            return i;
        }
        p += 1 + (m ? 1 : 0);
    }
    // With no match, mirror is left unwritten, so the caller has to give it a value beforehand.
    return 0;
}

bool RideInfo::IsRasterizationLayerOpen() const {
    return mEditingVinyl || mEditingDecal;
}

// Gives the open layer's position in the drawing list, or -1 when nothing is open. With two
// vinyls, the mask, and decal 2 open above a mirrored decal 1, that is 2 + 1 + 2 + 1 = 6.
int RideInfo::GetOpenRasterizationLayer() const {
    if (mEditingVinyl)
        return mVinylEditLayer;
    if (mEditingDecal) {
        int mirrored = 0;
        for (int i = 0; i < mDecalEditLayer; ++i)
            mirrored += GetDecalMirror(i) ? 1 : 0;
        return GetNumRasterizationVinyls() + GetNumRasterizationWindowMasks() + mDecalEditLayer + mirrored;
    }
    return -1;
}

// An open vinyl is the last vinyl in the list and the window mask follows it directly, which makes
// two entries. An open decal brings its mirrored copy, if it has one.
int RideInfo::GetNumOpenRasterizationLayers() const {
    if (mEditingVinyl)
        return 2;
    if (mEditingDecal)
        return GetDecalMirror(mDecalEditLayer) ? 2 : 1;
    return 0;
}

// The mask is an ordinary part in the vector vinyl slot, found by the hash of the car type name
// followed by _WINDOW.
DBCarPart *RideInfo::GetWindowMaskPart() const {
    const char *type = GetCarTypeName(Type);
    char text[64];
    std::snprintf(text, sizeof(text), "%s_WINDOW", type ? type : "");
    return CarPartDB.GetCarPart("RideInfo::GetVinylPart", static_cast<int>(Type), CARSLOTID_VECTORVINYL,
                                bStringHash(text), nullptr, -1);
}

// Takes an index in the order vinyls, mask, decals, with each decal appearing once. With a vector
// vinyl fitted, the index is ignored and that part is returned.
DBCarPart *RideInfo::GetVectorArtPart(int i) const {
    if (HasPreRasterizedLivery())
        return nullptr;
    if (DBCarPart *v = GetPart(CARSLOTID_VECTORVINYL))
        return v;
    const int nV = GetNumRasterizationVinyls(), nW = GetNumRasterizationWindowMasks();
    if (i >= 0 && i < nV)
        return GetVinylPart(i);
    if (i == nV && nW == 1)
        return GetWindowMaskPart();
    if (i >= nV + nW && i < nV + GetNumRasterizationDecals(false) + nW)
        return GetDecalPart(i - nV - nW);
    return nullptr;
}

bool RideInfo::HasVinyls() const {
    return HasPreRasterizedLivery() || GetPart(CARSLOTID_VECTORVINYL) || mNumVinylLayers > 0 ||
           mNumDecalLayers > 0;
}

// The livery's own name hash takes precedence. Otherwise the composite skin's hash is given only
// if there is at least one layer to draw, and 0 means no skin.
uint32_t RideInfo::GetSkinNameHash() const {
    if (HasPreRasterizedLivery())
        return GetPreRasterizedLiveryNameHash();
    return GetNumRasterizationLayers() >= 1 ? mCompositeSkinHash : 0;
}

// Returns 0 for a chunk of another kind and 1 for its own, even when it refuses the contents, so
// the result does not tell whether skins were added. A partial record at the end is dropped by the
// division.
int LoaderFEPresetSkins(bChunk *chunk) {
    if (chunk->GetID() != kPresetSkinChunk)
        return 0;
    const int n = chunk->GetSize() / static_cast<int>(sizeof(PresetSkin));
    if ((reinterpret_cast<uintptr_t>(chunk->GetData()) & 3u) != 0) {
        bReleasePrintf("LoaderFEPresetSkins: chunk 0x%08X refused: records not 4-byte aligned\n",
                       chunk->GetID());
        return 1;
    }
    PresetSkin *skins = reinterpret_cast<PresetSkin *>(chunk->GetData());
    // All names are checked before any record is linked, so a refused chunk leaves the list
    // untouched. FindFEPresetSkin later hashes these names as C strings and would read past an
    // unterminated one.
    for (int i = 0; i < n; ++i)
        if (!std::memchr(skins[i].PresetName, 0, sizeof(skins[i].PresetName))) {
            bReleasePrintf("LoaderFEPresetSkins: chunk 0x%08X refused: preset name %d not terminated\n",
                           chunk->GetID(), i);
            return 1;
        }
    // The records are linked where they lie, without a copy, so the chunk's memory must stay in
    // place until the unloader has run. The links come from loaded data and are reset first.
    for (int i = 0; i < n; ++i) {
        skins[i].Next.Offset = skins[i].Prev.Offset = 0;
        PresetSkinList.AddTail(&skins[i]);
    }
    if (PrintChunkLoading)
        bPrintf("LoaderFEPresetSkins: %d preset skin(s)\n", n);
    return 1;
}

// Must run before the chunk's memory is released, since the list nodes are the chunk's own
// records.
int UnloaderFEPresetSkins(bChunk *chunk) {
    if (chunk->GetID() != kPresetSkinChunk)
        return 0;
    // Every loaded preset skin goes, as the chunk's records are all of them.
    while (!PresetSkinList.IsEmpty())
        PresetSkinList.RemoveHead();
    return 1;
}

int LoaderFEPresetCars(bChunk *chunk) {
    return chunk->GetID() == kPresetCarChunk ? 1 : 0;
}

int UnloaderFEPresetCars(bChunk *chunk) {
    return chunk->GetID() == kPresetCarChunk ? 1 : 0;
}

// The hash must come from FEHashUpper to match. Each call rehashes the names in load order, and
// the first match wins if two presets share a name.
PresetSkin *FindFEPresetSkin(uint32_t hash) {
    for (PresetSkin *p : PresetSkinList)
        if (FEHashUpper(p->PresetName) == hash)
            return p;
    return nullptr;
}

// Applies only to racing cars. Replaces the body paint and the vinyl stack, and leaves the decals
// as they were.
void RideInfo::FillWithPreset(const PresetSkin *p) {
    const CarTypeInfo *info = GetCarTypeInfo(Type);
    if (!p || !info || info->UsageType != CAR_USAGE_TYPE_RACING)
        return;
    const int type = static_cast<int>(Type);
    if (p->BodyPaint.hue != 0) {
        DBCarPart *group = CarPartDB.GetCarPart("VehicleCustomizations", type, CARSLOTID_BODY_PAINT_GROUP,
                                                p->BodyPaint.group, nullptr, -1);
        DBCarPart *swatch = CarPartDB.GetCarPart("VehicleCustomizations", type, CARSLOTID_BODY_PAINT_SWATCH,
                                                 p->BodyPaint.hue, nullptr, -1);
        CarPaintPart paint;
        // If the colour cannot be set up, the ride keeps the custom paint it had. Only a preset
        // with a hue of 0 removes it.
        if (paint.SetUpCarPartColor(group, swatch, p->BodyPaint.saturation, p->BodyPaint.variance))
            SetCustomPaintInfo(CUSTOM_PAINT_SLOT_BODY, &paint);
    } else {
        SetCustomPaintInfo(CUSTOM_PAINT_SLOT_BODY, nullptr);
    }
    // The old vinyls go before the lookup, so a preset with no vinyl, or one whose vinyl is not
    // found, leaves the ride with none.
    mNumVinylLayers = 0;
    if (p->VectorVinyl.vinylPartNameHash == 0)
        return;
    DBCarPart *vinyl = CarPartDB.GetCarPart("FillWithPreset", type, CARSLOTID_VECTORVINYL,
                                            p->VectorVinyl.vinylPartNameHash, nullptr, -1);
    if (!vinyl)
        return;
    // Layer 0 is written directly because the count is still 0, and setters such as SetVinylPart
    // would reject the index.
    VinylLayerPartInfo &layer = mVinylLayers[0];
    SetHandle(layer.vinyl, vinyl);
    layer.transform = p->VectorVinyl.transform;
    for (int c = 0; c < 4; ++c) {
        const PresetVinylColor &from = p->VectorVinyl.colors[c];
        VinylColorPartInfo &to = layer.colors[c];
        if (from.huePartNameHash) {
            SetHandle(to.hue, CarPartDB.GetCarPart("FillWithPreset", type, CARSLOTID_VINYL_PAINT,
                                                   from.huePartNameHash, nullptr, -1));
            to.saturation = from.saturation;
            to.brightness = from.brightness;
        } else {
            // The record may still hold an earlier vinyl's colours, so an unused slot has to be
            // cleared explicitly.
            SetHandle(to.hue, nullptr);
            to.saturation = to.brightness = 0;
        }
    }
    // Raised last, once the record is completely filled.
    mNumVinylLayers = 1;
}

namespace {

VinylSystem::ColorPlat MaterialColour(const eLightMaterial *m) {
    VinylSystem::ColorPlat c{0, 0, 0, 255};
    if (!m)
        return c;
    auto channel = [](float v) {
        const int i = static_cast<int>(v * 255.0f);
        return static_cast<uint8_t>(i < 0 ? 0 : i > 255 ? 255 : i);
    };
    c.r = channel(m->feData.DiffuseMaxR);
    c.g = channel(m->feData.DiffuseMaxG);
    c.b = channel(m->feData.DiffuseMaxB);
    return c;
}

void FromPart(RasterizationLayer &out, const DBCarPart *part) {
    out.vinylNameHash = part->GetPartNameHash();
    const char *name = part->GetName();
    out.debugName = name ? name : "";
}

// A packed transform unpacked without touching the stored one.
VinylSystem::VinylTransform Unpacked(const VinylSystem::VinylTransformPacked &packed) {
    VinylSystem::VinylTransformPacked copy = packed;
    return copy.GetTransform();
}

} // namespace

// Takes only the hue from the part; saturation and brightness come from the two bytes. A part of
// 128, 0, 0 with both bytes at 255 therefore gives a full 255, 0, 0. A null part counts as black.
VinylSystem::ColorPlat BuildColor(const DBCarPart *hue, uint8_t saturation, uint8_t brightness) {
    const float k = 1.0f / 255.0f;
    const float r =
        hue ? static_cast<float>(hue->GetAppliedAttributeIParam(bStringHash("RED"), 0) & 0xFF) * k : 0.0f;
    const float g =
        hue ? static_cast<float>(hue->GetAppliedAttributeIParam(bStringHash("GREEN"), 0) & 0xFF) * k : 0.0f;
    const float b =
        hue ? static_cast<float>(hue->GetAppliedAttributeIParam(bStringHash("BLUE"), 0) & 0xFF) * k : 0.0f;
    float h, s, v;
    RGB2HSV(r, g, b, &h, &s, &v);
    float R, G, B;
    HSV2RGB(h, static_cast<float>(saturation) * k, static_cast<float>(brightness) * k, &R, &G, &B);
    VinylSystem::ColorPlat c;
    c.r = static_cast<uint8_t>(static_cast<int>(R * 255.0f));
    c.g = static_cast<uint8_t>(static_cast<int>(G * 255.0f));
    c.b = static_cast<uint8_t>(static_cast<int>(B * 255.0f));
    c.a = 255;
    return c;
}

// Tries the sources in order: a valid custom body paint, the paint part's light material, then the
// part's RED, GREEN and BLUE attributes. With no paint part the result is opaque black.
VinylSystem::ColorPlat RideInfo::GetRasterizationBasePaint() const {
    if (IsCustomPaintValid(CUSTOM_PAINT_SLOT_BODY))
        return MaterialColour(const_cast<RideInfo *>(this)->GetCustomPaintLightMat(CUSTOM_PAINT_SLOT_BODY));
    const DBCarPart *paint = GetPart(CARSLOTID_BODY_PAINT);
    if (!paint)
        return VinylSystem::ColorPlat{0, 0, 0, 255};
    if (const eLightMaterial *m = elGetLightMaterial(paint->GetAppliedAttributeUParam(0x6BA02C05u, 0), 0))
        return MaterialColour(m);
    VinylSystem::ColorPlat c;
    c.r = static_cast<uint8_t>(paint->GetAppliedAttributeIParam(bStringHash("RED"), 0));
    c.g = static_cast<uint8_t>(paint->GetAppliedAttributeIParam(bStringHash("GREEN"), 0));
    c.b = static_cast<uint8_t>(paint->GetAppliedAttributeIParam(bStringHash("BLUE"), 0));
    c.a = 255;
    return c;
}

// Fills out for entry i of the drawing list. A false return means there is nothing to draw, and
// out must then not be used: a missing part is found only after some fields have been reset.
bool RideInfo::GetRasterizationLayer(int i, RasterizationLayer &out) const {
    if (HasPreRasterizedLivery())
        return false;
    const VinylSystem::ColorPlat base = GetRasterizationBasePaint();
    const VinylSystem::ColorPlat fast = VinylSystem::GetOppositeColor(base);
    const int nV = GetNumRasterizationVinyls(), nW = GetNumRasterizationWindowMasks();
    const DBCarPart *vector = GetPart(CARSLOTID_VECTORVINYL);
    // Past the count there is no layer to give: the record stays as it was.
    if (!vector && (i < 0 || i >= nV + GetNumRasterizationDecals(true) + nW))
        return false;
    // Reset up front because the branches below set only the fields they need, and a caller may
    // pass the same record for entry after entry.
    out.mirror = false;
    out.locationValid = false;
    out.numReplaceColors = 0;
    out.transform = VinylSystem::VinylTransform();
    // One vector vinyl covers the whole skin, so i is not checked and the default transform
    // stands, with no colour replacement.
    if (vector) {
        FromPart(out, vector);
        out.fastColour = fast;
        return true;
    }
    if (i < nV) {
        const VinylLayerPartInfo &layer = mVinylLayers[i];
        const DBCarPart *part = GetVinylPart(i);
        if (!part)
            return false;
        FromPart(out, part);
        out.mirror = GetVinylMirror(i);
        out.transform = Unpacked(layer.transform);
        static const char *const kCompare[4] = {"COLOR0ID", "COLOR1ID", "COLOR2ID", "COLOR3ID"};
        // Counts the filled pairs separately from c so that they stay contiguous: if only colours
        // 0 and 2 are usable, they go to places 0 and 1. A colour needs both a nonzero id on the
        // part and a hue on the layer.
        int n = 0;
        for (int c = 0; c < 4; ++c) {
            const uint32_t id = part->GetAppliedAttributeUParam(bStringHash(kCompare[c]), 0);
            const DBCarPart *hue = HandleOrNull(layer.colors[c].hue);
            if (id == 0 || !hue)
                continue;
            // The id is unpacked lowest byte first, so 0x04030201 gives 1, 2, 3, 4.
            out.compareColors[n] =
                VinylSystem::ColorPlat{static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8),
                                       static_cast<uint8_t>(id >> 16), static_cast<uint8_t>(id >> 24)};
            out.replaceColors[n] = BuildColor(hue, layer.colors[c].saturation, layer.colors[c].brightness);
            ++n;
        }
        out.numReplaceColors = n;
        out.fastColour = fast;
        return true;
    }
    if (i == nV && nW == 1) {
        const DBCarPart *mask = GetWindowMaskPart();
        if (!mask)
            return false;
        FromPart(out, mask);
        // The mask takes the body paint itself, where the other layers take its opposite colour.
        out.fastColour = base;
        return true;
    }
    bool copy = false;
    // The vinyls and the mask come first in the list, so they are subtracted to get an index among
    // the decal entries alone.
    const int l = GetDecalLayerFromDecalRasterizationLayer(i - nV - nW, copy);
    const DBCarPart *decal = GetDecalPart(l);
    if (!decal)
        return false;
    FromPart(out, decal);
    VinylSystem::VinylTransform t = Unpacked(mDecalLayers[l].transform);
    if (copy) {
        // M o T o M with M the reflection x -> 1 - x.
        VinylSystem::VinylTransform m;
        // A decal's mirroring is worked into its transform, and out.mirror stays false, unlike for
        // vinyls. With m1 = (0.5, 0), m2 = (0, 0.5) and t = (0.1, 0.2), the new t is (1 - 0.6,
        // 0.2) = (0.4, 0.2), so a span of 0.1 to 0.6 in x becomes 0.4 to 0.9.
        m.m2 = bVector2(-t.m2.x, t.m2.y);
        m.m1 = bVector2(t.m1.x, -t.m1.y);
        m.t = bVector2(1.0f - (t.t.x + t.m1.x), t.t.y + t.m1.y);
        t = m;
    }
    out.transform = t;
    // A decal has one replaceable colour, so only COLOR0ID is read. The mirrored copy gets the
    // same colour as its original.
    const uint32_t id = decal->GetAppliedAttributeUParam(bStringHash("COLOR0ID"), 0);
    const DBCarPart *hue = HandleOrNull(mDecalLayers[l].color.hue);
    if (id != 0 && hue) {
        out.compareColors[0] =
            VinylSystem::ColorPlat{static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8),
                                   static_cast<uint8_t>(id >> 16), static_cast<uint8_t>(id >> 24)};
        out.replaceColors[0] =
            BuildColor(hue, mDecalLayers[l].color.saturation, mDecalLayers[l].color.brightness);
        out.numReplaceColors = 1;
    }
    out.fastColour = fast;
    return true;
}
