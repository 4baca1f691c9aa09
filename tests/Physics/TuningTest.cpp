// Tuning sliders: the ranges and positions installed parts give each slider,
// and what a slider position does to its target attributes.

#include "PhysicsTestSupport.hpp"

#include "AttribSys/AttribHash.hpp"
#include "Generated/AttribSys/forced_induction.hpp"
#include "Generated/AttribSys/nos.hpp"
#include "Generated/AttribSys/physics_special_slider.hpp"
#include "Generated/AttribSys/physics_tuning_slider.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Physics/PhysicsTuning.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Refactor::Physics::Upgrades;
using Attrib::StringToKey;
using Attrib::Gen::vehicle;
using PhysicsTest::TestCar;

namespace {

// Messages received since the last clear. This is a global because the sink is installed as a
// plain function, which has no fixture to write to.
std::vector<std::string> gTexts;

void Collect(bool, const char *text) {
    gTexts.push_back(text);
}

// Counts the collected messages that begin with the given text. The 0 passed to rfind permits a
// match at the first character alone, so the rest of a message may vary and the same words further
// in are not counted.
int Said(const std::string &start) {
    int n = 0;
    for (const std::string &t : gTexts)
        n += t.rfind(start, 0) == 0;
    return n;
}

// These two texts are openings rather than whole messages, since Said compares just the start.
const char *const kClampWarning =
    "UPGRADE WARNING : AccumulatePartTuning had to clamp the resulting upper bound";
const char *const kLowerWarning = "UPGRADE WARNING : The final lower bound of the tuning range for slider";

const char *const kSliders = R"(
collection physics_tuning mass
MemberIndex 0
LowerBoundTolerance 80
IsMember 0
HigherBoundTolerance 120
ClassHashKey vehicle
AttributeKey MASS
collection physics_tuning rear_spring parent mass
MemberIndex 1
IsMember 1
AttributeKey SPRING_STIFFNESS
collection physics_tuning brakes parent mass
LowerBoundTolerance 50
HigherBoundTolerance 150
AttributeKey BRAKES
collection physics_tuning torque parent mass
AttributeKey TORQUE
collection physics_tuning limiter3 parent brakes
AttributeKey SPEED_LIMITER
IsElement 1
ElementIndex 3
collection physics_tuning limiter1 parent limiter3
ElementIndex 1
collection physics_tuning stray parent mass
ClassHashKey damagespecs
collection physics_tuning shear
LowerBoundTolerance 0
HigherBoundTolerance 4000
ClassHashKey damagespecs
AttributeKey TORQUE
collection physics_tuning shearmass parent shear
AttributeKey MASS
collection physics_tuning_slider weight
tunings physics_tuning mass 1
collection physics_tuning_slider lightness
tunings physics_tuning mass 0
collection physics_tuning_slider springs
tunings physics_tuning rear_spring 1
collection physics_tuning_slider brakes
tunings physics_tuning brakes 1
collection physics_tuning_slider torque
tunings physics_tuning torque 1
collection physics_tuning_slider limiter
tunings physics_tuning limiter3 1 physics_tuning limiter1 1
collection physics_tuning_slider broken
tunings physics_tuning nothing 1 physics_tuning stray 1 physics_tuning mass 1
collection physics_special_slider shear
mPhysicsTuning physics_tuning shear
mType 0
collection physics_special_slider otherkind
mPhysicsTuning physics_tuning shear
mType 1
collection physics_special_slider shearmass
mPhysicsTuning physics_tuning shearmass
mType 0
collection part_physics u03
PhysicsTuningSliderUnlocks physics_tuning_slider weight 0.3
collection part_physics u05
PhysicsTuningSliderUnlocks physics_tuning_slider weight 0.5
collection part_physics u06
PhysicsTuningSliderUnlocks physics_tuning_slider weight 0.6
collection part_physics u07
PhysicsTuningSliderUnlocks physics_tuning_slider weight 0.7
collection part_physics c02u03
TuningPresets physics_tuning_slider weight 1 0.2
PhysicsTuningSliderUnlocks physics_tuning_slider weight 0.3
collection part_physics p06u03
TuningPresets physics_tuning_slider weight 0 0.6
PhysicsTuningSliderUnlocks physics_tuning_slider weight 0.3
collection part_physics pm04
TuningPresets physics_tuning_slider weight 0 -0.4
collection part_physics twice
TuningPresets physics_tuning_slider weight 1 0.1 physics_tuning_slider weight 0 0.4 physics_tuning_slider springs 0 0.5
collection car_part tuned
physics part_physics u03 part_physics u05
collection car_kit kit
physics part_physics u05
)";

