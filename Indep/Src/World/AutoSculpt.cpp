/*
 * Turns the sculpt amounts of each car region into morph weights on that region's solid. The Pose
 * overload that takes hashes finds the solids and notes which zones have a morph target; it must
 * run before the other overload can change a solid, since that one works on the pointers found.
 * Each pose goes region by region: amounts are copied to an AutoSculptMorphState, converted where
 * one slider drives two targets, written to the solid, then passed to the region's family. The
 * solids, functional zones and complex-target flags are static, so all AutoSculpt objects share
 * those of the latest pose. Changing, loading or copying amounts moves no geometry until the next
 * pose.
 */
#include "World/AutoSculpt.hpp"

#include <cmath>

#include "Lumivex/LumivexE.hpp"
#include "Lumivex/eSolid.hpp"
#include "Database/VehicleDB.hpp"
#include "Misc/GameFlow.hpp"
#include "World/CarRender.hpp"
#include "World/RideInfo.hpp"

namespace {

constexpr unsigned int kComplexTargetKey = 0x87557E1E;
constexpr unsigned int kExhaustDrivesBumperKey = 0x2850A03B;
// A morph weight closer than this to the stored one is not rewritten.
constexpr float kRewriteThreshold = 0.01f;

const struct {
    CAR_SLOT_ID Slot;
    int Region;
} kRegionOfSlot[] = {
#include "World/AutoSculptRegionOfSlot.inc"
};

// Row j, column k names the region whose amounts region j takes over in family kind k. An entry
// naming another region must be lower than its row, because regions are posed in rising order.
const int kFamilies[RegionNum][FamilyNum] = {
#include "World/AutoSculptFamilies.inc"
};

bool ValidRegion(int r) {
    return r >= 0 && r < RegionNum;
}
bool ValidZone(int z) {
    return z >= 0 && z < AutoSculptRegion::SculptZoneNum;
}
float Clamp01(float v) {
    return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
}

} // namespace

bool AutoSculpt::mIsActivated = true;
CAR_SLOT_ID AutoSculpt::mRegionSlotList[kNumRegions] = {
#include "World/AutoSculptRegionSlots.inc"
};
AutoSculptRegionID AutoSculpt::mRegionFamilyList[kNumRegions][FamilyNum] = {};
bool AutoSculpt::mFastSculptEnabled = false;
bool AutoSculpt::mHighlightEnabled = false;
bool AutoSculpt::mHighlightRenderAllEnabled = false;
AutoSculptRegionID AutoSculpt::mHighlightRegion = RegionHoods;
SculptZoneID AutoSculpt::mHighlightZone = AutoSculptRegion::SculptZone0;
bool AutoSculpt::mWindTunnelEnabled = false;
bool AutoSculpt::mFunctionalZones[kNumRegions][kNumZones] = {};
unsigned int AutoSculpt::mSolidHash[kNumRegions][kNumModels] = {};
eSolid *AutoSculpt::mSourceSolidList[kNumRegions] = {};

namespace {
// The family table is filled before any car is posed.
struct FamilyListInit {
    FamilyListInit() {
        for (int r = 0; r < RegionNum; ++r)
            for (int k = 0; k < FamilyNum; ++k)
                AutoSculpt::mRegionFamilyList[r][k] = static_cast<AutoSculptRegionID>(kFamilies[r][k]);
    }
} sFamilyListInit;
} // namespace

AutoSculpt debugAutosculpt;

bool AutoSculptMorphState::mIsTuner = false;
bool AutoSculptMorphState::mComplexTarget[RegionNum] = {};
#include "World/AutoSculptMappings.inc"

void AutoSculptRegion::SetSculptZoneAmount(SculptZoneID z, float v) {
    // Amounts are stored as given, without clamping to 0 to 1.
    if (!ValidZone(z) || mSculptZoneBlendAmount[z] == v)
        return;
    mSculptZoneBlendAmount[z] = v;
    // An equal value returns before this, so rewriting the same amounts does not mark the region,
    // and CopyTo can skip regions that were not touched.
    mModified = true;
}

