#pragma once
// The configuration of one car: its type, the part in each of its 165 part
// slots, paints, vinyl and decal layers, body sculpting, kit, blueprint and
// tuning, and the detail levels it is drawn with. Every live ride is
// registered in a table of 64.

#include <cstdint>

#include "Physics/PerformanceTypes.hpp"
#include "Physics/PhysicsTuning.hpp"
#include "World/AutoSculpt.hpp"
#include "World/CarInfo.hpp"
#include "World/CarPaint.hpp"
#include "World/CarPart.hpp"
#include "World/CarSlotID.hpp"
#include "World/RenderConn.hpp"
#include "World/RideLayers.hpp"

namespace Attrib {
class Collection;
}
namespace Attrib::Gen {
class presetride;
class pvehicle;
} // namespace Attrib::Gen
class IAttachmentSystem;
struct PresetSkin;
class eLightMaterial;
enum KIT_TYPE : uint32_t;

enum CARPART_LOD : int32_t {
    CARPART_LOD_OFF = -1,
    CARPART_LOD_A = 0,
    CARPART_LOD_START = 0,
    CARPART_LOD_B = 1,
    CARPART_LOD_C = 2,
    CARPART_LOD_D = 3,
    CARPART_LOD_E = 4,
    CARPART_LOD_NUM = 5,
};

// Development switches of the detail levels.
extern int CarGuysForceLODS;
extern int ForceCarLOD;
extern int CarGuysSeeAllLODS;

class RideInfo {
public:
    static constexpr int kNumTuning = 32;
    static constexpr int kNumLayers = 20;
    static constexpr int kNumPartLightMaterials = 19;

    RideInfo();
    RideInfo(int carType, int skin_number, int has_dash, int can_be_vertex_damaged,
             IAttachmentSystem *attachments);
    RideInfo(const RideInfo &other, bool copyAll);
    RideInfo(const RideInfo &other) : RideInfo(other, true) {}
    RideInfo &operator=(const RideInfo &other) {
        Copy(other, true);
        return *this;
    }
    ~RideInfo();

    void Init(int carType, CarRenderUsage usage, int, int, int force_low_rez, IAttachmentSystem *attachments);
    // A preset without a collection changes nothing.
    void Init(const Attrib::Gen::presetride &preset, CarRenderUsage usage, int, int, int force_low_rez,
              IAttachmentSystem *attachments);
    void Copy(const RideInfo &src, bool copyAll);

    int GetCarLoaderHandle() const { return mMyCarLoaderHandle; }
    void SetCarLoaderHandle(int h) { mMyCarLoaderHandle = h; }
    CarRenderUsage GetCarRenderUsage() const { return mMyCarRenderUsage; }
    void SetCarRenderUsage(CarRenderUsage u) { mMyCarRenderUsage = u; }
    CARPART_LOD GetMinLodLevel() const { return mMinLodLevel; }
    CARPART_LOD GetMaxLodLevel() const { return mMaxLodLevel; }
    CARPART_LOD GetMinFELodLevel() const { return mMinFELodLevel; }
    CARPART_LOD GetMaxFELodLevel() const { return mMaxFELodLevel; }
    CARPART_LOD GetMaxLicenseLodLevel() const { return mMaxLicenseLodLevel; }
    CARPART_LOD GetMinTrafficDiffuseLodLevel() const { return mMinTrafficDiffuseLodLevel; }
    CARPART_LOD GetMinShadowLodLevel() const { return mMinShadowLodLevel; }
    CARPART_LOD GetMaxShadowLodLevel() const { return mMaxShadowLodLevel; }
    CARPART_LOD GetMaxExhaustLodLevel() const { return mMaxExhaustLodLevel; }
    CARPART_LOD GetMaxTireLodLevel() const { return mMaxTireLodLevel; }
    CARPART_LOD GetMaxBrakeLodLevel() const { return mMaxBrakeLodLevel; }
    CARPART_LOD GetMaxSpoilerLodLevel() const { return mMaxSpoilerLodLevel; }
    CARPART_LOD GetMaxRoofScoopLodLevel() const { return mMaxRoofScoopLodLevel; }
    CARPART_LOD GetMinReflectionLodLevel() const { return mMinReflectionLodLevel; }
    CARPART_LOD GetMaxInteriorLodLevel() const { return mMaxInteriorLodLevel; }
    CARPART_LOD GetMinInteriorLodLevel() const { return mMinInteriorLodLevel; }
    CARPART_LOD GetMaxSeatLodLevel() const { return mMaxSeatLodLevel; }
    float GetRideHeight() const { return mRideHeight; }
    void SetRideHeight(float h) { mRideHeight = h; }
    KIT_TYPE GetKitTypeInstalled() const { return kitTypeInstalled; }
    uint32_t GetKitNumInstalled() const { return kitNumInstalled; }
    BluePrintType GetBluePrintType() const { return bluePrintType; }
    void SetBluePrintType(BluePrintType type) { bluePrintType = type; }
    void SetNeedCreateSkins(bool b) { mNeedCreateSkins = b; }
    bool GetNeedCreateSkins() const { return mNeedCreateSkins; }
    void SetAutoSculptLoading(bool b) { autosculptLoad = b; }
    bool GetAutoSculptLoading() const { return autosculptLoad; }

