#include "Physics/dynamics/DynamicsCollision.hpp"

#include <cmath>

#include "Physics/dynamics/DynamicsMath.hpp"
#include "Physics/dynamics/DynamicsSse.hpp"

namespace Dynamics {
namespace Collision {

namespace {

UVector3 P(const Geometry *g) {
    return Xyz(g->mPosition);
}
UVector3 A(const Geometry *g, int i) {
    return Xyz(g->mNormal[i]);
}
UVector3 E(const Geometry *g, int i) {
    return Xyz(g->mExtent[i]);
}
float D(const Geometry *g, int i) {
    return (&g->mDimension.x)[i];
}

float Sign(float v) {
    return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
}

void SetPoint(Geometry *g, const UMath::Vector3 &p) {
    g->mCollision_point = Point4(p, g->mCollision_point.w);
}
void SetNormal(Geometry *g, const UMath::Vector3 &n) {
    g->mCollision_normal = Point4(n, g->mCollision_normal.w);
}

// The face a box was pushed through: the penetrated box, the penetrating
// one, the face axis and its normal, as phase 1 of the box test chose them.
struct Face {
    const Geometry *K;
    const Geometry *L;
    int j;
    UVector3 n;
    UVector3 c;    // the point of L deepest towards K
    float sign[3]; // its side along each axis of L; 0 along L's face parallel to K's
};

// A box's axes as columns: lane i of x holds axis i's x.
struct Axes {
    Sse::V x, y, z;
};

Axes AxesOf(const Geometry *g) {
    using namespace Sse;
    V r0 = LoadRow(g->mNormal[0]), r1 = LoadRow(g->mNormal[1]), r2 = LoadRow(g->mNormal[2]),
      r3 = _mm_setzero_ps();
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    return Axes{r0, r1, r2};
}

// u . axis i in lane i, summed in the scalar dot product's order.
Sse::V DotEach(const UVector3 &u, const Axes &c) {
    using namespace Sse;
    return Add(Add(Mul(Splat(u.x), c.x), Mul(Splat(u.y), c.y)), Mul(Splat(u.z), c.z));
}

Sse::V Abs(Sse::V v) {
    return _mm_andnot_ps(_mm_set1_ps(-0.0f), v);
}

// X's three faces against box Y, all at once: lane i is axis i.
struct Faces {
    alignas(16) float s[4];      // separation; positive: apart
    alignas(16) float sStart[4]; // the separation at the start of the step
    alignas(16) float flip[4];   // -1 where the axis was turned to face away from Y
    alignas(16) float ne[3][4];  // n . E_k(Y)
};

// cos[k] lane i: A(X, i) . A(Y, k).
void MeasureFaces(const Geometry *X, const Geometry *Y, const Axes &axes, const Sse::V *cos, Faces &out) {
    using namespace Sse;
    const UVector3 v = UVector3(X->mDelta) - Y->mDelta;
    const UVector3 r = P(X) - P(Y);
    const UVector3 rStart = r - v;
    const V sign = _mm_and_ps(_mm_cmplt_ps(DotEach(rStart, axes), _mm_setzero_ps()), _mm_set1_ps(-0.0f));
    const Axes n{_mm_xor_ps(axes.x, sign), _mm_xor_ps(axes.y, sign), _mm_xor_ps(axes.z, sign)};
    const V flip = _mm_xor_ps(_mm_set1_ps(1.0f), sign);
    V s = Sub(DotEach(r, n), Load(X->mDimension));
    const float *dY = &Y->mDimension.x;
    for (int k = 0; k < 3; ++k) {
        const V ne = Mul(Mul(flip, cos[k]), Splat(dY[k]));
        _mm_store_ps(out.ne[k], ne);
        s = Sub(s, Abs(ne));
    }
    _mm_store_ps(out.s, s);
    _mm_store_ps(out.sStart, Sub(s, DotEach(v, n)));
    _mm_store_ps(out.flip, flip);
}

// Every face of a, then of b, each in the axis order 0, 2, 1; the first
// face that separates the boxes ends the walk. Of the faces walked, the one
// deepest at the start of the step is the result (the first of equals).
bool ChooseFace(const Geometry *a, const Geometry *b, Geometry *result, Face &face) {
    using namespace Sse;
    static const int kAxisOrder[3] = {0, 2, 1};
    const Axes axesA = AxesOf(a), axesB = AxesOf(b);
    // Cosines between the two boxes' axes, for each side's faces.
    V cos[2][3];
    for (int k = 0; k < 3; ++k) {
        cos[0][k] = DotEach(Xyz(b->mNormal[k]), axesA);
        cos[1][k] = DotEach(Xyz(a->mNormal[k]), axesB);
    }
    Faces faces[2];
    MeasureFaces(a, b, axesA, cos[0], faces[0]);
    MeasureFaces(b, a, axesB, cos[1], faces[1]);
    float best = Geometry::kNoOverlap;
    int bestPass = -1, bestAxis = 0;
    bool apart = false;
    for (int pass = 0; pass < 2 && !apart; ++pass) {
        for (int i : kAxisOrder) {
            if (faces[pass].s[i] > 0.0f) {
                apart = true;
                break;
            }
            if (faces[pass].sStart[i] > best) {
                best = faces[pass].sStart[i];
                bestPass = pass;
                bestAxis = i;
            }
        }
    }
    if (bestPass < 0)
        return false;
    const Faces &f = faces[bestPass];
    const int i = bestAxis;
    const Geometry *X = bestPass ? b : a;
    const Geometry *Y = bestPass ? a : b;
    UVector3 n = A(X, i);
    if (f.flip[i] < 0.0f)
        n = -n;
    face = Face{X, Y, i, n, P(Y), {0.0f, 0.0f, 0.0f}};
    UVector3 &c = face.c;
    for (int k = 0; k < 3; ++k) {
        face.sign[k] = Sign(f.ne[k][i]);
        c += E(Y, k) * face.sign[k];
    }
    result->mOverlap = f.s[i];
    SetPoint(result, c);
    const bool onX = result == X;
    SetNormal(result, onX ? n : -n);
    result->mPenetratesOther = onX ? 0 : 1;
    return !apart;
}

// An edge of L through the contact point that crosses K's side face p below
// the penetrated face; the crossing becomes the contact.
bool CrossingEdge(const Face &f, int p, const UVector3 &m, const UVector3 &u, Geometry *result) {
    const Geometry *K = f.K;
    const Geometry *L = f.L;
    const UVector3 c = Xyz(result->mCollision_point);
    const UVector3 F = P(K) + m * D(K, p);
    const UVector3 g = c - P(L);
    for (int e = 0; e < 3; ++e) {
        const UVector3 S = c - A(L, e) * (2.0f * g.Dot(A(L, e)));
        const float d = m.Dot(c - S);
        if (std::fabs(d) <= 1e-6f)
            continue;
        const float t = m.Dot(F - S) / d;
        if (t < 0.0f || t > 1.0f)
            continue;
        const UVector3 X = S + (c - S) * t;
        const UVector3 w = X - P(K);
        const UVector3 wStart = w + u;
        const float o = -w.Dot(f.n) - D(K, f.j);
        if (o >= 0.0f)
            continue;
        bool inside = true;
        for (int axis = 0; axis < 3 && inside; ++axis) {
            if (axis == p)
                continue;
            float h;
            if (axis == f.j) {
                h = -w.Dot(f.n);
            } else {
                h = w.Dot(A(K, axis));
                if (wStart.Dot(A(K, axis)) < 0.0f)
                    h = -h;
            }
            inside = h <= D(K, axis);
        }
        if (!inside)
            continue;
        result->mOverlap = o;
        SetPoint(result, X);
        return true;
    }
    return false;
}

// Where a face of L lies exactly parallel to K's face, the deepest point is
// the middle of that face, which may lie off K's face while the two overlap
// (a box against a wall away from the wall's middle): the contact is then
// the middle of L's face cut to the rectangle of K's face, as deep as any
// point of it.
bool ParallelContact(const Face &f, Geometry *result) {
    static const int kSides[3][2] = {{1, 2}, {0, 2}, {0, 1}};
    int spread[2];
    int n = 0;
    for (int k = 0; k < 3; ++k)
        if (f.sign[k] == 0.0f && D(f.L, k) > 0.0f && n < 2)
            spread[n++] = k;
    if (n < 2)
        return false;
    // L's face, corner by corner, cut by the four sides of K's face one
    // half-space at a time: at most one corner more per cut.
    constexpr int kMax = 8;
    const UVector3 e0 = E(f.L, spread[0]), e1 = E(f.L, spread[1]);
    UVector3 poly[kMax] = {f.c + e0 + e1, f.c - e0 + e1, f.c - e0 - e1, f.c + e0 - e1};
    UVector3 next[kMax];
    int count = 4;
    static const float kBothSides[2] = {1.0f, -1.0f};
    for (int p : kSides[f.j]) {
        for (float side : kBothSides) {
            const UVector3 m = A(f.K, p) * side;
            const float limit = D(f.K, p);
            int out = 0;
            for (int v = 0; v < count; ++v) {
                const UVector3 &a = poly[v];
                const UVector3 &b = poly[(v + 1) % count];
                const float da = (a - P(f.K)).Dot(m) - limit;
                const float db = (b - P(f.K)).Dot(m) - limit;
                if (da <= 0.0f && out < kMax)
                    next[out++] = a;
                if (((da < 0.0f && db > 0.0f) || (da > 0.0f && db < 0.0f)) && out < kMax)
                    next[out++] = a + (b - a) * (da / (da - db));
            }
            count = out;
            if (count == 0)
                return false;
            for (int v = 0; v < count; ++v)
                poly[v] = next[v];
        }
    }
    UVector3 middle(0.0f, 0.0f, 0.0f);
    for (int v = 0; v < count; ++v)
        middle += poly[v];
    SetPoint(result, middle * (1.0f / static_cast<float>(count)));
    return true;
}

// Whether two boxes overlap on all fifteen separating axes: the faces of
// each and the crossings of their edges.
bool BoxesOverlap(const Geometry *a, const Geometry *b) {
    const UVector3 r = P(a) - P(b);
    auto apart = [&](const UVector3 &u) {
        float reach = 0.0f;
        for (int k = 0; k < 3; ++k)
            reach += D(a, k) * std::fabs(u.Dot(A(a, k))) + D(b, k) * std::fabs(u.Dot(A(b, k)));
        return std::fabs(r.Dot(u)) > reach;
    };
    for (int i = 0; i < 3; ++i)
        if (apart(A(a, i)) || apart(A(b, i)))
            return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            UVector3 u = A(a, i).Cross(A(b, j));
            const float l2 = u.Dot(u);
            if (l2 > 1e-6f && apart(u * (1.0f / std::sqrt(l2))))
                return false;
        }
    return true;
}

// Two boxes that overlap although no point of the penetrating box lies on
// the face the step's start chose (a corner past the face's rectangle with
// no edge across its side): they are pushed apart through the face of the
// least penetration now, at the deepest point of the other box cut to that
// face. Without it overlapping cars would keep sinking into each other.
bool LeastPenetrationContact(const Geometry *a, const Geometry *b, Geometry *result) {
    if (!BoxesOverlap(a, b))
        return false;
    float best = Geometry::kNoOverlap;
    const Geometry *K = nullptr, *L = nullptr;
    int j = 0;
    UVector3 n;
    for (int pass = 0; pass < 2; ++pass) {
        const Geometry *X = pass ? b : a;
        const Geometry *Y = pass ? a : b;
        const UVector3 r = P(X) - P(Y);
        for (int i = 0; i < 3; ++i) {
            UVector3 m = A(X, i);
            if (r.Dot(m) < 0.0f)
                m = -m;
            float sep = r.Dot(m) - D(X, i);
            for (int k = 0; k < 3; ++k)
                sep -= std::fabs(m.Dot(E(Y, k)));
            if (sep > best) {
                best = sep;
                K = X;
                L = Y;
                j = i;
                n = m;
            }
        }
    }
    if (!K)
        return false;
    UVector3 c = P(L);
    for (int k = 0; k < 3; ++k)
        c += E(L, k) * Sign(n.Dot(E(L, k)));
    static const int kSides[3][2] = {{1, 2}, {0, 2}, {0, 1}};
    for (int p : kSides[j]) {
        const float q = (c - P(K)).Dot(A(K, p));
        const float limit = D(K, p);
        if (q > limit)
            c -= A(K, p) * (q - limit);
        else if (q < -limit)
            c += A(K, p) * (-limit - q);
    }
    result->mOverlap = best > 0.0f ? 0.0f : best;
    SetPoint(result, c);
    const bool onK = result == K;
    SetNormal(result, onK ? n : -n);
    result->mPenetratesOther = onK ? 0 : 1;
    return true;
}

// x, y and z of v with the w that r already holds.
Sse::V KeepW(Sse::V v, const UMath::Vector4 &r) {
    const Sse::V w = _mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, -1));
    return _mm_or_ps(_mm_andnot_ps(w, v), _mm_and_ps(w, _mm_load_ps(&r.x)));
}