float AutoSculptRegion::GetSculptZoneAmount(SculptZoneID z) const {
    return ValidZone(z) ? mSculptZoneBlendAmount[z] : 0.0f;
}

float AutoSculpt::GetDefaultSculptAmount(AutoSculptRegionID r, SculptZoneID z) {
    return AutoSculptMorphState::GetDefaultBlendAmnt(r, z);
}

void AutoSculpt::ResetRegion(AutoSculptRegionID r) {
    if (!ValidRegion(r))
        return;
    for (int z = 0; z < kNumZones; ++z) {
        const auto zone = static_cast<SculptZoneID>(z);
        // The default depends on mComplexTarget, which is set while posing. A reset before the
        // first pose therefore gives 0 everywhere, while a later one gives 0.5 to the centred
        // slider of a complex region.
        mRegionList[r].SetSculptZoneAmount(zone, GetDefaultSculptAmount(r, zone));
    }
}

void AutoSculpt::Reset() {
    for (int r = 0; r < kNumRegions; ++r)
        ResetRegion(static_cast<AutoSculptRegionID>(r));
}

void AutoSculpt::ResetAutosculptChanges(RideInfo *ride, AutoSculptRegionID r) {
    if (!ride)
        return;
    ride->mAutoSculpt.ResetRegion(r);
    Pose(ride);
}

void AutoSculpt::Pose(unsigned int *hashes, unsigned int, RideInfo *ride) {
    // Copies the whole table, so hashes must hold kNumRegions x kNumModels values. With null the
    // hashes of the last call are used again.
    if (hashes)
        std::memcpy(mSolidHash, hashes, sizeof(mSolidHash));
    // The loop below only ever sets zones to true, so the ones of the previous solids have to be
    // cleared first.
    ResetActiveZones();
    for (int r = 0; r < kNumRegions; ++r) {
        // Cleared before the search, so a region whose solid is not found is skipped by the pose
        // and does not write to an old one.
        mSourceSolidList[r] = nullptr;
        // Only the first model's hash of each region is searched for; the others are just stored.
        eSolid *solid = mSolidHash[r][0] ? eFindSolid(mSolidHash[r][0]) : nullptr;
        if (!solid)
            continue;
        solid->InitMorph();
        mSourceSolidList[r] = solid;
        solid->Flags |= kSculptedSolidFlag;
        if (!solid->mMorphTargetList)
            continue;
        // Morph targets count from 1 and zones from 0, so target 1 belongs to zone 0 and target 10
        // to zone 9.
        for (int z = 1; z <= 10; ++z)
            if (solid->GetMorphTarget(z)->mTarget)
                mFunctionalZones[r][z - 1] = true;
    }
    // The exhaust drives the rear bumper's last zone; the screens never offer it.
    mFunctionalZones[RegionRearBumper][GetLastActiveZoneID(RegionRearBumper)] = false;
    Pose(ride);
}

void AutoSculpt::Pose(RideInfo *ride) {
    ManageWindTunnel();
    // Has to come before the loop, so that when this object is the ride's own, the bumper is posed
    // with the exhaust's amount in the same call.
    if (ride)
        ManageExhaustMatching(ride);
    // A family leader has a lower number than its members, so they are
    // given its amounts before they are posed.
    for (int i = 0; i < kNumRegions; ++i) {
        const auto r = static_cast<AutoSculptRegionID>(i);
        // A working copy: the conversion changes m alone, and the region keeps the slider value
        // that is saved and shown.
        AutoSculptMorphState m(mRegionList[r]);
        m.ManageComplexTarget(mRegionList[r], r, ride);
        eSolid *solid = mSourceSolidList[r];
        if (solid && solid->mMorphTargetList) {
            bool changed = false;
            for (int z = 1; z <= 10; ++z) {
                eMorphTarget *t = solid->GetMorphTarget(z);
                // Compares with the weight in the solid, not with the last slider value, so small
                // moves add up. From 0.50, a slider at 0.505 writes nothing, but at 0.52 the
                // weight is written.
                if (std::fabs(m.mTargetBlendAmnt[z - 1] - t->mBlendAmnt) >= kRewriteThreshold) {
                    t->mBlendAmnt = m.mTargetBlendAmnt[z - 1];
                    changed = true;
                }
            }
            // The solid is posed once after all its weights are in, and not at all if none moved
            // far enough.
            if (changed) {
                solid->PoseMorph();
                solid->PosePositionMarkers();
            }
        }
        // Must follow this region's own turn and precede its members' turns, which then read the
        // copied amounts from mRegionList.
        PropagatePose(ride, r);
    }
}

