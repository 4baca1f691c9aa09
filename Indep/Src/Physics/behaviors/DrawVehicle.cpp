/*
 * Feeds the renderer from a car's simulation state and turns pieces that break off into models of
 * their own. A service packet enters at DrawCar::OnService, which checks it and hands it to the
 * virtual overload, where a derived class runs its base first and then adds its own fields. The
 * interface pointers read there are cached in the constructors and looked up again in
 * OnBehaviorChange. Loose pieces are not stored in the car: Children finds them in the shared
 * model list by their parent. Vehicle_Part_Count is shared by all cars and limits SpawnModel.
 */
#include "Physics/behaviors/DrawVehicle.hpp"

#include <vector>

#include "AttribSys/AttribSys.hpp"
#include "Damage/IAttachmentSystem.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/IChassis.hpp"
#include "Interfaces/Simables/IDamageable.hpp"
#include "Interfaces/Simables/IDynamicsEntity.hpp"
#include "Interfaces/Simables/IEngine.hpp"
#include "Interfaces/Simables/IEngineDamage.hpp"
#include "Interfaces/Simables/IInput.hpp"
#include "Interfaces/Simables/INISCar.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/ISpikeable.hpp"
#include "Interfaces/Simables/ITransmission.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Interfaces/Simables/IWheelDamage.hpp"
#include "Nokra/bFloatToInt.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "Physics/CollisionGeometry.hpp"
#include "Physics/Explosion.hpp"
#include "Physics/PhysicsObject.hpp"
#include "Physics/dynamics/Articulation.hpp"
#include "World/VehicleFX.hpp"

// Raised in the Part constructor and lowered in its destructor, so it follows lifetime and not
// visibility: a hidden piece still takes up a place.
int Vehicle_Part_Count = 0;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;
constexpr Attrib::Key kKillOffScreenKey = 0xC141F7F8u; // "KILL_OFF_SCREEN"

UCrc32 TougeGoal() {
    // Hashed on the first call and kept, so the per-frame nitrous test compares keys without
    // hashing the text again.
    static const UCrc32 key(stringhash32("AIGoalTougeRace"));
    return key;
}

// The packet numbers the rear wheels right then left.
unsigned int TireIndex(unsigned int wheel) {
    // Indexed by the chassis wheel number, 0 to 3. The result is both an array index and a bit
    // number in the packet, so the two must not be mixed.
    static constexpr unsigned int kIndex[4] = {TIRE_FL, TIRE_FR, TIRE_RL, TIRE_RR};
    return wheel < 4 ? kIndex[wheel] : wheel;
}

float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// (value - min) / (max - min) in [0, 1]; 0 for a range of 1e-6 or less.
float Fraction(float value, float min, float max) {
    const float range = max - min;
    return range > 1e-6f ? Clamp((value - min) / range, 0.0f, 1.0f) : 0.0f;
}

const Attrib::Gen::pvehicle *VehicleAttributes(const IVehicle *vehicle) {
    return vehicle ? &vehicle->GetVehicleAttributes() : nullptr;
}

} // namespace

// True when a computer driver on the touge goal drives the car: it shows
// no nitrous.
static bool HidesNitrous(const IVehicle *vehicle) {
    // Without a vehicle or an AI interface the answer is false, and the nitrous is shown as the
    // engine reports it.
    const IVehicleAI *ai = vehicle ? vehicle->GetAIVehiclePtr() : nullptr;
    const DriverClass dc = vehicle ? vehicle->GetDriverClass() : DRIVER_NONE;
    return ai && dc != DRIVER_HUMAN && ai->GetGoalName() == TougeGoal();
}

// DrawVehicle.

DrawVehicle::DrawVehicle(const BehaviorParams &bp, unsigned int numInterfaces)
    : VehicleBehavior(bp, numInterfaces), IRenderable(bp.fowner), IModel(bp.fowner), IAttachable(bp.fowner),
      mGeometry(nullptr), mAttachments(new Sim::Attachments(this)), mCausality(HCAUSE{}),
      mCausalityTime(0.0f) {
    // The geometry is optional. A car whose owner has none keeps a null mGeometry, and SpawnModel
    // then refuses every piece.
    if (const CollisionGeometry::IBoundable *b = Behavior::GetOwner()->Find<CollisionGeometry::IBoundable>())
        mGeometry = b->GetGeometryNode();
}

// Virtual calls made here reach DrawVehicle's own versions, since the derived part is already
// gone. ReleaseChildModels leaves a fresh Attachments object behind, so the delete has to come
// after it.
DrawVehicle::~DrawVehicle() {
    StopEffects();
    ReleaseChildModels();
    delete mAttachments;
    mAttachments = nullptr;
}

