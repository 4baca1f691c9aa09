// Physics upgrades from installed parts: collecting the parts of a ride,
// accumulating their upgrade weights, blending the stock car toward the
// high-end car, installing sub-collections and changing single values.

#include "PhysicsTestSupport.hpp"

#include "AttribSys/AttribHash.hpp"
#include "Generated/AttribSys/forced_induction.hpp"
#include "Generated/AttribSys/nos.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Physics/PhysicsInfo.hpp"
#include "Physics/PhysicsUpgradesNew.hpp"
#include "World/RideInfo.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Refactor::Physics::Upgrades;
using Attrib::StringToKey;
using Attrib::Gen::vehicle;
using PhysicsTest::TestCar;

namespace {

// Messages received by Collect since the last clear. SetUp empties it, and some tests empty it
// again midway so that the indices into Warnings() start from zero for the next step.
std::vector<std::string> gTexts;

// Copies the text into a std::string, so a message stays readable after the caller's buffer has
// gone. The bool is ignored.
void Collect(bool, const char *text) {
    gTexts.push_back(text);
}

// The texts that begin "UPGRADE WARNING".
std::vector<std::string> Warnings() {
    // Builds a fresh list in order of arrival, which is why tests may index the result to match a
    // warning to the call that caused it.
    std::vector<std::string> out;
    // Searching backwards from position 0 can match at the very start alone, so this is a prefix
    // test. A text with the phrase further in is left out.
    for (const std::string &t : gTexts)
        if (t.rfind("UPGRADE WARNING", 0) == 0)
            out.push_back(t);
    return out;
}

// Parts, sets and sub-collections for all the tests. A PhysicsUpgrades entry is class, attribute,
// member flag, member index and weight; "0 -1" is the whole attribute and "1 1" the second member,
// as Key() builds them. An UpgradeDescriptions entry is a set and a factor applied to its weights.
// The last two numbers of a ValueModifiers entry are the kind of change and its operand: "1 10" on
// MASS adds 10, "2 2" on BRAKES doubles. Several names are absent on purpose of the data, such as
// "missing" and "nothing", to reach the failure paths.
const char *const kParts = R"(
collection physics_upgrade_set engine
PhysicsUpgrades vehicle TORQUE 0 -1 1 vehicle MASS 0 -1 1 vehicle GEAR_RATIO 0 -1 1
collection physics_upgrade_set weight
PhysicsUpgrades vehicle MASS 0 -1 0.7
collection physics_upgrade_set grip
PhysicsUpgrades vehicle Mu0 1 0 1 vehicle Mu0 1 1 0.5
collection physics_upgrade_set hot
PhysicsUpgrades vehicle RED_LINE 0 -1 2
collection physics_upgrade_set stockless
PhysicsUpgrades vehicle SPEED_LIMITER 0 -1 1
collection physics_upgrade_set shape
PhysicsUpgrades vehicle MASS 0 -1 0.25 vehicle RED_LINE 0 -1 0.5 vehicle IDLE 0 -1 0.75 vehicle FINAL_GEAR 0 -1 0.95
collection part_physics shape
UpgradeDescriptions physics_upgrade_set shape 1
collection car_part shaper
physics part_physics shape
collection part_physics engine1
UpgradeDescriptions physics_upgrade_set engine 0.6 physics_upgrade_set weight 1
collection part_physics engine2
UpgradeDescriptions physics_upgrade_set engine 1
collection part_physics tyres
UpgradeDescriptions physics_upgrade_set missing 1 physics_upgrade_set grip 1
collection part_physics overheated
UpgradeDescriptions physics_upgrade_set hot 0.75
collection part_physics kitphysics
UpgradeDescriptions physics_upgrade_set stockless 1
collection part_physics turbo
ForcedInduction forced_induction turbo
ValueModifiers vehicle MASS 0 -1 0 0 1 10 vehicle RED_LINE 0 -1 0 0 3 5 vehicle TEST_COUNT 0 -1 0 0 1 3 vehicle BRAKES 1 1 0 0 2 2 vehicle TORQUE 0 -1 0 0 0 1 forced_induction PeakPSI 0 -1 0 0 0 12
collection part_physics nitrous
Nos nos shot
collection part_physics brokenfi
ForcedInduction forced_induction nothing
Nos nos nothing
collection part_physics oddclass
ValueModifiers damagespecs MASS 0 -1 0 0 0 1
collection car_part engine
physics part_physics engine1 part_physics engine2
collection car_part engineclone parent engine
collection car_part turbo
physics part_physics turbo
collection car_part nitrous
physics part_physics nitrous
collection car_part tyres
physics part_physics tyres
collection car_part radio
audio caraudio stereo
collection car_part mislabelled
audio vehicle stock
collection car_kit bodykit
physics part_physics kitphysics part_physics engine2
collection caraudio stereo
collection forced_induction turbo
PeakPSI 9
collection forced_induction default
PeakPSI 1
collection nos shot
NOS_CAPACITY 5
collection pvehicle car
vehicle vehicle stock vehicle stock vehicle highend vehicle stock vehicle highend
)";