void AutoSculpt::DoFastPose(RideInfo *ride) {
    if (mFastSculptEnabled && TheGameFlowManager.GetState() == GAMEFLOW_STATE_IN_FRONTEND)
        Pose(ride);
}

void AutoSculpt::PropagatePose(RideInfo *ride, AutoSculptRegionID r) {
    // Without a ride the default family is used.
    const bool wide = ride && ride->GetKitTypeInstalled() == KIT_TYPE_WIDEBODY;
    CopyPoseValueToFamily(r, wide ? FamilyWidebody : FamilyDefault);
}

void AutoSculpt::CopyPoseValueToFamily(AutoSculptRegionID r, AutoSculptFamilyType kind) {
    if (!ValidRegion(r) || kind < 0 || kind >= FamilyNum)
        return;
    // Replaces the whole region object, so what a member region held before is lost at each pose
    // of its leader.
    for (int j = 0; j < kNumRegions; ++j)
        if (mRegionFamilyList[j][kind] == r)
            mRegionList[j] = mRegionList[r];
}

void AutoSculpt::ManageWindTunnel() {
    if (!mWindTunnelEnabled) {
        DisableRenderWindTunnel();
        return;
    }
    // SetHighlightSelection stores its arguments unchecked, so they are checked here before they
    // index the region list.
    if (!ValidRegion(mHighlightRegion) || !ValidZone(mHighlightZone))
        return;
    const float v = mRegionList[mHighlightRegion].mSculptZoneBlendAmount[mHighlightZone];
    if (mHighlightRegion == RegionSpoilers) {
        // Spoilers hand over all their amounts and always use type 0, whichever zone is
        // highlighted.
        mRegionList[RegionWindTunnelType1] = mRegionList[RegionSpoilers];
        SetRenderWindTunnelType(0);
        return;
    }
    int w = static_cast<int>(RegionWindTunnelType1) + static_cast<int>(mHighlightZone);
    if (w > RegionWindTunnelType10)
        w = RegionWindTunnelType10;
    // Other regions pick the wind tunnel region by zone, zone 2 giving the third one, and fill all
    // its zones with the single highlighted amount.
    for (int z = 0; z < kNumZones; ++z)
        mRegionList[w].SetSculptZoneAmount(static_cast<SculptZoneID>(z), v);
    SetRenderWindTunnelType(mHighlightZone);
}

void AutoSculpt::ManageExhaustMatching(RideInfo *ride) {
    // ride is used without a check here; Pose calls this only when it has one.
    const DBCarPart *exhaust = ride->GetPart(CARSLOTID_EXHAUST);
    // The attribute is cut to a signed byte, so 255 counts as -1 and leaves the matching off.
    if (!exhaust || static_cast<int8_t>(exhaust->GetAppliedAttributeIParam(kExhaustDrivesBumperKey, 0)) <= 0)
        return;
    // The full pose has already hidden the bumper's last zone, so the driven zone is one past the
    // last active one. With targets in zones 0 to 4, zone 4 is hidden, the search gives 3, and 3 +
    // 1 is 4 again.
    const int z = GetLastActiveZoneID(RegionRearBumper) + 1;
    if (!ValidZone(z))
        return;
    AutoSculpt &own = ride->mAutoSculpt;
    own.mRegionList[RegionRearBumper].SetSculptZoneAmount(
        static_cast<SculptZoneID>(z), own.mRegionList[RegionExhaust].mSculptZoneBlendAmount[0]);
}

