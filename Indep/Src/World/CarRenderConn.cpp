#include "World/CarRenderConn.hpp"

#include <cmath>
#include <cstring>

#include "Animation/NIS.hpp"
#include "Camera/Camera.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Lumivex/eScreenBuffersE.hpp"
#include "Nokra/FastMem.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "Physics/PhysicsInfo.hpp"
#include "Render/FrameTrace.hpp"
#include "Render/Render.hpp"
#include "Render/ShaperLights.hpp"
#include "Render/View.hpp"
#include "Sim/common/Sim.hpp"
#include "World/CarLoader.hpp"
#include "World/CarPartDatabase.hpp"
#include "World/CarRender.hpp"
#include "World/CarSlotID.hpp"
#include "World/RideInfo.hpp"
#include "World/VehicleCustomizations.hpp"
#include "World/VehicleFX.hpp"
#include "Lumivex/Lumivex.hpp"
#include "World/WorldModel.hpp"
#include "World/TireState.hpp"
#include "Frontend/FEngFont.hpp"
#include "Lumivex/Texture.hpp"
#include "Lumivex/ePolyE.hpp"
#include "Lumivex/eSolid.hpp"
#include "Render/Sparks.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/common/WCollider.hpp"
#include "Physics/CollisionGeometry.hpp"
#include "World/CarPart.hpp"
#include "World/CarInfo.hpp"
#include "World/CarRenderInfo.hpp"
#include "UMath/UMath.hpp"
#include <vector>

extern int eFrameCounter;

namespace {

Sim::ConnectionFactory::Prototype gCarRenderConn(UCrc32(stringhash32("CarRenderConn")),
                                                 &CarRenderConn::Construct);
Sim::ConnectionFactory::Prototype gVehicleFragmentConn(UCrc32(stringhash32("VehicleFragmentConn")),
                                                       &VehicleFragmentConn::Construct);

#include "World/CarEffectsTables.inc"

// The name hash of the car body's paint material.
constexpr uint32_t kCarSkinMaterialHash = 0xD6D6080Au;
constexpr float kDegToRad = 0.017453f;
constexpr float kRadToAngle = 10430.378f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
constexpr float kG = 0.102041f;
constexpr float kWheelWellHeightScale = 1.2f;
constexpr float kTireZeroW = 0.3f;
// A blown-out tyre's own shaking: {Frequency, Amplitude, MinSpeed, MaxSpeed}.
const RoadNoiseRecord Tweak_BlowOutNoise{4.0f, 1.0f, 0.0f, 10.0f};

template <class T> const T *OpenPacketOf(const Sim::ConnectionData &data) {
    if (!data.pkt || data.pkt->Type() != T::SType())
        return nullptr;
    return static_cast<const T *>(data.pkt);
}

const bMatrix4 kIdentity = {bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0),
                            bVector4(0, 0, 0, 1)};

bAngle ToAngle(float radians) {
    return static_cast<bAngle>(static_cast<int>(radians * kRadToAngle));
}

// Rotations of row-vector matrices by 16-bit angles.
bMatrix4 RotX(bAngle a) {
    const float s = bSin(a), c = bCos(a);
    return {bVector4(1, 0, 0, 0), bVector4(0, c, s, 0), bVector4(0, -s, c, 0), bVector4(0, 0, 0, 1)};
}
bMatrix4 RotY(bAngle a) {
    const float s = bSin(a), c = bCos(a);
    return {bVector4(c, 0, -s, 0), bVector4(0, 1, 0, 0), bVector4(s, 0, c, 0), bVector4(0, 0, 0, 1)};
}
bMatrix4 RotZ(bAngle a) {
    const float s = bSin(a), c = bCos(a);
    return {bVector4(c, s, 0, 0), bVector4(-s, c, 0, 0), bVector4(0, 0, 1, 0), bVector4(0, 0, 0, 1)};
}

// a x b: a applied first.
bMatrix4 Mul(const bMatrix4 &a, const bMatrix4 &b) {
    bMatrix4 out;
    bMulMatrix(&out, &b, &a);
    return out;
}

float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

float Dot(const bVector3 &a, const bVector4 &row) {
    return a.x * row.x + a.y * row.y + a.z * row.z;
}

// Moves value toward target by at most step.
float Approach(float value, float target, float step) {
    if (std::fabs(target - value) <= step)
        return target;
    return value + (target > value ? step : -step);
}

bVector3 Rotated(const bMatrix4 &m, const bVector4 &v) {
    return bVector3(v.x * m.v0.x + v.y * m.v1.x + v.z * m.v2.x, v.x * m.v0.y + v.y * m.v1.y + v.z * m.v2.y,
                    v.x * m.v0.z + v.y * m.v1.z + v.z * m.v2.z);
}

const CameraMover *FirstMover(const View *view) {
    return view ? view->GetFirstCameraMover() : nullptr;
}

} // namespace

// Pose.

CarRenderConn::Pose::Pose() : mCarMatrix(kIdentity), mRenderMatrix(kIdentity) {
    for (int i = 0; i < 4; ++i)
        mTireMatrices[i] = mBrakeMatrices[i] = mRotorMatrices[i] = kIdentity;
}

void *CarRenderConn::Pose::operator new(std::size_t size) noexcept {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "CarRenderConn::Pose");
}

void CarRenderConn::Pose::operator delete(void *p, std::size_t size) {
    gFastMem.Free(p, static_cast<uint32_t>(size), "CarRenderConn::Pose");
}

// CarRenderConn.

Sim::Connection *CarRenderConn::Construct(const Sim::ConnectionData &data) {
    const RenderConn::Pkt_Car_Open *open = OpenPacketOf<RenderConn::Pkt_Car_Open>(data);
    if (!open)
        return nullptr;
    const CarType type = CarPartDB.GetCarType(open->mModelHash);
    if (!ValidCarType(type) || VehicleRenderConn::RefuseWhenFull("CarRenderConn"))
        return nullptr;
    return new CarRenderConn(data, type, *open);
}

CarRenderConn::CarRenderConn(const Sim::ConnectionData &data, CarType type,
                             const RenderConn::Pkt_Car_Open &open)
    : VehicleRenderConn(data, static_cast<int>(type)), mUsage(open.mUsage) {
    mAttachmentSystem = open.mAttachmentSystem;
    const Attrib::Gen::pvehicle physics(
        Attrib::FindCollection(Attrib::Gen::pvehicle::ClassKey(), open.mPhysicsKey));
    const Attrib::Gen::vehicle vehicle(physics.GetConstCollection() ? physics.vehicle(0).GetCollection()
                                                                    : nullptr);
    if (open.mCustomizations && physics.GetConstCollection()) {
        const int bp = static_cast<int>(open.mCustomizations->bluePrintType);
        const void *ref =
            bp >= 0 ? physics.GetAttributePointer(Attrib::Gen::pvehicle::ecar_Key(), bp) : nullptr;
        if (ref && static_cast<const Attrib::RefSpec *>(ref)->GetCollection())
            SetAttributes(static_cast<const Attrib::RefSpec *>(ref)->GetCollectionKey());
    }
    mPose = new Pose;
    for (int i = 0; i < 4; ++i) {
        const void *p = mAttributes.GetAttributePointer(Attrib::Gen::ecar::TireOffsets_Key(), i);
        const UMath::Vector4 o =
            p ? *static_cast<const UMath::Vector4 *>(p) : UMath::Vector4{0, 0, 0, kTireZeroW};
        mTirePositions[i] = bVector4(o.x, o.y, o.z, 0.0f);
        mTireRadius[i] = o.w > 0.1f ? o.w : 0.1f;
        const float diameter =
            vehicle.GetConstCollection() ? Physics::Info::WheelDiameter(vehicle, i < 2) : 0.0f;
        // Without physics data the wheel turns at its drawn radius.
        mPhysicsRadius[i] = diameter > 0.0f ? diameter * 0.5f : mTireRadius[i];
    }
    const float r = mTireRadius[0];
    for (int k = 0; k < 8; ++k) {
        const bAngle a = static_cast<bAngle>(40960 - 8192 * k);
        mTireLocalForceFieldSpline[k] =
            bVector3(bCos(a) * r * kWheelWellHeightScale, 0.05f, bSin(a) * r * kWheelWellHeightScale);
    }
    for (TireState *&t : mTireState) {
        t = new TireState;
        if (t)
            t->mTireLocalForceFieldSpline = mTireLocalForceFieldSpline;
    }
    if (mUsage == CarRenderUsage_Player)
        mFlags |= CF_ISPLAYER;
    Load(open.mWorldID, mUsage, !open.mSpoolLoad, open.mCustomizations, open.mLowRez);
}

