/*
 * Builds oriented boxes and spheres and tests them in pairs. Reset fills the axes, half sizes and
 * scaled extents that the tests read, so it must run before any test. CheckOBBOverlap gives a yes
 * or no for two boxes and hands pairs of other shapes to CheckOBBOverlapAndFindIntersection, which
 * picks a pair test by shape. The pair tests write point, normal and depth into the result object;
 * the depth of a contact is zero or negative, and more negative means deeper.
 */
#include "Sim/common/OBB.hpp"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Nokra/FastMem.hpp"

namespace {

// What a contact test starts from: any real contact is deeper than this.
constexpr float kNoContact = -100000.0f;

// Leaves w out, so points (w = 1) and directions (w = 0) can be mixed. The order of the sum
// matters: Axes::Project repeats it to match to the bit.
inline float Dot3(const UMath::Vector4 &a, const UMath::Vector4 &b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The caller chooses w; the tests pass 0 because the difference of two points is a direction.
inline UMath::Vector4 Sub3(const UMath::Vector4 &a, const UMath::Vector4 &b, float w) {
    return UMath::Vector4(a.x - b.x, a.y - b.y, a.z - b.z, w);
}

// The box's axis order in the contact test.
constexpr int kAxisOrder[3] = {0, 2, 1};

#if defined(__SSE2__)
// A vector's x, y and z each in all four lanes.
struct Spread {
    __m128 x, y, z;
    // Spreading once lets CheckOBBOverlap project the same vector onto the axes of both boxes
    // without repeating the shuffles.
    explicit Spread(__m128 v)
        : x(_mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0))), y(_mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1))),
          z(_mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2))) {}
};

// A box's three axes as columns: lane i of Project(v) is v . normal[i],
// summed in the order of Dot3 so that each lane is the scalar product to
// the bit; the fourth lane is 0.
struct Axes {
    __m128 x, y, z;
    // Transposes the three normals and a zero row: x becomes (n[0].x, n[1].x, n[2].x, 0). The
    // aligned loads need each normal on a 16-byte boundary.
    explicit Axes(const UMath::Vector4 n[3]) {
        const __m128 r0 = _mm_load_ps(&n[0].x), r1 = _mm_load_ps(&n[1].x), r2 = _mm_load_ps(&n[2].x);
        const __m128 zero = _mm_setzero_ps();
        const __m128 t0 = _mm_unpacklo_ps(r0, r1), t1 = _mm_unpackhi_ps(r0, r1);
        const __m128 t2 = _mm_unpacklo_ps(r2, zero), t3 = _mm_unpackhi_ps(r2, zero);
        x = _mm_movelh_ps(t0, t2);
        // movehl takes its low half from the second argument, hence t2 before t0.
        y = _mm_movehl_ps(t2, t0);
        z = _mm_movelh_ps(t1, t3);
    }
    __m128 Project(const Spread &v) const {
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(v.x, x), _mm_mul_ps(v.y, y)), _mm_mul_ps(v.z, z));
    }
};

// -0.0f has only the sign bit set, so the and-not clears the sign and keeps the other bits.
inline __m128 Abs(__m128 v) {
    return _mm_andnot_ps(_mm_set1_ps(-0.0f), v);
}

