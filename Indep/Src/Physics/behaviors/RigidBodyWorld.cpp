// A full body against the static world at the end of its tick: world
// objects, walls and faces through the collider's lists, and the ground
// under up to 16 of its points. Each reacted contact is one collision event.

#include <algorithm>
#include <cmath>

#include "Interfaces/Simables/ISimable.hpp"
#include "Nokra/bPrintf.hpp"
#include "Physics/behaviors/RigidBody.hpp"
#include "Physics/dynamics/DynamicsCollision.hpp"
#include "Physics/dynamics/DynamicsMath.hpp"
#include "Physics/dynamics/Moment.hpp"
#include "Sim/common/SimSurface.hpp"
#include "World/common/WCollider.hpp"
#include "World/common/WWorldPos.hpp"
#include "generated/Events/ECollision.hpp"

using Dynamics::RotateByRows;
using Dynamics::RotateIntoRows;
using Dynamics::Xyz;
using Dynamics::Collision::Friction;
using Dynamics::Collision::Geometry;
using Dynamics::Collision::Moment;
using Dynamics::Collision::Plane;

namespace {

// Resolves an awake body against the static world: objects first, then barriers, then the ground.
// Each path finds a contact, builds a Moment from the body and a Plane from the contact, lets the
// Modify hooks adjust them, and calls React. Only when React succeeds are the new velocities
// copied back to State, after the collision record has been filled from the old ones. Position is
// corrected separately, by moving the body out along the contact normal, so later tests must
// rebuild their geometry from the current State.
constexpr float kObjectMass = 1000000.0f;

bool CollidesWithWorld(const RigidBody::Primitive &p) {
    return p.HasFlags(RigidBody::Primitive::VSWORLD) && !p.HasFlags(RigidBody::Primitive::DISABLED);
}

// Sliding the smaller of the two entries, static the first; times the surface's.
Friction SurfaceFriction(float us, float uk, float surfaceScale) {
    // Sliding friction can never exceed static: entries of 0.6 static and 0.9 sliding on a surface
    // scale of 0.5 both end as 0.3.
    Friction f(uk < us ? uk : us, us);
    f *= surfaceScale;
    return f;
}

// The eight corners of a box, bottom four first.
constexpr float kCorners[8][3] = {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1},
                                  {-1, 1, 1},  {1, 1, 1},  {1, 1, -1},  {-1, 1, -1}};

// Treats p as a row vector. A w of 1 adds the translation in v3, while a w of 0 only turns and
// scales.
UMath::Vector4 Transform(const UMath::Vector4 &p, const UMath::Matrix4 &m) {
    return UMath::Vector4(p.x * m.v0.x + p.y * m.v1.x + p.z * m.v2.x + p.w * m.v3.x,
                          p.x * m.v0.y + p.y * m.v1.y + p.z * m.v2.y + p.w * m.v3.y,
                          p.x * m.v0.z + p.y * m.v1.z + p.z * m.v2.z + p.w * m.v3.z,
                          p.x * m.v0.w + p.y * m.v1.w + p.z * m.v2.w + p.w * m.v3.w);
}

UMath::Vector4 Scaled(const UMath::Vector4 &r, float s) {
    return UMath::Vector4(r.x * s, r.y * s, r.z * s, r.w * s);
}

} // namespace

// Gives each side of the body its own bounce by weighting the normal per body axis. With e = (0.2,
// 0.5, 0.4), a hit along body y gives 0.5 and one halfway between x and y about 0.38. The sign of
// the normal has no effect, and e.w is not read.
float RigidBody::ScaledElasticity(const UMath::Vector3 &normal, const UMath::Vector4 &e) const {
    const UVector3 local = RotateIntoRows(normal, mState->bodyMatrix);
    return UVector3(local.x * e.x, local.y * e.y, local.z * e.z).Magnitude();
}

