/*
 * Runs an explosion as a growing sphere with a light rigid body. Construct checks the parameters
 * and the limits before anything is allocated, and the constructor then loads the body, which
 * OnBehaviorChange picks up as mIRBSimple. Each simulation step tests the bodies marked in that
 * body's collision map at the current radius, passes contacts to the explodeable ones, and only
 * then grows the sphere or kills it. The radius is kept in the rigid body alone, so without a body
 * it reads as 0.
 */
#include "Physics/Explosion.hpp"

#include "Interfaces/SimModels/IModel.hpp"
#include "Interfaces/Simables/IRenderable.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "Physics/Behavior.hpp"
#include "Physics/behaviors/SimpleRigidBody.hpp"
#include "Physics/dynamics/DynamicsCollision.hpp"
#include "Sim/common/Sim.hpp"
#include "Sim/common/SimCollision.hpp"
#include "UMath/UVector3.hpp"

UCrc32 ExplosionParams::TypeName() {
    static const UCrc32 key(stringhash32("ExplosionParams"));
    return key;
}

UCrc32 SmackableParams::TypeName() {
    static const UCrc32 key(stringhash32("SmackableParams"));
    return key;
}

ISimable *Explosion::Construct(Sim::Param param) {
    const ExplosionParams *params = param.Fetch<ExplosionParams>();
    if (!params || !params->fPosition) {
        bPrintf("Physics: explosion refused: its parameter block is not an ExplosionParams\n");
        return nullptr;
    }
    if (IExplosion::Count() >= kMaxExplosions) {
        bPrintf("Physics: explosion refused: %u explosions live\n", static_cast<unsigned>(kMaxExplosions));
        return nullptr;
    }
    // Unlike the refusals above, this one prints nothing.
    if (!Sim::CanSpawnSimpleRigidBody(*params->fPosition, true))
        return nullptr;
    Explosion *explosion = new Explosion(*params, param);
    return explosion;
}

Explosion::Explosion(const ExplosionParams &params, Sim::Param)
    : PhysicsObject("explosion", "default", SIMABLE_EXPLOSION, HSIMABLE{}, 0), IExplosion(this),
      mExpansionSpeed(params.fExpansionSpeed), mExpansionRadius(params.fRadius), mSource(params.fSource),
      mIRBSimple(nullptr), mEffectSource(params.fEffectSource), mCausality{}, mCauseTime(0.0f),
      mDamages(params.fDamage), mTargets(params.fTargets) {
    const UMath::Vector3 zero = UMath::Vector3::kZero;
    // A start radius of 0 or less becomes 0.01, so the sphere always has some size.
    const float start = params.fStartRadius > kMinStartRadius ? params.fStartRadius : kMinStartRadius;
    RBSimpleParams body(*params.fPosition, zero, zero, UMath::Matrix4::kIdentity, start, 1.0f);
    // The initialisers have already set mIRBSimple to null, so a pointer stored by
    // OnBehaviorChange from here on is kept.
    LoadBehavior(UCrc32(BEHAVIOR_MECHANIC_RIGIDBODY), UCrc32(stringhash32("SimpleRigidBody")), body);
    // The explosion inherits the cause of its source model; if the model is gone, the cause stays
    // empty and its time 0.
    if (IModel *source = FindModel(mSource)) {
        mCausality = source->GetCausality();
        mCauseTime = source->GetCausalityTime();
    }
}

Explosion::~Explosion() {
    IExplosion::Unlist();
}

void Explosion::OnBehaviorChange(const UCrc32 &mechanic) {
    if (mechanic == UCrc32(BEHAVIOR_MECHANIC_RIGIDBODY)) {
        // Looked up afresh on every change of the rigid body, and null when there is none, which
        // TestCollisions checks for.
        mIRBSimple = Find<ISimpleBody>();
        // Triggers, no collisions among explosions, and the explosion mark.
        if (mIRBSimple)
            mIRBSimple->ModifyFlags(0, 0xC100);
    }
    PhysicsObject::OnBehaviorChange(mechanic);
}

