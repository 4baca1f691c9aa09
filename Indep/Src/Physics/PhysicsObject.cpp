/*
 * Runs a simulated object as a set of behaviours, one per mechanic key, and ties it to its rigid
 * body, the world, its attachments and an owner. mMechanics finds a behaviour by key while
 * mBehaviors holds the same pointers in run order, so loading and releasing must update both, and
 * releasing also corrects the paused count. Each change then goes through OnBehaviorChange, which
 * refreshes mRigidBody, opens the world connection for the first body and tells the loaded
 * behaviours. Owners are stored as handles and looked up on each query.
 */
#include "Physics/PhysicsObject.hpp"

#include <new>

#include "AttribSys/AttribHash.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/SimModels/IModel.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Nokra/FastMem.hpp"
#include "Nokra/bPrintf.hpp"
#include "Sim/common/Sim.hpp"
#include "Sim/common/SimCollision.hpp"
#include "Sim/common/SimEntity.hpp"
#include "World/WorldConn.hpp"
#include "World/common/WWorldPos.hpp"
#include "eventsys/EventSequencer.hpp"

namespace {

// Ownership walks give up after as many steps as there can be simables, so a
// cycle answers false instead of looping.
constexpr std::size_t kMaxOwnerSteps = PhysicsObject::kMaxPhysicsObjects;

// The memory comes from gFastMem through placement new, so it must be given back through
// DeleteWPos, which runs the destructor itself and frees with the same size and tag; a plain
// delete would go to the wrong allocator.
WWorldPos *NewWPos() {
    return ::new (gFastMem.Alloc(sizeof(WWorldPos), "WWorldPos")) WWorldPos(0.025f);
}

void DeleteWPos(WWorldPos *wpos) {
    if (!wpos)
        return;
    wpos->~WWorldPos();
    gFastMem.Free(wpos, sizeof(WWorldPos), "WWorldPos");
}

} // namespace

// ---- mechanics map and run list ----

PhysicsObject::Mechanics::Entry *PhysicsObject::Mechanics::Find(unsigned int key) {
    // The pointer returned points into the entry array, so it must not be kept across an Insert or
    // Erase, which can move entries.
    for (Entry &e : mEntries)
        if (e.mKey == key)
            return &e;
    return nullptr;
}

const PhysicsObject::Mechanics::Entry *PhysicsObject::Mechanics::Find(unsigned int key) const {
    return const_cast<Mechanics *>(this)->Find(key);
}

// Returns the key's entry, adding an empty one in ascending key order if needed: 20 goes between
// 10 and 30. Null means the map is full of keys with live behaviours.
PhysicsObject::Mechanics::Entry *PhysicsObject::Mechanics::Insert(unsigned int key) {
    if (Entry *e = Find(key))
        return e;
    // Keys whose behaviours are gone make room.
    if (mEntries.full())
        mEntries.erase_if([](const Entry &e) { return e.mBehavior == nullptr; });
    if (mEntries.full())
        return nullptr;
    Entry *at = mEntries.begin();
    while (at != mEntries.end() && at->mKey < key)
        ++at;
    // Kept as an index so that the result does not rely on the old pointer after the insertion.
    const std::ptrdiff_t index = at - mEntries.begin();
    mEntries.insert(at, Entry{key, nullptr});
    return mEntries.begin() + index;
}

void PhysicsObject::Mechanics::Erase(unsigned int key) {
    mEntries.erase_if([key](const Entry &e) { return e.mKey == key; });
}

void PhysicsObject::Behaviors::Add(Behavior *behavior) {
    Behavior **at = mList.begin();
    // Lower priorities run first, and <= puts a newcomer behind its equals: adding a 2 to 1, 2, 5
    // gives 1, 2, 2, 5 with the new one third, so equals run in load order.
    while (at != mList.end() && (*at)->GetPriority() <= behavior->GetPriority())
        ++at;
    mList.insert(at, behavior);
}

void PhysicsObject::Behaviors::Remove(Behavior *behavior) {
    for (Behavior **b = mList.begin(); b != mList.end(); ++b) {
        if (*b == behavior) {
            mList.erase(b);
            return;
        }
    }
}

void PhysicsObject::Behaviors::Reset() {
    for (std::size_t i = 0; i < mList.size(); ++i)
        mList[i]->Reset();
}

// ---- construction and deletion ----