// The vehicle class with an int32 attribute of the fixture's own.
std::string WithCount(std::string classes) {
    // The class text must contain this header exactly, because the result of find is used
    // unchecked. A change of the vehicle layout size in VehicleClasses has to be repeated here.
    const std::string at = "class vehicle layout 352\n";
    // Declared without a layout offset, so the fixed 352-byte part of the class keeps its size and
    // offsets.
    classes.insert(classes.find(at) + at.size(), "field TEST_COUNT int\n");
    return classes;
}

// Loads one vault per test and checks afterwards that the operations leaked nothing and left the
// loaded data alone. Handles to run-time collections are locals of the test bodies, so they are
// released before TearDown takes its measurements.
class PhysicsUpgrades : public ::testing::Test {
protected:
    void SetUp() override {
        gTexts.clear();
        mPreviousSink = SetConditionalPrintSink(Collect);
        // The two cars differ where the tests look. Stock has five gear ratios, MASS 1400 and no
        // SPEED_LIMITER; the high-end car has seven ratios, MASS 1200, RED_LINE 7500 and a curve
        // scaled to 600 instead of 400. TEST_COUNT is in no template line, so TestCar appends it.
        ASSERT_TRUE(mVault.Load("vault upgrades\n" + WithCount(PhysicsTest::VehicleClasses()) +
                                    TestCar("stock", "GEAR_RATIO -3 0 3 2 1\nTEST_COUNT 7\n") +
                                    TestCar("highend", R"(TORQUE 1000 7000 0 600 2 0 1 0.75 0.75 0 0
MASS 1200
RED_LINE 7500
GEAR_RATIO -4 0 4 3 2 1.5 1
Mu0 2 3 2 3 2 3
SPEED_LIMITER 0 150
)") + kParts,
                                mGC));
        // Room in the classes' collection tables for the run-time
        // collections, so that what stays allocated is only what is held.
        for (Attrib::Key cls : {vehicle::ClassKey(), Attrib::Gen::forced_induction::ClassKey(),
                                Attrib::Gen::nos::ClassKey(), Attrib::Gen::pvehicle::ClassKey()})
            Attrib::Database::Get().GetClass(cls)->Reserve(16);
        // Taken after loading and after Reserve, so neither counts as memory the test body left
        // behind.
        mMemory = Attrib::gCurrMemory;
    }
    void TearDown() override {
        // Released run-time collections must be collected before the memory is compared. Both
        // checks come before Unload, since Unchanged() reads the vault's buffers and the baseline
        // includes the loaded vault.
        Attrib::Database::Get().CollectGarbage();
        EXPECT_EQ(Attrib::gCurrMemory, mMemory) << "what the operations made is freed";
        EXPECT_TRUE(mVault.Unchanged()) << "nothing is written into the loaded data";
        Unload(mVault.lv);
        SetConditionalPrintSink(mPreviousSink);
    }
    // Builds a part record for any class, so that tests can also install kits. The kit number is
    // stored as given, even when it is beyond the part's physics array.
    static DBCarPart Part(const char *cls, const char *name, uint16_t kit) {
        DBCarPart p{};
        p.isValid = 1;
        p.partAttributes.set(
            const_cast<Attrib::Collection *>(Attrib::FindCollection(StringToKey(cls), StringToKey(name))));
        p.kitNum = kit;
        return p;
    }
    static void Install(RideInfo &ride, int slot, const char *cls, const char *name, uint16_t kit) {
        const DBCarPart p = Part(cls, name, kit);
        ride.SetCarPart(slot, &p);
    }
    static vehicle Car(const char *name) { return vehicle(StringToKey(name)); }
    // Key for looking up a weight in an UpgradeMap. Without a member it gives flag 0 and index
    // 0xFFFFFFFF, the "0 -1" of the data; Key("Mu0", 1) gives flag 1 and index 1. The weight field
    // stays 0 because the map holds the weight as its value.
    static PhysicsUpgrade Key(const char *attribute, uint32_t member = 0xFFFFFFFFu) {
        return PhysicsUpgrade{vehicle::ClassKey(), StringToKey(attribute), member != 0xFFFFFFFFu, member,
                              0.0f};
    }

