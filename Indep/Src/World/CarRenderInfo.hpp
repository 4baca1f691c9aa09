#pragma once
// The render side of a configured ride: its part models per level of
// detail, wheel size corrections, the markers that place plates, exhausts,
// seats and spoiler, the level-of-detail choice and part culling, and the
// drawing of a car in a view.

#include "Generated/AttribSys/ecar.hpp"
#include "Nokra/bList.hpp"
#include "Nokra/bMatrix.hpp"
#include "Nokra/bPtr32.hpp"
#include "World/CarSlotID.hpp"
#include "World/DamageZone.hpp"
#include "World/RideInfo.hpp"
#include "World/CarTextureUsage.hpp"
#include "Lumivex/Texture.hpp"
#include "Render/Flares.hpp"
#include "Render/Light.hpp"

#include <cstdint>
#include <vector>

class eModel;
class View;
class WCollider;
class CBasicCharacterAnimEntity;
class IAttachmentSystem;
struct CarTypeInfo;
struct ePositionMarker;
struct eLightContext;
struct eDynamicLightContext;

enum CarEffectPosition {
    CARFXPOS_NONE = 0,
    CARFXPOS_TIRE_FRONTS = 1,
    CARFXPOS_TIRE_REARS = 2,
    CARFXPOS_LEFT_TIRES = 3,
    CARFXPOS_RIGHT_TIRES = 4,
    CARFXPOS_TIRE_FL = 5,
    CARFXPOS_TIRE_FR = 6,
    CARFXPOS_TIRE_RR = 7,
    CARFXPOS_TIRE_RL = 8,
    CARFXPOS_ENGINE = 9,
    CARFXPOS_EXHAUST = 10,
    CARFXPOS_RADIATOR = 11,
    CARFXPOS_WINDSHIELD = 12,
    CARFXPOS_WINDOW_REAR = 13,
    CARFXPOS_WINDOW_LEFT_FRONT = 14,
    CARFXPOS_WINDOW_LEFT_REAR = 15,
    CARFXPOS_WINDOW_RIGHT_FRONT = 16,
    CARFXPOS_WINDOW_RIGHT_REAR = 17,
    CARFXPOS_HEADLIGHT = 18,
    CARFXPOS_HEADLIGHT_LEFT = 19,
    CARFXPOS_HEADLIGHT_RIGHT = 20,
    CARFXPOS_BRAKELIGHT = 21,
    CARFXPOS_BRAKELIGHT_LEFT = 22,
    CARFXPOS_BRAKELIGHT_RIGHT = 23,
    CARFXPOS_SIDE_MIRROR_LEFT = 24,
    CARFXPOS_SIDE_MIRROR_RIGHT = 25,
    CARFXPOS_LICENSE_PLATE_FRONT = 26,
    CARFXPOS_LICENSE_PLATE_REAR = 27,
    NUM_CARFXPOS = 28,
};

// A place on the car an effect plays at: car space, or a marker's matrix.
// Nodes come from "CarEmitterPositionSlotPool".
struct CarEmitterPosition : public bSNode<CarEmitterPosition> {
    float X = 0.0f, Y = 0.0f, Z = 0.0f;
    const ePositionMarker *PositionMarker = nullptr;
};

enum CarRenderDoorID {
    CRD_LeftFront = 0,
    CRD_RightFront = 1,
    CRD_RightRear = 2,
    CRD_LeftRear = 3,
    CRD_Max = 4
};