PhysicsObject::PhysicsObject(const Attrib::Instance &attributes, SimableType objType, unsigned int wuid,
                             unsigned int numInterfaces)
    : Sim::Object(numInterfaces + 3), ISimable(this), IBody(this), IAttachable(this), mWPos(NewWPos()),
      mObjType(objType), mOwner{}, mAttributes(attributes.GetConstCollection(), 0),
      mRigidBody(nullptr), mSimulateTask{}, mEntity(nullptr), mPlayer(nullptr), mBodyService(nullptr),
      mWorldID(0), mAttachments(nullptr) {
    // Must come first, as it creates the task that is labelled on the next line.
    Construct(wuid);
    Sim::ProfileTask(mSimulateTask, "Physics");
    Sim::Collision::AddParticipant(GetInstanceHandle());
}

PhysicsObject::PhysicsObject(const char *attributeClass, const char *attributes, SimableType objType,
                             HSIMABLE owner, unsigned int wuid)
    : Sim::Object(13), ISimable(this), IBody(this), IAttachable(this), mWPos(NewWPos()), mObjType(objType),
      mOwner(owner), mAttributes(Attrib::FindCollectionWithDefault(Attrib::StringToKey(attributeClass),
                                                                   Attrib::StringToKey(attributes)),
                                 0),
      mRigidBody(nullptr), mSimulateTask{}, mEntity(nullptr), mPlayer(nullptr), mBodyService(nullptr),
      mWorldID(0), mAttachments(nullptr) {
    Construct(wuid);
    Sim::Collision::AddParticipant(GetInstanceHandle());
}

void PhysicsObject::Construct(unsigned int wuid) {
    // By default the world id is the object's handle with a marker bit; a non-zero wuid replaces
    // it.
    mWorldID = _mHandle | kWorldIDBit;
    mAttachments = new Sim::Attachments(static_cast<IAttachable *>(this));
    if (wuid != 0)
        mWorldID = wuid;
    // The handle is kept because OnTask accepts only this task and the destructor has to remove
    // it.
    mSimulateTask = AddTask(Schedule::Physics, 1.0f, 0.0f, Sim::TASK_FRAME_FIXED);
}

PhysicsObject::~PhysicsObject() {
    // Behaviours go first, while the attachments, the world position and the connection still
    // exist, since releasing them calls back into this object.
    ReleaseBehaviors();
    RemoveTask(mSimulateTask);
    mSimulateTask = HSIMTASK{};
    // Has to precede the deletion below, because the entity is detached through mAttachments.
    DetachEntity();
    delete mAttachments;
    mAttachments = nullptr;
    CloseBodyService();
    DeleteWPos(mWPos);
    mWPos = nullptr;
    Sim::Collision::RemoveParticipant(GetInstanceHandle());
}

// Because this is noexcept, a null result makes the new expression skip the constructor and yield
// null, so code creating these objects must check the pointer.
void *PhysicsObject::operator new(std::size_t size) noexcept {
    // The handle table and the collector have no room beyond 160; a full
    // table would only be noticed by its own assertion.
    if (ISimable::_mList.full() || !GetGC().HasRoom()) {
        bPrintf("Physics: physics object refused: the simable table holds %u\n",
                static_cast<unsigned>(kMaxPhysicsObjects));
        return nullptr;
    }
    return Sim::Object::operator new(size);
}

void PhysicsObject::operator delete(void *p, std::size_t size) {
    Sim::Object::operator delete(p, size);
}

void PhysicsObject::Kill() {
    ReleaseGC();
    // The connection ends here rather than at destruction. CloseBodyService clears the pointer, so
    // the destructor's later call does nothing.
    CloseBodyService();
}

void PhysicsObject::CloseBodyService() {
    if (mBodyService) {
        CloseService(mBodyService);
        mBodyService = nullptr;
    }
}

// This is final: with mAttachments null, Attach and Detach answer false from then on, and the
// delete in the destructor has no effect.
void PhysicsObject::DetachAll() {
    DetachEntity();
    delete mAttachments;
    mAttachments = nullptr;
}

// ---- the tick and the behaviours ----

bool PhysicsObject::OnTask(HSIMTASK task, float dT) {
    if (task != mSimulateTask)
        return false;
    // The task is still reported as handled, but a dirty object no longer simulates.
    if (IsDirty())
        return true;
    OnTaskSimulate(dT);
    // By index: a behaviour may change the list it runs from.
    for (std::size_t i = 0; i < mBehaviors.size(); ++i) {
        Behavior *behavior = mBehaviors[i];
        // With the count at 0 IsPaused is not even asked, so the count has to stay exact: one too
        // low could let a paused behaviour run.
        if (mPausedBehaviors == 0 || !behavior->IsPaused())
            behavior->OnTaskSimulate(dT);
    }
    return true;
}

