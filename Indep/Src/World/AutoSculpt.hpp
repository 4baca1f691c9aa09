#pragma once
// Body sculpting: the 41 regions of 11 zone amounts of one car, the state all
// cars share (the slot of each region, families, which zones have a morph
// target, the front end's highlight and wind-tunnel switches), and posing
// the installed parts' meshes from the amounts.

#include <cstring>

#include "World/CarSlotID.hpp"

class RideInfo;
class eSolid;

enum AutoSculptRegionID : int {
    RegionFrontBumper = 0,
    RegionRearBumper = 1,
    RegionSkirtLeft = 2,
    RegionSkirtRight = 3,
    RegionRimsFront = 4,
    RegionRimsRear = 5,
    RegionDoorLeft = 6,
    RegionDoorRight = 7,
    RegionDoorRearLeft = 8,
    RegionDoorRearRight = 9,
    RegionFenderFrontLeft = 10,
    RegionFenderFrontRight = 11,
    RegionHoods = 12,
    RegionSpoilers = 13,
    RegionRoofScoops = 14,
    RegionRoofHeight = 15,
    RegionExhaust = 16,
    RegionFrontWindow = 17,
    RegionRearWindow = 18,
    RegionFrontLeftWindow = 19,
    RegionFrontRightWindow = 20,
    RegionRearLeftWindow = 21,
    RegionRearRightWindow = 22,
    RegionLeftDoor = 23,
    RegionRightDoor = 24,
    RegionInterior = 25,
    RegionDoorline = 26,
    RegionDamageFront = 27,
    RegionDamageRear = 28,
    RegionWindTunnelType1 = 29,
    RegionWindTunnelType10 = 38,
    RegionRearBumperExtra = 39,
    RegionFrontBumperExtra = 40,
    RegionNum = 41,
    RegionStart = 0,
    RegionEnd = 41,
    RegionWindTunnelStart = 29,
    RegionWindTunnelEnd = 38,
    RegionDamageStart = 27,
    RegionDamageEnd = 28,
    RegionDamageNum = 2,
    RegionPresetRideLast = 16,
    RegionInvalid = 17,
};

enum AutoSculptFamilyType : int {
    FamilyDefault = 0,
    FamilyWidebody = 1,
    FamilyNum = 2,
};

struct AutoSculptRegion {
    enum SculptZoneID : int {
        SculptZone0 = 0,
        SculptZone1,
        SculptZone2,
        SculptZone3,
        SculptZone4,
        SculptZone5,
        SculptZone6,
        SculptZone7,
        SculptZone8,
        SculptZone9,
        SculptZone10,
        SculptZoneNum,
    };

    float mSculptZoneBlendAmount[11] = {};
    bool mModified = false;

    AutoSculptRegion &operator=(const AutoSculptRegion &o) {
        std::memcpy(mSculptZoneBlendAmount, o.mSculptZoneBlendAmount, sizeof(mSculptZoneBlendAmount));
        mModified = o.mModified;
        return *this;
    }
    // Only a different value (compared exactly) is stored and marks the
    // region modified.
    void SetSculptZoneAmount(SculptZoneID z, float v);
    float GetSculptZoneAmount(SculptZoneID z) const;
    bool IsModified() const { return mModified; }
};
using SculptZoneID = AutoSculptRegion::SculptZoneID;

struct AutoSculptStateRecord {
    float mBlendState[41][11];
};
static_assert(sizeof(AutoSculptStateRecord) == 1804);

class AutoSculpt {
public:
    static constexpr int kNumRegions = RegionNum;
    static constexpr int kNumZones = AutoSculptRegion::SculptZoneNum;
    static constexpr int kNumModels = 12;
    // The posed mesh is marked with this flag.
    static constexpr unsigned kSculptedSolidFlag = 0x1000;

    AutoSculpt() = default;

    void Reset();
    void ResetRegion(AutoSculptRegionID r);
    static float GetDefaultSculptAmount(AutoSculptRegionID r, SculptZoneID z);

    // The car loader's 41 x 12 model name hashes of the installed parts, in
    // region order; count is not used.
    void Pose(unsigned int *hashes, unsigned int count, RideInfo *ride);
    void Pose(RideInfo *ride);
    void DoFastPose(RideInfo *ride);
    void PropagatePose(RideInfo *ride, AutoSculptRegionID r);
    void CopyPoseValueToFamily(AutoSculptRegionID r, AutoSculptFamilyType kind);
    void ResetAutosculptChanges(RideInfo *ride, AutoSculptRegionID r);

    void CopyTo(RideInfo *ride);
    void ReadFrom(RideInfo *ride);
    void Save(AutoSculptStateRecord *record) const;
    void Load(const AutoSculptStateRecord *record);

    // The zones of a region with a morph target on its part, one fewer with
    // a complex target (0 outside 0-40).
    int GetActiveZoneNum(int r) const;
    static SculptZoneID GetLastActiveZoneID(AutoSculptRegionID r);
    static void ResetActiveZones();

    static void SetHighlightSelection(AutoSculptRegionID r, SculptZoneID z);
    static void SetWindTunnelOnOff(bool on);
    static void SetFastSculptOnOff(bool on);
    static bool IsActivated() { return mIsActivated; }
    bool IsInitialized() const { return mIsInitialized; }

    bool mIsInitialized = false;
    AutoSculptRegion mRegionList[kNumRegions];

    static bool mIsActivated;
    static CAR_SLOT_ID mRegionSlotList[kNumRegions];
    static AutoSculptRegionID mRegionFamilyList[kNumRegions][FamilyNum];
    static bool mFastSculptEnabled;
    static bool mHighlightEnabled;
    static bool mHighlightRenderAllEnabled;
    static AutoSculptRegionID mHighlightRegion;
    static SculptZoneID mHighlightZone;
    static bool mWindTunnelEnabled;
    static bool mFunctionalZones[kNumRegions][kNumZones];
    static unsigned int mSolidHash[kNumRegions][kNumModels];
    static eSolid *mSourceSolidList[kNumRegions];

private:
    void ManageWindTunnel();
    void ManageExhaustMatching(RideInfo *ride);
};

// The sculpting of the ride initialised last from a preset.
extern AutoSculpt debugAutosculpt;

AutoSculptRegionID GetAutosculptRegionFromCarSlotID(CAR_SLOT_ID slot);

// One region's morph weights built from its amounts.
class AutoSculptMorphState {
public:
    explicit AutoSculptMorphState(AutoSculptRegion &region);
    void ManageComplexTarget(AutoSculptRegion &region, AutoSculptRegionID r, RideInfo *ride);
    void ConvertComplexTarget(AutoSculptRegion &region, AutoSculptRegionID r, unsigned int *mapping,
                              unsigned int splitZone);
    static SculptZoneID GetHighlightZone(AutoSculptRegionID r, SculptZoneID z);
    static float GetDefaultBlendAmnt(AutoSculptRegionID r, SculptZoneID z);
    // No ride counts as a tuner.
    static bool IsTuner(RideInfo *ride);

    float mTargetBlendAmnt[11];

    static bool mIsTuner;
    static bool mComplexTarget[RegionNum];
    static unsigned int MappingWheel[11];
    static unsigned int MappingSpoilers[11];
    static unsigned int MappingRoofScoop[11];
    static unsigned int MappingHoods[11];
    static unsigned int HighLightTargetWheels[11];
    static unsigned int HighLightTargetSpoilers[11];
    static unsigned int HighLightTargetRoofScoop[11];
    static unsigned int HighLightTargetHoods[11];
};
