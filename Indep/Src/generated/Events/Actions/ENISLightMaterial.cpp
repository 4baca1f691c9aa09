/*
 * Writes the event's eye values to the minimum and its teeth values to the maximum environment map
 * settings of the "DEFAULT" material, then calls BuildData() once the fields are set.
 */
#include "generated/Events/ENISLightMaterial.hpp"

#include "Nokra/bStringHash.hpp"
#include "Render/LightMaterial.hpp"

void ENISLightMaterial::OnProcess() {
    eLightMaterial *material = elGetLightMaterial(bStringHash("DEFAULT"), 1);
    if (!material)
        return;
    eLightMaterialData &d = material->feData;
    d.EnvmapMinScale = fEyeScale;
    d.EnvmapMinR = fEyeR;
    d.EnvmapMinG = fEyeG;
    d.EnvmapMinB = fEyeB;
    d.EnvmapMaxScale = fTeethScale;
    d.EnvmapMaxR = fTeethR;
    d.EnvmapMaxG = fTeethG;
    d.EnvmapMaxB = fTeethB;
    material->BuildData();
}
