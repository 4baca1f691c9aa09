// Body sculpting on a writer-made car: parts whose attributes make a region
// complex or let the exhaust drive the rear bumper, and morphable meshes
// loaded from a writer-made solid list.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Database/VehicleDB.hpp"
#include "Lumivex/RenderDataSupport.hpp"
#include "Misc/GameFlow.hpp"
#include "Nokra/bStringHash.hpp"
#include "Support/CarInfoSupport.hpp"
#include "World/AutoSculpt.hpp"
#include "World/CarPartDatabase.hpp"
#include "World/CarRender.hpp"
#include "World/RideInfo.hpp"

namespace {

using CarInfoWriter::PartPack;

// Attribute key that marks a part as a complex target. Only the value 1 counts: W_PLAIN carries 2
// and behaves like an ordinary part.
constexpr uint32_t kComplexTarget = 0x87557E1E;
// Attribute key that lets an exhaust drive the rear bumper. Its value is read as a signed byte, so
// 0x1FF counts as -1 and drives nothing.
constexpr uint32_t kExhaustDrives = 0x2850A03B;

unsigned int H(const std::string &name) {
    return bStringHash(name.c_str());
}

SculptZoneID Z(int z) {
    return static_cast<SculptZoneID>(z);
}
AutoSculptRegionID R(int r) {
    return static_cast<AutoSculptRegionID>(r);
}

// A morphable quad moved along x by dx.
SolidSource Shape(const std::string &name, float dx) {
    // Targets built with dx = k differ from the source only by k along x, so a weight w on target
    // 1 moves a vertex by exactly w.
    SolidSource s = RenderData::Solid(name, {kDefaultTextureNameHash});
    s.Morphable = true;
    for (StripVertex &v : s.Strips[0].Vertices)
        v.x += dx;
    return s;
}

// Gives every test a ride of one car type with a handful of parts, and optionally meshes to pose
// it with. Much of AutoSculpt is static (solid hashes, source solids, active zones, complex-target
// flags, highlight and wind tunnel settings), so TearDown() puts all of it back.
class AutoSculptTest : public ::testing::Test {
protected:
    void SetUp() override {
        RenderData::StartRenderer();
        PartPack pack;
        const uint8_t t = pack.AddTypeName(H("sculptee"));
        // Adds one part to the type. The upgrade group attribute ties it to its slot and the base
        // name hash is what Install() searches for, so both go on every part after the test's own
        // attributes.
        auto part = [&](CAR_SLOT_ID slot, const std::string &name,
                        std::vector<CarInfoWriter::Attribute> extra) {
            extra.push_back({H("PARTID_UPGRADE_GROUP"),
                             CarInfoWriter::PartIdUpgradeGroup(GetCarPartFromSlot(slot), 0, 0)});
            extra.push_back({H("PART_NAME_BASE_HASH"), H(name)});
            pack.AddPart(t, pack.AddAttributeList(extra));
        };
        part(CARSLOTID_WHEEL_FRONT, "W_COMPLEX", {{kComplexTarget, 1}});
        part(CARSLOTID_WHEEL_FRONT, "W_PLAIN", {{kComplexTarget, 2}});
        part(CARSLOTID_ROOFSCOOP, "S_COMPLEX", {{kComplexTarget, 1}});
        part(CARSLOTID_SPOILER, "P_COMPLEX", {{kComplexTarget, 1}});
        part(CARSLOTID_HOOD, "H_COMPLEX", {{kComplexTarget, 1}});
        part(CARSLOTID_EXHAUST, "X_DRIVES", {{kExhaustDrives, 1}});
        part(CARSLOTID_EXHAUST, "X_NEGATIVE", {{kExhaustDrives, 0x1FF}}); // -1 as a byte
        ChunkWriter w;
        CarInfoWriter::AddCarTypeChunk(
            w, {CarInfoWriter::MakeCarType("sculptee", CAR_USAGE_TYPE_RACING, "Racing")});
        CarInfoWriter::AddSlotTypeChunk(w, CarInfoWriter::OwnTypeSlotRows(), {});
        pack.Write(w);
        mCars = std::make_unique<LoadedCarInfo>(w.Bytes());
        // The ride refers to its car type by the hash of the type's name, the same hash the parts
        // were registered under.
        mType = static_cast<int>(H("sculptee"));
        mRide.Init(mType, CarRenderUsage_Player, 0, 0, 0, nullptr);
    }
    void TearDown() override {
        AutoSculpt::ResetActiveZones();
        for (auto &row : AutoSculpt::mSolidHash)
            for (unsigned &h : row)
                h = 0;
        // These pointers lead into solids the bundle owns, so they are cleared before the bundle
        // is released.
        for (eSolid *&s : AutoSculpt::mSourceSolidList)
            s = nullptr;
        for (bool &c : AutoSculptMorphState::mComplexTarget)
            c = false;
        AutoSculpt::SetHighlightSelection(RegionHoods, AutoSculptRegion::SculptZone0);
        AutoSculpt::SetWindTunnelOnOff(false);
        AutoSculpt::mFastSculptEnabled = false;
        TheGameFlowManager.CurrentGameFlowState = mSavedState;
        mBundle.reset();
        mCars.reset();
    }
    // Finds the part by name hash within its slot and puts it on the ride. An earlier part in that
    // slot is replaced, which lets one test switch between parts. A failed ASSERT ends only this
    // helper.
    void Install(CAR_SLOT_ID slot, const char *name) {
        DBCarPart *p = CarPartDB.GetCarPart("sculpt", mType, slot, H(name), nullptr, -1);
        ASSERT_NE(p, nullptr) << name;
        mRide.SetPart(slot, p, true);
        ASSERT_NE(mRide.GetPart(slot), nullptr);
    }
    // Loads meshes named <prefix> with morph targets 1..targets (and the
    // source) and poses the ride with them in the given regions.
    void LoadMeshes(const std::vector<std::pair<int, std::string>> &regions, int targets) {
        // Morph target 0 is the source shape and target k belongs to zone k - 1, so zone 0 moves
        // through GetMorphTarget(1) and zone 6 through GetMorphTarget(7). The body lists its
        // targets by hash, so each one has to be in the solid list too.
        SolidListSource list;
        for (const auto &[region, name] : regions) {
            SolidSource body = Shape(name, 0);
            list.Solids.push_back(Shape(name + "_SRC", 0));
            body.MorphTargets.push_back(H(name + "_SRC"));
            for (int k = 1; k <= targets; ++k) {
                list.Solids.push_back(Shape(name + "_T" + std::to_string(k), static_cast<float>(k)));
                body.MorphTargets.push_back(H(name + "_T" + std::to_string(k)));
            }
            list.Solids.push_back(body);
            mHashes[region][0] = H(name);
        }
        mBundle = std::make_unique<RenderData::Bundle>(RenderData::SolidBytes(list));
        ASSERT_TRUE(mBundle->Load());
        // The hash table is passed as one flat array, a row of kNumModels per region. This call
        // already poses the ride, so parts and amounts that should affect the first pose must be
        // set before LoadMeshes().
        mRide.mAutoSculpt.Pose(&mHashes[0][0], RegionNum * AutoSculpt::kNumModels, &mRide);
    }
    // Returns the stored amount itself. Writing through it goes round SetSculptZoneAmount(), so
    // the region isn't marked as modified.
    float &Amount(int region, int zone) {
        return mRide.mAutoSculpt.mRegionList[region].mSculptZoneBlendAmount[zone];
    }

