#pragma once
// What the two rigid-body pools share: the table of live bodies by slot with
// their count, and a body that only moves by its velocities (no forces,
// contacts or sleep) and answers the body queries from its own state.

#include <cmath>

#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Nokra/bPrintf.hpp"
#include "Physics/Behavior.hpp"
#include "UMath/UMath.hpp"
#include "UMath/UVector3.hpp"

// A body takes the first free slot when it is built and frees it when it goes.
template <typename Body, unsigned int N> class BodySlots {
public:
    static constexpr unsigned int kMaxBodies = N;
    static constexpr unsigned int kNoSlot = 0xFFFFFFFFu;

    // The body of a slot, or null for a free slot or an index past the pool.
    static Body *GetSlot(unsigned int index) { return index < N ? mMaps[index] : nullptr; }
    // The first free slot, or all ones.
    static unsigned int AssignSlot() {
        for (unsigned int i = 0; i < N; ++i)
            if (!mMaps[i])
                return i;
        return kNoSlot;
    }
    unsigned int GetSlotIndex() const { return mIndex; }

    static constinit inline Body *mMaps[N] = {};
    static constinit inline unsigned int mCount = 0;

protected:
    explicit BodySlots(Body *self) : mIndex(AssignSlot()) {
        // A full pool is the spawn budget's to prevent; such a body holds no slot.
        if (mIndex != kNoSlot)
            mMaps[mIndex] = self;
        ++mCount;
    }
    ~BodySlots() {
        --mCount;
        if (mIndex != kNoSlot)
            mMaps[mIndex] = nullptr;
    }
    BodySlots(const BodySlots &) = delete;
    BodySlots &operator=(const BodySlots &) = delete;

private:
    unsigned int mIndex;
};

// The motion state of a body of either pool. The matrix holds the rows side,
// up and forward; the position is kept apart.
template <typename Body, unsigned int N>
class MovingBody : public Behavior, public IRigidBody, public BodySlots<Body, N> {
public:
    // Moves every active body of the pool by its velocities.
    static void Advance(float dT) {
        for (unsigned int i = 0; i < N; ++i)
            if (MovingBody *body = BodySlots<Body, N>::mMaps[i])
                if (body->mActive)
                    body->Move(dT);
    }

    // A new body from its creation record: null, with a message, for a block
    // of another type or a full pool.
    template <typename Params> static Behavior *Make(const BehaviorParams &bp, const char *name) {
        const Params *params = bp.fparams.template Fetch<Params>();
        if (!params) {
            bPrintf("Physics: %s refused: its parameter block is of another type\n", name);
            return nullptr;
        }
        if (BodySlots<Body, N>::AssignSlot() == BodySlots<Body, N>::kNoSlot) {
            bPrintf("Physics: %s refused: the pool holds %u bodies\n", name, N);
            return nullptr;
        }
        const Params copy(*params);
        return new Body(bp, copy);
    }

    void Reset() override {}