CarRenderConn::~CarRenderConn() {
    for (bTList<Effect> *list : {&mPipeEffects, &mEngineEffects})
        while (!list->IsEmpty())
            delete list->RemoveHead();
    for (TireState *&t : mTireState) {
        delete t;
        t = nullptr;
    }
    delete mPose;
    mPose = nullptr;
    if (mDriverName)
        bFree(mDriverName);
    mDriverName = nullptr;
}

void *CarRenderConn::operator new(std::size_t size) noexcept {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "CarRenderConn");
}

void CarRenderConn::operator delete(void *p, std::size_t size) {
    gFastMem.Free(p, static_cast<uint32_t>(size), "CarRenderConn");
}

void CarRenderConn::OnClose() {
    bPrintf("CarRenderConn: car %u served %u of %u frames\n", GetWorldID(), mServed, mFetched);
    delete this;
}

void CarRenderConn::OnLoaded(CarRenderInfo *info) {
    VehicleRenderConn::OnLoaded(info);
    // A spoke count of 0 counts as absent.
    int spokes = 0;
    if (const DBCarPart *wheel = mRideInfo ? mRideInfo->GetPart(CARSLOTID_WHEEL_FRONT) : nullptr) {
        const int8_t count =
            static_cast<int8_t>(wheel->GetAppliedAttributeIParam(bStringHash("SPOKE_COUNT"), 0));
        spokes = count < 0 ? -count : count;
        if (spokes == 0) {
            const int ecar = mAttributes.WheelSpokeCount();
            spokes = ecar < 0 ? -ecar : ecar;
        }
        mSpokeSeparationDistance = kTwoPi / static_cast<float>(spokes ? spokes : 5);
    }
    MakeEffectHolders();
    const LoadedRideInfo *r =
        mRideInfo ? TheCarLoader.FindLoadedRideInfo(mRideInfo->GetCarLoaderHandle()) : nullptr;
    const LoadedSolidPack *solids = r ? r->TheLoadedCar.pLoadedSolidPack : nullptr;
    const LoadedTexturePack *textures = r ? r->TheLoadedSkin.pLoadedTexturesPack : nullptr;
    if (r)
        bPrintf("CarRenderConn: loaded car %u from \"%s\" and \"%s\"\n", GetWorldID(),
                solids ? solids->Filename : "", textures ? textures->Filename : "");
}

void CarRenderConn::OnEvent(EventID id) {
    switch (id) {
    case E_MISS_SHIFT:
        mFlags |= CF_MISSSHIFT;
        break;
    case E_UPSHIFT:
    case E_DOWNSHIFT:
        mShifting = id == E_UPSHIFT ? 1.0f : -1.0f;
        mBlowOffTimer = mAttributes.BlowOffTimer();
        break;
    default:
        break;
    }
}

void CarRenderConn::DoSetSmokeOverride(float frontSmoke, float backSmoke) {
    VehicleRenderConn::DoSetSmokeOverride(frontSmoke, backSmoke);
    NISSmokeOverride = frontSmoke >= 0.0f || backSmoke >= 0.0f;
    mTireSmokeOverride[0] = mTireSmokeOverride[1] = frontSmoke;
    mTireSmokeOverride[2] = mTireSmokeOverride[3] = backSmoke;
}

bool CarRenderConn::TestVisibility(float maxDistance) const {
    if (INIS::mInstance || IsViewAnchor())
        return true;
    return mLastVisibleFrame >= mLastRenderFrame && mLastVisibleFrame != 0 && mDistanceToView <= maxDistance;
}

void CarRenderConn::Hide(bool hide) {
    const bool hidden = (mFlags & CF_HIDDEN) != 0;
    if (hide == hidden)
        return;
    if (hide) {
        mFlags |= CF_HIDDEN;
        mAnimTime = 0.0f;
        for (TireState *t : mTireState) {
            if (t) {
                t->KillSkids();
                t->KillFX();
            }
        }
        mHide = true;
    } else {
        mFlags &= ~CF_HIDDEN;
    }
}

void CarRenderConn::GetRenderMatrix(bMatrix4 *out) const {
    *out = mPose->mRenderMatrix;
}

void CarRenderConn::OnFetch(float dT) {
    ++mFetched;
    RenderConn::Pkt_Car_Service packet;
    packet.mInView = (mLastVisibleFrame >= mLastRenderFrame && mLastVisibleFrame != 0) || IsViewAnchor();
    packet.mDistanceToView = mDistanceToView;
    if (Service(&packet)) {
        mLast = packet;
        ++mServed;
        Hide(false);
        Update(packet, dT);
    } else {
        Hide(true);
    }
}

bVector3 CarRenderConn::BodyAcceleration() const {
    const bVector3 *a = GetBodyAcceleration();
    return a ? *a : bVector3(0.0f, 0.0f, 0.0f);
}

float CarRenderConn::BodySpeed() const {
    const bVector3 *v = GetBodyVelocity();
    return v ? std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z) : 0.0f;
}

void CarRenderConn::Update(const RenderConn::Pkt_Car_Service &packet, float dT) {
    if (!CanUpdate() || !mRenderInfo)
        return;
    CarRenderInfo &r = *mRenderInfo;
    const DamageZone::Info previousDamage = r.GetDamageInfo();
    const uint32_t changedLights = r.mBrokenLights ^ packet.mBrokenLights;
    const uint32_t changedWindows = r.mBrokenWindows ^ packet.mBrokenWindows;
    r.SetDamageInfo(packet.mDamageInfo);
    r.mOnLights = packet.mLights;
    r.mBrokenLights = packet.mBrokenLights;
    r.mCrackedLights = packet.mCrackedLights;
    r.mBrokenWindows = packet.mBrokenWindows;
    r.mCrackedWindows = packet.mCrackedWindows;
    r.mFlashing = packet.mFlashing;
    r.mDeltaTime = dT;
    r.NOSstate = packet.mNos;
    if (r.mFlashing) {
        r.mFlashInterval += dT;
        if (r.mFlashInterval > 0.05f)
            r.mFlashInterval -= 0.05f + 0.07f;
    }
    r.mSteeringR = ToAngle(packet.mSteering[0]);
    r.mSteeringL = ToAngle(packet.mSteering[1]);
    float carspeed = BodySpeed();
    if (carspeed < 1.0f)
        carspeed = 0.0f;
    mAnimTime += dT;
    if (mAnimTime >= 10.0f)
        mAnimTime -= 10.0f;
    r.AnimTime = mAnimTime;

    UpdateParts(packet);
    BuildRenderMatrix(dT);
    if (CheckForRain())
        mFlags |= CF_ISRAINING;
    else
        mFlags &= ~CF_ISRAINING;
    UpdateSteering(packet, dT);
    UpdateTires(dT, carspeed, packet);
    UpdateIcon(packet);
    UpdateRoadNoise(packet, dT, carspeed);
    UpdateBodyAnimation(packet, dT);
    UpdateEngineAnimation(packet, dT);
    if (packet.HasOverheadString() && !mDriverName) {
        const std::size_t n = std::strlen(packet.mOverheadString) + 1;
        mDriverName = static_cast<char *>(bMalloc(static_cast<int>(n), 0));
        if (mDriverName)
            std::memcpy(mDriverName, packet.mOverheadString, n);
    }
    mDraftValue = 0.0f;
    mDoContrailEffect = false;
    if ((mFlags & CF_ISPLAYER) || packet.mDraftValue >= 1e-6f)
        UpdateContrails(packet, dT);
    const float rearSkid = std::fabs(packet.mTireSkid[2]) + std::fabs(packet.mTireSkid[3]) - 2.0f;
    UpdateRenderMatrix(1.0f / (1.0f + 10.0f * (rearSkid > 0.0f ? rearSkid : 0.0f)), 1.0f, dT);
    UpdateEffects(packet, dT, previousDamage, changedLights, changedWindows);
    VehicleRenderConn::Update(dT);
}

