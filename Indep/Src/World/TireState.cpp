/*
 * Turns a tyre's contact with the ground into skid marks, particle effects and a force field.
 * UpdateWorld finds the face under the tyre and, when the surface or condition has changed, has
 * SetSurface choose an emitter key and value range for each of the four effects. DoSkids, DoFX and
 * GroundNormal then work from that stored face, so UpdateWorld has to run before them. Choosing an
 * effect only records a key; the live group is made later, when an update has an intensity above
 * zero.
 */
#include "World/TireState.hpp"

#include <cmath>

#include "AttribSys/AttribSys.hpp"
#include "Generated/AttribSys/simsurface.hpp"
#include "Lumivex/eScreenBuffersE.hpp"
#include "Nokra/FastMem.hpp"
#include "Render/AcidEffect.hpp"
#include "Render/AcidForceField.hpp"
#include "Render/EmitterSystem.hpp"
#include "Render/Render.hpp"
#include "Animation/NIS.hpp"
#include "Sim/common/Sim.hpp"
#include "World/common/WCollider.hpp"

bool NISSmokeOverride = false;
float Tweak_MaxTimeSlippingToEmitSmoke = 10.0f;
int Tweak_DoFXSlip = 1, Tweak_DoFXSlide = 1, Tweak_DoFXSmoke = 1, Tweak_DoFXDrive = 1;
int SkipFEDisableSmoke = 0;

namespace {

constexpr Attrib::Key kEmitterGroupClass = Attrib::StringToKeyConst("emittergroup");
// The emitter group every surface inherits: no effect.
constexpr Attrib::Key kDefaultGroup = 0xEEC2271Au;

float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// CreateFX subscribes this for the group it makes. Clearing the pointer stops the holder from
// using a deleted group, and clearing the key lets the next CreateFX make a new one.
void OnEffectDeleted(void *self, AcidEffect *) {
    auto *e = static_cast<SurfaceEffects::Effect *>(self);
    e->mGroup = nullptr;
    e->mGroupKey = 0;
}

// Car axes to collision axes.
UMath::Vector3 ToCollision(const bVector3 &p) {
    // Car point (1, 2, 3) becomes (-2, 3, 1): height moves from z to y. GroundNormal's last line
    // is the inverse, so the two must change together.
    return UMath::Vector3(-p.y, p.z, p.x);
}

} // namespace

namespace SurfaceEffects {

Effect::~Effect() {
    ReleaseFX();
}

void Effect::Set(const Attrib::RefSpec &spec) {
    // Only the wanted key changes here. A live group of another key stays until CreateFX compares
    // the two keys or ReleaseFX is called.
    mEmitterKey = spec.GetCollectionKey();
}

void Effect::ReleaseFX() {
    if (!mGroup)
        return;
    // The members are cleared and the subscription ended before the delete, so this object no
    // longer refers to the group while it is being destroyed.
    AcidEffect *e = mGroup;
    mGroup = nullptr;
    mGroupKey = 0;
    e->UnSubscribe();
    delete e;
}

bool Effect::CreateFX(const bMatrix4 &matrix) {
    // A group already made from the wanted key is reused, which lets UpdateEffect call this on
    // every update without restarting the effect.
    if (mGroup && mGroupKey == mEmitterKey)
        return true;
    // The old group goes before the new key is checked, so a key that stands for no effect also
    // ends the previous one.
    ReleaseFX();
    if (mEmitterKey == 0 || mEmitterKey == kDefaultGroup || !gEmitterSystem)
        return false;
    const Attrib::Collection *group = Attrib::FindCollection(kEmitterGroupClass, mEmitterKey);
    if (!group)
        return false;
    mGroup = gEmitterSystem->CreateAcidEffect(group, 0x40000000u);
    if (!mGroup)
        return false;
    mGroupKey = mEmitterKey;
    mGroup->Enable();
    mGroup->SubscribeToDeletion(this, &OnEffectDeleted);
    mGroup->SetLocalWorld(matrix);
    return true;
}

void Effect::UpdateEffect(float intensity, const bVector3 &velocity, const bMatrix4 &car_matrix, float dT,
                          const bVector4 &pos) {
    bMatrix4 m = car_matrix;
    // The effect keeps the car's orientation but sits at pos, which DoFX gives as the ground point
    // under the tyre.
    m.v3 = bVector4(pos.x, pos.y, pos.z, 1.0f);
    if (ViewMode::GetCurrent() == EVIEWMODE_TWOH)
        intensity *= 0.5f;
    // At zero the group is switched off but kept and still moved, so it can resume at the right
    // place without being created again.
    if (intensity <= 0.0f) {
        if (mGroup) {
            mGroup->Disable();
            mGroup->MoveTo(m);
        }
        return;
    }
    if (!CreateFX(m))
        return;
    mGroup->Enable();
    mGroup->MoveTo(m);
    mGroup->SetInheritVelocity(velocity);
    mGroup->mIntensity = intensity;
    mGroup->Update(dT);
}

void RampedEffect::Set(const Attrib::RefSpec &spec, float min, float max) {
    Effect::Set(spec);
    mMinValue = min;
    mMaxValue = max;
}

void RampedEffect::Update(float value, const bVector3 &velocity, const bMatrix4 &car_matrix, float dT,
                          const bVector4 &pos) {
    // Maps the size of value linearly onto 0 to 1. With a range of 10 to 30, a value of -20 gives
    // (20 - 10) / 20 = 0.5. An empty or reversed range gives 0 instead of dividing by it.
    const float range = mMaxValue - mMinValue;
    const float intensity = range > 1e-6f ? Clamp((std::fabs(value) - mMinValue) / range, 0.0f, 1.0f) : 0.0f;
    UpdateEffect(intensity, velocity, car_matrix, dT, pos);
}

} // namespace SurfaceEffects

