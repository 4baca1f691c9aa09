#include "Render/Flares.hpp"

#include "Render/EmitterSystem.hpp"
#include "Render/FrameTrace.hpp"
#include "Render/View.hpp"

int EnableParticleSystem = 1;
LightStreakManager gLightStreakManager;
IVisualTreatmentPlat *pVisualTreatmentPlat = nullptr;
float gRadialBlur = 0.0f;
int gApplyVisualLook = 0;

namespace {
int IdOf(const eView *view) {
    return view ? view->GetID() : -1;
}
} // namespace

void LightStreakManager::Render(View *view) {
    FrameTraceNote("LightStreakManager::Render", IdOf(view));
}

void IVisualTreatmentPlat::Update(View *view) {
    FrameTraceNote("IVisualTreatmentPlat::Update", IdOf(view));
}
int IVisualTreatmentPlat::Radialblur(eRenderTarget *, eDmaChain *) {
    FrameTraceNote("IVisualTreatmentPlat::Radialblur");
    const int alpha = RadialBlur >= 1.0f ? 255 : static_cast<int>(RadialBlur * 255.0f);
    return alpha > 0;
}
void IVisualTreatmentPlat::RenderVisualLookPreCar(eView *view, eDmaChain *, eDmaChain *) {
    FrameTraceNote("IVisualTreatmentPlat::RenderVisualLookPreCar", IdOf(view));
}
void IVisualTreatmentPlat::RenderVisualLook(eView *view, eDmaChain *, eDmaChain *) {
    FrameTraceNote("IVisualTreatmentPlat::RenderVisualLook", IdOf(view));
}