    ISimable *GetOwner() const override { return GetIOwner(); }
    unsigned int GetIndex() const override { return BodySlots<Body, N>::GetSlotIndex(); }
    SimableType GetSimableType() const override {
        return GetIOwner() ? GetIOwner()->GetSimableType() : SIMABLE_INVALID;
    }
    float GetRadius() const override { return mDimension.x; }
    float GetMass() const override { return mMass; }
    float GetOOMass() const override { return 1.0f / mMass; }
    const UMath::Vector3 &GetPosition() const override { return mPosition; }
    const UMath::Vector3 &GetLinearVelocity() const override { return mLinearVel; }
    const UMath::Vector3 &GetAngularVelocity() const override { return mAngularVel; }
    float GetSpeed() const override { return UVector3(mLinearVel).Magnitude(); }
    float GetSpeedXZ() const override {
        return std::sqrt(mLinearVel.x * mLinearVel.x + mLinearVel.z * mLinearVel.z);
    }
    void GetForwardVector(UMath::Vector3 &v) const override { v = Row(mMatrix.v2); }
    void GetRightVector(UMath::Vector3 &v) const override { v = Row(mMatrix.v0); }
    void GetUpVector(UMath::Vector3 &v) const override { v = Row(mMatrix.v1); }
    void GetMatrix4(UMath::Matrix4 &m) const override { m = mMatrix; }
    const UMath::Vector4 &GetOrientation() const override {
        UMath::Matrix4ToQuaternion(mMatrix, mOrientation);
        return mOrientation;
    }
    void GetDimension(UMath::Vector3 &d) const override { d = mDimension; }
    const UMath::Vector3 &GetDimension() const override { return mDimension; }
    unsigned int GetTriggerFlags() const override { return 0; }
    const WCollider *GetWCollider() const override { return nullptr; }
    void GetPointVelocity(const UMath::Vector3 &point, UMath::Vector3 &velocity) const override {
        UVector3 cog(mCOG);
        ConvertLocalToWorld(cog, false);
        const UVector3 arm = UVector3(point) - (UVector3(mPosition) + cog);
        velocity = UVector3(mAngularVel).Cross(arm) + mLinearVel;
    }
    void SetPosition(const UMath::Vector3 &p) override { mPosition = p; }
    void SetLinearVelocity(const UMath::Vector3 &v) override { mLinearVel = v; }
    void SetAngularVelocity(const UMath::Vector3 &v) override { mAngularVel = v; }
    void SetRadius(float r) override { mDimension = UMath::Vector3(r, r, r); }
    void SetMass(float m) override {
        if (m > 0.0f)
            mMass = m;
    }
    void SetOrientation(const UMath::Vector4 &q) override { UMath::QuaternionToMatrix4(q, mMatrix); }
    void SetOrientation(const UMath::Matrix4 &m) override {
        mMatrix = m;
        mMatrix.v3 = UMath::Vector4(0.0f, 0.0f, 0.0f, 1.0f);
    }
    void ModifyXPos(float d) override { mPosition.x += d; }
    void ModifyYPos(float d) override { mPosition.y += d; }
    void ModifyZPos(float d) override { mPosition.z += d; }
    bool IsIntegrating() const override { return true; }
    void DisableIntegration() override {}
    void EnableIntegration() override {}
    bool IsActive() const override { return mActive; }
    void SetActive(bool active) override { mActive = active; }
    // No forces yet: the light body moves by its velocities.
    void Resolve(const UMath::Vector3 &, const UMath::Vector3 &) override {}
    void ResolveForce(const UMath::Vector3 &) override {}
    void ResolveTorque(const UMath::Vector3 &) override {}
    void ResolveTorque(const UMath::Vector3 &, const UMath::Vector3 &) override {}
    void ResolveForce(const UMath::Vector3 &, const UMath::Vector3 &) override {}
    void PlaceObject(const UMath::Matrix4 &orientation, const UMath::Vector3 &position) override {
        mMatrix = orientation;
        mMatrix.v3 = UMath::Vector4(0.0f, 0.0f, 0.0f, 1.0f);
        mPosition = position;
        mLinearVel = UMath::Vector3::kZero;
        mAngularVel = UMath::Vector3::kZero;
    }
    void Accelerate(const UMath::Vector3 &a, float dT) override {
        mLinearVel = UVector3(mLinearVel) + UVector3(a) * dT;
    }
    void ConvertLocalToWorld(UMath::Vector3 &v, bool isPoint) const override {
        UVector3 w = Row(mMatrix.v0) * v.x + Row(mMatrix.v1) * v.y + Row(mMatrix.v2) * v.z;
        if (isPoint)
            w += mPosition;
        v = w;
    }
    void ConvertWorldToLocal(UMath::Vector3 &v, bool isPoint) const override {
        UVector3 w(v);
        if (isPoint)
            w -= mPosition;
        v = UMath::Vector3(w.Dot(Row(mMatrix.v0)), w.Dot(Row(mMatrix.v1)), w.Dot(Row(mMatrix.v2)));
    }
    void Debug() override {}
    bool IsTumbling() const override { return false; }

protected:
    MovingBody(const BehaviorParams &bp, UCOM::Object *owner, Body *self, const UMath::Vector3 &position,
               const UMath::Vector3 &velocity, const UMath::Vector3 &angularVelocity,
               const UMath::Matrix4 &matrix, float mass, const UMath::Vector3 &dimension, bool active)
        : Behavior(bp, 0), IRigidBody(owner), BodySlots<Body, N>(self), mMatrix(matrix), mPosition(position),
          mLinearVel(velocity), mAngularVel(angularVelocity), mDimension(dimension), mCOG(0.0f, 0.0f, 0.0f),
          mMass(mass), mActive(active), mOrientation(0.0f, 0.0f, 0.0f, 1.0f) {
        mMatrix.v3 = UMath::Vector4(0.0f, 0.0f, 0.0f, 1.0f);
    }

    static UVector3 Row(const UMath::Vector4 &r) { return UVector3(r.x, r.y, r.z); }

    UMath::Matrix4 mMatrix;
    UMath::Vector3 mPosition;
    UMath::Vector3 mLinearVel;
    UMath::Vector3 mAngularVel;
    UMath::Vector3 mDimension;
    UMath::Vector3 mCOG;
    float mMass;
    bool mActive;
    mutable UMath::Vector4 mOrientation;

private:
    // Position by the linear velocity; the rows turn by the angular
    // velocity, w x row, and are made orthonormal again.
    void Move(float dT) {
        mPosition = UVector3(mPosition) + UVector3(mLinearVel) * dT;
        const UVector3 w(mAngularVel);
        if (w.Dot(w) == 0.0f)
            return;
        UVector3 side = Row(mMatrix.v0), up = Row(mMatrix.v1), forward = Row(mMatrix.v2);
        side += w.Cross(side) * dT;
        up += w.Cross(up) * dT;
        forward += w.Cross(forward) * dT;
        forward.Normalize();
        side = up.Cross(forward).Normalize();
        up = forward.Cross(side);
        mMatrix.v0 = UMath::Vector4(side.x, side.y, side.z, 0.0f);
        mMatrix.v1 = UMath::Vector4(up.x, up.y, up.z, 0.0f);
        mMatrix.v2 = UMath::Vector4(forward.x, forward.y, forward.z, 0.0f);
    }
};
