// Gathering the instances, objects and barriers near a place through the
// world grid.

#include "Physics/dynamics/DynamicsCollision.hpp"
#include "World/WorldScenery.hpp"
#include "World/common/WCollisionAssets.hpp"
#include "World/common/WCollisionMath.hpp"
#include "World/common/WCollisionMgr.hpp"

using namespace WCollisionMath;

// Gives each gathering its own number, so that an instance listed by several grid nodes is met
// once. It skips 0, the value the wrap writes into the instances: after 65535 the increment yields
// 0, the stamps are cleared and 1 is handed out.
uint16_t WCollisionMgr::NextStamp() {
    if (++fIterCount == 0) {
        // A stamp left from 65,536 gatherings ago must not hide an instance.
        for (int s = 0; s < WCollisionPackFormat::kMaxSections; ++s)
            if (WCollisionPack *pack = WCollisionAssets::Pack(s))
                for (uint32_t i = 0; i < pack->mInstanceNum; ++i)
                    pack->mInstanceList[i].fIterStamp = 0;
        fIterCount = 1;
    }
    return fIterCount;
}

namespace {

// Calls f on every instance of the listed nodes that passes the group,
// article, exclusion and stamp tests.
template <class F> void ForEachInstance(const WGridNodeIndList &nodeInds, uint32_t mask, F f) {
    const WGrid *grid = WGridMaker::Grid();
    const WCollisionAssets *assets = WCollisionAssets::sWCollisionAssets;
    if (!grid || !assets)
        return;
    // Taken once for the whole walk. f must not start another gathering, since that would put a
    // newer stamp on the instances and let this walk report them again.
    const uint16_t s = WCollisionMgr::NextStamp();
    auto visit = [&](uint32_t tag) {
        // The stamp is stored in the shared instance itself, so even the const queries built on
        // this write to the collision data.
        WCollisionInstance *inst = const_cast<WCollisionInstance *>(assets->Instance(tag));
        if (!inst)
            return;
        // Group 0 passes without a lookup. The range test comes before the table is read, so a
        // number of kNumSceneryGroups or more counts as switched off.
        if (inst->fGroupNumber != 0 &&
            (inst->fGroupNumber >= kNumSceneryGroups || SceneryGroupEnabledTable[inst->fGroupNumber] == 0))
            return;
        if (!inst->Article() || (inst->fFlags & mask))
            return;
        if (inst->fIterStamp == s)
            return;
        inst->fIterStamp = s;
        f(inst);
    };
    for (unsigned int index : nodeInds) {
        const WGridNode *node = grid->Node(index);
        if (!node)
            continue;
        const uint32_t *tags = node->Tags(WGrid_kInstance);
        for (uint32_t i = 0; i < node->NumTags(WGrid_kInstance); ++i)
            visit(tags[i]);
        if (const WGridNodeElemList *list = node->DynElems())
            for (const WGridNodeElemList::Link *l = list->begin(); l; l = l->fNext)
                if (l->fElem.fType == WGrid_kInstance)
                    visit(l->fElem.fInd);
    }
}

} // namespace

void WCollisionMgr::GetInstanceList(WCollisionInstanceCacheList &instList, const UMath::Vector3 &pt,
                                    float radius, bool cylinderTest) const {
    const WGrid *grid = WGridMaker::Grid();
    if (!grid)
        return;
    WGridNodeIndList nodes;
    nodes.reserve(64);
    // The cells are only a coarse choice; GetInstanceListGuts does the distance test and appends
    // to whatever instList already holds.
    grid->FindNodes(pt, radius, nodes);
    GetInstanceListGuts(nodes, instList, pt, radius, cylinderTest);
}

void WCollisionMgr::GetInstanceList(WCollisionInstanceCacheList &instList, const UMath::Vector4 *seg) const {
    const WGrid *grid = WGridMaker::Grid();
    if (!grid)
        return;
    WGridNodeIndList nodes;
    nodes.reserve(64);
    grid->FindNodes(seg, nodes);
    GetInstanceListGuts(nodes, instList, seg);
}