// The radius of a sphere record.
float R(const Geometry *g) {
    return g->mDimension.x;
}

} // namespace

void Geometry::ClearResult() {
    mPenetratesOther = 0;
    mOverlap = kNoOverlap;
    mCollision_normal.w = 0.0f;
    mCollision_point.w = 0.0f;
}

void Geometry::Set(const UMath::Matrix4 &orient, const UMath::Vector3 &position,
                   const UMath::Vector3 &dimension, Sim::Collision::Shape shape,
                   const UMath::Vector3 &delta) {
    mShape = static_cast<uint16_t>(shape);
    if (shape == Sim::Collision::SHAPE_BOX) {
        using namespace Sse;
        mPosition = Point4(position, mPosition.w);
        mDimension = dimension;
        mDelta = delta;
        const UMath::Vector4 *rows = &orient.v0;
        const float *d = &dimension.x;
        for (int i = 0; i < 3; ++i) {
            const V row = LoadRow(rows[i]);
            _mm_store_ps(&mNormal[i].x, KeepW(row, mNormal[i]));
            _mm_store_ps(&mExtent[i].x, KeepW(Mul(row, Splat(d[i])), mExtent[i]));
        }
    } else if (shape == Sim::Collision::SHAPE_SPHERE) {
        for (int i = 0; i < 3; ++i)
            mNormal[i] = mExtent[i] = UMath::Vector4(0.0f, 0.0f, 0.0f, 1.0f);
        mPosition = Point4(position, 1.0f);
        float r = dimension.x > dimension.y ? dimension.x : dimension.y;
        r = r > dimension.z ? r : dimension.z;
        mDimension = UMath::Vector3(r, r, r);
        mDelta = delta;
    } else {
        mShape = Sim::Collision::SHAPE_UNKNOWN;
    }
    ClearResult();
}