Sim::Collision::Info::Primitive RigidBody::DescribePrimitive(const Geometry &g, HCOLPRIM handle) {
    Sim::Collision::Info::Primitive out{};
    out.pos = Xyz(g.mPosition);
    out.handle = handle;
    // The three box normals become the rows of a rotation, which is then stored as a quaternion.
    UMath::Matrix4 axes = UMath::Matrix4::kIdentity;
    axes.v0 = g.mNormal[0];
    axes.v1 = g.mNormal[1];
    axes.v2 = g.mNormal[2];
    UMath::Matrix4ToQuaternion(axes, out.orient);
    out.dim = g.mDimension;
    out.shape = g.GetShape();
    return out;
}

// The record of a contact with the world reacted through mo.
void RigidBody::FillWorldRecord(Sim::Collision::Info &info, const Moment &mo,
                                Sim::Collision::CollisionType type, const UMath::Vector3 &cp,
                                const UMath::Vector3 &cn, const Attrib::Collection *objAsurface,
                                const Attrib::Collection *objBsurface) const {
    const State &s = *mState;
    const float F = mo.GetForce().Magnitude();
    info.position = cp;
    info.normal = cn;
    info.type = type;
    info.sliding = mo.GetFrictionState() == Friction::Dynamic;
    info.closingVel = mo.GetClosingVelocity();
    info.slidingVel = mo.GetSlidingVelocity();
    info.force = F;
    info.objA = GetIOwner() ? GetIOwner()->GetInstanceHandle() : HSIMABLE{};
    info.objAsurface = objAsurface;
    info.objBsurface = objBsurface;
    // Callers fill the record before they store the new velocities, so this is the velocity before
    // the reaction.
    info.objAVel = s.linearVel;
    // The force per unit of mass: 3000 on a mass of 1500 gives 2. A mass of zero gives 0 instead
    // of a division by zero.
    info.impulseA = mo.GetMass() > 0.0f ? F / mo.GetMass() : 0.0f;
    info.armA = RotateIntoRows(UVector3(cp) - s.position, s.bodyMatrix);
}

void RigidBody::PublishCollision(const Sim::Collision::Info &info) const {
    ECollision::Create(info);
}

// The collider must exist by now, since the object and barrier steps use it unchecked; OnEndFrame
// tests it first.
void RigidBody::DoWorldCollisions(float dT) {
    if (CanCollideWithWorld()) {
        DoObbCollision(dT);
        DoBarrierCollision(dT);
    }
    if (CanCollideWithGround() && mWCollider && !mWCollider->GetInstanceList().empty())
        DoInstanceCollision(dT);
}

void RigidBody::DoInstanceCollision(float dT) {
    if (mSpecs.INSTANCE_COLLISIONS_3D())
        DoInstanceCollision3d(dT);
    else
        DoInstanceCollision2d(dT);
}

void RigidBody::DoInstanceCollision3d(float) {
    const WCollisionMgr mgr(mCollisionMask);
    Geometry g;
    for (Primitive *p = mPrimitives.GetHead(); p != mPrimitives.EndOfList(); p = p->GetNext()) {
        if (!CollidesWithWorld(*p))
            continue;
        // Rebuilt for each primitive, because a contact of an earlier one may have moved the body
        // through OnWCollide.
        p->SetCollision(*mState, g);
        // The primitive goes along as user state, and OnWCollide casts it back to find the
        // material and handle.
        mgr.Collide(&g, &mWCollider->GetInstanceList(), this, p);
    }
}

void RigidBody::DoBarrierCollision(float dT) {
    const WCollisionBarrierList &barriers = mWCollider->GetBarrierList();
    if (barriers.empty())
        return;
    const WCollisionMgr mgr(mCollisionMask);
    const State &s = *mState;
    // With several primitives, one sphere around the body, swept by this tick's motion, is tried
    // first, and a miss skips them all. The null handler makes it a pure test without reaction. A
    // single primitive goes straight to the real test, as a probe would save nothing.
    if (mPrimitives.Size() > 1) {
        const float r = mPrimitives.GetRadius();
        const Geometry sphere(UMath::Matrix4::kIdentity, s.position, UMath::Vector3(r, r, r),
                              Sim::Collision::SHAPE_SPHERE, UVector3(s.linearVel) * dT);
        Geometry probe = sphere;
        if (!mgr.Collide(&probe, &barriers, nullptr, nullptr, false))
            return;
    }
    Geometry g;
    for (Primitive *p = mPrimitives.GetHead(); p != mPrimitives.EndOfList(); p = p->GetNext()) {
        if (!CollidesWithWorld(*p))
            continue;
        p->SetCollision(*mState, g);
        mgr.Collide(&g, &barriers, this, p, p->HasFlags(Primitive::ONESIDED));
    }
}