// Puts a behaviour of the given signature under the mechanic key. If one with that signature is
// already there it is returned as it is and params are not used; a null signature just empties the
// key. After a failure the key is empty too, as the previous behaviour has already been released.
Behavior *PhysicsObject::LoadBehavior(const UCrc32 &mechanic, const UCrc32 &signature, Sim::Param params) {
    if (IsDirty())
        return nullptr;
    if (Mechanics::Entry *e = mMechanics.Find(mechanic.GetValue()))
        if (e->mBehavior && e->mBehavior->GetSignature() == signature)
            return e->mBehavior;
    // Released before the room check, so that a replacement can take the place of the behaviour it
    // replaces.
    ReleaseBehavior(mechanic);
    if (signature == UCrc32::kNull)
        return nullptr;
    // The key is reserved before anything is built, so a full map is noticed early; if creation
    // then fails, the key is erased again.
    if (!HasRoom() || !mMechanics.Insert(mechanic.GetValue())) {
        bPrintf("Physics: behaviour 0x%08X refused: object 0x%08X holds %u behaviours\n",
                signature.GetValue(), mWorldID, static_cast<unsigned>(Behavior::Container::kMaxBehaviors));
        return nullptr;
    }
    const BehaviorParams bp{params, this, signature, mechanic};
    Behavior *behavior = Behavior::CreateInstance(signature, bp);
    if (!behavior) {
        mMechanics.Erase(mechanic.GetValue());
        return nullptr;
    }
    Add(behavior);
    // Looked up afresh instead of keeping Insert's pointer, because entries would have moved if
    // keys changed while the behaviour was being created.
    mMechanics.Find(mechanic.GetValue())->mBehavior = behavior;
    mBehaviors.Add(behavior);
    // Sent last, so the new behaviour is already in the run list and hears of its own arrival.
    OnBehaviorChange(mechanic);
    return behavior;
}

void PhysicsObject::ReleaseBehavior(const UCrc32 &mechanic) {
    Mechanics::Entry *e = mMechanics.Find(mechanic.GetValue());
    if (!e || !e->mBehavior)
        return;
    Behavior *behavior = e->mBehavior;
    // The paused state must be read before the behaviour is destroyed; a count left too high would
    // never return to 0.
    if (behavior->IsPaused())
        --mPausedBehaviors;
    // Taken out of the run list before destruction, so neither the tick nor the change notice
    // below can reach a dead pointer.
    mBehaviors.Remove(behavior);
    Remove(behavior);
    Behavior::Destroy(behavior);
    mMechanics.Erase(mechanic.GetValue());
    OnBehaviorChange(mechanic);
}

void PhysicsObject::ReleaseBehaviors() {
    // By index: a behaviour told of the change may not add keys, but the
    // walk keeps its place either way.
    for (std::size_t i = 0; i < mMechanics.size(); ++i) {
        Mechanics::Entry &e = mMechanics.begin()[i];
        if (!e.mBehavior)
            continue;
        Behavior *behavior = e.mBehavior;
        // Copied out of the entry, so the notice at the end of the pass does not depend on the
        // entry staying where it is.
        const UCrc32 key(e.mKey);
        if (behavior->IsPaused())
            --mPausedBehaviors;
        mBehaviors.Remove(behavior);
        Remove(behavior);
        Behavior::Destroy(behavior);
        // Only the pointer is cleared. Erasing the key would move the next entry into this slot
        // and the walk would skip it; Insert drops such empty keys when it needs room.
        e.mBehavior = nullptr;
        OnBehaviorChange(key);
    }
}

Behavior *PhysicsObject::FindBehavior(const UCrc32 &mechanic) {
    Mechanics::Entry *e = mMechanics.Find(mechanic.GetValue());
    // Null covers both a key that was never loaded and one whose behaviour has been released.
    return e ? e->mBehavior : nullptr;
}

bool PhysicsObject::IsBehaviorActive(const UCrc32 &mechanic) const {
    const Mechanics::Entry *e = mMechanics.Find(mechanic.GetValue());
    return e && e->mBehavior && !e->mBehavior->IsPaused();
}

void PhysicsObject::PauseBehavior(const UCrc32 &mechanic, bool pause) {
    if (Behavior *behavior = FindBehavior(mechanic))
        behavior->Pause(pause);
}