// Looks the model up by its own handle. A model that found no place in the table does not get
// itself back.
bool DrawVehicle::IsListed() const {
    return FindModel(GetInstanceHandle()) == static_cast<const IModel *>(this);
}

// The Construct functions pass their new object through here. It takes ownership: a behaviour that
// is not listed is deleted, and the caller gets null in place of a car that nobody could find by
// handle.
template <class T> Behavior *DrawVehicle::Listed(T *behavior) {
    if (behavior && !behavior->IsListed()) {
        bPrintf("Physics: %s refused: the model table holds %u models\n", "draw behaviour",
                static_cast<unsigned>(Sim::Model::kMaxModels));
        delete behavior;
        return nullptr;
    }
    return behavior;
}

// Gives the null key when there is no vehicle or its attributes have no layout, as MODEL can't be
// read without one.
UCrc32 DrawVehicle::GetName() const {
    const Attrib::Gen::pvehicle *a = VehicleAttributes(GetVehicle());
    return a && a->GetLayoutPointer() ? UCrc32(a->MODEL().mHash32) : UCrc32::kNull;
}

WUID DrawVehicle::GetWorldID() const {
    return GetIOwner()->GetWorldID();
}

EventSequencer::IEngine *DrawVehicle::GetEventSequencer() const {
    return GetIOwner()->GetEventSequencer();
}

// The base class keeps no flag of its own: hidden means that the vehicle is missing or inactive.
// HideModel and ShowModel therefore switch the vehicle itself, not just its drawing.
bool DrawVehicle::IsHidden() const {
    return !GetVehicle() || !GetVehicle()->IsActive();
}

void DrawVehicle::HideModel() {
    if (GetVehicle())
        GetVehicle()->Deactivate();
}

void DrawVehicle::ShowModel() {
    if (GetVehicle())
        GetVehicle()->Activate();
}

void DrawVehicle::GetLinearVelocity(UMath::Vector3 &v) const {
    GetIOwner()->GetLinearVelocity(v);
}

void DrawVehicle::GetAngularVelocity(UMath::Vector3 &v) const {
    GetIOwner()->GetAngularVelocity(v);
}

void DrawVehicle::GetTransform(UMath::Matrix4 &matrix) const {
    GetIOwner()->GetTransform(matrix);
}

const Attrib::Collection *DrawVehicle::GetAttributes() const {
    return GetIOwner()->GetAttributes().GetConstCollection();
}

// Scans the whole model list on each call and returns a copy. Callers can then release pieces
// while they loop, without changing the list they are walking.
std::vector<IModel *> DrawVehicle::Children() const {
    std::vector<IModel *> children;
    for (IModel *model : UTL::Listable<IModel, Sim::Model::kMaxModels>::GetList())
        if (model != static_cast<const IModel *>(this) &&
            model->GetParentModel() == static_cast<const IModel *>(this))
            children.push_back(model);
    return children;
}

void DrawVehicle::EnumerateChildren(IModel::Enumerator *enumerator) const {
    if (!enumerator)
        return;
    // The enumerator stops the walk early by returning false.
    for (IModel *model : Children())
        if (!enumerator->OnModel(model))
            return;
}

IModel *DrawVehicle::GetChildModel(UCrc32 name) const {
    // A null name is refused, so it can't match a piece that was itself given the null name.
    if (name == UCrc32::kNull)
        return nullptr;
    for (IModel *model : Children())
        if (model->GetPartName() == name)
            return model;
    return nullptr;
}

// Every check comes before the allocation, so a refusal leaves nothing to undo. Null is a normal
// result that callers must expect: the part limit or the model table is full, or the geometry,
// bounds or attributes are not found.
IModel *DrawVehicle::SpawnModel(UCrc32 name, UCrc32 collisionName, UCrc32 attributes) {
    if (Vehicle_Part_Count >= kMaxParts || IModel::InstanceCount() >= Sim::Model::kMaxModels || !mGeometry)
        return nullptr;
    const CollisionGeometry::Collection *collection = mGeometry->fCollection.get();
    const CollisionGeometry::Bounds *bounds = collection ? collection->GetBounds(collisionName) : nullptr;
    if (!bounds)
        return nullptr;
    // A caller that passes the null key gets the attributes named by the collision bounds.
    if (attributes == UCrc32::kNull)
        attributes = UCrc32(bounds->fAttributeName);
    const Attrib::Collection *props =
        Attrib::FindCollection(Attrib::Gen::smackable::ClassKey(), attributes.GetValue());
    if (!props)
        return nullptr;
    return new Part(this, GetWorldID(), bounds, props, name);
}