// Handles one contact found by the collision manager. It marks the hit, moves the body out,
// reacts, and publishes an event only if the reaction had force. A null userstate is allowed and
// leaves out the material and handle.
bool RigidBody::OnWCollide(const WCollisionMgr::WorldCollisionInfo &cInfo, const UMath::Vector3 &cPoint,
                           void *userstate) {
    const Primitive *prim = static_cast<const Primitive *>(userstate);
    State &s = *mState;
    s.SetStatus(State::STATUS_HITWORLD);
    const SimSurface worldSurface(bPtr32<const Attrib::Collection>{cInfo.fBle.fSurfaceRef}.get());
    const UVector3 n = Xyz(cInfo.fNormal);
    // The w of the normal holds the depth: a normal of (1, 0, 0) with w 0.05 moves the body 0.05
    // along x. Zero or less moves nothing.
    if (cInfo.fNormal.w > 0.0f)
        s.position = UVector3(s.position) + n * cInfo.fNormal.w;
    Sim::Collision::Info info{};
    const float impulse =
        ResolveWorldCollision(n, cPoint, &info, prim ? prim->mMaterial : nullptr, worldSurface, UVector3());
    if (impulse > 0.0f) {
        // The shapes are described only when both geometries came with the contact; otherwise
        // primA and primB stay zeroed.
        if (cInfo.pWorldGeom && cInfo.pUserGeom) {
            info.primA = DescribePrimitive(*cInfo.pUserGeom, prim ? prim->mHandle : HCOLPRIM{});
            info.primB = DescribePrimitive(*cInfo.pWorldGeom, HCOLPRIM{});
        }
        PublishCollision(info);
    }
    return true;
}

// Reacts the body against a surface that may itself be moving and returns the size of the force. A
// return of 0 from a failed React leaves the velocities and collisionInfo untouched. collisionInfo
// may be null.
float RigidBody::ResolveWorldCollision(const UMath::Vector3 &cn, const UMath::Vector3 &cp,
                                       Sim::Collision::Info *collisionInfo,
                                       const Attrib::Collection *objSurface, const SimSurface &worldSurface,
                                       const UVector3 &worldVel) {
    State &s = *mState;
    Moment mo(static_cast<const Dynamics::IEntity *>(this));
    Plane plane;
    plane.point = cp;
    plane.normal = cn;
    plane.friction =
        SurfaceFriction(mSpecs.WALL_FRICTION(0), mSpecs.WALL_FRICTION(1), worldSurface.WORLD_FRICTION());
    mo.SetElasticity(ScaledElasticity(cn, mSpecs.WALL_ELASTICITY()));
    ModifyCollision(worldSurface, plane, mo);
    // The reaction runs in the frame of the surface, and worldVel is added back afterwards. A body
    // at (5, 0, 0) on a surface moving at (5, 0, 0) therefore counts as at rest. ModifyCollision
    // runs before this and still sees the world velocity.
    mo.SetLinearVelocity(mo.GetLinearVelocity() - worldVel);
    if (!mo.React(plane, 16))
        return 0.0f;
    const float F = mo.GetForce().Magnitude();
    if (collisionInfo)
        FillWorldRecord(*collisionInfo, mo, Sim::Collision::WORLD, cp, cn, objSurface,
                        worldSurface.GetConstCollection());
    s.angularVel = mo.GetAngularVelocity();
    s.linearVel = mo.GetLinearVelocity() + worldVel;
    return F;
}