    // Declared before the vault that was loaded with it, so it is destroyed after it.
    CountingGC mGC;
    PhysicsTest::KeptVault mVault;
    int64_t mMemory = 0;
    ConditionalPrintSink mPreviousSink = nullptr;
};

TEST_F(PhysicsUpgrades, PartsOfARide) {
    RideInfo ride;
    Install(ride, 124, "car_part", "engine", 0);
    Install(ride, 130, "car_part", "engine", 1); // the same part again, later slot
    // The turbo part has one physics reference, so 0 is its last usable kit number. Kit 1 keeps
    // the part out of the result and causes the first warning.
    Install(ride, 131, "car_part", "turbo", 1);  // kit number = physics length
    // This part has no physics array of its own, just the one inherited from engine. No entry
    // under its own key is expected, and no warning.
    Install(ride, 140, "car_part", "engineclone", 0);
    Install(ride, 141, "car_kit", "bodykit", 1);
    Install(ride, 142, "car_part", "radio", 0);
    // Still marked valid, but without attributes, which is a different case from an empty slot and
    // has its own warning.
    DBCarPart empty = Part("car_part", "engine", 0);
    empty.partAttributes.set(nullptr);
    ride.SetCarPart(150, &empty);
    UpgradePartMap parts;
    parts[1] = 1; // cleared first
    GetUpgradePartsFromRideInfo(ride, parts);
    // Compares the whole map, so it also proves that the stale key 1 is gone and that the radio,
    // which has no physics, added nothing. The engine appears once, with kit 1.
    EXPECT_EQ(parts, (UpgradePartMap{{StringToKey("engine"), 1u}, {StringToKey("bodykit"), 1u}}));
    const std::vector<std::string> warnings = Warnings();
    ASSERT_EQ(warnings.size(), 2u);
    // The part name goes through GetNameForKey here too, so the comparison holds whatever text
    // that function returns for the key.
    EXPECT_EQ(warnings[0],
              "UPGRADE WARNING : The part in slot NITROUS_PACKAGE (" +
                  std::string(GetNameForKey(StringToKey("turbo")).c_str()) +
                  ") has a kit number (1) higher than the number of physics references in that part (1)\n");
    EXPECT_EQ(warnings[1], "UPGRADE WARNING : the part in slot TIRE_REAR has NULL partAttributes\n");
}

