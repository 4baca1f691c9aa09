/*
 * Keeps one wheel's contact with the ground up to date. UpdatePosition turns the body's motion
 * into the wheel's place and velocity, uses these to size the ground search, then hands the
 * surface it found to OfferSurface. OfferSurface answers the common cases from a cached stick time
 * and leaves the rest to UpdateSurface. UpdateTime runs the stick time down between offers, which
 * is what lets a different surface in. InitPosition is the same placement with a zero time step.
 */
#include "Physics/Wheel.hpp"

#include <cmath>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "Interfaces/Simables/IRigidBody.hpp"
#include "World/DynamicSurface.hpp"

namespace {

constexpr float kGroundOffset = 0.025f;

const UMath::Vector3 kZero3(0.0f, 0.0f, 0.0f);
const UMath::Vector4 kZero4(0.0f, 0.0f, 0.0f, 0.0f);

#if defined(__SSE2__)
// Three floats and a zero; the caller's vectors may end where their z does.
inline __m128 Load3(const UMath::Vector3 &v) {
    return _mm_setr_ps(v.x, v.y, v.z, 0.0f);
}

// Goes through a temporary because a four-lane store would write past z into the member that
// follows, such as mFlags after mPosition.
inline void Store3(__m128 v, UMath::Vector3 &out) {
    alignas(16) float f[4];
    _mm_store_ps(f, v);
    out = UMath::Vector3(f[0], f[1], f[2]);
}

// a x b, each lane the scalar cross product's term to the bit.
inline __m128 Cross(__m128 a, __m128 b) {
    // Lanes of a1 are y, z, x and of b1 are z, x, y, so the first lane of the result is a.y * b.z
    // - a.z * b.y. The fourth lane stays 0 for vectors made by Load3.
    const __m128 a1 = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 b1 = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 a2 = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 b2 = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1));
    return _mm_sub_ps(_mm_mul_ps(a1, b1), _mm_mul_ps(a2, b2));
}
#endif

} // namespace

// The stick time starts at 0 and the surface at null, so the first surface offered is taken at
// once.
Wheel::Wheel(unsigned int flags)
    : mWorldPos(kGroundOffset), mNormal(kZero4), mPosition(kZero3), mFlags(flags), mForce(kZero3),
      mAirTime(0.0f), mLocalArm(kZero3), mCompression(0.0f), mWorldArm(kZero3), pad(0), mVelocity(kZero3),
      pad2(0), mSurface(SimSurface::kNull), mSurfaceStick(0.0f), mIntegral(kZero4), mStickSurface(nullptr),
      mStickValue(0.0f) {}

void Wheel::Reset() {
    mIntegral = kZero4;
    mSurfaceStick = 0.0f;
    mAirTime = 0.0f;
    mVelocity = kZero3;
    mCompression = 0.0f;
    mNormal = kZero4;
    mForce = kZero3;
    mSurface = SimSurface::kNull;
    // Marks mStickValue as stale, which is why the value itself needs no clearing.
    mStickSurface = nullptr;
    // A fresh object drops the ground found before, so the next update can't start from a face at
    // the old place.
    mWorldPos = WWorldPos(kGroundOffset);
}

void Wheel::UpdateTime(float dT) {
    // The result never falls below 0, and 0 is what UpdateSurface reads as leave to change
    // surface.
    if (mSurfaceStick > 0.0f && mSurfaceStick > dT)
        mSurfaceStick -= dT;
    else
        mSurfaceStick = 0.0f;
}

void Wheel::UpdateSurface(const SimSurface &surface) {
    if (mSurfaceStick <= 0.0f) {
        mSurface = surface;
        mStickSurface = nullptr;
        // Read before the dynamic query below, so the stick time is that of the offered surface
        // even if the query changes mSurface.
        mSurfaceStick = mSurface.STICK();
        if (mFlags & kUseDynamicSurfaces)
            DynamicSurface::Query(mPosition, mSurface);
    } else if (surface.GetConstCollection() == mSurface.GetConstCollection()) {
        mSurfaceStick = surface.STICK();
    }
}

