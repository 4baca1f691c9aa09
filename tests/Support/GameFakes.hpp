/*
 * Builds test doubles out of small interface parts that hang on a shared UCOM::Object, with one
 * log that a test reads back as strings in call order. Getters answer from constants or from
 * public fields the test sets beforehand, and many setters only write a log line, so a logged call
 * often leaves the matching getter unchanged. Car, Display, PlayerEntity and ModelObject bundle
 * parts into whole objects, and Drive links a player and a car in both directions. StaticBlob
 * packs an event's authored bytes, ForSimable or ForModel names the target, and FireAndRun carries
 * the event through. Parts hold the log by reference and one another by plain pointer, so the log
 * and linked objects must outlive their use.
 */
#pragma once
// Stand-ins for the game objects that event actions reach: a car made of
// parts that each offer one interface and write every call they receive
// into one log, a player with its display, and a model.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "AttribSys/AttribInstance.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Frontend/Hud/IHud.hpp"
#include "Input/IFeedback.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/IDamageable.hpp"
#include "Interfaces/Simables/IDynamicsEntity.hpp"
#include "Interfaces/Simables/IInput.hpp"
#include "Interfaces/Simables/IResetable.hpp"
#include "Interfaces/SimModels/IModel.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IChassis.hpp"
#include "Interfaces/Simables/ITransmission.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Sim/common/SimEntity.hpp"
#include "Physics/CollisionGeometry.hpp"
#include "Sim/common/SimSurface.hpp"
#include "eventsys/EventData.hpp"

namespace Fakes {

using Log = std::vector<std::string>;

// Prints with %g, so expected strings carry no trailing zeros and at most six significant digits:
// 1000.0f gives "1000", 0.1f gives "0.1" and 1234567.0f gives "1.23457e+06". Two values that
// differ only past the sixth digit look the same in the log.
inline std::string F(float v) {
    char b[32];
    std::snprintf(b, sizeof(b), "%g", static_cast<double>(v));
    return b;
}
// No spaces go between the parts, and the brackets belong to the text, so callers append it
// straight to a name: "SetPosition" plus (1, 0.5, -2) reads "SetPosition(1,0.5,-2)".
inline std::string V(const UMath::Vector3 &v) {
    return "(" + F(v.x) + "," + F(v.y) + "," + F(v.z) + ")";
}
// A handle's number, for logs.
template <typename H> std::string Id(H handle) {
    // The cast lets std::to_string take the handle whatever its own type is, as long as that type
    // converts explicitly to a 32-bit number.
    return std::to_string(static_cast<uint32_t>(handle));
}
// A handle that nothing holds: far past the given one.
template <typename H> H Stale(H handle) {
    // Works on the number alone and looks nothing up: handle 5 gives 1005. The result is stale
    // only as long as no live object has the handle 1000 above the given one.
    return H{static_cast<uint32_t>(handle) + 1000u};
}

// The part that other code reaches a car through. Its pose, velocity, owner and body are plain
// fields that nothing here derives from one another, so a test that changes one must also change
// those that should agree with it.
class Simable : public ISimable {
public:
    Simable(UCOM::Object *o, Log &log) : ISimable(o), mLog(log) {}
    SimableType GetSimableType() const override { return mType; }
    // Leaves the object as it was; the log line is the sole trace that it was asked to die.
    void Kill() override { mLog.push_back("Kill"); }
    bool Attach(UCOM::IUnknown *) override { return false; }
    bool Detach(UCOM::IUnknown *) override { return false; }
    const Sim::Attachments *GetAttachments() const override { return nullptr; }
    // Sets this side of the link only and does not tell the entity, whose own mSimable has to be
    // set separately, as Drive does.
    void AttachEntity(Sim::IEntity *e) override { mEntity = e; }
    void DetachEntity() override { mEntity = nullptr; }
    IPlayer *GetPlayer() const override { return mPlayer; }
    // Follows mPlayer, so the car counts as a player's from the moment Drive sets that field.
    // IsOwnedByPlayer stays false regardless.
    bool IsPlayer() const override { return mPlayer != nullptr; }
    bool IsOwnedByPlayer() const override { return false; }
    Sim::IEntity *GetEntity() const override { return mEntity; }
    void DebugObject() override {}
    HSIMABLE GetOwnerHandle() const override { return HSIMABLE{}; }
    ISimable *GetOwner() const override { return nullptr; }
    bool IsOwnedBy(ISimable *) const override { return false; }
    void SetOwnerObject(ISimable *) override {}
    const Attrib::Instance &GetAttributes() const override { return mAttributes; }
    // mWPos starts null and is dereferenced here, so a test must point it at a WWorldPos before
    // any code it runs asks for the world position.
    WWorldPos &GetWPos() override { return *mWPos; }
    const WWorldPos &GetWPos() const override { return *mWPos; }
    IRigidBody *GetRigidBody() override { return mBody; }
    const IRigidBody *GetRigidBody() const override { return mBody; }
    bool IsRigidBodySimple() const override { return false; }
    bool IsRigidBodyComplex() const override { return true; }
    // This is a separate copy from Body::mPosition: moving the body through SetPosition does not
    // move it. TraceCar::Step writes both.
    const UMath::Vector3 &GetPosition() const override { return mPosition; }
    // Comes from its own field, so setting mPosition does not show up in the matrix; a test that
    // reads the transform has to fill mTransform itself.
    void GetTransform(UMath::Matrix4 &m) const override { m = mTransform; }
    void GetLinearVelocity(UMath::Vector3 &v) const override { v = mVelocity; }
    void GetAngularVelocity(UMath::Vector3 &v) const override { v = mSpin; }
    unsigned int GetWorldID() const override { return mWorldID; }
    EventSequencer::IEngine *GetEventSequencer() override { return nullptr; }
    bool ProcessStimulus(unsigned int s) override {
        mLog.push_back("ProcessStimulus(" + std::to_string(s) + ")");
        // The stimulus is reported as accepted whatever its number, so callers take their success
        // path.
        return true;
    }
    IModel *GetModel() override { return nullptr; }
    const IModel *GetModel() const override { return nullptr; }
    // Keeps the cause and drops the time, which is why GetCausalityTime answers 0 even after a
    // cause is set. Model keeps both.
    void SetCausality(HCAUSE cause, float) override { mCause = cause; }
    HCAUSE GetCausality() const override { return mCause; }
    float GetCausalityTime() const override { return 0.0f; }

