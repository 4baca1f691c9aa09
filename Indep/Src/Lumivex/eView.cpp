/*
 * Answers how a view sees the world: whether a box is visible, how many pixels something covers,
 * and where an object must go to change its depth but not its place on screen. It also builds the
 * frame's light context from the camera. Camera position and direction come from two helpers that
 * accept a missing camera, and the sphere and box size queries share one calculation.
 */
#include "Lumivex/eView.hpp"

#include "Camera/Camera.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/eModel.hpp"
#include "Nokra/bFloatToInt.hpp"
#include "Render/LightMaterial.hpp"
#include "Render/ShaperLights.hpp"

#include <cmath>

namespace {

float Length(float x, float y, float z) {
    return std::sqrt(x * x + y * y + z * z);
}

const bVector3 *CameraPosition(const Camera *camera) {
    static const bVector3 origin(0.0f, 0.0f, 0.0f);
    return camera ? &camera->GetCurrentKey().Position : &origin;
}

// Without a camera the direction is zero, so SphereSize compares 0 with -radius and rejects no
// sphere of positive radius.
const bVector3 *CameraDirection(const Camera *camera) {
    static const bVector3 forward(0.0f, 0.0f, 0.0f);
    return camera ? &camera->GetCurrentKey().Direction : &forward;
}

// Pixel size of a sphere of `radius` whose centre is d from the camera;
// `near_size` when the camera is inside the near shell of `near_limit`.
int SphereSize(const bVector3 &d, const bVector3 *direction, float radius, float near_limit, float h,
               float near_size) {
    // For a unit direction the dot product is the centre's depth in front of the camera; below
    // -radius the whole sphere lies behind it.
    if (d.x * direction->x + d.y * direction->y + d.z * direction->z < -radius)
        return 0;
    // Distance counts from the surface: radius 2, centre 10 away and h 400 give 2 * 400 / 8 = 100.
    // Inside the sphere it is negative and falls through to near_size.
    const float dist = Length(d.x, d.y, d.z) - radius;
    if (dist > near_limit)
        return bFloatToInt(radius * h / dist);
    return bFloatToInt(near_size);
}

} // namespace

void eView::SetID(int id, const char *name) {
    Name = name;
    ID = id;
    PlatInfo = GimmeMyViewPlatInfo(id);
}

CameraMover *eView::GetFirstCameraMover() const {
    return CameraMoverList.IsEmpty() ? nullptr : CameraMoverList.GetHead();
}

eVisibleState eView::GetVisibleState(const bVector3 *min, const bVector3 *max, bMatrix4 *local_world) {
    return GetVisibleStateSB(min, max, local_world);
}

eVisibleState eView::GetVisibleState(eModel *model, bMatrix4 *local_world) {
    bVector3 min, max;
    model->GetBoundingBox(&min, &max);
    return GetVisibleStateSB(&min, &max, local_world);
}

int eView::GetPixelSize(float size, float distance) const {
    // At distance size / 2 the formula gives exactly 2 * H, so the cap joins it without a jump.
    if (distance > size / 2.0f)
        return bFloatToInt(size * H / distance);
    return bFloatToInt(2.0f * H);
}

int eView::GetPixelSize(const bVector3 *position, float radius) const {
    const bVector3 *c = CameraPosition(pCamera);
    const bVector3 d(position->x - c->x, position->y - c->y, position->z - c->z);
    return SphereSize(d, CameraDirection(pCamera), radius, radius / 2.0f, H, 2.0f * H);
}

int eView::GetPixelSize(const bVector3 *min, const bVector3 *max) const {
    const float radius = Length(max->x - min->x, max->y - min->y, max->z - min->z) / 2.0f;
    const bVector3 *c = CameraPosition(pCamera);
    const bVector3 d((min->x + max->x) / 2.0f - c->x, (min->y + max->y) / 2.0f - c->y,
                     (min->z + max->z) / 2.0f - c->z);
    return SphereSize(d, CameraDirection(pCamera), radius, radius, H, H);
}

// Scales the object about the camera by zBias. With 0.5, an object 10 units away ends up 5 away at
// half size, so it looks the same but sorts nearer.
void eView::BiasMatrixForZSorting(bMatrix4 *pL2W, float zBias) const {
    const bVector3 *c = CameraPosition(pCamera);
    const bVector4 &t = pL2W->v3;
    bMatrix4 s{bVector4(zBias, 0.0f, 0.0f, 0.0f), bVector4(0.0f, zBias, 0.0f, 0.0f),
               bVector4(0.0f, 0.0f, zBias, 0.0f),
               bVector4(c->x + zBias * (t.x - c->x), c->y + zBias * (t.y - c->y), c->z + zBias * (t.z - c->z),
                        1.0f)};
    // s already holds the biased translation, and t refers to this row, so it may be cleared only
    // after s is built.
    pL2W->v3 = bVector4(0.0f, 0.0f, 0.0f, 1.0f);
    bMatrix4 out;
    bMulMatrix(&out, &s, pL2W); // pL2W applied first
    *pL2W = out;
}

void eView::SetupWorldLightContext() {
    WorldLightContext = static_cast<eDynamicLightContext *>(FrameMalloc(sizeof(eDynamicLightContext)));
    if (!WorldLightContext)
        return;
    const Camera *camera = pCamera;
    const bMatrix4 &m = camera ? camera->GetCurrentKey().Matrix : *eGetIdentityMatrix();
    const bVector3 *p = CameraPosition(camera);
    const bVector4 f(m.v0.z, m.v1.z, m.v2.z, 0.0f);
    const bVector4 u(m.v0.y, m.v1.y, m.v2.y, 0.0f);
    // The first vector is a point 10 units back along f and raised by 4 in z; without a camera it
    // is (0, 0, -6).
    bVector4 vectors[4] = {bVector4(p->x - 10.0f * f.x, p->y - 10.0f * f.y, p->z - 10.0f * f.z + 4.0f, 1.0f),
                           f, u, f};
    elSetupLightContext(WorldLightContext, &ShaperLightsDefault, eGetIdentityMatrix(), &hack_man_matrix,
                        vectors, this, 0);
}