enum CarReplacementTexIDGeneral {
    REPLACETEXGENERAL_BADGING = 0,
    REPLACETEXGENERAL_WHEEL_FRONT = 1,
    REPLACETEXGENERAL_WHEEL_REAR = 2,
    REPLACETEXGENERAL_DRIVER = 3,
    REPLACETEXGENERAL_TIRE_FRONT = 4,
    REPLACETEXGENERAL_TIRE_REAR = 5,
    REPLACETEXGENERAL_LICENSE_PLATE = 6,
    REPLACETEXGENERAL_SPOILER = 7,
    REPLACETEXGENERAL_ROOF_SCOOP = 8,
    REPLACETEXGENERAL_NUM = 9,
};
enum CarReplacementTexIDBody {
    REPLACETEXBODY_CARSKIN = 0,
    REPLACETEXBODY_CARBONSKIN = 1,
    REPLACETEXBODY_NUM = 2
};
enum CarReplacementTexIDWindows {
    REPLACETEXWINDOWS_CARSKIN = 0,
    REPLACETEXWINDOWS_WINDOW_FRONT = 1,
    REPLACETEXWINDOWS_WINDOW_REAR_VINYL = 2,
    REPLACETEXWINDOWS_WINDOW_REAR_DEFROSTER = 3,
    REPLACETEXWINDOWS_WINDOW_LEFT_FRONT = 4,
    REPLACETEXWINDOWS_WINDOW_LEFT_REAR = 5,
    REPLACETEXWINDOWS_WINDOW_RIGHT_FRONT = 6,
    REPLACETEXWINDOWS_WINDOW_RIGHT_REAR = 7,
    REPLACETEXWINDOWS_NUM = 8,
};
enum CarReplacementTexIDHeadlights {
    REPLACETEXLIGHTS_CARSKIN = 0,
    REPLACETEXLIGHTS_HEADLIGHT_LEFT = 1,
    REPLACETEXLIGHTS_HEADLIGHT_RIGHT = 2,
    REPLACETEXLIGHTS_HEADLIGHT_GLASS_LEFT = 3,
    REPLACETEXLIGHTS_HEADLIGHT_GLASS_RIGHT = 4,
    REPLACETEXLIGHTS_BRAKELIGHT_LEFT = 5,
    REPLACETEXLIGHTS_BRAKELIGHT_RIGHT = 6,
    REPLACETEXLIGHTS_BRAKELIGHT_CENTRE = 7,
    REPLACETEXLIGHTS_BRAKELIGHT_GLASS_LEFT = 8,
    REPLACETEXLIGHTS_BRAKELIGHT_GLASS_RIGHT = 9,
    REPLACETEXLIGHTS_BRAKELIGHT_GLASS_CENTRE = 10,
    REPLACETEXLIGHTS_NUM = 11,
};

// Development switches over the lamp states.
extern int ForceHeadlightsOn, ForceHeadlightsOff, ForceBrakelightsOn, ForceBrakelightsOff;
// Police light flicker tuning.
extern int copModulo;
extern float copt, copm, copoffsetr, copoffsetb, copoffsetw, cpr, cpb, cpw, copWhitemul;
extern float hOffX, hOffY, hRad0x, hRad1x, hRad2x, hRad3x, hRad0y, hRad1y, hRad2y, hRad3y;
float coplightflicker(float t, int i);
float coplightflicker2(float t, int colour, int i);
// The marker hashes of an effect position: false (count 0) when the place
// is computed rather than marked.
bool GetNumCarEffectMarkerHashes(CarEffectPosition fx_pos, int &count_out);
const unsigned int *GetCarEffectMarkerHashes(CarEffectPosition fx_pos);
// The effect names' hashes, filled at start-up.
struct CarEffectParameter {
    const char *Name;
    uint32_t NameHash;
};
extern CarEffectParameter CarEffectParameters[29];
extern int EnableEnvMap;
// The dynamic lights' constants by light number.
constexpr int kNumCarDynamicLights = 2;
extern const char *const CarLightName[kNumCarDynamicLights];
extern float CarLightOffsets[kNumCarDynamicLights];
// The head light takes its colour from the render record (0 here).
extern const uint32_t CarLightColours[kNumCarDynamicLights];
extern const float CarLightSize[kNumCarDynamicLights];
extern const float CarLightFarStart[kNumCarDynamicLights];
extern const uint16_t CarLightAngles[kNumCarDynamicLights];
extern const float CarLightFalloff[kNumCarDynamicLights];

const char *GetCarRenderUsageString(CarRenderUsage usage);
class ISimable;
class IAttachmentSystem;
class CarRenderInfo;
// The model of a slot of a simulated car's parts at its most detailed
// level loaded (the cinematics attach props to it); null for a null object,
// a car without a render connection or render record, or an empty slot.
eModel *GetCarPartEModel(ISimable *object, CAR_SLOT_ID slot);
// The damage system's hook on a part's matrix: the matrix as it is.
bMatrix4 *Damage_UpdateMatrix(IAttachmentSystem *attach, CarRenderInfo *info, const bMatrix4 *matrix,
                              int slot, bMatrix4 *out);