void Geometry::Move(const UMath::Vector3 &deltaP) {
    mPosition = Point4(Xyz(mPosition) + deltaP, mPosition.w);
    mDelta = UVector3(mDelta) + deltaP;
}

bool Geometry::FindIntersection(const Geometry *a, const Geometry *b, Geometry *result) {
    static const IntersectionAlgo algos[3][3] = {
        {nullptr, nullptr, nullptr},
        {nullptr, &BoxVsBox, &BoxVsSphere},
        {nullptr, &SphereVsBox, &SphereVsSphere},
    };
    result->ClearResult();
    if (a->mShape >= 3 || b->mShape >= 3)
        return false;
    IntersectionAlgo algo = algos[a->mShape][b->mShape];
    return algo ? algo(a, b, result) : false;
}

bool Geometry::BoxVsBox(const Geometry *a, const Geometry *b, Geometry *result) {
    Face f{nullptr, nullptr, 0, UVector3(), UVector3(), {0.0f, 0.0f, 0.0f}};
    if (!ChooseFace(a, b, result, f))
        return false;
    static const int kSides[3][2] = {{1, 2}, {0, 2}, {0, 1}};
    const UVector3 u = UVector3(f.K->mDelta) - f.L->mDelta;
    int passed = 0;
    for (int p : kSides[f.j]) {
        const UVector3 q = Xyz(result->mCollision_point) - P(f.K);
        const UVector3 qStart = q + u;
        UVector3 m = A(f.K, p);
        if (qStart.Dot(m) < 0.0f)
            m = -m;
        if (q.Dot(m) <= D(f.K, p)) {
            ++passed;
            continue;
        }
        if (CrossingEdge(f, p, m, u, result))
            return true;
    }
    return passed == 2 || ParallelContact(f, result) || LeastPenetrationContact(a, b, result);
}

