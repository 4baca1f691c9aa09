/*
 * Ties the drawable side of each simulated vehicle to its world id: a ride goes through the car
 * loader, becomes a render record, and lights, flares and particle effects are then placed from
 * the body matrix the simulation publishes. The state runs from S_None to S_Loading in Load, to
 * S_Loaded in OnLoaded and to S_Updated in Update; Unload returns it to S_None. UpdateLoading
 * polls the loader for the middle step. The static passes walk the shared list of connections, and
 * the skin slots are one bit mask shared by them all.
 */
#include "World/VehicleRenderConn.hpp"

#include "generated/Events/ECommitRenderAssets.hpp"

#include <cmath>
#include <cstddef>

#include "AttribSys/AttribSys.hpp"
#include "Animation/BasicCharacterAnimEntity.hpp"
#include "Animation/NIS.hpp"
#include "Camera/Camera.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Misc/GameFlow.hpp"
#include "Nokra/FastMem.hpp"
#include "Nokra/bPrintf.hpp"
#include "Physics/CollisionGeometry.hpp"
#include "Render/AcidEffect.hpp"
#include "Render/EmitterSystem.hpp"
#include "Render/View.hpp"
#include "Sim/common/Sim.hpp"
#include "World/CarInfo.hpp"
#include "World/CarLoader.hpp"
#include "World/CarRender.hpp"
#include "World/CarRenderInfo.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Render/Light.hpp"
#include "World/Rain.hpp"
#include "World/RideInfo.hpp"
#include "World/VehicleCustomizations.hpp"
#include "World/common/WCollider.hpp"

namespace {

// The emitter-group class of the vehicles' effects.
constexpr Attrib::Key kEmitterGroupClass = Attrib::StringToKeyConst("emittergroup");

// Key 0 stands for no effect and gives null without a lookup, so callers take null as nothing to
// play.
const Attrib::Collection *EmitterGroup(unsigned int key) {
    return key ? Attrib::FindCollection(kEmitterGroupClass, key) : nullptr;
}

// m rotated (w = 0) by the 3 x 3 part of a row-vector matrix.
bVector3 Rotate(const bMatrix4 &m, const bVector4 &v) {
    return bVector3(v.x * m.v0.x + v.y * m.v1.x + v.z * m.v2.x, v.x * m.v0.y + v.y * m.v1.y + v.z * m.v2.y,
                    v.x * m.v0.z + v.y * m.v1.z + v.z * m.v2.z);
}

// The operands reach bMulMatrix with b ahead of a; Effect::World relies on this order to get local
// times world. The cast only drops const for the call.
bMatrix4 Product(const bMatrix4 &a, const bMatrix4 &b) {
    bMatrix4 out;
    bMulMatrix(&out, &b, const_cast<bMatrix4 *>(&a));
    return out;
}

const CameraMover *FirstMover(const View *view) {
    return view ? view->GetFirstCameraMover() : nullptr;
}

} // namespace

// Effect.

void *VehicleRenderConn::Effect::operator new(std::size_t size) noexcept {
    // Because this operator is noexcept, a null from Alloc makes the new expression yield null
    // without running the constructor.
    return gFastMem.Alloc(static_cast<uint32_t>(size), "VehicleRenderConn::Effect");
}

// The sized form is needed because the pool takes the size back; size and tag match those given by
// operator new.
void VehicleRenderConn::Effect::operator delete(void *p, std::size_t size) {
    gFastMem.Free(p, static_cast<uint32_t>(size), "VehicleRenderConn::Effect");
}

VehicleRenderConn::Effect::~Effect() {
    Release();
}

// Runs when the particle effect is deleted by someone else. Clearing the pointer keeps Release
// from deleting it again, and clearing the key makes the next Update with the same emitter key
// look like a change, so the effect is created anew.
void VehicleRenderConn::Effect::OnDeleted(void *self, AcidEffect *) {
    Effect *e = static_cast<Effect *>(self);
    e->mAcidEffect = nullptr;
    e->mKey = 0;
}

