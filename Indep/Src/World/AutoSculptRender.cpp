/*
 * Draws the outline of the sculpt zone being edited as white textured quads in screen space.
 * RenderHighlight copies the shared highlight state from AutoSculpt, picks the zone's mesh and its
 * placements on the car, and passes each selection set on to RenderEdgeLists. There an edge list
 * becomes pairs of points, one on either side of the line, made from projected morphed vertices,
 * and DrawStrip joins neighbouring pairs into quads for sQuadSink. Init has to run first, since it
 * fetches the view, the texture and the models used for drawing.
 */
#include "World/AutoSculptRender.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Lumivex/Texture.hpp"
#include "Lumivex/eMathE.hpp"
#include "Lumivex/ePolyE.hpp"
#include "Lumivex/eSolid.hpp"
#include "Lumivex/eView.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bStringHash.hpp"
#include "Render/View.hpp"
#include "World/CarRender.hpp"

namespace {

void ViewQuad(eView *view, ePoly *quad, TextureInfo *texture) {
    if (view)
        view->Render(quad, texture, 0);
}

bVector2 Unit(float x, float y) {
    const bVector2 in(x, y);
    bVector2 out(0.0f, 0.0f);
    bNormalize(&out, &in);
    return out;
}

bVector4 Offset(const bVector3 &p, const bVector2 &d, float sign) {
    return bVector4(p.x + sign * d.x, p.y + sign * d.y, p.z, 1.0f);
}

} // namespace

// DrawStrip passes a quad from its own stack, so a replacement sink must use or copy it before
// returning.
AutoSculptRender::QuadSink AutoSculptRender::sQuadSink = &ViewQuad;

void *AutoSculptRender::operator new(size_t size) {
    return bMalloc(static_cast<int>(size), bMemoryAlignmentFlags(16));
}

void AutoSculptRender::operator delete(void *p) {
    bFree(p);
}

AutoSculptRender::~AutoSculptRender() {
    for (auto &region : mModelList)
        for (eModel &m : region)
            m.UnInit();
}

// A second call does nothing until DeInit, so hashes changed in AutoSculpt::mSolidHash after the
// first are not picked up.
void AutoSculptRender::Init(CarRenderInfo *info) {
    if (mInitialized)
        return;
    mRenderInfo = info;
    mSelectionView = View::GetView(EVIEW_PLAYER1);
    mHighLightTextureInfo = GetTextureInfo(bStringHash("AS_SELECT_ANIM001"), 1, 0);
    for (int r = 0; r < AutoSculpt::kNumRegions; ++r)
        for (int k = 0; k < AutoSculpt::kNumModels; ++k)
            mModelList[r][k].Init(AutoSculpt::mSolidHash[r][k]);
    mInitialized = true;
}

void AutoSculptRender::DeInit() {
    mInitialized = false;
    mRenderInfo = nullptr;
}

void AutoSculptRender::GetScreenPosition(eView *view, bVector3 *screen, const bVector3 *world) {
    if (view)
        view->GetScreenPosition(screen, world);
}

void AutoSculptRender::RenderHighlight(eView *, bMatrix4 *matrix, CarRenderInfo *info) {
    mHighlightRegion = AutoSculpt::mHighlightRegion;
    mHighlightEnabled = AutoSculpt::mHighlightEnabled;
    mHighlightRenderAllEnabled = AutoSculpt::mHighlightRenderAllEnabled;
    mHighlightZone = AutoSculptMorphState::GetHighlightZone(mHighlightRegion, AutoSculpt::mHighlightZone);
    const int region = mHighlightRegion;
    if (!mHighlightEnabled || region < 0 || region >= AutoSculpt::kNumRegions ||
        !mModelList[region][0].GetSolid())
        return;
    // Zone z is outlined by slot z + 2, so zone 3 uses slot 5. Render-all on the hoods asks for
    // slots 2 to 12, and the kNumModels test ends the loop at 11.
    int first = mHighlightZone + 2, last = first;
    if (region == RegionHoods && mHighlightRenderAllEnabled)
        first = 2, last = 12;
    // The zone meshes supply only edges; the vertices those edges name are read from this mesh. A
    // null here is caught in RenderEdgeLists.
    eSolid *positions = mModelList[region][1].GetSolid();
    for (int k = first; k <= last && k < AutoSculpt::kNumModels; ++k) {
        eSolid *mesh = mModelList[region][k].GetSolid();
        eSelectionSet *set = mesh ? mesh->mSelectionSetList.get() : nullptr;
        if (!set)
            continue;
        bMatrix4 *placements[4] = {matrix};
        int n = 1;
        if (info) {
            switch (region) {
            case RegionRimsFront:
            case RegionRimsRear:
                // The loop counts with n itself, which ends as the number of placements. Either
                // rim region outlines all four tire matrices.
                for (n = 0; n < 4; ++n)
                    placements[n] = &info->mTireLocalWorldCopy[n];
                break;
            case RegionSpoilers:
                placements[0] = &info->mSpoilerLocalWorldCopy;
                break;
            case RegionRoofScoops:
                placements[0] = &info->mRoofScoopLocalWorldCopy;
                break;
            case RegionExhaust:
                for (n = 0; n < 3; ++n)
                    placements[n] = &info->mExhaustLocalWorldCopy[n];
                break;
            default:
                break;
            }
        }
        for (int p = 0; p < n; ++p)
            RenderSelectionSet(mSelectionView, placements[p], info, positions, set);
    }
}