void AutoSculpt::CopyTo(RideInfo *ride) {
    if (!ride)
        return;
    for (int r = 0; r < kNumRegions; ++r) {
        // Regions without changes keep what the ride has, unlike ReadFrom, which takes every
        // region over.
        if (!mRegionList[r].IsModified())
            continue;
        for (int z = 0; z < kNumZones; ++z)
            ride->mAutoSculpt.mRegionList[r].SetSculptZoneAmount(static_cast<SculptZoneID>(z),
                                                                 mRegionList[r].mSculptZoneBlendAmount[z]);
    }
}

void AutoSculpt::ReadFrom(RideInfo *ride) {
    if (!ride)
        return;
    for (int r = 0; r < kNumRegions; ++r)
        for (int z = 0; z < kNumZones; ++z)
            mRegionList[r].SetSculptZoneAmount(static_cast<SculptZoneID>(z),
                                               ride->mAutoSculpt.mRegionList[r].mSculptZoneBlendAmount[z]);
}

void AutoSculpt::Save(AutoSculptStateRecord *record) const {
    if (!record)
        return;
    // A raw copy the size of the record's row, so the row must have the same element type as the
    // region's amounts and be no longer.
    for (int r = 0; r < kNumRegions; ++r)
        std::memcpy(record->mBlendState[r], mRegionList[r].mSculptZoneBlendAmount,
                    sizeof(record->mBlendState[r]));
}

void AutoSculpt::Load(const AutoSculptStateRecord *record) {
    if (!record)
        return;
    // Goes through the setter, so only regions that differ from the record become modified.
    for (int r = 0; r < kNumRegions; ++r)
        for (int z = 0; z < kNumZones; ++z)
            mRegionList[r].SetSculptZoneAmount(static_cast<SculptZoneID>(z), record->mBlendState[r][z]);
}

int AutoSculpt::GetActiveZoneNum(int r) const {
    if (!ValidRegion(r))
        return 0;
    int n = 0;
    for (bool f : mFunctionalZones[r])
        n += f;
    // In a complex region two morph targets share one slider, so seven functional zones count as
    // six.
    return AutoSculptMorphState::mComplexTarget[r] ? n - 1 : n;
}

SculptZoneID AutoSculpt::GetLastActiveZoneID(AutoSculptRegionID r) {
    if (ValidRegion(r))
        for (int z = 10; z >= 1; --z)
            if (mFunctionalZones[r][z])
                return static_cast<SculptZoneID>(z);
    return AutoSculptRegion::SculptZone0;
}

void AutoSculpt::ResetActiveZones() {
    for (auto &region : mFunctionalZones)
        for (bool &zone : region)
            zone = false;
}

void AutoSculpt::SetHighlightSelection(AutoSculptRegionID r, SculptZoneID z) {
    mHighlightRegion = r;
    mHighlightZone = z;
}

void AutoSculpt::SetWindTunnelOnOff(bool on) {
    mWindTunnelEnabled = on;
    // Switching off takes effect at once, while switching on shows at the next pose, through
    // ManageWindTunnel.
    if (!on)
        DisableRenderWindTunnel();
}

void AutoSculpt::SetFastSculptOnOff(bool on) {
    mFastSculptEnabled = on;
    eWaitUntilRenderingDone();
}

AutoSculptRegionID GetAutosculptRegionFromCarSlotID(CAR_SLOT_ID slot) {
    // The first match wins if a slot is listed twice; a slot that is not listed gives
    // RegionInvalid, which callers have to expect.
    for (const auto &e : kRegionOfSlot)
        if (e.Slot == slot)
            return static_cast<AutoSculptRegionID>(e.Region);
    return RegionInvalid;
}

AutoSculptMorphState::AutoSculptMorphState(AutoSculptRegion &region) {
    std::memcpy(mTargetBlendAmnt, region.mSculptZoneBlendAmount, sizeof(mTargetBlendAmnt));
}

bool AutoSculptMorphState::IsTuner(RideInfo *) {
    return false;
}