// Builds the map key of an ordinary slider from its class key and the hash of its collection name.
Attrib::RefSpec Slider(const char *name) {
    return Attrib::RefSpec(Attrib::Gen::physics_tuning_slider::ClassKey(), StringToKey(name));
}

// Same form for a special slider. The class key is what distinguishes the two kinds within one
// position map.
Attrib::RefSpec Special(const char *name) {
    return Attrib::RefSpec(Attrib::Gen::physics_special_slider::ClassKey(), StringToKey(name));
}

// Gives a test freshly loaded data, then checks that its tuning returned the memory it took and
// left the loaded data as it was.
class TuningTest : public ::testing::Test {
protected:
    void SetUp() override {
        gTexts.clear();
        // The sink is shared by the whole process, so the previous one is kept for TearDown to put
        // back.
        mPrevious = SetConditionalPrintSink(Collect);
        // "car" has two speed limiter elements, which the limiter slider depends on. "child" sets
        // nothing itself and inherits from "car".
        ASSERT_TRUE(mVault.Load("vault tuning\n" + PhysicsTest::VehicleClasses() +
                                    TestCar("car", "SPEED_LIMITER 100 150\n") + TestCar("child", "", "car") +
                                    kSliders,
                                mGC));
        // Reserving comes before the memory count is read, so whatever it allocates belongs to the
        // starting figure and is not taken for a leak.
        for (Attrib::Key cls :
             {vehicle::ClassKey(), Attrib::Gen::forced_induction::ClassKey(), Attrib::Gen::nos::ClassKey()})
            Attrib::Database::Get().GetClass(cls)->Reserve(16);
        mMemory = Attrib::gCurrMemory;
    }
    // The test body's local vehicles are already destroyed here, so the collector can free the
    // collections they held. Collecting must come before the memory comparison, and the unchanged
    // check before the vault is unloaded. The sink goes back last, so messages from unloading
    // still reach Collect.
    void TearDown() override {
        Attrib::Database::Get().CollectGarbage();
        EXPECT_EQ(Attrib::gCurrMemory, mMemory) << "what the operations made is freed";
        EXPECT_TRUE(mVault.Unchanged()) << "nothing is written into the loaded data";
        Unload(mVault.lv);
        SetConditionalPrintSink(mPrevious);
    }
    static vehicle Car(const char *name = "car") { return vehicle(StringToKey(name)); }

    // Declared ahead of the vault that is loaded with it, so it is destroyed after it.
    CountingGC mGC;
    PhysicsTest::KeptVault mVault;
    int64_t mMemory = 0;
    ConditionalPrintSink mPrevious = nullptr;
};

TEST_F(TuningTest, RangesAndPositionsFromTheParts) {
    // Expected state of the weight slider after the parts are applied in order to one map. Unlocks
    // add up on both sides: 0.3 and 0.5 give -0.8 to 0.8, while 0.6 and 0.7 reach 1.3 and are cut
    // to 1 with one warning. A centred preset of 0.2 with an unlock of 0.3 gives -0.1 to 0.5. An
    // uncentred preset of 0.6 leaves the lower end at -0.3 and stretches the upper end to 0.6.
    struct Case {
        std::vector<const char *> parts;
        float lower, upper, position;
        int clampWarnings, lowerWarnings;
    } cases[] = {
        {{"u03"}, -0.3f, 0.3f, 0.0f, 0, 0},
        {{"u03", "u05"}, -0.8f, 0.8f, 0.0f, 0, 0},
        {{"u06", "u07"}, -1.0f, 1.0f, 0.0f, 1, 0},
        {{"c02u03"}, -0.1f, 0.5f, 0.2f, 0, 0},
        {{"p06u03"}, -0.3f, 0.6f, 0.6f, 0, 0},
        {{"pm04"}, -0.4f, 0.0f, -0.4f, 0, 1},
        // A later part's unlock takes the position back to its own preset, none.
        {{"c02u03", "u05"}, -0.6f, 1.0f, 0.0f, 0, 0},
        // The last preset of a slider wins; an uncentred one keeps an empty range.
        {{"twice"}, 0.1f, 0.4f, 0.4f, 0, 0},
    };
    for (const Case &c : cases) {
        // Cleared for every case so that the warning counts belong to this one alone.
        gTexts.clear();
        TuningMap map;
        for (const char *part : c.parts)
            AccumulatePartTuning(map, StringToKey(part));
        std::string label;
        for (const char *part : c.parts)
            label += std::string(part) + " ";
        // Checked before the lookup below, because operator[] would insert a missing slider and
        // hide that it was absent.
        ASSERT_EQ(map.count(Slider("weight")), 1u) << label;
        const Tuning &t = map[Slider("weight")];
        EXPECT_FLOAT_EQ(t.lowerBound, c.lower) << label;
        EXPECT_FLOAT_EQ(t.upperBound, c.upper) << label;
        EXPECT_FLOAT_EQ(t.position, c.position) << label;
        EXPECT_EQ(Said(kClampWarning), c.clampWarnings) << label;
        EXPECT_EQ(Said(kLowerWarning), c.lowerWarnings) << label;
    }
    // The same part also presets springs at 0.5 without unlocking them, so the preset alone has to
    // stretch the range.
    TuningMap map;
    AccumulatePartTuning(map, StringToKey("twice"));
    EXPECT_FLOAT_EQ(map[Slider("springs")].upperBound, 0.5f) << "widened to its preset";
    gTexts.clear();
    AccumulatePartTuning(map, StringToKey("nopart"));
    EXPECT_EQ(Said("UPGRADE WARNING : Physics::Upgrades::AccumulatePartTuning : invalid part"), 1);
}

