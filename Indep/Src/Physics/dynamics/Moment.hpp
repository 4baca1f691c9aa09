#pragma once
// Contact response: one body's side of a contact (a Moment: pose, mass
// properties and velocities) reacted against a fixed plane, another body
// across a plane, or at a joint point. The reaction is impulse based and
// iterative: each pass measures the closing momentum at the contact and
// applies a growing share of the impulse that would cancel it, with Coulomb
// friction; the sum (plus restitution) is applied at the end.

#include "Interfaces/Simables/IDynamicsEntity.hpp"
#include "UMath/UMath.hpp"
#include "UMath/UVector3.hpp"

namespace Dynamics {

namespace Inertia {

// Principal moments of inertia, the diagonal of the body-frame tensor.
struct Tensor : public UVector3 {
    Tensor() {}
    Tensor(const UMath::Vector3 &v) : UVector3(v) {}
    // O^T * D * O with D the inverse moments; a moment of 1e-6 or less is
    // used as its own inverse, so a zero moment makes that axis rigid.
    void GetInverseWorldTensor(const UMath::Matrix4 &orientation, UMath::Matrix4 &out) const;
};

// Moves a principal tensor to a point at a body-frame offset.
struct ParallelAxis : public Tensor {
    ParallelAxis(float mass, const UMath::Vector3 &offset);
};

} // namespace Inertia

namespace Collision {

class Friction {
public:
    enum State { None = 0, Static = 1, Dynamic = 2 };

    Friction() : mUk(0.0f), mUs(0.0f) {}
    Friction(float uk, float us) : mUk(uk), mUs(us) {}
    Friction &operator*=(float s) {
        mUk *= s;
        mUs *= s;
        return *this;
    }
    // The friction impulse for the contact momentum P, the normal impulse j
    // (negative when closing) and the unit normal n.
    // Each reaction pass asks, so it is kept inline.
    [[gnu::always_inline]] State GetForce(const UVector3 &P, float j, const UVector3 &n, UVector3 &Ff) const {
        Ff = UVector3();
        if (j >= 0.0f)
            return None;
        const UVector3 T = P - n * j;
        const float s = T.Magnitude();
        Ff = T;
        if (s <= 0.0f)
            return Static;
        if (mUs * -j < s) {
            Ff = T * SlideScale(j, s);
            return Dynamic;
        }
        Ff = -T;
        return Static;
    }
    // j * uk / s for a sliding contact (s > 0). Without sliding friction that
    // is a zero of j * uk's sign whatever s is, so the division is left out of
    // the reaction passes' critical path.
    [[gnu::always_inline]] float SlideScale(float j, float s) const {
        const float js = j * mUk;
        if (mUk == 0.0f)
            return js;
        return js / s;
    }

    float mUk; // sliding
    float mUs; // static
};

struct Plane {
    UVector3 point;
    UVector3 normal; // any non-zero length
    Friction friction;
};

struct Joint {
    UVector3 fulcrum;
};

class Moment {
public:
    explicit Moment(const IEntity *entity);
    Moment(const UMath::Matrix4 &orientation, float mass, const UMath::Vector3 &inertia,
           const UMath::Vector3 &cg, const UMath::Vector3 &linearVelocity,
           const UMath::Vector3 &angularVelocity, const UMath::Vector3 &position);

    // True when a pass ran (the contact closed on the first measurement);
    // the velocities are then updated, otherwise nothing has changed.
    bool React(const Plane &plane, int nSteps);
    bool React(Moment &other, const Plane &plane, int nSteps);
    bool React(Moment &other, const Joint &joint, int nSteps);
    bool React(const Joint &joint, int nSteps);

    void SetMass(float mass) {
        mMass = mass;
        mMassInv = 1.0f / mass;
    }
    float GetMass() const { return mMass; }
    float GetOOMass() const { return mMassInv; }
    void SetCG(const UMath::Vector3 &cg) { mCG = cg; }
    const UVector3 &GetCG() const { return mCG; }
    void SetPosition(const UMath::Vector3 &p) { mPosition = p; }
    const UVector3 &GetPosition() const { return mPosition; }
    void SetInertia(const UMath::Vector3 &i) { mInertiaP = Inertia::Tensor(i); }
    const Inertia::Tensor &GetInertia() const { return mInertiaP; }
    void SetInertiaScale(const UMath::Vector3 &s) { mInertialScale = s; }
    const UVector3 &GetInertiaScale() const { return mInertialScale; }
    void MakeImmobile(bool immobile, float brakingForce) {
        mImmobile = immobile;
        mBrakingForce = brakingForce;
    }
    bool IsImmobile() const { return mImmobile; }
    float GetBreakingForce() const { return mBrakingForce; }
    void SetFixedCG(bool fixed) { mFixedCG = fixed; }
    bool IsFixedCG() const { return mFixedCG; }
    void SetElasticity(float e) { mElasticity = e; }
    float GetElasticity() const { return mElasticity; }
    const UVector3 &GetLinearVelocity() const { return mLinearVelocity; }
    void SetLinearVelocity(const UMath::Vector3 &v) { mLinearVelocity = v; }
    const UVector3 &GetAngularVelocity() const { return mAngularVelocity; }
    void SetAngularVelocity(const UMath::Vector3 &w) { mAngularVelocity = w; }
    const UVector3 &GetClosingVelocity() const { return mClosingVelocity; }
    const UVector3 &GetSlidingVelocity() const { return mSlidingVelocity; }
    const UVector3 &GetForce() const { return mForce; }
    void SetForce(const UMath::Vector3 &f) { mForce = f; }
    const UVector3 &GetFriction() const { return mFriction; }
    Friction::State GetFrictionState() const { return mFrictionState; }

    UMath::Matrix4 mOrientation;
    UMath::Matrix4 mOrientationInv;
    Inertia::Tensor mInertiaP;
    UVector3 mCG;
    UVector3 mLinearVelocity;
    UVector3 mAngularVelocity;
    UVector3 mPosition;
    UVector3 mInertialScale;
    bool mImmobile;
    float mBrakingForce;
    float mMass;
    float mMassInv;
    UVector3 mClosingVelocity;
    UVector3 mSlidingVelocity;
    UVector3 mForce;
    UVector3 mFriction;
    Friction::State mFrictionState;
    float mElasticity;
    bool mFixedCG;

private:
    UVector3 GetMomentumArm(const UMath::Vector3 &point) const;
    void GetPrincipalTensor(UMath::Matrix4 &out) const;
    void GetParallelTensor(const UMath::Vector3 &arm, UMath::Matrix4 &out) const;
    // Record of the first pass: closing and sliding velocity along n.
    void RecordFirstPass(const UVector3 &rel, const UVector3 &n, const UVector3 &Ff, Friction::State state);
    // An immobile side breaks free when the impulse exceeds its threshold.
    bool BreaksAway(float j);
};

} // namespace Collision
} // namespace Dynamics