bool Geometry::SphereVsBox(const Geometry *S, const Geometry *B, Geometry *result) {
    const float r = R(S);
    const UVector3 v = UVector3(S->mDelta) - B->mDelta;
    const UVector3 q = P(S) - P(B);
    const UVector3 qStart = q - v;
    result->mCollision_point = UMath::Vector4(0.0f, 0.0f, 0.0f, 1.0f);
    result->mCollision_normal = UMath::Vector4(0.0f, 0.0f, 0.0f, 1.0f);
    const float area[3] = {4.0f * D(B, 1) * D(B, 2), 4.0f * D(B, 0) * D(B, 2), 4.0f * D(B, 0) * D(B, 1)};
    const bool flat = area[0] * area[1] * area[2] <= 0.0f;

    int inside = 0;
    float sigma[3], dist[3], prev[3], pen[3], prevpen[3];
    for (int i = 0; i < 3; ++i) {
        sigma[i] = qStart.Dot(A(B, i)) > 0.0f ? 1.0f : -1.0f;
        dist[i] = sigma[i] * q.Dot(A(B, i));
        prev[i] = sigma[i] * qStart.Dot(A(B, i));
        if (dist[i] >= D(B, i) + r)
            return false;
        if (dist[i] <= D(B, i))
            ++inside;
        pen[i] = D(B, i) + r - dist[i];
        prevpen[i] = D(B, i) + r - prev[i];
    }
    bool crossed[3] = {false, false, false};
    bool anyCrossed = false;
    UVector3 offset(0.0f, 0.0f, 0.0f);
    if (inside < 3) {
        for (int i = 0; i < 3; ++i) {
            if (prev[i] > D(B, i)) {
                crossed[i] = anyCrossed = true;
                offset += A(B, i) * (sigma[i] * (D(B, i) - dist[i]));
            }
        }
    }
    // The first crossed axis that has a face (for flat boxes).
    auto firstFace = [&]() {
        for (int i = 0; i < 3; ++i)
            if (crossed[i] && area[i] > 0.0f)
                return i;
        return -1;
    };

    if (!anyCrossed) {
        int best = -1;
        for (int i = 0; i < 3; ++i)
            if (area[i] > 0.0f && (best < 0 || prevpen[i] < prevpen[best]))
                best = i;
        if (best < 0)
            return false;
        const UVector3 n = A(B, best) * sigma[best];
        SetNormal(result, n);
        result->mOverlap = -pen[best];
        SetPoint(result, P(S) + n * pen[best]);
    } else {
        const UVector3 c = P(S) + offset;
        SetPoint(result, c);
        const UVector3 P0 = P(S) - v;
        const UVector3 w = c - P0;
        const float vv = v.Dot(v);
        const float wv = w.Dot(v);
        if (vv > 1e-6f && wv > 0.0f && wv < vv) {
            const UVector3 Pc = P0 + v * (wv / vv);
            const UVector3 pc = Pc - c;
            const float d2 = pc.Dot(pc);
            if (r * r - d2 < 1e-6f)
                return false;
            if (flat) {
                const int i = firstFace();
                if (i < 0)
                    return false;
                SetNormal(result, A(B, i) * sigma[i]);
                result->mOverlap = -pen[i];
            } else {
                const UVector3 Pt = Pc - v * (std::sqrt(r * r - d2) / std::sqrt(vv));
                UVector3 n = Pt - c;
                SetNormal(result, n.Normalize());
                result->mOverlap = std::sqrt(d2) - r;
            }
        } else if (flat) {
            const float o2 = offset.Dot(offset);
            if (o2 >= r * r)
                return false;
            const int i = firstFace();
            if (i < 0)
                return false;
            const UVector3 n = A(B, i) * sigma[i];
            SetNormal(result, n);
            const UVector3 k = -n;
            const float bq = 2.0f * offset.Dot(k);
            const float e = o2 - r * r;
            float s = 0.0f;
            if (e < 0.0f && bq * bq - 4.0f * e >= 0.0f)
                s = (std::sqrt(bq * bq - 4.0f * e) - bq) * 0.5f;
            if (s <= 1e-6f)
                return false;
            result->mOverlap = -s;
        } else {
            const float len = offset.Magnitude();
            if (len <= 1e-6f)
                return false;
            const UVector3 k = offset * (1.0f / len);
            if (r + v.Dot(k) < len)
                return false;
            result->mOverlap = len - r;
            if (result->mOverlap >= 0.0f)
                return false;
            SetNormal(result, -k);
        }
    }
    if (result->mOverlap >= 0.0f)
        return false;
    if (result == S) {
        result->mPenetratesOther = 0;
    } else {
        SetNormal(result, -Xyz(result->mCollision_normal));
        result->mPenetratesOther = 1;
    }
    return true;
}

bool Geometry::BoxVsSphere(const Geometry *box, const Geometry *sphere, Geometry *result) {
    return SphereVsBox(sphere, box, result);
}

bool Geometry::SphereVsSphere(const Geometry *a, const Geometry *b, Geometry *result) {
    const UVector3 q = P(a) - P(b);
    const float d = q.Magnitude();
    const float sum = R(a) + R(b);
    if (d == 0.0f) {
        SetNormal(result, UVector3(0.0f, -1.0f, 0.0f));
        SetPoint(result, P(a) + UVector3(0.0f, R(a), 0.0f));
        result->mOverlap = -R(a);
    } else if (d < sum) {
        const UVector3 n = q * (1.0f / d);
        SetNormal(result, n);
        result->mOverlap = d - sum;
        SetPoint(result, P(b) + n * (R(b) + result->mOverlap));
    } else {
        return false;
    }
    if (result == a) {
        result->mPenetratesOther = 1;
    } else {
        SetNormal(result, -Xyz(result->mCollision_normal));
        result->mPenetratesOther = 0;
    }
    return true;
}

} // namespace Collision
} // namespace Dynamics