TEST_F(TuningTest, TheInstalledPartsGiveTheMap) {
    TuningMap map;
    map[Slider("springs")] = Tuning{-1.0f, 1.0f, 1.0f}; // cleared first
    // The number beside the part is a zero-based index into its physics list. Index 1 picks u05,
    // so the bound is 0.5, not the 0.3 of u03 or the 0.8 of both together.
    GetTuningMapFromUpgradeParts({{StringToKey("tuned"), 1u}}, map);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_FLOAT_EQ(map[Slider("weight")].upperBound, 0.5f) << "only the kit installed";
    // "tuned" lists two kits, so index 2 is past the end. "kit" exists as a car_kit but not as a
    // car_part. The weight entry from the first call must be gone as well.
    GetTuningMapFromUpgradeParts({{StringToKey("tuned"), 2u}, {StringToKey("kit"), 0u}}, map);
    EXPECT_TRUE(map.empty()) << "a kit beyond the part's and a body kit unlock nothing";
    EXPECT_EQ(
        Said("UPGRADE WARNING : (Physics::Upgrades::GetTuningMapFromUpgradeParts) trying to accumulate"), 1);
    // The messages are not cleared between the two calls, so a count of one also shows that the
    // first call gave no such warning.
    EXPECT_EQ(Said("UPGRADE WARNING : (Physics::Upgrades::GetTuningMapFromUpgradeParts) invalid part"), 1);
}

TEST_F(TuningTest, PositionsScaleTheTargets) {
    const vehicle car = Car();
    // The same reader is applied to the stock and the tuned car, and the two results must differ
    // by the factor. Position 0.5 goes halfway from 100 to 120 percent, giving 1.1, and 2.0 is
    // held to 1. The limiter slider scales element 1 by 1.5, while its entry for element 3, beyond
    // the car's two, must neither add an element nor touch element 0.
    struct Case {
        Attrib::RefSpec slider;
        float position;
        std::function<float(const vehicle &)> value;
        float factor;
    } cases[] = {
        {Slider("weight"), 1.0f, [](const vehicle &v) { return v.MASS(); }, 1.2f},
        {Slider("weight"), -1.0f, [](const vehicle &v) { return v.MASS(); }, 0.8f},
        {Slider("weight"), 0.5f, [](const vehicle &v) { return v.MASS(); }, 1.1f},
        {Slider("weight"), 2.0f, [](const vehicle &v) { return v.MASS(); }, 1.2f},
        {Slider("lightness"), 0.5f, [](const vehicle &v) { return v.MASS(); }, 0.9f},
        {Slider("weight"), 0.0f, [](const vehicle &v) { return v.MASS(); }, 1.0f},
        {Slider("springs"), 1.0f, [](const vehicle &v) { return v.SPRING_STIFFNESS().Rear; }, 1.2f},
        {Slider("springs"), 1.0f, [](const vehicle &v) { return v.SPRING_STIFFNESS().Front; }, 1.0f},
        {Slider("brakes"), -1.0f, [](const vehicle &v) { return v.BRAKES().Front; }, 0.5f},
        {Slider("brakes"), -1.0f, [](const vehicle &v) { return v.BRAKES().Rear; }, 0.5f},
        {Slider("torque"), 1.0f, [](const vehicle &v) { return v.TORQUE().GetValue(4000.0f); }, 1.2f},
        {Slider("limiter"), 1.0f, [](const vehicle &v) { return v.SPEED_LIMITER(1); }, 1.5f},
        {Slider("limiter"), 1.0f, [](const vehicle &v) { return v.SPEED_LIMITER(0) + v.Num_SPEED_LIMITER(); },
         1.0f},
        {Slider("broken"), 1.0f, [](const vehicle &v) { return v.MASS(); }, 1.2f},
    };
    for (const Case &c : cases) {
        gTexts.clear();
        const vehicle tuned = Tune(car, TuningPositionMap{{c.slider, c.position}});
        // The result has to be a collection made at run time, since the loaded one must not be
        // written.
        ASSERT_TRUE(tuned.IsDynamic());
        EXPECT_FLOAT_EQ(c.value(tuned), c.value(car) * c.factor)
            << GetNameForKey(c.slider.GetCollectionKey()).c_str() << " at " << c.position;
        // "broken" lists a missing tuning, one aimed at another class and a good one. The first
        // two cost one warning of each kind, and the good one still scales MASS by 1.2.
        EXPECT_EQ(Said("UPGRADE WARNING (Physics::Upgrades::Tune) : Invalid physics tuning reference"),
                  c.slider.GetCollectionKey() == StringToKey("broken") ? 1 : 0);
        EXPECT_EQ(Said("UPGRADE WARNING (Physics::Upgrades::Tune) : We couldn't resolve"),
                  c.slider.GetCollectionKey() == StringToKey("broken") ? 1 : 0);
    }
    // Two sliders at once on a car that inherits its values; a tuning map
    // applies only its positions.
    TuningMap map{{Slider("weight"), Tuning{-0.1f, 0.1f, 1.0f}},
                  {Slider("springs"), Tuning{0.0f, 0.0f, -1.0f}}};
    const vehicle child = Car("child");
    const vehicle tuned = Tune(child, map);
    // Position 1 lies outside this entry's own range of -0.1 to 0.1 and still has its full effect:
    // Tune does not apply the bounds.
    EXPECT_FLOAT_EQ(tuned.MASS(), child.MASS() * 1.2f);
    EXPECT_FLOAT_EQ(tuned.SPRING_STIFFNESS().Rear, child.SPRING_STIFFNESS().Rear * 0.8f);
    // Tuning a tuned car works on it in place.
    const vehicle again = Tune(tuned, TuningPositionMap{{Slider("weight"), 1.0f}});
    // Both handles share one collection, so the second pass multiplies the already tuned mass: 1.2
    // times 1.2 is 1.44.
    EXPECT_EQ(again.GetConstCollection(), tuned.GetConstCollection());
    EXPECT_FLOAT_EQ(again.MASS(), child.MASS() * 1.44f);
}

