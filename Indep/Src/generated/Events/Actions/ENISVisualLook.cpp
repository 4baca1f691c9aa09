/*
 * Sets the desaturation and bloom targets, then overrides or restores two environment map scales
 * of the "METPAINTSILVER" material. The saved scales and their flags live at file level, so a
 * later event can undo what an earlier one did.
 */
#include "generated/Events/ENISVisualLook.hpp"

#include "Nokra/bStringHash.hpp"
#include "Render/LightMaterial.hpp"
#include "World/VisualTreatment.hpp"

namespace {

bool fOverwroteDefaultsFacingScale = false;
bool fOverwroteDefaultsGrazingScale = false;
float fDefaultFacingScale = 0.0f;
float fDefaultGrazingScale = 0.0f;

// A scale in 0..2 overrides the material's; any other restores the one it had.
void OverrideScale(float &materialScale, float scale, bool &overwrote, float &saved) {
    // Saved only while no override is in force, or a second override would save the first one's
    // value. With 0.8 in the material, scales 1.5 and then 1.2 keep 0.8 saved, and -1 brings 0.8
    // back.
    if (!overwrote)
        saved = materialScale;
    if (scale >= 0.0f && scale <= 2.0f) {
        materialScale = scale;
        overwrote = true;
    } else if (overwrote) {
        materialScale = saved;
        overwrote = false;
    }
}

} // namespace

void ENISVisualLook::OnConstruct() {
    if (IVisualTreatment *treatment = IVisualTreatment::Get()) {
        treatment->SetDesaturationTarget(fDesaturation);
        treatment->SetColourBloomIntensityTarget(fColourBloom);
    }
    TweakLightMaterial = elGetLightMaterial(bStringHash("METPAINTSILVER"), 1);
    if (!TweakLightMaterial)
        return;
    eLightMaterialData &d = TweakLightMaterial->feData;
    OverrideScale(d.EnvmapMaxScale, fFacingScale, fOverwroteDefaultsFacingScale, fDefaultFacingScale);
    OverrideScale(d.EnvmapMinScale, fGrazingScale, fOverwroteDefaultsGrazingScale, fDefaultGrazingScale);
    // Called once, after both scales have been settled.
    TweakLightMaterial->BuildData();
}
