/*
 * Computes a view's matrices for the frame and tests boxes and points against its clip volume.
 * CalculateViewMatricies first points the view's record and its render target at the shared
 * identity matrix, then replaces those pointers when the view can be drawn. The visibility and
 * screen-position calls later read the same record through PlatInfo, so their answers depend on
 * that calculation having run for the frame. Points are row vectors here: a position is multiplied
 * by the rows and v3 is added as the translation.
 */
#include "Lumivex/eViewPlat.hpp"

#include "Lumivex/Lumivex.hpp"
#include "Lumivex/eRenderTargetE.hpp"
#include "Camera/Camera.hpp"
#include "Lumivex/eMathE.hpp"
#include "Lumivex/eView.hpp"
#include "Lumivex/eViewMatricesE.hpp"

#include <cmath>

eViewPlatInfo ViewPlatInfoTable[kNumViewPlatInfos];
int VCTestDisableUpdate = 0;

namespace {

// Six flags of a clip-space point outside |w|: x >, x <, y >, y <, z >, z <.
int ClipFlagsOf(const bVector4 &p) {
    // The absolute value keeps the limits ordered when w is negative, as for a point behind the
    // eye. A point exactly on a limit sets no flag and counts as inside.
    const float pw = std::fabs(p.w);
    return (p.x > pw ? 1 : 0) | (p.x < -pw ? 2 : 0) | (p.y > pw ? 4 : 0) | (p.y < -pw ? 8 : 0) |
           (p.z > pw ? 16 : 0) | (p.z < -pw ? 32 : 0);
}

int ClipFlags(float x, float y, float z, const bMatrix4 *m) {
    return ClipFlagsOf(bVector4(x * m->v0.x + y * m->v1.x + z * m->v2.x + m->v3.x,
                                x * m->v0.y + y * m->v1.y + z * m->v2.y + m->v3.y,
                                x * m->v0.z + y * m->v1.z + z * m->v2.z + m->v3.z,
                                x * m->v0.w + y * m->v1.w + z * m->v2.w + m->v3.w));
}

// Plane j of the frustum matrix: one element of each row, normalised.
bVector4 Plane(const bMatrix4 &f, int column, float sign, int other) {
    // Clip x, y, z and w are the matrix columns, so a plane takes one element from each row. With
    // column 0, sign 1 and other 3 it is w + x >= 0. Indexing from x needs the four floats of a
    // row to lie next to each other.
    const bVector4 *rows[4] = {&f.v0, &f.v1, &f.v2, &f.v3};
    float v[4];
    for (int r = 0; r < 4; ++r) {
        const float *row = &rows[r]->x;
        v[r] = other >= 0 ? row[other] + sign * row[column] : row[column];
    }
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A plane without a direction stays unscaled, which avoids a division by zero.
    if (length != 0.0f)
        for (float &e : v)
            e /= length;
    return bVector4(v[0], v[1], v[2], v[3]);
}

// The result is either a stored matrix or `combined`, which the caller must keep alive while it
// uses the pointer. `combined` is written only when there is a local matrix, and that matrix is
// applied before the world-to-clip one.
const bMatrix4 *TestMatrix(const eViewPlatInfo *info, const bMatrix4 *local_world, bMatrix4 *combined) {
    const bMatrix4 *m = info && info->WorldClipGBMatrix ? info->WorldClipGBMatrix : eGetIdentityMatrix();
    if (!local_world)
        return m;
    eMulMatrix(combined, local_world, m);
    return combined;
}

} // namespace

bMatrix4 *eGetIdentityMatrix() {
    static bMatrix4 identity{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                             bVector4(0, 0, 0, 1)};
    return &identity;
}