void DrawVehicle::ReleaseModel() {
    ReleaseChildModels();
}

void DrawVehicle::ReleaseChildModels() {
    // A piece that loses its parent releases itself.
    for (IModel *model : Children()) {
        // An attachable piece is detached and not released directly; other models have no such
        // link and are released outright.
        if (IAttachable *piece = model->QueryInterface<IAttachable>())
            piece->Detach(static_cast<IModel *>(this));
        else
            model->ReleaseModel();
    }
    // Replaced and not just deleted, so that the car can take new attachments after its pieces are
    // gone.
    delete mAttachments;
    mAttachments = new Sim::Attachments(this);
}

// One effect exists per id. Playing an id again updates the running effect with the new values and
// does not start a second one; the null id is ignored.
void DrawVehicle::PlayEffect(UCrc32 id, const Attrib::Collection *effect, const UMath::Vector3 &position,
                             const UMath::Vector3 &magnitude, bool tracking) {
    if (id == UCrc32::kNull)
        return;
    Effect *found = FindEffect(id);
    if (!found) {
        found = new Effect(GetWorldID(), GetAttributes(), id);
        if (!found)
            return;
        mEffects.AddTail(found);
    }
    found->Set(effect, position, magnitude, nullptr, tracking, 0);
}

DrawVehicle::Effect *DrawVehicle::FindEffect(UCrc32 id) {
    // The list is circular and its head node is no effect, so reaching the head again means that
    // the id was not found.
    for (bNode *n = mEffects.HeadNode.Next; n != &mEffects.HeadNode; n = n->Next)
        if (static_cast<Effect *>(n)->Identifire == id)
            return static_cast<Effect *>(n);
    return nullptr;
}

void DrawVehicle::StopEffect(UCrc32 id) {
    if (Effect *e = FindEffect(id)) {
        // Unlinked before it is deleted, or the neighbours would still point at freed memory.
        e->Unlink();
        delete e;
    }
}

void DrawVehicle::StopEffects() {
    // Takes the first effect until none is left, so no pointer to a deleted node is needed to go
    // on.
    while (!mEffects.IsEmpty()) {
        Effect *e = static_cast<Effect *>(mEffects.HeadNode.Next);
        e->Unlink();
        delete e;
    }
}

// DrawVehicle::Part.

DrawVehicle::Part::Part(IModel *parent, WUID vehicleID, const CollisionGeometry::Bounds *geometry,
                        const Attrib::Collection *attributes, UCrc32 name)
    : Sim::Model(parent, geometry, name, 1), ITriggerableModel(this), mTrigger(nullptr),
      mAttributes(attributes), mOffScreenTask(false), mOffScreenTime(0.0f), mVehicleID(vehicleID) {
    // Paired with the decrement in the destructor; SpawnModel compares this count with kMaxParts.
    ++Vehicle_Part_Count;
}

DrawVehicle::Part::~Part() {
    RemoveTrigger();
    mOffScreenTask = false;
    --Vehicle_Part_Count;
}

// A missing attribute reads as 0, which means no limit: OnBeginSimulation starts no timer, and
// OnProcessFrame leaves the piece alone.
float DrawVehicle::Part::KillOffScreen() const {
    const void *p = mAttributes.GetAttributePointer(kKillOffScreenKey, 0);
    return p ? *static_cast<const float *>(p) : 0.0f;
}

// Sends the ids of both the car and the piece, so the fragment can be tied to the car it came
// from. The collision name is null when the piece has no geometry.
void DrawVehicle::Part::OpenFragment() {
    RenderConn::Pkt_VehicleFragment_Open open;
    open.mVehicleWorldID = mVehicleID;
    open.mWorldID = GetWorldID();
    open.mPartName = GetPartName();
    open.mColName = GetCollisionGeometry() ? UCrc32(GetCollisionGeometry()->fNameHash) : UCrc32::kNull;
    BeginDraw(UCrc32(RenderConn::kRenderServer), &open);
}

void DrawVehicle::Part::OnBeginSimulation() {
    if (mTrigger)
        mTrigger->Disable();
    OpenFragment();
    // The timer starts once and from zero; a second call while it runs does not reset the time
    // already counted.
    if (!mOffScreenTask && KillOffScreen() > 0.0f) {
        mOffScreenTask = true;
        mOffScreenTime = 0.0f;
    }
    if (mAttributes.GetLayoutPointer())
        StartSequencer(UCrc32(mAttributes.EventSequencer().mHash32));
}

