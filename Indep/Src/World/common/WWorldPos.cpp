/*
 * Finds the collision face under a point and keeps it, with its surface, for the next query.
 * Update first tries the cached face, then searches the collider's triangles if a collider is
 * given, or else the world's collision instances. A search clears the valid bit but overwrites
 * fFace only on a hit, and Update relies on this to revive the old face. Distances are measured
 * from a point raised by fYOffset, and the smallest one wins.
 */
#include "World/common/WWorldPos.hpp"

#include "Sim/common/SimSurface.hpp"
#include "World/common/WCollider.hpp"
#include "World/common/WCollisionMath.hpp"
#include "World/common/WCollisionMgr.hpp"
#include "World/common/WWorldMath.hpp"

using namespace WCollisionMath;

namespace {

UMath::Vector3 FaceNormal(const WCollisionTri &f) {
    return UpNormal(UMath::Vector3(f.fPt1.x - f.fPt0.x, f.fPt1.y - f.fPt0.y, f.fPt1.z - f.fPt0.z),
                    UMath::Vector3(f.fPt0.x - f.fPt2.x, f.fPt0.y - f.fPt2.y, f.fPt0.z - f.fPt2.z));
}

bool OnFace(const WCollisionTri &f, const UMath::Vector3 &q) {
    return OnEitherWinding(f.fPt0, f.fPt1, f.fPt2, q);
}

const Attrib::Collection *NullSurface() {
    return SimSurface::kNull.GetConstCollection();
}

} // namespace

// The face starts out invalid, so the first query has to search.
WWorldPos::WWorldPos(float yOffset)
    : fFace{}, fFaceValid(0), fMissCount(0), fUsageCount(0), fYOffset(yOffset), fSurface(nullptr) {}

// Without a valid face the ground counts as level, with normal (0, 1, 0).
void WWorldPos::UNormal(UMath::Vector3 *norm) const {
    *norm = fFaceValid ? FaceNormal(fFace) : UMath::Vector3(0.0f, 1.0f, 0.0f);
}

void WWorldPos::UNormal(UMath::Vector4 *norm) const {
    UMath::Vector3 n;
    UNormal(&n);
    *norm = UMath::Vector4(n.x, n.y, n.z, 0.0f);
}

bool WWorldPos::OffEdge(const UMath::Vector3 &pt) const {
    return !fFaceValid || !OnFace(fFace, pt);
}

// Extends the face's plane past its outline. The 0 for no valid face looks like a real height, so
// check OnValidFace first.
float WWorldPos::HeightAtPoint(const UMath::Vector3 &pt) const {
    if (!fFaceValid)
        return 0.0f;
    return WWorldMath::GetPlaneY(FaceNormal(fFace), fFace.fPt0, pt);
}

// Reads the surface index from fFace, so the new face must be stored before this call.
void WWorldPos::FindSurface(const WCollisionArticle *article) {
    fSurface = article ? bPtr32<const Attrib::Collection>{article->SurfaceRef(fFace.fSurface.fSurface)}.get()
                       : nullptr;
}

bool WWorldPos::FindClosestFace(const WCollider *collider, const UMath::Vector3 &ptRaw,
                                bool quitIfOnSameFace) {
    if (collider)
        return FindClosestFace(collider->GetTriList(), ptRaw, quitIfOnSameFace);
    return FindClosestFaceInternal(nullptr, ptRaw, quitIfOnSameFace);
}

bool WWorldPos::FindClosestFace(const UMath::Vector3 &ptRaw, bool quitIfOnSameFace) {
    return FindClosestFaceInternal(nullptr, ptRaw, quitIfOnSameFace);
}

// The result tells whether the point was off the cached face beforehand, not whether a face was
// found.
bool WWorldPos::FindClosestFace(const WCollisionTriList &triList, const UMath::Vector3 &ipt,
                                bool quitIfOnSameFace) {
    ++fUsageCount;
    const bool onSameFace = fFaceValid && OnFace(fFace, ipt);
    if (onSameFace && quitIfOnSameFace)
        return false;
    fFaceValid = 0;
    const UMath::Vector3 q(ipt.x, ipt.y + fYOffset, ipt.z);
    float best = 1.0e38f;
    for (const WCollisionTriBlock *block : triList) {
        for (const WCollisionTri &tri : *block) {
            if (!OnFace(tri, q))
                continue;
            // h is the face's depth below the raised point, and a face less than 1 above it still
            // counts. With q.y at 10, faces at 9 and 10.5 give 1 and -0.5, so the upper one wins.
            const float h = q.y - WWorldMath::GetPlaneY(FaceNormal(tri), tri.fPt0, q);
            if (!(h < best && h > -1.0f))
                continue;
            best = h;
            fFace = tri;
            fFaceValid = 1;
            fSurface = tri.SurfaceRef();
            // A face without the overlap flag ends the search at once; after a flagged one a
            // closer face may still follow. The order of the list therefore matters.
            if (!(tri.fSurface.fFlags & kCollisionFaceFlag_kOverlap))
                return !onSameFace;
        }
    }
    return !onSameFace;
}