TEST_F(PhysicsUpgrades, AccumulatingWeights) {
    UpgradeMap map;
    // 0.6 from the engine set and 0.7 from the weight set on MASS.
    GetUpgradeMapFromUpgradeParts({{StringToKey("engine"), 0u}}, map, 0.0f);
    // The size is checked before the lookups below, because operator[] adds a missing key and
    // would change it.
    EXPECT_EQ(map.size(), 3u);
    // Kit 0 of the engine is engine1: 1 * 0.6 from the engine set plus 0.7 * 1 from the weight set
    // makes 1.3, clamped to 1. TORQUE is in the first set alone and stays at 0.6.
    EXPECT_EQ(map[Key("MASS")], 1.0f);
    EXPECT_FLOAT_EQ(map[Key("TORQUE")], 0.6f);
    const std::vector<std::string> warnings = Warnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0],
              "UPGRADE WARNING : AccumulatePartUpgrade had to clamp the total blending power after "
              "adding upgrade part " +
                  std::string(GetNameForKey(StringToKey("engine1")).c_str()) +
                  " : 0.600000 (so far) + 0.700000 > 1.0\n");
    // A kit takes element 0 of its physics whatever the kit number; one
    // power above 1 is clamped; a missing set is skipped, the rest applied.
    gTexts.clear();
    map.clear();
    // Takes the key of a part_physics collection directly and adds to the map without clearing it.
    // The set's weight 2 times the factor 0.75 is 1.5, so this single contribution is clamped
    // before any sum.
    AccumulatePartUpgrade(map, StringToKey("overheated"));
    EXPECT_EQ(map[Key("RED_LINE")], 1.0f);
    AccumulatePartUpgrade(map, StringToKey("tyres"));
    // Front and rear of Mu0 have separate keys, so each keeps its own weight.
    EXPECT_EQ(map[Key("Mu0", 0)], 1.0f);
    EXPECT_EQ(map[Key("Mu0", 1)], 0.5f);
    AccumulatePartUpgrade(map, StringToKey("nothing"));
    ASSERT_EQ(Warnings().size(), 3u);
    EXPECT_NE(Warnings()[0].find("had to clamp the blending power of upgrade part"), std::string::npos);
    EXPECT_NE(Warnings()[0].find(": 2.000000 * 0.750000 > 1.0"), std::string::npos);
    EXPECT_NE(Warnings()[1].find("a physics upgrade set was invalid in part"), std::string::npos);
    EXPECT_NE(Warnings()[2].find("AccumulatePartUpgrade : invalid part"), std::string::npos);
    map.clear();
    // Element 0 of the kit is kitphysics, which upgrades SPEED_LIMITER alone. Had the kit number
    // been used and cut to the last element, engine2 would have given three keys.
    GetUpgradeMapFromUpgradeParts({{StringToKey("bodykit"), 7u}}, map, 0.0f);
    EXPECT_EQ(map.size(), 1u);
    EXPECT_EQ(map.count(Key("SPEED_LIMITER")), 1u);
    // Beyond the kits of a part, and a key of neither class.
    gTexts.clear();
    map.clear();
    // The engine has two physics references, so its highest kit is 1. The stereo key belongs to a
    // caraudio collection, which is neither a part nor a kit.
    GetUpgradeMapFromUpgradeParts({{StringToKey("engine"), 2u}, {StringToKey("stereo"), 0u}}, map, 0.0f);
    EXPECT_TRUE(map.empty());
    const std::vector<std::string> skipped = Warnings();
    ASSERT_EQ(skipped.size(), 2u);
    // The entries are keyed by hashes, so which of the two warnings comes first is not relied on;
    // each is counted by its text instead.
    EXPECT_EQ(std::count_if(skipped.begin(), skipped.end(),
                            [](const std::string &w) {
                                return w.find("invalid part or kit in the upgrade part map") !=
                                       std::string::npos;
                            }),
              1);
    EXPECT_EQ(std::count_if(skipped.begin(), skipped.end(),
                            [](const std::string &w) {
                                return w.find(" at kit number 2 beyond its max kit number 1\n") !=
                                       std::string::npos;
                            }),
              1);
}

TEST_F(PhysicsUpgrades, DragBiasReshapesTheWeights) {
    struct Case {
        const char *attribute;
        // The bias lifts the lower weights by much more than its own 8 percent, 0.5 becoming
        // 0.727, and the result stops at 1, as 0.95 shows.
        float drag; // the weights 0.25, 0.5, 0.75 and 0.95 with the bias 1.08
    } cases[] = {{"MASS", 0.363f}, {"RED_LINE", 0.727f}, {"IDLE", 0.947f}, {"FINAL_GEAR", 1.0f}};
    UpgradeMap plain, drag;
    // The shaper's set is applied with factor 1, so with bias 0 the weights come out exactly as
    // written in the data.
    GetUpgradeMapFromUpgradeParts({{StringToKey("shaper"), 0u}}, plain, 0.0f);
    GetUpgradeMapFromUpgradeParts({{StringToKey("shaper"), 0u}}, drag, Tweak_ExtraUpgradeBias);
    const float weights[] = {0.25f, 0.5f, 0.75f, 0.95f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(plain[Key(cases[i].attribute)], weights[i]) << "no bias, no change";
        EXPECT_NEAR(drag[Key(cases[i].attribute)], cases[i].drag, 1e-3f) << cases[i].attribute;
    }
    // Through a ride: drag blueprints get the bias.
    RideInfo ride;
    Install(ride, 124, "car_part", "tyres", 0);
    UpgradeMap grip, dragRide;
    // Read before the blueprint is set to drag, so the same ride and part give both the unbiased
    // 0.5 and the biased 0.727.
    GetUpgradeMapFromRideInfo(ride, grip);
    ride.SetBluePrintType(BLUEPRINT_DRAG);
    GetUpgradeMapFromRideInfo(ride, dragRide);
    EXPECT_EQ(grip[Key("Mu0", 1)], 0.5f);
    EXPECT_NEAR(dragRide[Key("Mu0", 1)], 0.727f, 1e-3f);
    EXPECT_EQ(dragRide[Key("Mu0", 0)], 1.0f);
}