bool DrawVehicle::Part::OnDraw(Sim::Packet *packet) {
    // The type is checked before the cast. The view state stored here is what OnProcessFrame later
    // asks for through InView.
    if (packet && packet->Type() == RenderConn::Pkt_VehicleFragment_Service::SType()) {
        const auto *p = static_cast<const RenderConn::Pkt_VehicleFragment_Service *>(packet);
        SetViewState(p->mInView, p->mDistanceToView);
    }
    return true;
}

void DrawVehicle::Part::OnProcessFrame(float dT) {
    const float kill = KillOffScreen();
    if (!mOffScreenTask || kill <= 0.0f)
        return;
    // Only an unbroken time out of view counts, as one frame in view sets it back to 0. With a
    // limit of 2.0 and steps of 0.5, the fourth step reaches 2.0 and the piece stays; the fifth
    // makes 2.5 and releases it.
    if (InView())
        mOffScreenTime = 0.0f;
    else
        mOffScreenTime += dT;
    // Kept as the last step, so no member is touched once the piece has been released.
    if (mOffScreenTime > kill)
        ReleaseModel();
}

// A simulated body knows best where the piece is, so it is asked first. A piece at rest has its
// trigger's matrix, and one with neither reports the identity.
void DrawVehicle::Part::GetTransform(UMath::Matrix4 &matrix) const {
    if (ISimable *simable = GetSimable())
        simable->GetTransform(matrix);
    else if (mTrigger)
        mTrigger->GetObjectMatrix(matrix);
    else
        matrix = UMath::Matrix4::kIdentity;
}

void DrawVehicle::Part::HideModel() {
    EndDraw();
}

void DrawVehicle::Part::ShowModel() {
    OpenFragment();
}

void DrawVehicle::Part::PlaceTrigger(const UMath::Matrix4 &matrix, bool enable) {
    const CollisionGeometry::Bounds *b = GetCollisionGeometry();
    const UMath::Vector3 dim = b ? b->GetHalfDimensions() : UMath::Vector3::kZero;
    // A box with no size on any axis can't be hit, so an existing trigger is removed as well. A
    // box that is flat on one or two axes still gets one.
    if (dim.x == 0.0f && dim.y == 0.0f && dim.z == 0.0f) {
        RemoveTrigger();
        return;
    }
    if (!mTrigger) {
        mTrigger = new SmackableTrigger(GetInstanceHandle(), matrix, dim, 0);
    } else {
        // An existing trigger is moved and enabled first; the test below then switches it off
        // again if the caller asked for a disabled one.
        mTrigger->Move(matrix, dim);
        mTrigger->Enable();
    }
    if (mTrigger && !enable)
        mTrigger->Disable();
}

void DrawVehicle::Part::OnEndDraw() {
    RemoveTrigger();
    mOffScreenTask = false;
    ReleaseSequencer();
    StopEffects();
}

void DrawVehicle::Part::RemoveTrigger() {
    delete mTrigger;
    // The null lets OnEndDraw and the destructor both call this without freeing the trigger twice.
    mTrigger = nullptr;
}

// DrawCar.

DrawCar::DrawCar(const BehaviorParams &bp, CarRenderUsage usage)
    : DrawVehicle(bp, 0), mRenderService(nullptr), mChassis(nullptr), mDamage(nullptr),
      mVehicleDamage(nullptr), mRBVehicle(nullptr), mNIS(nullptr), mSpikeDamage(nullptr),
      mWheelDamage(nullptr), mInView(false), mDistanceToView(0.0f), mHidden(false), mUsage(usage) {
    // Each of these lookups may give null, and the code that fills the packet tests the pointer
    // before using it.
    PhysicsObject *owner = Behavior::GetOwner();
    mChassis = owner->Find<IChassis>();
    mDamage = owner->Find<IDamageable>();
    mSpikeDamage = owner->Find<ISpikeable>();
    mVehicleDamage = owner->Find<IDamageableVehicle>();
    mRBVehicle = owner->Find<IRBVehicle>();
    mNIS = owner->Find<INISCarControl>();
    mWheelDamage = owner->Find<IWheelDamage>();
    // A car without a chassis has nothing to draw from.
    if (mChassis && IsListed())
        OpenRenderService();
}

DrawCar::~DrawCar() {
    // ReleaseModel may have closed the service already; it sets the handle to null, so it is not
    // closed a second time.
    if (mRenderService)
        CloseService(mRenderService);
    mRenderService = nullptr;
}