    // The slot's part, null when the slot is empty or not one of 0 to 164.
    DBCarPart *GetPart(int slot) const;
    // A null or invalid part empties the slot; a valid one is copied in.
    void SetCarPart(int slot, const DBCarPart *part);
    void SetPart(int slot, DBCarPart *part, bool update_enabled);
    void UpdatePartsEnabled();
    int8_t IsPartEnabled(int slot) const;
    DBCarPart *GetPreviewPart() const { return PreviewPart; }
    void SetPreviewPart(DBCarPart *part) { PreviewPart = part; }
    uint8_t IsPartValidForSlot(int slot, DBCarPart *part);
    static bool IsPartUniversal(const DBCarPart *part);
    int GetSpecialLODRangeForCarSlot(int slot, CARPART_LOD *special_minimum, CARPART_LOD *special_maximum,
                                     bool in_front_end, int loading, bool car_loaded);

    void SetRandomPaint() {}
    int GetArtIndexForKit(KIT_TYPE kitType, unsigned int kitNum) const;
    bool CreateRideForKit(KIT_TYPE kitType, unsigned int kitNum, bool retainUniversalParts);
    // The car_kit collection of a car type's kit of that kind and number.
    static const Attrib::Collection *GetKitCollection(int type, KIT_TYPE kitType, unsigned int kitNum);
    void SetStockParts();
    // Outside a race: the highlighted body-sculpt region's part gets its
    // wind-tunnel parts (types 1-10) when its art has morph zones.
    void SetWindTunnelParts();

    uint32_t GetCompositeSkinNameHash() const { return mCompositeSkinHash; }
    void SetCompositeSkinNameHash(uint32_t hash);
    uint32_t GetCompositeWheelNameHash(uint32_t i) const { return i < 2 ? mCompositeWheelHash[i] : 0; }
    void SetCompositeWheelNameHash(uint32_t hash, uint32_t i) {
        if (i < 2)
            mCompositeWheelHash[i] = hash;
    }
    void SetCompositeNameHash(int n, bool);
    // The skin the geometry's skin is replaced with: a livery's texture, the
    // composited skin once the ride has skin layers, else 0 (the car's own).
    uint32_t GetSkinNameHash() const;

    // Custom paints and the light materials of painted parts.
    static CAR_SLOT_ID GetPaintableSlotID(uint32_t entry);
    static uint32_t GetNumPaintEntriesForPartSlot(CAR_SLOT_ID slot);
    static ePaintSlot FindPaintSlotForPartSlot(CAR_SLOT_ID slot, uint32_t n);
    static int FindSubPartEntryPaintSlot(ePaintSlot entry);
    static CAR_SLOT_ID CarPaintGroupSlotFromPaintSlot(ePaintSlot p);
    static CAR_SLOT_ID CarPaintSwatchSlotFromPaintSlot(ePaintSlot p);
    void SetCustomPaintInfo(uint8_t paint, const CarPaintPart *part);
    void GetCustomPaintInfo(uint8_t paint, const CarPaintPart **out) const;
    void GetCustomPaintInfo(uint8_t paint, CarPaintPart **out);
    bool IsCustomPaintValid(uint8_t paint) const;
    eLightMaterial *GetCustomPaintLightMat(uint8_t paint);
    void SetUpCustomPaint(uint8_t paint, float saturation, float variance);
    // The car collection's stock paints become the ride's custom paints, in
    // order, up to the first that cannot be made.
    void SetStockPaint();
    // The body-sculpt slider's value before clamping: each sculptable
    // part's zone weights times the morph influence of its region's amounts.
    float BodySculptTotal() const;
    bool GetCustomPaint(uint8_t paint, float &saturation, float &variance);
    bool ProcessLightMaterialForSlot(CAR_SLOT_ID slot, uint32_t n);
    eLightMaterial *GetMaterialForCustomPaintSlot(ePaintSlot p) const;
    void GetMaterialReplaceStringHashForCustomPaintSlot(ePaintSlot p, uint32_t *hashes,
                                                        uint32_t &count) const;
    bool FindCustomLightMatAndStringHashForPartSlot(CAR_SLOT_ID slot, eLightMaterial **material,
                                                    uint32_t *hashes, uint32_t &count, uint32_t *renderFlags,
                                                    uint32_t n) const;