// Lane i > 0 where B lies apart from A along A's axis i:
// |d . n| - A.dimension - the sum of |B.extent[j] . n|, with d = A - B.
inline __m128 FaceGaps(const OBB &A, const OBB &B, const Spread &d) {
    const Axes axes(A.normal);
    // dimension is a plain float array with no promise of 16-byte alignment, so it needs the
    // unaligned load.
    __m128 s = _mm_sub_ps(Abs(axes.Project(d)), _mm_loadu_ps(A.dimension));
    s = _mm_sub_ps(s, Abs(axes.Project(Spread(_mm_load_ps(&B.extent[0].x)))));
    s = _mm_sub_ps(s, Abs(axes.Project(Spread(_mm_load_ps(&B.extent[1].x)))));
    s = _mm_sub_ps(s, Abs(axes.Project(Spread(_mm_load_ps(&B.extent[2].x)))));
    return s;
}
#else
// How far B reaches past A's face along A's axis i (positive: apart);
// d = A.position - B.position.
inline float FaceGap(const OBB &A, const OBB &B, int i, const UMath::Vector4 &d) {
    const UMath::Vector4 &n = A.normal[i];
    // Two aligned boxes of half size 1 with centres 3 apart along n give 3 - 1 - 1 = 1, a gap;
    // with centres 1.5 apart they give -0.5, an overlap.
    float s = std::fabs(Dot3(d, n)) - A.dimension[i];
    s -= std::fabs(Dot3(B.extent[0], n));
    s -= std::fabs(Dot3(B.extent[1], n));
    s -= std::fabs(Dot3(B.extent[2], n));
    return s;
}
#endif

} // namespace

// Being noexcept, it makes a null from the allocator end the new expression with null, without
// running the constructor.
void *OBB::operator new(std::size_t size) noexcept {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "OBB");
}

void OBB::operator delete(void *p, std::size_t size) {
    if (p)
        gFastMem.Free(p, static_cast<uint32_t>(size), "OBB");
}

// The rows should be unit length: projections onto them are compared directly with the half sizes.
void OBB::Reset(const UMath::Matrix4 &orientation, const UMath::Vector3 &centre, const UMath::Vector3 &dim) {
    shape = BOX;
    position = UMath::Vector4(centre.x, centre.y, centre.z, 1.0f);
    const UMath::Vector4 *rows[3] = {&orientation.v0, &orientation.v1, &orientation.v2};
    const float half[3] = {dim.x, dim.y, dim.z};
    for (int i = 0; i < 3; ++i) {
        const UMath::Vector4 &r = *rows[i];
        normal[i] = UMath::Vector4(r.x, r.y, r.z, 0.0f);
        // A row (0, 1, 0) with half size 2 gives the extent (0, 2, 0).
        extent[i] = UMath::Vector4(r.x * half[i], r.y * half[i], r.z * half[i], 0.0f);
        dimension[i] = half[i];
    }
    // FaceGaps loads all four floats, so the unused fourth must be set as well.
    dimension[3] = 0.0f;
    penetration_depth = kNoContact;
}

// The radius lands in dimension[0], where the sphere tests read it. The shape is set last because
// the box Reset writes BOX.
void OBB::Reset(const UMath::Vector3 &centre, float radius) {
    Reset(UMath::Matrix4::kIdentity, centre, UMath::Vector3(radius, radius, radius));
    shape = SPHERE;
}

void OBB::GetOrientation(UMath::Matrix4 &orientation) const {
    orientation.v0 = normal[0];
    orientation.v1 = normal[1];
    orientation.v2 = normal[2];
    orientation.v3 = UMath::Vector4(0.0f, 0.0f, 0.0f, 1.0f);
}

bool OBB::CheckOBBOverlap(OBB *other) {
    if (shape != BOX || other->shape != BOX)
        return CheckOBBOverlapAndFindIntersection(other);
        // |(B - A) . n| = |(A - B) . n|: one difference serves both boxes.
#if defined(__SSE2__)
    // The three axes of each box are tried at once (the fourth lane never
    // parts them: the axes' and the dimension's fourth components are 0),
    // and both boxes without a branch between, which costs less than the
    // mispredicted branch would.
    const Spread d(_mm_sub_ps(_mm_load_ps(&position.x), _mm_load_ps(&other->position.x)));
    const __m128 zero = _mm_setzero_ps();
    const __m128 apart = _mm_or_ps(_mm_cmpgt_ps(FaceGaps(*this, *other, d), zero),
                                   _mm_cmpgt_ps(FaceGaps(*other, *this, d), zero));
    // Bits 0 to 2 stand for the three axes. A gap on axis 1 alone gives mask 2, so the answer is
    // false. Boxes that just touch have a gap of 0 and count as overlapping.
    return (_mm_movemask_ps(apart) & 7) == 0;
#else
    const UMath::Vector4 d = Sub3(position, other->position, 0.0f);
    for (int i = 0; i < 3; ++i)
        if (FaceGap(*this, *other, i, d) > 0.0f)
            return false;
    for (int i = 0; i < 3; ++i)
        if (FaceGap(*other, *this, i, d) > 0.0f)
            return false;
    return true;
#endif
}