void VehicleRenderConn::Effect::Release() {
    if (!mAcidEffect)
        return;
    AcidEffect *e = mAcidEffect;
    // Pointer and subscription go before the delete, so the deletion does not come back through
    // OnDeleted and zero the key that Update is about to use or has stored.
    mAcidEffect = nullptr;
    e->UnSubscribe();
    delete e;
}

void VehicleRenderConn::Effect::World(const bMatrix4 *worldmatrix, bMatrix4 &out) const {
    out = worldmatrix ? Product(mLocalMatrix, *worldmatrix) : mLocalMatrix;
}

// Creation happens only when the key changes. The key is stored before the group is looked up, so
// a key that yields no effect is not tried again each frame, only after another key has come
// between.
void VehicleRenderConn::Effect::Update(const bMatrix4 *worldmatrix, unsigned int emitterkey, float dT,
                                       float emitter_intensity, const bVector3 *inherit_velocity) {
    bMatrix4 world;
    World(worldmatrix, world);
    if (emitterkey != mKey) {
        Release();
        mKey = emitterkey;
        if (mKey == 0)
            return;
        const Attrib::Collection *group = EmitterGroup(mKey);
        if (group && gEmitterSystem) {
            mAcidEffect = gEmitterSystem->CreateAcidEffect(group, 0x10800000u);
            if (mAcidEffect) {
                mAcidEffect->SubscribeToDeletion(this, &OnDeleted);
                mAcidEffect->SetLocalWorld(world);
            }
        }
    }
    if (!mAcidEffect)
        return;
    mAcidEffect->MoveTo(world);
    mAcidEffect->Enable();
    mAcidEffect->mIntensity = emitter_intensity;
    mAcidEffect->MakeOneShot(false);
    // A null velocity makes no call at all; it does not set the velocity to zero.
    if (inherit_velocity)
        mAcidEffect->SetInheritVelocity(*inherit_velocity);
    mAcidEffect->Update(dT);
}

// Disables without releasing: effect and key both stay, so a later Update with the same key
// enables the same effect again.
void VehicleRenderConn::Effect::Stop() {
    if (mAcidEffect)
        mAcidEffect->Disable();
}

void VehicleRenderConn::Effect::SetLocalWorld(const bMatrix4 &m) {
    if (mAcidEffect)
        mAcidEffect->SetLocalWorld(m);
}

// Leaves the loop held by this object alone: neither mAcidEffect nor mKey changes, so a loop and
// one-shots can play side by side.
void VehicleRenderConn::Effect::Fire(const bMatrix4 *worldmatrix, unsigned int emitterkey,
                                     float emitter_intensity, const bVector3 *inherit_velocity) {
    bMatrix4 world;
    World(worldmatrix, world);
    FireOneShotEffect(world, emitterkey, emitter_intensity, inherit_velocity);
}

// The pointer is not kept and no deletion is subscribed to, so the caller cannot move or stop the
// effect once it is fired.
void VehicleRenderConn::FireOneShotEffect(const bMatrix4 &localWorldMatrix, unsigned int emitterkey,
                                          float emitter_intensity, const bVector3 *inherit_velocity) {
    const Attrib::Collection *group = EmitterGroup(emitterkey);
    if (!group || !gEmitterSystem)
        return;
    AcidEffect *e = gEmitterSystem->CreateAcidEffect(group, 0x10C00000u);
    if (!e)
        return;
    e->mIntensity = emitter_intensity;
    e->MakeOneShot(true);
    e->mFlags |= 1u;
    e->SetLocalWorld(localWorldMatrix);
    if (inherit_velocity)
        e->SetInheritVelocity(*inherit_velocity);
}

// VehicleRenderConn.

VehicleRenderConn::VehicleRenderConn(uint32_t worldID)
    : Sim::Connection(Sim::ConnectionData{}), mAttributes(static_cast<const Attrib::Collection *>(nullptr)),
      mWorldRef(0) {
    // The car type stays 0 in this form, so Load refuses and no ride or render record comes from
    // it.
    mWorldRef.Set(worldID);
}

