// The ride's body-sculpt slider and wind-tunnel parts, on a car of a
// writer-made vault and part pack: a hood whose physics carry zone weights
// and whose art has morph zones, and the hood's wind-tunnel parts.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AttribSys/VaultFixture.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/AutosculptSelectablePart.hpp"
#include "Misc/GameFlow.hpp"
#include "Nokra/bStringHash.hpp"
#include "Support/CarInfoSupport.hpp"
#include "World/AutoSculpt.hpp"
#include "World/CarPartDatabase.hpp"
#include "World/CarRender.hpp"
#include "World/RideInfo.hpp"

namespace {

using CarInfoWriter::PartPack;

// Each row of floats in a part_physics collection gives one weight per morph zone, for zones 0 to
// 2. The physics array of sculptor_HOOD is indexed by kit: kit 0 reads light, kit 1 reads heavy,
// and kit 2 lies past its end. sculptor_FLAT has no physics, and its art has zero morph zones.
const char *const kVault = R"(vault sculpt
type char* 4 text
type int 4 i32
type float 4 f32
type unsigned_char 1 u8
type Attrib::RefSpec 12 ref
class car
field name char*
class car_part
field physics Attrib::RefSpec array
field part_id char*
field name char*
field part_type int
field kit_min int
field kit_max int
field art Attrib::RefSpec
class part_art
field num_morph_zones unsigned_char
class part_physics
field 0xE77E81C7 float array
collection part_art zones
num_morph_zones 2
collection part_art flat
num_morph_zones 0
collection part_physics light
0xE77E81C7 0.5 0.25 0.125
collection part_physics heavy
0xE77E81C7 5 5 5
collection car_part sculptor_HOOD
physics part_physics light part_physics heavy
name HOOD
part_type 0
art part_art zones
collection car_part sculptor_FLAT
name HOOD
part_type 0
art part_art flat
collection car sculptor
name sculptor
)";

constexpr Attrib::Key kBodySculptSlider = 0xBBADA6D1;
// RegionsOfSlots checks this number against ConvertSlotToRegion and mRegionSlotList, so a change
// in the region order shows up there.
constexpr int kHoodRegion = 12;

class RideSculpt : public ::testing::Test {
protected:
    // The name "sculptor" ties the vault, the part pack, the car type and mType together, so it
    // must be spelled alike in each. A fatal assertion here skips the test body, but TearDown
    // still runs.
    void SetUp() override {
        mVault = Load(kVault, mGC);
        ASSERT_TRUE(mVault.mOk);
        PartPack pack;
        const uint8_t t = pack.AddTypeName(bStringHash("sculptor"));
        // Stores one part under two attributes: the upgrade group derived from its slot, and the
        // hash of its name, which the wind-tunnel test reads back with GetPartNameHash.
        auto part = [&](int slot, const std::string &name) {
            pack.AddPart(
                t, pack.AddAttributeList({{bStringHash("PARTID_UPGRADE_GROUP"),
                                           CarInfoWriter::PartIdUpgradeGroup(
                                               GetCarPartFromSlot(static_cast<CAR_SLOT_ID>(slot)), 0, 0)},
                                          {bStringHash("PART_NAME_BASE_HASH"), bStringHash(name.c_str())}}));
        };
        part(CARSLOTID_HOOD, "sculptor_KIT00_HOOD");
        // Every wind-tunnel type but the fifth.
        for (int type = 1; type <= 10; ++type)
            if (type != 5)
                part(GetRenderWindTunnelSlotID(type - 1),
                     "sculptor_KIT00_HOOD_WINDTUNNEL_TYPE" + std::to_string(type));
        ChunkWriter w;
        CarInfoWriter::AddCarTypeChunk(
            w, {CarInfoWriter::MakeCarType("sculptor", CAR_USAGE_TYPE_RACING, "Racing")});
        CarInfoWriter::AddSlotTypeChunk(w, CarInfoWriter::OwnTypeSlotRows(), {});
        pack.Write(w);
        mCars = std::make_unique<LoadedCarInfo>(w.Bytes());
        mType = static_cast<int>(bStringHash("sculptor"));
        mRide.Init(mType, CarRenderUsage_Player, 0, 0, 0, nullptr);
    }
    // The zone flags, highlighted region and game flow state outlive the fixture, so whatever a
    // test sets must be undone here or it would leak into the next one. The car data goes before
    // the vault, the reverse of the loading order.
    void TearDown() override {
        for (auto &region : AutoSculpt::mFunctionalZones)
            for (bool &zone : region)
                zone = false;
        AutoSculpt::mHighlightRegion = RegionHoods;
        TheGameFlowManager.CurrentGameFlowState = mSavedState;
        mCars.reset();
        Unload(mVault);
    }
    // The hood of the given car_part collection at a kit.
    void InstallHood(const char *collection, int kit) {
        DBCarPart hood{};
        ASSERT_TRUE(
            CarPartDB.GetCarPart(hood, "hood", mType, Attrib::StringToKey(collection), 0, CARSLOTID_HOOD));
        ASSERT_TRUE(hood.isValid);
        // The lookup is done with kit 0 and the kit is overwritten afterwards, so one collection
        // can stand in for any kit, even one without a physics entry. It must be set before
        // SetPart hands the part to the ride.
        hood.kitNum = static_cast<uint16_t>(kit);
        mRide.SetPart(CARSLOTID_HOOD, &hood, true);
        ASSERT_NE(mRide.GetPart(CARSLOTID_HOOD), nullptr);
    }
    float Slider() { return mRide.GetTuning(Attrib::RefSpec(0, kBodySculptSlider)).position; }