TEST_F(PhysicsUpgrades, ReferenceCarsOfABlueprint) {
    struct Case {
        int blueprint;
        // The last row uses 9, a number none of the named rows stands for here, and expects the
        // grip pair as the fallback.
        CarBlendingExtremum stock, highend;
    } cases[] = {{BLUEPRINT_GRIP, GRIP_STOCK, GRIP_HIGHEND},
                 {BLUEPRINT_DRIFT, DRIFT_STOCK, DRIFT_HIGHEND},
                 {BLUEPRINT_DRAG, DRAG_STOCK, DRAG_HIGHEND},
                 {BLUEPRINT_SPEED_CHALLENGE, SPEED_CHALLENGE_STOCK, SPEED_CHALLENGE_HIGHEND},
                 {9, GRIP_STOCK, GRIP_HIGHEND}};
    for (const Case &c : cases) {
        // Both start at a value no row expects, so an output left unwritten fails the comparison.
        CarBlendingExtremum lo = ACTIVE, hi = ACTIVE;
        GetBlendingExtrema(static_cast<BluePrintType>(c.blueprint), lo, hi);
        EXPECT_EQ(lo, c.stock) << c.blueprint;
        EXPECT_EQ(hi, c.highend) << c.blueprint;
    }
}

TEST_F(PhysicsUpgrades, UpgradeBlendsTowardTheHighEndCar) {
    const vehicle stock = Car("stock"), highend = Car("highend");
    {
        // Even an empty map yields a run-time child of the stock car, so later steps have
        // something they may write to.
        const vehicle none = Upgrade(stock, highend, {});
        ASSERT_TRUE(none.IsDynamic());
        EXPECT_EQ(none.GetParent(), stock.GetCollection());
        EXPECT_EQ(none.MASS(), 1400.0f) << "weight 0 leaves the stock values";
        EXPECT_TRUE(none.Contains(vehicle::GEAR_RATIO_Key())) << "copied down";
        EXPECT_FALSE(none.Contains(vehicle::NOS_Key())) << "references stay inherited";
    }
    {
        const UpgradeMap full{{Key("MASS"), 1.0f}, {Key("TORQUE"), 1.0f}, {Key("GEAR_RATIO"), 1.0f}};
        const vehicle top = Upgrade(stock, highend, full);
        EXPECT_EQ(top.MASS(), 1200.0f) << "weight 1 gives exactly the high-end value";
        // The array length is blended as well as the elements: weight 1 takes it from 5 to 7.
        ASSERT_EQ(top.Num_GEAR_RATIO(), 7u);
        for (unsigned int i = 0; i < 7; ++i)
            EXPECT_EQ(top.GEAR_RATIO(i), highend.GEAR_RATIO(i)) << i;
        // The high-end curve is flat at 0.75 of a range of 600, which is 450; the stock curve
        // gives 0.75 * 400 = 300.
        EXPECT_FLOAT_EQ(Physics::Info::Torque(top.TORQUE(), 4000.0f), 450.0f);
        EXPECT_EQ(top.RED_LINE(), 6500.0f) << "not upgraded";
    }
    {
        // Five and seven ratios at 0.5: six, the sixth the high-end one.
        const UpgradeMap half{{Key("GEAR_RATIO"), 0.5f},
                              {Key("Mu0", 0), 0.5f},
                              {Key("Mu0", 1), 0.5f},
                              {Key("SPEED_LIMITER"), 1.0f}};
        const vehicle mid = Upgrade(stock, highend, half);
        ASSERT_EQ(mid.Num_GEAR_RATIO(), 6u);
        // Halfway from -3 to -4 is -3.5, from 3 to 4 is 3.5, from 2 to 3 is 2.5 and from 1 to 2 is
        // 1.5. The sixth has no stock partner and is the high-end 1.5 unblended.
        const float expected[6] = {-3.5f, 0.0f, 3.5f, 2.5f, 1.5f, 1.5f};
        for (unsigned int i = 0; i < 6; ++i)
            EXPECT_FLOAT_EQ(mid.GEAR_RATIO(i), expected[i]) << i;
        // Front, then rear of the same rows, each on the previous result.
        EXPECT_FLOAT_EQ(mid.Mu0(0).Front, 1.55f);
        // Front is (1.1 + 2) / 2 and rear (1.1 + 3) / 2. If the rear step started from the stock
        // row again, the front would fall back to 1.1.
        EXPECT_FLOAT_EQ(mid.Mu0(0).Rear, 2.05f);
        EXPECT_FLOAT_EQ(mid.Mu0(2).Rear, 2.025f);
        // The stock car has no limiter of its own to write.
        EXPECT_EQ(mid.Num_SPEED_LIMITER(), 0u);
    }
    // The blend wrote into the run-time child, so the stock car keeps its mass and its five
    // ratios.
    EXPECT_EQ(stock.MASS(), 1400.0f);
    EXPECT_EQ(stock.Num_GEAR_RATIO(), 5u);
}

