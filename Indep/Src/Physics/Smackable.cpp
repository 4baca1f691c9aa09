// Breakable props: creation, the rigid body choice, rest, drop-out, the
// return to the scenery and simplification within the full-body budget.

#include <algorithm>

#include "Interfaces/SimModels/IModel.hpp"
#include "Interfaces/SimModels/ISceneryModel.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "Physics/CollisionGeometry.hpp"
#include "Physics/Explosion.hpp"
#include "Physics/behaviors/SimpleRigidBody.hpp"
#include "Physics/dynamics/Articulation.hpp"
#include "Interfaces/Simables/IDynamicsEntity.hpp"
#include "Sim/common/Sim.hpp"
#include "UMath/UVector3.hpp"
#include "World/common/WCollisionMgr.hpp"
#include "World/common/WWorldPos.hpp"
#include "eventsys/EventHash.hpp"

// Counts live RBSmackable bodies: their constructor adds one and their destructor takes one off.
// Persistent props use a plain RigidBody and so stay outside the budget that Construct and the
// manager check against it.
int Smackable_RigidCount = 0;

namespace {

constexpr uint32_t kSpawnedStimulus = 0x855BA4A5u; // "SPAWNED"
constexpr uint32_t kCOGName = 0x28B0BB8Du;         // "COG"
// Simple bodies of props: no collisions with light or full bodies, and the
// props' own bits 3 and 9; killing clears 3, 8 (triggers) and 9.
constexpr unsigned int kSimplePropFlags = 0x020Bu;
constexpr unsigned int kKilledPropFlags = 0x0308u;

UCrc32 Sig(const char *name) {
    return UCrc32(stringhash32(name));
}

// Built on the first call and shared from then on, as is the effects key below.
const UCrc32 &RigidBodyMechanic() {
    static const UCrc32 key(BEHAVIOR_MECHANIC_RIGIDBODY);
    return key;
}

const UCrc32 &EffectsMechanic() {
    static const UCrc32 key(BEHAVIOR_MECHANIC_EFFECTS);
    return key;
}

UVector3 Translation(const UMath::Matrix4 &m) {
    return UVector3(m.v3.x, m.v3.y, m.v3.z);
}

} // namespace

// The prop's own collection key serves as the specs key unless its rigidbodyspecs reference names
// another; without attributes the default is used. Smackable and RBSmackable both come here, so
// they read the same specs.
const Attrib::Collection *SmackableSpecs(const Attrib::Instance &attributes) {
    const Attrib::Key cls = Attrib::Gen::rigidbodyspecs::ClassKey();
    const Attrib::Collection *own = attributes.GetConstCollection();
    if (!own)
        return Attrib::FindCollectionWithDefault(cls, Attrib::StringToKey("default"));
    Attrib::Key key = Attrib::GetCollectionKey(own);
    const Attrib::Gen::smackable smack(attributes);
    Attrib::RefSpec ref;
    if (smack.rigidbodyspecs(ref))
        key = ref.GetCollectionKey();
    return Attrib::FindCollectionWithDefault(cls, key);
}

// DROPOUT holds the time first and the sinking speed second. Both must be positive, so 2 seconds
// at speed 0 gives 0, which turns drop-out off. A nonzero result also means that element 1 exists,
// which ProcessDropout relies on.
float Smackable::GetDropTimer(const Attrib::Gen::smackable &attributes) {
    if (attributes.Num_DROPOUT() < 2)
        return 0.0f;
    const float time = attributes.DROPOUT(0), speed = attributes.DROPOUT(1);
    return time > 0.0f && speed > 0.0f ? time : 0.0f;
}

// ---- creation ----