    // Declared before mVault, because members are destroyed in reverse order and the vault was
    // loaded with this collector.
    CountingGC mGC;
    LoadedVault mVault;
    std::unique_ptr<LoadedCarInfo> mCars;
    int mType = 0;
    RideInfo mRide;
    // Taken when the fixture is constructed, before a test body can change the state.
    GameFlowState mSavedState = TheGameFlowManager.CurrentGameFlowState;
};

TEST_F(RideSculpt, TheSliderSumsTheWeightedZonesOfTheSculptedRegion) {
    InstallHood("sculptor_HOOD", 0);
    float *amount = mRide.mAutoSculpt.mRegionList[kHoodRegion].mSculptZoneBlendAmount;
    // The fourth amount is at its full value so that it would visibly raise the sum if zone 3 were
    // counted.
    amount[0] = 0.3f, amount[1] = 0.6f, amount[2] = 1.0f, amount[3] = 1.0f;
    EXPECT_EQ(Slider(), 0.0f) << "no zone has a morph target";
    const float w[3] = {0.5f, 0.25f, 0.125f};
    float expected = 0;
    for (int z = 0; z < 3; ++z) {
        AutoSculpt::mFunctionalZones[kHoodRegion][z] = true;
        expected += w[z] * GetTotalBSMorphInfluence(amount[z], kHoodRegion, z);
        EXPECT_FLOAT_EQ(Slider(), expected) << z + 1 << " zone(s)";
    }
    ASSERT_GT(expected, 0.0f);
    // Strictly between 0 and 1 the clamp plays no part, so the comparisons above test the sum
    // itself.
    ASSERT_LT(expected, 1.0f);
    // A fourth zone has no weight; the stored position is the answer.
    AutoSculpt::mFunctionalZones[kHoodRegion][3] = true;
    EXPECT_FLOAT_EQ(Slider(), expected);
    // Slider() has just run, so record 0 must hold the value it computed.
    EXPECT_FLOAT_EQ(mRide.GetTuningRecord(0).position, expected);
    // Setting the slider changes nothing; reading it recomputes it.
    mRide.SetTuning(Attrib::RefSpec(0, kBodySculptSlider), 0.9f);
    EXPECT_FLOAT_EQ(Slider(), expected);
    // Another region's amounts do not count.
    mRide.mAutoSculpt.mRegionList[kHoodRegion + 1].mSculptZoneBlendAmount[0] = 1.0f;
    EXPECT_FLOAT_EQ(Slider(), expected);
}

TEST_F(RideSculpt, TheSliderIsClampedAndNeedsPhysicsAtThePartsKit) {
    for (int z = 0; z < 3; ++z) {
        AutoSculpt::mFunctionalZones[kHoodRegion][z] = true;
        mRide.mAutoSculpt.mRegionList[kHoodRegion].mSculptZoneBlendAmount[z] = 1.0f;
    }
    EXPECT_EQ(Slider(), 0.0f) << "no hood";
    InstallHood("sculptor_HOOD", 1); // the heavy weights
    // Three full zones weighted 5 each sum far beyond the slider's range, which ends at 1.
    EXPECT_EQ(Slider(), 1.0f);
    InstallHood("sculptor_HOOD", 2); // past the physics list
    // The previous read gave 1, so this also shows that an old result is not kept once the weights
    // are gone.
    EXPECT_EQ(Slider(), 0.0f);
    InstallHood("sculptor_FLAT", 0); // no physics at all
    EXPECT_EQ(Slider(), 0.0f);
}