VehicleRenderConn::VehicleRenderConn(const Sim::ConnectionData &data, int carType)
    : Sim::Connection(data), mAttributes(static_cast<const Attrib::Collection *>(nullptr)), mCarType(carType),
      mWorldRef(0) {
    const CarTypeInfo *info = GetCarTypeInfo(static_cast<CarType>(carType));
    if (info)
        SetAttributes(Attrib::StringToLowerCaseKey(info->BaseModelName));
}

VehicleRenderConn::~VehicleRenderConn() {
    // The render record only borrows the collider, so its pointer is cleared before the collider
    // is destroyed; Unload deletes the record afterwards.
    if (mRenderInfo)
        mRenderInfo->mWCollider = nullptr;
    WCollider::Destroy(mWCollider);
    mWCollider = nullptr;
    Unload();
    // Unload returns early in state S_None, so this covers a connection whose world id was set but
    // which never loaded.
    mWorldRef.Unlock();
}

void VehicleRenderConn::SetAttributes(uint32_t key) {
    mAttributes.ChangeWithDefault(key);
}

// Must be asked before the new connection is constructed: with 3 listed it answers false and a
// fourth may be made, with 4 it prints and answers true.
bool VehicleRenderConn::RefuseWhenFull(const char *className) {
    if (UTL::Listable<VehicleRenderConn, kMaxConnections>::Count() < kMaxConnections)
        return false;
    bPrintf("%s: refused: the render table holds %u vehicles\n", className,
            static_cast<unsigned>(kMaxConnections));
    return true;
}

VehicleRenderConn *VehicleRenderConn::Find(uint32_t worldID) {
    for (VehicleRenderConn *c : GetList())
        if (c->GetWorldID() == worldID)
            return c;
    return nullptr;
}

// Fills the ride, hands it to the loader and normally returns in S_Loading, leaving the rest to
// UpdateLoading. True means the load was started, not that the car can be drawn yet.
bool VehicleRenderConn::Load(uint32_t worldID, CarRenderUsage usage, bool commit,
                             const VehicleCustomizations *customizations, bool low_rez) {
    if (mRenderInfo || mCarType == 0)
        return false;
    mWorldRef.Set(worldID);
    // Two or more cameras force the low-resolution ride even when the caller did not ask for it.
    const bool lowRez = low_rez || Sim::GetNumCameras() >= 2;
    mRideInfo = new RideInfo;
    mRideInfo->Init(mCarType, usage, 0, 0, lowRez ? 1 : 0, mAttachmentSystem);
    if (CarInfo_IsSkinned(static_cast<CarType>(mCarType))) {
        // Takes the lowest free slot of four and clears its bit. With the low bits of the mask at
        // 1100, n = 3 meets the first set bit, the bits become 1000 and mSkinSlot is 3. With none
        // free, mSkinSlot stays 0 and no composite name is set.
        for (int n = 1; n <= 4; ++n) {
            if (mOpenSkinSlots & (1u << (n - 1))) {
                mOpenSkinSlots &= ~(1u << (n - 1));
                mSkinSlot = n;
                break;
            }
        }
        if (mSkinSlot)
            mRideInfo->SetCompositeNameHash(mSkinSlot, usage == CarRenderUsage_Player);
    }
    // Stock parts go in first so that customizations can replace them, and both must be in the
    // ride before SetupLoading passes it to the loader.
    mRideInfo->SetStockParts();
    if (customizations)
        customizations->WriteTo(mRideInfo);
    SetupLoading(commit);
    TheCarLoader.BeginLoading(nullptr, nullptr);
    // Nothing to load (the loader said why): the car is drawable at once.
    if (mRideInfo->GetCarLoaderHandle() == 0)
        OnLoaded(new CarRenderInfo(mRideInfo));
    return true;
}

