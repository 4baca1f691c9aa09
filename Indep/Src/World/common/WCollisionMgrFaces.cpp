// Faces and triangles of the collision articles: the face under a point,
// the face a segment crosses first, and the triangles near a point.

#include <cmath>

#include "World/common/WCollisionMgr.hpp"
#include "World/common/WCollisionMath.hpp"
#include "World/common/WWorldMath.hpp"

using namespace WCollisionMath;

// The order of the corners does not matter, since UpNormal turns the result up. Corners (0, 0, 0),
// (1, 0, 0) and (0, 0, 1) give (0, 1, 0), clipped to y 0.9999; a triangle without area gives the
// same.
void CalcCollisionFaceNormal(UMath::Vector3 *norm, const UMath::Vector4 *p) {
    const UMath::Vector3 e1(p[1].x - p[0].x, p[1].y - p[0].y, p[1].z - p[0].z);
    const UMath::Vector3 e2(p[0].x - p[2].x, p[0].y - p[2].y, p[0].z - p[2].z);
    *norm = UpNormal(e1, e2);
}

namespace {

float Min3(float a, float b, float c) {
    return a < b ? (a < c ? a : c) : (b < c ? b : c);
}

void SetFace(WCollisionTri &f, const UMath::Vector4 &a, const UMath::Vector4 &b, const UMath::Vector4 &c,
             WSurface s) {
    f.fPt0 = UMath::Vector3(a.x, a.y, a.z);
    f.fPt1 = UMath::Vector3(b.x, b.y, b.z);
    f.fPt2 = UMath::Vector3(c.x, c.y, c.z);
    // The surface reference stays 0 here because it needs the article's table; GetTriList fills it
    // in afterwards.
    f.fSurfaceRef = 0;
    f.fFlags = 0;
    f.fSurface = s;
    f.PAD = 0;
}

// The corners of a face carried by m; fFlags and surface kept, reference left.
void CarryFace(const WCollisionTri &from, const UMath::Matrix4 &m, WCollisionTri &to) {
    to.fPt0 = XForm(from.fPt0, m);
    to.fPt1 = XForm(from.fPt1, m);
    to.fPt2 = XForm(from.fPt2, m);
    to.fFlags = from.fFlags;
    to.fSurface = from.fSurface;
}

} // namespace

bool WCollisionMgr::FindFaceInTriStrip(const UMath::Vector3 &pt, const WCollisionStripSphere *sp,
                                       const WCollisionStrip *strip, WCollisionTri &retFace) const {
    const uint16_t flags = strip->GetFlags();
    if (flags & fSurfaceExclusionMask)
        return false;
    const int n = strip->NumVerts();
    if (n < 3)
        return false;
    UMath::Vector4 v[3];
    strip->Decode(*sp, 0, v[0]);
    strip->Decode(*sp, 1, v[1]);
    // With unknown facing either winding is accepted, but the triangle's lowest corner must then
    // be less than 1 above pt, a limit that strips of known facing do not have.
    const bool unknown = (flags & WCollisionStrip::kFacingUnknown) != 0;
    bool up = (flags & WCollisionStrip::kUpFacing) != 0;
    // Each new vertex forms a triangle with the two before it, so 5 vertices give 3 triangles and
    // v holds the current one.
    for (int i = 0; i + 2 < n; ++i) {
        strip->Decode(*sp, i + 2, v[2]);
        const WSurface s = strip->TriSurface(i);
        if (!(s.fFlags & kCollisionFaceFlag_kNoHeight)) {
            const UMath::Vector4 &a = v[0], &b = v[1], &c = v[2];
            bool on;
            if (unknown)
                on = OnEitherWinding(a, b, c, pt) && Min3(a.y, b.y, c.y) < pt.y + 1.0f;
            else
                on = up ? OnUpWinding(a, b, c, pt) : OnOtherWinding(a, b, c, pt);
            // The first triangle that matches wins; heights within a strip are not compared. The
            // corners are returned in the strip's own space.
            if (on && !(s.fFlags & fSurfaceExclusionMask)) {
                SetFace(retFace, a, b, c, s);
                return true;
            }
        }
        // Winding alternates along a strip, so the facing must flip on every step, including for
        // triangles skipped above.
        up = !up;
        v[0] = v[1];
        v[1] = v[2];
    }
    return false;
}

