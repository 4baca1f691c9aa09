#include "Render/LightMaterial.hpp"

#include "Lumivex/eLightE.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/ShaperLights.hpp"

#include <cstring>

eLightMaterial *TweakLightMaterial = nullptr;
eShaperLightRig ShaperLightsDefault;
bMatrix4 hack_man_matrix{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                         bVector4(0, 0, 0, 1)};

namespace {
eLightMaterial *sStaticDefaultLightMaterial = nullptr;

eLightMaterial *Find(unsigned int hash) {
    for (eLightMaterial *m : eLightMaterial::GetList())
        if (m->NameHash == hash && m != sStaticDefaultLightMaterial)
            return m;
    return nullptr;
}
} // namespace

void elInit() {
    elInitPlat();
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
    if (eLightMaterial *m = Find(bStringHash("DEFAULT")))
        return m;
    return sStaticDefaultLightMaterial;
}

eLightMaterial *elGetLightMaterial(unsigned int nameHash, int useDefault) {
    if (eLightMaterial *m = Find(nameHash))
        return m;
    return useDefault ? elGetDefaultLightMaterial() : nullptr;
}

int elSetupLightContext(eDynamicLightContext *context, eShaperLightRig *rig, bMatrix4 *local_world,
                        bMatrix4 *, bVector4 *, eView *, unsigned short) {
    if (!context || !rig)
        return 0;
    std::memset(context, 0, sizeof(*context));
    return local_world ? 1 : 0;
}
