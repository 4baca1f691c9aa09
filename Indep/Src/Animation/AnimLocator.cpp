/*
 * Keeps one origin and heading for cinematic scenes and turns them into the matrices that place a
 * scene in the world. SetAnimOriginPosition has to run first, since GetInitialAnimMatricies reads
 * the stored values. When asked to snap, it takes the ground height from ANIM_GetWorldHeight,
 * which works in the collision world's axes, where y is up.
 */
#include "Animation/AnimLocator.hpp"

#include "Lumivex/eMathE.hpp"
#include "World/common/WCollisionMgr.hpp"
#include "World/common/WWorldMath.hpp"
#include "World/common/WWorldPos.hpp"

#include <cmath>

bVector3 gNISSceneOrigin(0.0f, 0.0f, 0.0f);
unsigned short gNISSceneAngle = 0;

namespace {

void SetIdentity(bMatrix4 *m) {
    m->v0 = bVector4(1, 0, 0, 0);
    m->v1 = bVector4(0, 1, 0, 0);
    m->v2 = bVector4(0, 0, 1, 0);
    m->v3 = bVector4(0, 0, 0, 1);
}

} // namespace

void CAnimLocator::SetAnimOriginPosition(const bVector3 &pos, unsigned short angle) {
    gNISSceneOrigin = pos;
    gNISSceneAngle = angle;
}

// Without at_start_line the outputs are zeros, not the stored origin. Either pointer may be null.
bool CAnimLocator::GetAnimOriginPosition(bVector3 *nis_scene_origin, unsigned short *pnis_scene_angle,
                                         bool at_start_line) {
    if (nis_scene_origin)
        *nis_scene_origin = at_start_line ? gNISSceneOrigin : bVector3(0.0f, 0.0f, 0.0f);
    if (pnis_scene_angle)
        *pnis_scene_angle = at_start_line ? gNISSceneAngle : 0;
    return true;
}

bool CAnimLocator::GetInitialAnimMatricies(bMatrix4 *rotation, bMatrix4 *translation, bool snapToGround) {
    bMatrix4 r, t;
    SetIdentity(&r);
    SetIdentity(&t);
    bVector3 origin;
    unsigned short angle = 0;
    GetAnimOriginPosition(&origin, &angle, true);
    if (snapToGround) {
        // Scene (x, y, z) becomes collision (-y, z, x), raised by 2 units: origin (10, 20, 5)
        // queries (-20, 7, 10). The height that comes back is therefore the scene's z, and without
        // a hit the stored z is kept.
        const UMath::Vector3 query(-origin.y, origin.z + 2.0f, origin.x);
        float height = 0.0f;
        UMath::Vector3 normal;
        if (ANIM_GetWorldHeight(query, height, normal))
            origin.z = height;
    }
    eCreateTranslationMatrix(&t, origin);
    bMatrix4 identity;
    SetIdentity(&identity);
    // Turns the heading back by a quarter turn; the cast wraps it, so 0 becomes 0xC000.
    eRotateZ(&r, &identity, static_cast<unsigned short>(angle - 0x4000));
    if (rotation)
        *rotation = r;
    if (translation)
        *translation = t;
    return true;
}

// Tries the closest collision face first, then a line straight up. On false, height and normal are
// unchanged.
bool ANIM_GetWorldHeight(const UMath::Vector3 &point, float &height, UMath::Vector3 &normal) {
    WWorldPos pos(0.025f);
    if (pos.FindClosestFace(point, true) && pos.OnValidFace()) {
        const WCollisionTri &face = pos.GetFace();
        const UMath::Vector3 a(face.fPt1.x - face.fPt0.x, face.fPt1.y - face.fPt0.y,
                               face.fPt1.z - face.fPt0.z);
        const UMath::Vector3 b(face.fPt0.x - face.fPt2.x, face.fPt0.y - face.fPt2.y,
                               face.fPt0.z - face.fPt2.z);
        UMath::Vector3 n(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        // A triangle with no area has no direction to normalise, so straight up is used instead of
        // dividing by zero.
        if (length > 0.0f)
            n = UMath::Vector3(n.x / length, n.y / length, n.z / length);
        else
            n = UMath::Vector3(0.0f, 1.0f, 0.0f);
        // The winding may point the normal either way, so it is flipped to face up. The cap below
        // makes level ground return y = 0.9999, slightly short of unit length.
        if (n.y < 0.0f)
            n = UMath::Vector3(-n.x, -n.y, -n.z);
        if (n.y >= 0.9999f)
            n.y = 0.9999f;
        normal = n;
        height = WWorldMath::GetPlaneY(normal, face.fPt0, point);
        return true;
    }
    UMath::Vector4 segment[2];
    segment[0] = UMath::Vector4(point.x, point.y, point.z, 1.0f);
    // The line runs 4000 units upward, which finds a surface above a point that lies beneath it.
    segment[1] = UMath::Vector4(point.x, point.y + 4000.0f, point.z, 1.0f);
    WCollisionMgr::WorldCollisionInfo info;
    if (WCollisionMgr(0).CheckHitWorld(segment, info, 3) && info.fType == 1) {
        height = info.fCollidePt.y;
        normal = UMath::Vector3(-info.fNormal.x, -info.fNormal.y, -info.fNormal.z);
        return true;
    }
    return false;
}