const UMath::Vector3 &Explosion::GetOrigin() const {
    const IRigidBody *body = GetRigidBody();
    return body ? body->GetPosition() : UMath::Vector3::kZero;
}

float Explosion::GetRadius() const {
    const IRigidBody *body = GetRigidBody();
    return body ? body->GetRadius() : 0.0f;
}

void Explosion::OnTaskSimulate(float dT) {
    // Tested before growing, so the start radius gets its turn and no radius beyond the maximum
    // reached by growth is tested. With start 1, maximum 3 and growth of 1 a step, the tests run
    // at 1, 2 and 3; the third step would reach 4 and kills it.
    TestCollisions(dT);
    const float radius = GetRadius() + mExpansionSpeed * dT;
    if (radius <= mExpansionRadius) {
        if (IRigidBody *body = GetRigidBody())
            body->SetRadius(radius);
    } else {
        Kill();
    }
}

void Explosion::TestCollisions(float dT) {
    if (!mIRBSimple)
        return;
    const SimCollisionMap *map = static_cast<const ISimpleBody *>(mIRBSimple)->GetCollisionMap();
    // With no bit set in the three words there is nothing to meet, and the geometry need not be
    // built.
    if (!map || (map->fBitMap[0] | map->fBitMap[1] | map->fBitMap[2]) == 0)
        return;
    const IRigidBody *self = GetRigidBody();
    if (!self)
        return;
    const float r = self->GetRadius();
    const Dynamics::Collision::Geometry sphere(UMath::Matrix4::kIdentity, self->GetPosition(),
                                               UMath::Vector3(r, r, r), Sim::Collision::SHAPE_SPHERE,
                                               UMath::Vector3::kZero);
    // The full bodies and as many light ones as may spawn with high priority.
    constexpr int kExamined = SimCollisionMap::kNumRigidBodies + static_cast<int>(kMaxExplosions);
    for (int i = 0; i < kExamined; ++i) {
        // One bit for each ordered body, 64 to a word: body 70 is bit 6 of word 1.
        if ((map->fBitMap[i >> 6] & (uint64_t{1} << (i & 63))) == 0)
            continue;
        IRigidBody *body = SimCollisionMap::GetOrderedBody(i);
        if (!body)
            continue;
        // Unless the source is to be affected, the body showing the source model is passed over; a
        // body that is not renderable cannot be matched and is still tested.
        if (!mEffectSource) {
            const IRenderable *renderable = body->QueryInterface<IRenderable>();
            if (renderable && renderable->GetModelHandle() == mSource)
                continue;
        }
        OnCollide(body, dT, r, sphere);
    }
}

void Explosion::OnCollide(IRigidBody *body, float dT, float r,
                          const Dynamics::Collision::Geometry &explosion) {
    IExplodeable *target = body->QueryInterface<IExplodeable>();
    if (!target)
        return;
    // A cheap test of bounding spheres before the box test, on squares to avoid a root. Merely
    // touching is no hit: radii 2 and 1 at distance 3 give 9 < 9. Written as a negated comparison,
    // it also rejects a NaN distance.
    const UVector3 apart = UVector3(body->GetPosition()) - GetOrigin();
    const float reach = r + body->GetRadius();
    if (!(apart.Dot(apart) < reach * reach))
        return;
    UMath::Matrix4 matrix;
    body->GetMatrix4(matrix);
    Dynamics::Collision::Geometry box(matrix, body->GetPosition(), body->GetDimension(),
                                      Sim::Collision::SHAPE_BOX, UMath::Vector3::kZero);
    // The box is both an input and the place for the result, so the contact is read from it
    // afterwards.
    if (!Dynamics::Collision::Geometry::FindIntersection(&box, &explosion, &box))
        return;
    const UMath::Vector3 normal(box.mCollision_normal.x, box.mCollision_normal.y, box.mCollision_normal.z);
    const UMath::Vector3 point(box.mCollision_point.x, box.mCollision_point.y, box.mCollision_point.z);
    // No record of earlier hits is kept, so a target is called again on each step in which it
    // overlaps. The target bits and the damage flag are not looked at here; the receiver can ask
    // the explosion for them.
    target->OnExplosion(normal, point, dT, this);
}