TEST_F(TuningTest, AShearSliderDeformsTheCurveAndKeepsItsKnots) {
    const vehicle car = Car();
    // Refers to the stock car's own curve, so it stays usable as a baseline only while Tune leaves
    // that car alone.
    const Curve &before = car.TORQUE();
    const vehicle tuned = Tune(car, TuningPositionMap{{Special("shear"), 0.5f}});
    const Curve &after = tuned.TORQUE();
    // Position 0.5 of 0 ... 4000: a ramp from 20 at the start to -19 at the end.
    ASSERT_EQ(after.X.Length(), before.X.Length());
    // Y values are stored as fractions of this span, so an offset in torque units is divided by it
    // before it is compared.
    const float range = before.yMax - before.yMin;
    for (uint32_t i = 0; i < before.X.Length(); ++i) {
        const float x = before.X.Data()[i];
        EXPECT_EQ(after.X.Data()[i], x) << i;
        // X runs from 0 to 1. The first knot gains 20, one at 0.5 gains 0.5, and the last loses
        // 19, each divided by the span.
        EXPECT_FLOAT_EQ(after.Y.Data()[i], before.Y.Data()[i] + ((1.0f - x) * 20.0f + x * -19.0f) / range)
            << i;
    }
    // The limits must stay as they were, because they convert the stored fractions back into real
    // values.
    EXPECT_EQ(after.xMin, before.xMin);
    EXPECT_EQ(after.xMax, before.xMax);
    EXPECT_EQ(after.yMin, before.yMin);
    EXPECT_EQ(after.yMax, before.yMax);
    EXPECT_FLOAT_EQ(after.GetValue(before.xMin), before.GetValue(before.xMin) + 20.0f);
    // Positions are taken as 0 ... 1; other kinds and other types change nothing.
    const vehicle low = Tune(car, TuningPositionMap{{Special("shear"), -1.0f}});
    // Position -1 counts as 0, where the end of the curve gains 1 instead of losing 19.
    EXPECT_FLOAT_EQ(low.TORQUE().GetValue(before.xMax), before.GetValue(before.xMax) + 1.0f);
    // Three sliders that must do nothing: one of another type, one whose tuning aims at MASS
    // instead of TORQUE, and one that is not in the vault.
    const vehicle other =
        Tune(car, TuningPositionMap{
                      {Special("otherkind"), 1.0f}, {Special("shearmass"), 1.0f}, {Special("none"), 1.0f}});
    EXPECT_EQ(other.TORQUE().GetValue(2000.0f), before.GetValue(2000.0f));
    EXPECT_EQ(other.MASS(), car.MASS());
}

} // namespace