TEST_F(RideSculpt, RegionsOfSlots) {
    EXPECT_EQ(AutosculptSelectablePart::ConvertSlotToRegion(CARSLOTID_HOOD), kHoodRegion);
    EXPECT_EQ(AutoSculpt::mRegionSlotList[kHoodRegion], CARSLOTID_HOOD);
    for (int region = 0; region < AutoSculpt::kNumRegions; ++region) {
        // Going from region to slot and back must give the same region or 41, the answer that
        // CARSLOTID_BODY gets too.
        const int back = AutosculptSelectablePart::ConvertSlotToRegion(AutoSculpt::mRegionSlotList[region]);
        EXPECT_TRUE(back == region || back == 41) << region;
    }
    EXPECT_EQ(AutosculptSelectablePart::ConvertSlotToRegion(CARSLOTID_BODY), 41);
    // -1 and kNumRegions lie just outside the valid indices on either side, and both report no
    // active zones.
    EXPECT_EQ(mRide.mAutoSculpt.GetActiveZoneNum(-1), 0);
    EXPECT_EQ(mRide.mAutoSculpt.GetActiveZoneNum(AutoSculpt::kNumRegions), 0);
}

TEST_F(RideSculpt, WindTunnelPartsFollowTheHighlightedRegionsPart) {
    // Collects the filled types in ascending order, so the result compares directly with a list.
    // It uses EXPECT because ASSERT cannot return from a lambda that yields a value.
    auto windParts = [&] {
        std::vector<int> types;
        for (int type = 1; type <= 10; ++type)
            if (const DBCarPart *p = mRide.GetPart(GetRenderWindTunnelSlotID(type - 1))) {
                EXPECT_EQ(
                    p->GetPartNameHash(),
                    bStringHash(("sculptor_KIT00_HOOD_WINDTUNNEL_TYPE" + std::to_string(type)).c_str()));
                types.push_back(type);
            }
        return types;
    };
    // Parts appear only in the front end, with a part installed in the highlighted region whose
    // art has morph zones. The steps below withhold one condition at a time before meeting them
    // all.
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_IN_FRONTEND;
    mRide.SetWindTunnelParts();
    EXPECT_TRUE(windParts().empty()) << "no hood";
    InstallHood("sculptor_FLAT", 0);
    mRide.SetWindTunnelParts();
    EXPECT_TRUE(windParts().empty()) << "art without morph zones";
    InstallHood("sculptor_HOOD", 0);
    AutoSculpt::mHighlightRegion = RegionSpoilers; // the spoiler: none installed
    mRide.SetWindTunnelParts();
    EXPECT_TRUE(windParts().empty());
    AutoSculpt::mHighlightRegion = RegionHoods;
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_RACING;
    mRide.SetWindTunnelParts();
    EXPECT_TRUE(windParts().empty()) << "not while racing";
    TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_IN_FRONTEND;
    mRide.SetWindTunnelParts();
    // The missing type leaves its own slot empty and does not stop the later ones from being
    // filled.
    EXPECT_EQ(windParts(), (std::vector<int>{1, 2, 3, 4, 6, 7, 8, 9, 10})) << "the pack has no fifth";
}

TEST(WindTunnelSlots, TypesMapToTheirSlots) {
    // The argument counts from 0 while the slot names count from 1, so 9 gives TYPE10. That is why
    // the loops above pass type - 1.
    EXPECT_EQ(GetRenderWindTunnelSlotID(0), CARSLOTID_WINDTUNNEL_TYPE1);
    EXPECT_EQ(GetRenderWindTunnelSlotID(1), CARSLOTID_WINDTUNNEL_TYPE2);
    EXPECT_EQ(GetRenderWindTunnelSlotID(8), CARSLOTID_WINDTUNNEL_TYPE9);
    EXPECT_EQ(GetRenderWindTunnelSlotID(9), CARSLOTID_WINDTUNNEL_TYPE10);
}

} // namespace