void VehicleRenderConn::SetupLoading(bool commit) {
    mRideInfo->SetCarLoaderHandle(TheCarLoader.Load(mRideInfo));
    mRideInfo->InstanceIndex = 0;
    // Without the event system (a viewer drawing cars on their own) there
    // is no queue to post to; Load's own BeginLoading starts the load.
    if (commit && EventSys::Internal::GetQueue(ECommitRenderAssets::kQueue))
        ECommitRenderAssets::Create();
    mState = S_Loading;
}

void VehicleRenderConn::Unload() {
    if (mState == S_None)
        return;
    // The record was built from the ride, so it goes first. The loader handle is read out of the
    // ride, so the ride is deleted only after the loader has let go.
    delete mRenderInfo;
    mRenderInfo = nullptr;
    if (mRideInfo) {
        TheCarLoader.Unload(mRideInfo->GetCarLoaderHandle());
        delete mRideInfo;
        mRideInfo = nullptr;
        // Slot n goes back as bit n - 1: slot 3 sets bit 2, where Load will find it again.
        if (mSkinSlot)
            mOpenSkinSlots |= 1u << (mSkinSlot - 1);
        mSkinSlot = 0;
    }
    mWorldRef.Unlock();
    mState = S_None;
}

void VehicleRenderConn::UpdateLoading() {
    for (VehicleRenderConn *c : GetList()) {
        if (c->mState != S_Loading || !c->mRideInfo)
            continue;
        // OnLoaded moves the state on to S_Loaded, so the next poll passes this connection over
        // and builds no second record.
        if (TheCarLoader.IsLoaded(c->mRideInfo->GetCarLoaderHandle()))
            c->OnLoaded(new CarRenderInfo(c->mRideInfo));
    }
}

// Takes ownership of info and deletes any earlier record. A null info still leaves the state at
// S_Loaded, which is why users of the record test mRenderInfo as well as the state.
void VehicleRenderConn::OnLoaded(CarRenderInfo *info) {
    mState = S_Loaded;
    // Unload leaves the collider in place, so a later load reuses it; the destructor destroys it.
    if (!mWCollider)
        mWCollider = WCollider::Create(GetWorldID(), WCollider::kColliderShape_Cylinder, 28, 0);
    delete mRenderInfo;
    mRenderInfo = info;
    if (!mRenderInfo)
        return;
    mRenderInfo->mWCollider = mWCollider;
    mRenderInfo->Init();
    const char *name = GetCarTypeName(static_cast<CarType>(mCarType));
    const CollisionGeometry::Collection *geometry =
        name ? CollisionGeometry::Lookup(UCrc32(stringhash32(name))) : nullptr;
    const CollisionGeometry::Bounds *root = geometry ? geometry->GetRoot() : nullptr;
    if (root) {
        const int16_t *p = root->fPivot, *h = root->fHalfDimensions;
        // The geometry holds int16 thousandths with its axes in another order. A pivot of (100,
        // 500, 1200) becomes the offset (1.2, -0.1, 0.5).
        mModelOffset = bVector4(p[2] / 1000.0f, -p[0] / 1000.0f, p[1] / 1000.0f, 0.0f);
        // Widened to float before squaring, since three squared int16 values can sum past the int
        // range. Half dimensions of (300, 400, 1200) give a radius of 1.3.
        const float hx = h[0], hy = h[1], hz = h[2];
        mRenderInfo->mRadius = std::sqrt(hx * hx + hy * hy + hz * hz) / 1000.0f;
    } else {
        mModelOffset = mRenderInfo->ModelOffset;
        mModelOffset.w = 0.0f;
    }
}

void VehicleRenderConn::RefreshRenderInfo() {
    if (mRenderInfo)
        mRenderInfo->Refresh();
}

void RefreshAllRenderInfo(int worldId) {
    for (VehicleRenderConn *c : VehicleRenderConn::GetList())
        if (c->mState >= VehicleRenderConn::S_Loaded &&
            (worldId == 0 || c->GetWorldID() == static_cast<uint32_t>(worldId)))
            c->RefreshRenderInfo();
}

