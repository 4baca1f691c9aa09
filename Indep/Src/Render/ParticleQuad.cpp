/*
 * Builds the geometry and texture coordinates of one particle quad. A caller gets a plane's right
 * and up axes from GetConstraintBasis, and AdjustConstrainedParticle spreads a centre by such a
 * pair into four corners. GetAnimatedUVs narrows a packed texture rectangle to one flip-book cell,
 * using GET_UVS to unpack it first. The functions share no state and write only through their
 * reference and pointer arguments.
 */
#include "Render/ParticleQuad.hpp"

#include "Lumivex/eMathE.hpp"
#include "Nokra/bMath.hpp"

bool GetConstraintBasis(EffectParticleConstraint constraint, bVector4 &right, bVector4 &up,
                        unsigned short &angle, bMatrix4 *view) {
    // A zero angle takes the exact axis vectors below. By example, a quarter turn (0x4000) in the
    // XY plane has c = 0 and s = 1, so right becomes (0, 1, 0) and up (-1, 0, 0).
    const bool turned = angle != 0;
    float c = 1.0f, s = 0.0f;
    if (turned && constraint != CONSTRAIN_PARTICLE_CAMERA) {
        c = bCos(angle);
        s = bSin(angle);
    }
    switch (constraint) {
    case CONSTRAIN_PARTICLE_YZ_AXIS:
        right = turned ? bVector4(0.0f, c, s, 0.0f) : bVector4(0.0f, 1.0f, 0.0f, 0.0f);
        up = turned ? bVector4(0.0f, -s, c, 0.0f) : bVector4(0.0f, 0.0f, 1.0f, 0.0f);
        return true;
    case CONSTRAIN_PARTICLE_XZ_AXIS:
        right = turned ? bVector4(c, 0.0f, -s, 0.0f) : bVector4(1.0f, 0.0f, 0.0f, 0.0f);
        up = turned ? bVector4(s, 0.0f, c, 0.0f) : bVector4(0.0f, 0.0f, 1.0f, 0.0f);
        return true;
    case CONSTRAIN_PARTICLE_XY_AXIS:
        right = turned ? bVector4(c, s, 0.0f, 0.0f) : bVector4(1.0f, 0.0f, 0.0f, 0.0f);
        up = turned ? bVector4(-s, c, 0.0f, 0.0f) : bVector4(0.0f, 1.0f, 0.0f, 0.0f);
        return true;
    case CONSTRAIN_PARTICLE_CAMERA: {
        if (!view)
            return false;
        // The columns of the view matrix's rotation are the camera's axes in world space, so a
        // quad built on them faces the camera.
        right = bVector4(view->v0.x, view->v1.x, view->v2.x, 0.0f);
        up = bVector4(view->v0.y, view->v1.y, view->v2.y, 0.0f);
        if (turned) {
            bMatrix4 r;
            eCreateRotationZ(&r, angle);
            bVector4 a = right, b = up;
            eMulVector(&right, &r, &a);
            eMulVector(&up, &r, &b);
        }
        return true;
    }
    default:
        return false;
    }
}

void AdjustConstrainedParticle(bVector4 &centre, bVector4 &right, bVector4 &up, bVector4 &corner0,
                               bVector4 &corner1, bVector4 &corner2, bVector4 &corner3) {
    // The inputs are copied first because all arguments are non-const references, and a caller may
    // pass the same vector as input and corner.
    const bVector4 c = centre, r = right, u = up;
    // Right and up act as half extents. With centre 0, right (1, 0) and up (0, 1), the corners
    // come out as (-1, 1), (-1, -1), (1, 1) and (1, -1), which is triangle strip order.
    corner0 = bVector4(c.x - (r.x - u.x), c.y - (r.y - u.y), c.z - (r.z - u.z), c.w - (r.w - u.w));
    corner1 = bVector4(c.x - (r.x + u.x), c.y - (r.y + u.y), c.z - (r.z + u.z), c.w - (r.w + u.w));
    corner2 = bVector4(c.x + (r.x + u.x), c.y + (r.y + u.y), c.z + (r.z + u.z), c.w + (r.w + u.w));
    corner3 = bVector4(c.x + (r.x - u.x), c.y + (r.y - u.y), c.z + (r.z - u.z), c.w + (r.w - u.w));
}

void GET_UVS(unsigned int start, unsigned int end, float &left, float &top, float &right, float &bottom) {
    // This is 1/65535, so 0xFFFF unpacks to 1.0.
    const float k = 1.5259022e-5f;
    left = static_cast<float>(start >> 16) * k;
    top = static_cast<float>(start & 0xFFFF) * k;
    right = static_cast<float>(end >> 16) * k;
    bottom = static_cast<float>(end & 0xFFFF) * k;
}

void GetAnimatedUVs(EffectParticleAnimation animation, int frame, unsigned int *start, unsigned int *end) {
    // Leaving here also keeps the zero enum value from becoming a divisor below.
    if (animation == ANIMATE_PARTICLE_NONE)
        return;
    const int n = static_cast<int>(animation);
    float left, top, right, bottom;
    GET_UVS(*start, *end, left, top, right, bottom);
    // Cells run left to right, then down; frame must stay within 0 to n * n - 1, as nothing wraps
    // it. Frame 6 of a 4x4 grid is row 1, column 2: over the full texture u runs 0.5 to 0.75 and v
    // 0.25 to 0.5, and start packs to 0x7FFF3FFF because the conversion truncates.
    const int row = frame / n, column = frame % n;
    const float w = (right - left) / static_cast<float>(n), h = (bottom - top) / static_cast<float>(n);
    const float l = left + static_cast<float>(column) * w, r = left + static_cast<float>(column + 1) * w;
    const float t = top + static_cast<float>(row) * h, b = top + static_cast<float>(row + 1) * h;
    auto pack = [](float hi, float lo) {
        return (static_cast<unsigned int>(hi * 65535.0f) << 16) |
               (static_cast<unsigned int>(lo * 65535.0f) & 0xFFFF);
    };
    *start = pack(l, t);
    *end = pack(r, b);
}
