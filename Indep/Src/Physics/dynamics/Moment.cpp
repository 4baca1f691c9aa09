/*
 * Solves contacts and joints of one or two rigid bodies by impulses, in a fixed number of growing
 * passes. A Moment takes its body state from an entity or from plain values; the React calls
 * derive the arm and the inverse inertia in world axes from it, then loop on working copies of the
 * velocities. Each pass measures the momentum at the point and takes out a share i / nSteps of it,
 * so pass 0 changes no velocity. The summed changes reach the Moment's own velocities after the
 * loop, and a false return means that pass 0 found nothing to do.
 */
#include "Physics/dynamics/Moment.hpp"

#include "Physics/dynamics/DynamicsMath.hpp"
#include "Physics/dynamics/DynamicsSse.hpp"

namespace Dynamics {

namespace Inertia {

// Puts the inverted moments on a diagonal and wraps it as transpose * D * orientation: a world
// vector is taken into body axes, scaled there and turned back. RotateByRows can then apply the
// result to a world-space torque impulse.
void Tensor::GetInverseWorldTensor(const UMath::Matrix4 &orientation, UMath::Matrix4 &out) const {
    const float *moments = &x;
    float inv[3];
    // A moment of 4 becomes 0.25, while one at or below 1e-6 is kept as it is. A zero moment thus
    // stays zero and its axis takes no spin, instead of dividing by zero.
    for (int i = 0; i < 3; ++i)
        inv[i] = moments[i] > 1e-6f ? 1.0f / moments[i] : moments[i];
    UMath::Matrix4 D = UMath::Matrix4::kZero;
    D.v0.x = inv[0];
    D.v1.y = inv[1];
    D.v2.z = inv[2];
    D.v3.w = 1.0f;
    UMath::Matrix4 t, dO;
    Transpose(orientation, t);
    UMath::Mult(D, orientation, dO);
    UMath::Mult(t, dO, out);
}

// The moments of a point mass m at offset o, diagonal terms only: m = 2 at (0, 3, 0) gives (18, 0,
// 18).
ParallelAxis::ParallelAxis(float m, const UMath::Vector3 &o)
    : Tensor(UMath::Vector3(m * (o.y * o.y + o.z * o.z), m * (o.x * o.x + o.z * o.z),
                            m * (o.x * o.x + o.y * o.y))) {}

} // namespace Inertia

namespace Collision {

namespace {

// Velocity change of an impulse F at arm R.
struct Change {
    UVector3 v;
    UVector3 w;
};

// R and F are in world axes, as invTensor must be. The linear part depends on the mass alone, the
// angular part on the torque impulse R x F.
[[gnu::always_inline]] inline Change Impulse(const UVector3 &F, const UVector3 &R, float massInv,
                                             const UMath::Matrix4 &invTensor) {
    return Change{F * massInv, RotateByRows(R.Cross(F), invTensor)};
}

// The linear map F -> (R x F) turned by an inverse tensor, as three columns,
// so that each pass turns a friction impulse with one product.
struct ArmTurn {
    UVector3 c[3];
    // Column k is the turn caused by a unit impulse along world axis k; for x, R x (1, 0, 0) is
    // (0, R.z, -R.y).
    ArmTurn(const UVector3 &R, const UMath::Matrix4 &inv) {
        c[0] = RotateByRows(UVector3(0.0f, R.z, -R.y), inv);
        c[1] = RotateByRows(UVector3(-R.z, 0.0f, R.x), inv);
        c[2] = RotateByRows(UVector3(R.y, -R.x, 0.0f), inv);
    }
    UVector3 operator()(const UVector3 &F) const { return c[0] * F.x + c[1] * F.y + c[2] * F.z; }
};

// The passes read dot products with the normal as lengths along it, which holds only at unit
// length.
UVector3 NormalOf(const UVector3 &normal) {
    UVector3 n = normal;
    return n.Normalize();
}

} // namespace

// mMassInv is computed from the member mMass, so the class must declare mMass before mMassInv:
// members are initialized in declaration order. The mass must not be zero.
Moment::Moment(const IEntity *entity)
    : mInertiaP(entity->GetPrincipalInertia()), mCG(entity->GetCenterOfGravity()),
      mLinearVelocity(entity->GetLinearVelocity()), mAngularVelocity(entity->GetAngularVelocity()),
      mPosition(entity->GetPosition()), mInertialScale(1.0f, 1.0f, 1.0f), mImmobile(entity->IsImmobile()),
      mBrakingForce(0.0f), mMass(entity->GetMass()), mMassInv(1.0f / mMass), mFrictionState(Friction::None),
      mElasticity(0.0f), mFixedCG(false) {
    mOrientation = entity->GetRotation();
    // The transpose is the inverse only while the orientation is a pure rotation, without scale or
    // shear.
    Transpose(mOrientation, mOrientationInv);
}

// A body built from plain values starts mobile and with no braking force, so BreaksAway stays
// false for it until mBrakingForce is raised.
Moment::Moment(const UMath::Matrix4 &orientation, float mass, const UMath::Vector3 &inertia,
               const UMath::Vector3 &cg, const UMath::Vector3 &linearVelocity,
               const UMath::Vector3 &angularVelocity, const UMath::Vector3 &position)
    : mOrientation(orientation), mInertiaP(inertia), mCG(cg), mLinearVelocity(linearVelocity),
      mAngularVelocity(angularVelocity), mPosition(position), mInertialScale(1.0f, 1.0f, 1.0f),
      mImmobile(false), mBrakingForce(0.0f), mMass(mass), mMassInv(1.0f / mass),
      mFrictionState(Friction::None), mElasticity(0.0f), mFixedCG(false) {
    Transpose(mOrientation, mOrientationInv);
}

// The centre of gravity is stored in body axes relative to mPosition, so it is turned into world
// axes before the subtraction. The arm runs from that centre to the point.
UVector3 Moment::GetMomentumArm(const UMath::Vector3 &point) const {
    return UVector3(point) - (mPosition + RotateByRows(mCG, mOrientation));
}

// A larger inertial scale makes the body harder to spin: a scale of 2 halves the response about
// that axis. A scale of 0 makes the moment zero, which the inversion keeps, so the axis is locked.
void Moment::GetPrincipalTensor(UMath::Matrix4 &out) const {
    Inertia::Tensor scaled(UVector3(mInertiaP.x * mInertialScale.x, mInertiaP.y * mInertialScale.y,
                                    mInertiaP.z * mInertialScale.z));
    scaled.GetInverseWorldTensor(mOrientation, out);
}

// The moments belong to body axes, so the world arm is turned into them before the shift is
// computed. The scale covers the shifted sum, not the principal part alone.
void Moment::GetParallelTensor(const UMath::Vector3 &arm, UMath::Matrix4 &out) const {
    const UVector3 Rb = RotateByRows(arm, mOrientationInv);
    const Inertia::ParallelAxis shift(mMass, Rb);
    Inertia::Tensor scaled(UVector3((mInertiaP.x + shift.x) * mInertialScale.x,
                                    (mInertiaP.y + shift.y) * mInertialScale.y,
                                    (mInertiaP.z + shift.z) * mInertialScale.z));
    scaled.GetInverseWorldTensor(mOrientation, out);
}

// Splits the relative velocity at the contact: rel (3, -4, 0) with n (0, 1, 0) gives a closing
// part (0, -4, 0) and a sliding part (3, 0, 0). The friction kept here is the full first impulse,
// before a pass scales it.
void Moment::RecordFirstPass(const UVector3 &rel, const UVector3 &n, const UVector3 &Ff,
                             Friction::State state) {
    mClosingVelocity = n * rel.Dot(n);
    mSlidingVelocity = rel - mClosingVelocity;
    mFriction = Ff;
    mFrictionState = state;
}

// j is negative while the bodies close, so -j is the size of the impulse. A braking force of 50
// holds against j = -30 and gives way at j = -80; a braking force of 0 never reports a break. The
// cleared mImmobile outlasts the call.
bool Moment::BreaksAway(float j) {
    if (mBrakingForce > 0.0f && mBrakingForce < -j) {
        mImmobile = false;
        return true;
    }
    return false;
}

// One body against a plane that does not move; mImmobile is not consulted. With 4 steps, no
// friction and the arm along n, a closing speed of 8 falls to 6, 3 and 0.75 under the weights 1/4,
// 1/2 and 3/4.
bool Moment::React(const Plane &plane, int nSteps) {
    const UVector3 n = NormalOf(plane.normal);
    const UVector3 R = GetMomentumArm(plane.point);
    UMath::Matrix4 invI;
    GetPrincipalTensor(invI);
    UVector3 v = mLinearVelocity, w = mAngularVelocity;
    UVector3 dV, dW;
    float Ft = 0.0f;
    int i = 0;
    for (; i < nSteps; ++i) {
        const UVector3 Vc = v + w.Cross(R);
        const UVector3 P = Vc * mMass;
        // Zero or positive means resting or separating. Found in a later pass, it ends the loop
        // but keeps the changes summed so far.
        const float j = n.Dot(P);
        if (j >= 0.0f)
            break;
        UVector3 F = n * -j;
        UVector3 Ff;
        // Friction is found from the whole momentum and scaled afterwards with the impact, so the
        // share t does not sway the choice between static and dynamic.
        const Friction::State state = plane.friction.GetForce(P, j, n, Ff);
        if (i == 0) {
            RecordFirstPass(Vc, n, Ff, state);
            continue;
        }
        const float t = static_cast<float>(i) / static_cast<float>(nSteps);
        F *= t;
        Ff *= t;
        Ft -= j * t;
        const Change impact = Impulse(F, R, mMassInv, invI);
        const Change friction = Impulse(Ff, R, mMassInv, invI);
        const UVector3 dv = impact.v + friction.v, dw = impact.w + friction.w;
        v += dv;
        w += dw;
        // The elastic extra goes into the sums but not into v and w. Fed back, the bounce would
        // reverse the closing velocity and end the passes early. In the example above, elasticity
        // 0.5 turns the change of 7.25 into 10.875, so the body leaves at 2.875.
        dV += dv + impact.v * mElasticity;
        dW += dw + impact.w * mElasticity;
    }
    if (i == 0)
        return false;
    // The total of the scaled impact impulses along n; friction and the elastic extra are not in
    // it.
    mForce = n * Ft;
    mLinearVelocity += dV;
    mAngularVelocity += dW;
    return true;
}

// The two-body form of the plane contact: A takes each impulse and B its opposite. The normal has
// to point towards A, since a negative n . (VcA - VcB) counts as closing.
bool Moment::React(Moment &B, const Plane &plane, int nSteps) {
    using namespace Sse;
    Moment &A = *this;
    const UVector3 normal = NormalOf(plane.normal);
    const UVector3 armPointA = A.GetMomentumArm(plane.point), armPointB = B.GetMomentumArm(plane.point);
    UMath::Matrix4 IA, IB;
    A.GetPrincipalTensor(IA);
    B.GetPrincipalTensor(IB);
    // The turn of a unit impulse along n, for the impact parts.
    const V turnA = Load(RotateByRows(armPointA.Cross(normal), IA));
    const V turnB = Load(RotateByRows(armPointB.Cross(normal), IB));
    const ArmTurn turnsA(armPointA, IA), turnsB(armPointB, IB);
    const Columns armA{Load(turnsA.c[0]), Load(turnsA.c[1]), Load(turnsA.c[2])};
    const Columns armB{Load(turnsB.c[0]), Load(turnsB.c[1]), Load(turnsB.c[2])};
    const V n = Load(normal);
    const V nx = Splat(normal.x), ny = Splat(normal.y), nz = Splat(normal.z);
    const CrossRight RA(Load(armPointA)), RB(Load(armPointB));
    V vA = Load(A.mLinearVelocity), wA = Load(A.mAngularVelocity), vB = Load(B.mLinearVelocity),
      wB = Load(B.mAngularVelocity);
    const V zero = _mm_setzero_ps();
    V dVA = zero, dWA = zero, dVB = zero, dWB = zero;
    const V invA = Splat(A.mMassInv), invB = Splat(B.mMassInv);
    const V elasticA = Splat(A.mElasticity), elasticB = Splat(B.mElasticity);
    float Ft = 0.0f;
    bool immA = A.mImmobile, immB = B.mImmobile;
    // Two immobile bodies are both treated as mobile for this call, since otherwise neither could
    // answer the contact. Only the local flags change.
    if (immA && immB)
        immA = immB = false;
    // The reduced mass turns a relative velocity into the impulse that cancels it: masses 2 and 6
    // give 1.5, so a closing speed of 4 needs 6, which changes A by 3 and B by 1. Beside an
    // immobile body the other one's full mass counts.
    const float reduced = A.mMass * B.mMass / (A.mMass + B.mMass);
    float mass = immA ? B.mMass : (immB ? A.mMass : reduced);
    const Friction &friction = plane.friction;
    // Pass 0 only measures, so pass 1 starts from the same velocities: it
    // takes pass 0's measurement, made again only when a side broke free. A
    // pass whose contact momentum has the bit patterns of the last measured
    // one finds the same impulse and friction: those are reused.
    V VcA = zero, VcB = zero, rel = zero, Ff = zero, P = zero;
    float j = 0.0f;
    // The friction impulse of a pass is Ff * t, kept as base * (turn * t):
    // -T * t and T * -t are the same number.
    // The base's components are also kept each in every lane (as Columns
    // splats them), found without a shuffle after the pass's impulse.
    V base = zero, bx = zero, by = zero, bz = zero;
    float turn = 1.0f;
    Friction::State state = Friction::None;
    bool remeasure = false;
    int i = 0;
    for (; i < nSteps; ++i) {
        if (i != 1 || remeasure) {
            if (i != 1) {
                VcA = Add(vA, RA.Cross(wA));
                VcB = Add(vB, RB.Cross(wB));
                rel = Sub(VcA, VcB);
            }
            const V P1 = Mul(rel, Splat(mass));
            // The test i < 2 forces a measurement while P may still be its initial zero. Otherwise
            // a contact at rest would match it and miss the exit below.
            if (i < 2 || !SameBits(P1, P)) {
                P = P1;
                const V jv = DotAll(P, n);
                j = X(jv);
                if (j >= 0.0f)
                    break;
                // Friction::GetForce, step for step.
                const V T = Sub(P, Mul(n, jv));
                const V Tx = Sub(_mm_shuffle_ps(P, P, _MM_SHUFFLE(0, 0, 0, 0)), Mul(nx, jv));
                const V Ty = Sub(_mm_shuffle_ps(P, P, _MM_SHUFFLE(1, 1, 1, 1)), Mul(ny, jv));
                const V Tz = Sub(_mm_shuffle_ps(P, P, _MM_SHUFFLE(2, 2, 2, 2)), Mul(nz, jv));
                // The slide's length in every lane, so that its scale needs no splat.
                const V slv = _mm_sqrt_ps(Add(Add(Mul(Tx, Tx), Mul(Ty, Ty)), Mul(Tz, Tz)));
                const float sl = X(slv);
                bx = Tx;
                by = Ty;
                bz = Tz;
                // Without a slide there is no direction to oppose, and the division by its length
                // below must not be reached.
                if (sl <= 0.0f) {
                    Ff = base = T;
                    turn = 1.0f;
                    state = Friction::Static;
                } else if (friction.mUs * -j < sl) {
                    // Friction::SlideScale in every lane.
                    const V js = Mul(jv, Splat(friction.mUk));
                    // js is negative, so the scaled T opposes the slide. With j = -10, mUs = 0.5,
                    // mUk = 0.4 and a slide of 8, the limit 5 is exceeded: q = -4 / 8 = -0.5 and
                    // the friction has length 4.
                    const V q = friction.mUk == 0.0f ? js : _mm_div_ps(js, slv);
                    Ff = base = Mul(T, q);
                    bx = Mul(Tx, q);
                    by = Mul(Ty, q);
                    bz = Mul(Tz, q);
                    turn = 1.0f;
                    state = Friction::Dynamic;
                } else {
                    // Within the static limit friction cancels the whole slide: in the example
                    // above a slide of 3 stays below 5. Ff itself is read only by pass 0's record,
                    // hence the test on i.
                    base = T;
                    turn = -1.0f;
                    state = Friction::Static;
                    if (i == 0)
                        Ff = Neg(T);
                }
            }
        }
        if (i == 0) {
            A.RecordFirstPass(Store(rel), normal, Store(Ff), state);
            // Breaking away changes the contact's mass, so pass 0's impulse no longer fits and
            // pass 1 measures again from the same rel. With A of mass 2 immobile and B of mass 6,
            // the mass drops from 6 to 1.5.
            if (A.BreaksAway(j)) {
                immA = false;
                mass = reduced;
                remeasure = true;
            }
            // B sees the contact from its own side: relative velocity and friction are reversed,
            // while the normal stays the same.
            B.RecordFirstPass(Store(Sub(VcB, VcA)), normal, Store(Neg(Ff)), state);
            if (B.BreaksAway(j)) {
                immB = false;
                mass = reduced;
                remeasure = true;
            }
            continue;
        }
        const float t = static_cast<float>(i) / static_cast<float>(nSteps);
        const float f = -j * t; // the impact impulse along n
        const V st = Splat(turn * t);
        const V Fs = Mul(base, st), Fx = Mul(bx, st), Fy = Mul(by, st), Fz = Mul(bz, st);
        Ft += f;
        if (!immA) {
            const V vi = Mul(n, Splat(f * A.mMassInv)), wi = Mul(turnA, Splat(f));
            const V dv = Add(vi, Mul(Fs, invA)), dw = Add(wi, armA.Of(Fx, Fy, Fz));
            // A fixed centre of gravity blocks the linear change only; the body still spins.
            if (!A.mFixedCG) {
                vA = Add(vA, dv);
                dVA = Add(dVA, Add(dv, Mul(vi, elasticA)));
            }
            wA = Add(wA, dw);
            dWA = Add(dWA, Add(dw, Mul(wi, elasticA)));
        }
        if (!immB) {
            const V vi = Mul(n, Splat(-f * B.mMassInv)), wi = Mul(turnB, Splat(-f));
            // The base friction impulse is the one on A, so B subtracts it, just as its impact
            // part uses -f.
            const V dv = Sub(vi, Mul(Fs, invB)), dw = Sub(wi, armB.Of(Fx, Fy, Fz));
            if (!B.mFixedCG) {
                vB = Add(vB, dv);
                dVB = Add(dVB, Add(dv, Mul(vi, elasticB)));
            }
            wB = Add(wB, dw);
            dWB = Add(dWB, Add(dw, Mul(wi, elasticB)));
        }
    }
    if (i == 0)
        return false;
    // Both sides get the impact total, equal and opposite, even a side that was held immobile.
    A.mForce = normal * Ft;
    B.mForce = normal * -Ft;
    A.mLinearVelocity = Store(Add(Load(A.mLinearVelocity), dVA));
    A.mAngularVelocity = Store(Add(Load(A.mAngularVelocity), dWA));
    B.mLinearVelocity = Store(Add(Load(B.mLinearVelocity), dVB));
    B.mAngularVelocity = Store(Add(Load(B.mAngularVelocity), dWB));
    return true;
}

// Drives the relative velocity of the two bodies at the fulcrum towards zero in every direction,
// so it pulls as well as pushes. Friction, elasticity and mFixedCG play no part, and mForce is
// left alone. The inertia is the one shifted by each body's arm.
bool Moment::React(Moment &B, const Joint &joint, int nSteps) {
    Moment &A = *this;
    const UVector3 RA = A.GetMomentumArm(joint.fulcrum), RB = B.GetMomentumArm(joint.fulcrum);
    UMath::Matrix4 IA, IB;
    A.GetParallelTensor(RA, IA);
    B.GetParallelTensor(RB, IB);
    UVector3 vA = A.mLinearVelocity, wA = A.mAngularVelocity, vB = B.mLinearVelocity, wB = B.mAngularVelocity;
    UVector3 dVA, dWA, dVB, dWB;
    bool immA = A.mImmobile, immB = B.mImmobile;
    if (immA && immB)
        immA = immB = false;
    const float mass = immA ? B.mMass : (immB ? A.mMass : A.mMass * B.mMass / (A.mMass + B.mMass));
    int i = 0;
    for (; i < nSteps; ++i) {
        const UVector3 P = ((vA + wA.Cross(RA)) - (vB + wB.Cross(RB))) * mass;
        // Only an exact zero stops the passes; any remaining motion, however small, is still
        // worked on.
        if (P.Dot(P) == 0.0f)
            break;
        // Pass 0 only tests whether there is motion to remove, so nSteps = 1 returns true without
        // changing a velocity.
        if (i == 0)
            continue;
        const UVector3 F = P * -(static_cast<float>(i) / static_cast<float>(nSteps));
        if (!immA) {
            const Change c = Impulse(F, RA, A.mMassInv, IA);
            vA += c.v;
            wA += c.w;
            dVA += c.v;
            dWA += c.w;
        }
        if (!immB) {
            // B takes the same impulse reversed, at its own arm and with its own inertia.
            const Change c = Impulse(-F, RB, B.mMassInv, IB);
            vB += c.v;
            wB += c.w;
            dVB += c.v;
            dWB += c.w;
        }
    }
    if (i == 0)
        return false;
    A.mLinearVelocity += dVA;
    A.mAngularVelocity += dWA;
    B.mLinearVelocity += dVB;
    B.mAngularVelocity += dWB;
    return true;
}

// Holds one body at a fulcrum fixed in the world: the whole velocity of the body's point there is
// what the passes reduce. The body's full mass is used, and mImmobile is not read.
bool Moment::React(const Joint &joint, int nSteps) {
    const UVector3 R = GetMomentumArm(joint.fulcrum);
    UMath::Matrix4 invI;
    GetParallelTensor(R, invI);
    UVector3 v = mLinearVelocity, w = mAngularVelocity, dV, dW;
    int i = 0;
    for (; i < nSteps; ++i) {
        const UVector3 P = (v + w.Cross(R)) * mMass;
        if (P.Dot(P) == 0.0f)
            break;
        if (i == 0)
            continue;
        const Change c =
            Impulse(P * -(static_cast<float>(i) / static_cast<float>(nSteps)), R, mMassInv, invI);
        v += c.v;
        w += c.w;
        dV += c.v;
        dW += c.w;
    }
    // Reached with i at 0 when the point was already at rest or nSteps is not positive; the
    // velocities are then untouched.
    if (i == 0)
        return false;
    mLinearVelocity += dV;
    mAngularVelocity += dW;
    return true;
}

} // namespace Collision
} // namespace Dynamics