    // Vinyl and decal layers (layer indices past the count are ignored by
    // setters and answered empty by getters).
    static int GetMaxVinylLayers() { return kNumLayers; }
    static int GetMaxVinylColors() { return 4; }
    int GetNumVinylLayers() const { return mNumVinylLayers; }
    int GetNumDecalLayers() const { return mNumDecalLayers; }
    void InsertVinylLayer(int pos);
    void InsertDecalLayer(int pos);
    void DeleteVinylLayer(int i);
    void DeleteDecalLayer(int i);
    void DeleteAllVinylLayers() { mNumVinylLayers = 0; }
    void DeleteAllDecalLayers() { mNumDecalLayers = 0; }
    bool MoveVinylLayer(bool up, int i);
    bool MoveDecalLayer(bool up, int i);
    void OpenVinylLayer(int i);
    void CloseVinylLayer() { mEditingVinyl = 0; }
    void OpenDecalLayer(int i);
    uint8_t IsVinylLayerOpen() const { return mEditingVinyl; }
    void SetVinylPart(int i, DBCarPart *part);
    DBCarPart *GetVinylPart(int i) const;
    void SetDecalPart(int i, DBCarPart *part);
    DBCarPart *GetDecalPart(int i) const;
    void SetVinylColorHuePart(int i, int c, DBCarPart *part);
    void SetVinylColorSaturation(int i, int c, uint8_t v);
    void SetVinylColorBrightness(int i, int c, uint8_t v);
    DBCarPart *GetVinylColorHuePart(int i, int c) const;
    uint8_t GetVinylColorSaturation(int i, int c) const;
    uint8_t GetVinylColorBrightness(int i, int c) const;
    void SetDecalColorHuePart(int i, DBCarPart *part);
    void SetDecalColorSaturation(int i, uint8_t v);
    void SetDecalColorBrightness(int i, uint8_t v);
    DBCarPart *GetDecalColorHuePart(int i) const;
    uint8_t GetDecalColorSaturation(int i) const;
    uint8_t GetDecalColorBrightness(int i) const;
    void SetVinylTransform(int i, const VinylSystem::VinylTransformPacked &t);
    const VinylSystem::VinylTransformPacked &GetVinylTransform(int i) const;
    void SetDecalTransform(int i, const VinylSystem::VinylTransformPacked &t);
    const VinylSystem::VinylTransformPacked &GetDecalTransform(int i) const;
    void SetVinylMirror(int i, bool on);
    bool GetVinylMirror(int i) const;
    void SetDecalMirror(int i, bool on);
    bool GetDecalMirror(int i) const;
    void SetFastVinyl(uint16_t f) { mFastVinyl = f; }
    uint16_t GetFastVinyl() const { return mFastVinyl; }
    // Checksums by which the skin compositor knows what to rebuild.
    uint32_t GetVinylLayersChecksum(int count) const;
    uint32_t GetDecalLayersChecksum(int count) const;
    uint32_t GetRasterizationAllLayersChecksum() const;
    uint32_t GetRasterizationLowerLayersChecksum() const;
    // The skin's layers: vinyls, the window mask, then decals, each
    // mirrored decal followed by its mirror copy.
    int GetNumRasterizationVinyls() const;
    int GetNumRasterizationDecals(bool countMirrorDecals) const;
    int GetNumRasterizationWindowMasks() const;
    int GetNumRasterizationLayers() const;
    int GetDecalLayerFromDecalRasterizationLayer(int r, bool &mirror) const;
    bool IsRasterizationLayerOpen() const;
    int GetOpenRasterizationLayer() const;
    int GetNumOpenRasterizationLayers() const;
    // False for a layer whose part is missing and for an index past the
    // layers.
    bool GetRasterizationLayer(int i, RasterizationLayer &out) const;
    VinylSystem::ColorPlat GetRasterizationBasePaint() const;
    int GetNumVectorArtParts() const;
    DBCarPart *GetVectorArtPart(int i) const;
    DBCarPart *GetWindowMaskPart() const;
    bool HasPreRasterizedLivery() const;
    bool HasVinyls() const;
    uint32_t GetPreRasterizedLiveryNameHash() const;
    // A preset skin's body paint and vector vinyl (racing car types only).
    void FillWithPreset(const PresetSkin *preset);