// One cell of the part grid: the arena offset of a part model from
// "CarPartModelPool" with two flag bits in its low bits (bit 0: hidden).
// Every write of a model keeps the hidden bit.
struct CarPartModel {
    uint32_t mModel = 0;

    eModel *GetModel() const {
        const uint32_t offset = mModel & ~3u;
        return offset ? reinterpret_cast<eModel *>(bGetArenaBase() + offset) : nullptr;
    }
    void SetModel(eModel *model) { mModel = (model ? bArenaOffset(model) : 0u) | (mModel & 1u); }
    bool IsHidden() const { return (mModel & 1u) != 0; }
    void Hide(bool hide) { mModel = hide ? mModel | 1u : mModel & ~1u; }
};
static_assert(sizeof(CarPartModel) == 4);

// A pool model, bound to the solid of that name; null when the pool is
// full. FreeCarPartModel de-initialises and returns it.
eModel *NewCarPartModel(unsigned int name_hash);
void FreeCarPartModel(eModel *model);
int CountFreeCarPartModels();

// Creates "CarPartModelPool" and the wheel and exhaust matrices (once).
void InitCarRender();
// Binds the cube and the debug level-of-detail model.
void InitStandardModels();
extern bMatrix4 LeftTireRotateZMatrix, LeftTireMirrorMatrix, ExhaustMirrorMatrix;
extern eModel *StandardCubeModel;
extern eModel *StandardDebugModel;
constexpr float WheelStandardWidth = 0.225f;
constexpr float WheelStandardRadius = 0.32f;
extern int TweakKitWheelOffsetFront, TweakKitWheelOffsetRear;
extern float TweakBrakeMarkerY[2];

// The pixel thresholds between levels of detail; development overrides.
extern float CarBodyLodSwapSize[6];
extern float TrafficCarBodyLodSwapSize[6];
extern int ForceTireLOD; // ForceCarLOD is the ride's
extern bMatrix4 CarScaleMatrix;
extern float DryDampness;
extern int DrawCarShadow;
extern int AlphaWritesEnabled;
extern int wingMirrorOnly;
extern int NISRaceDriverVisible;
void SetNISRaceDriverVisible(int visible);
// The rear tyres' face test: a tyre whose axle turns from the camera past
// FaceCos is drawn with the next level's wheel.
extern int TireFaceIt;
extern float FaceCos, FaceCosTireBlur, enX, enY, enZ;

// Which of the parts that most cameras cannot see are worth drawing, from
// where the eye stands in car space.
class CarPartCuller {
public:
    struct CarPartInfo {
        bVector3 Position{0.0f, 0.0f, 0.0f};
        int32_t NumCulledNotVisible = 0;
        int32_t NumCulledVisible = 0;
        bool IsVisible = true;
    };

    CarPartCuller();
    void InitPart(eCullableCarParts type, const bVector3 *position);
    void CullParts(const bVector3 *camera_eye, unsigned short steer, bool forceVisible);
    bool IsPartVisible(eCullableCarParts part) const { return CarPartInfoTable[part].IsVisible; }

    CarPartInfo CarPartInfoTable[NUM_CULLABLE_CAR_PARTS];

private:
    // The planes with their normals made unit length.
    bVector3 mNormal[NUM_CULLABLE_CAR_PARTS][3];
};

// A frame's lamp strengths before the flicker of each police flare.
struct CarLampIntensities {
    float HeadL = 0.0f, HeadR = 0.0f, RevL = 0.0f, RevR = 0.0f;
    float BrakeL = 0.0f, BrakeR = 0.0f, BrakeC = 0.0f;
    float Red = 0.0f, Blue = 0.0f, White = 0.0f;
    float Alternation = 0.0f; // the headlights' share while the white light flashes
};

class CarRenderInfo {
public:
    struct PreRenderState {
        int32_t tireLOD = -1;
        int32_t bodyLOD = -1;
        uint32_t fc = 0;
    };

