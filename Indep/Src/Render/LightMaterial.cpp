#include "Render/LightMaterial.hpp"

#include "Nokra/bStringHash.hpp"

eLightMaterial *TweakLightMaterial = nullptr;

namespace {
eLightMaterial *Find(unsigned int hash) {
    for (eLightMaterial *m : eLightMaterial::GetList())
        if (m->NameHash == hash)
            return m;
    return nullptr;
}
} // namespace

eLightMaterial *elGetLightMaterial(unsigned int nameHash, int useDefault) {
    if (eLightMaterial *m = Find(nameHash))
        return m;
    return useDefault ? Find(bStringHash("DEFAULT")) : nullptr;
}