void RigidBody::DoObbCollision(float dT) {
    const WCollisionObjectList &objects = mWCollider->GetObbList();
    if (objects.empty())
        return;
    State &s = *mState;
    Geometry thisGeom, otherGeom;
    for (const WCollisionObject *o : objects) {
        UMath::Vector3 objectVel;
        WCollisionMgr::BuildGeomFromWorldObb(*o, dT, otherGeom, objectVel);
        for (Primitive *p = mPrimitives.GetHead(); p != mPrimitives.EndOfList(); p = p->GetNext()) {
            if (!CollidesWithWorld(*p))
                continue;
            // Needed for each pair: FindIntersection writes its result over thisGeom, and the last
            // contact may have moved the body.
            p->SetCollision(s, thisGeom);
            if (!Geometry::FindIntersection(&thisGeom, &otherGeom, &thisGeom))
                continue;
            // The overlap is negative while the shapes penetrate, so -0.03 moves the body 0.03
            // along the normal.
            const float depth = -thisGeom.mOverlap;
            Sim::Collision::Info info{};
            info.objA = GetIOwner() ? GetIOwner()->GetInstanceHandle() : HSIMABLE{};
            // Set for any intersection, even one that does not react; STATUS_HITWORLD below needs
            // a reaction.
            s.SetStatus(State::STATUS_HITOBJECT);
            const UVector3 cn = Xyz(thisGeom.mCollision_normal);
            s.position = UVector3(s.position) + cn * depth;
            if (ResolveWorldOBBCollision(cn, Xyz(thisGeom.mCollision_point), &info, &otherGeom, objectVel,
                                         SimSurface(p->mMaterial), SimSurface(o->Surface()))) {
                s.SetStatus(State::STATUS_HITWORLD);
                PublishCollision(info);
            }
        }
    }
}

// Reacts the body against a world object modelled as a solid box with a Moment of its own. Only
// the body's result is kept. The object's surface sets the friction, while rbsurface goes only
// into the record.
bool RigidBody::ResolveWorldOBBCollision(const UMath::Vector3 &cn, const UMath::Vector3 &cp,
                                         Sim::Collision::Info *collisionInfo, const Geometry *otherGeom,
                                         const UMath::Vector3 &linearVel, const SimSurface &rbsurface,
                                         const SimSurface &obbsurface) {
    State &s = *mState;
    Moment moA(static_cast<const Dynamics::IEntity *>(this));
    UMath::Matrix4 axes = UMath::Matrix4::kIdentity;
    axes.v0 = otherGeom->mNormal[0];
    axes.v1 = otherGeom->mNormal[1];
    axes.v2 = otherGeom->mNormal[2];
    const float m = kObjectMass;
    // mDimension holds half sizes, and the solid box formula wants full ones. Halves of 1, 2 and 3
    // give sides of 2, 4 and 6, so the inertia about x is m / 12 * (16 + 36), about 4.33 m.
    const float dx = 2.0f * otherGeom->mDimension.x, dy = 2.0f * otherGeom->mDimension.y,
                dz = 2.0f * otherGeom->mDimension.z;
    const UMath::Vector3 inertia(m / 12.0f * (dy * dy + dz * dz), m / 12.0f * (dx * dx + dz * dz),
                                 m / 12.0f * (dx * dx + dy * dy));
    Moment moB(axes, m, inertia, UMath::Vector3::kZero, linearVel, UMath::Vector3::kZero,
               Xyz(otherGeom->mPosition));
    Plane plane;
    plane.point = cp;
    plane.normal = cn;
    plane.friction =
        SurfaceFriction(mSpecs.OBJ_FRICTION(0), mSpecs.OBJ_FRICTION(1), obbsurface.WORLD_FRICTION());
    moA.SetElasticity(ScaledElasticity(cn, mSpecs.WALL_ELASTICITY()));
    ModifyCollision(obbsurface, plane, moA);
    // The object never moves and never breaks free.
    moA.MakeImmobile(false, 0.0f);
    moB.MakeImmobile(true, 0.0f);
    if (!moA.React(moB, plane, 16))
        return false;
    if (collisionInfo) {
        FillWorldRecord(*collisionInfo, moA, Sim::Collision::WORLD, cp, cn, rbsurface.GetConstCollection(),
                        obbsurface.GetConstCollection());
        collisionInfo->objBVel = linearVel;
    }
    s.angularVel = moA.GetAngularVelocity();
    s.linearVel = moA.GetLinearVelocity();
    s.mode = State::MODE_AWAKE;
    return true;
}