bool PhysicsObject::ResetBehavior(const UCrc32 &mechanic) {
    Behavior *behavior = FindBehavior(mechanic);
    if (!behavior)
        return false;
    behavior->Reset();
    return true;
}

void PhysicsObject::Reset() {
    mBehaviors.Reset();
}

void PhysicsObject::SetAttributes(const Attrib::Instance &instance) {
    // An instance without a collection is ignored, and the object keeps the attributes it has.
    if (instance.GetConstCollection())
        mAttributes.Change(instance.GetConstCollection());
}

void PhysicsObject::OnBehaviorChange(const UCrc32 &mechanic) {
    if (mechanic == UCrc32(BEHAVIOR_MECHANIC_RIGIDBODY)) {
        // Looked up again on release as well as on load, so the cached pointer does not outlive
        // the body behaviour. It happens before the loop below, so behaviours that ask this object
        // about its body during the notice get the current one.
        mRigidBody = Find<IRigidBody>();
        // The world follows the first body; the connection outlives a
        // released body until the object is killed.
        if (mRigidBody && !mBodyService) {
            UMath::Matrix4 matrix;
            GetBodyMatrix(matrix);
            WorldConn::Pkt_Body_Open open(matrix, mWorldID);
            mBodyService = OpenService(UCrc32(WorldConn::kWorldServer), &open);
        }
    }
    for (std::size_t i = 0; i < mBehaviors.size(); ++i)
        mBehaviors[i]->OnBehaviorChange(mechanic);
}

bool PhysicsObject::OnService(HSIMSERVICE service, Sim::Packet *packet) {
    // The packet type is checked because the cast that follows is unchecked; other services and
    // packet types are declined with false.
    if (!mBodyService || service != mBodyService || !packet ||
        packet->Type() != WorldConn::Pkt_Body_Service::SType())
        return false;
    auto *body = static_cast<WorldConn::Pkt_Body_Service *>(packet);
    // Without a body (the body behaviour released) the last frame stands.
    if (!mRigidBody)
        return false;
    GetBodyMatrix(body->mMatrix);
    body->mVelocity = mRigidBody->GetLinearVelocity();
    return true;
}

// ---- attachments and ownership ----

bool PhysicsObject::Attach(UCOM::IUnknown *object) {
    if (!mAttachments)
        return false;
    // Null and the entity already attached are refused, so attaching the same entity twice does
    // not detach it first.
    if (!object || (mEntity && Sim::IsSameObject(object, mEntity)))
        return false;
    if (Sim::IEntity *entity = object->QueryInterface<Sim::IEntity>()) {
        // An object has one entity at a time, so the previous one is detached before the pointers
        // change. mPlayer stays null for an entity that is not a player.
        DetachEntity();
        mEntity = entity;
        mPlayer = entity->QueryInterface<IPlayer>();
    }
    return mAttachments->Attach(object);
}

bool PhysicsObject::Detach(UCOM::IUnknown *object) {
    if (!mAttachments)
        return false;
    // The cached pointers are cleared before the attachment is undone, so code run by the
    // detaching no longer sees the entity here.
    if (mEntity && Sim::IsSameObject(object, mEntity)) {
        mEntity = nullptr;
        mPlayer = nullptr;
    }
    return mAttachments->Detach(object);
}

bool PhysicsObject::IsAttached(const UCOM::IUnknown *object) const {
    return mAttachments ? mAttachments->IsAttached(object) : false;
}

void PhysicsObject::OnAttached(IAttachable *object) {
    for (std::size_t i = 0; i < mBehaviors.size(); ++i)
        mBehaviors[i]->OnOwnerAttached(object);
}

void PhysicsObject::OnDetached(IAttachable *object) {
    for (std::size_t i = 0; i < mBehaviors.size(); ++i)
        mBehaviors[i]->OnOwnerDetached(object);
}

void PhysicsObject::AttachEntity(Sim::IEntity *entity) {
    if (entity)
        Attach(entity);
    else
        DetachEntity();
}

void PhysicsObject::DetachEntity() {
    if (mEntity) {
        Detach(mEntity);
        // Detach returns before clearing these when mAttachments is already gone, so they are
        // cleared here as well.
        mEntity = nullptr;
        mPlayer = nullptr;
    }
}

ISimable *PhysicsObject::GetOwner() const {
    return FindSimable(mOwner);
}

void PhysicsObject::SetOwnerObject(ISimable *pOwner) {
    mOwner = pOwner ? pOwner->GetInstanceHandle() : HSIMABLE{};
}