// The depth is reset first because BoxVsBox keeps the greatest value it meets. Contact fields have
// meaning only after a true answer: a failed test may have written some of them already.
bool OBB::CheckOBBOverlapAndFindIntersection(OBB *other) {
    penetration_depth = kNoContact;
    if (shape == BOX) {
        if (other->shape == BOX)
            return BoxVsBox(this, other, this);
        if (other->shape == SPHERE)
            return SphereVsBox(other, this, this);
        return false;
    }
    if (shape == SPHERE) {
        if (other->shape == SPHERE)
            return SphereVsSphere(this, other, this);
        if (other->shape == BOX)
            return SphereVsBox(this, other, this);
    }
    return false;
}

// Tries the face axes of both boxes and keeps the one with the greatest s, the shallowest overlap:
// of -0.5, -0.1 and -2 it keeps -0.1. A direct caller must first set result's depth below any real
// contact.
bool OBB::BoxVsBox(OBB *a, OBB *b, OBB *result) {
    OBB *boxes[2][2] = {{a, b}, {b, a}};
    for (auto &pair : boxes) {
        const OBB &A = *pair[0];
        const OBB &B = *pair[1];
        const UMath::Vector4 d = Sub3(A.position, B.position, 0.0f);
        for (int i : kAxisOrder) {
            UMath::Vector4 n = A.normal[i];
            float s = Dot3(d, n);
            // n is turned to point from A toward B.
            if (s < 0.0f) {
                s = -s;
            } else {
                n = UMath::Vector4(-n.x, -n.y, -n.z, n.w);
            }
            s -= A.dimension[i];
            // The corner of B deepest toward A.
            UMath::Vector4 p = B.position;
            for (const UMath::Vector4 &e : B.extent) {
                float proj = Dot3(e, n);
                s -= std::fabs(proj);
                // An extent at right angles to n fits neither branch, so the point stays centred
                // along it: two aligned boxes meet at a face centre, not at a corner.
                if (proj > 0.0f) {
                    p = UMath::Vector4(p.x - e.x, p.y - e.y, p.z - e.z, p.w);
                } else if (proj < 0.0f) {
                    p = UMath::Vector4(p.x + e.x, p.y + e.y, p.z + e.z, p.w);
                }
            }
            if (s > 0.0f)
                return false;
            // The strict comparison leaves a tie with the axis tried first, so a's axes win over
            // b's, and kAxisOrder decides within a box.
            if (s > result->penetration_depth) {
                result->penetration_depth = s;
                result->collision_point = p;
                // n points from A to B, and the roles swap in the second pass, so it is turned
                // whenever result is B.
                result->collision_normal = result == &A ? n : UMath::Vector4(-n.x, -n.y, -n.z, n.w);
            }
        }
    }
    return true;
}

