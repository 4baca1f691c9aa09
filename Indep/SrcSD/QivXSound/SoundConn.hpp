#pragma once
// The car sound connection: the seam between a simulated car and game
// audio. A car's sound behaviour opens it with Pkt_Car_Open; once per sound
// update the connection asks the car to fill a Pkt_Car_Service and takes
// it into the car's sound state. Wheel arrays run front left, front right,
// rear right, rear left.

#include <cstddef>
#include <cstdint>

#include "Interfaces/Simables/IEngine.hpp"
#include "QivXSound/QivX_CarState.hpp"
#include "World/WorldConn.hpp"
#include "Sim/common/SimHandles.hpp"
#include "Sim/common/SimPacket.hpp"
#include "Sim/common/SimSurface.hpp"
#include "UTL/UTLListable.hpp"

namespace Attrib {
class Collection;
}

namespace SoundConn {

// The server key of the car sound services.
constexpr uint32_t kSoundServer = 0xA3F44E2Eu;

class Pkt_Car_Open : public Sim::NamedPacket<Pkt_Car_Open> {
public:
    static constexpr const char *kTypeName = "Pkt_Car_Open";
    static constexpr const char *kConnectionName = "CarSoundConn";

    const Attrib::Collection *m_VehicleSpec = nullptr;
    WUID mWorldID = 0;
    Sound::Context mCarContext = Sound::CONTEXT_AIRACER;
    bool mSpoolLoad = false;
    bool mLowRez = false;
    HSIMABLE mHandle = HSIMABLE{};
};

class Pkt_Car_Service : public Sim::NamedPacket<Pkt_Car_Service> {
public:
    static constexpr const char *kTypeName = "Pkt_Car_Service";
    static constexpr const char *kConnectionName = "CarSoundConn";

    float mRPMPercent = 0.0f;
    float mThrottlePercent = 0.0f;
    float mBrakePercent = 0.0f;
    float mEBrakePercent = 0.0f;
    float mSteering = 0.0f; // radians
    int mGear = NEUTRAL;
    float mSlipAngle = 0.0f;
    SimSurface mWheelTerrain[4]{SimSurface::kNull, SimSurface::kNull, SimSurface::kNull, SimSurface::kNull};
    float mAudibleRPMPct = 0.0f;
    float mWheelSlip[4][2] = {};
    float mWheelLoad[4] = {};
    float mWheelSlipRatio[4] = {};
    float mWheelToleratedSlipRatio[4] = {};
    float mWheelSlipAngle[4] = {};
    float mWheelEdgeOfControlSlipAngleLow[4] = {};
    float mWheelEdgeOfControlSlipAngleHigh[4] = {};
    float mSpringComp[4] = {};
    bool mWheelOnGround[4] = {};
    float mWheelTorqueRatio[4] = {};
    bool mIsTractionWheel[4] = {true, true, true, true};
    bool mIsABSOn = false;
    bool mIsTractionControlOn = false;
    bool mIsStabilitySystemOn = false;
    int mEngineBlown = 0;
    float mEngineTorqueRatio = 0.0f;
    bool mNOSFlag = false;
    float mNOSCapacity = 0.0f;
    float mClutchPos = 0.0f;
    float mShiftTimeLeft = 0.0f;
    float mShiftDuration = 0.0f;
    uint8_t mBlownTires[4] = {};
    Sound::ControlSource mControlSource = Sound::CONTROL_NONE;
    Sound::Context mContext = Sound::CONTEXT_AIRACER;
    Sound::Blower mBlower;
    ClutchState mClutchState = CLUTCH_STATE_ENGAGED;
    float mClutchGrind = 0.0f;
    float mDraftingValue = 0.0f;
    float mDamageLevel = 0.0f;
};

// Pulls every car's packet into its sound state, in list order.
void UpdateServices(float dT);
// Around region loads; nothing to do.
void InitServices();
void RestoreServices();

} // namespace SoundConn

class CarSoundConn : public Sim::Connection, public UTL::Listable<CarSoundConn, 4> {
public:
    static constexpr int kMaxConnections = 4;

    // The factory function of "CarSoundConn". A fifth car is refused (no
    // connection, one message naming it): the lists hold four.
    static Sim::Connection *Construct(const Sim::ConnectionData &data);
    CarSoundConn(const Sim::ConnectionData &data, const SoundConn::Pkt_Car_Open &open);
    ~CarSoundConn() override;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    // Takes this frame's packet into the car state.
    void UpdateState(float dT);
    QivX_CarState *GetState() const { return mState; }
    WUID GetWorldID() const { return mTarget.GetWorldID(); }
    bool IsConnected() const { return mConnected; }
    // The audio root's commit: the race's banks are chosen for this car.
    void SetConnected() { mConnected = true; }
    static void SetAssetsLoaded(CarSoundConn *conn) {
        if (conn && conn->mConnected && conn->mState)
            conn->mState->mAssetsLoaded = true;
    }
    // The last packet the car filled and the updates it served.
    const SoundConn::Pkt_Car_Service &GetLastService() const { return mLast; }
    unsigned int GetUpdateCount() const { return mUpdates; }
    unsigned int GetServedCount() const { return mServed; }
    // rpm, gear, throttle, speed and load to the sound trace.
    void LogInputs() const;

protected:
    // Kept for the engine sounds; nothing here moves them.
    float mRPMPct_1 = 0.0f;
    float mRPMPct_2 = 0.0f;

    // Says how many updates the car was heard from, then goes.
    void OnClose() override;
    int OnStatusCheck() override {
        return mConnected && mState && mState->mAssetsLoaded ? Sim::CONNSTATUS_READY
                                                             : Sim::CONNSTATUS_CONNECTING;
    }
    // The car sends audio nothing beyond its service packets.
    void OnReceive(Sim::Packet *) override {}

private:
    void NotSimulated();
    void TakePacket(const SoundConn::Pkt_Car_Service &packet, float dT);

    bool mConnected;
    QivX_CarState *mState;
    WorldConn::Reference mTarget;
    SoundConn::Pkt_Car_Service mLast;
    unsigned int mUpdates = 0;
    unsigned int mServed = 0;
};
