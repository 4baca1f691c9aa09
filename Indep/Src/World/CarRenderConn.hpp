#pragma once
// The render connections of cars and of the pieces that break off them.
// A car connection makes its car's ride and has the car loader load it;
// each served frame it turns the car's physical state into a drawable pose:
// the body with animated roll, pitch and ride height, and the wheels with
// their spin, steering and suspension travel, kept where the physics put
// them while the body moves.

#include <cstddef>
#include <cstdint>

#include "Interfaces/Simables/IVehicle.hpp"
#include "Lumivex/Texture.hpp"
#include "Nokra/bMatrix.hpp"
#include "Nokra/bVector.hpp"
#include "World/RenderConn.hpp"
#include "World/TireState.hpp"
#include "World/VehicleRenderConn.hpp"

class TireState;
struct TextureInfo;
class WorldModel;
class eLightMaterial;

class CarRenderConn : public VehicleRenderConn {
public:
    enum eFlag : uint32_t {
        CF_HIDDEN = 1,
        CF_MISSSHIFT = 2,
        CF_ISPLAYER = 4,
        CF_ISRAINING = 8,
        CF_BLOWOFF = 16,
    };

    // The body and wheel matrices of one frame.
    struct Pose {
        bMatrix4 mCarMatrix;
        bMatrix4 mRenderMatrix;
        bMatrix4 mTireMatrices[4];
        bMatrix4 mBrakeMatrices[4];
        bMatrix4 mRotorMatrices[4];
        Pose();
        static void *operator new(std::size_t size) noexcept;
        static void operator delete(void *p, std::size_t size);
    };

    // The factory function of "CarRenderConn": null for an unknown car type
    // or a full render table.
    static Sim::Connection *Construct(const Sim::ConnectionData &data);
    CarRenderConn(const Sim::ConnectionData &data, CarType type, const RenderConn::Pkt_Car_Open &open);
    ~CarRenderConn() override;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    CarType GetCarType() const { return static_cast<CarType>(mCarType); }
    CarRenderUsage GetUsage() const { return mUsage; }
    const RenderConn::Pkt_Car_Service &GetLastService() const { return mLast; }
    // Frames fetched, and of them the frames the car served.
    unsigned int GetFetchCount() const { return mFetched; }
    unsigned int GetServedCount() const { return mServed; }
    const RideInfo *GetRide() const { return mRideInfo; }
    const Pose &GetPose() const { return *mPose; }
    uint32_t GetFlags() const { return mFlags; }
    const char *GetDriverName() const { return mDriverName; }

    // Is the car worth animating at this camera distance?
    bool TestVisibility(float maxDistance) const;
    void Hide(bool hide);
    void GetRenderMatrix(bMatrix4 *out) const override;
    void DoSetSmokeOverride(float frontSmoke, float backSmoke) override;
    // The frame's pose from a served packet.
    void Update(const RenderConn::Pkt_Car_Service &packet, float dT);