// A box is rejected only when its eight corners share one outside flag. Under the identity matrix,
// x from 2 to 3 sets flag 1 on each corner and gives NOT; x from 0 to 2, with y and z inside, sets
// it on four corners and gives PARTIAL. A box that misses the volume across a corner, with no
// shared flag, also gives PARTIAL, so PARTIAL does not prove that something is visible.
eVisibleState ClassifyAABB(const bVector3 *min, const bVector3 *max, const bMatrix4 *m) {
    // The corner at min transformed, the other seven from it by the box's
    // extents along the matrix rows, as the vector unit builds them.
    const float ex = max->x - min->x, ey = max->y - min->y, ez = max->z - min->z;
    const bVector4 base(min->x * m->v0.x + min->y * m->v1.x + min->z * m->v2.x + m->v3.x,
                        min->x * m->v0.y + min->y * m->v1.y + min->z * m->v2.y + m->v3.y,
                        min->x * m->v0.z + min->y * m->v1.z + min->z * m->v2.z + m->v3.z,
                        min->x * m->v0.w + min->y * m->v1.w + min->z * m->v2.w + m->v3.w);
    const bVector4 dx(m->v0.x * ex, m->v0.y * ex, m->v0.z * ex, m->v0.w * ex);
    const bVector4 dy(m->v1.x * ey, m->v1.y * ey, m->v1.z * ey, m->v1.w * ey);
    const bVector4 dz(m->v2.x * ez, m->v2.y * ez, m->v2.z * ez, m->v2.w * ez);
    int any = 0;
    // Starts with the six flags set, so that each corner can only clear bits.
    int all = 0x3F;
    for (int corner = 0; corner < 8; ++corner) {
        bVector4 p = base;
        if (corner & 1)
            p = bVector4(p.x + dx.x, p.y + dx.y, p.z + dx.z, p.w + dx.w);
        if (corner & 2)
            p = bVector4(p.x + dy.x, p.y + dy.y, p.z + dy.z, p.w + dy.w);
        if (corner & 4)
            p = bVector4(p.x + dz.x, p.y + dz.y, p.z + dz.z, p.w + dz.w);
        const int flags = ClipFlagsOf(p);
        any |= flags;
        all &= flags;
    }
    if (!any)
        return EVISIBLESTATE_FULL;
    return all ? EVISIBLESTATE_NOT : EVISIBLESTATE_PARTIAL;
}

// A point has no extent, so the answer is never PARTIAL.
eVisibleState ClassifyPoint(const bVector3 *p, const bMatrix4 *m) {
    return ClipFlags(p->x, p->y, p->z, m) ? EVISIBLESTATE_NOT : EVISIBLESTATE_FULL;
}

// Valid ids run from 0 to 46; others give null, which the tests below treat as an identity matrix.
eViewPlatInfo *eViewPlatInterface::GimmeMyViewPlatInfo(int view_id) {
    return view_id >= 0 && view_id < kNumViewPlatInfos ? &ViewPlatInfoTable[view_id] : nullptr;
}

eVisibleState eViewPlatInterface::GetVisibleStateSB(const bVector3 *min, const bVector3 *max,
                                                    bMatrix4 *local_world) {
    bMatrix4 combined;
    return ClassifyAABB(min, max, TestMatrix(PlatInfo, local_world, &combined));
}

eVisibleState eViewPlatInterface::GetVisibleStateSB(const bVector3 *point, bMatrix4 *local_world) {
    bMatrix4 combined;
    return ClassifyPoint(point, TestMatrix(PlatInfo, local_world, &combined));
}

// The cast below requires this object to be the base part of an eView.
void eViewPlatInterface::GetScreenPosition(bVector3 *out, const bVector3 *world) const {
    const bMatrix4 *m =
        PlatInfo && PlatInfo->WorldScreenMatrix ? PlatInfo->WorldScreenMatrix : eGetIdentityMatrix();
    const float x = world->x, y = world->y, z = world->z;
    const float px = x * m->v0.x + y * m->v1.x + z * m->v2.x + m->v3.x;
    const float py = x * m->v0.y + y * m->v1.y + z * m->v2.y + m->v3.y;
    const float pz = x * m->v0.z + y * m->v1.z + z * m->v2.z + m->v3.z;
    const float pw = x * m->v0.w + y * m->v1.w + z * m->v2.w + m->v3.w;
    // With w at zero the projected part becomes zero, so the result is finite but no real
    // position.
    const float inv = pw != 0.0f ? 1.0f / pw : 0.0f;
    const eRenderTarget *target = static_cast<const eView *>(this)->GetRenderTarget();
    const int w = target ? target->ScissorW : 0;
    const int h = target ? target->ScissorH : 0;
    // The projected position is centred on 2048. With a scissor width of 640, a projected x of
    // 2048 becomes 320, the middle of the target.
    out->x = px * inv - 2048.0f + static_cast<float>(w / 2);
    out->y = py * inv - 2048.0f + static_cast<float>(h / 2);
    out->z = pz * inv;
}