bTList<TireState> &TireState::List() {
    // Built on the first call, so the list exists before the first tyre state is added to it,
    // whatever the order of static initialisation.
    static bTList<TireState> list;
    return list;
}

void *TireState::operator new(std::size_t size) noexcept {
    // Being noexcept, a null return makes the new expression yield null without running the
    // constructor, so the creator has to check the result.
    return gFastMem.Alloc(static_cast<uint32_t>(size), "TireState");
}

void TireState::operator delete(void *p, std::size_t size) {
    gFastMem.Free(p, static_cast<uint32_t>(size), "TireState");
}

TireState::TireState() : mWPos(0.025f) {
    mWheelWellForceField = new WheelWellForceField(8, 0.13f);
    if (mWheelWellForceField)
        mWheelWellForceField->SetForce(0.13f);
    // Runs the choice of effects once with the default condition and the null surface, so mSurface
    // is set before the first UpdateWorld compares against it.
    SetSurface(SimSurface::kNull, false);
    List().AddTail(this);
    if (gEmitterSystem && mWheelWellForceField)
        gEmitterSystem->AddAcidForceField(mWheelWellForceField);
}

TireState::~TireState() {
    KillSkids();
    Remove();
    if (mWheelWellForceField) {
        // The emitter system is given the field's pointer in the constructor, so the field is
        // withdrawn before it is deleted.
        if (gEmitterSystem)
            gEmitterSystem->RemoveAcidForceField(mWheelWellForceField);
        delete mWheelWellForceField;
    }
    // Must be null before KillFX, which would otherwise call SetForce on the deleted field.
    mWheelWellForceField = nullptr;
    KillFX();
}

// Live groups are dropped but the chosen keys and ranges stay, so a later update with intensity
// above zero can make the groups again.
void TireState::KillFX() {
    mSlipFX.ReleaseFX();
    mSkidFX.ReleaseFX();
    mDriveFX.ReleaseFX();
    mSmokeFX.ReleaseFX();
    // A wheel off the ground, hidden or out of sight is not placing its
    // field: left on, the field would go on catching particles where the
    // wheel last was.
    if (mWheelWellForceField)
        mWheelWellForceField->SetForce(0.0f);
}

float TireState::HeightAt(const bVector3 &carPoint) const {
    return mWPos.HeightAtPoint(ToCollision(carPoint));
}

void TireState::UpdateWorld(const WCollider *wc, bool rain, bool flat, DriverStyle style,
                            DriverClass driverClass, const SimSurface &surface) {
    // A collider that has not gathered its region yet: the world is asked.
    const WCollider *collider = wc && wc->Validate() ? wc : nullptr;
    mWPos.FindClosestFace(collider, ToCollision(bVector3(mTirePos.x, mTirePos.y, mTirePos.z)), true);
    if (surface.GetConstCollection() != mSurface.GetConstCollection() || rain != mRaining || flat != mFlat ||
        style != mStyle || NISSmokeOverride != mNISSmokeOverride) {
        // Stored before SetSurface, which takes the condition from these members and not from
        // arguments.
        mRaining = rain;
        mFlat = flat;
        mStyle = style;
        mNISSmokeOverride = NISSmokeOverride;
        bool lowLod = true;
        // A cinematic's override gives full detail to any driver. Otherwise only human and remote
        // drivers get it, and not when the simulation has two users.
        if (NISSmokeOverride)
            lowLod = false;
        else if ((driverClass == DRIVER_HUMAN || driverClass == DRIVER_REMOTE) && Sim::GetNumUsers() != 2)
            lowLod = false;
        SetSurface(surface, lowLod);
    }
    // Uses the face found above, so it has to follow FindClosestFace.
    mGroundPos =
        bVector4(mTirePos.x, mTirePos.y, HeightAt(bVector3(mTirePos.x, mTirePos.y, mTirePos.z)), 1.0f);
}