void DrawCar::OpenRenderService() {
    const Attrib::Gen::pvehicle *a = VehicleAttributes(GetVehicle());
    // A car without a model name is hashed as an empty string, so that bStringHash is not handed a
    // null pointer.
    const char *model = a && a->GetLayoutPointer() && a->MODEL().GetString() ? a->MODEL().GetString() : "";
    RenderConn::Pkt_Car_Open open;
    open.mModelHash = bStringHash(model);
    open.mWorldID = GetIOwner()->GetWorldID();
    open.mUsage = mUsage;
    open.mCustomizations = GetVehicle() ? GetVehicle()->GetCustomizations() : nullptr;
    open.mPhysicsKey = GetIOwner()->GetAttributes().GetCollection();
    open.mSpoolLoad = GetVehicle() && GetVehicle()->IsSpooled();
    open.mLowRez = GetVehicle() && GetVehicle()->IsLowRez();
    open.mAttachmentSystem = Behavior::GetOwner()->Find<IAttachmentSystem>();
    mRenderService = OpenService(UCrc32(RenderConn::kRenderServer), &open);
}

// A changed mechanic can bring a different object behind an interface, so the pointers that depend
// on it are looked up again. A new interface cached in the constructor needs its line here too, or
// it could go stale.
void DrawCar::OnBehaviorChange(const UCrc32 &mechanic) {
    PhysicsObject *owner = Behavior::GetOwner();
    const uint32_t m = mechanic.GetValue();
    if (m == BEHAVIOR_MECHANIC_SUSPENSION.mHash32) {
        mChassis = owner->Find<IChassis>();
        mNIS = owner->Find<INISCarControl>();
    } else if (m == BEHAVIOR_MECHANIC_RIGIDBODY.mHash32) {
        mRBVehicle = owner->Find<IRBVehicle>();
    } else if (m == BEHAVIOR_MECHANIC_DAMAGE.mHash32) {
        mDamage = owner->Find<IDamageable>();
        mVehicleDamage = owner->Find<IDamageableVehicle>();
        mSpikeDamage = owner->Find<ISpikeable>();
        mWheelDamage = owner->Find<IWheelDamage>();
    }
}

// Adds two reasons to the vehicle's own: the mHidden flag and a pause. With the flag set, a
// vehicle that becomes active again by another route stays hidden until ShowModel is called.
bool DrawCar::IsHidden() const {
    return mHidden || !GetVehicle() || !GetVehicle()->IsActive() || IsPaused();
}

void DrawCar::HideModel() {
    DrawVehicle::HideModel();
    mHidden = true;
}

void DrawCar::ShowModel() {
    DrawVehicle::ShowModel();
    // Else a car hidden once would never be drawn again.
    mHidden = false;
}

// An open service is not enough: the connection must also report that it is ready.
bool DrawCar::IsRenderable() const {
    return mRenderService && CheckService(mRenderService) == Sim::CONNSTATUS_READY;
}

void DrawCar::ReleaseModel() {
    // The base calls the virtual ReleaseChildModels, so this also clears the hidden parts kept in
    // mParts.
    DrawVehicle::ReleaseModel();
    if (mRenderService)
        CloseService(mRenderService);
    mRenderService = nullptr;
}

void DrawCar::ReleaseChildModels() {
    DrawVehicle::ReleaseChildModels();
    mParts.clear();
}

void DrawCar::HidePart(const UCrc32 &part) {
    // Counts requests, so hides and shows must balance. After two hides and one show the count is
    // 1 and the part is still hidden.
    ++mParts[part.GetValue()];
}

void DrawCar::ShowPart(const UCrc32 &part) {
    auto it = mParts.find(part.GetValue());
    if (it == mParts.end())
        return;
    // The entry is erased at 0 because IsPartVisible tests only whether it exists. Showing a part
    // that was not hidden returns above, so counts never go negative.
    if (--it->second <= 0)
        mParts.erase(it);
}

bool DrawCar::OnService(HSIMSERVICE service, Sim::Packet *packet) {
    // Packets for another service or of another type are refused before the cast below relies on
    // the type.
    if (!service || service != mRenderService || !packet ||
        packet->Type() != RenderConn::Pkt_Car_Service::SType())
        return false;
    if (IsHidden()) {
        // Cleared so that InView does not go on giving the answer of the last drawn frame.
        mInView = false;
        return false;
    }
    OnService(*static_cast<RenderConn::Pkt_Car_Service *>(packet));
    return true;
}