bool WCollisionMgr::FindFaceInTriStrip(const UMath::Matrix4 &vectorMat, const UMath::Vector3 &pt,
                                       const WCollisionStripSphere *sp, const WCollisionStrip *strip,
                                       float &faceY, WCollisionTri &retFace) const {
    if (strip->GetFlags() & fSurfaceExclusionMask)
        return false;
    // vectorMat carries the vertices into a space where the search runs down the y axis from pt.
    // Unlike the other form, this one takes either winding, looks at the whole strip and does not
    // skip kNoHeight surfaces.
    const int n = strip->NumVerts();
    float best = 1.0e38f;
    int found = -1;
    UMath::Vector4 v[3];
    if (n >= 3) {
        UMath::Vector4 raw;
        strip->Decode(*sp, 0, raw);
        v[0] = XForm4(raw, vectorMat);
        strip->Decode(*sp, 1, raw);
        v[1] = XForm4(raw, vectorMat);
    }
    for (int i = 0; i + 2 < n; ++i) {
        UMath::Vector4 raw;
        strip->Decode(*sp, i + 2, raw);
        v[2] = XForm4(raw, vectorMat);
        if (OnEitherWinding(v[0], v[1], v[2], pt)) {
            UMath::Vector3 nrm;
            CalcCollisionFaceNormal(&nrm, v);
            // d is how far the plane lies below pt: pt.y 0 over a plane at y -3 gives 3. The
            // smallest d above -1 is kept, so it can be slightly negative.
            const float d = pt.y - WWorldMath::GetPlaneY(nrm, UMath::Vector3(v[2].x, v[2].y, v[2].z), pt);
            if (d < best && d > -1.0f && !(strip->TriSurface(i).fFlags & fSurfaceExclusionMask)) {
                best = d;
                found = i;
            }
        }
        v[0] = v[1];
        v[1] = v[2];
    }
    if (found >= 0) {
        // The corners are decoded afresh because v held them carried by vectorMat, while the
        // caller expects the strip's own space.
        UMath::Vector4 a, b, c;
        strip->Decode(*sp, found, a);
        strip->Decode(*sp, found + 1, b);
        strip->Decode(*sp, found + 2, c);
        SetFace(retFace, a, b, c, strip->TriSurface(found));
    }
    // Despite its name this is the distance d, not a height; it is 1.0e38 when no triangle
    // matched.
    faceY = best;
    return found >= 0;
}

bool WCollisionMgr::FindFaceInCInst(const UMath::Vector3 &pt, const WCollisionInstance &cInst,
                                    WCollisionTri &retFace, float &retDist) const {
    UMath::Matrix4 m;
    cInst.MakeMatrix(m, true);
    const UMath::Vector3 q = XForm(pt, m);
    const WCollisionArticle *a = cInst.Article();
    if (!a || a->fNumStrips == 0)
        return false;
    // A cheap horizontal test against the instance's extents, held in the w of these two rows and
    // measured both ways from its origin. Height is not limited.
    if (q.x > cInst.fInvMatRow0Width.w || q.x < -cInst.fInvMatRow0Width.w ||
        q.z > cInst.fInvMatRow2Length.w || q.z < -cInst.fInvMatRow2Length.w)
        return false;
    float best = 1.0e38f;
    bool found = false;
    WCollisionTri kept{};
    const WCollisionStripSphere *sp = a->Spheres();
    for (uint32_t s = 0; s < a->fNumStrips; ++s) {
        // Only x and z are compared, so a strip far below the point is still searched.
        const float dx = sp[s].fPos[0] - q.x, dz = sp[s].fPos[2] - q.z, r = sp[s].Radius();
        if (!(dx * dx + dz * dz < r * r))
            continue;
        WCollisionTri f;
        if (!FindFaceInTriStrip(q, sp + s, a->Strip(sp[s]), f))
            continue;
        const UMath::Vector4 pts[3] = {V4(f.fPt0), V4(f.fPt1), V4(f.fPt2)};
        UMath::Vector3 n;
        CalcCollisionFaceNormal(&n, pts);
        // h is the height of the point above the face. With q.y 5 and faces at y 2 and y 4, h is 3
        // and 1, and the face at 4 is kept. A point exactly on a face has h 0 and does not find
        // it.
        const float h = q.y - WWorldMath::GetPlaneY(n, f.fPt0, q);
        if (Min3(f.fPt0.y, f.fPt1.y, f.fPt2.y) - 0.5f < q.y && h > 0.0f && h < best) {
            best = h;
            kept = f;
            retDist = h;
            found = true;
        }
    }
    if (!found)
        return false;
    // The face was found in instance space; the inverse matrix takes its corners back to the
    // world.
    UMath::Matrix4 w = m;
    UMath::OrthoInverse(w);
    CarryFace(kept, w, retFace);
    return true;
}