void TireState::SetSurface(const SimSurface &surface, bool requestLowLodEffect) {
    mLowLod = requestLowLodEffect;
    // Later tests win: flat beats wet, and wet beats drag or drift. A drifting car in the rain
    // therefore gets kWet, and kFlat once the tyre is flat.
    TireCondition condition = kGrip;
    if (mStyle == STYLE_DRAG)
        condition = kDrag;
    else if (mStyle == STYLE_DRIFT && !NISSmokeOverride)
        condition = kDrift;
    if (mFlat)
        condition = kFlat;
    else if (mRaining)
        condition = kWet;
    const Attrib::Gen::simsurface s(surface.GetConstCollection());
    struct List {
        Attrib::Key key;
        SurfaceEffects::RampedEffect *effect;
    } lists[] = {{Attrib::Gen::simsurface::TireSlipEffects_Key(), &mSlipFX},
                 {Attrib::Gen::simsurface::TireSlideEffects_Key(), &mSkidFX},
                 {Attrib::Gen::simsurface::TireDriveEffects_Key(), &mDriveFX},
                 {Attrib::Gen::simsurface::TireSmokeEffects_Key(), &mSmokeFX}};
    // For each effect the records are read in order until the first with this condition; a null
    // pointer marks the end of the list.
    for (const List &l : lists) {
        for (unsigned int i = 0;; ++i) {
            const void *p = s.GetAttributePointer(l.key, i);
            if (!p)
                break;
            const TireEffectRecord &r = *static_cast<const TireEffectRecord *>(p);
            if (r.mTireCondition != condition)
                continue;
            // A record without a low-detail emitter falls back to its full one.
            const bool low = requestLowLodEffect && r.mEmitterLowLod.GetCollection();
            l.effect->Set(low ? r.mEmitterLowLod : r.mEmitter, r.mMinSpeed, r.mMaxSpeed);
            break;
        }
    }
    mSurface = SimSurface(surface.GetConstCollection());
}

