// Moving boxes against the static world: the walls of a barrier list, and
// the faces of an instance list through the box's four space diagonals.

#include <cmath>

#include "Physics/dynamics/DynamicsCollision.hpp"
#include "World/common/WCollisionMath.hpp"
#include "World/common/WCollisionMgr.hpp"

using Dynamics::Collision::Geometry;
using WCollisionMath::V3;

namespace {

// The wall's rectangle as a box of no thickness facing along its normal.
void BarrierBox(const WCollisionBarrier &b, Geometry &box) {
    // The rows are the direction along the wall, straight up, and the wall's normal, and the half
    // sizes follow that order. Corners (0, 0, 0) and (4, 3, 0) with w 0.25 give normal (0, 0, -1),
    // centre (2, 1.5, 0) and half sizes (2, 1.5, 0).
    const UMath::Vector4 &p0 = b.fPts[0], &p1 = b.fPts[1];
    const float k = p1.w;
    const UMath::Vector3 n((p1.z - p0.z) * k, 0.0f, (p0.x - p1.x) * k);
    UMath::Matrix4 m = UMath::Matrix4::kIdentity;
    m.v0 = UMath::Vector4(n.z, 0.0f, -n.x, 0.0f);
    m.v1 = UMath::Vector4(0.0f, 1.0f, 0.0f, 0.0f);
    m.v2 = UMath::Vector4(n.x, n.y, n.z, 0.0f);
    const float dx = p1.x - p0.x, dz = p1.z - p0.z;
    const UMath::Vector3 centre((p0.x + p1.x) * 0.5f, (p0.y + p1.y) * 0.5f, (p0.z + p1.z) * 0.5f);
    const UMath::Vector3 half(std::sqrt(dx * dx + dz * dz) * 0.5f, std::fabs(p0.y - p1.y) * 0.5f, 0.0f);
    box.Set(m, centre, half, Sim::Collision::SHAPE_BOX, UMath::Vector3(0.0f, 0.0f, 0.0f));
}

float Dist2(const UMath::Vector4 &a, const UMath::Vector4 &b) {
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

// The ends of the four diagonals, in test order.
constexpr float kDiagonals[4][2][3] = {
    {{-1, -1, 1}, {1, 1, -1}},
    {{-1, 1, 1}, {1, -1, -1}},
    {{1, 1, 1}, {-1, -1, -1}},
    {{1, -1, 1}, {-1, 1, -1}},
};

// Steps from the centre by plus or minus each half size along the box's own axes. Signs (-1, -1,
// 1) with sizes (1, 0.5, 2) give the offset (-1, -0.5, 2) in an unrotated box. The index into d
// needs x, y and z to lie consecutively.
UMath::Vector4 Corner(const Geometry &g, const float o[3]) {
    const UMath::Vector3 &d = g.mDimension;
    UMath::Vector4 c = g.mPosition;
    for (int i = 0; i < 3; ++i) {
        const float s = o[i] * (&d.x)[i];
        c.x += s * g.mNormal[i].x;
        c.y += s * g.mNormal[i].y;
        c.z += s * g.mNormal[i].z;
    }
    c.w = 1.0f;
    return c;
}

} // namespace

bool WCollisionMgr::Collide(Geometry *geom, const WCollisionBarrierList *barrierList,
                            ICollisionHandler *results, void *userdata, bool force_single_sided) const {
    if (!barrierList || barrierList->empty())
        return false;
    bool hit = false;
    Geometry box;
    for (const WCollisionBarrierListEntry &entry : *barrierList) {
        const WCollisionBarrier &b = entry.fB;
        if (b.SurfaceFlags() & fSurfaceExclusionMask)
            continue;
        BarrierBox(b, box);
        // geom is also the output: its collision fields describe this wall until the next test
        // overwrites them.
        if (!Geometry::FindIntersection(geom, &box, geom))
            continue;
        const bool twoSided = !force_single_sided && (b.SurfaceFlags() & kCollisionFaceFlag_kTwoSidedFlag);
        const UMath::Vector4 &cn = geom->mCollision_normal;
        // A one-sided wall counts only when the contact normal has a positive part along the
        // wall's own normal; a dot product of exactly 0 is rejected.
        if (!twoSided &&
            !(box.mNormal[2].x * cn.x + box.mNormal[2].y * cn.y + box.mNormal[2].z * cn.z > 0.0f))
            continue;
        hit = true;
        if (!results)
            return true;
        WorldCollisionInfo info;
        // An overlap of -0.2 gives depth 0.2, and with contact normal (1, 0, 0) a move of (0.2, 0,
        // 0). The depth also travels in the w of the point and the normal.
        const float depth = -geom->mOverlap;
        info.fType = 2;
        info.fBle = entry;
        info.fCollidePt = UMath::Vector4(geom->mCollision_point.x, geom->mCollision_point.y,
                                         geom->mCollision_point.z, depth);
        info.fNormal = UMath::Vector4(cn.x, cn.y, cn.z, depth);
        info.fCInst = nullptr;
        info.fAnimated = 0;
        // box is a local refilled for each wall, so a handler must not keep this pointer after it
        // returns.
        info.pWorldGeom = &box;
        info.pUserGeom = geom;
        const UMath::Vector3 d(cn.x * depth, cn.y * depth, cn.z * depth);
        UMath::Vector3 point = V3(geom->mCollision_point);
        if (geom->mPenetratesOther) {
            point.x += d.x;
            point.y += d.y;
            point.z += d.z;
        }
        // The move changes what later walls are tested against, so list order affects the result.
        // A refused contact still makes the method return true.
        if (results->OnWCollide(info, point, userdata))
            geom->Move(d);
    }
    return hit;
}

bool WCollisionMgr::Collide(Geometry *geom, const WCollisionInstanceCacheList *instanceList,
                            ICollisionHandler *results, void *userdata) const {
    if (!instanceList || instanceList->empty())
        return false;
    UMath::Vector4 ends[4][2];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 2; ++j)
            ends[i][j] = Corner(*geom, kDiagonals[i][j]);
    // Accepted contacts add up here instead of moving geom, so later diagonals are tested where
    // the box would then be.
    UMath::Vector4 shift(0.0f, 0.0f, 0.0f, 0.0f);
    bool hit = false;
    for (int i = 0; i < 4; ++i) {
        UMath::Vector4 seg[2];
        for (int j = 0; j < 2; ++j)
            seg[j] =
                UMath::Vector4(ends[i][j].x + shift.x, ends[i][j].y + shift.y, ends[i][j].z + shift.z, 1.0f);
        WorldCollisionInfo info;
        if (!GetWorldNormal(instanceList, nullptr, seg, info))
            continue;
        if (!results)
            return true;
        // The end nearer to the face is taken as the one that has gone through it.
        const UMath::Vector4 &c =
            Dist2(seg[0], info.fCollidePt) < Dist2(seg[1], info.fCollidePt) ? seg[0] : seg[1];
        UMath::Vector4 &n = info.fNormal;
        const float s = (c.x - info.fCollidePt.x) * n.x + (c.y - info.fCollidePt.y) * n.y +
                        (c.z - info.fCollidePt.z) * n.z;
        // Afterwards n points from c to the plane and n.w is the distance. For a level face at y
        // 0, a first end at y 0.3 yields a push down of about 0.3, and a second end at y -0.3 a
        // push up of the same size.
        if (s > 0.0f) {
            n.x = -n.x;
            n.y = -n.y;
            n.z = -n.z;
        }
        n.w = std::fabs(s);
        if (results->OnWCollide(info, V3(c), userdata)) {
            shift.x += n.x * n.w;
            shift.y += n.y * n.w;
            shift.z += n.z * n.w;
        }
        hit = true;
    }
    return hit;
}
