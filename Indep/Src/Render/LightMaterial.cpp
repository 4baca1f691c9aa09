/*
 * Keeps the light materials made from data chunks, hands them out by name hash and blends pairs of
 * them. Loading copies a chunk's data into a new material and notes the chunk's record address,
 * which is how unloading later finds what to delete. Lookups search the materials' shared list,
 * while the default is tracked apart so that a loaded one takes precedence over the fallback from
 * elInit. elInit has to run before a default is sure to exist.
 */
#include "Render/LightMaterial.hpp"

#include "Lumivex/eLightE.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/ShaperLights.hpp"

#include <cstddef>
#include <cstring>

eLightMaterial *TweakLightMaterial = nullptr;
bMatrix4 hack_man_matrix{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                         bVector4(0, 0, 0, 1)};

namespace {
// Made once by elInit and never entered in sLoaded, so unloading a chunk cannot delete it.
eLightMaterial *sStaticDefaultLightMaterial = nullptr;
eLightMaterial *sDefaultLightMaterial = nullptr;

// Skips the fallback, which is named "DEFAULT" too, so a hit is a real material. Among equal
// hashes the first in list order wins.
eLightMaterial *Find(unsigned int hash) {
    for (eLightMaterial *m : eLightMaterial::GetList())
        if (m->NameHash == hash && m != sStaticDefaultLightMaterial)
            return m;
    return nullptr;
}

// The materials made from chunks, by the chunk's record.
constexpr int kMaxLoadedMaterials = 60;
// The first sNumLoaded entries are live and packed without gaps; their order is not kept.
struct Loaded {
    const void *Record;
    eLightMaterial *Material;
} sLoaded[kMaxLoadedMaterials];
int sNumLoaded = 0;
} // namespace

void elInit() {
    elInitPlat();
    // The constructor calls CreatePlatInfo, hence elInitPlat first. A repeated call keeps the
    // existing material.
    if (!sStaticDefaultLightMaterial)
        sStaticDefaultLightMaterial = new eLightMaterial(bStringHash("DEFAULT"));
}

void elBeginFrame() {}

void eRebuildLightMaterials(bool) {
    for (eLightMaterial *m : eLightMaterial::GetList())
        m->BuildData();
    SpecScale = 1.0f;
}

eLightMaterial *elGetDefaultLightMaterial() {
    if (sDefaultLightMaterial)
        return sDefaultLightMaterial;
    if (eLightMaterial *m = Find(kDefaultLightMaterialHash))
        return m;
    return sStaticDefaultLightMaterial;
}

// Returns 1 even when the chunk is refused, so the result does not tell whether a material was
// made.
int LoadLightMaterialChunk(bChunk *chunk) {
    if (chunk->GetSize() < static_cast<int>(sizeof(eLightMaterialRecord))) {
        bReleasePrintf("Lights: light material chunk of %d bytes refused: a material takes %d\n",
                       chunk->GetSize(), static_cast<int>(sizeof(eLightMaterialRecord)));
        return 1;
    }
    const auto *record = reinterpret_cast<const eLightMaterialRecord *>(chunk->GetData());
    if (record->Version != kLightMaterialVersion)
        return 1;
    // One entry per record address: loading the same chunk twice makes no second material.
    for (int i = 0; i < sNumLoaded; ++i)
        if (sLoaded[i].Record == record)
            return 1;
    if (sNumLoaded >= kMaxLoadedMaterials) {
        bReleasePrintf("Lights: light material %08x refused: %d materials are loaded already\n",
                       record->NameHash, kMaxLoadedMaterials);
        return 1;
    }
    eLightMaterial *m = new eLightMaterial(record->NameHash);
    m->feData = record->feData;
    // The constructor built the block from zeroed data, so it is built again after the copy.
    m->BuildData();
    sLoaded[sNumLoaded++] = {record, m};
    if (record->NameHash == kDefaultLightMaterialHash)
        sDefaultLightMaterial = m;
    return 1;
}

int UnloadLightMaterialChunk(bChunk *chunk) {
    if (chunk->GetSize() < static_cast<int>(sizeof(eLightMaterialRecord)))
        return 1;
    const void *record = chunk->GetData();
    for (int i = 0; i < sNumLoaded; ++i) {
        if (sLoaded[i].Record != record)
            continue;
        eLightMaterial *m = sLoaded[i].Material;
        // The last entry fills the gap: with 5 loaded and i = 1, entry 4 moves to 1 and 4 remain.
        // This comes before the search below, which must not find m again.
        sLoaded[i] = sLoaded[--sNumLoaded];
        if (sDefaultLightMaterial == m) {
            // Another loaded "DEFAULT" takes over; the zero one only when none is left.
            sDefaultLightMaterial = nullptr;
            for (int k = sNumLoaded - 1; k >= 0 && !sDefaultLightMaterial; --k)
                if (sLoaded[k].Material->NameHash == kDefaultLightMaterialHash)
                    sDefaultLightMaterial = sLoaded[k].Material;
        }
        if (TweakLightMaterial == m)
            TweakLightMaterial = nullptr;
        delete m;
        return 1;
    }
    return 1;
}

// Writes only out's feData; BuildData is left to the caller. out must differ from a and b, since
// the first loop overwrites values the second still reads.
void elInterpolateLightMaterial(eLightMaterial *out, const eLightMaterial *a, const eLightMaterial *b,
                                float t) {
    t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    const float *fa = &a->feData.DiffusePower, *fb = &b->feData.DiffusePower;
    float *fo = &out->feData.DiffusePower;
    constexpr int kFields = sizeof(eLightMaterialData) / sizeof(float);
    for (int i = 0; i < kFields; ++i)
        fo[i] = fa[i] + t * (fb[i] - fa[i]);
    // Scale, red, green, blue: the colour premultiplied by its scale.
    const int groups[] = {
        static_cast<int>(offsetof(eLightMaterialData, SpecularMinScale) / sizeof(float)),
        static_cast<int>(offsetof(eLightMaterialData, SpecularMaxScale) / sizeof(float)),
        static_cast<int>(offsetof(eLightMaterialData, Specular1MinScale) / sizeof(float)),
        static_cast<int>(offsetof(eLightMaterialData, Specular1MaxScale) / sizeof(float)),
        static_cast<int>(offsetof(eLightMaterialData, EnvmapMinScale) / sizeof(float)),
        static_cast<int>(offsetof(eLightMaterialData, EnvmapMaxScale) / sizeof(float)),
    };
    // With scale 2 and red 0.5 in a, scale 4 and red 1 in b, and t = 0.5, the products 1 and 4
    // give red 2.5 at scale 1.
    for (int g : groups) {
        for (int c = 1; c <= 3; ++c) {
            const float ca = fa[g + c] * fa[g], cb = fb[g + c] * fb[g];
            fo[g + c] = ca + t * (cb - ca);
        }
        fo[g] = 1.0f;
    }
    // Taken back from a, because the first loop blended it like any other float.
    out->feData.MultiTextured = a->feData.MultiTextured;
}

eLightMaterial *elGetLightMaterial(unsigned int nameHash, int useDefault) {
    if (eLightMaterial *m = Find(nameHash))
        return m;
    return useDefault ? elGetDefaultLightMaterial() : nullptr;
}