// Works in the box's own frame: p is the sphere centre's offset along each box axis, a its size,
// and g the gap, negative on overlap.
bool OBB::SphereVsBox(OBB *sphere, OBB *box, OBB *result) {
    const float r = sphere->dimension[0];
    result->collision_point = UMath::Vector4(0.0f, 0.0f, 0.0f, 1.0f);
    const UMath::Vector4 d = Sub3(sphere->position, box->position, 0.0f);
    float p[3], a[3], g[3];
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
        p[i] = Dot3(d, box->normal[i]);
        a[i] = std::fabs(p[i]);
        const float reach = box->dimension[i] + r;
        if (reach <= a[i])
            return false;
        g[i] = a[i] - reach;
        if (!(a[i] < box->dimension[i]))
            inside = false;
    }
    const UMath::Vector4 &c = sphere->position;
    if (inside) {
        // With the centre inside the box, the way out is through the face with the greatest g, the
        // nearest one.
        int k = 0;
        for (int i = 1; i < 3; ++i)
            if (g[i] > g[k])
                k = i;
        const float sigma = p[k] > 0.0f ? -1.0f : 1.0f;
        const UMath::Vector4 &n = box->normal[k];
        // Half sizes 2, radius 1 and offset (1.5, 0, 0) give g[0] = -1.5, sigma = -1 and push =
        // 0.5, which puts the point at 2, on the face.
        const float push = sigma * (g[k] + r);
        result->penetration_depth = g[k];
        result->collision_normal = UMath::Vector4(n.x * sigma, n.y * sigma, n.z * sigma, 0.0f);
        result->collision_point = UMath::Vector4(c.x + n.x * push, c.y + n.y * push, c.z + n.z * push, 1.0f);
    } else {
        // v leads from the centre to the nearest point of the box.
        UMath::Vector4 v(0.0f, 0.0f, 0.0f, 0.0f);
        // Only axes on which the centre lies beyond the face add to v. Half sizes 1 and offset (2,
        // 2, 0) give v = (-1, -1, 0), leading to the edge.
        for (int i = 0; i < 3; ++i) {
            if (a[i] < box->dimension[i])
                continue;
            const float sigma = p[i] > 0.0f ? -1.0f : 1.0f;
            const float t = sigma * (a[i] - box->dimension[i]);
            const UMath::Vector4 &n = box->normal[i];
            v = UMath::Vector4(v.x + n.x * t, v.y + n.y * t, v.z + n.z * t, 0.0f);
        }
        // A sphere can pass the three axis checks and still miss an edge or corner: half sizes 1,
        // radius 1 and offset (1.9, 1.9, 0) give a length of about 1.27, more than the radius.
        const float len = std::sqrt(Dot3(v, v));
        if (len > r || len == 0.0f)
            return false;
        result->penetration_depth = len - r;
        result->collision_normal = UMath::Vector4(v.x / len, v.y / len, v.z / len, 0.0f);
        result->collision_point = UMath::Vector4(c.x + v.x, c.y + v.y, c.z + v.z, 1.0f);
    }
    // Up to here the normal points from sphere to box; it is turned when the box is the result.
    if (result != sphere) {
        UMath::Vector4 &n = result->collision_normal;
        n = UMath::Vector4(-n.x, -n.y, -n.z, n.w);
    }
    return true;
}

bool OBB::SphereVsSphere(OBB *a, OBB *b, OBB *result) {
    const UMath::Vector4 d = Sub3(a->position, b->position, 0.0f);
    const float L = std::sqrt(Dot3(d, d));
    const float R = a->dimension[0] + b->dimension[0];
    // Coincident centres give no direction to divide out, so a fixed vertical normal is used.
    if (L == 0.0f) {
        result->collision_normal = UMath::Vector4(0.0f, -1.0f, 0.0f, 0.0f);
        const UMath::Vector4 &c = a->position;
        result->collision_point = UMath::Vector4(c.x, c.y + a->dimension[0], c.z, 1.0f);
        result->penetration_depth = -a->dimension[0];
    } else if (L < R) {
        const UMath::Vector4 n(d.x / L, d.y / L, d.z / L, 0.0f);
        result->collision_normal = n;
        result->penetration_depth = L - R;
        // Equals L minus a's radius, the distance from b's centre to a's surface. Radii 2 (a) and
        // 1 (b) with L = 2.5 give depth -0.5 and t = 0.5.
        const float t = b->dimension[0] + L - R;
        const UMath::Vector4 &c = b->position;
        result->collision_point = UMath::Vector4(c.x + n.x * t, c.y + n.y * t, c.z + n.z * t, 1.0f);
    } else {
        return false;
    }
    // n leads from b to a, so it is turned when a is the result.
    if (result == a) {
        UMath::Vector4 &n = result->collision_normal;
        n = UMath::Vector4(-n.x, -n.y, -n.z, n.w);
    }
    return true;
}