    TireState *mTireState[4] = {};
    float mWheelSpeed[4] = {};
    bVector4 mTirePositions[4];
    float mTireRadius[4] = {};
    float mTimeSlipping[4] = {};
    float mTireSmokeOverride[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    bVector3 mTireLocalForceFieldSpline[8];
    float mPhysicsRadius[4] = {};
    Pose *mPose = nullptr;
    bVector3 mExtraBodyAngle{0.0f, 0.0f, 0.0f};
    bVector3 mFlatTireAngle{0.0f, 0.0f, 0.0f};
    bVector3 mWheelHop{0.0f, 0.0f, 0.0f};
    bVector3 mRoadNoise{0.0f, 0.0f, 0.0f};
    float mEnginePower = 0.0f;
    float mAnimTime = 0.0f;
    float mShiftPitchAngle = 0.0f;
    float mEngineTorqueAngle = 0.0f;
    float mEngineVibrationAngle = 0.0f;
    float mEnginePitchAngle = 0.0f;
    float mSpokeSeparationDistance = 1.2566371f;
    RenderConn::PartStateBits mPartState;
    uint32_t mLastRenderFrame = 0;
    uint32_t mLastVisibleFrame = 0;
    float mDistanceToView = 0.0f;
    float mShifting = 0.0f;
    float mBlowOffTimer = 0.0f;
    float mSteering[2] = {};
    float mRoll[4] = {};
    float mRevAcceleration = 0.0f;
    bTList<Effect> mPipeEffects;
    bTList<Effect> mEngineEffects;
    bool mDoContrailEffect = false;
    float mDraftValue = 0.0f;
    uint32_t mFlags = 0;
    TextureInfo *mIconTexture = nullptr;
    uint32_t mIconColour = 0xFFFFFFFFu;
    float mIconScale = 1.0f;

    // Drawn in the hood view of this car: no body animation.
    static constexpr int kPovHood = 1;
    // Times the player's car is drawn again (a development switch).
    static inline int NumTimesRenderTestPlayerCar = 0;

protected:
    void OnFetch(float dT) override;
    void OnLoaded(CarRenderInfo *info) override;
    void OnEvent(EventID id) override;
    void PreRender(View *view, int reflection) override;
    void OnRender(View *view, int reflection, unsigned int renderFlags) override;
    // Says how many frames the car was drawn from, then goes.
    void OnClose() override;
    void RenderDriverName(View *view) override;

private:
    // The view rules shared by both render passes: false when the car is
    // not drawn in the view; otherwise its matrix and position.
    bool PrepareView(View *view, int reflection, bMatrix4 &matrix, unsigned int &extraFlags);
    void UpdateParts(const RenderConn::Pkt_Car_Service &packet);
    void BuildRenderMatrix(float dT);
    void UpdateSteering(const RenderConn::Pkt_Car_Service &packet, float dT);
    void UpdateTires(float dT, float carspeed, const RenderConn::Pkt_Car_Service &packet);
    void UpdateTireEffects(int wheel, float dT, bool effects, float totalLoad,
                           const RenderConn::Pkt_Car_Service &packet);
    void UpdateBodyAnimation(const RenderConn::Pkt_Car_Service &packet, float dT);
    void UpdateEngineAnimation(const RenderConn::Pkt_Car_Service &packet, float dT);
    void UpdateRoadNoise(const RenderConn::Pkt_Car_Service &packet, float dT, float carspeed);
    void AddRoadNoise(float speed, unsigned int tires, const RoadNoiseRecord &record);
    void UpdateRenderMatrix(float rollMultiplier, float pitchMultiplier, float dT);
    void UpdateEffects(const RenderConn::Pkt_Car_Service &packet, float dT,
                       const DamageZone::Info &previousDamage, uint32_t changedBrokenLights,
                       uint32_t changedBrokenWindows);
    void UpdateEngineEffects(const RenderConn::Pkt_Car_Service &packet, float dT);
    void UpdateWindowGlassShatterEffects_SD(const RenderConn::Pkt_Car_Service &packet, float dT,
                                            const DamageZone::Info &previousDamage);
    void UpdateHeadlightAndBrakelightShatterEffects(uint32_t particlesToFire);
    void FireParticles(uint32_t effectKey, int effectPosition);
    void UpdateContrails(const RenderConn::Pkt_Car_Service &packet, float dT);
    void UpdateIcon(const RenderConn::Pkt_Car_Service &packet);
    void RenderSpeedStreak(View *view);
    void RenderBillboardIcon(View *view);
    void StopEffect(Effect *effect);
    // One holder per exhaust and engine position, once the positions are known.
    void MakeEffectHolders();
    bVector3 BodyAcceleration() const;
    float BodySpeed() const;

    CarRenderUsage mUsage;
    RenderConn::Pkt_Car_Service mLast;
    unsigned int mFetched = 0;
    unsigned int mServed = 0;
    char *mDriverName = nullptr;
};

// A car part that broke off and flies as a body of its own, drawn as a
// world model placed through the frame of the part's collision bounds. Its
// part is found from the car it came from on the first served frame on
// which that car's connection is loaded; a part that cannot be found makes
// the connection inert.
class VehicleFragmentConn : public Sim::Connection, public UTL::Listable<VehicleFragmentConn, 64> {
public:
    static Sim::Connection *Construct(const Sim::ConnectionData &data);
    VehicleFragmentConn(const Sim::ConnectionData &data, const RenderConn::Pkt_VehicleFragment_Open &open);
    ~VehicleFragmentConn() override;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    // Lets every fragment pull this frame's packet.
    static void FetchData(float dT);
    void Update(float dT);

    WUID GetVehicleWorldID() const { return mVehicleWorldID; }
    WUID GetWorldID() const { return mTarget.GetWorldID(); }
    int GetPartSlot() const { return mPartSlot; }
    uint32_t GetModelHash() const { return mModelHash; }
    WorldModel *GetModel() const { return mModel; }
    const bMatrix4 &GetModelOffset() const { return mModelOffset; }
    const eReplacementTextures *GetReplacementTextureTable() const { return mReplacementTextureTable; }
    eLightMaterial *GetLightMaterial() const { return mLightMaterial; }
    bool IsHidden() const { return mHide; }

protected:
    void OnClose() override { delete this; }
    int OnStatusCheck() override { return Sim::CONNSTATUS_READY; }

private:
    void UpdateModel();

    WorldConn::Reference mTarget;
    WUID mVehicleWorldID;
    int mPartSlot;
    UCrc32 mColName;
    uint32_t mModelHash = 0;
    WorldModel *mModel = nullptr;
    bMatrix4 mModelOffset;
    bMatrix4 mRenderMatrix;
    // The car's body replacement textures, copied when the part is resolved
    // (the fragment outlives its car's render record); owned.
    eReplacementTextureTable<2> *mReplacementTextureTable = nullptr;
    // The car's body paint (the car's render record owns it).
    eLightMaterial *mLightMaterial = nullptr;
    bool mHide = true;
};
