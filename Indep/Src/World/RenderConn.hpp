#pragma once
// The render service packets of cars and of the pieces that break off them.
// A car's draw behaviour opens its render connection with Pkt_Car_Open;
// each frame the connection fills a Pkt_Car_Service with what only the
// renderer knows, and the behaviour completes it from the car's state.
// Wheel arrays run front left, front right, rear right, rear left.

#include <cstddef>
#include <cstdint>

#include "Interfaces/Simables/IEngine.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Sim/common/SimPacket.hpp"
#include "Sim/common/SimSurface.hpp"
#include "UCOM/UCrc32.hpp"
#include "World/DamageZone.hpp"

class IAttachmentSystem;
struct VehicleCustomizations;

// int: the name lookup answers any number, in the table or not.
enum CarRenderUsage : int {
    CarRenderUsage_Player = 0,
    CarRenderUsage_RemotePlayer = 1,
    CarRenderUsage_AIRacer = 2,
    CarRenderUsage_AICop = 3,
    CarRenderUsage_AITraffic = 4,
    CarRenderUsage_AIHeli = 5,
    carRenderUsage_NISCar = 6,
    CarRenderUsage_Ghost = 7,
    CarRenderUsage_Invalid = 8,
};

enum eTireIdx {
    TIRE_FL = 0,
    TIRE_FR = 1,
    TIRE_RR = 2,
    TIRE_RL = 3,
};

enum eCarIcon {
    kCarIcon_None = 0,
    kCarIcon_Target = 1,
    kCarIcon_Blocker = 2,
    kCarIcon_Drafter = 3,
    kCarIcon_Pathfinder = 4,
};

enum eCarIconStatus {
    kCarIconStatus_Disabled = 0,
    kCarIconStatus_Activated = 1,
    kCarIconStatus_ActivationAllowed = 2,
};

namespace RenderConn {

// The server key of every render service.
constexpr uint32_t kRenderServer = 0x804C146Eu;

class Pkt_Car_Open : public Sim::NamedPacket<Pkt_Car_Open> {
public:
    static constexpr const char *kTypeName = "Pkt_Car_Open";
    static constexpr const char *kConnectionName = "CarRenderConn";

    uint32_t mModelHash = 0;
    WUID mWorldID = 0;
    CarRenderUsage mUsage = CarRenderUsage_Invalid;
    const VehicleCustomizations *mCustomizations = nullptr;
    uint32_t mPhysicsKey = 0;
    bool mSpoolLoad = false;
    bool mLowRez = false;
    IAttachmentSystem *mAttachmentSystem = nullptr;
};

// Car slots 0-112, one bit each: set = the part is hidden.
struct PartStateBits {
    static constexpr int kBits = 113;
    uint32_t mBits[(kBits + 31) / 32] = {};

    bool Test(int slot) const { return slot >= 0 && slot < kBits && (mBits[slot / 32] >> (slot % 32) & 1u); }
    void Set(int slot) {
        if (slot >= 0 && slot < kBits)
            mBits[slot / 32] |= 1u << (slot % 32);
    }
};

class Pkt_Car_Service : public Sim::NamedPacket<Pkt_Car_Service> {
public:
    static constexpr const char *kTypeName = "Pkt_Car_Service";
    static constexpr const char *kConnectionName = "CarRenderConn";
    // Room of the driver name shown over the car, terminator included.
    static constexpr std::size_t kOverheadStringSize = 32;

    // Hides the slot of a part name; only model slots 1 to 112 are taken.
    void HidePart(const UCrc32 &partName);
    // Copies a name, cut to fit and always terminated; null clears it.
    void SetOverheadString(const char *text);
    bool HasOverheadString() const { return mOverheadString[0] != '\0'; }

