/*
 * Connects simulated cars to their sound states. Construct accepts an open packet and creates a
 * CarSoundConn, which owns one QivX_CarState. UpdateServices then drives each listed connection:
 * UpdateState has the car fill a service packet, and TakePacket turns it into smoothed values and
 * one-update event flags, or NotSimulated quiets the state when the car does not answer. Data
 * flows into a state only after SetConnected and SetAssetsLoaded have both taken effect.
 */
#include "QivXSound/SoundConn.hpp"

#include "Nokra/FastMem.hpp"
#include "Nokra/bFloatToInt.hpp"
#include "Nokra/bPrintf.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/SndLog.hpp"
#include "UCOM/UCOMFactory.hpp"
#include "generated/Events/ECommitAudioAssets.hpp"

namespace {

// Registers Construct during static initialization, under the hash of the same name that the
// packets give as kConnectionName.
Sim::ConnectionFactory::Prototype gCarSoundConn(UCrc32(stringhash32("CarSoundConn")),
                                                &CarSoundConn::Construct);

// Every third frame the inputs of each car go to the sound trace.
unsigned int gInputLogFrame = 0;

float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

} // namespace

Sim::Connection *CarSoundConn::Construct(const Sim::ConnectionData &data) {
    // The type is checked before the cast below, which itself checks nothing.
    if (!data.pkt || data.pkt->Type() != SoundConn::Pkt_Car_Open::SType())
        return nullptr;
    const auto &open = *static_cast<const SoundConn::Pkt_Car_Open *>(data.pkt);
    // Both limits are tested because a car state is created along with the connection and has its
    // own maximum.
    if (UTL::Listable<CarSoundConn, 4>::Count() >= kMaxConnections ||
        QivX_CarState::Count() >= QivX_CarState::kMaxCars) {
        bPrintf("CarSoundConn: car %u refused: %d cars are heard already\n", open.mWorldID, kMaxConnections);
        return nullptr;
    }
    return new CarSoundConn(data, open);
}

CarSoundConn::CarSoundConn(const Sim::ConnectionData &data, const SoundConn::Pkt_Car_Open &open)
    : Sim::Connection(data), mConnected(false), mState(nullptr), mTarget(0) {
    mTarget.Set(open.mWorldID);
    mState =
        new QivX_CarState(open.m_VehicleSpec, open.mCarContext, open.mWorldID, open.mLowRez, open.mHandle);
    SndLog("car %u connects: context %d", open.mWorldID, static_cast<int>(open.mCarContext));
    if (!open.mSpoolLoad)
        ECommitAudioAssets::Create();
}

// The state is handed to DestroyQivXCar while it is still alive and deleted afterwards; the
// connection owns it, so the delete happens even without g_pQivXSound.
CarSoundConn::~CarSoundConn() {
    mTarget.Set(0);
    if (g_pQivXSound)
        g_pQivXSound->DestroyQivXCar(mState);
    delete mState;
    mState = nullptr;
}

// Being noexcept, a null return makes the new expression yield null without running the
// constructor.
void *CarSoundConn::operator new(std::size_t size) noexcept {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "CarSoundConn");
}

void CarSoundConn::operator delete(void *p, std::size_t size) {
    gFastMem.Free(p, static_cast<uint32_t>(size), "CarSoundConn");
}

// The counts are printed first because the object is gone after the delete; a caller must not
// touch it again.
void CarSoundConn::OnClose() {
    bPrintf("CarSoundConn: car %u served %u of %u updates\n", mTarget.GetWorldID(), mServed, mUpdates);
    delete this;
}

// Clears motion, wheels and engine for a car that gave no packet. Brake, steering, driveline and
// engine load keep their last values.
void CarSoundConn::NotSimulated() {
    QivX_CarState &s = *mState;
    s.mSimUpdating = false;
    s.mAccel = s.mVel1 = s.mVel0 = bVector3(0.0f, 0.0f, 0.0f);
    s.mFWSpeed = 0.0f;
    for (Sound::Wheel &w : s.mWheel)
        w.Reset();
    s.mEngine.Reset();
}