void VehicleRenderConn::FetchData(float dT) {
    // A connection may close itself while fetching: walk a copy.
    VehicleRenderConn *list[kMaxConnections];
    // The array cannot overflow, as the list has the same capacity of 4. The copy covers a
    // connection closing itself; an OnFetch must not close one later in the list, whose pointer
    // here would dangle.
    std::size_t n = 0;
    for (VehicleRenderConn *c : GetList())
        list[n++] = c;
    for (std::size_t i = 0; i < n; ++i)
        list[i]->OnFetch(dT);
}

// Before S_Loaded this does nothing, so a packet served during loading does not show the car.
void VehicleRenderConn::Update(float) {
    if (!CanUpdate())
        return;
    mHide = false;
    mState = S_Updated;
}

void VehicleRenderConn::RenderAll(View *view, int reflection, unsigned int renderFlags) {
    for (VehicleRenderConn *c : GetList())
        c->OnRender(view, reflection, renderFlags);
    RenderNames(view);
}

void VehicleRenderConn::UpdateDynamicLights() {
    for (VehicleRenderConn *c : GetList()) {
        const bMatrix4 *body = c->GetBodyMatrix();
        if (!c->CanRender() || !c->mRenderInfo || !body)
            continue;
        CarRenderInfo &r = *c->mRenderInfo;
        constexpr int lastlight = kNumCarDynamicLights;
        for (int i = 0; i < lastlight; ++i) {
            eLight &l = r.DynamicLightsTable[i].Light;
            // The head light shines ahead, the tail light behind.
            const float sign = i == 0 ? 1.0f : -1.0f;
            const bVector3 d(sign * body->v0.x, sign * body->v0.y, sign * body->v0.z);
            l.Colour = i == 0 ? r.HeadlightColour : CarLightColours[i];
            l.Size = CarLightSize[i];
            l.DirectionX = d.x, l.DirectionY = d.y, l.DirectionZ = d.z;
            // The offset runs along the light's own direction. With the body at x = 10 facing +x,
            // an offset of 2 puts a head light at 12 and a tail light at 8.
            l.PositionX = body->v3.x + CarLightOffsets[i] * d.x;
            l.PositionY = body->v3.y + CarLightOffsets[i] * d.y;
            l.PositionZ = body->v3.z + CarLightOffsets[i] * d.z;
            l.FarStart = CarLightFarStart[i];
            l.FarEnd = static_cast<float>(CarLightAngles[i]);
            l.Falloff = CarLightFalloff[i];
            l.ScenerySectionNumber = 0;
        }
    }
}

void VehicleRenderConn::RenderFlares(View *view, int reflection, int renderFlareFlags) {
    UpdateDynamicLights();
    for (VehicleRenderConn *c : GetList()) {
        if (!c->CanRender() || !c->mRenderInfo)
            continue;
        bMatrix4 m;
        c->GetRenderMatrix(&m);
        // A point of view inside the car (bumper, hood) sees none of its lamps.
        const CameraMover *mover = FirstMover(view);
        if (mover && !const_cast<CameraMover *>(mover)->IsRenderCarPOV() && c->IsAnchorOf(view))
            continue;
        const bVector3 at(m.v3.x, m.v3.y, m.v3.z);
        c->mRenderInfo->RenderFlaresOnCar(view, &at, &m, 0, reflection, renderFlareFlags,
                                          c->GetUsage() != CarRenderUsage_Player);
    }
}

// RenderAll calls this for whichever view it draws, but only the first player's view gets past the
// first test.
void VehicleRenderConn::RenderNames(View *view) {
    if (!view || view->GetID() != EVIEW_PLAYER1)
        return;
    if (TheGameFlowManager.IsPaused() || DALInt(DAL_OPTIONS_NAMES_ABOVE_ON) == 0)
        return;
    if (INIS::mInstance && INIS::mInstance->IsPlaying())
        return;
    for (VehicleRenderConn *c : GetList())
        c->RenderDriverName(view);
}