void WCollisionMgr::GetInstanceListGuts(const WGridNodeIndList &nodeInds,
                                        WCollisionInstanceCacheList &instList, const UMath::Vector3 &inPt,
                                        float radius, bool) const {
    ForEachInstance(nodeInds, fSurfaceExclusionMask, [&](const WCollisionInstance *inst) {
        UMath::Vector3 p;
        inst->CalcPosition(p);
        const float r = inst->IsUpright() ? inst->fInvPosRadius.w : inst->CalcSphericalRadius();
        const float dx = p.x - inPt.x, dz = p.z - inPt.z, rr = radius + r;
        // Circles in the xz plane, with height ignored. With radius 5 and r 3 the limit is 64:
        // offsets 6 and 5 give 61 and pass, 6 and 6 give 72 and fail.
        if (dx * dx + dz * dz < rr * rr)
            instList.push_back(inst);
    });
}

void WCollisionMgr::GetInstanceListGuts(const WGridNodeIndList &nodeInds,
                                        WCollisionInstanceCacheList &instList,
                                        const UMath::Vector4 *seg) const {
    const float vx = seg[1].x - seg[0].x, vz = seg[1].z - seg[0].z;
    const float l = vx * vx + vz * vz;
    // A vertical segment has no extent in xz. The 0 makes t 0 below, so its start point is tested
    // and nothing is divided by zero.
    const float u0 = l > 0.0f ? 1.0f / l : 0.0f;
    const float minY = seg[0].y < seg[1].y ? seg[0].y : seg[1].y;
    const float maxY = seg[0].y < seg[1].y ? seg[1].y : seg[0].y;
    ForEachInstance(nodeInds, fSurfaceExclusionMask, [&](const WCollisionInstance *inst) {
        const float r = inst->fInvPosRadius.w;
        UMath::Vector3 p;
        inst->CalcPosition(p);
        // Fraction along the segment of the point nearest to the instance. From (0, 0) to (10, 0)
        // with the instance at (4, 3), t is 40 * 0.01 = 0.4, the nearest point is (4, 0) and the
        // squared distance is 9.
        float t = ((p.x - seg[0].x) * vx + (p.z - seg[0].z) * vz) * u0;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        const float nx = seg[0].x + t * vx - p.x, nz = seg[0].z + t * vz - p.z;
        if (!(nx * nx + nz * nz < r * r))
            return;
        // Height is checked only for upright instances, whose span runs fHeight both up and down
        // from the position. The others pass on the xz test alone.
        if (!inst->IsUpright() || (minY < p.y + inst->fHeight && p.y - inst->fHeight < maxY))
            instList.push_back(inst);
    });
}

void WCollisionMgr::GetObjectList(WCollisionObjectList &obbObjectList, const UMath::Vector3 &pt,
                                  float radius) const {
    const WGrid *grid = WGridMaker::Grid();
    if (!grid)
        return;
    WGridNodeIndList nodes;
    nodes.reserve(64);
    grid->FindNodes(pt, radius, nodes);
    obbObjectList.reserve(16);
    GetObjectListGuts(nodes, obbObjectList, pt, radius);
}

void WCollisionMgr::GetObjectListGuts(const WGridNodeIndList &nodeInds, WCollisionObjectList &obbObjectList,
                                      const UMath::Vector3 &pt, float radius) const {
    const WGrid *grid = WGridMaker::Grid();
    const WCollisionAssets *assets = WCollisionAssets::sWCollisionAssets;
    if (!grid || !assets)
        return;
    auto visit = [&](uint32_t tag) {
        const WCollisionObject *o = assets->Object(tag);
        if (!o)
            return;
        const float dx = o->fPosRadius.x - pt.x, dz = o->fPosRadius.z - pt.z, rr = radius + o->fPosRadius.w;
        if (dx * dx + dz * dz < rr * rr && o->fType == WCollisionObject::kBox)
            obbObjectList.push_back(o);
    };
    for (unsigned int index : nodeInds) {
        const WGridNode *node = grid->Node(index);
        if (!node)
            continue;
        const uint32_t *tags = node->Tags(WGrid_kObject);
        for (uint32_t i = 0; i < node->NumTags(WGrid_kObject); ++i)
            visit(tags[i]);
        if (const WGridNodeElemList *list = node->DynElems())
            for (const WGridNodeElemList::Link *l = list->begin(); l; l = l->fNext)
                if (l->fElem.fType == WGrid_kObject)
                    visit(l->fElem.fInd);
    }
}