TEST_F(PhysicsUpgrades, InstallingSubCollections) {
    const vehicle stock = Car("stock");
    {
        // The stock car is stored data, so the reference goes into a new run-time child. The next
        // call receives that child and edits it directly.
        const vehicle fi = UpdateReferences(stock, StringToKey("turbo"));
        ASSERT_TRUE(fi.IsDynamic());
        EXPECT_EQ(fi.FORCED_INDUCTION().GetCollectionKey(), StringToKey("turbo"));
        EXPECT_EQ(Attrib::Gen::forced_induction(fi.FORCED_INDUCTION()).PeakPSI(), 9.0f);
        const vehicle both = UpdateReferences(fi, StringToKey("nitrous"));
        EXPECT_EQ(both.GetConstCollection(), fi.GetConstCollection()) << "in place";
        EXPECT_EQ(both.Num_NOS(), 1u);
        EXPECT_EQ(Attrib::Gen::nos(both.NOS(0)).NOS_CAPACITY(), 5.0f);
        // The key of an audio collection is accepted as well as that of a part_physics collection.
        const vehicle audio = UpdateReferences(both, StringToKey("stereo"));
        EXPECT_EQ(audio.CARAUDIO(0).GetCollectionKey(), StringToKey("stereo"));
    }
    {
        // References that name nothing leave the vehicle as it was.
        const vehicle broken = UpdateReferences(stock, StringToKey("brokenfi"));
        EXPECT_EQ(broken.FORCED_INDUCTION().GetCollectionKey(), 0u);
        EXPECT_EQ(broken.Num_NOS(), 0u);
        ASSERT_EQ(Warnings().size(), 2u);
        EXPECT_NE(Warnings()[0].find("invalid forced_induction pointed to by part"), std::string::npos);
        EXPECT_NE(Warnings()[1].find("invalid nos pointed to by part"), std::string::npos);
        // This key names a car_part, not the physics or audio collection expected here. The texts
        // were not cleared, so its warning is the third.
        UpdateReferences(stock, StringToKey("engine"));
        EXPECT_NE(Warnings()[2].find("invalid physics or audio part"), std::string::npos);
    }
    {
        // Through a ride: the kit's physics and an audio reference of class
        // caraudio; one of another class is passed over.
        RideInfo ride;
        Install(ride, 125, "car_part", "turbo", 0);
        Install(ride, 71, "car_part", "radio", 0);
        // Its audio reference points to a vehicle. It sits in a slot after the radio, so accepting
        // it would put the wrong class in place of the stereo.
        Install(ride, 72, "car_part", "mislabelled", 0);
        const vehicle installed = UpdateReferences(stock, ride);
        EXPECT_EQ(installed.FORCED_INDUCTION().GetCollectionKey(), StringToKey("turbo"));
        EXPECT_EQ(installed.CARAUDIO(0).GetCollectionKey(), StringToKey("stereo"));
    }
}