ISimable *Smackable::Construct(Sim::Param param) {
    const SmackableParams *sp = param.Fetch<SmackableParams>();
    if (!sp) {
        bPrintf("Physics: prop refused: its parameter block is not a SmackableParams\n");
        return nullptr;
    }
    IModel *scenery = sp->fScenery;
    if (!scenery)
        return nullptr;
    const Attrib::Gen::smackable attributes(scenery->GetAttributes());
    if (!attributes.GetConstCollection())
        return nullptr;
    if (UTL::Listable<Smackable, kMaxSmackables>::Count() >= kMaxSmackables ||
        IDisposable::Count() >= kMaxSmackables) {
        bPrintf("Physics: prop refused: %u props live\n", static_cast<unsigned>(kMaxSmackables));
        return nullptr;
    }
    // Placeable scenery makes a persistent prop: it is exempt from the rigid budget, is never
    // simplified, and its model is not released when the prop is killed.
    const bool persistent = scenery->QueryInterface<IPlaceableScenery>() != nullptr;
    const bool simple = attributes.SimplePhysics() || sp->fSimplePhysics;
    // Only a full, non-persistent body needs room in the budget. When it is used up, another prop
    // has to change to a simple body first, or this one is refused.
    if (!simple && !persistent && Smackable_RigidCount >= kMaxRigidProps && !TrySimplify())
        return nullptr;
    const CollisionGeometry::Bounds *geometry = scenery->GetCollisionGeometry();
    // A body needs bounds for its extents and a mass above zero, since LoadBody derives radius and
    // inertia from them.
    if (!geometry || attributes.MASS() <= 0.000001f)
        return nullptr;
    const UMath::Vector3 position = Translation(sp->fMatrix);
    if (simple ? !Sim::CanSpawnSimpleRigidBody(position, false) : !Sim::CanSpawnRigidBody(position, false))
        return nullptr;
    // One manager serves all props and is made when a prop needs it; Exists keeps a second one
    // from being created.
    if (!Manager::Exists() && !new Manager(ManagementRate))
        return nullptr;
    Smackable *prop = new Smackable(sp->fMatrix, attributes, geometry, sp->fVirginSpawn, scenery, simple,
                                    persistent, sp->mAlwaysAwake);
    return prop;
}

Smackable::Smackable(const UMath::Matrix4 &matrix, const Attrib::Gen::smackable &attributes,
                     const CollisionGeometry::Bounds *geometry, bool virginspawn, IModel *scenery,
                     bool simple_physics, bool is_persistant, bool alwaysAwake)
    : PhysicsObject(attributes, SIMABLE_SMACKABLE, scenery ? scenery->GetWorldID() : 0, 10),
      IDisposable(this), IRenderable(this), IExplodeable(this), mAttributes(attributes),
      mSimplifyWeight(0.0f), mAge(0.0f), mLife(kGraceTime), mDropTimer(0.0f),
      mDropOutTimerMax(GetDropTimer(attributes)), mOffWorldTimer(0.0f),
      mAutoSimplify(attributes.AUTO_SIMPLIFY()), mVirgin(virginspawn), mModel(scenery),
      mGeometry(geometry), mManageTask{}, mDroppingOut(false), mPersistant(is_persistant),
      mAlwaysAwake(alwaysAwake), mCollisionBody(nullptr), mSimpleBody(nullptr),
      mExternalSelfReference(nullptr), mLastImpactSpeed(0.0f, 0.0f, 0.0f),
      mRBSpecs(SmackableSpecs(attributes)), mLastCollisionPosition(0.0f, 0.0f, 0.0f, 0.0f) {
    // Called from the constructor body because it reads mAttributes, mGeometry, mVirgin and
    // mPersistant, which are set by then. The ranking below needs the body in turn.
    LoadBody(matrix, simple_physics);
    for (unsigned int i = 0; i < mAttributes.Num_BEHAVIORS(); ++i) {
        const Attrib::StringKey &name = mAttributes.BEHAVIORS(i);
        if (name.mHash32 == 0)
            continue;
        // The same key serves as the mechanic and as the behavior to load for it.
        const UCrc32 key(name.mHash32);
        LoadBehavior(key, key, Sim::Param());
    }
    if (mModel)
        Attach(mModel);
    mManageTask = AddTask(Schedule::Physics, ManagementRate, 0.0f, Sim::TASK_FRAME_FIXED);
    CalcSimplificationWeight();
    // Sent last, so that body, behaviors and model are in place when the sequencer reacts. The
    // sequencer is the model's, so a prop without a model sends nothing.
    if (EventSequencer::IEngine *sequencer = GetEventSequencer())
        sequencer->ProcessStimulus(kSpawnedStimulus, Sim::GetTime(), nullptr, EventSequencer::QUEUE_ALLOW);
}

