#include "Render/Flares.hpp"

#include "Render/EmitterSystem.hpp"
#include "Render/FrameTrace.hpp"
#include "Render/View.hpp"

int EnableParticleSystem = 1;
LightStreakManager gLightStreakManager;
float gRadialBlur = 0.0f;

namespace {
int IdOf(const eView *view) {
    return view ? view->GetID() : -1;
}
} // namespace

void LightStreakManager::Render(View *view) {
    FrameTraceNote("LightStreakManager::Render", IdOf(view));
}