// Follows the chain of owners upward, so indirect owners count: if A belongs to B and B to C, A is
// owned by C but C is not owned by A.
bool PhysicsObject::IsOwnedBy(ISimable *queryObject) const {
    if (!queryObject || mOwner == HSIMABLE{})
        return false;
    const HSIMABLE wanted = queryObject->GetInstanceHandle();
    ISimable *current = FindSimable(mOwner);
    for (std::size_t step = 0; current && step < kMaxOwnerSteps; ++step) {
        if (current->GetInstanceHandle() == wanted)
            return true;
        ISimable *next = FindSimable(current->GetOwnerHandle());
        // An object that owns itself ends the chain at once instead of using up the step limit.
        if (next == current)
            return false;
        current = next;
    }
    return false;
}

bool PhysicsObject::IsOwnedByPlayer() const {
    // The walk starts at the owner, so an object without one answers false even if a player drives
    // it.
    ISimable *current = GetOwner();
    for (std::size_t step = 0; current && step < kMaxOwnerSteps; ++step) {
        if (current->IsPlayer())
            return true;
        const HSIMABLE next = current->GetOwnerHandle();
        if (next == HSIMABLE{} || next == current->GetInstanceHandle())
            return false;
        ISimable *owner = FindSimable(next);
        if (owner == current)
            return false;
        current = owner;
    }
    return false;
}

// ---- the body and the model ----

bool PhysicsObject::IsRigidBodySimple() const {
    return mRigidBody && mRigidBody->IsSimple();
}

const UMath::Vector3 &PhysicsObject::GetPosition() const {
    // Zero also stands for "no body", here and in the velocity and dimension getters below, so it
    // does not prove that the object is at the origin or at rest.
    return mRigidBody ? mRigidBody->GetPosition() : UMath::Vector3::kZero;
}

void PhysicsObject::GetBodyMatrix(UMath::Matrix4 &matrix) const {
    // Needs a body, as the pointer is not checked here; OnBehaviorChange, OnService and
    // GetTransform each test it before calling.
    mRigidBody->GetMatrix4(matrix);
    const UMath::Vector3 &p = mRigidBody->GetPosition();
    matrix.v3.x = p.x;
    matrix.v3.y = p.y;
    matrix.v3.z = p.z;
}

void PhysicsObject::GetTransform(UMath::Matrix4 &transform) const {
    if (!mRigidBody) {
        transform = UMath::Matrix4::kIdentity;
        return;
    }
    GetBodyMatrix(transform);
    // GetBodyMatrix writes only x, y and z of the last row; w must be 1 for the matrix to
    // translate points.
    transform.v3.w = 1.0f;
}

void PhysicsObject::GetLinearVelocity(UMath::Vector3 &velocity) const {
    velocity = mRigidBody ? mRigidBody->GetLinearVelocity() : UMath::Vector3::kZero;
}

void PhysicsObject::GetAngularVelocity(UMath::Vector3 &velocity) const {
    velocity = mRigidBody ? mRigidBody->GetAngularVelocity() : UMath::Vector3::kZero;
}

void PhysicsObject::GetDimension(UMath::Vector3 &dimension) const {
    dimension = mRigidBody ? mRigidBody->GetDimension() : UMath::Vector3::kZero;
}

void PhysicsObject::DebugObject() {
    if (mRigidBody)
        mRigidBody->Debug();
}

// Stimuli are stamped with the current simulation time and may be queued; without a sequencer the
// answer is false and the stimulus is lost.
bool PhysicsObject::ProcessStimulus(unsigned int stimulus) {
    EventSequencer::IEngine *sequencer = GetEventSequencer();
    if (!sequencer)
        return false;
    return sequencer->ProcessStimulus(stimulus, Sim::GetTime(), nullptr, EventSequencer::QUEUE_ALLOW);
}

// The model keeps the cause: collisions, damage and explosions read it there.
void PhysicsObject::SetCausality(HCAUSE cause, float time) {
    // Without a model the cause is dropped, and the two getters below then answer a null handle
    // and time 0.
    if (IModel *model = GetModel())
        model->SetCausality(cause, time);
}

HCAUSE PhysicsObject::GetCausality() const {
    const IModel *model = GetModel();
    return model ? model->GetCausality() : HCAUSE{};
}

float PhysicsObject::GetCausalityTime() const {
    const IModel *model = GetModel();
    return model ? model->GetCausalityTime() : 0.0f;
}