    float mCompressions[4] = {};
    float mWheelSpeed[4] = {};
    float mTireLoad[4] = {};
    float mTireSkid[4] = {};
    float mTireSlip[4] = {};
    float mTireSlipRatio[4] = {};
    float mTireDynamicSlipAngle[4] = {};
    float mTireEdgeOfControlSlipAngleLow[4] = {};
    float mTireEdgeOfControlSlipAngleHigh[4] = {};
    float mTireToleratedSlipRatio[4] = {};
    float mSteering[2] = {};
    SimSurface mSurfaces[4]{SimSurface::kNull, SimSurface::kNull, SimSurface::kNull, SimSurface::kNull};
    DriverStyle mStyle = STYLE_RACING;
    DriverClass mDriverClass = DRIVER_HUMAN;
    int mGroundState = 0;
    DamageZone::Info mDamageInfo = {0};
    PartStateBits mPartState;
    uint32_t mLights = 0;
    uint32_t mBrokenLights = 0;
    uint32_t mCrackedLights = 0;
    uint32_t mBrokenWindows = 0;
    uint32_t mCrackedWindows = 0;
    bool mInView = false;
    bool mInGameBreaker = false;
    float mDraftValue = 0.0f;
    float mDistanceToView = 0.0f;
    bool mFlashing = false;
    bool mNos = false;
    bool mEngineBlown = false;
    bool mIsGhostCar = false;
    ShiftStatus mShift = SHIFT_STATUS_NORMAL;
    GearID mGear = G_NEUTRAL;
    float mEnginePower = 0.0f;
    float mEngineSpeed = 0.0f;
    float mExtraBodyRoll = 0.0f;
    float mExtraBodyPitch = 0.0f;
    float mDriveshaftInducedBodyRoll = 0.0f;
    int mBlowOuts = 0;
    int mWheelDamage = 0;
    int mCarDamageLevel = 0;
    float mAnimatedCarPitch = 0.0f;
    float mAnimatedCarRoll = 0.0f;
    float mAnimatedCarShake = 0.0f;
    eCarIcon mIcon = kCarIcon_None;
    eCarIconStatus mIconStatus = kCarIconStatus_Disabled;
    float mIconScale = 1.0f;
    // A copy, not a pointer into the racer's record: empty shows no name.
    char mOverheadString[kOverheadStringSize] = {};
};

class Pkt_VehicleFragment_Open : public Sim::NamedPacket<Pkt_VehicleFragment_Open> {
public:
    static constexpr const char *kTypeName = "Pkt_VehicleFragment_Open";
    static constexpr const char *kConnectionName = "VehicleFragmentConn";

    WUID mVehicleWorldID = 0;
    WUID mWorldID = 0;
    UCrc32 mPartName;
    UCrc32 mColName;
};

class Pkt_VehicleFragment_Service : public Sim::NamedPacket<Pkt_VehicleFragment_Service> {
public:
    static constexpr const char *kTypeName = "Pkt_VehicleFragment_Service";
    static constexpr const char *kConnectionName = "VehicleFragmentConn";

    bool mInView = false;
    float mDistanceToView = 0.0f;
};

class Pkt_Heli_Open : public Sim::NamedPacket<Pkt_Heli_Open> {
public:
    static constexpr const char *kTypeName = "Pkt_Heli_Open";
    static constexpr const char *kConnectionName = "HeliRenderConn";

    uint32_t mModelHash = 0;
    WUID mWorldID = 0;
    bool mSpoolLoad = false;
};

class Pkt_Heli_Service : public Sim::NamedPacket<Pkt_Heli_Service> {
public:
    static constexpr const char *kTypeName = "Pkt_Heli_Service";
    static constexpr const char *kConnectionName = "HeliRenderConn";

    bool mInView = false;         // from the renderer
    float mDistanceToView = 0.0f; // from the renderer
    float mShadowScale = 0.0f;
    float mDustStorm = 0.0f; // the renderer does not read it
};

// The render services run once per rendered frame: the dynamic surfaces
// age, then the car connections fetch their packets.
void UpdateServices(float dT);
// Once per main-loop pass: cars whose rides finished loading become drawable.
void UpdateLoading();

} // namespace RenderConn