// Body data from the bounds: half extents at least 0.1 m, box inertia
// doubled and scaled by the authored moments.
void Smackable::LoadBody(const UMath::Matrix4 &matrix, bool simple) {
    UMath::Vector3 half = mGeometry->GetHalfDimensions();
    // A flat or empty bound would otherwise give a body without thickness. Half extents of 0.3,
    // 0.4 and 0 become 0.3, 0.4 and 0.1, with a radius of about 0.51.
    half.x = std::max(half.x, 0.1f);
    half.y = std::max(half.y, 0.1f);
    half.z = std::max(half.z, 0.1f);
    const float radius = UVector3(half).Magnitude();
    const float mass = mAttributes.MASS();
    const UVector3 d = UVector3(half) * 2.0f;
    // A solid box has mass / 12 times the sum of two squared sides; the factor 2 doubles that. A
    // cube of side 1 and mass 12 gives k = 2 and an inertia of 4 per axis.
    const float k = mass * 2.0f / 12.0f;
    UMath::Vector3 inertia((d.y * d.y + d.z * d.z) * k, (d.x * d.x + d.z * d.z) * k,
                           (d.x * d.x + d.y * d.y) * k);
    const UMath::Vector3 &moment = mAttributes.MOMENT();
    // A moment of zero or less leaves that axis at the box value instead of removing its inertia.
    if (moment.x > 0.0f)
        inertia.x *= moment.x;
    if (moment.y > 0.0f)
        inertia.y *= moment.y;
    if (moment.z > 0.0f)
        inertia.z *= moment.z;
    const UMath::Vector3 position = Translation(matrix);
    const UMath::Vector3 zero = UMath::Vector3::kZero;
    // A simple body takes radius and mass only. Returning here also means that it gets neither
    // effects nor a collision listener.
    if (simple) {
        RBSimpleParams params(position, zero, zero, matrix, radius, mass);
        LoadBehavior(RigidBodyMechanic(), Sig("SimpleRigidBody"), params);
        return;
    }
    RBComplexParams params(position, zero, zero, matrix, mass, inertia, half, !mVirgin || mPersistant,
                           mGeometry, 0);
    // Only RBSmackable changes Smackable_RigidCount, so this choice is what keeps persistent props
    // out of the budget.
    LoadBehavior(RigidBodyMechanic(), Sig(mPersistant ? "RigidBody" : "RBSmackable"), params);
    LoadBehavior(EffectsMechanic(), Sig("EffectsSmackable"), Sim::Param());
    if (mAttributes.EventSequencer().mHash32 != 0) {
        Sim::Collision::AddListener(this, ISimable::GetInstanceHandle(), "Smackable");
        // Remembers the registration, so that Simplify or the destructor removes the listener only
        // if there is one.
        mListening = true;
    }
}

Smackable::~Smackable() {
    DetachAll();
    RemoveTask(mManageTask);
    mManageTask = HSIMTASK{};
    ReleaseBehavior(EffectsMechanic());
    ReleaseBehavior(RigidBodyMechanic());
    // The listener list refers to this object, so the entry has to go before the object does.
    if (mListening)
        Sim::Collision::RemoveListener(this);
    mModel = nullptr;
}