    // A record with no ride: nothing loaded, nothing drawn.
    CarRenderInfo();
    explicit CarRenderInfo(RideInfo *ride);
    ~CarRenderInfo();
    CarRenderInfo(const CarRenderInfo &) = delete;
    CarRenderInfo &operator=(const CarRenderInfo &) = delete;

    void Init() { mDamageInfoCache.Value = 0; }
    // After the car pool moved data: reload the parts, follow the markers.
    void Refresh();
    void UpdateCarParts();
    void RefreshParts();
    uint32_t FindCarPart(int slot) const;
    uint32_t HideCarPart(int slot, bool hide);
    void SetCarDamageState(bool damaged, unsigned int startID, unsigned int endID);
    eModel *GetModel(CAR_SLOT_ID slot, unsigned int variation, CARPART_LOD lod) const;
    CarPartModel *GetCell(int slot, int lod) {
        return slot >= 0 && slot < CARSLOTID_MODEL_NUM && lod >= 0 && lod < CARPART_LOD_NUM
                   ? &mCarPartModels[slot][0][lod]
                   : nullptr;
    }
    void UpdateWheelYRenderOffset();

    int GetLOD(View *view, const bVector3 *position, const bMatrix4 *matrix, int reflection, int &bodyLodIx,
               int &tireLodIx);
    int PreRender(View *view, const bVector3 *position, const bMatrix4 *car_matrix,
                  const bMatrix4 *bodyMatrix, int reflexion);
    bool Render(View *view, const bVector3 *position, const bMatrix4 *carMatrix, const bMatrix4 *bodyMatrix,
                bMatrix4 *tireMatrices, bMatrix4 *brakeMatrices, bMatrix4 *rotorMatrices, unsigned int flags,
                int force_light_state, unsigned int mode, int reflection, float shadow_scale,
                CARPART_LOD tireLOD, CARPART_LOD carLOD);

    void RenderPart(View *view, CarPartModel *cell, bMatrix4 *matrix, eLightContext *ctx, unsigned int flags);
    // Hands an animated occupant the car's matrix and draws its model.
    void RenderCharacter(View *view, CBasicCharacterAnimEntity *character, bMatrix4 &carMatrix);
    // The slot's custom paint materials put on the model; the ride's lookup
    // may add render-flag bits to `extra_render_flags`.
    void SwapSDMaterials(eModel *model, CAR_SLOT_ID model_slot_id, unsigned int &extra_render_flags);
    // The body colour as bytes R, G, B, A from the lowest up; 0 without a
    // body paint material.
    uint32_t GetBodyPaint() const;
    // Normals smoothed across the body panels at each level.
    void DoSmoothNormals();
    // The tyre's axle (its matrix applied to the axle direction) against the
    // camera's viewing direction; 1 with the test off.
    static float TireFace(const bMatrix4 *tyreWorld, View *view);
    // With an attachment system, parts it reports broken off are hidden.
    void RenderModels(IAttachmentSystem *iattach, const bMatrix4 *carMatrix, View *view,
                      unsigned int extra_render_flags, eLightContext *light_context, int lod, int reflection,
                      int tireonly, unsigned int body_render_flags, unsigned int window_extra_flags,
                      unsigned int disable_env_flag, bool has_vinyls);
    void RenderExhaust(View *view, unsigned int flags, eLightContext *ctx, int lod);
    void RenderSeats(View *view, unsigned int flags, eLightContext *ctx, int lod);
    void RenderLicensePlates(View *view, unsigned int flags, eLightContext *ctx, int lod);
    void RenderSpoiler(View *view, unsigned int flags, eLightContext *ctx, int lod);
    void RenderRoofScoop(View *view, unsigned int flags, eLightContext *ctx, int lod);
    // The wind tunnel's trails (DrawWindTunnel's slot at level 0), on the
    // spoiler's marker when the part is a universal spoiler's.
    void RenderWindTrails(const bMatrix4 *matrix, View *view, unsigned int flags, eLightContext *ctx);
    void RenderWheelsTiresBrakes(View *view, unsigned int flags, unsigned int mode, eLightContext *lights,
                                 int car_body_lod, int car_tire_lod, bMatrix4 *tire_matrices,
                                 bMatrix4 *brake_matrices, bMatrix4 *rotor_matrices,
                                 unsigned int wheel_extra_flags, unsigned int rim_extra_flags);