    Log &mLog;
    SimableType mType = SIMABLE_VEHICLE;
    IPlayer *mPlayer = nullptr;
    // Null until the owner wires it; Car does so in its constructor, while a Simable used alone
    // has no body.
    IRigidBody *mBody = nullptr;
    UMath::Matrix4 mTransform = UMath::Matrix4::kIdentity;
    UMath::Vector3 mPosition{0, 0, 0};
    uint32_t mWorldID = 0;
    Sim::IEntity *mEntity = nullptr;
    HCAUSE mCause{};
    UMath::Vector3 mVelocity{0, 0, 0};
    UMath::Vector3 mSpin{0, 0, 0};
    // Built on a null collection, so GetAttributes has an instance to refer to although no
    // attribute data stands behind it.
    Attrib::Instance mAttributes{nullptr, 0};
    WWorldPos *mWPos = nullptr;
};

// A pad's force feedback: every report it gets, surfaces by collection key.
class Feedback : public IFeedback {
public:
    Feedback(UCOM::Object *o, Log &log) : IFeedback(o), mLog(log) {}
    // Puts the surface's collection key into the log as a decimal number, which a test can build
    // in the same way from the surface it passed in.
    static std::string S(const Attrib::Gen::simsurface &surface) {
        return std::to_string(surface.GetCollection());
    }
    void PauseEffects() override { mLog.push_back("PauseEffects"); }
    void ResumeEffects() override { mLog.push_back("ResumeEffects"); }
    void ResetEffects() override { mLog.push_back("ResetEffects"); }
    void BeginUpdate() override { mLog.push_back("BeginUpdate"); }
    void EndUpdate() override { mLog.push_back("EndUpdate"); }
    void UpdateRoadNoise(bool, const Attrib::Gen::simsurface &, float) override {
        // Drops all three arguments, so a test can check that road noise was reported, and how
        // often, but not with which values.
        mLog.push_back("RoadNoise");
    }
    void UpdateTireSkid(const Attrib::Gen::simsurface &surface, float s, float a, float b, float e) override {
        mLog.push_back("TireSkid(" + S(surface) + "," + F(s) + "," + F(a) + "," + F(b) + "," + F(e) + ")");
    }
    void UpdateTireSlip(const Attrib::Gen::simsurface &surface, float s, float a) override {
        mLog.push_back("TireSlip(" + S(surface) + "," + F(s) + "," + F(a) + ")");
    }
    void UpdateRPM(float r, float x, float gas) override {
        mLog.push_back("RPM(" + F(r) + "," + F(x) + "," + F(gas) + ")");
    }
    void UpdateShiftPotential(ShiftPotential p) override {
        // The potential is logged as its enum number, so an expected string should cast the
        // enumerator in the same way rather than spell out its name.
        mLog.push_back("ShiftPotential(" + std::to_string(static_cast<int>(p)) + ")");
    }
    void UpdateNOS(bool on, float x) override {
        // std::to_string has no bool overload, so the flag is promoted to int and reads 1 or 0:
        // UpdateNOS(true, 0.5f) logs "NOS(1,0.5)". The other flags in these logs read the same
        // way.
        mLog.push_back("NOS(" + std::to_string(on) + "," + F(x) + ")");
    }
    void UpdateEngineBlown(bool on) override { mLog.push_back("EngineBlown(" + std::to_string(on) + ")"); }
    void UpdateShifting(bool on) override { mLog.push_back("Shifting(" + std::to_string(on) + ")"); }
    void UpdateDrafting(const IDrafter &) override { mLog.push_back("Drafting"); }
    void UpdateDrifSlip(const Attrib::Gen::simsurface &surface, float, float) override {
        // Records the surface alone; the two floats are left out, unlike the skid report below,
        // which logs its angle and both limits.
        mLog.push_back("DriftSlip(" + S(surface) + ")");
    }
    void UpdateDrifSkid(const Attrib::Gen::simsurface &surface, float angle, float lo, float hi) override {
        mLog.push_back("DriftSkid(" + S(surface) + "," + F(angle) + "," + F(lo) + "," + F(hi) + ")");
    }
    void UpdateSteering(float v) override { mLog.push_back("Steering(" + F(v) + ")"); }
    void UpdateShockDigression(int wheel, float v, const Attrib::Gen::simsurface &surface) override {
        mLog.push_back("Shock(" + std::to_string(wheel) + "," + F(v) + "," + S(surface) + ")");
    }
    void ReportCollision(const Sim::Collision::Info &info, bool isA, UVector3 v) override {
        // Logs the collision type as a number, then whether this side is A, then the vector in its
        // own brackets: type 2, side A and (0, 0, 5) give "Collision(2,1,(0,0,5))".
        mLog.push_back("Collision(" + std::to_string(static_cast<int>(info.Type())) + "," +
                       std::to_string(isA) + "," + V(v) + ")");
    }
    Log &mLog;
};

// A body the joints can name: at rest at the origin, 1 kg, never moved.
class DynamicsEntity : public IDynamicsEntity {
public:
    explicit DynamicsEntity(UCOM::Object *o) : IDynamicsEntity(o) {}
    const UMath::Vector3 &GetPosition() const override { return UMath::Vector3::kZero; }
    // The setters of this class discard their input, so whatever joint code writes back, the
    // getters still answer with the same constants on the next step.
    void SetPosition(const UMath::Vector3 &) override {}
    const UMath::Vector3 &GetAngularVelocity() const override { return UMath::Vector3::kZero; }
    void SetAngularVelocity(const UMath::Vector3 &) override {}
    const UMath::Vector3 &GetLinearVelocity() const override { return UMath::Vector3::kZero; }
    void SetLinearVelocity(const UMath::Vector3 &) override {}
    const UMath::Matrix4 &GetRotation() const override { return UMath::Matrix4::kIdentity; }
    void SetRotation(const UMath::Matrix4 &) override {}
    const UMath::Vector4 &GetOrientation() const override { return UMath::Vector4::kIdentity; }
    void SetOrientation(const UMath::Vector4 &) override {}
    const UMath::Vector3 &GetPrincipalInertia() const override { return UMath::Vector3::kZero; }
    float GetMass() const override { return 1.0f; }
    const UMath::Vector3 &GetCenterOfGravity() const override { return UMath::Vector3::kZero; }
    bool IsImmobile() const override { return false; }
};

// Stands in for the rigid body with a mass, speed, velocity, position and forward vector that the
// test sets one by one. Forces and velocity changes are recorded as text and never integrated.
class Body : public IRigidBody {
public:
    Body(UCOM::Object *o, Log &log) : IRigidBody(o), mLog(log) {}
    const UMath::Vector3 &GetPosition() const override { return mPosition; }
    // Stores as well as logs, so the new position can be read back. The velocity setters below
    // only log.
    void SetPosition(const UMath::Vector3 &p) override {
        mPosition = p;
        mLog.push_back("SetPosition" + V(p));
    }
    // The body turns local vectors by a quarter turn about y: (x, y, z) -> (z, y, -x).
    void ConvertLocalToWorld(UMath::Vector3 &v, bool) const override { v = UMath::Vector3(v.z, v.y, -v.x); }
    float GetMass() const override { return mMass; }
    // Records the force without applying it: neither mVelocity nor mPosition changes, so code that
    // expects motion from a force sees none.
    void ResolveForce(const UMath::Vector3 &f) override { mLog.push_back("ResolveForce" + V(f)); }
    void GetUpVector(UMath::Vector3 &up) const override { up = UMath::Vector3(0, 1, 0); }
    const UMath::Vector3 &GetLinearVelocity() const override { return mVelocity; }
    // The value reaches the log but not mVelocity, so GetLinearVelocity still returns what the
    // test put there.
    void SetLinearVelocity(const UMath::Vector3 &v) override { mLog.push_back("SetLinearVelocity" + V(v)); }
    void SetAngularVelocity(const UMath::Vector3 &v) override { mLog.push_back("SetAngularVelocity" + V(v)); }
    // The rest answers as a body at rest facing +z.
    bool IsSimple() const override { return false; }
    const UMath::Vector3 &GetAngularVelocity() const override { return UMath::Vector3::kZero; }
    // Held apart from mVelocity: setting a velocity of (0, 0, 20) leaves this at 0 until mSpeed is
    // set as well.
    float GetSpeed() const override { return mSpeed; }
    void GetForwardVector(UMath::Vector3 &f) const override { f = mForward; }
    // Stays the identity although ConvertLocalToWorld turns by a quarter, so a result shows
    // whether the code under test went through the matrix or through the conversion.
    void GetMatrix4(UMath::Matrix4 &m) const override { m = UMath::Matrix4::kIdentity; }
    const UMath::Vector3 &GetDimension() const override { return UMath::Vector3::kZero; }
    const WCollider *GetWCollider() const override { return nullptr; }
    // Ignores the point and adds no part from spin, so every point of the body moves at mVelocity.
    void GetPointVelocity(const UMath::Vector3 &, UMath::Vector3 &v) const override { v = mVelocity; }
    void ResolveForce(const UMath::Vector3 &f, const UMath::Vector3 &) override {
        // The point of application is dropped, so this overload leaves the same log text as the
        // one without a point, and a test cannot tell them apart.
        mLog.push_back("ResolveForce" + V(f));
    }
    // Discards the orientation and goes through SetPosition, so the log shows "SetPosition(...)"
    // and not a line of its own.
    void PlaceObject(const UMath::Matrix4 &, const UMath::Vector3 &p) override { SetPosition(p); }
    // Undoes ConvertLocalToWorld exactly: local (1, 2, 3) becomes world (3, 2, -1), and from there
    // -z, y, x gives (1, 2, 3) again. If one of the two is changed, the other must follow.
    void ConvertWorldToLocal(UMath::Vector3 &v, bool) const override { v = UMath::Vector3(-v.z, v.y, v.x); }
    void Debug() override {}
    ISimable *GetOwner() const override { return nullptr; }
    unsigned int GetIndex() const override { return 0; }
    SimableType GetSimableType() const override { return SIMABLE_VEHICLE; }
    float GetRadius() const override { return 1.0f; }
    // Derived from mMass so the two agree: the default 1000 gives 0.001. mMass must not be zero;
    // since SetMass does nothing, only a direct write to the field can change it.
    float GetOOMass() const override { return 1.0f / mMass; }
    float GetSpeedXZ() const override { return 0.0f; }
    // Fixed at +x, as the up vector is fixed at +y. They form a square frame with the default
    // mForward of +z, but do not turn with it when a test points the body elsewhere.
    void GetRightVector(UMath::Vector3 &r) const override { r = UMath::Vector3(1, 0, 0); }
    const UMath::Vector4 &GetOrientation() const override { return UMath::Vector4::kIdentity; }
    void GetDimension(UMath::Vector3 &d) const override { d = UMath::Vector3::kZero; }
    unsigned int GetTriggerFlags() const override { return 0; }
    void SetRadius(float) override {}
    void SetMass(float) override {}
    void SetOrientation(const UMath::Vector4 &) override {}
    void SetOrientation(const UMath::Matrix4 &) override {}
    void ModifyXPos(float) override {}
    void ModifyYPos(float) override {}
    void ModifyZPos(float) override {}
    bool IsIntegrating() const override { return true; }
    void DisableIntegration() override {}
    void EnableIntegration() override {}
    bool IsActive() const override { return true; }
    void SetActive(bool) override {}
    void Resolve(const UMath::Vector3 &, const UMath::Vector3 &) override {}
    void ResolveTorque(const UMath::Vector3 &) override {}
    void ResolveTorque(const UMath::Vector3 &, const UMath::Vector3 &) override {}
    void Accelerate(const UMath::Vector3 &, float) override {}
    bool IsTumbling() const override { return false; }