void CarRenderConn::UpdateParts(const RenderConn::Pkt_Car_Service &packet) {
    for (int slot = 0; slot < RenderConn::PartStateBits::kBits; ++slot) {
        const bool now = packet.mPartState.Test(slot);
        if (now == mPartState.Test(slot))
            continue;
        if (now)
            HidePart(slot);
        else
            ShowPart(slot);
    }
    mPartState = packet.mPartState;
}

void CarRenderConn::BuildRenderMatrix(float dT) {
    const bMatrix4 *body = GetBodyMatrix();
    if (!body)
        return;
    CarRenderInfo &r = *mRenderInfo;
    const bVector3 *v = GetBodyVelocity();
    const bVector3 velocity = v ? *v : bVector3(0.0f, 0.0f, 0.0f);
    if (dT > 0.0f) {
        UMath::Vector3 now, before;
        UMath::Matrix4ToEuler(*reinterpret_cast<const UMath::Matrix4 *>(body), now);
        UMath::Matrix4ToEuler(*reinterpret_cast<const UMath::Matrix4 *>(&mPose->mRenderMatrix), before);
        const float k = kTwoPi / dT;
        r.mAngularVelocity = bVector3((now.x - before.x) * k, (now.y - before.y) * k, (now.z - before.z) * k);
        r.mAcceleration = bVector3((velocity.x - r.mVelocity.x) / dT, (velocity.y - r.mVelocity.y) / dT,
                                   (velocity.z - r.mVelocity.z) / dT);
        r.mVelocity = velocity;
    }
    bMatrix4 m = *body;
    const bVector3 o = Rotated(*body, mModelOffset);
    m.v3.x -= o.x;
    m.v3.y -= o.y;
    m.v3.z -= o.z + 0.03f;
    mPose->mRenderMatrix = m;
    mPose->mCarMatrix = m;
}

void CarRenderConn::UpdateSteering(const RenderConn::Pkt_Car_Service &packet, float dT) {
    if (!TestVisibility(Render::RenderModifier * 100.0f)) {
        mSteering[0] = mSteering[1] = 0.0f;
        return;
    }
    const float step = mAttributes.SteerSpeed() * kDegToRad * dT;
    const float limit = mAttributes.MaxTireSteer() * kDegToRad;
    for (int i = 0; i < 2; ++i)
        mSteering[i] = Clamp(Approach(mSteering[i], packet.mSteering[i], step), -limit, limit);
}

void CarRenderConn::UpdateTires(float dT, float carspeed, const RenderConn::Pkt_Car_Service &packet) {
    mFlatTireAngle = bVector3(0.0f, 0.0f, 0.0f);
    const bool sag = TestVisibility(Render::RenderModifier * 30.0f);
    const float h = mAttributes.WheelHopScale();
    const bool hop = sag && packet.mExtraBodyPitch > 0.0f && h > 0.0f;
    float hopRoll = 0.0f, hopPitch = 0.0f, hopLift = 0.0f;
    if (hop) {
        const float k = h * h * packet.mExtraBodyPitch;
        hopRoll = k * 0.00261795f * std::fabs(std::sin(mAnimTime + 37.6991f));
        hopPitch = k * 0.0034906f * std::fabs(std::sin(mAnimTime * 150.796f));
        hopLift = k * 0.0052359f * std::fabs(std::sin((mAnimTime + 0.5f) * 150.796f));
    }
    mWheelHop = bVector3(0.0f, 0.0f, 0.0f);
    const bool effects = TestVisibility(80.0f);
    float totalLoad = 0.0f;
    for (float l : packet.mTireLoad)
        totalLoad += l;
    Pose &pose = *mPose;
    for (int i = 0; i < 4; ++i) {
        pose.mTireMatrices[i] = pose.mBrakeMatrices[i] = pose.mRotorMatrices[i] = kIdentity;
        mWheelSpeed[i] = packet.mWheelSpeed[i];
        float dW = mWheelSpeed[i] / mPhysicsRadius[i] * dT;
        const float s = mSpokeSeparationDistance;
        if (s != 0.0f) {
            if (carspeed > 4.0f) {
                const float most = (s - 0.03f) * 2.0f / 7.0f;
                dW = Clamp(dW, -most, most);
            } else if (std::fabs(dW) > s) {
                const float q = dW / std::fabs(s);
                if ((q - std::floor(q)) * std::fabs(s) < 0.02f)
                    dW -= 0.03f;
            }
        }
        mRoll[i] += dW;
        if (mRoll[i] >= kTwoPi)
            mRoll[i] -= kTwoPi;
        else if (mRoll[i] <= -kTwoPi)
            mRoll[i] += kTwoPi;
        const bMatrix4 spin = RotY(ToAngle(mRoll[i]));
        pose.mTireMatrices[i] = spin;
        pose.mRotorMatrices[i] = spin;
        if (i < 2) {
            const bMatrix4 steer = RotZ(ToAngle(mSteering[i]));
            pose.mTireMatrices[i] = Mul(pose.mTireMatrices[i], steer);
            pose.mBrakeMatrices[i] = Mul(pose.mBrakeMatrices[i], steer);
            pose.mRotorMatrices[i] = Mul(pose.mRotorMatrices[i], steer);
        }
        const bVector4 &t = mTirePositions[i];
        float comp = packet.mCompressions[i] + mTireRadius[i] - mPhysicsRadius[i];
        if (sag && (packet.mBlowOuts >> i & 1)) {
            comp -= 0.045f;
            const float fx = -0.5f * std::atan2(0.045f, std::fabs(t.y));
            const float fy = 0.5f * std::atan2(0.045f, std::fabs(t.x));
            mFlatTireAngle.x += t.y < 0.0f ? -fx : fx;
            mFlatTireAngle.y += t.x < 0.0f ? -fy : fy;
            mFlatTireAngle.z -= 0.01125f;
        }
        if (hop && i >= 2 && (packet.mGroundState >> i & 1)) {
            const float slip = packet.mTireSlip[i];
            const float f = slip > 0.0f ? Clamp((slip - 1.0f) / 4.0f, 0.0f, 1.0f)
                                        : Clamp((-slip - 5.0f) / 15.0f, 0.0f, 1.0f);
            mWheelHop.y = hopPitch * f;
            const float lift = mTirePositions[0].x * std::sin(mWheelHop.y);
            if (lift > mWheelHop.z)
                mWheelHop.z = lift;
            mWheelHop.x = hopRoll * f;
            comp += std::sin(hopLift * f) * (mTirePositions[0].x - t.x);
        }
        for (bMatrix4 *m : {&pose.mTireMatrices[i], &pose.mBrakeMatrices[i], &pose.mRotorMatrices[i]})
            m->v3 = bVector4(t.x, t.y, t.z + comp, 1.0f);
        UpdateTireEffects(i, dT, effects, totalLoad, packet);
    }
}