// Tests box corners and mesh vertices against the ground, reacts, then lifts the body out by the
// deepest contact. Despite receiving a list of contacts, the reaction uses just one of them, so
// the sorting below decides which.
void RigidBody::DoInstanceCollision2d(float dT) {
    State &s = *mState;
    s.leversInContact = 0;
    UMath::Vector4 deepest(0.0f, 0.0f, 0.0f, 0.0f);
    const UVector3 v(s.linearVel), w(s.angularVel);
    const float hs = std::sqrt(v.x * v.x + v.z * v.z);
    const UVector3 cogW = WorldCOG();
    const UMath::Matrix4 &bm = s.bodyMatrix;
    // The body's vertical half extent as it is now turned; a level body gives exactly
    // mDimension.y.
    const float hy =
        UVector3(bm.v0.y * mDimension.x, bm.v1.y * mDimension.y, bm.v2.y * mDimension.z).Magnitude();
    const float top = s.position.y + hy;
    WWorldPos wpos = GetIOwner() ? GetIOwner()->GetWPos() : WWorldPos();
    UMath::Vector4 n = mGroundNormal;
    CollisionPacket packets[kMaxGroundPoints];
    int count = 0;

    auto treat = [&](const UMath::Vector3 &lever, const UMath::Vector3 &arm, const Attrib::Collection *mat) {
        const UVector3 P = UVector3(s.position) + lever;
        const UVector3 r = UVector3(lever) - cogW;
        // The vertical velocity of the point itself: the body's own plus what the spin adds at arm
        // r from the centre of gravity.
        const float up = v.y + w.z * r.x - w.x * r.z;
        const float down = std::max(0.0f, -up * dT);
        // Height allowance for the ground lookup: the fall and horizontal travel of this tick plus
        // the half extent, capped by the point's distance below the top, and never under 0.25.
        // With dT 0.02, a fall of 5, a horizontal speed of 20 and hy 0.5, the sum is 0.1 + 0.4 +
        // 0.5 = 1.0; a point 0.8 below the top gets 0.8.
        const float tol = std::max(0.25f, std::min(down + hs * dT + hy, top - P.y));
        wpos.fYOffset = tol;
        wpos.Update(P, n, true, mWCollider, true);
        // Written as a negated comparison so that a NaN depth is rejected along with points above
        // or just touching the ground.
        if (!wpos.fFaceValid || !(n.w > 1e-6f))
            return;
        if (n.w > deepest.w)
            deepest = n;
        // There is no bounds check here: the loops that call treat must stop once count reaches
        // kMaxGroundPoints. Points without contact take no place.
        CollisionPacket &k = packets[count++];
        k.lever = lever;
        k.normal = Xyz(n);
        k.penetration = n.w;
        k.arm = arm;
        k.bodysurface = mat;
        k.surface = wpos.fSurface;
    };

    for (const Primitive *p = mPrimitives.GetHead(); p != mPrimitives.EndOfList() && count < kMaxGroundPoints;
         p = p->GetNext()) {
        if (!p->HasFlags(Primitive::VSGROUND) || p->HasFlags(Primitive::DISABLED) ||
            p->mShape != Sim::Collision::SHAPE_BOX)
            continue;
        UMath::Matrix4 M;
        UMath::QuaternionToMatrix4(p->mOrientation, M);
        // M takes a unit corner to body space by scaling, turning and then offsetting it. With
        // half sizes (1, 0.5, 2), no turn and an offset of (0, 0.3, 0), corner (1, -1, 1) becomes
        // (1, -0.2, 2). W also applies the body's rotation; treat adds the position.
        M.v0 = Scaled(M.v0, p->mDimension.x);
        M.v1 = Scaled(M.v1, p->mDimension.y);
        M.v2 = Scaled(M.v2, p->mDimension.z);
        M.v3 = UMath::Vector4(p->mOffset.x, p->mOffset.y, p->mOffset.z, 1.0f);
        UMath::Matrix4 W;
        UMath::Mult(M, bm, W);
        for (int k = 0; k < 8 && count < kMaxGroundPoints; ++k) {
            const UMath::Vector4 c(kCorners[k][0], kCorners[k][1], kCorners[k][2], 1.0f);
            treat(Xyz(Transform(c, W)), Xyz(Transform(c, M)), p->mMaterial);
        }
    }
    for (const Mesh *m = mMeshes.GetHead(); m != mMeshes.EndOfList() && count < kMaxGroundPoints;
         m = m->GetNext()) {
        if (m->mFlags & Mesh::DISABLED)
            continue;
        // The transform buffer holds 16: a larger mesh gives its first 16.
        UMath::Vector4 levers[kMaxGroundPoints];
        const int nv = std::min<int>(m->mNumVertices, kMaxGroundPoints);
        for (int i = 0; i < nv; ++i)
            levers[i] = Transform(m->mVerts[i], bm);
        for (int i = 0; i < nv && count < kMaxGroundPoints; ++i)
            treat(Xyz(levers[i]), Xyz(m->mVerts[i]), m->mMaterial);
    }
    if (count == 0)
        return;
    s.leversInContact = static_cast<int8_t>(count);
    // Deepest first, because ResolveGroundCollision stops at the first contact that reacts.
    if (count >= 2)
        std::sort(packets, packets + count, [](const CollisionPacket &a, const CollisionPacket &b) {
            return a.penetration > b.penetration;
        });
    ResolveGroundCollision(packets, count);
    // Moved only after the reaction, which rebuilds each contact point from its lever and the
    // current position; lifting first would shift them. Depths of 0.02, 0.05 and 0.01 move the
    // body once, by 0.05.
    if (deepest.w > 0.0f)
        s.position = UVector3(s.position) + Xyz(deepest) * deepest.w;
}

