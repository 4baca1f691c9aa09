#pragma once
// The outline of the body-sculpt zone under edit: the edges of the zone's
// highlight mesh drawn as a textured screen-space strip of constant width
// over the car.

#include "Lumivex/eModel.hpp"
#include "Nokra/bMatrix.hpp"
#include "Nokra/bVector.hpp"
#include "World/AutoSculpt.hpp"

class eView;
class eSolid;
class CarRenderInfo;
struct eSelectionSet;
struct eEdgeList;
struct eEdge;
struct ePoly;
struct TextureInfo;

class AutoSculptRender {
public:
    // Points of one drawn piece of outline; longer outlines go in pieces.
    static constexpr int kMaxOutlinePoints = 500;
    static constexpr float kHalfWidth = 2.5f;
    static constexpr float kMaxMitre = 10.0f;
    static constexpr float kDepthBias = 0.004f;

    // Held in the arena, as the models' list links are.
    static void *operator new(size_t size);
    static void operator delete(void *p);

    AutoSculptRender() = default;
    ~AutoSculptRender();
    void Init(CarRenderInfo *info);
    void DeInit();
    bool IsInitialized() const { return mInitialized; }
    void RenderHighlight(eView *view, bMatrix4 *matrix, CarRenderInfo *info);
    void DebugCopyMorphTarget(CarRenderInfo *) {}

    // Where the outline's quads go: the view's screen-space quads, or a
    // recorder.
    using QuadSink = void (*)(eView *view, ePoly *quad, TextureInfo *texture);
    static QuadSink sQuadSink;

    void RenderSelectionSet(eView *view, bMatrix4 *matrix, CarRenderInfo *info, eSolid *mesh,
                            eSelectionSet *set);
    void RenderEdgeLists(eView *view, bMatrix4 *matrix, eSolid *mesh, eSelectionSet *set, unsigned int colour,
                         float width);
    // Outline points of edge i (4), or 0 when its vertices cannot be read.
    int CreateSingleEdge(bMatrix4 *matrix, eView *view, eSolid *mesh, eEdgeList *list, unsigned int i,
                         bVector4 *out);
    // Two points at each joint from first to end - 1 (the joint at the end
    // of edge i mod EdgeNum), skipping joints whose vertices cannot be read.
    int CreateMultiplEdge(bMatrix4 *matrix, eView *view, eSolid *mesh, eEdgeList *list, unsigned int first,
                          unsigned int end, bVector4 *out);
    bool CalcScreenPos(bMatrix4 *matrix, eView *view, eSolid *mesh, eEdge *edge, bVector3 &a, bVector3 &b);
    static void CalcBisector(bVector2 &out, bVector2 &u, bVector2 &w);
    static void GetScreenPosition(eView *view, bVector3 *screen, const bVector3 *world);

    eModel mModelList[AutoSculpt::kNumRegions][AutoSculpt::kNumModels];
    AutoSculptRegionID mHighlightRegion = RegionHoods;
    SculptZoneID mHighlightZone = AutoSculptRegion::SculptZone0;
    bool mHighlightEnabled = false;
    bool mHighlightRenderAllEnabled = false;
    bool mInitialized = false;
    CarRenderInfo *mRenderInfo = nullptr;
    TextureInfo *mHighLightTextureInfo = nullptr;
    eView *mSelectionView = nullptr;

private:
    void DrawStrip(eView *view, const bVector4 *points, int n, float bias);
};
