#pragma once
// The console half of the screen treatment: the track's colour grading
// (each frame-buffer channel remapped through a palette built from the
// look's curves), the white bloom before the cars, the full-screen fade
// sprite and the destination-alpha mask of the radial blur, all as GS work
// in the frame's chains.

#include "AttribSys/AttribSys.hpp"
#include "Math/SplineMap.hpp"
#include "World/VisualTreatment.hpp"

#include <cstdint>

class eView;
struct eDmaChain;
struct eRenderTarget;

class IVisualTreatmentPlat : public IVisualTreatment {
public:
    IVisualTreatmentPlat();
    ~IVisualTreatmentPlat() override;

    void Update(View *view) override;
    void RenderVisualLookPreCar(eView *view, eDmaChain *chain, eDmaChain *other);
    void RenderVisualLook(eView *view, eDmaChain *chain, eDmaChain *other);
    // 1 when a mask packet went into the chain.
    int Radialblur(eRenderTarget *target, eDmaChain *chain);
    void ApplyColorCurves(eView *view, eDmaChain *chain);
    void CreateColorCurvePalette(unsigned int *out, const SplineMap *channel, const SplineMap *all);
    void ApplyCameraFade(eView *view, eDmaChain *chain);

    Attrib::Gen::visuallook *VisualLookColorCurves;
    SplineMap RCurveMap, GCurveMap, BCurveMap, RGBCurveMap;
    // In the arena, where the DMA reads them.
    unsigned int *RPalette, *GPalette, *BPalette;
    unsigned int *DesaturationPalette, *BlackBloomPalette, *ColorBloomPalette, *DetailPalette;
};

extern IVisualTreatmentPlat *pVisualTreatmentPlat;
extern Attrib::Key sCurrentKey;
extern int gApplyVisualLook;
extern uint64_t rbZ;
extern int rbW, rbU0, rbV0, rbU1, rbV1, rbTBW, rbAlpha;

// Frame memory of the two packets.
constexpr unsigned int kCameraFadeBytes = 224;
constexpr unsigned int kRadialBlurMaskBytes = 800;