bool Wheel::UpdatePosition(const UMath::Vector3 &angularVelocity, const UMath::Vector3 &linearVelocity,
                           const UMath::Matrix4 &bodyMatrix, const UMath::Vector3 &centreOfGravity, float dT,
                           float radius, bool flag, const WCollider *collider, float heightLimit) {
#if defined(__SSE2__)
    // The matrix rows are read with aligned loads, so bodyMatrix must lie on a 16-byte boundary.
    // Both branches compute the same values and must be changed together.
    const __m128 arm = Load3(mLocalArm);
    const __m128 x = _mm_shuffle_ps(arm, arm, _MM_SHUFFLE(0, 0, 0, 0));
    const __m128 y = _mm_shuffle_ps(arm, arm, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 z = _mm_shuffle_ps(arm, arm, _MM_SHUFFLE(2, 2, 2, 2));
    const __m128 worldArm = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, _mm_load_ps(&bodyMatrix.v0.x)),
                                                  _mm_mul_ps(y, _mm_load_ps(&bodyMatrix.v1.x))),
                                       _mm_mul_ps(z, _mm_load_ps(&bodyMatrix.v2.x)));
    Store3(worldArm, mWorldArm);
    Store3(_mm_add_ps(_mm_load_ps(&bodyMatrix.v3.x), worldArm), mPosition);
    // The lever runs from the centre of gravity to the wheel, so the velocity is the linear one
    // plus angular velocity x lever.
    const __m128 lever = _mm_sub_ps(worldArm, Load3(centreOfGravity));
    Store3(_mm_add_ps(Load3(linearVelocity), Cross(Load3(angularVelocity), lever)), mVelocity);
#else
    const UMath::Vector3 &a = mLocalArm;
    const UMath::Vector4 &r0 = bodyMatrix.v0, &r1 = bodyMatrix.v1, &r2 = bodyMatrix.v2, &t = bodyMatrix.v3;
    mWorldArm = UMath::Vector3(a.x * r0.x + a.y * r1.x + a.z * r2.x, a.x * r0.y + a.y * r1.y + a.z * r2.y,
                               a.x * r0.z + a.y * r1.z + a.z * r2.z);
    mPosition = UMath::Vector3(t.x + mWorldArm.x, t.y + mWorldArm.y, t.z + mWorldArm.z);
    const UMath::Vector3 l(mWorldArm.x - centreOfGravity.x, mWorldArm.y - centreOfGravity.y,
                           mWorldArm.z - centreOfGravity.z);
    const UMath::Vector3 &w = angularVelocity;
    mVelocity =
        UMath::Vector3(linearVelocity.x + (w.y * l.z - w.z * l.y), linearVelocity.y + (w.z * l.x - w.x * l.z),
                       linearVelocity.z + (w.x * l.y - w.y * l.x));
#endif
    // Far enough up to find the ground the wheel may have passed through this tick.
    const float down = -mVelocity.y * dT;
    // Rising adds nothing; falling and sideways travel both widen the search. With a fall of 10
    // m/s, 30 m/s along the ground, a 0.02 s step and a 0.3 radius it is 0.2 + 0.3 + 0.6 = 1.1,
    // then cut to half of heightLimit.
    float search = (down > 0.0f ? down : 0.0f) + radius;
    search += std::sqrt(mVelocity.x * mVelocity.x + mVelocity.z * mVelocity.z) * dT;
    const float limit = heightLimit * 0.5f;
    mWorldPos.fYOffset = search < limit ? search : limit;

    const bool found = mWorldPos.Update(mPosition, mNormal, flag && mCompression > 0.0f, collider, true);
    // Offered even when no face was found; a null surface then counts as the null spec.
    OfferSurface(mWorldPos.fSurface);
    return found;
}

void Wheel::OfferSurface(const Attrib::Collection *found) {
    // As UpdateSurface(SimSurface(found)), without making that surface where
    // the answer is known: the kept surface offered again (taking it anew
    // would change nothing of it), and another one while the kept one sticks.
    const Attrib::Collection *c = found ? found : SimSurface::mNullSpec;
    const Attrib::Collection *kept = mSurface.GetConstCollection();
    if (c && !(mFlags & kUseDynamicSurfaces)) {
        // The short path holds only if a surface newly made from this collection would equal the
        // kept one, hence the tests on message port and dynamic state. Any mismatch goes on to
        // UpdateSurface.
        if (c == kept && mSurface.GetMsgPort() == 0 && mSurface.IsDynamic() == c->IsDynamic()) {
            if (mStickSurface != kept) {
                mStickValue = mSurface.STICK();
                mStickSurface = kept;
            }
            mSurfaceStick = mStickValue;
            return;
        }
        if (c != kept && mSurfaceStick > 0.0f)
            return;
    }
    UpdateSurface(SimSurface(found));
}

bool Wheel::InitPosition(const IRigidBody &body, float radius) {
    UMath::Matrix4 matrix;
    body.GetMatrix4(matrix);
    const UMath::Vector3 &p = body.GetPosition();
    // The position is written into the last row because UpdatePosition reads it there, and a body
    // may keep it apart from its matrix.
    matrix.v3 = UMath::Vector4(p.x, p.y, p.z, 1.0f);
    // The per-tick limit: twice the body's half height.
    const float heightLimit = 2.0f * body.GetDimension().y;
    // With a zero step the search is just the radius, capped at the body's half height, and the
    // zero centre of gravity makes the velocity that of a turn about the body position.
    return UpdatePosition(body.GetAngularVelocity(), body.GetLinearVelocity(), matrix, kZero3, 0.0f, radius,
                          false, body.GetWCollider(), heightLimit);
}
