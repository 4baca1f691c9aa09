/*
 * Provides vector lengths, products and comparisons, bounding-box tests and growth, and distance
 * and polygon tests, all on caller-owned vectors and without shared state. The box-growing
 * overloads all end in the one that merges two boxes.
 */
#include "Nokra/bVector.hpp"

#include <cmath>

float bLength(const bVector2 *v) {
    return std::sqrt(v->x * v->x + v->y * v->y);
}

float bLength(const bVector3 *v) {
    return std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
}

void bCross(bVector3 *out, const bVector3 *a, const bVector3 *b) {
    // Results are held in locals until all three are done, so out may be a or b.
    float x = a->y * b->z - a->z * b->y;
    float y = a->z * b->x - a->x * b->z;
    float z = a->x * b->y - a->y * b->x;
    out->x = x;
    out->y = y;
    out->z = z;
}

void bNormalize(bVector2 *out, const bVector2 *in) {
    float len = bLength(in);
    // A zero vector has no direction, so the x axis is returned instead of dividing by zero.
    if (len == 0.0f) {
        *out = bVector2(1.0f, 0.0f);
        return;
    }
    float x = in->x / len;
    float y = in->y / len;
    out->x = x;
    out->y = y;
}

// Compares each component by itself, with a difference of exactly epsilon still equal.
bool bEqual(const bVector2 *a, const bVector2 *b, float epsilon) {
    return std::fabs(a->x - b->x) <= epsilon && std::fabs(a->y - b->y) <= epsilon;
}

bool bEqual(const bVector4 *a, const bVector4 *b, float epsilon) {
    return std::fabs(a->x - b->x) <= epsilon && std::fabs(a->y - b->y) <= epsilon &&
           std::fabs(a->z - b->z) <= epsilon && std::fabs(a->w - b->w) <= epsilon;
}

bool bBoundingBoxIsInside(const bVector2 *min, const bVector2 *max, const bVector2 *p, float epsilon) {
    return min->x - epsilon <= p->x && p->x <= max->x + epsilon && min->y - epsilon <= p->y &&
           p->y <= max->y + epsilon;
}

bool bBoundingBoxIsInside(const bVector3 *min, const bVector3 *max, const bVector3 *p, float epsilon) {
    return min->x - epsilon <= p->x && p->x <= max->x + epsilon && min->y - epsilon <= p->y &&
           p->y <= max->y + epsilon && min->z - epsilon <= p->z && p->z <= max->z + epsilon;
}

// The comparisons are strict, so boxes that only share an edge don't overlap.
bool bBoundingBoxOverlapping(const bVector2 *minA, const bVector2 *maxA, const bVector2 *minB,
                             const bVector2 *maxB) {
    return minB->x < maxA->x && minA->x < maxB->x && minB->y < maxA->y && minA->y < maxB->y;
}

bool bBoundingBoxOverlapping(const bVector3 *minA, const bVector3 *maxA, const bVector3 *minB,
                             const bVector3 *maxB) {
    return minB->x < maxA->x && minA->x < maxB->x && minB->y < maxA->y && minA->y < maxB->y &&
           minB->z < maxA->z && minA->z < maxB->z;
}

void bInitializeBoundingBox(bVector3 *min, bVector3 *max) {
    *min = bVector3FLT_MAX;
    *max = bVector3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
}

void bInitializeBoundingBox(bVector3 *min, bVector3 *max, const bVector3 *p) {
    *min = *p;
    *max = *p;
}

// Grows the box in place to take in the second one. A NaN component fails its comparison and
// leaves that bound as it was.
void bExpandBoundingBox(bVector3 *min, bVector3 *max, const bVector3 *pmin, const bVector3 *pmax) {
    min->x = pmin->x < min->x ? pmin->x : min->x;
    min->y = pmin->y < min->y ? pmin->y : min->y;
    min->z = pmin->z < min->z ? pmin->z : min->z;
    max->x = pmax->x > max->x ? pmax->x : max->x;
    max->y = pmax->y > max->y ? pmax->y : max->y;
    max->z = pmax->z > max->z ? pmax->z : max->z;
}

void bExpandBoundingBox(bVector3 *min, bVector3 *max, const bVector3 *p) {
    bExpandBoundingBox(min, max, p, p);
}

void bExpandBoundingBox(bVector3 *min, bVector3 *max, const bVector3 *p, float radius) {
    bVector3 lo(p->x - radius, p->y - radius, p->z - radius);
    bVector3 hi(p->x + radius, p->y + radius, p->z + radius);
    bExpandBoundingBox(min, max, &lo, &hi);
}

// Measures to the segment from a to b, not to the endless line: a point beyond either end gets its
// distance to that end. If a and b coincide, bNormalize's fallback direction still leads to the
// distance to that point.
float bDistToLine(const bVector2 *p, const bVector2 *a, const bVector2 *b) {
    bVector2 d(b->x - a->x, b->y - a->y);
    bVector2 u;
    bNormalize(&u, &d);
    bVector2 ap(p->x - a->x, p->y - a->y);
    float along = bDot(&u, &ap);
    if (along < 0.0f) {
        return bLength(&ap);
    }
    if (along > bLength(&d)) {
        bVector2 bp(p->x - b->x, p->y - b->y);
        return bLength(&bp);
    }
    float across = u.y * ap.x - u.x * ap.y;
    return std::fabs(across);
}

float bDistToLine(const bVector3 *p, const bVector3 *a, const bVector3 *b) {
    bVector3 ab(b->x - a->x, b->y - a->y, b->z - a->z);
    bVector3 pa(a->x - p->x, a->y - p->y, a->z - p->z);
    bVector3 c;
    bCross(&c, &ab, &pa);
    // The cross product's length is the area of the parallelogram on ab and pa; divided by the
    // base ab it leaves the height, the distance to the endless line.
    return bLength(&c) / bLength(&ab);
}

namespace {
template <typename V> bool PointInPoly(const V *p, const V *v, int n) {
    if (n < 1 || !p || !v) {
        return false;
    }
    bool inside = false;
    // j trails i by one and starts at the last vertex, which closes the polygon.
    for (int i = 0, j = n - 1; i < n; j = i++) {
        const V &vi = v[i];
        const V &vj = v[j];
        // Each edge includes its lower end but not its upper one, so a ray through a vertex shared
        // by a rising pair of edges counts once. Horizontal edges never pass, which keeps the
        // division below from dividing by zero.
        if ((vi.y <= p->y && p->y < vj.y) || (vj.y <= p->y && p->y < vi.y)) {
            float x = (vj.x - vi.x) * (p->y - vi.y) / (vj.y - vi.y) + vi.x;
            // Counts crossings to the right of p. In the square from (0,0) to (2,2), the point
            // (1,1) crosses only the edge at x = 2, and an odd count means inside.
            if (p->x < x) {
                inside = !inside;
            }
        }
    }
    return inside;
}
} // namespace

bool bIsPointInPoly(const bVector2 *p, const bVector2 *vertices, int n) {
    return PointInPoly(p, vertices, n);
}

bool bIsPointInPoly(const bVector3 *p, const bVector3 *vertices, int n) {
    // Only x and y take part; z is ignored.
    return PointInPoly(p, vertices, n);
}