// Many fields are compared or blended with their previous values here, so each old value must be
// used before the packet overwrites it.
void CarSoundConn::TakePacket(const SoundConn::Pkt_Car_Service &p, float dT) {
    QivX_CarState &s = *mState;
    s.mSimUpdating = true;
    // The old velocity moves to mVel1 before the new one is read. Going from 20 to 21 along an
    // axis in 0.02 s gives an acceleration of 50.
    s.mVel1 = s.mVel0;
    s.mVel0 = *mTarget.GetVelocity();
    // A step of 0 gives no acceleration.
    const float inv = dT > 0.0f ? 1.0f / dT : 0.0f;
    s.mAccel =
        bVector3((s.mVel0.x - s.mVel1.x) * inv, (s.mVel0.y - s.mVel1.y) * inv, (s.mVel0.z - s.mVel1.z) * inv);
    Sound::Engine &e = s.mEngine;
    // A shot always burns to its end, so the nitrous falling off with none
    // left is the bottle run empty: the purge follows it.
    if (e.mNOSFlag && !p.mNOSFlag && p.mNOSCapacity <= 0.0f) {
        s.mNosEmptyFlag = true;
        char at[48];
        SndLog("nitrous empty: car %u%s", s.mWorldID, SndCapturedAt(at, sizeof(at)));
    }
    e.mNOS = p.mNOSCapacity;
    e.mNOSFlag = p.mNOSFlag;
    e.mThrottle = p.mThrottlePercent;
    e.mBlownFlag = p.mEngineBlown;
    s.mBrake = p.mBrakePercent;
    s.mEBrake = p.mEBrakePercent;
    s.mSteering = static_cast<bAngle>(bFloatToInt(p.mSteering * 10430.378f));
    s.mSlipAngle = -p.mSlipAngle;
    s.mFWSpeed = bLength(&s.mVel0);
    // Averages the new reading with the previous result to soften jumps: 0.4 followed by a reading
    // of 0.8 gives 0.6.
    e.mRPMPct = 0.5f * p.mRPMPercent + 0.5f * e.mRPMPct;
    s.mIsABSOn = p.mIsABSOn;
    s.mIsTractionControlOn = p.mIsTractionControlOn;
    s.mIsStabilitySystemOn = p.mIsStabilitySystemOn;
    s.mContext = p.mContext;
    e.mBlower = p.mBlower;
    // The torque ratio maps inversely: 0 gives a target of 1, 1 gives 0.5, and 2 or more gives 0.
    const float target = 1.0f - Clamp(p.mEngineTorqueRatio, 0.0f, 2.0f) / 2.0f;
    // Moves halfway to the target, then scales by the throttle stored above, so a closed throttle
    // gives no load. From 0.4 with target 0.75 and throttle 0.8: (0.4 + 0.175) * 0.8 = 0.46.
    s.mEngineLoad = (s.mEngineLoad + 0.5f * (target - s.mEngineLoad)) * e.mThrottle;
    for (int i = 0; i < Sound::MAX_QIVX4WD; ++i) {
        Sound::Wheel &w = s.mWheel[i];
        w.mWheelOnGround = p.mWheelOnGround[i] ? 1 : 0;
        // A wheel in the air reports no slip, whatever the packet says; its load, spring and
        // terrain are taken regardless.
        const bool ground = w.mWheelOnGround != 0;
        w.mWheelSlip[0] = ground ? p.mWheelSlip[i][0] : 0.0f;
        w.mWheelSlip[1] = ground ? p.mWheelSlip[i][1] : 0.0f;
        w.mSlipRatio = ground ? p.mWheelSlipRatio[i] : 0.0f;
        w.mSlipAngle = ground ? p.mWheelSlipAngle[i] : 0.0f;
        w.mToleratedSlipRatio = p.mWheelToleratedSlipRatio[i];
        w.mEdgeOfControlSlipAngleLow = p.mWheelEdgeOfControlSlipAngleLow[i];
        w.mEdgeOfControlSlipAngleHigh = p.mWheelEdgeOfControlSlipAngleHigh[i];
        w.mPrevTerrainType = w.mTerrainType;
        w.mTerrainType = p.mWheelTerrain[i];
        w.mLoad = p.mWheelLoad[i];
        w.mSpringComp = p.mSpringComp[i];
        const uint8_t b = p.mBlownTires[i];
        // The flags compare against the state of the previous update, so each is true only in the
        // update where the tire enters state 2 or 1. mBlownState must be stored last.
        w.mDidTireJustBlow = b == 2 && w.mBlownState != 2;
        w.mDidTireJustPuncture = b == 1 && w.mBlownState != 1;
        w.mBlownState = b;
    }
    Sound::Driveline &d = s.mDriveline;
    d.mClutchPos = p.mClutchPos;
    d.mClutchState = p.mClutchState;
    d.mShiftTimeLeft = p.mShiftTimeLeft;
    d.mShiftDuration = p.mShiftDuration;
    d.mClutchGrinding = p.mClutchGrind;
    // The shift flag lasts a single update: it is set when the gear differs from the stored one
    // and cleared at the next update with the same gear.
    if (p.mGear != d.mGear) {
        d.mGearShiftFlag = 1;
        d.mGear = p.mGear;
    } else {
        d.mGearShiftFlag = 0;
    }
}

void CarSoundConn::UpdateState(float dT) {
    // The car's body may be registered after its sound connection opened.
    if (!mTarget.IsLocked())
        mTarget.Lock();
    // Until everything is ready the call does nothing and is not counted; the lock above is tried
    // again at the next call.
    if (!g_pQivXSound || !mTarget.GetMatrix() || !mConnected || !mState || !mState->mAssetsLoaded)
        return;
    ++mUpdates;
    SoundConn::Pkt_Car_Service packet;
    // This value travels the other way, from the sound state to the car, so it is set before
    // Service.
    packet.mAudibleRPMPct = mState->mVisualRPM;
    // The matrix is copied before the car is asked, so the position stays current even when
    // Service fails.
    mState->mMatrix = *mTarget.GetMatrix();
    if (!Service(&packet)) {
        NotSimulated();
        return;
    }
    TakePacket(packet, dT);
    mLast = packet;
    ++mServed;
}

// Reads mState without a check; UpdateServices tests GetState first.
void CarSoundConn::LogInputs() const {
    const QivX_CarState &s = *mState;
    SndLog("car %u inputs: rpm %.3f gear %d throttle %.2f speed %.2f load %.3f", s.mWorldID,
           static_cast<double>(s.mEngine.mRPMPct), s.mDriveline.mGear,
           static_cast<double>(s.mEngine.mThrottle), static_cast<double>(s.mFWSpeed),
           static_cast<double>(s.mEngineLoad));
}

void SoundConn::UpdateServices(float dT) {
    // The counter advances only while logging is on. The decision is made once per call, so the
    // cars of one frame are logged together.
    const bool log = gLogSound && ++gInputLogFrame % 3 == 0;
    for (CarSoundConn *c : CarSoundConn::GetList()) {
        c->UpdateState(dT);
        if (log && c->GetState() && c->GetState()->mSimUpdating)
            c->LogInputs();
    }
}

void SoundConn::InitServices() {}

void SoundConn::RestoreServices() {}