    // The texture tables: filled from the ride, the skin switched, lamps
    // and glass following their states.
    void UpdateReplacementTextures();
    void SwitchSkin(RideInfo *ride);
    void UpdateLightStateTextures();
    void SetDamageInfo(const DamageZone::Info &info);
    void SetPlayerDamage(const DamageZone::Info &damageInfo);
    void SetFrontCarGlassDamageState(unsigned int impact, CarReplacementTexIDWindows replacementId,
                                     unsigned int undamageHash, unsigned int damage0Hash,
                                     unsigned int damage1Hash);
    void SetSideAndRearCarGlassDamageState(unsigned int impact, CarReplacementTexIDWindows replacementId,
                                           unsigned int undamageHash, unsigned int damageHash);
    static bool IsPixelDamageApplied(int slot);
    void UpdateAllReplacementTables();

    // Flares, dynamic lights and effect places from the parts' markers.
    void CreateCarLightFlares();
    void InitCarDynamicLights();
    void CloseCarDynamicLights();
    void InitEmitterPositions(bVector4 *tire_positions);
    // A node from the emitter pool appended to the list; false, with one
    // message per car, when the pool has none left (or the world has not
    // made it).
    bool AddEmitterPosition(bSList<CarEmitterPosition> &list, float x, float y, float z,
                            const ePositionMarker *marker);
    // Every list's nodes back to the pool.
    void ClearEmitterPositions();
    int GetEmitterShortfall() const { return mEmitterShortfall; }
    int GetEmitterPositions(bSList<CarEmitterPosition> &markers_out, const unsigned int *position_name_hashes,
                            int num_pos_name_hashes);
    void RenderFlaresOnCar(View *view, const bVector3 *position, const bMatrix4 *body_matrix,
                           int force_light_state, int reflexion, int renderFlareFlags, int nonplayercar);
    void RenderTextureHeadlights(View *view, bMatrix4 *l_w, unsigned int Accurate);
    // Where the attachment system has the flare's marker now (its part may
    // have moved or broken off), in car space; false when it does not know
    // the marker or there is no car matrix this frame.
    bool GetAttachedFlarePosition(IAttachmentSystem *attach, const eLightFlare &flare,
                                  bVector3 &position) const;
    CarLampIntensities GetLampIntensities(int force_light_state, float t) const;
    // A flare's strength by its marker, at most 1; a red or blue flare
    // leaves its flickered value for the ones after it.
    static float GetFlareIntensity(uint32_t name_hash, int index, float t, CarLampIntensities &lamps);
    float DrawAmbientShadow(View *view, const bVector3 *position, float shadow_scale, bMatrix4 *localWorld,
                            bMatrix4 *worldLocal, bMatrix4 *biasedIdentity);