// Needs a chassis; FillWheels, which calls this, runs only when there is one.
float DrawCar::DrawnSteering(unsigned int wheel) const {
    const IVehicle *vehicle = GetVehicle();
    const IInput *input = Behavior::GetOwner()->Find<IInput>();
    const float steer = input ? input->GetControlSteering() : 0.0f;
    const float slip = vehicle ? vehicle->GetSlipAngle() : 0.0f;
    // Drift steering is used only for a drift-style driver moving faster than 1 whose steering and
    // slip have the same sign. Steering of 0.4 with a slip of -0.1 falls through to the chassis
    // angle.
    const bool drift = vehicle && vehicle->GetDriverStyle() == STYLE_DRIFT && vehicle->GetSpeed() > 1.0f &&
                       ((steer > 0.0f && slip > 0.0f) || (steer < 0.0f && slip < 0.0f)) &&
                       (slip > 0.0f ? slip : -slip) > 0.0416667f;
    if (drift)
        return (steer - 0.5f) * (kPi * 0.5f);
    // The chassis gives the angle in turns: 0.05 becomes about 0.314 radians. The result is kept
    // within half a turn either way.
    return Clamp(mChassis->GetWheelSteer(wheel) * kTwoPi, -kPi, kPi);
}

void DrawCar::FillLights(RenderConn::Pkt_Car_Service &packet) const {
    IVehicle *vehicle = GetVehicle();
    if (!mVehicleDamage)
        return;
    // The table ends at LIGHT_NONE, and entries without a marker are skipped. Damage is tested
    // before glare, so a broken light is not switched on here. A cracked light is marked
    // separately and can still be lit.
    for (const VehicleFX::Maps *m = VehicleFX::GetMaps(); m->id != VehicleFX::LIGHT_NONE; ++m) {
        if (m->marker == 0)
            continue;
        const uint32_t bits = m->id;
        if (mVehicleDamage->IsLightDamaged(m->id)) {
            packet.mBrokenLights |= bits;
        } else if (vehicle && vehicle->IsGlareOn(m->id)) {
            packet.mLights |= bits;
        } else {
            packet.mLights &= ~bits;
        }
        if (mVehicleDamage->IsLightCracked(m->id))
            packet.mCrackedLights |= bits;
    }
    for (const VehicleFX::WindowMaps *w = VehicleFX::GetWindowMaps(); w->id != VehicleFX::WINDOW_NONE; ++w) {
        if (mVehicleDamage->IsWindowDamaged(w->id))
            packet.mBrokenWindows |= w->id;
        if (mVehicleDamage->IsWindowCracked(w->id))
            packet.mCrackedWindows |= w->id;
    }
}

void DrawCar::FillWheels(RenderConn::Pkt_Car_Service &packet) const {
    const int n = mChassis->GetNumWheels();
    // Stops at four wheels, the number that TireIndex maps. Chassis calls take the chassis number,
    // packet fields the mapped one.
    for (int w = 0; w < n && w < 4; ++w) {
        const unsigned int i = static_cast<unsigned int>(w);
        const unsigned int idx = TireIndex(i);
        const unsigned int bit = 1u << idx;
        if (i < 2)
            packet.mSteering[idx] = -DrawnSteering(i);
        // Example: a compression of 0.10, a ride height of 0.30 and a radius of 0.35 give 0.15.
        packet.mCompressions[idx] =
            mChassis->GetCompression(i) - mChassis->GetRideHeight(i) + mChassis->GetWheelRadius(i);
        // Turns spin into speed at the tread: 40 radians per second on a radius of 0.35 gives 14.
        packet.mWheelSpeed[idx] = mChassis->GetWheelAngularVelocity(w) * mChassis->GetWheelRadius(i);
        const bool onGround = mChassis->IsWheelOnGround(i);
        if (onGround) {
            const float skid = mChassis->GetWheelSkid(i);
            const float slip = mChassis->GetWheelSlip(i);
            // Only slip beyond what the tire tolerates is sent. A slip of -1.5 with 0.5 tolerated
            // gives 1.0; a slip of 0.3 gives 0.
            const float excess = (slip < 0.0f ? -slip : slip) - mChassis->GetToleratedSlip(i);
            packet.mTireSkid[idx] = skid < 0.0f ? -skid : skid;
            packet.mTireSlip[idx] = excess > 0.0f ? excess : 0.0f;
        } else {
            packet.mTireSkid[idx] = 0.0f;
            packet.mTireSlip[idx] = 0.0f;
        }
        // The ground bit is set or cleared each time, and the other wheels' bits are kept.
        packet.mGroundState = onGround ? (packet.mGroundState | static_cast<int>(bit))
                                       : (packet.mGroundState & ~static_cast<int>(bit));
        if (mSpikeDamage && mSpikeDamage->GetTireDamage(i) == TIRE_DAMAGE_BLOWN)
            packet.mBlowOuts |= static_cast<int>(bit);
        if (mWheelDamage && mWheelDamage->GetWheelDamage(i) == WHEEL_DAMAGE_BENT)
            packet.mWheelDamage |= static_cast<int>(bit);
        packet.mSurfaces[idx] = mChassis->GetWheelRoadSurface(i);
        packet.mTireSlipRatio[idx] = mChassis->GetWheelSlipRatio(i);
        packet.mTireLoad[idx] = mChassis->GetWheelLoad(i);
        packet.mTireDynamicSlipAngle[idx] = mChassis->GetWheelDynamicSlipAngle(i);
        packet.mTireEdgeOfControlSlipAngleLow[idx] = mChassis->GetWheelEdgeOfControlSlipAngleLow(w);
        packet.mTireEdgeOfControlSlipAngleHigh[idx] = mChassis->GetWheelEdgeOfControlSlipAngleHigh(w);
        packet.mTireToleratedSlipRatio[idx] = mChassis->GetWheelToleratedSlipRatio(w);
    }
    packet.mDriveshaftInducedBodyRoll = mChassis->GetDriveshaftTorqueEffect();
}