void CarRenderConn::UpdateTireEffects(int i, float dT, bool effects, float totalLoad,
                                      const RenderConn::Pkt_Car_Service &packet) {
    TireState *tyre = mTireState[i];
    if (!tyre)
        return;
    const Pose &pose = *mPose;
    const bMatrix4 &render = pose.mRenderMatrix;
    bVector3 at;
    const bVector3 local(pose.mTireMatrices[i].v3.x, pose.mTireMatrices[i].v3.y, pose.mTireMatrices[i].v3.z);
    bMulMatrix(&at, &render, &local);
    tyre->mTirePos = bVector4(at.x, at.y, at.z, 1.0f);
    const bool flat = (packet.mBlowOuts >> i & 1) != 0;
    tyre->UpdateWorld(mWCollider, (mFlags & CF_ISRAINING) != 0, flat, packet.mStyle, packet.mDriverClass,
                      packet.mSurfaces[i]);
    if (effects && (packet.mGroundState >> i & 1)) {
        const bMatrix4 world = Mul(pose.mTireMatrices[i], render);
        const bVector3 normal = tyre->GroundNormal();
        const bVector4 &axle = world.v1;
        const bVector3 tireNormal(axle.y * normal.z - axle.z * normal.y,
                                  axle.z * normal.x - axle.x * normal.z,
                                  axle.x * normal.y - axle.y * normal.x);
        float a = packet.mTireDynamicSlipAngle[i];
        if (std::fabs(2.0f * a) > kPi)
            a = a > 0.0f ? kPi - a : a + kPi;
        const float low = packet.mTireEdgeOfControlSlipAngleLow[i],
                    high = packet.mTireEdgeOfControlSlipAngleHigh[i];
        const float skid = high - low > 1e-6f ? Clamp((std::fabs(a) - low) / (high - low), 0.0f, 1.0f) : 0.0f;
        const float loadRange = 0.45f * totalLoad;
        const float loadRamp = loadRange > 1e-6f
                                   ? Clamp((packet.mTireLoad[i] - 0.05f * totalLoad) / loadRange, 0.0f, 1.0f)
                                   : 0.0f;
        const float r = packet.mTireSlipRatio[i], tol = packet.mTireToleratedSlipRatio[i];
        float spin = 0.0f;
        if (r < 0.0f) {
            spin =
                1.0f - tol > 1e-6f ? loadRamp * Clamp((std::fabs(r) - tol) / (1.0f - tol), 0.0f, 1.0f) : 0.0f;
        } else {
            const float mid = (tol + 1.0f) * 0.5f;
            spin = 5.0f - mid > 1e-6f ? Clamp((std::fabs(r) - mid) / (5.0f - mid), 0.0f, 1.0f) : 0.0f;
        }
        const float slide = std::pow(skid, (1.0f - loadRamp) * 2.0f) * loadRamp;
        const float intensity = slide > spin ? slide : spin;
        const bVector3 delta(tyre->mTirePos.x - tyre->mPrevTirePos.x, tyre->mTirePos.y - tyre->mPrevTirePos.y,
                             tyre->mTirePos.z - tyre->mPrevTirePos.z);
        const float step = dT > 1e-6f ? dT : 1e-6f;
        const bVector3 velocity(delta.x / step, delta.y / step, delta.z / step);
        const float width = [&] {
            const void *p = mAttributes.GetAttributePointer(Attrib::Gen::ecar::TireSkidWidth_Key(), i);
            return p ? *static_cast<const float *>(p) : 0.0f;
        }();
        if (intensity > 0.0f)
            tyre->DoSkids(intensity, delta, world, width);
        else
            tyre->KillSkids();
        if (!packet.mIsGhostCar && !SkipFEDisableSmoke) {
            const float f = r > 0.0f ? Clamp((std::fabs(r) - 0.8f) / 4.2f, 0.0f, 1.0f)
                                     : Clamp((std::fabs(r) - 0.15f) / 0.85f, 0.0f, 1.0f);
            if (f > 0.0f)
                mTimeSlipping[i] += f * dT * 7.0f;
            else
                mTimeSlipping[i] -= 5.0f * dT;
            mTimeSlipping[i] = Clamp(mTimeSlipping[i], 0.0f, Tweak_MaxTimeSlippingToEmitSmoke);
            const float smoke = NISSmokeOverride ? mTireSmokeOverride[i] : mTimeSlipping[i];
            const unsigned int axleIndex = i < 2 ? 0 : 1;
            auto axleScale = [&](Attrib::Key key) {
                const void *p = mAttributes.GetAttributePointer(key, axleIndex);
                return p ? *static_cast<const float *>(p) : 0.0f;
            };
            const float slipFX = axleScale(Attrib::Gen::ecar::SlipFX_Key());
            const float skidFX = axleScale(Attrib::Gen::ecar::SkidFX_Key());
            tyre->DoFX(packet.mTireSlip[i] * slipFX, packet.mTireSkid[i] * skidFX * skid, smoke, velocity,
                       tireNormal, render, dT);
            tyre->UpdateWheelWellForces(packet.mTireSlip[i] * slipFX, pose.mTireMatrices[i], render, dT);
        }
    } else {
        mTimeSlipping[i] = 0.0f;
        tyre->KillFX();
        tyre->KillSkids();
    }
    tyre->mPrevTirePos = tyre->mTirePos;
}

void CarRenderConn::UpdateBodyAnimation(const RenderConn::Pkt_Car_Service &packet, float dT) {
    if (!TestVisibility(Render::RenderModifier * 80.0f)) {
        mExtraBodyAngle = bVector3(0.0f, 0.0f, 0.0f);
        return;
    }
    const bVector3 a = BodyAcceleration();
    float fwd = Dot(a, mPose->mRenderMatrix.v0) * kG;
    float lat = Dot(a, mPose->mRenderMatrix.v1) * kG;
    if (std::fabs(fwd) < 0.2f)
        fwd = 0.0f;
    if (std::fabs(lat) < 0.2f)
        lat = 0.0f;
    const UMath::Vector3 &pitch = fwd < 0.0f ? mAttributes.BodyDive() : mAttributes.BodySquat();
    const UMath::Vector3 &roll = mAttributes.BodyRoll();
    auto side = [](float input, float full) {
        const float range = 2.0f * full;
        return range <= 1e-6f ? 0.0f : Clamp((input + full) / range, 0.0f, 1.0f);
    };
    float rollTarget = packet.mExtraBodyRoll * roll.x * kDegToRad * (2.0f * side(lat, roll.y) - 1.0f);
    float pitchTarget =
        packet.mExtraBodyPitch * pitch.x * kDegToRad * (2.0f * side(-fwd * kG, pitch.y) - 1.0f);
    if (BodySpeed() < 1.0f)
        rollTarget = pitchTarget = 0.0f;
    rollTarget += packet.mDriveshaftInducedBodyRoll;
    mExtraBodyAngle.x = Approach(mExtraBodyAngle.x, rollTarget, roll.z * kDegToRad * dT);
    mExtraBodyAngle.y = Approach(mExtraBodyAngle.y, pitchTarget, pitch.z * kDegToRad * dT);
}

