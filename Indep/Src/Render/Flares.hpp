#pragma once
// Flares, particles, light streaks and sprites as the frame display calls
// them, and the visual treatment's platform half. Their drawing belongs to
// their modules; until they exist each call is recorded in the frame trace.

class View;
class eView;
struct eDmaChain;
struct eRenderTarget;

enum flareType {
    FLARE_NORM = 0,
    FLARE_ENV = 1,
    FLARE_REFLECT = 2,
    FLARE_CAT_P1 = 3,
    FLARE_CAT_P2 = 4,
};

extern int DrawLightFlares;
// The flare pool: set up at start-up, its per-frame parameters refreshed
// before the views are drawn and emptied after the frame.
void eInitLightFlarePool();
void UpdateLightFlareParameters();
void eResestLightFlarePool();
void StuffSun(eView *view);
void TestLensFlare();
void eRenderLightFlarePool(View *view);
void eRenderWorldLightFlares(View *view, flareType type);
void eRenderOccludedFlares(eDmaChain *dma, eDmaChain *tex);

enum EmitterPostProcessingEffect {
    EmitterPostProcessingEffect_NONE = 0,
    EmitterPostProcessingEffect_SMOKE = 1,
};
extern int EnableParticleSystem;

class LightStreakManager {
public:
    void Render(View *view);
};
extern LightStreakManager gLightStreakManager;

class XSpriteManager {
public:
    void RenderAll(eView *view);
};
extern XSpriteManager NGSpriteManager;

// The platform half of the visual treatment, beside IVisualTreatment.
class IVisualTreatmentPlat {
public:
    virtual ~IVisualTreatmentPlat() {}
    virtual void Update(View *view);
    // Non-zero when a radial blur of the target went into the chain.
    virtual int Radialblur(eRenderTarget *target, eDmaChain *chain);
    virtual void RenderVisualLookPreCar(eView *view, eDmaChain *chain, eDmaChain *tex_chain);
    virtual void RenderVisualLook(eView *view, eDmaChain *chain, eDmaChain *tex_chain);

    float RadialBlur = 0.0f;
    float PursuitBreakerBlend = 0.0f;
};
extern IVisualTreatmentPlat *pVisualTreatmentPlat;
extern float gRadialBlur;
extern int gApplyVisualLook;