// Runs only for a car that is not hidden. Derived classes call it first and then add to the same
// packet.
void DrawCar::OnService(RenderConn::Pkt_Car_Service &packet) {
    IVehicle *vehicle = GetVehicle();
    PhysicsObject *owner = Behavior::GetOwner();
    mInView = packet.mInView;
    mDistanceToView = packet.mDistanceToView;
    if (mRBVehicle) {
        const eInvulnerablitiy inv = mRBVehicle->GetInvulnerability();
        if (inv == INVULNERABLE_FROM_MANUAL_RESET || inv == INVULNERABLE_FROM_RESET)
            packet.mFlashing = true;
    }
    if (const IPlayer *player = GetIOwner()->GetPlayer())
        packet.mInGameBreaker = player->InGameBreaker();
    if (vehicle) {
        packet.mIsGhostCar = vehicle->GetDriverClass() == DRIVER_GHOST;
        packet.mStyle = vehicle->GetDriverStyle();
        packet.mDriverClass = vehicle->GetDriverClass();
    }
    FillLights(packet);
    packet.mDraftValue = 0.0f;
    const IDynamicsEntity *entity = owner->Find<IDynamicsEntity>();
    // A car joined to another gets no extra roll or pitch; any other car uses the chassis's single
    // render motion for both.
    if (entity && Dynamics::Articulation::IsJoined(entity)) {
        packet.mExtraBodyRoll = 0.0f;
        packet.mExtraBodyPitch = 0.0f;
    } else if (mChassis) {
        packet.mExtraBodyRoll = packet.mExtraBodyPitch = mChassis->GetRenderMotion();
    }
    if (mDamage) {
        packet.mDamageInfo = mDamage->GetZoneDamage();
        IAttachmentSystem *attachments = owner->Find<IAttachmentSystem>();
        packet.mCarDamageLevel = attachments ? bFloatToInt(attachments->GetCarDamageValue()) : 0;
    }
    // The hide count doesn't matter here: a part that has an entry is hidden.
    for (const auto &part : mParts)
        packet.HidePart(UCrc32(part.first));
    if (mChassis)
        FillWheels(packet);
    if (mNIS) {
        packet.mAnimatedCarPitch = mNIS->GetAnimPitch();
        packet.mAnimatedCarRoll = mNIS->GetAnimRoll();
        packet.mAnimatedCarShake = mNIS->GetAnimShake();
    }
}

// DrawTraffic, DrawNISCar, DrawCopCar.

Behavior *DrawTraffic::Construct(const BehaviorParams &bp) {
    return Listed(new DrawTraffic(bp));
}

Behavior *DrawNISCar::Construct(const BehaviorParams &bp) {
    return Listed(new DrawNISCar(bp));
}

Behavior *DrawCopCar::Construct(const BehaviorParams &bp) {
    return Listed(new DrawCopCar(bp));
}

// DrawPerformanceCar.

DrawPerformanceCar::DrawPerformanceCar(const BehaviorParams &bp, CarRenderUsage usage)
    : DrawCar(bp, usage), mTransmission(nullptr), mEngine(nullptr) {
    mTransmission = Behavior::GetOwner()->Find<ITransmission>();
    mEngine = Behavior::GetOwner()->Find<IEngine>();
}