void CarRenderConn::UpdateEngineAnimation(const RenderConn::Pkt_Car_Service &packet, float dT) {
    if (!TestVisibility(Render::RenderModifier * 30.0f)) {
        mShiftPitchAngle = mEngineTorqueAngle = mEngineVibrationAngle = mEnginePitchAngle = 0.0f;
        mEnginePower = mShifting = mBlowOffTimer = 0.0f;
        return;
    }
    if (mBlowOffTimer > 0.0f)
        mBlowOffTimer -= dT;
    const float shiftSpeed = mAttributes.ShiftSpeed() * kDegToRad;
    const float shiftAngle = mAttributes.ShiftAngle() * kDegToRad;
    if (mShifting == 0.0f) {
        mShiftPitchAngle = 0.0f;
    } else if (shiftSpeed > 0.0f && shiftAngle > 0.0f && packet.mGear >= G_FIRST && BodySpeed() > 10.0f) {
        const float g = Clamp(
            (std::fabs(Dot(BodyAcceleration(), mPose->mRenderMatrix.v0)) * kG - 0.1f) / 0.4f, 0.0f, 1.0f);
        mShiftPitchAngle = std::sin(std::fabs(mShifting) * 0.5f * kTwoPi) * shiftAngle *
                           std::pow(0.95f, static_cast<float>(packet.mGear - G_FIRST)) * g;
        const float step = dT * shiftSpeed / shiftAngle;
        if (mShifting > 0.0f) {
            mShifting = mShifting - step > 0.0f ? mShifting - step : 0.0f;
        } else {
            mShiftPitchAngle *= 0.25f;
            mShifting = mShifting + step < 0.0f ? mShifting + step : 0.0f;
        }
    } else {
        mShifting = 0.0f;
        mShiftPitchAngle = 0.0f;
    }
    float d = packet.mEnginePower - mEnginePower;
    if (std::fabs(d) < 0.005f)
        d = 0.0f;
    // A frame of no time keeps the previous rate.
    if (dT > 0.0f)
        mRevAcceleration = d / dT;
    const float revAcceleration = mRevAcceleration;
    mEnginePower = Clamp(mEnginePower + d, 0.0f, 1.0f);
    mEnginePitchAngle = packet.mAnimatedCarPitch;
    if (packet.mAnimatedCarRoll != 0.0f) {
        mEngineTorqueAngle = packet.mAnimatedCarRoll;
    } else {
        const float most =
            packet.mEnginePower * packet.mEngineSpeed * mAttributes.EngineRevAngle() * kDegToRad;
        const float target = most * Clamp(revAcceleration * mAttributes.EngineRev() / 0.2f, 0.0f, 1.0f);
        mEngineTorqueAngle =
            Clamp(Approach(mEngineTorqueAngle, target, mAttributes.EngineRevSpeed() * kDegToRad * dT),
                  most < 0.0f ? most : 0.0f, most > 0.0f ? most : 0.0f);
    }
    if (packet.mAnimatedCarShake != 0.0f) {
        mEngineVibrationAngle = packet.mAnimatedCarShake;
    } else {
        const float s = packet.mEngineSpeed;
        mEngineVibrationAngle = s * std::sin(mAnimTime * mAttributes.EngineVibrationFreq() * kTwoPi) *
                                (mAttributes.EngineVibrationMin() + mAttributes.EngineVibrationMax() * s) *
                                kDegToRad;
    }
}

void CarRenderConn::UpdateRoadNoise(const RenderConn::Pkt_Car_Service &packet, float, float carspeed) {
    mRoadNoise = bVector3(0.0f, 0.0f, 0.0f);
    if (!TestVisibility(Render::RenderModifier * 30.0f) || Tweak_DisableRoadNoise)
        return;
    // The roughest surface under a grounded tyre shakes the whole body.
    const unsigned int grounded = static_cast<unsigned int>(packet.mGroundState) & 15u;
    RoadNoiseRecord roughest{};
    for (int i = 0; i < 4; ++i) {
        if (!(grounded >> i & 1))
            continue;
        const RoadNoiseRecord &r =
            Attrib::Gen::simsurface(packet.mSurfaces[i].GetConstCollection()).RenderNoise();
        if (r.Frequency * r.Amplitude > roughest.Frequency * roughest.Amplitude)
            roughest = r;
    }
    AddRoadNoise(carspeed, grounded, roughest);
    AddRoadNoise(carspeed, grounded & static_cast<unsigned int>(packet.mBlowOuts), Tweak_BlowOutNoise);
    const float sx = std::sin(mRoadNoise.x), sy = std::sin(mRoadNoise.y);
    mRoadNoise.z = std::fmax(std::fmax(std::fmax(0.0f, mTirePositions[0].x * sy), mTirePositions[3].x * sy),
                             std::fmax(mTirePositions[0].y * sx, mTirePositions[1].y * sx));
}

void CarRenderConn::AddRoadNoise(float speed, unsigned int tires, const RoadNoiseRecord &record) {
    if (record.Frequency * record.Amplitude * record.MaxSpeed <= 0.0f)
        return;
    const float range = record.MaxSpeed - record.MinSpeed;
    const float intensity = range <= 1e-6f ? 0.0f : Clamp((speed - record.MinSpeed) / range, 0.0f, 1.0f);
    const float frequency = record.Frequency * intensity;
    const float amplitude = mAttributes.RoadNoise() * record.Amplitude * kDegToRad * intensity;
    if (!tires)
        return;
    float pitch = amplitude * 0.5f * std::sin(kTwoPi * frequency * mAnimTime);
    // A side with no wheel on the ground can only lift, never dip.
    if (!(tires & 3u))
        pitch = std::fabs(pitch);
    if (!(tires & 12u))
        pitch = -std::fabs(pitch);
    float roll = amplitude * std::sin(kTwoPi * frequency * (mAnimTime + 0.33f));
    if (!(tires & 9u))
        roll = std::fabs(roll);
    if (!(tires & 6u))
        roll = -std::fabs(roll);
    mRoadNoise.y += pitch;
    mRoadNoise.x += roll;
}

void CarRenderConn::UpdateRenderMatrix(float rollMultiplier, float pitchMultiplier, float) {
    if (!TestVisibility(Render::RenderModifier * 80.0f))
        return;
    Pose &pose = *mPose;
    bMatrix4 tyres[4], brakes[4], rotors[4];
    for (int i = 0; i < 4; ++i) {
        tyres[i] = Mul(pose.mTireMatrices[i], pose.mRenderMatrix);
        brakes[i] = Mul(pose.mBrakeMatrices[i], pose.mRenderMatrix);
        rotors[i] = Mul(pose.mRotorMatrices[i], pose.mRenderMatrix);
    }
    const float roll = rollMultiplier * mExtraBodyAngle.x + mWheelHop.x + mFlatTireAngle.x + mRoadNoise.x +
                       mEngineTorqueAngle + mEngineVibrationAngle;
    const float pitch = pitchMultiplier * mExtraBodyAngle.y + mWheelHop.y + mFlatTireAngle.y + mRoadNoise.y +
                        mEnginePitchAngle + mShiftPitchAngle + mAttributes.ExtraPitch() * kDegToRad;
    const float ride = mWheelHop.z + mFlatTireAngle.z + mRoadNoise.z;
    bMatrix4 m = Mul(Mul(RotX(ToAngle(roll)), RotY(ToAngle(pitch))), pose.mRenderMatrix);
    const float minRide = mAttributes.MinRideHeight(), maxRide = mAttributes.MaxRideHeight();
    const float rideHeight = mRideInfo ? mRideInfo->GetRideHeight() : 0.0f;
    const float lift = (minRide + rideHeight * (maxRide - minRide)) * 0.0254f;
    m.v3.x += m.v2.x * ride;
    m.v3.y += m.v2.y * ride;
    m.v3.z += m.v2.z * ride + lift;
    pose.mRenderMatrix = m;
    bMatrix4 inverse;
    bInvertMatrix(&inverse, &m);
    for (int i = 0; i < 4; ++i) {
        pose.mTireMatrices[i] = Mul(tyres[i], inverse);
        pose.mBrakeMatrices[i] = Mul(brakes[i], inverse);
        pose.mRotorMatrices[i] = Mul(rotors[i], inverse);
    }
    const float well = mAttributes.WheelWell() * 0.0254f;
    if (well > 0.0f) {
        float top = -1e30f;
        for (int i = 0; i < 4; ++i) {
            const float z = pose.mTireMatrices[i].v3.z + mTireRadius[i];
            if (z > top)
                top = z;
        }
        const float excess = top - well;
        if (excess > 0.0f) {
            pose.mRenderMatrix.v3.x += pose.mRenderMatrix.v2.x * excess;
            pose.mRenderMatrix.v3.y += pose.mRenderMatrix.v2.y * excess;
            pose.mRenderMatrix.v3.z += pose.mRenderMatrix.v2.z * excess;
            for (int i = 0; i < 4; ++i) {
                pose.mTireMatrices[i].v3.z -= excess;
                pose.mBrakeMatrices[i].v3.z -= excess;
                pose.mRotorMatrices[i].v3.z -= excess;
            }
        }
    }
}