void eViewPlatInfo::CalculateViewMatricies(eView *view, float near_z, float far_z, float screen_far_z) {
    bMatrix4 *identity = eGetIdentityMatrix();
    // Set before the early returns, so that an inactive view or a failed allocation leaves usable
    // matrices and no pointers into an earlier frame's memory. The clipping planes are not reset
    // there.
    WorldViewMatrix = WorldScreenMatrix = WorldClipGBMatrix = ViewScreenMatrix = identity;
    VUClipGBScreenMatrix0 = VUClipGBScreenMatrix1 = VUClipGBScreenMatrix2 = identity;
    eRenderTarget *t = view ? view->GetRenderTarget() : nullptr;
    if (t) {
        t->WorldView = t->WorldScreen = t->WorldClipGB = t->ClipGBScreen = identity;
        t->VUClipGBScreen0 = t->VUClipGBScreen1 = t->VUClipGBScreen2 = identity;
    }
    Camera *camera = view ? view->GetCamera() : nullptr;
    if (!view || !view->Active || !t || !camera)
        return;
    // The frame's matrices: world to view, to guard-band clip space and to
    // the screen; view to screen and to clip space; clip to screen for the
    // three depth ranges.
    auto *m = static_cast<bMatrix4 *>(FrameMalloc(8 * sizeof(bMatrix4)));
    if (!m)
        return;
    bMatrix4 *world_view = &m[0], *world_clipgb = &m[1], *world_screen = &m[2], *view_screen = &m[3];
    bMatrix4 *view_clipgb = &m[4], *clip_screen0 = &m[5], *clip_screen1 = &m[6], *clip_screen2 = &m[7];
    bMatrix4 view_proj;
    CreateViewMatricies(view, view_screen, view_clipgb, clip_screen0, clip_screen1, clip_screen2, &view_proj,
                        near_z, far_z, screen_far_z);
    *world_view = camera->GetCurrentKey().Matrix;
    // The camera matrix goes first in both products: world to view, then view to clip or screen.
    eMulMatrix(world_clipgb, world_view, view_clipgb);
    eMulMatrix(world_screen, world_view, view_screen);

    WorldViewMatrix = world_view;
    WorldClipGBMatrix = world_clipgb;
    WorldScreenMatrix = world_screen;
    ViewScreenMatrix = view_screen;
    VUClipGBScreenMatrix0 = clip_screen0;
    VUClipGBScreenMatrix1 = clip_screen1;
    VUClipGBScreenMatrix2 = clip_screen2;
    t->WorldView = world_view;
    t->WorldClipGB = world_clipgb;
    t->WorldScreen = world_screen;
    t->ClipGBScreen = clip_screen0;
    t->VUClipGBScreen0 = clip_screen0;
    t->VUClipGBScreen1 = clip_screen1;
    t->VUClipGBScreen2 = clip_screen2;
    // Called once the target's new pointers are in place.
    t->SetupMatrixPacks();

    if (!VCTestDisableUpdate) {
        // Four side planes, then near and far. The near plane uses column 2 alone, z >= 0, while
        // the far plane is w - z >= 0. The camera matrix is not part of view_proj, so the planes
        // are not in world space.
        ClippingPlanes[0] = Plane(view_proj, 0, 1.0f, 3);
        ClippingPlanes[1] = Plane(view_proj, 0, -1.0f, 3);
        ClippingPlanes[2] = Plane(view_proj, 1, 1.0f, 3);
        ClippingPlanes[3] = Plane(view_proj, 1, -1.0f, 3);
        ClippingPlanes[4] = Plane(view_proj, 2, 0.0f, -1);
        ClippingPlanes[5] = Plane(view_proj, 2, -1.0f, 3);
    }
}