bool WCollisionMgr::FindFaceInCInst(const UMath::Matrix4 &vectorMat, const UMath::Vector3 &endPt,
                                    const WCollisionInstance &cInst, WCollisionTri &retFace,
                                    float &retDist) const {
    const WCollisionArticle *a = cInst.Article();
    if (!a)
        return false;
    UMath::Matrix4 m, w, v, c;
    cInst.MakeMatrix(m, true);
    w = m;
    UMath::OrthoInverse(w);
    v = vectorMat;
    UMath::OrthoInverse(v);
    // c joins two steps: w takes an instance point to the world, and v takes it on into the space
    // of vectorMat. The start of the search is then the origin, and faces ahead must lie at
    // negative y.
    UMath::Mult(w, v, c);
    const UMath::Vector3 sa = XForm(UMath::Vector3(vectorMat.v3.x, vectorMat.v3.y, vectorMat.v3.z), m);
    const UMath::Vector3 sb = XForm(endPt, m);
    const UMath::Vector3 d(sb.x - sa.x, sb.y - sa.y, sb.z - sa.z);
    const float len2 = d.x * d.x + d.y * d.y + d.z * d.z;
    // A segment without length has no direction, and u0 below would divide by zero.
    if (!(len2 > 0.0f))
        return false;
    const float u0 = 1.0f / len2;
    float best = 1.0e38f;
    bool found = false;
    WCollisionTri kept{};
    const UMath::Vector3 origin(0.0f, 0.0f, 0.0f);
    const WCollisionStripSphere *sp = a->Spheres();
    for (uint32_t s = 0; s < a->fNumStrips; ++s) {
        const UMath::Vector3 o(sp[s].fPos[0] - sa.x, sp[s].fPos[1] - sa.y, sp[s].fPos[2] - sa.z);
        // t is the place on the segment nearest to the sphere's centre, clamped to its ends. With
        // length 10 and a centre 4 along and 3 aside, t is 40 * 0.01 = 0.4, the remaining offset
        // is 3, and the strip is searched only if its radius is above 3.
        float t = (o.x * d.x + o.y * d.y + o.z * d.z) * u0;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        const float ex = o.x - t * d.x, ey = o.y - t * d.y, ez = o.z - t * d.z;
        const float r = sp[s].Radius();
        if (!(ex * ex + ey * ey + ez * ez < r * r))
            continue;
        WCollisionTri f;
        float dist = 0.0f;
        // dist is measured from the start and is not compared with the segment's length, so
        // finding a face does not prove a crossing before endPt. FaceHit makes that check for its
        // own segment.
        if (FindFaceInTriStrip(c, origin, sp + s, a->Strip(sp[s]), dist, f) && dist > 0.0f && dist < best) {
            best = dist;
            kept = f;
            retDist = dist;
            found = true;
        }
    }
    if (!found)
        return false;
    CarryFace(kept, w, retFace);
    return true;
}