void DrawPerformanceCar::OnBehaviorChange(const UCrc32 &mechanic) {
    DrawCar::OnBehaviorChange(mechanic);
    // The transmission is refreshed together with the engine, under the same mechanic.
    if (mechanic.GetValue() == BEHAVIOR_MECHANIC_ENGINE.mHash32) {
        mTransmission = Behavior::GetOwner()->Find<ITransmission>();
        mEngine = Behavior::GetOwner()->Find<IEngine>();
    }
}

void DrawPerformanceCar::OnService(RenderConn::Pkt_Car_Service &packet) {
    DrawCar::OnService(packet);
    // Both are needed for the fields below; without them the packet keeps what DrawCar put in it.
    if (!mEngine || !mTransmission)
        return;
    const GearID gear = mTransmission->GetGear();
    packet.mGear = gear;
    packet.mShift = mTransmission->GetShiftStatus();
    packet.mNos = mEngine->IsNOSEngaged() && !HidesNitrous(GetVehicle());
    const bool staging = GetVehicle() && GetVehicle()->IsStaging();
    // Engine speed and power are written only in reverse, in neutral or while staging. At 4500 rpm
    // in a range of 1000 to 8000 the speed sent is 0.5.
    if (gear == G_REVERSE || gear == G_NEUTRAL || staging) {
        packet.mEngineSpeed = Fraction(mEngine->GetRPM(), mEngine->GetMinRPM(), mEngine->GetMaxRPM());
        packet.mEnginePower =
            Fraction(mEngine->GetHorsePower(), mEngine->GetMinHorsePower(), mEngine->GetMaxHorsePower());
    }
}

// DrawRaceCar.

Behavior *DrawRaceCar::Construct(const BehaviorParams &bp) {
    // The vehicle is looked up before anything is built, because its driver class decides the
    // usage passed to the constructor.
    const IVehicle *vehicle = bp.fowner ? bp.fowner->Find<IVehicle>() : nullptr;
    if (!vehicle)
        return nullptr;
    // Stands for driver classes not named in the switch.
    CarRenderUsage usage = CarRenderUsage_AIRacer;
    switch (vehicle->GetDriverClass()) {
    case DRIVER_HUMAN:
    case DRIVER_GHOST:
    case DRIVER_HUB:
        usage = CarRenderUsage_Player;
        break;
    case DRIVER_REMOTE:
        usage = CarRenderUsage_RemotePlayer;
        break;
    default:
        break;
    }
    return Listed(new DrawRaceCar(bp, usage));
}

DrawRaceCar::DrawRaceCar(const BehaviorParams &bp, CarRenderUsage usage)
    : DrawPerformanceCar(bp, usage), mEngineDamage(nullptr) {
    mEngineDamage = Behavior::GetOwner()->Find<IEngineDamage>();
}

void DrawRaceCar::OnBehaviorChange(const UCrc32 &mechanic) {
    if (mechanic.GetValue() == BEHAVIOR_MECHANIC_ENGINE.mHash32)
        mEngineDamage = Behavior::GetOwner()->Find<IEngineDamage>();
    DrawPerformanceCar::OnBehaviorChange(mechanic);
}

void DrawRaceCar::OnService(RenderConn::Pkt_Car_Service &packet) {
    // The base fills the car and engine fields first; this class adds the blown engine and the
    // overhead text.
    DrawPerformanceCar::OnService(packet);
    if (mEngineDamage)
        packet.mEngineBlown = mEngineDamage->IsBlown();
    FillOverheadString(packet);
}

void DrawRaceCar::FillOverheadString(RenderConn::Pkt_Car_Service &packet) const {
    GRaceStatus *status = GRaceStatus::fObj;
    if (!status)
        return;
    // Cleared before the checks below, so a racer with no label this time does not keep an earlier
    // one.
    packet.SetOverheadString("");
    const GRaceParameters *parameters = status->GetRaceParameters();
    const GRacerInfo *racer = status->GetRacerInfo(GetIOwner());
    if (!parameters || !racer)
        return;
    int online = 0;
    // A failed read counts as offline.
    if (!gTheDALManager.GetInt(INT_EVENT_IS_ONLINE, online, -1, -1, -1))
        online = 0;
    // Online, human racers show their name and others show nothing. Offline, only computer racers
    // in a group handicap race are labelled, with their group name.
    if (online != 0) {
        if (racer->GetIsHuman())
            packet.SetOverheadString(racer->mName);
    } else if (parameters->GetHandicapMode() == GRace::kHandicap_Group && !racer->GetIsHuman()) {
        packet.SetOverheadString(racer->mGroupName);
    }
}