// Both interface pointers are looked up again when the rigid body mechanic changes, because
// Simplify swaps the body and a pointer kept from the old one would dangle. The rest of the class
// tells full from simple props by which of the two is set.
void Smackable::OnBehaviorChange(const UCrc32 &mechanic) {
    PhysicsObject::OnBehaviorChange(mechanic);
    if (mechanic != RigidBodyMechanic())
        return;
    mCollisionBody = Find<ICollisionBody>();
    mSimpleBody = Find<ISimpleBody>();
    if (mCollisionBody) {
        const float detach = mAttributes.DETACH_FORCE();
        // Only an untouched prop starts attached, and only if a force is authored. A negative
        // force still attaches it, with 0 passed as the force.
        if (mVirgin && detach != 0.0f)
            mCollisionBody->AttachedToWorld(true, detach > 0.0f ? detach : 0.0f);
        const CollisionGeometry::Collection *bounds = mGeometry->fCollection.get();
        // A child bound named COG places the center of gravity; without one the body distributes
        // its mass itself.
        const CollisionGeometry::Bounds *cog =
            bounds ? bounds->GetChild(mGeometry, UCrc32(kCOGName)) : nullptr;
        if (cog)
            mCollisionBody->SetCenterOfGravity(cog->GetPosition());
        else
            mCollisionBody->DistributeMass();
    } else if (mSimpleBody) {
        // The first argument lists flags to clear and the second flags to set; Kill uses the same
        // call the other way round.
        mSimpleBody->ModifyFlags(0, kSimplePropFlags);
        ReleaseBehavior(EffectsMechanic());
    }
}

// ---- per tick and management ----

void Smackable::OnTaskSimulate(float dT) {
    mAge += dT;
    // An AUTO_SIMPLIFY of zero or less turns this off. Once the age has passed it, the swap is
    // tried on each tick until it succeeds and leaves mCollisionBody null.
    if (mCollisionBody && mAutoSimplify > 0.0f && mAutoSimplify < mAge)
        Simplify();
    mDroppingOut = ProcessDropout(dT);
    // Gravity is applied here for simple bodies only, as a force: acceleration times mass.
    if (mSimpleBody)
        if (IRigidBody *body = GetRigidBody())
            body->ResolveForce(UMath::Vector3(0.0f, mRBSpecs.GRAVITY() * body->GetMass(), 0.0f));
}

bool Smackable::OnTask(HSIMTASK task, float dT) {
    // Kill empties mManageTask, so the second test keeps an empty handle from matching it.
    if (task != mManageTask || task == HSIMTASK{})
        return PhysicsObject::OnTask(task, dT);
    Manage(dT);
    return true;
}

void Smackable::Manage(float dT) {
    ProcessDeath(dT);
    ProcessOffWorld(dT);
    CalcSimplificationWeight();
}

// A prop may go when it sleeps without having hit an object, or when its body is no longer
// modeled. Simple bodies, props kept awake and those already sinking do not end this way.
bool Smackable::ShouldDie() const {
    if (mAlwaysAwake || mDroppingOut || !mCollisionBody)
        return false;
    return (mCollisionBody->IsSleeping() && !mCollisionBody->HasHadObjectCollision()) ||
           !mCollisionBody->IsModeling();
}

void Smackable::ProcessDeath(float dT) {
    if (!ShouldDie()) {
        // The grace time starts over whenever the prop is not ready to go, so the condition has to
        // hold without a break. With 0.5 left and a dT of 0.25, two passes count down and the
        // third acts.
        mLife = kGraceTime;
        return;
    }
    if (mLife > 0.0f) {
        mLife -= dT;
        return;
    }
    // If sinking starts, the prop lives on until ProcessDropout kills it when the timer runs out.
    if (Dropout())
        return;
    if (mModel) {
        if (CanRetrigger()) {
            ISceneryModel *scenery = mModel->QueryInterface<ISceneryModel>();
            ITriggerableModel *triggerable = mModel->QueryInterface<ITriggerableModel>();
            // A prop that never broke loose is given back to the scenery as it stood. The model
            // pointer is cleared so that Kill does not release the restored model.
            if (mVirgin && mCollisionBody->IsAttachedToWorld() && scenery) {
                scenery->RestoreScene();
                mModel = nullptr;
            } else if (triggerable) {
                UMath::Matrix4 transform;
                GetTransform(transform);
                triggerable->PlaceTrigger(transform, true);
                IModel *model = mModel;
                // Cleared before Detach, because OnDetached would otherwise take this for the loss
                // of the model and kill the prop from within the call.
                mModel = nullptr;
                Detach(model);
            }
        } else if (!mPersistant) {
            ForgetModel(true);
        }
    }
    Kill();
}