    void EmptyTuning();
    void SetTuning(int i, float position);
    // Tuning by slider: the slider's place in the slider list (0 when it is
    // not listed); the body-sculpt slider is never stored.
    static int GetArrayIndexForSlider(const Attrib::RefSpec &slider);
    void SetTuning(const Attrib::RefSpec &slider, float position);
    Refactor::Physics::Upgrades::Tuning GetTuning(const Attrib::RefSpec &slider) const;
    void GetTuningSliders(Refactor::Physics::Upgrades::TuningMap &out) const;
    const Refactor::Physics::Upgrades::Tuning &GetTuningRecord(int i) const { return PhysicsTuning[i & 31]; }

    // Makes the car's attributes carry this configuration (a dynamic
    // collection); false when it cannot.
    bool WriteTo(Attrib::Gen::pvehicle &attributes, bool applyTuning) const;

    CarType Type = 0;
    int8_t InstanceIndex = 0;
    int8_t Initialized = 0;
    int8_t ForceLowRez = 0;
    int8_t loadedFE = 0;
    CARPART_LOD mMinLodLevel = CARPART_LOD_A, mMaxLodLevel = CARPART_LOD_A;
    CARPART_LOD mMinFELodLevel = CARPART_LOD_A, mMaxFELodLevel = CARPART_LOD_A;
    CARPART_LOD mMaxLicenseLodLevel = CARPART_LOD_A;
    CARPART_LOD mMinTrafficDiffuseLodLevel = CARPART_LOD_A;
    CARPART_LOD mMinShadowLodLevel = CARPART_LOD_A, mMaxShadowLodLevel = CARPART_LOD_A;
    CARPART_LOD mMaxExhaustLodLevel = CARPART_LOD_A, mMaxTireLodLevel = CARPART_LOD_A,
                mMaxBrakeLodLevel = CARPART_LOD_A, mMaxSpoilerLodLevel = CARPART_LOD_A,
                mMaxRoofScoopLodLevel = CARPART_LOD_A, mMaxSeatLodLevel = CARPART_LOD_A;
    CARPART_LOD mMinReflectionLodLevel = CARPART_LOD_A;
    CARPART_LOD mMaxInteriorLodLevel = CARPART_LOD_A, mMinInteriorLodLevel = CARPART_LOD_A;
    uint32_t mCompositeSkinHash = 0;
    uint32_t mCompositeWheelHash[2] = {};
    DBCarPart mPartsTable[CARSLOTID_NUM] = {};
    int8_t mPartsEnabled[CARSLOTID_NUM] = {};
    DBCarPart *PreviewPart = nullptr;
    int32_t autosculptLoad = 0;
    CarPaintPart mCustomPaints[MAX_CUSTOM_PAINT_SLOTS];
    int32_t mCustomPaintValid[MAX_CUSTOM_PAINT_SLOTS] = {};
    eLightMaterial *partLightMaterials[kNumPartLightMaterials] = {};
    int mMyCarLoaderHandle = 0;
    CarRenderUsage mMyCarRenderUsage = CarRenderUsage_Player;
    uint8_t mSpecialLODBehavior = 0;
    float mRideHeight = 0.5f;
    VinylLayerPartInfo mVinylLayers[kNumLayers];
    DecalLayerPartInfo mDecalLayers[kNumLayers];
    uint32_t mVinylMirrorBits = 0;
    uint64_t mDecalMirrorBits = 0;
    uint16_t mNumVinylLayers = 0, mNumDecalLayers = 0;
    uint16_t mVinylEditLayer = 0, mDecalEditLayer = 0;
    uint8_t mEditingVinyl = 0, mEditingDecal = 0;
    uint16_t mFastVinyl = 0;
    AutoSculpt mAutoSculpt;
    IAttachmentSystem *mAttachmentSystem = nullptr;
    int32_t mNeedCreateSkins = 0;
    KIT_TYPE kitTypeInstalled = static_cast<KIT_TYPE>(0);
    uint32_t kitNumInstalled = 0;
    BluePrintType bluePrintType = BLUEPRINT_GRIP;
    Refactor::Physics::Upgrades::Tuning PhysicsTuning[kNumTuning];

private:
    void FillTuningPositions(Refactor::Physics::Upgrades::TuningMap &map) const;
    eLightMaterial *CarPaintMaterial() const;
    void ClearParts();
    void Register();
};

float GetTotalBSMorphInfluence(float amount, int region, int zone);

extern RideInfo *RideInfoTable[64];
extern int NumRideInfos;
// Parts of another car type that SetPart refused.
extern int RideInfoRefusedParts;