    std::unique_ptr<LoadedCarInfo> mCars;
    std::unique_ptr<RenderData::Bundle> mBundle;
    int mType = 0;
    RideInfo mRide;
    // A zero hash means the region has no mesh, so regions that LoadMeshes() isn't given stay
    // empty.
    unsigned int mHashes[RegionNum][AutoSculpt::kNumModels] = {};
    // Taken when the fixture is constructed, before a test changes the game state.
    GameFlowState mSavedState = TheGameFlowManager.CurrentGameFlowState;
};

// A region counts as modified once an amount really changes, and CopyTo() hands over modified
// regions only. That is how an editor can change the spoiler without wiping the hood amounts
// already on the ride.
TEST_F(AutoSculptTest, AmountsChangeOnlyOnADifferentValueAndTravelBetweenRecords) {
    AutoSculptRegion region;
    region.SetSculptZoneAmount(Z(3), 0.0f);
    EXPECT_FALSE(region.IsModified()) << "the value it already has";
    region.SetSculptZoneAmount(Z(3), 0.25f);
    EXPECT_TRUE(region.IsModified());
    EXPECT_EQ(region.GetSculptZoneAmount(Z(3)), 0.25f);

    AutoSculpt editor;
    editor.mRegionList[RegionSpoilers].SetSculptZoneAmount(Z(2), 0.75f);
    Amount(RegionHoods, 1) = 0.5f; // not modified in the editor: kept
    editor.CopyTo(&mRide);
    EXPECT_EQ(Amount(RegionSpoilers, 2), 0.75f);
    EXPECT_EQ(Amount(RegionHoods, 1), 0.5f);
    // A null ride is accepted; the call only has to return.
    editor.CopyTo(nullptr);

    AutoSculpt reader;
    // Reading from a ride marks just the regions whose amounts differ from a fresh record's zeros:
    // the hood with 0.5, but not the untouched exhaust.
    reader.ReadFrom(&mRide);
    EXPECT_EQ(reader.mRegionList[RegionHoods].mSculptZoneBlendAmount[1], 0.5f);
    EXPECT_TRUE(reader.mRegionList[RegionHoods].IsModified());
    EXPECT_FALSE(reader.mRegionList[RegionExhaust].IsModified());

    // The 0.75 has now gone from the editor to the ride, the reader and the saved record. Loading
    // marks regions by the same rule as reading, so all-zero regions stay unmodified.
    AutoSculptStateRecord record;
    reader.Save(&record);
    EXPECT_EQ(record.mBlendState[RegionSpoilers][2], 0.75f);
    AutoSculpt loaded;
    loaded.Load(&record);
    EXPECT_TRUE(loaded.mRegionList[RegionSpoilers].IsModified());
    EXPECT_FALSE(loaded.mRegionList[RegionRoofHeight].IsModified());
    EXPECT_EQ(loaded.mRegionList[RegionHoods].mSculptZoneBlendAmount[1], 0.5f);
}

// Which regions follow a leader depends on the installed kit. With a wide body the front bumper
// leads nearly the whole lower body; with other kits the front bumper, left skirt and rear bumper
// each lead one region of their own. The roof height leads the same regions either way.
TEST_F(AutoSculptTest, PosingCopiesLeadersAmountsToTheirFamilies) {
    struct Case {
        const char *name;
        KIT_TYPE kit;
        AutoSculptRegionID leader;
        std::vector<int> followers, independent;
    } cases[] = {
        {"wide body",
         KIT_TYPE_WIDEBODY,
         RegionFrontBumper,
         {1, 2, 3, 6, 7, 8, 9, 10, 11, 39, 40},
         {4, 12, 15}},
        {"other kit, front bumper", KIT_TYPE_STOCK, RegionFrontBumper, {40}, {1, 2, 3, 6, 10, 39}},
        {"other kit, left skirt", KIT_TYPE_STOCK, RegionSkirtLeft, {3}, {0, 1}},
        {"other kit, rear bumper", KIT_TYPE_BASE, RegionRearBumper, {39}, {0, 3}},
        {"roof height",
         KIT_TYPE_STOCK,
         RegionRoofHeight,
         {17, 18, 19, 20, 21, 22, 23, 24, 25, 26},
         {6, 7, 14}},
        {"roof height, wide body", KIT_TYPE_WIDEBODY, RegionRoofHeight, {17, 22, 26}, {0, 6}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh record, or followers would keep the 0.625 from the case
        // before.
        mRide.mAutoSculpt = AutoSculpt();
        mRide.kitTypeInstalled = c.kit;
        mRide.mAutoSculpt.mRegionList[c.leader].SetSculptZoneAmount(Z(4), 0.625f);
        mRide.mAutoSculpt.Pose(&mRide);
        for (int r : c.followers) {
            EXPECT_EQ(Amount(r, 4), 0.625f) << r;
            // Followers are marked as modified too, so a later CopyTo() would carry them along
            // with their leader.
            EXPECT_TRUE(mRide.mAutoSculpt.mRegionList[r].IsModified()) << r;
        }
        for (int r : c.independent)
            EXPECT_EQ(Amount(r, 4), 0.0f) << r;
    }
    // Values of 41 or more are ignored.
    mRide.mAutoSculpt.CopyPoseValueToFamily(R(RegionNum), FamilyDefault);
    mRide.mAutoSculpt.CopyPoseValueToFamily(RegionFrontBumper, FamilyNum);
}

// A complex target splits one slider s at its centre into two weights: 1 - 2s below 0.5 and 2s - 1
// above it. So 0.25 gives 0.5 and 0, 0.75 gives 0 and 0.5, and 0.5 gives neither. The roof scoop
// swaps the two, so there 0.25 drives the second weight.
TEST_F(AutoSculptTest, ComplexTargetsDriveTwoWeightsFromOneSlider) {
    struct Case {
        const char *name;
        CAR_SLOT_ID slot;
        const char *part;
        AutoSculptRegionID region;
        int zone;
        float slider;
        bool complex;
        float first, second; // the weights at zone and zone + 1
    } cases[] = {
        {"wheel at 0.25", CARSLOTID_WHEEL_FRONT, "W_COMPLEX", RegionRimsFront, 5, 0.25f, true, 0.5f, 0.0f},
        {"wheel at 0.75", CARSLOTID_WHEEL_FRONT, "W_COMPLEX", RegionRimsFront, 5, 0.75f, true, 0.0f, 0.5f},
        {"wheel at 0.5", CARSLOTID_WHEEL_FRONT, "W_COMPLEX", RegionRimsFront, 5, 0.5f, true, 0.0f, 0.0f},
        {"wheel at 0", CARSLOTID_WHEEL_FRONT, "W_COMPLEX", RegionRimsFront, 5, 0.0f, true, 1.0f, 0.0f},
        {"spoiler at 1", CARSLOTID_SPOILER, "P_COMPLEX", RegionSpoilers, 5, 1.0f, true, 0.0f, 1.0f},
        {"roof scoop reversed", CARSLOTID_ROOFSCOOP, "S_COMPLEX", RegionRoofScoops, 3, 0.25f, true, 0.0f,
         0.5f},
        {"attribute not 1", CARSLOTID_WHEEL_FRONT, "W_PLAIN", RegionRimsFront, 5, 0.25f, false, 0.25f, 0.75f},
        {"no ride is a tuner", CARSLOTID_HOOD, "H_COMPLEX", RegionHoods, 0, 0.25f, false, 0.25f, 0.75f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Install(c.slot, c.part);
        AutoSculptRegion region;
        region.SetSculptZoneAmount(Z(c.zone), c.slider);
        // With a complex target the second weight takes this place, so the 0.75 must turn up one
        // zone higher. For an ordinary part it stays where it is.
        region.SetSculptZoneAmount(Z(c.zone + 1), 0.75f); // hidden behind the split when complex
        AutoSculptMorphState m(region);
        // Sets the region's static flag as well as the weights, and clears it again for an
        // ordinary part: the W_PLAIN case follows four complex wheel cases and must read false.
        m.ManageComplexTarget(region, c.region, &mRide);
        EXPECT_EQ(AutoSculptMorphState::mComplexTarget[c.region], c.complex);
        EXPECT_FLOAT_EQ(m.mTargetBlendAmnt[c.zone], c.first);
        EXPECT_FLOAT_EQ(m.mTargetBlendAmnt[c.zone + 1], c.second);
        // Zones below the split stay; those above move up by one.
        if (c.complex && c.zone + 2 < 11) {
            // There are 11 zones, hence the bound: a shift past the last one has nowhere to go.
            EXPECT_EQ(m.mTargetBlendAmnt[c.zone + 2], region.mSculptZoneBlendAmount[c.zone + 1]);
        }
        // A complex slider rests at 0.5, the point where both weights are 0; an ordinary one rests
        // at 0.
        EXPECT_EQ(AutoSculpt::GetDefaultSculptAmount(c.region, Z(c.zone)), c.complex ? 0.5f : 0.0f);
        EXPECT_EQ(AutoSculpt::GetDefaultSculptAmount(c.region, Z(c.zone + 1)), 0.0f);
        // Because the split takes up two weights, sliders above it highlight the mesh one zone
        // further on. The split slider keeps its own number.
        EXPECT_EQ(AutoSculptMorphState::GetHighlightZone(c.region, Z(c.zone + 1)),
                  c.complex ? c.zone + 2 : c.zone + 1);
        EXPECT_EQ(AutoSculptMorphState::GetHighlightZone(c.region, Z(c.zone)), c.zone);
        // Two functional targets count as a single zone when they share one slider.
        AutoSculpt::mFunctionalZones[c.region][0] = AutoSculpt::mFunctionalZones[c.region][1] = true;
        EXPECT_EQ(mRide.mAutoSculpt.GetActiveZoneNum(c.region), c.complex ? 1 : 2);
        // The functional flags are static and would otherwise still be set in the next case.
        AutoSculpt::ResetActiveZones();
    }
    // A reset puts a complex region's split zone at its centre.
    Install(CARSLOTID_WHEEL_FRONT, "W_COMPLEX");
    AutoSculptRegion wheel;
    // Called only for the static flag it sets; the temporary state is dropped. The W_PLAIN case
    // above had turned the flag off for this region.
    AutoSculptMorphState(wheel).ManageComplexTarget(wheel, RegionRimsFront, &mRide);
    // The reset has to clear this ordinary zone to 0 while moving the split zone 5 to 0.5.
    Amount(RegionRimsFront, 2) = 0.75f;
    mRide.mAutoSculpt.ResetRegion(RegionRimsFront);
    EXPECT_EQ(Amount(RegionRimsFront, 5), 0.5f);
    EXPECT_EQ(Amount(RegionRimsFront, 2), 0.0f);
    EXPECT_FALSE(AutoSculptMorphState::IsTuner(&mRide));
}

TEST_F(AutoSculptTest, LoadingFindsFunctionalZonesAndTheExhaustDrivesTheHiddenBumperZone) {
    Install(CARSLOTID_EXHAUST, "X_DRIVES");
    // Set before LoadMeshes(), whose pose is the one that copies the exhaust's amount to the
    // bumper.
    Amount(RegionExhaust, 0) = 0.5f;
    LoadMeshes({{RegionRearBumper, "RB"}, {RegionFrontBumper, "FB"}}, 7);
    eSolid *rear = eFindSolid(H("RB"));
    ASSERT_NE(rear, nullptr);
    // Posing with hashes registers the loaded solid as the region's source and flags it as
    // sculpted. Regions without a mesh, like the hood, keep a null entry.
    EXPECT_EQ(AutoSculpt::mSourceSolidList[RegionRearBumper], rear);
    EXPECT_TRUE(rear->Flags & AutoSculpt::kSculptedSolidFlag);
    EXPECT_EQ(AutoSculpt::mSolidHash[RegionFrontBumper][0], H("FB"));
    EXPECT_EQ(AutoSculpt::mSourceSolidList[RegionHoods], nullptr);
    // Zones 0 to 6 have targets; the rear bumper offers 0 to 5.
    EXPECT_EQ(mRide.mAutoSculpt.GetActiveZoneNum(RegionFrontBumper), 7);
    // Both bumpers have seven targets, but the rear one keeps zone 6 back for the exhaust, so it
    // offers six and its last zone is 5.
    EXPECT_EQ(mRide.mAutoSculpt.GetActiveZoneNum(RegionRearBumper), 6);
    EXPECT_EQ(AutoSculpt::GetLastActiveZoneID(RegionRearBumper), 5);
    EXPECT_EQ(Amount(RegionRearBumper, 6), 0.5f) << "zone 6 follows the exhaust's zone 0";
    EXPECT_FLOAT_EQ(rear->GetMorphTarget(7)->mBlendAmnt, 0.5f) << "and moves the mesh";

    // An exhaust whose byte is negative drives nothing.
    Install(CARSLOTID_EXHAUST, "X_NEGATIVE");
    // The new amount differs from the old one, so an unchanged 0.5 on the bumper proves that
    // nothing was copied.
    Amount(RegionExhaust, 0) = 0.25f;
    mRide.mAutoSculpt.Pose(&mRide);
    EXPECT_EQ(Amount(RegionRearBumper, 6), 0.5f);
}

// A weight is rewritten only when the amount has moved far enough from it. A gap of 0.005 leaves
// the old weight, as 0.305 does after 0.3 and 0.315 after 0.32; a gap of 0.02 replaces it.
TEST_F(AutoSculptTest, MorphWeightsAreRewrittenOnlyPastTheThreshold) {
    LoadMeshes({{RegionFrontBumper, "FB"}}, 3);
    eSolid *solid = eFindSolid(H("FB"));
    ASSERT_NE(solid, nullptr);
    eSolid *source = eFindSolid(H("FB_SRC"));
    // Reads the first vertex of the first strip from the source solid, which is where the morphed
    // positions appear. It uses EXPECT because a lambda that returns a value can't contain an
    // ASSERT.
    auto x = [&] {
        eMorphVertex v{};
        EXPECT_TRUE(source->ReadMorphedVertex(v, 0, 0));
        return v.position[0];
    };
    // Taken while every amount is still 0, so it is the unmorphed position.
    const float rest = x();
    const struct {
        float value, weight;
    } steps[] = {{0.3f, 0.3f}, {0.305f, 0.3f}, {0.32f, 0.32f}, {0.315f, 0.32f}, {0.0f, 0.0f}};
    for (const auto &s : steps) {
        SCOPED_TRACE(s.value);
        Amount(RegionFrontBumper, 0) = s.value;
        mRide.mAutoSculpt.Pose(&mRide);
        // Checks the stored weight first, then that the vertex really moved with it; a skipped
        // rewrite has to leave both alone.
        EXPECT_EQ(solid->GetMorphTarget(1)->mBlendAmnt, s.weight);
        EXPECT_FLOAT_EQ(x(), rest + s.weight) << "target 1 moves x by one";
    }
}

// DoFastPose() needs both conditions, so each is missing once before the case that has both. That
// one comes last and leaves a weight of 1 for the reset below to take back to 0.
TEST_F(AutoSculptTest, FastPosingRunsOnlyInTheFrontEndWithFastSculpting) {
    LoadMeshes({{RegionFrontBumper, "FB"}}, 1);
    eMorphTarget *t = eFindSolid(H("FB"))->GetMorphTarget(1);
    Amount(RegionFrontBumper, 0) = 1.0f;
    const struct {
        bool fast;
        GameFlowState state;
        bool poses;
    } cases[] = {{false, GAMEFLOW_STATE_IN_FRONTEND, false},
                 {true, GAMEFLOW_STATE_RACING, false},
                 {true, GAMEFLOW_STATE_IN_FRONTEND, true}};
    for (const auto &c : cases) {
        // Zeroed by hand, so that a weight of 1 can only come from the call being tested.
        t->mBlendAmnt = 0.0f;
        AutoSculpt::SetFastSculptOnOff(c.fast);
        TheGameFlowManager.CurrentGameFlowState = c.state;
        mRide.mAutoSculpt.DoFastPose(&mRide);
        EXPECT_EQ(t->mBlendAmnt, c.poses ? 1.0f : 0.0f) << c.fast << " " << c.state;
    }
    // Resetting a region's changes poses the mesh back.
    mRide.mAutoSculpt.ResetAutosculptChanges(&mRide, RegionFrontBumper);
    EXPECT_EQ(t->mBlendAmnt, 0.0f);
    // Holds when IsActivated() returns true.
    EXPECT_FALSE(AutoSculpt::IsActivated() == false);
}

// With the wind tunnel on, posing fills the region of one tunnel type from the highlighted region,
// and DrawWindTunnel names the slot to show. For the hood the zone picks the type; for the spoiler
// it is the first type whatever the zone.
TEST_F(AutoSculptTest, TheWindTunnelShowsTheHighlightedZone) {
    Amount(RegionHoods, 3) = 0.75f;
    Amount(RegionSpoilers, 1) = 0.5f;
    const struct {
        AutoSculptRegionID region;
        int zone;
        int shownRegion, type;
    } cases[] = {{RegionHoods, 3, RegionWindTunnelType1 + 3, 3},
                 {RegionSpoilers, 1, RegionWindTunnelType1, 0},
                 {RegionHoods, 10, RegionWindTunnelType10, 10}};
    // Both this switch and the highlight selection have to be set before Pose(), which reads them.
    AutoSculpt::SetWindTunnelOnOff(true);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.zone);
        AutoSculpt::SetHighlightSelection(c.region, Z(c.zone));
        mRide.mAutoSculpt.Pose(&mRide);
        EXPECT_EQ(DrawWindTunnel, static_cast<int>(GetRenderWindTunnelSlotID(c.type)));
        const AutoSculptRegion &shown = mRide.mAutoSculpt.mRegionList[c.shownRegion];
        const AutoSculptRegion &from = mRide.mAutoSculpt.mRegionList[c.region];
        // The spoiler's amounts are copied zone by zone. For the hood, the highlighted zone's
        // single amount fills all 11 zones: 0.75 throughout in the first case.
        for (int z = 0; z < 11; ++z)
            EXPECT_EQ(shown.mSculptZoneBlendAmount[z], c.region == RegionSpoilers
                                                           ? from.mSculptZoneBlendAmount[z]
                                                           : from.mSculptZoneBlendAmount[c.zone]);
    }
    AutoSculpt::SetWindTunnelOnOff(false);
    // Switching off clears the slot at once, without waiting for a pose.
    EXPECT_EQ(DrawWindTunnel, 0);
    // Types count from 0 but slot names from 1, so type 4 is TYPE5. This sets the slot directly,
    // without the on/off switch, which is why the next pose clears it again.
    SetRenderWindTunnelType(4);
    EXPECT_EQ(DrawWindTunnel, CARSLOTID_WINDTUNNEL_TYPE5);
    mRide.mAutoSculpt.Pose(&mRide);
    EXPECT_EQ(DrawWindTunnel, 0) << "posing with the wind tunnel off disables it";
}

// A slot without a sculptable region gives RegionInvalid. The right skirt is one of these although
// the left has a region, so callers can't assume that the two sides match.
TEST_F(AutoSculptTest, RegionsOfSlots) {
    EXPECT_EQ(GetAutosculptRegionFromCarSlotID(CARSLOTID_SKIRT_RIGHT), RegionInvalid);
    EXPECT_EQ(GetAutosculptRegionFromCarSlotID(CARSLOTID_SKIRT_LEFT), RegionSkirtLeft);
    EXPECT_EQ(GetAutosculptRegionFromCarSlotID(CARSLOTID_INTERIOR), RegionInterior);
    EXPECT_EQ(GetAutosculptRegionFromCarSlotID(CARSLOTID_BODY), RegionInvalid);
    // Every region a slot names reshapes that slot's part.
    for (int slot = 0; slot < CARSLOTID_NUM; ++slot) {
        const AutoSculptRegionID r = GetAutosculptRegionFromCarSlotID(static_cast<CAR_SLOT_ID>(slot));
        // The front window is checked whatever region it gets, so even RegionInvalid would be used
        // as an index into the slot list for it.
        if (r != RegionInvalid || slot == CARSLOTID_WINDOW_FRONT) {
            EXPECT_EQ(AutoSculpt::mRegionSlotList[r], slot) << slot;
        }
    }
    // Every family leader comes before its members.
    for (int r = 0; r < RegionNum; ++r)
        for (int k = 0; k < FamilyNum; ++k) {
            // An entry of RegionNum means that the region has no leader in that family. Otherwise
            // the leader has the lower number, so a pass through the regions in ascending order
            // meets it before any of its followers.
            const int leader = AutoSculpt::mRegionFamilyList[r][k];
            EXPECT_TRUE(leader == RegionNum || leader < r) << r;
        }
}

} // namespace