bool Smackable::CanRetrigger() const {
    return mCollisionBody && ValidateWorld() && mCollisionBody->IsSleeping();
}

// Needs a full body that has come loose and an authored drop-out. Modeling and triggering are
// switched off, and from then on ProcessDropout moves the body by setting its position.
bool Smackable::Dropout() {
    if (!mCollisionBody || !(mDropOutTimerMax > 0.0f) || mCollisionBody->IsAttachedToWorld())
        return false;
    mCollisionBody->DisableModeling();
    mCollisionBody->DisableTriggering();
    mDropTimer = mDropOutTimerMax;
    return true;
}

bool Smackable::ProcessDropout(float dT) {
    if (!(mDropOutTimerMax > 0.0f) || !(mDropTimer > 0.0f))
        return false;
    mDropTimer -= dT;
    if (IRigidBody *body = GetRigidBody()) {
        UMath::Vector3 p = body->GetPosition();
        // Sinks at the authored speed: 0.5 per second over 2 seconds lowers the prop by 1 in all.
        p.y -= mAttributes.DROPOUT(1) * dT;
        body->SetPosition(p);
    }
    if (mDropTimer <= 0.0f) {
        Kill();
        mDropTimer = 0.0f;
    }
    return true;
}

// False when there is no body, when no ground is found at its position, or when the whole sphere
// is below the ground. With ground at 10 and a radius of 0.5, a center at 9.6 passes and one at
// 9.4 fails.
bool Smackable::ValidateWorld() const {
    const IRigidBody *body = GetRigidBody();
    if (!body)
        return false;
    const UMath::Vector3 &p = body->GetPosition();
    float height = 0.0f;
    if (!WCollisionMgr(0).GetWorldHeightAtPointRigorous(p, height, nullptr))
        return false;
    return !(p.y + body->GetRadius() < height);
}

void Smackable::ProcessOffWorld(float dT) {
    const IRigidBody *body = GetRigidBody();
    if (!body || !body->IsActive() || !body->IsIntegrating() || mAttributes.ALLOW_OFF_WORLD())
        return;
    if (ValidateWorld()) {
        // Only an unbroken stay off the world counts toward kOffWorldTime; one valid check starts
        // the timer over.
        mOffWorldTimer = 0.0f;
        return;
    }
    mOffWorldTimer += dT;
    if (mOffWorldTimer >= kOffWorldTime) {
        if (!mPersistant)
            ForgetModel(true);
        Kill();
    }
}

void Smackable::ForgetModel(bool release) {
    IModel *model = mModel;
    // Cleared before the release, so that a detach caused by it finds no model to match and does
    // not start Kill again.
    mModel = nullptr;
    if (model && release)
        model->ReleaseModel();
}

void Smackable::Kill() {
    // Someone outside may have registered a pointer to this prop; it is nulled so that it does not
    // outlive the prop, and forgotten so that this happens once.
    if (mExternalSelfReference) {
        *mExternalSelfReference = nullptr;
        mExternalSelfReference = nullptr;
    }
    RemoveTask(mManageTask);
    mManageTask = HSIMTASK{};
    // A persistent prop leaves its model unreleased, since the placed scenery goes on using it.
    if (!mPersistant)
        ForgetModel(true);
    if (mCollisionBody) {
        mCollisionBody->DisableModeling();
        mCollisionBody->DisableTriggering();
    }
    if (mSimpleBody)
        mSimpleBody->ModifyFlags(kKilledPropFlags, 0);
    PhysicsObject::Kill();
}