bool CarRenderConn::PrepareView(View *view, int reflection, bMatrix4 &matrix, unsigned int &extraFlags) {
    if (!CanRender() || !view)
        return false;
    if (mLastRenderFrame != static_cast<uint32_t>(eFrameCounter))
        mDistanceToView = 999999.0f;
    mLastRenderFrame = static_cast<uint32_t>(eFrameCounter);
    const int id = view->GetID();
    CameraMover *mover = const_cast<CameraMover *>(FirstMover(view));
    const bool anchored = IsAnchorOf(view);
    if (mover && !mover->IsRenderCarPOV() && anchored)
        return false;
    if (id == EVIEW_PLAYER1_REFLECTION || id == EVIEW_PLAYER2_REFLECTION) {
        const View *player = View::GetView(id - 4);
        CameraMover *pm = const_cast<CameraMover *>(FirstMover(player));
        if (pm && !pm->IsOutsidePOV() && IsAnchorOf(player))
            return false;
    }
    if (id >= EVIEW_FIRST_ENVMAP && id <= EVIEW_LAST_ENVMAP && IsAnchorOf(View::GetView(EVIEW_PLAYER1)))
        return false;
    if (mover && (id == EVIEW_PLAYER1 || id == EVIEW_PLAYER2 || id == EVIEW_PLAYER1_RVM) &&
        mover->GetCamera()) {
        const bVector3 &c = mover->GetCamera()->GetCurrentKey().Position;
        const bVector4 &p = mPose->mRenderMatrix.v3;
        const float dx = c.x - p.x, dy = c.y - p.y, dz = c.z - p.z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (d < mDistanceToView)
            mDistanceToView = d;
    }
    if (!mRenderInfo)
        return false;
    for (int i = 0; i < 4; ++i)
        mRenderInfo->WheelSpeeds[i] = mWheelSpeed[i];
    if (reflection && (id != EVIEW_PLAYER1_REFLECTION || ViewMode::GetCurrent() >= EVIEWMODE_TWOH))
        return false;
    matrix = mPose->mRenderMatrix;
    if (anchored && mover && mover->GetPOVType() == kPovHood)
        VehicleRenderConn::GetRenderMatrix(&matrix);
    extraFlags = 0;
    if (reflection) {
        matrix.v2 = bVector4(-matrix.v2.x, -matrix.v2.y, -matrix.v2.z, matrix.v2.w);
        const float ground = mRenderInfo->mWorldHeightUnderCar;
        if (matrix.v3.z - ground >= 0.1f)
            matrix.v3.z = 2.0f * ground - matrix.v3.z;
        extraFlags = 0x401;
    }
    return true;
}

void CarRenderConn::PreRender(View *view, int reflection) {
    bMatrix4 m;
    unsigned int extra = 0;
    if (PrepareView(view, reflection, m, extra))
        FrameTraceNote("CarRenderInfo::PreRender", view->GetID(), static_cast<int>(GetWorldID()));
}

void CarRenderConn::OnRender(View *view, int reflection, unsigned int) {
    bMatrix4 m;
    unsigned int extra = 0;
    if (!PrepareView(view, reflection, m, extra))
        return;
    RenderSpeedStreak(view);
    FrameTraceNote("CarRenderInfo::Render", view->GetID(), static_cast<int>(GetWorldID()));
    // The per-frame wheel matrices are rewritten by the wheel pass: it works on copies.
    Pose &pose = *mPose;
    bMatrix4 tires[4], brakes[4], rotors[4];
    for (int i = 0; i < 4; ++i)
        tires[i] = pose.mTireMatrices[i], brakes[i] = pose.mBrakeMatrices[i],
        rotors[i] = pose.mRotorMatrices[i];
    const bVector3 at(m.v3.x, m.v3.y, m.v3.z);
    mRenderInfo->Render(view, &at, &pose.mCarMatrix, &m, tires, brakes, rotors, extra, 0, 0, reflection, 1.0f,
                        CARPART_LOD_A, CARPART_LOD_A);
    if (view->GetID() < 4)
        mLastVisibleFrame = static_cast<uint32_t>(eFrameCounter);
    RenderBillboardIcon(view);
}

// Car effects.

void CarRenderConn::MakeEffectHolders() {
    if (!mRenderInfo || !mPipeEffects.IsEmpty() || !mEngineEffects.IsEmpty())
        return;
    auto holders = [&](int position, bTList<Effect> &list) {
        for (const CarEmitterPosition &e : mRenderInfo->EmitterPositionList[position]) {
            bMatrix4 local = kIdentity;
            if (e.PositionMarker)
                local = e.PositionMarker->Matrix;
            else
                local.v3 = bVector4(e.X, e.Y, e.Z, 1.0f);
            if (Effect *holder = new Effect(local))
                list.AddTail(holder);
        }
    };
    holders(CARFXPOS_EXHAUST, mPipeEffects);
    holders(CARFXPOS_ENGINE, mEngineEffects);
}

void CarRenderConn::StopEffect(Effect *effect) {
    if (effect)
        effect->Stop();
}

void CarRenderConn::UpdateEffects(const RenderConn::Pkt_Car_Service &packet, float dT,
                                  const DamageZone::Info &previousDamage, uint32_t changedBrokenLights,
                                  uint32_t) {
    // The renderer may place the car's effect positions after it loaded.
    MakeEffectHolders();
    if (!TestVisibility(Render::RenderModifier * 80.0f)) {
        for (bTList<Effect> *list : {&mPipeEffects, &mEngineEffects})
            for (Effect *e : *list)
                StopEffect(e);
        return;
    }
    const bMatrix4 &world = mPose->mRenderMatrix;
    const bVector3 *velocity = GetBodyVelocity();
    for (Effect *e : mPipeEffects) {
        if (packet.mNos)
            e->Update(&world, mAttributes.NOSEffect().GetCollectionKey(), dT, 1.0f, velocity);
        else if (mFlags & CF_MISSSHIFT)
            e->Fire(&world, mAttributes.MissShiftEffect().GetCollectionKey(), 1.0f, velocity);
        else if ((mFlags & CF_BLOWOFF) && mBlowOffTimer > 0.0f)
            e->Update(&world, mAttributes.NOSEffect().GetCollectionKey(), dT, 1.0f, velocity);
        else
            StopEffect(e);
    }
    UpdateEngineEffects(packet, dT);
    UpdateWindowGlassShatterEffects_SD(packet, dT, previousDamage);
    UpdateHeadlightAndBrakelightShatterEffects(changedBrokenLights & packet.mBrokenLights);
    mFlags &= ~CF_MISSSHIFT;
}

void CarRenderConn::UpdateEngineEffects(const RenderConn::Pkt_Car_Service &packet, float dT) {
    const bMatrix4 &world = mPose->mRenderMatrix;
    for (Effect *e : mEngineEffects) {
        uint32_t key = 0;
        if (packet.mCarDamageLevel >= 3) {
            key = mAttributes.DeathEffect().GetCollectionKey();
        } else if (packet.mCarDamageLevel == 2) {
            key = mAttributes.DamageEffect().GetCollectionKey();
        } else if (packet.mEngineBlown) {
            key = mAttributes.EngineBlownEffect().GetCollectionKey();
        } else {
            bMatrix4 m;
            bMulMatrix(&m, &world, &e->mLocalMatrix);
            e->SetLocalWorld(m);
            StopEffect(e);
            continue;
        }
        if (key != 0)
            e->Update(&world, key, dT, 1.0f, GetBodyVelocity());
    }
}