TEST_F(PhysicsUpgrades, ChangingSingleValues) {
    const vehicle stock = Car("stock");
    vehicle physics = stock;
    // One part carries every kind of entry, so the checks below also show that a skipped entry
    // does not stop those after it.
    const vehicle changed = ModifyValues(physics, StringToKey("turbo"));
    ASSERT_TRUE(changed.IsDynamic());
    EXPECT_EQ(changed.MASS(), 1410.0f) << "MODIFY_ADD 10 on 1400";
    EXPECT_EQ(changed.RED_LINE(), 6500.0f) << "type 3 is skipped";
    // An int32 changes by its value, not its bits.
    EXPECT_EQ(changed.Get(StringToKey("TEST_COUNT")).Get<int32_t>(0), 10);
    // An axle pair: its front, with the member warning.
    EXPECT_EQ(changed.BRAKES().Front, 1200.0f);
    EXPECT_EQ(changed.BRAKES().Rear, 450.0f);
    // A curve is not a number: not even its first range.
    EXPECT_EQ(changed.TORQUE().xMin, 1000.0f);
    EXPECT_FLOAT_EQ(Physics::Info::Torque(changed.TORQUE(), 4000.0f), 300.0f);
    // The forced-induction target: the default collection, made a run-time
    // child that the vehicle then names.
    const Attrib::Gen::forced_induction fi(changed.FORCED_INDUCTION());
    ASSERT_TRUE(fi.IsDynamic());
    EXPECT_EQ(fi.GetParent(), Attrib::kDefaultCollectionKey);
    EXPECT_EQ(fi.PeakPSI(), 12.0f);
    EXPECT_EQ(Attrib::Gen::forced_induction(Attrib::kDefaultCollectionKey).PeakPSI(), 1.0f);
    const std::vector<std::string> warnings = Warnings();
    // They follow the order of the entries: RED_LINE for its unknown kind, BRAKES for its member,
    // TORQUE for its type. The other three entries are applied silently.
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_EQ(warnings[0],
              "UPGRADE WARNING : (Physics::Upgrades::ModifyValues) unknown value modification type.\n");
    EXPECT_EQ(warnings[1],
              "UPGRADE WARNING (Physics::Upgrades::ModifyValues) : modifying values based on element or "
              "member is not supported yet. Update code.\n");
    EXPECT_NE(warnings[2].find("is not a number"), std::string::npos);
    EXPECT_EQ(stock.MASS(), 1400.0f);

    gTexts.clear();
    ModifyValues(physics, StringToKey("nothing"));
    // The target class damagespecs is not defined in this vault, so the part is found but its
    // entry leads nowhere.
    ModifyValues(physics, StringToKey("oddclass"));
    ASSERT_EQ(Warnings().size(), 2u);
    EXPECT_NE(Warnings()[0].find("(Physics::Upgrades::ModifyValues) invalid part key"), std::string::npos);
    EXPECT_NE(Warnings()[1].find("Couldn't resolve the target attribute"), std::string::npos);
}

TEST_F(PhysicsUpgrades, ResolvingTargets) {
    vehicle stored = Car("stock");
    // A stored vehicle cannot be pointed elsewhere: the child it would name
    // is made and let go.
    Attrib::Attribute t = ResolvePhysicsAttribute(stored, Attrib::Gen::forced_induction::ClassKey(),
                                                  Attrib::Gen::forced_induction::PeakPSI_Key());
    EXPECT_EQ(stored.FORCED_INDUCTION().GetCollectionKey(), 0u);
    // Now the vehicle is a run-time one and already names the turbo, so the resolved child
    // descends from the turbo collection and not from the default.
    vehicle working = UpdateReferences(stored, StringToKey("turbo"));
    t = ResolvePhysicsAttribute(working, Attrib::Gen::forced_induction::ClassKey(),
                                Attrib::Gen::forced_induction::PeakPSI_Key());
    ASSERT_TRUE(t.IsMutable());
    // Writing through the returned attribute must reach the collection the vehicle refers to,
    // which is then read back through the vehicle. The stored turbo keeps its 9.
    ASSERT_TRUE(t.Set<float>(0, 20.0f));
    const Attrib::Gen::forced_induction child(working.FORCED_INDUCTION());
    EXPECT_EQ(child.GetParent(), StringToKey("turbo"));
    EXPECT_EQ(child.PeakPSI(), 20.0f);
    EXPECT_EQ(Attrib::Gen::forced_induction(StringToKey("turbo")).PeakPSI(), 9.0f);
    // Nitrous through the vehicle's own first reference.
    t = ResolvePhysicsAttribute(working, Attrib::Gen::nos::ClassKey(), Attrib::Gen::nos::NOS_CAPACITY_Key());
    // The reference element is created although there is no collection to resolve, so the count is
    // 1 while the returned attribute is invalid.
    EXPECT_EQ(working.Num_NOS(), 1u);
    EXPECT_FALSE(t.IsValid()) << "no nitrous default in this database";
    EXPECT_TRUE(Warnings().empty());
    // A class that is neither the vehicle nor one of its sub-collections ends in an invalid
    // attribute and the one warning of this test.
    t = ResolvePhysicsAttribute(working, StringToKey("car_part"), StringToKey("physics"));
    EXPECT_FALSE(t.IsValid());
    ASSERT_EQ(Warnings().size(), 1u);
}