// Returns true whenever a search ran, even one that found nothing; false means the cached face was
// kept.
bool WWorldPos::FindClosestFaceInternal(const WCollisionInstanceCacheList *instList,
                                        const UMath::Vector3 &ptRaw, bool quitIfOnSameFace) {
    ++fUsageCount;
    const UMath::Vector3 q(ptRaw.x, ptRaw.y + fYOffset, ptRaw.z);
    const bool onSameFace = fFaceValid && OnFace(fFace, q);
    if (onSameFace && quitIfOnSameFace)
        return false;
    if (instList) {
        FindClosestFaceInternal(*instList, q);
        return true;
    }
    WCollisionInstanceCacheList list;
    list.reserve(16);
    WCollisionMgr(0).GetInstanceList(list, q, 0.0f, true);
    FindClosestFaceInternal(list, q);
    return true;
}

bool WWorldPos::FindClosestFaceInternal(const WCollisionInstanceCacheList &instList,
                                        const UMath::Vector3 &q) {
    fFaceValid = 0;
    float best = 1.0e38f;
    bool found = false;
    bool haveMat = false;
    UMath::Matrix4 segMat;
    UMath::Vector3 end;
    const WCollisionMgr mgr(0);
    for (const WCollisionInstance *inst : instList) {
        // The query works on a copy, so a miss or a farther hit cannot disturb the best face so
        // far.
        WCollisionTri face = fFace;
        float dist = 0.0f;
        bool hit;
        if (inst->IsUpright()) {
            hit = mgr.FindFaceInCInst(q, *inst, face, dist);
        } else {
            // The frame for tilted instances is built once, when the first of them turns up, and
            // then reused for this point.
            if (!haveMat) {
                const UMath::Vector3 s(q.x, q.y + fYOffset, q.z);
                end = UMath::Vector3(q.x, q.y - 750.0f, q.z);
                haveMat = WWorldMath::MakeSegSpaceMatrix(s, end, segMat);
            }
            hit = haveMat && mgr.FindFaceInCInst(segMat, end, *inst, face, dist);
            // The segment starts fYOffset above q; taking that off makes the distance comparable
            // with the upright branch.
            dist -= fYOffset;
        }
        if (!hit)
            continue;
        found = true;
        if (dist < best) {
            best = dist;
            fFace = face;
            fFaceValid = 1;
            FindSurface(inst->Article());
        }
    }
    return found;
}

// Measures from pt itself, without fYOffset. A segment too short for a frame leaves no valid face.
void WWorldPos::FindClosestFace(const WCollisionInstanceCacheList &instList, const UMath::Vector3 &pt,
                                const UMath::Vector3 &endPt) {
    ++fUsageCount;
    fFaceValid = 0;
    UMath::Matrix4 segMat;
    if (!WWorldMath::MakeSegSpaceMatrix(pt, endPt, segMat))
        return;
    const WCollisionMgr mgr(0);
    float best = 1.0e38f;
    for (const WCollisionInstance *inst : instList) {
        WCollisionTri face = fFace;
        float dist = 0.0f;
        if (mgr.FindFaceInCInst(segMat, endPt, *inst, face, dist) && dist < best) {
            best = dist;
            fFace = face;
            fFaceValid = 1;
            FindSurface(inst->Article());
        }
    }
}

bool WWorldPos::Update(const UMath::Vector3 &pos, UMath::Vector4 &dest, bool usecache,
                       const WCollider *collider, bool keep_valid) {
    const bool wasValid = fFaceValid != 0;
    bool changed;
    if (usecache && wasValid && OnFace(fFace, pos)) {
        // Still over the cached face: the searches would return at once.
        ++fUsageCount;
        changed = false;
    } else {
        changed = FindClosestFace(collider, pos, usecache);
    }
    // With keep_valid a miss brings back the previous face, still in fFace, but with the null
    // surface. Otherwise only dest.w is written, as -1.
    if (!fFaceValid) {
        fSurface = NullSurface();
        if (!(keep_valid && wasValid)) {
            dest.w = -1.0f;
            return false;
        }
        fFaceValid = 1;
    }
    // An unchanged face leaves the normal in dest alone, so the caller must pass in the same
    // vector from one call to the next.
    if (changed) {
        const UMath::Vector3 n = FaceNormal(fFace);
        dest = UMath::Vector4(n.x, n.y, n.z, 0.0f);
    }
    // Negative while pos is above the plane: a level face at height 3 and pos at height 5 give -2.
    dest.w =
        (fFace.fPt0.x - pos.x) * dest.x + (fFace.fPt0.y - pos.y) * dest.y + (fFace.fPt0.z - pos.z) * dest.z;
    return true;
}