    const DamageZone::Info &GetDamageInfo() const { return mDamageZoneInfo; }
    // Did the zone's glass just break (level 0 before, not now)?
    static bool WillGlassBreak(const DamageZone::Info &newDamage, const DamageZone::Info &oldDamage,
                               DamageZone::ID zone) {
        const unsigned int shift = 3u * static_cast<unsigned int>(zone);
        return (oldDamage.Value >> shift & 7u) == 0 && (newDamage.Value >> shift & 7u) != 0;
    }
    RideInfo *GetRideInfo() const { return pRideInfo; }
    CARPART_LOD GetMinLodLevel() const { return mMinLodLevel; }
    CARPART_LOD GetMaxLodLevel() const { return mMaxLodLevel; }
    CARPART_LOD GetMinReflectionLodLevel() const { return mMinReflectionLodLevel; }
    void SetRadius(float radius) { mRadius = radius; }
    float GetRadius() const { return mRadius; }
    void SetDeltaTime(float dT) { mDeltaTime = dT; }
    float GetDeltaTime() const { return mDeltaTime; }
    void SetAnimationTime(float t) { AnimTime = t; }
    void SetCollider(WCollider *collider) { mWCollider = collider; }
    void SetFEHeight(float height) { mFEHeight = height; }
    void SetSpecialFX(int fx) { SpecialFX = fx; }
    int GetSpecialFX() const { return SpecialFX; }
    void SetFlashing(bool flashing) { mFlashing = flashing; }
    // Per wheel (0 front left, 1 front right, 2 rear right, 3 rear left);
    // other wheels are ignored (false).
    void SetWheelWobble(int wheel, bool on) {
        if (wheel >= 0 && wheel < 4)
            mWheelWobbleEnabled[wheel] = on;
    }
    bool GetWheelWobble(int wheel) const { return wheel >= 0 && wheel < 4 && mWheelWobbleEnabled[wheel]; }
    // The last frame's world matrices of the parts drawn on markers; index
    // outside the parts' count gives the first.
    const bMatrix4 *GetExhaustLocalWorld(int i) const {
        return &mExhaustLocalWorldCopy[i >= 0 && i < 3 ? i : 0];
    }
    const bMatrix4 *GetTireLocalWorld(int i) const { return &mTireLocalWorldCopy[i >= 0 && i < 4 ? i : 0]; }
    const bMatrix4 *GetSpoilerLocalWorld() const { return &mSpoilerLocalWorldCopy; }
    const bMatrix4 *GetRoofScoopLocalWorld() const { return &mRoofScoopLocalWorldCopy; }
    void SetCarRenderFlags(unsigned int flags, int solid, int alpha) {
        AAflags = flags;
        AAdraw_solid = solid;
        AAdraw_alpha = alpha;
    }
    // Models that could not be had from the pool since construction.
    int GetPoolShortfall() const { return mPoolShortfall; }

    bMatrix4 mExhaustLocalWorldCopy[3] = {};
    bMatrix4 mTireLocalWorldCopy[4] = {};
    bMatrix4 mSpoilerLocalWorldCopy = {};
    bMatrix4 mRoofScoopLocalWorldCopy = {};
    int16_t TailDrag = 3;
    float AnimTime = 0.0f;
    uint32_t CarFrame = 0;
    float CarTimebaseStart = 0.0f;
    bVector3 mVelocity{0.0f, 0.0f, 0.0f};
    bVector3 mAngularVelocity{0.0f, 0.0f, 0.0f};
    bVector3 mAcceleration{0.0f, 0.0f, 0.0f};
    bVector3 AABBMin{0.0f, 0.0f, 0.0f};
    bVector3 AABBMax{0.0f, 0.0f, 0.0f};
    // The centre of the body box (w 0).
    bVector4 ModelOffset{0.0f, 0.0f, 0.0f, 0.0f};
    bVector3 PivotPosition{0.0f, 0.0f, 0.0f};
    RideInfo *pRideInfo = nullptr;
    const CarTypeInfo *pCarTypeInfo = nullptr;

    ePositionMarker *SpoilerPositionMarker = nullptr, *SpoilerPositionMarker2 = nullptr,
                    *RoofScoopPositionMarker = nullptr, *DriverPositionMarker = nullptr,
                    *DriverHandPositionMarker = nullptr;
    ePositionMarker *ExhaustPositionMarkers[3] = {};
    ePositionMarker *PlatePositionMarkers[2] = {};
    ePositionMarker *SeatPositionMarkers[2] = {};
    WCollider *mWCollider = nullptr;
    // Animated occupants a cinematic seats in the car (not owned): with a
    // driver the driver slot's model gives way to it.
    CBasicCharacterAnimEntity *mPassengerCharacter = nullptr, *mDriverCharacter = nullptr;
    void SetAnimatedDriver(CBasicCharacterAnimEntity *driver, CBasicCharacterAnimEntity *passenger) {
        mDriverCharacter = driver;
        mPassengerCharacter = passenger;
    }
    CBasicCharacterAnimEntity *GetAnimatedDriver() const { return mDriverCharacter; }
    int16_t LastCarPartChanged = -1;