void AutoSculptMorphState::ManageComplexTarget(AutoSculptRegion &region, AutoSculptRegionID r,
                                               RideInfo *ride) {
    mIsTuner = IsTuner(ride);
    if (!ValidRegion(r))
        return;
    const DBCarPart *part = ride ? ride->GetPart(AutoSculpt::mRegionSlotList[r]) : nullptr;
    // Without a ride or a part in the region's slot the region counts as plain, and its amounts go
    // to the targets unchanged.
    bool complex = part && part->GetAppliedAttributeIParam(kComplexTargetKey, 0) == 1;
    if (r == RegionHoods)
        complex = complex && mIsTuner;
    // Written before the early return, so a flag left by a previous part is cleared.
    // GetActiveZoneNum, GetHighlightZone and GetDefaultBlendAmnt all read it later.
    mComplexTarget[r] = complex;
    if (!complex)
        return;
    switch (r) {
    case RegionRimsFront:
    case RegionRimsRear:
        ConvertComplexTarget(region, r, MappingWheel, 5);
        break;
    case RegionSpoilers:
        ConvertComplexTarget(region, r, MappingSpoilers, 5);
        break;
    case RegionRoofScoops:
        ConvertComplexTarget(region, r, MappingRoofScoop, 3);
        break;
    case RegionHoods:
        ConvertComplexTarget(region, r, MappingHoods, 0);
        break;
    default:
        break;
    }
}

void AutoSculptMorphState::ConvertComplexTarget(AutoSculptRegion &region, AutoSculptRegionID r,
                                                unsigned int *mapping, unsigned int s) {
    // Both s and s + 1 are written below, so s + 1 must still be a zone.
    if (!mapping || s + 1 >= AutoSculptRegion::SculptZoneNum)
        return;
    // Reorders the amounts: target i takes the slider that mapping[i] names, and a number of 11 or
    // more leaves it at 0. It reads from region, not from mTargetBlendAmnt, so no value is
    // overwritten before it is used.
    for (int i = 0; i < AutoSculptRegion::SculptZoneNum; ++i)
        mTargetBlendAmnt[i] = mapping[i] < 11u ? region.mSculptZoneBlendAmount[mapping[i]] : 0.0f;
    // One slider centred at 0.5 drives one target towards each end.
    const float v = mTargetBlendAmnt[s];
    // At most one of the two is above 0. A slider at 0.2 gives a = 0.6, one at 0.75 gives b = 0.5,
    // and 0.5 gives 0 for both, the neutral shape.
    float a = 0.0f, b = 0.0f;
    if (v <= 0.5f)
        a = 1.0f - Clamp01(2.0f * v);
    else
        b = Clamp01(2.0f * (v - 0.5f));
    // Roof scoops have the two targets in the opposite order, so the lower half of the slider
    // drives s + 1.
    if (r == RegionRoofScoops) {
        mTargetBlendAmnt[s] = b;
        mTargetBlendAmnt[s + 1] = a;
    } else {
        mTargetBlendAmnt[s] = a;
        mTargetBlendAmnt[s + 1] = b;
    }
}

SculptZoneID AutoSculptMorphState::GetHighlightZone(AutoSculptRegionID r, SculptZoneID z) {
    if (!ValidRegion(r) || !ValidZone(z) || !mComplexTarget[r])
        return z;
    const unsigned int *table = nullptr;
    if (r == RegionRimsFront || r == RegionRimsRear)
        table = HighLightTargetWheels;
    else if (r == RegionSpoilers)
        table = HighLightTargetSpoilers;
    else if (r == RegionRoofScoops)
        table = HighLightTargetRoofScoop;
    else if (r == RegionHoods && mIsTuner)
        table = HighLightTargetHoods;
    // Indexed by the zone itself, so each table needs an entry for every zone that ValidZone
    // accepts.
    return table ? static_cast<SculptZoneID>(table[z]) : z;
}

float AutoSculptMorphState::GetDefaultBlendAmnt(AutoSculptRegionID r, SculptZoneID z) {
    if (!ValidRegion(r) || !mComplexTarget[r])
        return 0.0f;
    // The same numbers that ManageComplexTarget passes as s; change them together, or a reset
    // slider no longer starts at its neutral 0.5.
    int split = -1;
    if (r == RegionRimsFront || r == RegionRimsRear || r == RegionSpoilers)
        split = 5;
    else if (r == RegionRoofScoops)
        split = 3;
    else if (r == RegionHoods && mIsTuner)
        split = 0;
    return z == split ? 0.5f : 0.0f;
}
