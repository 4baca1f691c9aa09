#pragma once
// The front door of the static world's collision data: ground height under
// a point, the first face or barrier a segment meets, and the gatherings of
// instances, triangles, barriers and objects near a place. A small value
// made on the caller's stack.

#include <cstdint>

#include "UMath/UMath.hpp"
#include "World/common/WCollision.hpp"
#include "World/common/WGrid.hpp"

namespace Dynamics {
namespace Collision {
class Geometry;
}
} // namespace Dynamics

class WCollisionMgr {
public:
    struct WorldCollisionInfo {
        UMath::Vector4 fCollidePt{0, 0, 0, 1};
        UMath::Vector4 fNormal{0, 0, 0, 1};
        WCollisionBarrierListEntry fBle{};
        const WCollisionObject *fObj = nullptr;
        float fDist = 0.0f;
        uint8_t fAnimated = 0;
        uint8_t fType = 0; // 0 nothing, 1 a face, 2 a barrier
        uint16_t fPad = 0;
        const WCollisionInstance *fCInst = nullptr;
        const Dynamics::Collision::Geometry *pWorldGeom = nullptr;
        const Dynamics::Collision::Geometry *pUserGeom = nullptr;

        bool HitSomething() const { return fType != 0; }
    };

    // Receives the contacts of Collide; true accepts one (the box is then
    // moved out of a barrier, or the later diagonals shifted out of a face).
    class ICollisionHandler {
    public:
        virtual bool OnWCollide(const WorldCollisionInfo &cInfo, const UMath::Vector3 &cPoint,
                                void *userdata) = 0;

    protected:
        ~ICollisionHandler() = default;
    };

    explicit WCollisionMgr(uint32_t surfaceExclusionMask)
        : fSurfaceExclusionMask(surfaceExclusionMask), fPrimitiveMask(3) {}

    // Ground under a point.
    bool GetWorldHeightAtPoint(const UMath::Vector3 &pt, float &height, UMath::Vector3 *normal) const;
    bool GetWorldHeightAtPointRigorous(const UMath::Vector3 &pt, float &height, UMath::Vector3 *normal) const;
    // The first face (mask bit 0) or barrier (bit 1) along the segment; 1 on a hit.
    int CheckHitWorld(const UMath::Vector4 *seg, WorldCollisionInfo &cInfo, unsigned int primMask);
    bool GetBarrierNormal(const WCollisionInstanceCacheList &instList, const UMath::Vector4 *testSegment,
                          WorldCollisionInfo &cInfo) const;
    bool GetBarrierNormal(const WCollisionBarrierList &barrierList, const UMath::Vector4 *testSegment,
                          WorldCollisionInfo &cInfo) const;
    bool GetClosestIntersectingBarrier(const WCollisionBarrierList &barrierList,
                                       const UMath::Vector4 *testSegment, WorldCollisionInfo &cInfo) const;
    bool GetWorldNormal(const WCollisionInstanceCacheList *instList, const WCollisionBarrierList *barrierList,
                        const UMath::Vector4 *seg, WorldCollisionInfo &cInfo) const;
    static void ClosestCollisionInfo(const UMath::Vector4 *seg, const WorldCollisionInfo &c1,
                                     const WorldCollisionInfo &c2, WorldCollisionInfo &result);

    // A box against the walls of a list, in list order; each accepted
    // contact moves geom. With no handler, true at the first contact.
    bool Collide(Dynamics::Collision::Geometry *geom, const WCollisionBarrierList *barrierList,
                 ICollisionHandler *results, void *userdata, bool force_single_sided) const;
    // A box's four space diagonals against the faces of the instances;
    // geom is left where it is.
    bool Collide(Dynamics::Collision::Geometry *geom, const WCollisionInstanceCacheList *instanceList,
                 ICollisionHandler *results, void *userdata) const;

    // Faces and triangles.
    bool FindFaceInTriStrip(const UMath::Vector3 &pt, const WCollisionStripSphere *sp,
                            const WCollisionStrip *strip, WCollisionTri &retFace) const;
    bool FindFaceInTriStrip(const UMath::Matrix4 &vectorMat, const UMath::Vector3 &pt,
                            const WCollisionStripSphere *sp, const WCollisionStrip *strip, float &faceY,
                            WCollisionTri &retFace) const;
    bool FindFaceInCInst(const UMath::Vector3 &pt, const WCollisionInstance &cInst, WCollisionTri &retFace,
                         float &retDist) const;
    bool FindFaceInCInst(const UMath::Matrix4 &vectorMat, const UMath::Vector3 &endPt,
                         const WCollisionInstance &cInst, WCollisionTri &retFace, float &retDist) const;
    void GetTriList(const WCollisionInstanceCacheList &instList, const UMath::Vector3 &pt, float radius,
                    WCollisionTriList &triList) const;

    // Gatherings.
    void GetInstanceList(WCollisionInstanceCacheList &instList, const UMath::Vector3 &pt, float radius,
                         bool cylinderTest) const;
    void GetInstanceList(WCollisionInstanceCacheList &instList, const UMath::Vector4 *seg) const;
    void GetInstanceListGuts(const WGridNodeIndList &nodeInds, WCollisionInstanceCacheList &instList,
                             const UMath::Vector3 &inPt, float radius, bool cylinderTest) const;
    void GetInstanceListGuts(const WGridNodeIndList &nodeInds, WCollisionInstanceCacheList &instList,
                             const UMath::Vector4 *seg) const;
    void GetObjectList(WCollisionObjectList &obbObjectList, const UMath::Vector3 &pt, float radius) const;
    void GetObjectListGuts(const WGridNodeIndList &nodeInds, WCollisionObjectList &obbObjectList,
                           const UMath::Vector3 &pt, float radius) const;
    void GetBarrierList(WCollisionBarrierList &barrierList, const WCollisionInstanceCacheList &instList,
                        const UMath::Vector3 &pos, float radius) const;
    static void BuildGeomFromWorldObb(const WCollisionObject &object, float dt,
                                      Dynamics::Collision::Geometry &geom, UMath::Vector3 &vel);

    uint32_t fSurfaceExclusionMask;
    uint32_t fPrimitiveMask;

    static inline uint16_t fIterCount = 0;
    // The next query stamp; on wrapping, every loaded instance's stamp is cleared.
    static uint16_t NextStamp();
};

// The up normal of a triangle: y at least 0, clipped to 0.9999.
void CalcCollisionFaceNormal(UMath::Vector3 *norm, const UMath::Vector4 *facePts);