// Tries the contacts in the given order until one reacts, and publishes an event for that one
// alone. If none reacts, the velocities stay as they were, though STATUS_HITGROUND is set.
void RigidBody::ResolveGroundCollision(const CollisionPacket *bcp, int numContacts) {
    State &s = *mState;
    s.SetStatus(State::STATUS_HITGROUND);
    for (int i = 0; i < numContacts; ++i) {
        const CollisionPacket &k = bcp[i];
        // Built anew from the body for each try, so a contact that failed to react leaves nothing
        // behind.
        Moment mo(static_cast<const Dynamics::IEntity *>(this));
        const SimSurface surface(k.surface);
        Plane plane;
        plane.point = UVector3(k.lever) + s.position;
        plane.normal = k.normal;
        plane.friction =
            SurfaceFriction(mSpecs.GROUND_FRICTION(0), mSpecs.GROUND_FRICTION(1), surface.GROUND_FRICTION());
        mo.SetElasticity(ScaledElasticity(k.normal, mSpecs.GROUND_ELASTICITY()));
        mo.SetInertiaScale(Xyz(mSpecs.GROUND_MOMENT_SCALE()));
        ModifyGroundCollision(surface, numContacts, plane, mo);
        if (!mo.React(plane, 16))
            continue;
        // Has to come before the velocities are read from mo, so that its changes reach both the
        // record and the body.
        ModifyGroundPostCollision(surface, numContacts, plane, mo);
        Sim::Collision::Info info{};
        FillWorldRecord(info, mo, Sim::Collision::GROUND, plane.point, k.normal, k.bodysurface,
                        surface.GetConstCollection());
        // Replaces the arm worked out by FillWorldRecord with the point's own body-space
        // coordinates, saved when it was tested.
        info.armA = k.arm;
        PublishCollision(info);
        s.angularVel = mo.GetAngularVelocity();
        s.linearVel = mo.GetLinearVelocity();
        return;
    }
}