    Log &mLog;
    // Large and round, so forces scaled by mass print as short numbers: 2 times the mass logs as
    // 2000.
    float mMass = 1000.0f;
    float mSpeed = 0.0f;
    UMath::Vector3 mVelocity{0, 0, 0};
    UMath::Vector3 mPosition{0, 0, 0};
    UMath::Vector3 mForward{0, 0, 1};
};

// Covers the vehicle-only side of the body. The collision mass is logged and not handed to Body,
// whose GetMass keeps its own value.
class RBVehicle : public IRBVehicle {
public:
    RBVehicle(UCOM::Object *o, Log &log) : IRBVehicle(o), mLog(log) {}
    void SetCollisionMass(float m) override { mLog.push_back("SetCollisionMass(" + F(m) + ")"); }
    void SetTargetPosition(const UMath::Vector3 &) override {}
    void SetCollisionCOG(const UMath::Vector3 &) override {}
    // Stored without a log line: a test checks the switch by reading it back, not by searching the
    // log.
    void EnableObjectCollisions(bool on) override { mObjectCollisions = on; }
    bool AreObjectCollisionsEnabled() const override { return mObjectCollisions; }
    bool mObjectCollisions = true;
    void SetInvulnerability(eInvulnerablitiy, float) override {}
    eInvulnerablitiy GetInvulnerability() const override { return INVULNERABLE_NONE; }
    void SetReactions(DriverClass, const Attrib::Gen::collisionreactions &) override {}
    // mReactions starts null and is dereferenced here, so a test must set it before running code
    // that asks for collision reactions. The driver class makes no difference to the answer.
    const Attrib::Gen::collisionreactions &GetReactions(DriverClass) const override { return *mReactions; }
    const Attrib::Gen::collisionreactions *mReactions = nullptr;
    Log &mLog;
};

// Stands in for the collision side of the body. Switches and the centre of gravity are recorded as
// calls, while the state queries keep giving constants, apart from mSleeping and mGravity, which a
// test can set.
class CollisionBody : public ICollisionBody {
public:
    CollisionBody(UCOM::Object *o, Log &log) : ICollisionBody(o), mLog(log) {}
    bool IsSleeping() const override { return mSleeping; }
    void EnableModeling() override { mLog.push_back("EnableModeling"); }
    void DisableModeling() override { mLog.push_back("DisableModeling"); }
    void EnableCollisionGeometries(UCrc32 name, bool enable) override {
        // The name is logged as its CRC value in decimal, since the UCrc32 is what the call
        // receives; a test builds its expected string from the same UCrc32.
        mLog.push_back("EnableCollisionGeometries(" + std::to_string(name.GetValue()) + "," +
                       std::to_string(enable) + ")");
    }
    // Stays true even after DisableModeling, so code that checks before acting behaves the same on
    // a second call. IsTriggering below does likewise after DisableTriggering.
    bool IsModeling() const override { return true; }
    void DisableTriggering() override { mLog.push_back("DisableTriggering"); }
    // Logged and not kept: GetCenterOfGravity still answers zero afterwards.
    void SetCenterOfGravity(const UMath::Vector3 &c) override { mLog.push_back("SetCenterOfGravity" + V(c)); }
    bool HasHadObjectCollision() const override { return false; }
    bool DistributeMass() override { return false; }
    bool IsAttachedToWorld() const override { return false; }
    void AttachedToWorld(bool, float) override {}
    int GetNumContactPoints() const override { return 0; }
    const UMath::Matrix4 &GetMatrix4() const override { return UMath::Matrix4::kIdentity; }
    // The rest answers as a body at rest at the origin.
    const UMath::Vector3 &GetPosition() const override { return UMath::Vector3::kZero; }
    const UMath::Vector3 &GetLinearVelocity() const override { return UMath::Vector3::kZero; }
    const UMath::Vector3 &GetAngularVelocity() const override { return UMath::Vector3::kZero; }
    const UMath::Vector3 &GetDimension() const override { return UMath::Vector3::kZero; }
    void Damp(float) override {}
    void SetAnimating(bool) override {}
    bool IsTriggering() const override { return true; }
    void EnableTriggering() override { mLog.push_back("EnableTriggering"); }
    const UMath::Vector3 &GetCenterOfGravity() const override { return UMath::Vector3::kZero; }
    bool HasHadCollision() const override { return false; }
    bool HasHadWorldCollision() const override { return false; }
    bool HasHadGroundCollision() const override { return false; }
    const UMath::Vector4 &GetWorldMomentScale() const override { return UMath::Vector4::kZero; }
    const UMath::Vector4 &GetGroundMomentScale() const override { return UMath::Vector4::kZero; }
    bool IsAnchored() const override { return false; }
    void SetAnchored(bool) override {}
    void SetInertiaTensor(const UMath::Vector3 &) override {}
    const UMath::Vector3 &GetInertiaTensor() const override { return UMath::Vector3::kZero; }
    float GetOrientToGround() const override { return 1.0f; }
    bool IsInGroundContact() const override { return false; }
    const UMath::Vector4 &GetGroundNormal() const override { return UMath::Vector4::kZero; }
    void SetForce(const UMath::Vector3 &) override {}
    void SetTorque(const UMath::Vector3 &) override {}
    const UMath::Vector3 &GetForce() const override { return UMath::Vector3::kZero; }
    const UMath::Vector3 &GetTorque() const override { return UMath::Vector3::kZero; }
    // Positive and without a direction: 9.81 by default, given as a magnitude.
    float GetGravity() const override { return mGravity; }
    const UMath::Vector3 &GetForwardVector() const override {
        // The method returns a reference, so the vector needs storage that outlives the call; a
        // temporary would be gone by the time the caller read it.
        static const UMath::Vector3 kForward(0.0f, 0.0f, 1.0f);
        return kForward;
    }
    const UMath::Vector3 &GetRightVector() const override { return UMath::Vector3::kZero; }
    const UMath::Vector3 &GetUpVector() const override { return UMath::Vector3::kZero; }
    unsigned int SetWorldCollisionMask(unsigned int) override { return 0; }
    int EnumPrimitiveHandles(PrimitiveCallback, void *) const override { return 0; }
    void GetPrimitive(HCOLPRIM, UMath::Matrix4 *, UCrc32 *, UMath::Vector3 *,
                      Sim::Collision::Shape *) const override {}
    void BeginModifyPrimitives() override {}
    void ModifyPrimitive(HCOLPRIM, const UMath::Matrix4 *, const UMath::Vector3 *) override {}
    void EndModifyPrimitives() override {}
    Log &mLog;
    bool mSleeping = false;
    float mGravity = 9.81f;
};

// Stands in for the vehicle itself. It gives back the Simable it was built with, so code can go
// from either part to the other, and it has no AI, customizations or tunings to offer, which takes
// callers down their null branches.
class Vehicle : public IVehicle {
public:
    Vehicle(UCOM::Object *o, Log &log, ISimable *s) : IVehicle(o), mLog(log), mSimable(s) {}
    const ISimable *GetSimable() const override { return mSimable; }
    ISimable *GetSimable() override { return mSimable; }
    // Remains at the origin even while TraceCar moves the car; the moving position is read from
    // Simable or Body.
    const UMath::Vector3 &GetPosition() const override { return UMath::Vector3::kZero; }
    // Converted to int so the flags read as a number: 2 gives "ForceStopOn(2)". GetForceStop keeps
    // answering 0, so on and off calls have to be paired up from the log.
    void ForceStopOn(char f) override { mLog.push_back("ForceStopOn(" + std::to_string(int(f)) + ")"); }
    void ForceStopOff(char f) override { mLog.push_back("ForceStopOff(" + std::to_string(int(f)) + ")"); }
    char GetForceStop() override { return 0; }
    void SetTunings(const Physics::Tunings &) override { mLog.push_back("SetTunings"); }
    const Physics::Tunings *GetTunings() const override { return nullptr; }
    void SetBehaviorOverride(UCrc32 m, UCrc32 b) override {
        // Mechanic and behaviour are both logged as CRC values, in the order of the parameters.
        // Nothing is remembered, so a removal is logged whether or not an override came before it.
        mLog.push_back("SetBehaviorOverride(" + std::to_string(m.GetValue()) + "," +
                       std::to_string(b.GetValue()) + ")");
    }
    void RemoveBehaviorOverride(UCrc32 m) override {
        mLog.push_back("RemoveBehaviorOverride(" + std::to_string(m.GetValue()) + ")");
    }
    void CommitBehaviorOverrides() override { mLog.push_back("CommitBehaviorOverrides"); }
    void ReleaseBehaviorAudio() override {}
    const Attrib::Gen::pvehicle &GetVehicleAttributes() const override { return mAttributes; }
    // Records the request without setting mActive, which a test flips itself when it wants an
    // inactive vehicle.
    void Activate() override { mLog.push_back("Activate"); }
    void Deactivate() override {}
    bool IsActive() const override { return mActive; }
    bool mActive = true;
    // IsAnimating does not follow this call and stays false.
    void SetAnimating(bool a) override { mLog.push_back("SetAnimating(" + std::to_string(a) + ")"); }
    bool IsAnimating() const override { return false; }
    bool IsGlareOn(VehicleFX::ID) override { return false; }
    void GlareOn(VehicleFX::ID l) override { mLog.push_back("GlareOn(" + std::to_string(uint32_t(l)) + ")"); }
    void GlareOff(VehicleFX::ID l) override {
        mLog.push_back("GlareOff(" + std::to_string(uint32_t(l)) + ")");
    }
    // Logs the wish but leaves mDragStagingCamera alone, so ShouldUseDragStagingCamera answers
    // with what the test chose and not with what the code under test just asked for.
    void SetUseDragStagingCamera(bool u) override {
        mLog.push_back("SetUseDragStagingCamera(" + std::to_string(u) + ")");
    }
    bool ShouldUseDragStagingCamera() const override { return mDragStagingCamera; }
    void SetStaging(bool) override {}
    bool IsStaging() const override { return false; }
    void SetDragStaging(bool) override {}
    bool IsDragStaging() const override { return false; }
    void Launch() override {}
    float GetPerfectLaunch() const override { return 0.0f; }
    void SetDriverStyle(DriverStyle) override {}
    DriverStyle GetDriverStyle() const override { return mStyle; }
    void SetPhysicsMode(PhysicsMode) override {}
    PhysicsMode GetPhysicsMode() const override { return PHYSICS_MODE_SIMULATED; }
    void SetDraftZoneModifier(float) override {}
    float GetDraftZoneModifier() const override { return 1.0f; }
    CarType GetModelType() const override { return 0; }
    bool IsSpooled() const override { return false; }
    bool IsLowRez() const override { return false; }
    const UCrc32 &GetVehicleClass() const override { return mClass; }
    const char *GetVehicleName() const override { return nullptr; }
    unsigned int GetVehicleKey() const override { return 0; }
    unsigned int GetStockVehicleKey() const override { return 0; }
    void SetDriverClass(DriverClass) override {}
    DriverClass GetDriverClass() const override { return DRIVER_HUMAN; }
    bool IsLoading() const override { return false; }
    float GetOffscreenTime() const override { return 0.0f; }
    float GetOnScreenTime() const override { return 0.0f; }
    bool SetVehicleOnGround(const UMath::Vector3 &p, const UMath::Vector3 &, bool) override {
        // Kept as vectors in a list of its own and not in the log, so a test can compare positions
        // exactly and count the attempts. The ground normal and the flag are not kept.
        mGroundedAt.push_back(p);
        // Reports false, so a caller that looks at the result does not take the vehicle as placed.
        return false;
    }
    bool InShock() const override { return false; }
    bool IsDestroyed() const override { return false; }
    // Separate from mSpeed: TraceCar::Step updates GetSpeed but not this, so a test of the
    // speedometer sets mSpeedometer itself. GetAbsoluteSpeed stays 0 in either case.
    float GetSpeedometer() const override { return mSpeedometer; }
    float GetSpeed() const override { return mSpeed; }
    void SetSpeed(float) override {}
    void SetVelocity(float, float, float) override {}
    float GetAbsoluteSpeed() const override { return 0.0f; }
    bool IsCollidingWithSoftBarrier() override { return false; }
    IVehicleAI *GetAIVehiclePtr() const override { return nullptr; }
    float GetSlipAngle() const override { return mSlip; }
    const UMath::Vector3 &GetLocalVelocity() const override { return UMath::Vector3::kZero; }
    void ComputeHeading(UMath::Vector3 *) override {}
    bool IsOffWorld() const override { return false; }
    const VehicleCustomizations *GetCustomizations() const override { return nullptr; }
    void SetCustomizations(const VehicleCustomizations *) override {}
    bool GetPerformance(Physics::Info::CorrectedPerformance &) const override { return false; }
    const char *GetCacheName() const override { return nullptr; }
    bool GetDynamicData(const EventSequencer::System *, EventSys::DynamicData *) override { return false; }
    bool IsDriverAidOn(DriverAidType) const override { return false; }
    void SetDriverAidLevel(DriverAidType, int, bool) override {}
    int GetDriverAidLevel(DriverAidType) const override { return 0; }
    int GetDriverAidMaxLevel(DriverAidType) const override { return 0; }
    void RestoreDriverAidLevels_All() override {}
    void RestoreDriverAidLevel(DriverAidType) override {}
    ISimable *SpawnPart(UCrc32, UCrc32, UCrc32) override { return nullptr; }
    void HidePart(UCrc32) override {}
    void ResetPart(UCrc32) override {}