    float WheelYRenderOffset[4] = {};
    float WheelWidths[2] = {WheelStandardWidth, WheelStandardWidth};
    float WheelRadius[2] = {WheelStandardRadius, WheelStandardRadius};
    float WheelWidthScales[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float WheelRadiusScales[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float WheelBrakeMarkerY[2] = {};
    float WheelSpeeds[4] = {};
    bVector4 TireOffsets[4] = {};
    // The effect places by kind; empty until the car's markers place them.
    bSList<CarEmitterPosition> EmitterPositionList[NUM_CARFXPOS];
    int16_t mEmitterPositionsInitialized = 0;
    // The shadow's alpha of the last frame (0: none drawn).
    int LastShadowAlpha = 0;
    // The lamps' glows, each at its marker in car space.
    std::vector<eLightFlare> LightFlareList;
    eDynamicLightPack DynamicLightPack;
    eDynamicLight DynamicLightsTable[kNumCarDynamicLights];
    uint32_t HeadlightColour = 0x80605050u;
    eDynamicLightContext *Car_light_context = nullptr;
    // Material overrides of the passes; the caliper, spoiler and roof ones
    // stay null (the skin's is used).
    eLightMaterial *LightMaterial_CarSkin = nullptr, *LightMaterial_Carbon = nullptr,
                   *LightMaterial_WindowTint = nullptr, *LightMaterial_WheelRim = nullptr,
                   *LightMaterial_Caliper = nullptr, *LightMaterial_Spoiler = nullptr,
                   *LightMaterial_Roof = nullptr, *LightMaterial_RollCage = nullptr;
    UsedCarTextureInfo mUsedTextureInfos = {};
    eReplacementTextureTable<REPLACETEXGENERAL_NUM> GeneralReplacementTextureTable;
    eReplacementTextureTable<REPLACETEXBODY_NUM> BodyReplacementTextureTable;
    eReplacementTextureTable<REPLACETEXBODY_NUM> BodyReplacementTextureTableCarbon;
    eReplacementTextureTable<REPLACETEXWINDOWS_NUM> WindowsReplacementTextureTable;
    eReplacementTextureTable<REPLACETEXLIGHTS_NUM> LightsReplacementTextureTable;
    eReplacementTextureTable<REPLACETEXWINDOWS_NUM> WindowsReplacementTextureTableVinyls;
    eReplacementTextureTable<1> BrakeLeftReplacementTextureTable;
    eReplacementTextureTable<1> BrakeRightReplacementTextureTable;

    CarPartModel mCarPartModels[CARSLOTID_MODEL_NUM][1][CARPART_LOD_NUM] = {};

    int32_t SpecialFX = 0;
    float mWorldHeightUnderCar = 0.0f;
    float mFEHeight = 0.0f;
    bool NOSstate = false;
    uint16_t mSteeringR = 0, mSteeringL = 0;
    uint32_t AAflags = 0;
    int AAdraw_solid = 1, AAdraw_alpha = 1, AAdraw_shadows = 1;
    int32_t mKitNumber = 0;
    float *mDistanceToCamera = nullptr;
    bMatrix4 *mBiasedLocalWorld = nullptr, *mBiasedIdentity = nullptr, *mCarMatrix = nullptr;
    uint32_t mOnLights = 0, mBrokenLights = 0, mCrackedLights = 0;
    uint32_t mBrokenWindows = 0, mCrackedWindows = 0;
    CARPART_LOD mMinLodLevel = CARPART_LOD_A, mMaxLodLevel = CARPART_LOD_A;
    CARPART_LOD mMinReflectionLodLevel = CARPART_LOD_A;
    float mDeltaTime = 0.0f;
    float mRadius = 3.0f;
    float mFlashInterval = 0.0f;
    CarPartCuller TheCarPartCuller;
    DamageZone::Info mDamageZoneInfo = {0}, mDamageInfoCache = {0};
    Attrib::Gen::ecar mAttributes{static_cast<const Attrib::Collection *>(nullptr)};
    bool mFlashing = false;
    bool mWheelWobbleEnabled[4] = {};
    bool mMirrorLeftWheels = false;
    PreRenderState mPrerenderState;

private:
    void ReleaseParts();
    void AttachTables(int slot, eModel *model);
    void FindMarkers();
    ePositionMarker *FindMarker(int slot, int lod, uint32_t name_hash) const;
    int mPoolShortfall = 0;
    bool mPoolMessageShown = false;
    // The emitter pool the nodes came from, by its generation.
    int mEmitterPoolGeneration = 0;
    int mEmitterShortfall = 0;
};