void VehicleRenderConn::GetRenderMatrix(bMatrix4 *out) const {
    const bMatrix4 *body = GetBodyMatrix();
    // Without a published body the caller gets the identity, so the output is set on both paths.
    if (!body) {
        *out =
            bMatrix4{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0), bVector4(0, 0, 0, 1)};
        return;
    }
    *out = *body;
    // The offset is in body space and must be turned before it is subtracted. With offset (1, 0,
    // 0), a body whose v0 is (0, 1, 0) and a position of (10, 20, 0), the result is (10, 19, 0).
    const bVector3 o = Rotate(*body, mModelOffset);
    out->v3.x -= o.x;
    out->v3.y -= o.y;
    out->v3.z -= o.z;
}

bool VehicleRenderConn::IsAnchorOf(const View *view) const {
    const CameraMover *mover = FirstMover(view);
    return mover && mover->GetAnchor() && mover->GetAnchorID() == GetWorldID();
}

bool VehicleRenderConn::IsViewAnchor(const View *view) const {
    return IsAnchorOf(view);
}

bool VehicleRenderConn::IsViewAnchor() const {
    return IsViewAnchor(View::GetView(EVIEW_PLAYER1)) || IsViewAnchor(View::GetView(EVIEW_PLAYER2));
}

bool VehicleRenderConn::CheckForRain(const View *view) const {
    // Written as a negated greater-than, so a NaN intensity also counts as no rain.
    if (!view || !view->Precipitation || !(view->Precipitation->intensity > 0.0f))
        return false;
    const CameraMover *mover = FirstMover(view);
    const bMatrix4 *body = GetBodyMatrix();
    if (!mover || !mover->GetCamera() || !body)
        return false;
    const bVector3 &c = mover->GetCamera()->GetCurrentKey().Position;
    const float dx = c.x - body->v3.x, dy = c.y - body->v3.y, dz = c.z - body->v3.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d >= 60.0f)
        return false;
    const Rain &rain = *view->Precipitation;
    // Below 10 units, or for the car the camera follows, NoRain decides; otherwise NoRainAhead
    // does. At 30 units a followed car uses NoRain and another car NoRainAhead, while at 60 both
    // have already been turned away.
    if (d < 10.0f || mover->GetAnchorID() == GetWorldID())
        return rain.NoRain == 0;
    return rain.NoRainAhead == 0;
}

bool VehicleRenderConn::CheckForRain() const {
    return CheckForRain(View::GetView(EVIEW_PLAYER1)) || CheckForRain(View::GetView(EVIEW_PLAYER2));
}

CarRenderUsage VehicleRenderConn::GetUsage() const {
    return mRideInfo ? mRideInfo->GetCarRenderUsage() : CarRenderUsage_Invalid;
}

void VehicleRenderConn::SetAnimatedDriver(CBasicCharacterAnimEntity *driver,
                                          CBasicCharacterAnimEntity *passenger) {
    if (mRenderInfo)
        mRenderInfo->SetAnimatedDriver(driver, passenger);
}

uint32_t VehicleRenderConn::GetBasePaintColor() const {
    return mRenderInfo ? mRenderInfo->GetBodyPaint() : 0;
}

CBasicCharacterAnimEntity *VehicleRenderConn::GetAnimatedDriver() const {
    return mRenderInfo ? mRenderInfo->GetAnimatedDriver() : nullptr;
}

eModel *GetCarPartEModel(ISimable *object, CAR_SLOT_ID slot) {
    if (!object)
        return nullptr;
    const VehicleRenderConn *c = VehicleRenderConn::Find(object->GetWorldID());
    const CarRenderInfo *r = c ? c->GetRenderInfo() : nullptr;
    return r ? r->GetModel(slot, 0, r->GetMinLodLevel()) : nullptr;
}

bMatrix4 *Damage_UpdateMatrix(IAttachmentSystem *, CarRenderInfo *, const bMatrix4 *, int, bMatrix4 *out) {
    return out;
}

// The condition groups as (slot >= 0 && mRenderInfo), so a negative slot or a missing record gives
// 0.
uint32_t VehicleRenderConn::FindPart(int slot) const {
    return slot >= 0 && mRenderInfo ? mRenderInfo->FindCarPart(slot) : 0;
}