// Tests pos against the barrier edges of each gathered instance and fills the list nearest first.
// The point is moved into the article's local space once, in place of moving every edge into the
// world; only edges that pass are transformed back.
void WCollisionMgr::GetBarrierList(WCollisionBarrierList &barrierList,
                                   const WCollisionInstanceCacheList &instList, const UMath::Vector3 &pos,
                                   float radius) const {
    barrierList.reserve(21);
    const float r2 = radius * radius;
    for (const WCollisionInstance *inst : instList) {
        const WCollisionArticle *a = inst->Article();
        if ((inst->fFlags & fSurfaceExclusionMask) || !a || a->fNumEdges == 0)
            continue;
        UMath::Matrix4 m, w;
        // m takes world points into the article's space. Distances measured there are compared
        // with the world radius, so m must keep lengths.
        inst->MakeMatrix(m, true);
        bool haveW = false;
        const UMath::Vector3 q = XForm(pos, m);
        const WCollisionBarrier *b = a->Barriers();
        for (uint32_t e = 0; e < a->fNumEdges; ++e) {
            if (b[e].SurfaceFlags() & fSurfaceExclusionMask)
                continue;
            const UMath::Vector4 &p0 = b[e].fPts[0], &p1 = b[e].fPts[1];
            const float k = p1.w;
            const float ux = p1.x - p0.x, uz = p1.z - p0.z;
            // k has to be the inverse of the edge's xz length for u to be a fraction of the edge.
            // For an edge from (0, 0) to (4, 0) with k 0.25 and q.x 3, u is 12 * 0.0625 = 0.75.
            const float u = ((q.x - p0.x) * ux + (q.z - p0.z) * uz) * k * k;
            float nx = p0.x, nz = p0.z;
            if (u > 1.0f) {
                nx = p1.x;
                nz = p1.z;
            } else if (u >= 0.0f) {
                nx = p0.x + u * ux;
                nz = p0.z + u * uz;
            }
            const float d2 = (q.x - nx) * (q.x - nx) + (q.z - nz) * (q.z - nz);
            if (!(d2 < r2))
                continue;
            const float lo = p0.y < p1.y ? p0.y : p1.y, hi = p0.y < p1.y ? p1.y : p0.y;
            if (!(lo < q.y + radius && q.y - radius <= hi))
                continue;
            // The inverse is worked out at the first hit and kept for the instance's other edges.
            if (!haveW) {
                w = m;
                UMath::OrthoInverse(w);
                haveW = true;
            }
            WCollisionBarrierListEntry entry{};
            entry.fB.fPts[0] = XForm4(p0, w);
            entry.fB.fPts[1] = XForm4(p1, w);
            entry.fSurfaceRef = a->SurfaceRef(b[e].SurfaceIndex());
            entry.fDistanceToSq = d2;
            // Searching from the back keeps the list in rising distance. Equal distances stay in
            // the order found: a 4 put into 1, 4, 9 goes after the 4 already there.
            std::size_t at = barrierList.size();
            while (at > 0 && barrierList[at - 1].fDistanceToSq > d2)
                --at;
            barrierList.insert_at(at, entry);
        }
    }
}

void WCollisionMgr::BuildGeomFromWorldObb(const WCollisionObject &object, float dt,
                                          Dynamics::Collision::Geometry &geom, UMath::Vector3 &vel) {
    UMath::Matrix4 r;
    object.MakeMatrix(r, false);
    const float h = object.fDimensions.y;
    // The stored position lies fDimensions.y away from the centre along the box's own v1 axis, so
    // a tilted box is shifted along its tilt and not straight up.
    const UMath::Vector3 centre(object.fPosRadius.x + r.v1.x * h, object.fPosRadius.y + r.v1.y * h,
                                object.fPosRadius.z + r.v1.z * h);
    // The box is treated as standing still, so the velocity handed back and the displacement over
    // dt are both zero.
    vel = UMath::Vector3(0.0f, 0.0f, 0.0f);
    geom.Set(r, centre, UMath::Vector3(object.fDimensions.x, object.fDimensions.y, object.fDimensions.z),
             Sim::Collision::SHAPE_BOX, UMath::Vector3(vel.x * dt, vel.y * dt, vel.z * dt));
}