void AutoSculptRender::RenderSelectionSet(eView *view, bMatrix4 *matrix, CarRenderInfo *, eSolid *mesh,
                                          eSelectionSet *set) {
    RenderEdgeLists(view, matrix, mesh, set, 0xFFFFFFFFu, kHalfWidth);
}

// The points come in pairs, the two sides of the strip at one place, so n must be even: n points
// give n / 2 - 1 quads, and fewer than four give none.
void AutoSculptRender::DrawStrip(eView *view, const bVector4 *points, int n, float bias) {
    for (int k = 0; k + 2 < n; k += 2) {
        ePoly quad;
        const int order[4] = {k, k + 1, k + 3, k + 2};
        for (int v = 0; v < 4; ++v) {
            const bVector4 &p = points[order[v]];
            quad.Vertices[v] = bVector3(p.x, p.y, p.z + bias);
            for (uint8_t &c : quad.Colours[v])
                c = 255;
        }
        quad.SetFlags(2);
        quad.SetFlailer(1);
        sQuadSink(view, &quad, mHighLightTextureInfo);
    }
}

void AutoSculptRender::RenderEdgeLists(eView *view, bMatrix4 *matrix, eSolid *mesh, eSelectionSet *set,
                                       unsigned int, float) {
    if (!set || !mesh || !matrix)
        return;
    const float bias = mHighlightRegion == RegionRoofScoops ? kDepthBias * 0.32f : kDepthBias;
    eEdgeList *lists = set->mEdgeList.get();
    if (!lists)
        return;
    // A piece of outline is drawn whenever the buffer fills; the next piece
    // starts from the last pair of points, so the strip stays whole.
    bVector4 points[kMaxOutlinePoints];
    int n = 0;
    auto add = [&](const bVector4 *p, int count) {
        for (int i = 0; i < count; ++i) {
            // Points arrive in whole pairs and the limit of 500 is even, so the buffer fills only
            // between pairs; points 498 and 499 become 0 and 1.
            if (n == kMaxOutlinePoints) {
                DrawStrip(view, points, n, bias);
                points[0] = points[n - 2];
                points[1] = points[n - 1];
                n = 2;
            }
            points[n++] = p[i];
        }
    };
    for (int l = 0; l < set->mEdgeListNum; ++l) {
        eEdgeList *list = &lists[l];
        const unsigned int edges = list->EdgeNum;
        if (edges == 0 || !list->Edges)
            continue;
        n = 0;
        bVector4 piece[4];
        if (edges == 1) {
            add(piece, CreateSingleEdge(matrix, view, mesh, list, 0, piece));
        } else if (list->Flags & 1) {
            // This flag closes the outline, and the extra turn repeats joint 0: four edges give
            // joints 0, 1, 2, 3, 0, thus 10 points and 4 quads.
            for (unsigned int i = 0; i < edges + 1; ++i)
                add(piece, CreateMultiplEdge(matrix, view, mesh, list, i, i + 1, piece));
        } else {
            // The free ends of an open outline belong to no joint and come from single edges.
            // Three edges give 4 + 2 + 2 + 4 = 12 points and 5 quads, two of which only bridge a
            // square cut and a mitred joint at the same place.
            add(piece, CreateSingleEdge(matrix, view, mesh, list, 0, piece));
            for (unsigned int i = 0; i + 1 < edges; ++i)
                add(piece, CreateMultiplEdge(matrix, view, mesh, list, i, i + 1, piece));
            add(piece, CreateSingleEdge(matrix, view, mesh, list, edges - 1, piece));
        }
        DrawStrip(view, points, n, bias);
    }
}