    Log &mLog;
    ISimable *mSimable;
    // The cast gives the null a definite pointer type, so overload resolution picks construction
    // from a collection; the result has no attribute data behind it.
    Attrib::Gen::pvehicle mAttributes{static_cast<const Attrib::Collection *>(nullptr)};
    UCrc32 mClass;
    float mSpeedometer = 0.0f; // m/s
    float mSpeed = 0.0f;       // m/s
    // Counted in whole turns and not in radians or degrees, so 0.25 means 90 degrees.
    float mSlip = 0.0f;        // turns
    DriverStyle mStyle = STYLE_RACING;
    bool mDragStagingCamera = false;
    std::vector<UMath::Vector3> mGroundedAt;
};

class Chassis : public IChassis {
public:
    Chassis(UCOM::Object *o, Log &log) : IChassis(o), mLog(log) {
        // Gives each wheel its own position so that a mixed-up index shows: wheel 2 stands at (2,
        // 0.5, -2). For wheel 0 the negation yields minus zero, which V prints as "(0,0.5,-0)"; an
        // expected string has to allow for that sign.
        for (int i = 0; i < 4; ++i)
            mWheels[i] = UMath::Vector3(float(i), 0.5f, -float(i));
    }
    // Carries the class name because Engine logs a MatchSpeed too; in the shared log the two would
    // otherwise read the same.
    void MatchSpeed(float s) override { mLog.push_back("Chassis::MatchSpeed(" + F(s) + ")"); }
    // The index must stay below 4, the number of entries in mWheels. GetCompression, in contrast,
    // answers 0 for a wheel past the end.
    const UMath::Vector3 &GetWheelPos(unsigned int i) const override { return mWheels[i]; }
    float GetCompression(unsigned int i) const override { return i < 4 ? mCompression[i] : 0.0f; }
    int GetNumWheels() const override { return 4; }
    int GetNumWheelsOnGround() const override { return mOnGround; }
    uint32_t GetNumWheelsOnBand() const override { return mOnBand; }
    Log &mLog;
    UMath::Vector3 mWheels[4];
    float mCompression[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    // Set apart from mCompression: lowering it does not relax a spring, so a test of a car in the
    // air may need to change both.
    int mOnGround = 4;
    uint32_t mOnBand = 4;
};

// Reports engine speed and nitrous state from fields. The limits without a field, such as
// GetMaxRPM and the perfect shift range, answer 0, so code that divides by them or compares with
// them needs a look before it is tested with this.
class Engine : public IEngine {
public:
    Engine(UCOM::Object *o, Log &log) : IEngine(o), mLog(log) {}
    Rpm GetRPM() const override { return mRPM; }
    Rpm GetEngineBogRPM() const override { return 0.0f; }
    Rpm GetRedline() const override { return mRedline; }
    Rpm GetMaxRPM() const override { return 0.0f; }
    Rpm GetMinRPM() const override { return mMinRPM; }
    Rpm GetPeakTorqueRPM() const override { return 0.0f; }
    Rpm GetPerfectShiftMinRPM(GearID) const override { return 0.0f; }
    Rpm GetPerfectShiftMaxRPM(GearID) const override { return 0.0f; }
    float GetTorqueRatio() const override { return 0.0f; }
    void MatchSpeed(float s) override { mLog.push_back("Engine::MatchSpeed(" + F(s) + ")"); }
    float GetNOSCapacity() const override { return mNOS; }
    bool IsNOSEngaged() const override { return mNOSEngaged; }
    float GetNOSPressure() const override { return 0.0f; }
    Lbs GetNOSFlowRate() const override { return 0.0f; }
    float GetNOSBoost() const override { return 1.0f; }
    bool HasNOS() const override { return mHasNOS; }
    // Logs the refill and leaves mNOS as it was, so GetNOSCapacity does not rise.
    void ChargeNOS() override { mLog.push_back("ChargeNOS"); }
    int GetNOSNumStages() const override { return mNOSStages; }
    void SetAttributes(Attrib::Gen::pvehicle &) override { mLog.push_back("SetAttributes"); }
    Hp GetMaxHorsePower() const override { return 0.0f; }
    Hp GetMinHorsePower() const override { return 0.0f; }
    Hp GetHorsePower() const override { return 0.0f; }
    float GetThrottle() const override { return 0.0f; }
    Log &mLog;
    // True by default while mNOS is 0: a fitted but empty system, which is the starting point for
    // code that decides whether to charge it.
    bool mHasNOS = true;
    float mNOS = 0.0f;
    bool mNOSEngaged = false;
    int mNOSStages = 0;
    float mRPM = 0.0f, mMinRPM = 0.0f, mRedline = 0.0f;
};

// A gearbox in first gear that answers what the test puts in its fields.
class Transmission : public ITransmission {
public:
    explicit Transmission(UCOM::Object *o) : ITransmission(o) {}
    GearID GetGear() const override { return G_FIRST; }
    GearID GetTopGear() const override { return G_SIXTH; }
    // Claims success for any gear while GetGear stays in first. It writes nothing to a log, so a
    // shift request leaves no trace here.
    bool Shift(GearID) override { return true; }
    bool IsClutchEngaged() const override { return true; }
    // Independent of Shift: a test sets mGearChanging itself to put the gearbox in the middle of a
    // change.
    bool IsGearChanging() const override { return mGearChanging; }
    bool IsReversing() const override { return false; }
    float GetSpeedometer() const override { return 0.0f; }
    float GetMaxSpeedometer() const override { return 0.0f; }
    float GetDriveTorqueAtEngine() const override { return 0.0f; }
    float GetDriveTorque() const override { return 0.0f; }
    Rpm GetShiftPoint(GearID, GearID) const override { return 0.0f; }
    ShiftStatus GetShiftStatus() const override { return SHIFT_STATUS_NONE; }
    ShiftPotential GetShiftPotential() const override { return mPotential; }
    bool DoClutchKick(float) override { return false; }
    float GetTotalShiftTime() const override { return 0.0f; }
    ClutchState GetClutchState() const override { return CLUTCH_STATE_ENGAGED; }
    float GetTimeUntilTransition() const override { return 0.0f; }
    float GetClutchPosition() const override { return 0.0f; }
    float GetClutchGrind() const override { return 0.0f; }
    void SetTransmissionOverride(eTransmissionOverride) override {}
    eTransmissionOverride GetTransmissionOverride() const override { return OVERRIDE_NONE; }
    float GetPerfectLaunchError() const override { return 0.0f; }
    bool mGearChanging = false;
    ShiftPotential mPotential = SHIFT_POTENTIAL_NONE;
};

// Records resets and reset positions. No position is stored, so what was set can be checked
// through the log alone.
class Resetable : public IResetable {
public:
    Resetable(UCOM::Object *o, Log &log) : IResetable(o), mLog(log) {}
    bool ResetVehicle(bool f) override {
        mLog.push_back("ResetVehicle(" + std::to_string(f) + ")");
        return true;
    }
    void SetResetPosition(const UMath::Vector3 &p, const UMath::Vector3 &f) override {
        // The position comes first and the facing second, with nothing between the brackets:
        // "SetResetPosition(1,0,2)(0,0,1)".
        mLog.push_back("SetResetPosition" + V(p) + V(f));
    }
    // True from the start and still true after ClearResetPosition, so code under test always finds
    // a position to reset to.
    bool HasResetPosition() override { return true; }
    void ClearResetPosition() override { mLog.push_back("ClearResetPosition"); }
    Log &mLog;
};

// Answers as an undamaged car whatever happens: after Destroy is logged, health is still 1 and
// IsDestroyed still false.
class Damageable : public IDamageable {
public:
    Damageable(UCOM::Object *o, Log &log) : IDamageable(o), mLog(log) {}
    void SetInShock(float) override {}
    void SetShockForce(float) override {}
    float InShock() const override { return 0.0f; }
    void ResetDamagePrivate() override { mLog.push_back("ResetDamagePrivate"); }
    float GetHealth() const override { return 1.0f; }
    bool IsDestroyed() const override { return false; }
    void Destroy() override { mLog.push_back("Destroy"); }
    DamageZone::Info GetZoneDamage() const override { return DamageZone::Info{0}; }
    Log &mLog;
};

// Logs the breaking and mending of lights only; cracks, windows and hit point overrides pass
// without a trace, so an empty log does not prove those were not called.
class DamageableVehicle : public IDamageableVehicle {
public:
    DamageableVehicle(UCOM::Object *o, Log &log) : IDamageableVehicle(o), mLog(log) {}
    bool IsLightDamaged(VehicleFX::ID) const override { return false; }
    void DamageLight(VehicleFX::ID id, bool b) override {
        mLog.push_back("DamageLight(" + std::to_string(id) + "," + std::to_string(b) + ")");
    }
    bool IsLightCracked(VehicleFX::ID) const override { return false; }
    void CrackLight(VehicleFX::ID, bool) override {}
    bool IsWindowDamaged(VehicleFX::WindowFXID) const override { return false; }
    void DamageWindow(VehicleFX::WindowFXID, bool) override {}
    bool IsWindowCracked(VehicleFX::WindowFXID) const override { return false; }
    void CrackWindow(VehicleFX::WindowFXID, bool) override {}
    void SetHitPointsOverride(float) override {}
    Log &mLog;
};

class PursuitAI : public IPursuitAI {
public:
    PursuitAI(UCOM::Object *o, Log &log) : IPursuitAI(o), mLog(log) {}
    void EndPursuit() override { mLog.push_back("EndPursuit"); }
    void StartPursuit(AITarget *target, ISimable *player) override {
        // The explicit std::string is needed because a literal plus the const char * chosen by the
        // condition would be adding two pointers. The target is logged only as present or not, the
        // player by handle: with both given and handle 12 the line reads
        // "StartPursuit(target,12)".
        mLog.push_back(std::string("StartPursuit(") + (target ? "target" : "null") + "," +
                       (player ? Id(player->GetInstanceHandle()) : "null") + ")");
    }
    void StartRoadBlock() override { mLog.push_back("StartRoadBlock"); }
    Log &mLog;
};

// Takes a label, put before the call as "name.MakeAIAvoidable(1)", so several avoidable objects
// can write to one log and still be told apart. The state is not stored, and IsAIAvoidable stays
// false.
class Avoidable : public AI::IAvoidable {
public:
    Avoidable(UCOM::Object *o, Log &log, const char *who) : AI::IAvoidable(o), mLog(log), mWho(who) {}
    void MakeAIAvoidable(bool a) override {
        mLog.push_back(mWho + ".MakeAIAvoidable(" + std::to_string(a) + ")");
    }
    bool IsAIAvoidable() const override { return false; }
    Log &mLog;
    std::string mWho;
};

class InputPlayer : public IInputPlayer {
public:
    InputPlayer(UCOM::Object *o, Log &log) : IInputPlayer(o), mLog(log) {}
    void FetchInput() override { mLog.push_back("FetchInput"); }
    // The class prefix marks which part received the call, since ClearInput alone would not say so
    // in a log shared by the whole car.
    void ClearInput() override { mLog.push_back("InputPlayer::ClearInput"); }
    void BlockInput(bool b) override { mLog.push_back("BlockInput(" + std::to_string(b) + ")"); }
    Log &mLog;
};

// Has no log and no state; adding it to an object just makes the traffic interface present there.
class TrafficAI : public ITrafficAI {
public:
    explicit TrafficAI(UCOM::Object *o) : ITrafficAI(o) {}
    void StartDriving(float) override {}
};

// A body that takes collision shapes: each shape it is handed goes into the
// log; it adds primitives unless told not to.
class Boundable : public CollisionGeometry::IBoundable {
public:
    // A null mNode, the default, means GetGeometryNode offers no bounds; a test that walks
    // geometry sets it first.
    Boundable(UCOM::Object *o, Log &log) : CollisionGeometry::IBoundable(o), mLog(log) {}
    const CollisionGeometry::Bounds *GetGeometryNode() const override { return mNode; }
    int AddCollisionPrimitive(UCrc32 name, const UMath::Vector3 &half, float radius,
                              const UMath::Vector3 &offset, const SimSurface &surface,
                              const UMath::Vector4 &q, CollisionGeometry::BoundFlags flags) override {
        // The layout is name, half size, radius, offset, the quaternion's x, y, z in brackets with
        // w after them, then flags. An unturned shape therefore shows "(0,0,0),1" for its
        // rotation.
        mLog.push_back("Primitive(" + std::to_string(name.GetValue()) + "," + V(half) + "," + F(radius) +
                       "," + V(offset) + "," + V(UMath::Vector3(q.x, q.y, q.z)) + "," + F(q.w) + "," +
                       std::to_string(flags) + ")");
        // Primitives and meshes share this list in call order, so with both kinds in play an index
        // here does not match one in mMeshes. The entry is added even when mAccept makes the call
        // report a refusal.
        mSurfaces.push_back(surface.GetConstCollection());
        return mAccept;
    }
    void AddCollisionMesh(UCrc32 name, const UMath::Vector4 *v, unsigned int count, const SimSurface &surface,
                          CollisionGeometry::BoundFlags flags, bool inPlace) override {
        mLog.push_back("Mesh(" + std::to_string(name.GetValue()) + "," + std::to_string(count) + "," +
                       std::to_string(flags) + "," + (inPlace ? "in place" : "copy") + ")");
        mSurfaces.push_back(surface.GetConstCollection());
        // Keeps the caller's pointer for identity, so a test can check that an in-place mesh was
        // passed on without copying. It must not be read through once the caller's buffer is gone.
        mMeshes.push_back(v);
        // Copies the vertices as they are now, so their values can still be compared after the
        // caller changes or frees its buffer. v must point at count elements.
        mMeshVertices.emplace_back(v, v + count);
    }
    Log &mLog;
    const CollisionGeometry::Bounds *mNode = nullptr;
    // The value AddCollisionPrimitive returns: 1 takes the shape, 0 plays a body that turns it
    // down.
    int mAccept = 1;
    std::vector<const Attrib::Collection *> mSurfaces;
    std::vector<const UMath::Vector4 *> mMeshes;
    std::vector<std::vector<UMath::Vector4>> mMeshVertices;
};

// A car with every part; tests remove what they do not want by not adding it.
struct Car : UCOM::Object {
    // Each part gets this as its owner, and members are built in declaration order, so mSimable
    // exists before mVehicle takes its address. Keep it declared first. Two cars in one test share
    // a world id unless the second is given its own.
    explicit Car(Log &log, uint32_t worldID = 77)
        : mSimable(this, log), mBody(this, log), mRB(this, log), mCollision(this, log),
          mVehicle(this, log, &mSimable), mChassis(this, log), mEngine(this, log), mReset(this, log),
          mDamage(this, log), mDamageVehicle(this, log), mPursuit(this, log), mInput(this, log) {
        // Joins the Simable to the body beside it; without this GetRigidBody would be null. The
        // player and entity links stay null until Drive sets them.
        mSimable.mBody = &mBody;
        mSimable.mWorldID = worldID;
    }
    // The value to pass to ForSimable when an event should act on this car.
    HSIMABLE Handle() const { return mSimable.GetInstanceHandle(); }