void WCollisionMgr::GetTriList(const WCollisionInstanceCacheList &instList, const UMath::Vector3 &pt,
                               float radius, WCollisionTriList &triList) const {
    // Triangles are added to what triList already holds, with corners in world space. Nearness is
    // judged in x and z only, so triangles at any height can qualify.
    const float r2 = radius * radius;
    for (const WCollisionInstance *inst : instList) {
        const WCollisionArticle *a = inst->Article();
        if (!a || a->fNumStrips == 0)
            continue;
        UMath::Matrix4 m, w;
        inst->MakeMatrix(m, true);
        w = m;
        UMath::OrthoInverse(w);
        const UMath::Vector3 q = XForm(pt, m);
        const WCollisionStripSphere *sp = a->Spheres();
        for (uint32_t s = 0; s < a->fNumStrips; ++s) {
            const float dx = sp[s].fPos[0] - q.x, dz = sp[s].fPos[2] - q.z, rr = sp[s].Radius() + radius;
            if (!(dx * dx + dz * dz < rr * rr))
                continue;
            const WCollisionStrip *strip = a->Strip(sp[s]);
            const int n = strip->NumVerts();
            UMath::Vector4 v[3], raw;
            if (n < 3)
                continue;
            strip->Decode(sp[s], 0, raw);
            v[0] = XForm4(raw, w);
            strip->Decode(sp[s], 1, raw);
            v[1] = XForm4(raw, w);
            for (int i = 0; i + 2 < n; ++i) {
                strip->Decode(sp[s], i + 2, raw);
                v[2] = XForm4(raw, w);
                const UMath::Vector4 &p0 = v[0], &p1 = v[1], &p2 = v[2];
                const float minX = Min3(p0.x, p1.x, p2.x), minZ = Min3(p0.z, p1.z, p2.z);
                // The maximum is found as the negated minimum of the negated values.
                const float maxX = -Min3(-p0.x, -p1.x, -p2.x), maxZ = -Min3(-p0.z, -p1.z, -p2.z);
                bool keep = maxX >= pt.x - radius && minX <= pt.x + radius && maxZ >= pt.z - radius &&
                            minZ <= pt.z + radius;
                if (keep) {
                    // o has the sign that EdgeValue gives for a point inside the triangle, so the
                    // edge test below works for either winding.
                    const float o = (p2.x - p0.x) * (p1.z - p0.z) - (p1.x - p0.x) * (p2.z - p0.z);
                    const UMath::Vector4 *edges[3][2] = {{&p0, &p1}, {&p1, &p2}, {&p2, &p0}};
                    for (int e = 0; e < 3 && keep; ++e) {
                        const UMath::Vector4 &ea = *edges[e][0], &eb = *edges[e][1];
                        const float ev = EdgeValue(ea, eb, pt);
                        // A product of 0 or less puts pt outside or on this edge, and the edge
                        // must then come within the radius. For x, z corners (0, 0), (1, 0), (0,
                        // 1) and pt (1, 1), the slanted edge is outside with squared distance 0.5:
                        // radius 0.6 drops the triangle, radius 0.8 keeps it.
                        if (ev * o <= 0.0f) {
                            UMath::Vector3 near;
                            WWorldMath::NearestPointLine2D3(pt, V3(ea), V3(eb), near);
                            const float nx = near.x - pt.x, nz = near.z - pt.z;
                            keep = nx * nx + nz * nz < r2;
                        }
                    }
                }
                if (keep) {
                    WCollisionTri tri;
                    const WSurface surf = strip->TriSurface(i);
                    SetFace(tri, p0, p1, p2, surf);
                    tri.fSurfaceRef = a->SurfaceRef(surf.fSurface);
                    triList.AddTri(tri);
                }
                // The window moves on for dropped triangles too, or the next one would be built
                // from the wrong vertices.
                v[0] = v[1];
                v[1] = v[2];
            }
        }
    }
}
