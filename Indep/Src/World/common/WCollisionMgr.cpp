// Ground height under a point, and the first face or barrier a segment meets.

#include "World/common/WCollisionMgr.hpp"

#include "World/common/WCollisionMath.hpp"
#include "World/common/WWorldMath.hpp"
#include "World/common/WWorldPos.hpp"

using namespace WCollisionMath;

namespace {

// One scratch position per query kind; each use starts a fresh search.
WWorldPos &HitWorldPos() {
    // Built on the first call and reused after it, so a face read from it lasts only until the
    // next CheckHitWorld.
    static WWorldPos pos(0.025f);
    return pos;
}
WWorldPos &WorldNormalPos() {
    static WWorldPos pos(0.025f);
    return pos;
}

float Dist2(const UMath::Vector4 &a, const UMath::Vector4 &b) {
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

// A barrier's horizontal normal, turned towards s from the hit point h.
UMath::Vector4 BarrierNormal(const WCollisionBarrier &b, const UMath::Vector4 &s, const UMath::Vector4 &h) {
    const UMath::Vector4 &p0 = b.fPts[0], &p1 = b.fPts[1];
    // The scale comes from p1.w: a wall running from x 0 to x 4 at constant z gets the unit normal
    // (0, 0, -1) when w is 0.25, the reciprocal of its horizontal length.
    const float k = p1.w;
    UMath::Vector4 n((p1.z - p0.z) * k, 0.0f, (p0.x - p1.x) * k, 0.0f);
    if (n.x * (s.x - h.x) + n.z * (s.z - h.z) < 0.0f) {
        n.x = -n.x;
        n.z = -n.z;
    }
    return n;
}

bool CrossesBarrier(const UMath::Vector4 *seg, const WCollisionBarrier &b, UMath::Vector4 &x) {
    if (!WWorldMath::SegmentIntersect(seg, b.fPts, &x))
        return false;
    // Either corner may be the higher one. Both limits are strict: with corners at y 1 and y 3, a
    // crossing at exactly y 3 is a miss.
    const float lo = b.fPts[0].y < b.fPts[1].y ? b.fPts[0].y : b.fPts[1].y;
    const float hi = b.fPts[0].y < b.fPts[1].y ? b.fPts[1].y : b.fPts[0].y;
    return lo < x.y && x.y < hi;
}

// The face result of a segment search: plane crossing within the segment,
// normal turned towards the start.
bool FaceHit(const WWorldPos &pos, const UMath::Vector4 &s, const UMath::Vector4 &e,
             WCollisionMgr::WorldCollisionInfo &r) {
    // This early return leaves r untouched, so callers pass one whose fType is still 0.
    if (!pos.OnValidFace())
        return false;
    const WCollisionTri &f = pos.GetFace();
    const UMath::Vector4 pts[3] = {V4(f.fPt0), V4(f.fPt1), V4(f.fPt2)};
    UMath::Vector3 n;
    CalcCollisionFaceNormal(&n, pts);
    r.fType = 1;
    r.fNormal = UMath::Vector4(n.x, n.y, n.z, 1.0f);
    UMath::Vector3 at(0.0f, 0.0f, 0.0f);
    float t = 0.0f;
    // A valid face alone is no hit: its plane must also be crossed between s and e, or the fType
    // set above is taken back.
    const bool within = WWorldMath::IntersectSegPlane(V3(s), V3(e), f.fPt0, n, at, t);
    r.fCollidePt = UMath::Vector4(at.x, at.y, at.z, 1.0f);
    if (!within) {
        r.fType = 0;
        return false;
    }
    r.fCInst = nullptr;
    r.fAnimated = 0;
    // CalcCollisionFaceNormal gives n pointing up, so a face met from below has to be turned: with
    // s under a ceiling, the stored normal points down.
    if (n.x * (s.x - at.x) + n.y * (s.y - at.y) + n.z * (s.z - at.z) < 0.0f)
        r.fNormal = UMath::Vector4(-n.x, -n.y, -n.z, 1.0f);
    return true;
}

} // namespace

// Height and normal are written only on success; with no grid or no valid face both keep their old
// values.
bool WCollisionMgr::GetWorldHeightAtPoint(const UMath::Vector3 &pt, float &height,
                                          UMath::Vector3 *normal) const {
    if (!WGridMaker::Grid())
        return false;
    WWorldPos pos(0.025f);
    pos.FindClosestFace(pt, true);
    if (!pos.OnValidFace())
        return false;
    UMath::Vector3 n;
    pos.UNormal(&n);
    height = WWorldMath::GetPlaneY(n, pos.GetFace().fPt0, pt);
    if (normal)
        *normal = n;
    return true;
}

bool WCollisionMgr::GetWorldHeightAtPointRigorous(const UMath::Vector3 &pt, float &height,
                                                  UMath::Vector3 *normal) const {
    if (!WGridMaker::Grid())
        return false;
    if (GetWorldHeightAtPoint(pt, height, normal))
        return true;
    // The fallback searches a vertical line that starts low: for pt.y 10 it runs from y 8 up to y
    // 1010.
    const UMath::Vector4 seg[2] = {UMath::Vector4(pt.x, pt.y - 2.0f, pt.z, 1.0f),
                                   UMath::Vector4(pt.x, pt.y + 1000.0f, pt.z, 1.0f)};
    WorldCollisionInfo info;
    // CheckHitWorld changes fPrimitiveMask and this method is const, so a temporary manager makes
    // the search. It has an exclusion mask of 0, and the primitive mask 1 leaves barriers out.
    WCollisionMgr(0).CheckHitWorld(seg, info, 1);
    if (info.fType != 1)
        return false;
    height = info.fCollidePt.y;
    if (normal)
        *normal = V3(info.fNormal);
    return true;
}

int WCollisionMgr::CheckHitWorld(const UMath::Vector4 *seg, WorldCollisionInfo &cInfo,
                                 unsigned int primMask) {
    // Cleared before the first return, so that a null or zero-length segment also reads as no hit.
    cInfo.fType = 0;
    if (!seg)
        return 0;
    UMath::Vector4 s = seg[0], e = seg[1];
    const float l = std::sqrt(Dist2(e, s));
    if (l == 0.0f)
        return 0;
    // A very short segment is stretched to 0.01 along its own direction: length 0.002 gives k 5.
    // Length zero must have returned already, since k divides by l. A hit may therefore lie
    // slightly past seg[1].
    if (l < 0.01f) {
        const float k = 0.01f / l;
        e = UMath::Vector4(s.x + (e.x - s.x) * k, s.y + (e.y - s.y) * k, s.z + (e.z - s.z) * k, e.w);
    }
    WCollisionInstanceCacheList list;
    list.reserve(64);
    const UMath::Vector4 line[2] = {s, e};
    // The caller's mask is in force only while the instances are gathered; afterwards the field
    // returns to the constructor's 3, not to its previous value.
    fPrimitiveMask = primMask;
    GetInstanceList(list, line);
    fPrimitiveMask = 3;
    int hit = 0;
    if (primMask & 2) {
        if (GetBarrierNormal(list, line, cInfo)) {
            hit = 2;
            // Ending the segment at the wall leaves the face search only the stretch before it,
            // which is why barriers are tested first.
            e = cInfo.fCollidePt;
        }
    }
    if (primMask & 1) {
        WWorldPos &pos = HitWorldPos();
        pos.FindClosestFace(list, V3(s), V3(e));
        WorldCollisionInfo r;
        if (FaceHit(pos, s, e, r)) {
            // A face replaces the barrier only when strictly nearer to the start; on a tie the
            // barrier stays.
            if (hit != 2 || Dist2(s, r.fCollidePt) < Dist2(s, cInfo.fCollidePt))
                cInfo = r;
        }
    }
    return cInfo.fType != 0 ? 1 : 0;
}

bool WCollisionMgr::GetBarrierNormal(const WCollisionInstanceCacheList &instList,
                                     const UMath::Vector4 *testSegment, WorldCollisionInfo &cInfo) const {
    float best = 1.0e38f;
    const WCollisionInstance *bestInst = nullptr;
    const WCollisionBarrier *bestBarrier = nullptr;
    UMath::Vector4 bestX(0, 0, 0, 1);
    for (const WCollisionInstance *inst : instList) {
        const WCollisionArticle *a = inst->Article();
        if (!a || a->fNumEdges == 0)
            continue;
        UMath::Matrix4 m;
        // m takes world points into the instance's space, so two segment ends are carried in
        // rather than each barrier out.
        inst->MakeMatrix(m, true);
        const UMath::Vector4 t[2] = {XForm4(testSegment[0], m), XForm4(testSegment[1], m)};
        const WCollisionBarrier *b = a->Barriers();
        for (uint32_t i = 0; i < a->fNumEdges; ++i) {
            if (b[i].SurfaceFlags() & fSurfaceExclusionMask)
                continue;
            UMath::Vector4 x;
            if (!CrossesBarrier(t, b[i], x))
                continue;
            // Each distance is taken in its own instance's space yet compared across instances,
            // which holds only while the matrices keep lengths.
            const float d2 = Dist2(x, t[0]);
            if (d2 < best) {
                best = d2;
                bestInst = inst;
                bestBarrier = b + i;
                bestX = x;
            }
        }
    }
    cInfo.fType = 0;
    if (!bestBarrier)
        return false;
    UMath::Matrix4 w;
    bestInst->MakeMatrix(w, true);
    UMath::OrthoInverse(w);
    cInfo.fType = 2;
    cInfo.fCInst = bestInst;
    cInfo.fAnimated = (bestInst->fFlags & kCollisionInstanceFlag_Dynamic) ? 1 : 0;
    // XForm4 keeps w, so fPts[1].w still scales the normal worked out below. BarrierNormal needs
    // these world points and fCollidePt filled in first.
    cInfo.fBle.fB.fPts[0] = XForm4(bestBarrier->fPts[0], w);
    cInfo.fBle.fB.fPts[1] = XForm4(bestBarrier->fPts[1], w);
    cInfo.fBle.fSurfaceRef = bestInst->Article()->SurfaceRef(bestBarrier->SurfaceIndex());
    cInfo.fBle.fDistanceToSq = best;
    cInfo.fCollidePt = V4(XForm(V3(bestX), w));
    cInfo.fNormal = BarrierNormal(cInfo.fBle.fB, testSegment[0], cInfo.fCollidePt);
    return true;
}

// Barriers are tested as stored, so the list and the segment must share one space. fNormal is not
// set here; the list form of GetBarrierNormal adds it.
bool WCollisionMgr::GetClosestIntersectingBarrier(const WCollisionBarrierList &barrierList,
                                                  const UMath::Vector4 *testSegment,
                                                  WorldCollisionInfo &cInfo) const {
    cInfo.fType = 0;
    float best = 1.0e38f;
    const WCollisionBarrierListEntry *kept = nullptr;
    for (const WCollisionBarrierListEntry &entry : barrierList) {
        if (entry.fB.SurfaceFlags() & fSurfaceExclusionMask)
            continue;
        UMath::Vector4 x;
        if (!CrossesBarrier(testSegment, entry.fB, x))
            continue;
        const float d2 = Dist2(x, testSegment[0]);
        if (d2 < best) {
            best = d2;
            cInfo.fCollidePt = UMath::Vector4(x.x, x.y, x.z, 1.0f);
            kept = &entry;
        }
    }
    if (kept) {
        cInfo.fBle = *kept;
        cInfo.fType = 2;
    }
    return cInfo.fType != 0;
}

bool WCollisionMgr::GetBarrierNormal(const WCollisionBarrierList &barrierList,
                                     const UMath::Vector4 *testSegment, WorldCollisionInfo &cInfo) const {
    cInfo.fType = 0;
    if (GetClosestIntersectingBarrier(barrierList, testSegment, cInfo)) {
        cInfo.fNormal = BarrierNormal(cInfo.fBle.fB, testSegment[0], cInfo.fCollidePt);
        cInfo.fCInst = nullptr;
        cInfo.fAnimated = 0;
        cInfo.fType = 2;
    }
    return cInfo.fType != 0;
}

bool WCollisionMgr::GetWorldNormal(const WCollisionInstanceCacheList *instList,
                                   const WCollisionBarrierList *barrierList, const UMath::Vector4 *seg,
                                   WorldCollisionInfo &cInfo) const {
    // Both start with fType 0, so a null list counts as a miss.
    WorldCollisionInfo f, b;
    if (barrierList)
        GetBarrierNormal(*barrierList, seg, b);
    if (instList) {
        WWorldPos &pos = WorldNormalPos();
        pos.FindClosestFace(*instList, V3(seg[0]), V3(seg[1]));
        if (!FaceHit(pos, seg[0], seg[1], f))
            f.fType = 0;
    }
    // ClosestCollisionInfo leaves its result alone when neither side hit, so the old fType has to
    // be cleared here.
    cInfo.fType = 0;
    ClosestCollisionInfo(seg, f, b, cInfo);
    return cInfo.fType != 0;
}

void WCollisionMgr::ClosestCollisionInfo(const UMath::Vector4 *seg, const WorldCollisionInfo &c1,
                                         const WorldCollisionInfo &c2, WorldCollisionInfo &result) {
    if (!c1.fType && !c2.fType)
        return;
    // A side that missed gets a huge distance and loses. Equal distances go to c2, so
    // GetWorldNormal prefers the barrier, as CheckHitWorld does.
    const float d1 = c1.fType ? Dist2(seg[0], c1.fCollidePt) : 9.9e31f;
    const float d2 = c2.fType ? Dist2(seg[0], c2.fCollidePt) : 9.9e31f;
    result = d1 < d2 ? c1 : c2;
}