void CarRenderConn::UpdateWindowGlassShatterEffects_SD(const RenderConn::Pkt_Car_Service &packet, float,
                                                       const DamageZone::Info &previousDamage) {
    const struct {
        DamageZone::ID zone;
        uint32_t effect;
        int position;
    } windows[] = {
        {DamageZone::DZ_REAR, mAttributes.GlassShatterEffectRear().GetCollectionKey(), CARFXPOS_WINDOW_REAR},
        {DamageZone::DZ_LEFT, mAttributes.GlassShatterEffectSideFront().GetCollectionKey(),
         CARFXPOS_WINDOW_LEFT_FRONT},
        {DamageZone::DZ_LEFT, mAttributes.GlassShatterEffectSideRear().GetCollectionKey(),
         CARFXPOS_WINDOW_LEFT_REAR},
        {DamageZone::DZ_RIGHT, mAttributes.GlassShatterEffectSideFront().GetCollectionKey(),
         CARFXPOS_WINDOW_RIGHT_FRONT},
        {DamageZone::DZ_RIGHT, mAttributes.GlassShatterEffectSideRear().GetCollectionKey(),
         CARFXPOS_WINDOW_RIGHT_REAR},
    };
    for (const auto &w : windows)
        if (CarRenderInfo::WillGlassBreak(packet.mDamageInfo, previousDamage, w.zone))
            FireParticles(w.effect, w.position);
}

void CarRenderConn::UpdateHeadlightAndBrakelightShatterEffects(uint32_t particlesToFire) {
    const uint32_t brake = mAttributes.GlassShatterEffectBrakelights().GetCollectionKey();
    const uint32_t head = mAttributes.GlassShatterEffectHeadlights().GetCollectionKey();
    if (particlesToFire & VehicleFX::LIGHT_LBRAKE)
        FireParticles(brake, CARFXPOS_BRAKELIGHT_LEFT);
    if (particlesToFire & VehicleFX::LIGHT_RBRAKE)
        FireParticles(brake, CARFXPOS_BRAKELIGHT_RIGHT);
    if (particlesToFire & VehicleFX::LIGHT_LHEAD)
        FireParticles(head, CARFXPOS_HEADLIGHT_LEFT);
    if (particlesToFire & VehicleFX::LIGHT_RHEAD)
        FireParticles(head, CARFXPOS_HEADLIGHT_RIGHT);
}

void CarRenderConn::FireParticles(uint32_t effectKey, int effectPosition) {
    if (!mRenderInfo || effectPosition < 0 || effectPosition >= NUM_CARFXPOS)
        return;
    for (const CarEmitterPosition &e : mRenderInfo->EmitterPositionList[effectPosition]) {
        bMatrix4 local = kIdentity;
        if (e.PositionMarker)
            local = e.PositionMarker->Matrix;
        else
            local.v3 = bVector4(e.X, e.Y, e.Z, 1.0f);
        FireOneShotEffect(Mul(local, mPose->mRenderMatrix), effectKey, 1.0f, nullptr);
    }
}

void CarRenderConn::UpdateContrails(const RenderConn::Pkt_Car_Service &packet, float) {
    const float speed = BodySpeed();
    if ((packet.mNos || speed >= 23.0f || (packet.mDraftValue > 1e-6f && speed >= 1.0f)) &&
        !INIS::mInstance) {
        mDoContrailEffect = true;
        mDraftValue = packet.mDraftValue;
    } else {
        mDoContrailEffect = false;
        mDraftValue = 0.0f;
    }
}

void CarRenderConn::UpdateIcon(const RenderConn::Pkt_Car_Service &packet) {
    const int icon = static_cast<int>(packet.mIcon);
    const uint32_t hash = icon >= 0 && icon < 5 ? kCarIconTextures[icon] : 0u;
    mIconTexture = hash ? GetTextureInfo(hash, 1, 0) : nullptr;
    const int status = static_cast<int>(packet.mIconStatus);
    if (status >= 0 && status < 3)
        mIconColour = kCarIconColours[status];
    mIconScale = packet.mIconScale;
}

void CarRenderConn::RenderSpeedStreak(View *view) {
    const int id = view->GetID();
    CameraMover *mover = view->GetFirstCameraMover();
    if (!mDoContrailEffect || !mover || (id != EVIEW_PLAYER1 && id != EVIEW_PLAYER2))
        return;
    const bMatrix4 *body = GetBodyMatrix();
    const bVector3 *v = GetBodyVelocity();
    if (!body || !v)
        return;
    static const Attrib::Key kStreakClass = Attrib::StringToKey("fuelcell_effect");
    const float speed = BodySpeed();
    if (mDraftValue >= 1e-6f) {
        const bVector4 velocity(v->x * 2.5f, v->y * 2.5f, v->z * 2.5f, 0.0f);
        const float intensity = std::fmin(0.9f, std::fmax((speed - 1.0f) * 0.05f, 0.8f));
        AddXenonEffect(nullptr, Attrib::FindCollection(kStreakClass, kDraftStreakKey), body, &velocity,
                       intensity);
    } else if (mover->IsOutsidePOV()) {
        const bVector4 velocity(v->x, v->y, v->z, 0.0f);
        const float intensity = std::fmin(20.0f, std::fmax((speed - 23.0f) * 0.02f, 0.001f));
        AddXenonEffect(nullptr, Attrib::FindCollection(kStreakClass, kSpeedStreakKey), body, &velocity,
                       intensity);
    }
}

namespace {
// A matrix at `at` turned about the world's up axis to face `eye`, scaled.
bMatrix4 FacingMatrix(const bVector3 &at, const bVector3 &eye, float scale) {
    bVector3 toEye(eye.x - at.x, eye.y - at.y, eye.z - at.z);
    const float len = std::sqrt(toEye.x * toEye.x + toEye.y * toEye.y + toEye.z * toEye.z);
    if (len > 0.0f)
        toEye = bVector3(toEye.x / len, toEye.y / len, toEye.z / len);
    // right = up x toEye, third = up x right, up = world z.
    const bVector3 right(-toEye.y, toEye.x, 0.0f);
    const bVector3 third(-right.y, right.x, 0.0f);
    return bMatrix4{bVector4(right.x * scale, right.y * scale, 0.0f, 0.0f), bVector4(0.0f, 0.0f, scale, 0.0f),
                    bVector4(third.x * scale, third.y * scale, 0.0f, 0.0f), bVector4(at.x, at.y, at.z, 1.0f)};
}
} // namespace

void CarRenderConn::RenderBillboardIcon(View *view) {
    const Camera *camera = view ? view->GetCamera() : nullptr;
    if (!mIconTexture || !camera)
        return;
    const bVector4 &p = mPose->mRenderMatrix.v3;
    const bVector3 at(p.x, p.y, p.z + 1.2f);
    const bVector3 &c = camera->GetCurrentKey().Position;
    // Far icons grow so that they stay readable.
    const float d = std::fabs(c.x - at.x) + std::fabs(c.y - at.y);
    const float size = (0.15f + 0.3f * Clamp(d * 0.01f, 0.0f, 1.0f)) * (1.0f + mIconScale);
    ePoly quad;
    const float corners[4][2] = {{-size, 0.0f}, {size, 0.0f}, {size, 2.0f * size}, {-size, 2.0f * size}};
    const float uvs[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        quad.Vertices[i] = bVector3(corners[i][0], corners[i][1], 0.0f);
        quad.UVs[i][0] = uvs[i][0];
        quad.UVs[i][1] = uvs[i][1];
        for (int k = 0; k < 4; ++k)
            quad.Colours[i][k] = static_cast<uint8_t>(mIconColour >> (24 - 8 * k));
    }
    // The drawing reads the matrix when the frame is sent: it lives in frame memory.
    auto *m = static_cast<bMatrix4 *>(FrameMalloc(sizeof(bMatrix4)));
    if (!m)
        return;
    *m = FacingMatrix(at, c, 1.0f);
    view->Render(&quad, mIconTexture, m, 0, 0.0f);
}