bVector3 TireState::GroundNormal() const {
    if (!mWPos.OnValidFace())
        return bVector3(0.0f, 0.0f, 1.0f);
    const WCollisionTri &f = mWPos.GetFace();
    // Two edges from the first corner give the normal by cross product. A face without area has
    // length 0 and is answered with straight up, which avoids dividing by zero.
    const UMath::Vector3 a(f.fPt1.x - f.fPt0.x, f.fPt1.y - f.fPt0.y, f.fPt1.z - f.fPt0.z);
    const UMath::Vector3 b(f.fPt2.x - f.fPt0.x, f.fPt2.y - f.fPt0.y, f.fPt2.z - f.fPt0.z);
    UMath::Vector3 n(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (len <= 0.0f)
        return bVector3(0.0f, 0.0f, 1.0f);
    n = UMath::Vector3(n.x / len, n.y / len, n.z / len);
    // The corner order may give a normal that points down, so it is turned to face up.
    if (n.y < 0.0f)
        n = UMath::Vector3(-n.x, -n.y, -n.z);
    // Level ground therefore gives a height component of 0.9999, not 1.
    if (n.y > 0.9999f)
        n.y = 0.9999f;
    // Collision axes (x, y up, z) to car axes.
    return bVector3(n.z, -n.x, n.y);
}

void TireState::DoSkids(float intensity, const bVector3 &deltaPos, const bMatrix4 &tireWorldMatrix,
                        float SkidWidth) {
    const int decal = static_cast<int>(Attrib::Gen::simsurface(mSurface.GetConstCollection()).Decal());
    // Besides choosing the surfaces that take marks, this range check keeps decal a valid index
    // for the texture map used at the end.
    const bool marks = decal >= DECAL_TYPE_SKID_CONCRETE && decal <= DECAL_TYPE_SKID_SAND;
    if (!mWPos.OnValidFace() || !marks || !(intensity > 0.1f) || !(SkidWidth > 0.0f)) {
        mSkidMaker.MakeNoSkid();
        return;
    }
    // A right angle to the movement, seen from above. A tyre that has not moved has no such
    // direction, so its mark ends.
    bVector3 across(-deltaPos.y, deltaPos.x, 0.0f);
    const float len = std::sqrt(across.x * across.x + across.y * across.y);
    if (len <= 0.0f) {
        mSkidMaker.MakeNoSkid();
        return;
    }
    across = bVector3(across.x / len, across.y / len, 0.0f);
    const bVector4 &axle = tireWorldMatrix.v1;
    // Near 1 when the tyre rolls along its heading and near 0 when it slides sideways. The mark
    // narrows with it, down to half width: for a width of 0.3, half is 0.15 at 1 and 0.075 at 0.2.
    const float dot = std::fabs(across.x * axle.x + across.y * axle.y + across.z * axle.z);
    const float half = SkidWidth * (dot > 0.5f ? dot : 0.5f) * 0.5f;
    const bVector3 right(mTirePos.x + across.x * half, mTirePos.y + across.y * half, mTirePos.z);
    const bVector3 left(mTirePos.x - across.x * half, mTirePos.y - across.y * half, mTirePos.z);
    // Each edge takes its own ground height so that the mark tilts with the road. Heights of 1.2
    // and 1.0 put the centre at 1.1 and give across a rise of 0.1.
    const float hr = HeightAt(right), hl = HeightAt(left);
    bVector3 centre(mTirePos.x, mTirePos.y, (hr + hl) * 0.5f);
    across = bVector3(across.x * half, across.y * half, (hr - hl) * 0.5f);
    const float alen = std::sqrt(across.x * across.x + across.y * across.y + across.z * across.z);
    // The added rise lengthened the vector, so it is scaled back to half the width.
    if (alen > 0.0f)
        across = bVector3(across.x * half / alen, across.y * half / alen, across.z * half / alen);
    const float strength = dot * intensity > 0.1f ? dot * intensity : 0.1f;
    mSkidMaker.MakeSkid(nullptr, &centre, &across, DECAL_TYPE_SKID, SkidSet::Decal2TextureMap[decal],
                        strength);
}

void TireState::DoFX(float slipSpeed, float skidSpeed, float smokeQuantity, const bVector3 &tireVelocity,
                     const bVector3 &tireNormal, const bMatrix4 &car_matrix, float dT) {
    if (!mWPos.OnValidFace()) {
        KillFX();
        return;
    }
    const float speed = std::sqrt(tireVelocity.x * tireVelocity.x + tireVelocity.y * tireVelocity.y +
                                  tireVelocity.z * tireVelocity.z);
    // Points against tireNormal for a positive slip speed, and along it for a negative one.
    const bVector3 slipDir(tireNormal.x * -slipSpeed, tireNormal.y * -slipSpeed, tireNormal.z * -slipSpeed);
    if (Tweak_DoFXSlip)
        mSlipFX.Update(slipSpeed, slipDir, car_matrix, dT, mGroundPos);
    if (Tweak_DoFXSlide)
        mSkidFX.Update(skidSpeed, tireVelocity, car_matrix, dT, mGroundPos);
    // Below a speed of 1 the tyre's velocity gives little direction, as with a wheel spinning on
    // the spot, so the smoke takes the slip direction.
    if (Tweak_DoFXSmoke)
        mSmokeFX.Update(smokeQuantity, speed < 1.0f ? slipDir : tireVelocity, car_matrix, dT, mGroundPos);
    if (Tweak_DoFXDrive && Render::NumCopsActiveView < 2 && !INIS::mInstance)
        mDriveFX.Update(speed, tireVelocity, car_matrix, dT, mGroundPos);
}

void TireState::UpdateWheelWellForces(float slip, const bMatrix4 &tirematrix, const bMatrix4 &car_matrix,
                                      float) {
    if (!mWheelWellForceField)
        return;
    if (!mTireLocalForceFieldSpline) {
        // Without the arch's points the field cannot be placed, so it is switched off.
        mWheelWellForceField->SetForce(0.0f);
        return;
    }
    mWheelWellForceField->SetForce(slip * 0.1f);
    // Placed whenever it is on, weak or strong: a field left where the
    // wheel was would carry particles round an arch in mid-air.
    if (!(slip > 0.0f))
        return;
    bMatrix4 world = car_matrix;
    // The wheel's position in the car is carried into the world and combined with the car's
    // rotation, so the arch points follow the car but do not spin with the wheel.
    bVector3 at;
    const bVector3 local(tirematrix.v3.x, tirematrix.v3.y, tirematrix.v3.z);
    bMulMatrix(&at, &car_matrix, &local);
    world.v3 = bVector4(at.x, at.y, at.z, 1.0f);
    mWheelWellForceField->ResetBoundingBox();
    // The spline must hold eight points, the same number the constructor gives the field.
    for (int k = 0; k < 8; ++k) {
        bVector3 p;
        bMulMatrix(&p, &world, &mTireLocalForceFieldSpline[k]);
        mWheelWellForceField->SetPoint(k, p);
    }
}
