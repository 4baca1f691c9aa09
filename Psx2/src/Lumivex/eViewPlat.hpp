#pragma once
// The platform half of a view: its matrices for the frame and the box and
// point tests against its clip volume. One record per view id.

#include "Nokra/bMatrix.hpp"
#include "Nokra/bVector.hpp"

struct TextureInfo;
class eView;

enum eVisibleState {
    EVISIBLESTATE_NOT = 0,
    EVISIBLESTATE_PARTIAL = 1,
    EVISIBLESTATE_FULL = 2,
};

struct eViewPlatInfo {
    bool SharedMaskMode;
    bool SharedMaskScissorOverride;
    TextureInfo *SharedMaskTexture;
    int SharedMaskTexSaveAlphaBits;
    int SharedMaskTexSaveAlphaFix;
    bMatrix4 *WorldViewMatrix;
    bMatrix4 *WorldScreenMatrix;
    bMatrix4 *WorldClipGBMatrix;
    bMatrix4 *ViewScreenMatrix;
    bMatrix4 *VUClipGBScreenMatrix0;
    bMatrix4 *VUClipGBScreenMatrix1;
    bMatrix4 *VUClipGBScreenMatrix2;
    bVector4 ClippingPlanes[6];

    // This frame's matrices for the view, in frame memory, and its target's
    // matrix packs; the identity for an inactive view or when frame memory
    // has run out.
    void CalculateViewMatricies(eView *view, float near_z, float far_z, float screen_far_z);
};

constexpr int kNumViewPlatInfos = 47;
// Development switch: keep the clipping planes of an earlier frame.
extern int VCTestDisableUpdate;
extern eViewPlatInfo ViewPlatInfoTable[kNumViewPlatInfos];

struct ePoly;
struct bVector2;
class eModel;
struct RenderCommandQueue;
struct eLightContext;
struct ePcaBlendData;

struct eViewPlatInterface {
    eViewPlatInfo *PlatInfo = nullptr;

    // A model's solid with that local-to-world matrix: lit with a light
    // context, else unlit.
    void Render(eModel *model, bMatrix4 *local_world, eLightContext *light_context, unsigned int flags,
                bMatrix4 *blending_matricies, ePcaBlendData *pcaBlendData,
                RenderCommandQueue *pRenderCommands);
    // Quads: screen space, world space (through the strip program), masked.
    void Render(ePoly *poly, TextureInfo *texture, int);
    void Render(ePoly *poly, TextureInfo *texture, bMatrix4 *local_world, int, float bbRad);
    void Render(ePoly *poly, TextureInfo *texture, TextureInfo *mask, int use_previous_data);
    void FERender(ePoly *poly, TextureInfo *texture, int use_previous_data) {
        Render(poly, texture, use_previous_data);
    }
    void FERender(ePoly *poly, TextureInfo *texture, TextureInfo *mask, int use_previous_data) {
        Render(poly, texture, mask, use_previous_data);
    }
    void FEBeginSharedMaskRender(ePoly *poly, TextureInfo *texture, TextureInfo *texture_info_mask,
                                 bVector2 *clipMin, bVector2 *clipMax);
    void FEEndSharedMaskRender(TextureInfo *texture);
    void RenderBuffer(unsigned char *buffer, int bytes, TextureInfo *texture, TextureInfo *mask,
                      const bMatrix4 *local_world);
    void FEBeginBatchRender(int) {}
    void FEEndBatchRender() {}

    static eViewPlatInfo *GimmeMyViewPlatInfo(int view_id);
    eVisibleState GetVisibleStateSB(const bVector3 *min, const bVector3 *max, bMatrix4 *local_world);
    eVisibleState GetVisibleStateSB(const bVector3 *point, bMatrix4 *local_world);
    // The screen position (pixels from the target's corner) and depth of a
    // world point.
    void GetScreenPosition(bVector3 *out, const bVector3 *world) const;
};

// The identity matrix that matrix pointers take until a view sets them.
bMatrix4 *eGetIdentityMatrix();
eVisibleState ClassifyAABB(const bVector3 *min, const bVector3 *max, const bMatrix4 *m);
eVisibleState ClassifyPoint(const bVector3 *p, const bMatrix4 *m);