// The order in which the car writer applies the operations, on a car whose
// physics array names the stock and high-end cars.
TEST_F(PhysicsUpgrades, WriterOrder) {
    RideInfo ride;
    // Kit 1 selects engine2, which applies the engine set at full weight, so mass, torque and gear
    // ratios become exactly the high-end ones.
    Install(ride, 124, "car_part", "engine", 1);
    Install(ride, 125, "car_part", "turbo", 0);
    Install(ride, 131, "car_part", "nitrous", 0);
    {
        Attrib::Gen::pvehicle car(StringToKey("car"));
        // Turns the handle into a run-time child of the stored car, so the changes to the vehicle
        // array below do not touch the loaded data.
        ASSERT_TRUE(car.Modify(car.GenerateUniqueKey("PhysicsFromRideInfo"), 0));
        UpgradePartMap parts;
        UpgradeMap map;
        GetUpgradePartsFromRideInfo(ride, parts);
        GetUpgradeMapFromUpgradeParts(parts, map, 0.0f);
        CarBlendingExtremum lo, hi;
        GetBlendingExtrema(ride.GetBluePrintType(), lo, hi);
        // The value is used as an index into the car's vehicle array, so it has to be checked
        // before the references are read.
        ASSERT_LT(static_cast<unsigned int>(hi), car.Num_vehicle());
        vehicle upgraded = Upgrade(vehicle(car.vehicle(lo)), vehicle(car.vehicle(hi)), map);
        // The run-time car takes its own copy of the inherited array first.
        const unsigned int n = car.Num_vehicle();
        // The inherited references are copied out before Add, because afterwards the same key
        // finds the car's own new array. Without the copy, the stock and high-end entries would be
        // lost.
        Attrib::Attribute inherited = car.Get(Attrib::Gen::pvehicle::vehicle_Key());
        std::vector<Attrib::RefSpec> refs;
        for (unsigned int i = 0; i < n; ++i)
            refs.push_back(inherited.Get<Attrib::RefSpec>(i));
        ASSERT_TRUE(car.Add(Attrib::Gen::pvehicle::vehicle_Key(), n));
        for (unsigned int i = 0; i < n; ++i)
            car.Get(Attrib::Gen::pvehicle::vehicle_Key()).Set<Attrib::RefSpec>(i, refs[i]);
        Attrib::RefSpec active(vehicle::ClassKey(), upgraded.GetCollection());
        active.GetCollection();
        ASSERT_TRUE(car.Set_vehicle(ACTIVE, active));
        // The returned vehicles can be dropped because upgraded is already a run-time collection
        // and is edited in place. The ACTIVE reference names that same collection, so the car sees
        // these changes too.
        UpdateReferences(upgraded, ride);
        ModifyValues(upgraded, ride);
        // Run while the car and its vehicle are still in use, to show that collecting here does
        // not remove what they refer to.
        Attrib::Database::Get().CollectGarbage();

        const vehicle driven(car.vehicle(ACTIVE));
        EXPECT_EQ(driven.GetConstCollection(), upgraded.GetConstCollection());
        // The order matters for this number: blending first gives 1200, and the turbo's addition
        // then makes 1210.
        EXPECT_EQ(driven.MASS(), 1210.0f) << "upgraded to the high-end mass, then 10 added";
        EXPECT_FLOAT_EQ(Physics::Info::Torque(driven.TORQUE(), 4000.0f), 450.0f);
        EXPECT_EQ(driven.Num_NOS(), 1u);
        EXPECT_EQ(Attrib::Gen::forced_induction(driven.FORCED_INDUCTION()).PeakPSI(), 12.0f);
        // Replacing the ACTIVE entry left the other elements of the copied array naming their
        // stored cars.
        EXPECT_EQ(vehicle(car.vehicle(GRIP_HIGHEND)).GetCollection(), StringToKey("highend"));
        Physics::Info::AbsolutePerformanceStats before, after;
        before.Fetch(Car("stock"));
        after.Fetch(driven);
        // The statistics read the finished car as a whole: peak torque 0.75 * 600 = 450 against
        // 300 for stock, and the mass including the added 10.
        EXPECT_FLOAT_EQ(after.performanceTypeMap[Physics::PERFORMANCE_SIMPLE_PEAKTORQUE], 450.0f);
        EXPECT_FLOAT_EQ(before.performanceTypeMap[Physics::PERFORMANCE_SIMPLE_PEAKTORQUE], 300.0f);
        EXPECT_EQ(after.performanceTypeMap[Physics::PERFORMANCE_SIMPLE_WEIGHT], 1210.0f);
    }
}

} // namespace