void Smackable::OnDetached(IAttachable *attachment) {
    // Compares the underlying objects, because two interface pointers to the same object can
    // differ in address. Losing the model ends the prop, unless it is marked dirty already.
    if (mModel && attachment && attachment->_mCOMObject == mModel->_mCOMObject) {
        mModel = nullptr;
        if (!IsDirty())
            Kill();
    }
    PhysicsObject::OnDetached(attachment);
}

EventSequencer::IEngine *Smackable::GetEventSequencer() {
    return mModel ? mModel->GetEventSequencer() : nullptr;
}

// ---- drawing and ranking ----

bool Smackable::InView() const {
    const IRigidBody *body = GetRigidBody();
    // An active body that is not integrating counts as in view whatever its model says.
    if (body && !body->IsIntegrating() && body->IsActive())
        return true;
    return mModel && mModel->InView();
}

HMODEL Smackable::GetModelHandle() const {
    return mModel ? mModel->GetInstanceHandle() : HMODEL{};
}

float Smackable::DistanceToView() const {
    return mModel ? mModel->DistanceToView() : 0.0f;
}

void Smackable::CalcSimplificationWeight() {
    const IRigidBody *body = GetRigidBody();
    if (!body)
        return;
    const float c = static_cast<float>(mAttributes.CAN_SIMPLIFY());
    const float radius = body->GetRadius();
    // A larger weight means simplified sooner, so being out of view counts as extra distance. At
    // distance 40 with CAN_SIMPLIFY 10 and radius 0.5, a prop in view gets 50 / 0.5 = 100 and one
    // out of view 60 / 0.5 = 120.
    const float distance = Sim::DistanceToCamera(body->GetPosition()) + (InView() ? c : 2.0f * c);
    mSimplifyWeight = radius > 0.0f ? distance / radius : distance;
}

// Puts the largest weight first. The instance handle settles ties, so the result does not hang on
// where the props lie in memory.
bool Smackable::SimplifySort(const Smackable *a, const Smackable *b) {
    if (a->mSimplifyWeight != b->mSimplifyWeight)
        return a->mSimplifyWeight > b->mSimplifyWeight;
    return static_cast<uint32_t>(a->ISimable::GetInstanceHandle()) <
           static_cast<uint32_t>(b->ISimable::GetInstanceHandle());
}

bool Smackable::Simplify() {
    IRigidBody *body = GetRigidBody();
    if (!mCollisionBody || !body || mPersistant || !Sim::CanSpawnSimpleRigidBody(body->GetPosition(), true))
        return false;
    // The state is copied out by value because LoadBehavior replaces the body it comes from; body
    // must not be used after that call.
    const UMath::Vector3 position = body->GetPosition();
    const UMath::Vector3 velocity = body->GetLinearVelocity();
    const UMath::Vector3 angular = body->GetAngularVelocity();
    const float radius = body->GetRadius(), mass = body->GetMass();
    UMath::Matrix4 matrix;
    body->GetMatrix4(matrix);
    RBSimpleParams params(position, velocity, angular, matrix, radius, mass);
    LoadBehavior(RigidBodyMechanic(), Sig("SimpleRigidBody"), params);
    ReleaseBehavior(EffectsMechanic());
    // The simple body has no use for the collision listener that LoadBody added for the full one.
    if (mListening) {
        Sim::Collision::RemoveListener(this);
        mListening = false;
    }
    return true;
}

// Walks the list in the order the manager last sorted it, so distant, small and unseen props are
// tried first. It stops at the first success and returns false if no prop can change.
bool Smackable::TrySimplify() {
    for (Smackable *prop : UTL::Listable<Smackable, kMaxSmackables>::GetList())
        if (prop->Simplify())
            return true;
    return false;
}

// ---- the manager ----