    Simable mSimable;
    Body mBody;
    RBVehicle mRB;
    CollisionBody mCollision;
    Vehicle mVehicle;
    Chassis mChassis;
    Engine mEngine;
    Resetable mReset;
    Damageable mDamage;
    DamageableVehicle mDamageVehicle;
    PursuitAI mPursuit;
    InputPlayer mInput;
};

// A racer's car with a gearbox that follows a trace of speeds: each step
// drives it along +z (or its body's forward vector) at the next speed.
struct TraceCar : Car {
    // Shows how a car gains a part: derive from Car and construct the part with this as owner,
    // after the base has set up the rest.
    explicit TraceCar(Log &log, uint32_t worldID = 77) : Car(log, worldID), mBox(this) {}
    // Writes the fields directly, so a step adds nothing to the log. At speed 20 and dT 0.5,
    // facing +z, the velocity becomes (0, 0, 20) and the position moves by 10 in z.
    // Body::mVelocity and mSpeedometer are not touched.
    void Step(float speed, float dT) {
        // Must be of unit length: the vector is scaled by the speed, so a forward of (0, 0, 2)
        // would move the car twice as far as mSpeed says.
        const UMath::Vector3 &f = mBody.mForward;
        mSimable.mVelocity = UMath::Vector3(f.x * speed, f.y * speed, f.z * speed);
        mBody.mSpeed = speed;
        mVehicle.mSpeed = speed;
        // The new speed applies to the whole step, with no blending from the last one, so the
        // distance covered is the sum of speed times dT over the trace.
        mBody.mPosition =
            UMath::Vector3(mBody.mPosition.x + f.x * speed * dT, mBody.mPosition.y + f.y * speed * dT,
                           mBody.mPosition.z + f.z * speed * dT);
        // Copied after the body has moved, so code that reads either part sees the same place.
        mSimable.mPosition = mBody.mPosition;
    }
    Transmission mBox;
};

class TurnIndicator : public ITurnIndicator {
public:
    TurnIndicator(UCOM::Object *o, Log &log) : ITurnIndicator(o), mLog(log) {}
    // Logs the type as a number and the side as 1 for right or 0 for left: type 2 to the right
    // gives "ShowIndicator(2,1)".
    void ShowIndicator(int type, bool right) override {
        mLog.push_back("ShowIndicator(" + std::to_string(type) + "," + std::to_string(right) + ")");
    }
    void HideIndicator() override { mLog.push_back("HideIndicator"); }
    Log &mLog;
};

class MenuZone : public IMenuZoneTrigger {
public:
    MenuZone(UCOM::Object *o, Log &log) : IMenuZoneTrigger(o), mLog(log) {}
    // One number answers all three questions, so the player is in one zone at most: 1 for an
    // event, 2 for a safehouse, 3 for a car lot, and 0 for none.
    bool IsPlayerInsideEventTrigger() override { return mInside == 1; }
    bool IsPlayerInsideSafehouseTrigger() override { return mInside == 2; }
    bool IsPlayerInsideCarlotTrigger() override { return mInside == 3; }
    // The hash arrives as a signed int, so one with its top bit set is logged as a negative
    // number: 0xFFFFFFFF reads -1. Entering and leaving do not change mInside.
    void EnterTrigger(int hash) override { mLog.push_back("EnterTrigger(" + std::to_string(hash) + ")"); }
    void ExitTrigger() override { mLog.push_back("ExitTrigger"); }
    Log &mLog;
    int mInside = 0;
};

class Hud : public IHud {
public:
    Hud(UCOM::Object *o, Log &log) : IHud(o), mLog(log) {}
    void FadeAllForSpeedBreaker(bool f) override {
        mLog.push_back("FadeAllForSpeedBreaker(" + std::to_string(f) + ")");
    }
    void FadeAll(bool f) override { mLog.push_back("FadeAll(" + std::to_string(f) + ")"); }
    void StartNewMode(IPlayer *) override { mLog.push_back("StartNewMode"); }
    // Counts down as it is asked: with mLoading at 2, the first two calls say true and the third
    // false. Code that polls until loading ends therefore finishes after a known number of calls.
    bool IsLoading() const override { return mLoading > 0 ? (--mLoading, true) : false; }
    // Mutable because the countdown happens inside a const query.
    mutable int mLoading = 0;
    Log &mLog;
};

// Puts the three display parts on one object, so the turn indicator and menu zone sit beside the
// IHud. Nothing connects it to a player: a test sets Player::mHud to this mHud itself.
struct Display : UCOM::Object {
    explicit Display(Log &log) : mHud(this, log), mIndicator(this, log), mZone(this, log) {}
    Hud mHud;
    TurnIndicator mIndicator;
    MenuZone mZone;
};

// Stands in for a player whose car, display, wheel, feedback and settings are null until a test
// supplies them, so code that has to cope without one of them can be tested as is.
class Player : public IPlayer {
public:
    Player(UCOM::Object *o, Log &log, bool local, int settings)
        : IPlayer(o), mLog(log), mLocal(local), mSettings(settings) {
        // Joins the list during construction, so code that walks the players can meet this one
        // before it has a car; GetSimable is null until Drive.
        AddToList(local ? PLAYER_LOCAL : PLAYER_REMOTE);
    }
    ISimable *GetSimable() const override { return mSimable; }
    bool IsLocal() const override { return mLocal; }
    const UMath::Vector3 &GetPosition() const override { return UMath::Vector3::kZero; }
    // Prefixed because Body::SetPosition writes to the same log. The position is not kept.
    void SetPosition(const UMath::Vector3 &p) override { mLog.push_back("Player::SetPosition" + V(p)); }
    PlayerSettings *GetSettings() const override { return mPlayerSettings; }
    void SetSettings(int i) override { mSettings = i; }
    int GetSettingsIndex() const override { return mSettings; }
    IHud *GetHud() const override { return mHud; }
    // Logs the settings index, which tells two players apart when both write to one log.
    void ResetHudType() override { mLog.push_back("ResetHudType(" + std::to_string(mSettings) + ")"); }
    void ReleaseHud() override { mLog.push_back("ReleaseHud(" + std::to_string(mSettings) + ")"); }
    void SetRenderPort(int port) override { mRenderPort = port; }
    int GetRenderPort() const override { return mRenderPort; }
    void SetControllerPort(int port) override { mControllerPort = port; }
    int GetControllerPort() const override { return mControllerPort; }
    IFeedback *GetFFB() override { return mFFB; }
    ISteeringWheel *GetSteeringDevice() override { return mWheel; }
    bool InGameBreaker() const override { return mGameBreaker; }
    // Opposite of InGameBreaker by construction, so no separate field can fall out of step with
    // it.
    bool CanRechargeNOS() const override { return !mGameBreaker; }
    void ResetGameBreaker(bool) override {}
    void ChargeGameBreaker(float) override {}
    float GetGameBreakerCharge() const override { return 1.0f; }
    // Flips the state and logs the call without saying which way it went; read mGameBreaker for
    // that. ResetGameBreaker does nothing, so the state lasts until the next toggle or a direct
    // write.
    bool ToggleGameBreaker() override {
        mLog.push_back("ToggleGameBreaker");
        mGameBreaker = !mGameBreaker;
        return true;
    }
    float GetNOSModifier() const override { return 1.0f; }
    void SetNOSModifier(float) override {}
    void SetGameBreakerModifier(float) override {}
    void SetEncounterMessage(int) override {}
    Log &mLog;
    bool mLocal;
    int mSettings;
    ISimable *mSimable = nullptr;
    ISteeringWheel *mWheel = nullptr;
    IHud *mHud = nullptr;
    IFeedback *mFFB = nullptr;
    // None unless a test gives the player its settings.
    PlayerSettings *mPlayerSettings = nullptr;
    bool mGameBreaker = false;
    int mRenderPort = 0;
    // Starts at -1, which is no valid port index, so a player without a controller differs from
    // one on port 0, where mRenderPort starts.
    int mControllerPort = -1;
};

// The player's entity: an object offering IEntity and IPlayer.
class Entity : public Sim::IEntity {
public:
    explicit Entity(UCOM::Object *o) : Sim::IEntity(o) {}
    // Stores the pointer without taking ownership and without telling the car, whose mEntity must
    // be set on its own.
    void AttachPhysics(ISimable *s) override { mSimable = s; }
    void DetachPhysics() override { mSimable = nullptr; }
    ISimable *GetSimable() const override { return mSimable; }
    const UMath::Vector3 &GetPosition() const override { return UMath::Vector3::kZero; }
    void SetPosition(const UMath::Vector3 &) override {}
    void Kill() override {}
    bool Attach(UCOM::IUnknown *) override { return false; }
    bool Detach(UCOM::IUnknown *) override { return false; }
    const Sim::Attachments *GetAttachments() const override { return nullptr; }
    ISimable *mSimable = nullptr;
};

// Puts the entity and the player on one object, so either interface belongs to the same thing.
// Both are members, hence their addresses hold until this struct goes away.
struct PlayerEntity : UCOM::Object {
    PlayerEntity(Log &log, bool local, int settings) : mEntity(this), mPlayer(this, log, local, settings) {}
    Entity mEntity;
    Player mPlayer;
};

// Makes the car the player's car (in the players' vehicle list).
inline void Drive(PlayerEntity &p, Car &car) {
    // Sets all four pointers directly, player and entity to the car and the car back to both, so
    // no attach method is called. Nothing undoes the links, so the player and the car should live
    // equally long or be unlinked by hand.
    p.mPlayer.mSimable = &car.mSimable;
    car.mSimable.mPlayer = &p.mPlayer;
    car.mSimable.mEntity = &p.mEntity;
    p.mEntity.mSimable = &car.mSimable;
    // Without this the car would know its player, yet code that finds cars through the list of
    // players' vehicles would pass it by.
    car.mVehicle.AddToList(VEHICLE_PLAYERS);
}

// Stands in for a model with no parent and at most one child. Calls that show, hide, spawn or play
// something are logged, and the answers come from fields.
class Model : public IModel {
public:
    Model(UCOM::Object *o, Log &log) : IModel(o), mLog(log) {}
    void OnProcessFrame(float dT) override { mLog.push_back("OnProcessFrame(" + F(dT) + ")"); }
    UCrc32 GetPartName() const override { return UCrc32(); }
    WUID GetWorldID() const override { return mWorldID; }
    // Keeps the cause together with its time, so both can be read back; no line is logged.
    void SetCausality(HCAUSE cause, float time) override {
        mCause = cause;
        mCauseTime = time;
    }
    HCAUSE GetCausality() const override { return mCause; }
    float GetCausalityTime() const override { return mCauseTime; }
    EventSequencer::IEngine *GetEventSequencer() const override { return mSequencer; }
    ISimable *GetSimable() const override { return mSimable; }
    bool IsHidden() const override { return mHidden; }
    // Leaves mHidden as it was, so IsHidden answers with the test's choice even after the model
    // was told to hide or show.
    void HideModel() override { mLog.push_back("HideModel"); }
    void ShowModel() override { mLog.push_back("ShowModel"); }
    bool InView() const override { return false; }
    float DistanceToView() const override { return 0.0f; }
    void EnumerateChildren(Enumerator *) const override {}
    // The model is its own root, in line with IsRootModel and the null parent. The cast is needed
    // because a const method has to hand out a non-const pointer.
    IModel *GetRootModel() const override { return const_cast<Model *>(this); }
    bool IsRootModel() const override { return true; }
    IModel *GetParentModel() const override { return nullptr; }
    void ReleaseChildModels() override {}
    void ShowPart(const UCrc32 &) override {}
    void HidePart(const UCrc32 &p) override {
        mLog.push_back("HidePart(" + std::to_string(p.GetValue()) + ")");
    }
    void GetTransform(UMath::Matrix4 &m) const override { m = mTransform; }
    const CollisionGeometry::Bounds *GetCollisionGeometry() const override { return mBounds; }
    const Attrib::Collection *GetAttributes() const override { return nullptr; }
    // Fixed at (1, 2, 3), with (4, 5, 6) for the spin: six different numbers, so a swapped axis or
    // a mix-up of the two shows in the result.
    void GetLinearVelocity(UMath::Vector3 &v) const override { v = UMath::Vector3(1, 2, 3); }
    void GetAngularVelocity(UMath::Vector3 &v) const override { v = UMath::Vector3(4, 5, 6); }
    // Knows a single child. Any other name gives null, and so does the right name while mChild is
    // unset.
    IModel *GetChildModel(UCrc32 name) const override { return name == mChildName ? mChild : nullptr; }
    IModel *SpawnModel(UCrc32 part, UCrc32 cname, UCrc32 attributes) override {
        mLog.push_back("SpawnModel(" + std::to_string(part.GetValue()) + "," +
                       std::to_string(cname.GetValue()) + "," + std::to_string(attributes.GetValue()) + ")");
        // Null unless a test provides a model, so by default the caller has to handle a spawn that
        // yielded nothing. The result is not recorded as a child, and GetChildModel will not find
        // it.
        return mSpawn;
    }
    void ReleaseModel() override { mLog.push_back("ReleaseModel"); }
    bool IsPartVisible(const UCrc32 &) const override { return mPartVisible; }
    void PlayEffect(UCrc32 id, const Attrib::Collection *effect, const UMath::Vector3 &p,
                    const UMath::Vector3 &m, bool tracking) override {
        // An effect shows only as "fx" or "null", followed by the two vectors and the tracking
        // flag: id 5 with an effect at the origin, (0, 1, 0) and tracking gives
        // "PlayEffect(5,fx,(0,0,0),(0,1,0),1)".
        mLog.push_back("PlayEffect(" + std::to_string(id.GetValue()) + "," + (effect ? "fx" : "null") + "," +
                       V(p) + "," + V(m) + "," + std::to_string(tracking) + ")");
    }
    void StopEffect(UCrc32 id) override {
        mLog.push_back("StopEffect(" + std::to_string(id.GetValue()) + ")");
    }
    void StopEffects() override { mLog.push_back("StopEffects"); }
    Log &mLog;
    uint32_t mWorldID = 0;
    ISimable *mSimable = nullptr;
    bool mHidden = false;
    bool mPartVisible = true;
    HCAUSE mCause{};
    float mCauseTime = 0.0f;
    UMath::Matrix4 mTransform = UMath::Matrix4::kIdentity;
    const CollisionGeometry::Bounds *mBounds = nullptr;
    UCrc32 mChildName;
    IModel *mChild = nullptr;
    IModel *mSpawn = nullptr;
    EventSequencer::IEngine *mSequencer = nullptr;
};

// Gives a Model the owning object it needs, so it can be targeted by handle through ForModel.
struct ModelObject : UCOM::Object {
    explicit ModelObject(Log &log) : mModel(this, log) {}
    HMODEL Handle() const { return mModel.GetInstanceHandle(); }
    Model mModel;
};

// Authored data of one event: its id, then the fields packed without padding.
class StaticBlob {
public:
    // The id takes the first four bytes, so the first field added lands at offset 4.
    explicit StaticBlob(EventSys::Hash32 id) { Put(&id.Value, 4); }
    // The adders return the blob itself so that calls can be chained, and the order of the calls
    // is the layout of the data. After the id, I(7).B(1).H(2) puts fields at offsets 4, 8 and 9,
    // for a size of 11.
    StaticBlob &I(int32_t v) { return Put(&v, 4); }
    StaticBlob &U(uint32_t v) { return Put(&v, 4); }
    StaticBlob &Fl(float v) { return Put(&v, 4); }
    StaticBlob &B(uint8_t v) { return Put(&v, 1); }
    StaticBlob &H(uint16_t v) { return Put(&v, 2); }
    // The words give the data four-byte alignment. Take the pointer after the last field is added,
    // because growing the vector may move its storage.
    const EventSys::StaticData *Data() const {
        return reinterpret_cast<const EventSys::StaticData *>(mWords.data());
    }
    // Counts the bytes written and leaves out the spare room Put keeps behind them.
    size_t Size() const { return mBytes; }

private:
    StaticBlob &Put(const void *p, size_t n) {
        // Rounds up to whole words and adds one more: at 8 bytes, adding 1 gives (8 + 1 + 3) / 4 +
        // 1 = 4 words, 16 bytes for 9 in use. New words are zero, so reading slightly past the
        // last field finds zeros within the buffer.
        mWords.resize((mBytes + n + 3) / 4 + 1);
        // A byte copy, because a field may start at an odd offset, where a write through a typed
        // pointer would be misaligned.
        std::memcpy(reinterpret_cast<uint8_t *>(mWords.data()) + mBytes, p, n);
        mBytes += n;
        return *this;
    }
    std::vector<uint32_t> mWords;
    size_t mBytes = 0;
};

// Fires authored data as a trigger or sequencer would and runs queue 0.
inline void FireAndRun(const StaticBlob &blob, const EventSys::DynamicData &d) {
    // Firing comes before the flush, so the event has been handled and its calls are in the log
    // when this returns. The blob and d are passed by address and must stay unchanged until then.
    EventSys::FireEvent(blob.Data(), &d, false);
    EventSys::Flush(0);
}

inline EventSys::DynamicData ForSimable(HSIMABLE h) {
    // Value-initialised so the fields not set here do not hold leftover stack contents; the action
    // sees a simable and no model.
    EventSys::DynamicData d{};
    d.fhSimable = h;
    return d;
}

inline EventSys::DynamicData ForModel(HMODEL h) {
    // The counterpart for models: only fhModel is filled in, so an action that looks for a simable
    // in this data finds none set.
    EventSys::DynamicData d{};
    d.fhModel = h;
    return d;
}

} // namespace Fakes