bool AutoSculptRender::CalcScreenPos(bMatrix4 *matrix, eView *view, eSolid *mesh, eEdge *edge, bVector3 &a,
                                     bVector3 &b) {
    eMorphVertex v[2];
    // The low byte is the first vertex's mesh part, the high byte the second's: 0x0201 reads
    // VertexIndex[0] from part 1 and VertexIndex[1] from part 2.
    const unsigned int parts[2] = {edge->MeshIndex & 0xFFu, static_cast<unsigned int>(edge->MeshIndex) >> 8u};
    bVector3 *out[2] = {&a, &b};
    for (int i = 0; i < 2; ++i) {
        // An edge naming a vertex outside its mesh part is not drawn.
        if (!mesh->ReadMorphedVertex(v[i], parts[i], edge->VertexIndex[i]))
            return false;
        const bVector3 local(v[i].position[0], v[i].position[1], v[i].position[2]);
        bVector3 world;
        eMulVector(&world, matrix, &local);
        GetScreenPosition(view, out[i], &world);
    }
    return true;
}

int AutoSculptRender::CreateSingleEdge(bMatrix4 *matrix, eView *view, eSolid *mesh, eEdgeList *list,
                                       unsigned int i, bVector4 *out) {
    eEdge *edges = list->Edges.get();
    bVector3 p0, p1;
    if (!edges || i >= list->EdgeNum || !CalcScreenPos(matrix, view, mesh, &edges[i], p0, p1))
        return 0;
    // The two directions are opposite, so the bisector comes out perpendicular to the edge and the
    // ends are cut square.
    bVector2 u = Unit(p0.x - p1.x, p0.y - p1.y), w = Unit(p1.x - p0.x, p1.y - p0.y), b;
    CalcBisector(b, u, w);
    out[0] = Offset(p0, b, 1.0f);
    out[1] = Offset(p0, b, -1.0f);
    out[2] = Offset(p1, b, 1.0f);
    out[3] = Offset(p1, b, -1.0f);
    return 4;
}

int AutoSculptRender::CreateMultiplEdge(bMatrix4 *matrix, eView *view, eSolid *mesh, eEdgeList *list,
                                        unsigned int first, unsigned int end, bVector4 *out) {
    eEdge *edges = list->Edges.get();
    const unsigned int count = list->EdgeNum;
    if (!edges || count == 0)
        return 0;
    int n = 0;
    for (unsigned int i = first; i < end; ++i) {
        bVector3 a, b, c, d;
        if (!CalcScreenPos(matrix, view, mesh, &edges[i % count], a, b) ||
            !CalcScreenPos(matrix, view, mesh, &edges[(i + 1) % count], c, d))
            continue;
        // Both directions point away from the joint, and the points are placed around b alone, so
        // edges must be stored head to tail, with c at the same place as b.
        bVector2 u = Unit(a.x - b.x, a.y - b.y), w = Unit(d.x - c.x, d.y - c.y), m;
        CalcBisector(m, u, w);
        out[n++] = Offset(b, m, 1.0f);
        out[n++] = Offset(b, m, -1.0f);
    }
    return n;
}

void AutoSculptRender::CalcBisector(bVector2 &out, bVector2 &u, bVector2 &w) {
    const float d = u.x * w.x + u.y * w.y;
    // 0x4000 is a quarter turn, so 0x4000 - a is the angle between u and w, and h is half of it.
    const bAngle a = bASin(d);
    const bAngle h = static_cast<bAngle>(static_cast<bAngle>(0x4000 - a) / 2);
    auto rotate = [&](bAngle angle) {
        const float s = bSin(angle), c = bCos(angle);
        return bVector2(u.x * c - u.y * s, u.x * s + u.y * c);
    };
    const bVector2 r1 = rotate(h), r2 = rotate(static_cast<bAngle>(-h));
    // Taking -r2 when w lies on the other side of u keeps the + points on one side of the strip;
    // otherwise it would twist where the outline changes its turning direction. With u = (-1, 0)
    // and w = (0, 1), h is 45 degrees, r1 fails the test and dir is (0.71, -0.71).
    const bVector2 dir = d <= r1.x * w.x + r1.y * w.y ? r1 : bVector2(-r2.x, -r2.y);
    // The mitre keeps the strip the same width along both edges.
    const float k =
        std::min(kHalfWidth / std::fabs(bCos(static_cast<bAngle>(0x4000 + h)) + 0.0001f), kMaxMitre);
    // The length is about 2.5 / sin(h): 2.5 on a straight run, 3.54 at a right angle, and cut to
    // 10 once h drops below some 14.5 degrees, where a sharp corner would shoot out a long spike.
    out = bVector2(dir.x * k, dir.y * k);
}