void CarRenderConn::RenderDriverName(View *view) {
    if (!CanRender() || !mDriverName || !view)
        return;
    const Camera *camera = view->GetCamera();
    FEngFont *font = FindFont(bStringHash(kDriverNameFont));
    // No font until the front end's fonts are loaded: no name.
    if (!camera || !font)
        return;
    const bVector4 &p = mPose->mRenderMatrix.v3;
    const bVector3 at(p.x, p.y, p.z + 1.4f);
    const bVector3 &c = camera->GetCurrentKey().Position;
    const float d = std::fabs(c.x - at.x) + std::fabs(c.y - at.y);
    const float fade = d < 24.0f ? 255.0f : 255.0f - (d - 24.0f) * 8.0f;
    const unsigned int alpha = fade > 0.0f ? static_cast<unsigned int>(fade) & 0xFFu : 0u;
    if (alpha == 0)
        return;
    auto *m = static_cast<bMatrix4 *>(FrameMalloc(sizeof(bMatrix4)));
    if (!m)
        return;
    *m = FacingMatrix(at, c, 0.015f);
    font->RenderString(view, mDriverName, alpha << 24 | 0x008080u, m);
}

// VehicleFragmentConn.

Sim::Connection *VehicleFragmentConn::Construct(const Sim::ConnectionData &data) {
    const RenderConn::Pkt_VehicleFragment_Open *open =
        OpenPacketOf<RenderConn::Pkt_VehicleFragment_Open>(data);
    return open ? new VehicleFragmentConn(data, *open) : nullptr;
}

VehicleFragmentConn::VehicleFragmentConn(const Sim::ConnectionData &data,
                                         const RenderConn::Pkt_VehicleFragment_Open &open)
    : Sim::Connection(data), mTarget(0), mVehicleWorldID(open.mVehicleWorldID),
      mPartSlot(GetCarSlotIDFromHashName(open.mPartName)), mColName(open.mColName), mModelOffset(kIdentity),
      mRenderMatrix(kIdentity) {
    mTarget.Set(open.mWorldID);
}

VehicleFragmentConn::~VehicleFragmentConn() {
    delete mModel;
    mModel = nullptr;
    delete mReplacementTextureTable;
    mReplacementTextureTable = nullptr;
    mTarget.Unlock();
}

void *VehicleFragmentConn::operator new(std::size_t size) noexcept {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "VehicleFragmentConn");
}

void VehicleFragmentConn::operator delete(void *p, std::size_t size) {
    gFastMem.Free(p, static_cast<uint32_t>(size), "VehicleFragmentConn");
}

void VehicleFragmentConn::FetchData(float dT) {
    // A fragment may close itself while it is served: walk a copy.
    std::vector<VehicleFragmentConn *> list(GetList().begin(), GetList().end());
    for (VehicleFragmentConn *c : list)
        c->Update(dT);
}

void VehicleFragmentConn::Update(float) {
    RenderConn::Pkt_VehicleFragment_Service packet;
    if (mModel) {
        packet.mInView =
            mModel->mLastRenderFrame <= mModel->mLastVisibleFrame && mModel->mLastRenderFrame > 0;
        packet.mDistanceToView = mModel->mDistanceToGameView;
    }
    mHide = !Service(&packet);
    if (mHide) {
        if (mModel)
            mModel->SetEnabledFlag(false);
        return;
    }
    UpdateModel();
}

void VehicleFragmentConn::UpdateModel() {
    const bMatrix4 *body = mTarget.GetMatrix();
    if (mPartSlot == -1 || !body || mVehicleWorldID == 0)
        return;
    if (mModelHash == 0) {
        VehicleRenderConn *car = VehicleRenderConn::Find(mVehicleWorldID);
        if (!car || car->mState < VehicleRenderConn::S_Loaded)
            return;
        if (const CarRenderInfo *r = car->GetRenderInfo()) {
            // Painted like the car it came from.
            if (!mReplacementTextureTable) {
                mReplacementTextureTable = new eReplacementTextureTable<2>;
                const eReplacementTextures &body = r->BodyReplacementTextureTable;
                for (int i = 0; i < mReplacementTextureTable->GetNumEntries() && i < body.GetNumEntries();
                     ++i) {
                    mReplacementTextureTable->SetOldNameHash(i, body.GetOldNameHash(i));
                    mReplacementTextureTable->SetNewNameHash(i, body.GetNewNameHash(i));
                }
            }
            if (!mLightMaterial)
                mLightMaterial = r->LightMaterial_CarSkin;
        }
        mModelHash = car->FindPart(mPartSlot);
        const char *name = GetCarTypeName(static_cast<CarType>(car->mCarType));
        const CollisionGeometry::Collection *geometry =
            name ? CollisionGeometry::Lookup(UCrc32(stringhash32(name))) : nullptr;
        const CollisionGeometry::Bounds *b = geometry ? geometry->GetBounds(mColName) : nullptr;
        if (b) {
            const float k = 3.0518509e-05f;
            UMath::Matrix4 m;
            UMath::QuaternionToMatrix4(UMath::Vector4(b->fOrientation[0] * k, b->fOrientation[1] * k,
                                                      b->fOrientation[2] * k, b->fOrientation[3] * k),
                                       m);
            const DBCarPart *part = car->mRideInfo ? car->mRideInfo->GetPart(mPartSlot) : nullptr;
            const bool kit = part && part->kitNum != 0;
            const bool noPivot = mPartSlot == CARSLOTID_LICENSE_PLATE || mPartSlot == CARSLOTID_ROOFSCOOP ||
                                 ((mPartSlot == CARSLOTID_SPOILER || mPartSlot == CARSLOTID_EXHAUST) && kit);
            if (!noPivot)
                m.v3 =
                    UMath::Vector4(b->fPivot[0] * 0.001f, b->fPivot[1] * 0.001f, b->fPivot[2] * 0.001f, 1.0f);
            UMath::OrthoInverse(m);
            // From collision axes to render axes.
            auto row = [](const UMath::Vector4 &r) { return bVector4(r.z, -r.x, r.y, r.w); };
            auto neg = [](const UMath::Vector4 &r) { return bVector4(-r.z, r.x, -r.y, r.w); };
            mModelOffset = bMatrix4{row(m.v2), neg(m.v0), row(m.v1), row(m.v3)};
        }
        if (mModelHash == 0) {
            mPartSlot = -1;
            return;
        }
    }
    mRenderMatrix = *body;
    bMatrix4 m = Mul(mModelOffset, mRenderMatrix);
    if (!mModel) {
        mModel = new WorldModel(mModelHash, &m, true, true);
        if (mModel && mReplacementTextureTable)
            mModel->AttachReplacementTextureTable(mReplacementTextureTable);
        if (mModel && mLightMaterial)
            mModel->AttachLightMaterial(kCarSkinMaterialHash, mLightMaterial);
        return;
    }
    mModel->SetEnabledFlag(true);
    mModel->SetMatrix(&m);
}

namespace RenderConn {

void Pkt_Car_Service::HidePart(const UCrc32 &partName) {
    const int slot = GetCarSlotIDFromHashName(partName);
    if (slot >= 1 && slot <= 112)
        mPartState.Set(slot);
}

void Pkt_Car_Service::SetOverheadString(const char *text) {
    if (!text) {
        mOverheadString[0] = '\0';
        return;
    }
    std::size_t n = 0;
    while (n + 1 < kOverheadStringSize && text[n] != '\0')
        ++n;
    std::memcpy(mOverheadString, text, n);
    mOverheadString[n] = '\0';
}

} // namespace RenderConn