Smackable::Manager::Manager(float rate) : Sim::Activity(0), mSortTask{} {
    mSortTask = AddTask(Schedule::WorldUpdate, rate, 0.0f, Sim::TASK_FRAME_FIXED);
}

Smackable::Manager::~Manager() {
    RemoveTask(mSortTask);
}

bool Smackable::Manager::OnTask(HSIMTASK task, float) {
    if (task != mSortTask)
        return false;
    auto &table = UTL::Listable<Smackable, kMaxSmackables>::_mTable;
    // Stable, so that equal ranks keep the table's order.
    std::stable_sort(table.begin(), table.end(), &Smackable::SimplifySort);
    // One prop at most is changed per run, so a count three above the limit needs three runs to
    // come down.
    if (Smackable_RigidCount > kMaxRigidProps)
        TrySimplify();
    return true;
}

// ---- the prop's full body ----

Behavior *RBSmackable::Construct(const BehaviorParams &bp) {
    const RBComplexParams *params = bp.fparams.Fetch<RBComplexParams>();
    if (!params) {
        bPrintf("Physics: RBSmackable refused: its parameter block is of another type\n");
        return nullptr;
    }
    // The slot is reserved before the body is created, so a full pool refuses the prop here.
    if (AssignSlot() == kNoSlot) {
        bPrintf("Physics: RBSmackable refused: the pool holds %u bodies\n", kMaxBodies);
        return nullptr;
    }
    const RBComplexParams copy(*params);
    return new RBSmackable(bp, copy);
}

RBSmackable::RBSmackable(const BehaviorParams &bp, const RBComplexParams &params)
    : RigidBody(bp, params), mSpecs(SmackableSpecs(bp.fowner->GetAttributes())), mFrame(0) {
    ++Smackable_RigidCount;
}

RBSmackable::~RBSmackable() {
    --Smackable_RigidCount;
}

void RBSmackable::OnTaskSimulate(float dT) {
    RigidBody::OnTaskSimulate(dT);
    ++mFrame;
}

// Joined bodies and those that have hit an object stay awake, as do props whose owner is not over
// a valid world face.
bool RBSmackable::ShouldSleep() const {
    const Dynamics::IEntity *self = IRigidBody::QueryInterface<IDynamicsEntity>();
    if ((self && Dynamics::Articulation::IsJoined(self)) || HasHadObjectCollision())
        return false;
    if (mOwner && !mOwner->GetWPos().OnValidFace())
        return false;
    // Spin is turned into a speed so that it can be added to the linear one. At radius 0.5 a spin
    // of 4 counts as 0.6: with a linear speed of 0.5 the sum of 1.1 allows sleep, with 0.8 the sum
    // of 1.4 does not. Three contact points are needed as well, so a slow moment in the air does
    // not count as rest.
    const float spin = (UVector3(GetAngularVelocity()) * (GetRadius() * 0.3f)).Magnitude();
    return UVector3(GetLinearVelocity()).Magnitude() + spin < 1.3f && GetNumContactPoints() >= 3;
}

bool RBSmackable::CanCollideWith(const RigidBody &other) const {
    const Dynamics::IEntity *a = IRigidBody::QueryInterface<IDynamicsEntity>();
    const Dynamics::IEntity *b = other.IRigidBody::QueryInterface<IDynamicsEntity>();
    // Bodies joined to each other are held together by the joint, so contacts between them would
    // work against it.
    if (a && b && Dynamics::Articulation::IsJoined(a, b))
        return false;
    return IsIntegrating() && other.IsIntegrating() && RigidBody::CanCollideWith(other);
}

bool RBSmackable::CanCollideWithGround() const {
    // While attached, the prop is held in place by its attachment; ground contacts are considered
    // only once it has come loose.
    return !IsAttachedToWorld() && RigidBody::CanCollideWithGround();
}

bool RBSmackable::CanCollideWithWorld() const {
    return !IsAttachedToWorld() && RigidBody::CanCollideWithWorld();
}
