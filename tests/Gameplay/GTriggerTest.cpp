// Gameplay triggers: the world volume made from the collection, entering
// and leaving the world by activation references, the messages of entry and
// exit, and finish-line flares held off while a car is inside.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "EventSys/EventTestSupport.hpp"
#include "Gameplay/GTrigger.hpp"
#include "Generated/Messages/MTriggerEnter.hpp"
#include "Generated/Messages/MTriggerExit.hpp"
#include "Generated/Messages/MTriggerInside.hpp"
#include "Support/GameFakes.hpp"
#include "Support/GameplaySupport.hpp"
#include "Support/MessageCatch.hpp"
#include "Gameplay/GIcon.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Support/RaceSupport.hpp"
#include "Render/AcidEffect.hpp"
#include "Render/EmitterSystem.hpp"
#include "Support/WorldSupport.hpp"
#include "World/common/WCollisionAssets.hpp"

namespace {

using GameplayTest::GameplayData;

// Starts the event system for each test and empties its queues afterwards, so messages left by one
// test are not delivered in the next.
class GTriggers : public ::testing::Test {
protected:
    void SetUp() override { EventTest::Start(); }
    void TearDown() override { EventSys::ClearQueues(-1); }
};

// Builds the text of one trigger collection. The fields go last and must end their own lines,
// since the next collection is appended directly: Trigger("t", "Width 4\n") ends with the line
// Width 4.
std::string Trigger(const std::string &name, const std::string &fields,
                    const std::string &parent = "trigger") {
    return "collection gameplay " + name + " parent " + parent + "\nTemplate 0\nTemplateBinding 6\n" + fields;
}

TEST_F(GTriggers, TheVolumeComesFromRadiusDimensionsOrWidth) {
    GameplayData data(Trigger("round", "Radius 5\nPosition 10 -4 2\n") +
                      Trigger("box", "Dimensions 4 6 3\n") + Trigger("gate", "Width 12\nRotation 90\n") +
                      Trigger("bare", "") + Trigger("once", "Width 2\nOneShot 1\n"));
    data.Manager().BeginGameplay();
    // A radius of 5 makes a cylinder 10 across in each direction. Dimensions 4 6 3 are length,
    // width and height, with a plan radius of sqrt(3*3 + 2*2) = sqrt(13). A width of 12 takes
    // height 50 and length 1 by default, so its radius is sqrt(6*6 + 0.5*0.5) = sqrt(36.25). With
    // no size at all the width is 0 and half the length, 0.5, remains.
    const struct {
        const char *name;
        unsigned int shape;
        float width, height, length, radius;
    } cases[] = {{"round", kTriggerShape_Cylinder, 10, 10, 10, 5},
                 {"box", kTriggerShape_Box, 6, 3, 4, std::sqrt(13.0f)},
                 {"gate", kTriggerShape_Box, 12, 50, 1, std::sqrt(36.25f)},
                 {"bare", kTriggerShape_Box, 0, 50, 1, 0.5f}};
    for (const auto &c : cases) {
        const GTrigger *t = data.Get<GTrigger>(c.name);
        ASSERT_NE(t, nullptr) << c.name;
        const WTrigger &w = t->mWorldTrigger;
        EXPECT_EQ(w.fType, static_cast<unsigned int>(kTriggerType_Standard)) << c.name;
        EXPECT_EQ(w.fShape, c.shape) << c.name;
        EXPECT_FLOAT_EQ(w.fMatRow0Width.w, c.width) << c.name;
        EXPECT_FLOAT_EQ(w.fHeight, c.height) << c.name;
        EXPECT_FLOAT_EQ(w.fMatRow2Length.w, c.length) << c.name;
        // A tolerance is used because the box radii come from a square root.
        EXPECT_NEAR(w.fPosRadius.w, c.radius, 1e-5f) << c.name;
        EXPECT_EQ(w.fFlags & kTriggerFlag_OneShot, 0u) << c.name;
        // Only these bits are required; the comparison is masked, so the trigger may carry others
        // as well.
        const uint32_t want = kTriggerFlag_PlayerActivated | kTriggerFlag_AIActivated |
                              kTriggerFlag_UnManaged | kTriggerFlag_FireOnExit | kTriggerFlag_FireOnEntry;
        EXPECT_EQ(w.fFlags & want, want) << c.name;
        // The event names the trigger.
        ASSERT_NE(w.fEvent.get(), nullptr);
        EXPECT_EQ(t->mTriggerEventData[1], t->GetCollectionKey()) << c.name;
    }
    const GTrigger *round = data.Get<GTrigger>("round");
    // From (10, -4, 2), x becomes -(-4) = 4, y takes the height 2 and z takes 10.
    EXPECT_FLOAT_EQ(round->mWorldTrigger.fPosRadius.x, 4.0f) << "world (10, -4, 2) is (-y, z, x)";
    EXPECT_FLOAT_EQ(round->mWorldTrigger.fPosRadius.y, 2.0f);
    EXPECT_FLOAT_EQ(round->mWorldTrigger.fPosRadius.z, 10.0f);
    // A quarter turn faces the gate along -x.
    const GTrigger *gate = data.Get<GTrigger>("gate");
    // The tolerance takes up rounding, as the cosine of 90 degrees is not exactly zero in floating
    // point.
    EXPECT_NEAR(std::fabs(gate->mDirection.x), 1.0f, 1e-3f);
    EXPECT_NEAR(gate->mDirection.z, 0.0f, 1e-3f);
    EXPECT_NE(data.Get<GTrigger>("once")->mWorldTrigger.fFlags & kTriggerFlag_OneShot, 0u);
    data.Manager().EndGameplay();
}

// Follows the reference count through 0, 1, 2, 1, 0. The trigger enters the world with the first
// reference and leaves with the last, and its enabled flag changes together with its presence in
// the world.
TEST_F(GTriggers, ActivitiesHoldTriggersInTheWorldUntilTheLastLetsGo) {
    GameplayData data(Trigger("t", "Width 4\n"));
    data.Manager().BeginGameplay();
    GTrigger *t = data.Get<GTrigger>("t");
    ASSERT_NE(t, nullptr);
    const WCollisionAssets &world = WCollisionAssets::Get();
    EXPECT_FALSE(t->IsEnabled());
    EXPECT_FALSE(world.HasTrigger(&t->mWorldTrigger)) << "a trigger starts out of the world";
    t->AddActivationReference();
    t->AddActivationReference();
    EXPECT_TRUE(world.HasTrigger(&t->mWorldTrigger));
    EXPECT_NE(t->mWorldTrigger.fFlags & kTriggerFlag_Enabled, 0u);
    t->RemoveActivationReference();
    EXPECT_TRUE(t->IsEnabled()) << "one still wants it";
    t->RemoveActivationReference();
    EXPECT_FALSE(t->IsEnabled());
    EXPECT_FALSE(world.HasTrigger(&t->mWorldTrigger));
    EXPECT_EQ(t->mWorldTrigger.fFlags & kTriggerFlag_Enabled, 0u);
    // Enable works without touching the count, so the trigger is in the world with 0 references.
    // Removing a reference now still disables it, and the count stays at 0 instead of turning
    // negative.
    t->Enable(true);
    t->RemoveActivationReference();
    EXPECT_FALSE(t->IsEnabled()) << "no reference: disabled";
    EXPECT_EQ(t->mActivationReferences, 0);
    // Left enabled on purpose, so that ending gameplay has to deal with a trigger that is still in
    // the world. The pointer t must not be used after that.
    t->Enable(true);
    data.Manager().EndGameplay();
    EXPECT_EQ(data.Get<GTrigger>("t"), nullptr);
}

// The first entry of a posts an enter and an inside, its repeat only an inside, and the entry of b
// one of each: 2 enters and 3 insides. The null object and the unknown stimulus 7 add nothing.
TEST_F(GTriggers, ADoubleEntryPostsOneEnterAndTwoInsides) {
    GameplayData data(Trigger("t", "Width 4\nFireOnExit 1\n") + Trigger("quiet", "Width 4\n"));
    data.Manager().BeginGameplay();
    GTrigger *t = data.Get<GTrigger>("t");
    GTrigger *quiet = data.Get<GTrigger>("quiet");
    ASSERT_NE(t, nullptr);
    const EventSys::Hash32 port("Gameplay");
    // The catchers have to exist before the messages are delivered. Messages wait in the queue
    // until Flush, so the counts are read only after it.
    Catch<MTriggerEnter> enter(port);
    Catch<MTriggerInside> inside(port);
    Catch<MTriggerExit> exit(port);
    Fakes::Log log;
    Fakes::Car a(log), b(log);
    t->NotifySimableTrigger(&a.mSimable, GTrigger::kStimulus_Enter);
    t->NotifySimableTrigger(&a.mSimable, GTrigger::kStimulus_Enter);
    t->NotifySimableTrigger(&b.mSimable, GTrigger::kStimulus_Enter);
    t->NotifySimableTrigger(nullptr, GTrigger::kStimulus_Enter);
    t->NotifySimableTrigger(&b.mSimable, 7);
    EventSys::Flush(0);
    EXPECT_EQ(enter.mGot.size(), 2u);
    EXPECT_EQ(inside.mGot.size(), 3u);
    // The repeated entry of a did not add it a second time; the list holds a and then b.
    ASSERT_EQ(t->mSimObjInside.size(), 2u);
    EXPECT_EQ(t->mSimObjInside[0], &a.mSimable) << "in order of entry";
    t->NotifySimableTrigger(&a.mSimable, GTrigger::kStimulus_Exit);
    // The same car passes through a trigger without FireOnExit, so a single exit message in total
    // can only be the one from t.
    quiet->NotifySimableTrigger(&a.mSimable, GTrigger::kStimulus_Enter);
    quiet->NotifySimableTrigger(&a.mSimable, GTrigger::kStimulus_Exit);
    EventSys::Flush(0);
    ASSERT_EQ(exit.mGot.size(), 1u) << "only a trigger that fires on exit posts it";
    EXPECT_EQ(exit.mGot[0].GetElement(), a.Handle());
    EXPECT_EQ(exit.mGot[0].GetSender().GetCollectionKey(), t->GetCollectionKey());
    EXPECT_FALSE(t->IsInside(&a.mSimable));
    EXPECT_TRUE(t->IsInside(&b.mSimable));
    // Car b is still inside at this point, so Reset is seen to empty a list that had something in
    // it.
    t->Reset();
    EXPECT_FALSE(t->IsAnythingInside());
    data.Manager().EndGameplay();
}

TEST_F(GTriggers, FinishLineFlaresWaitForTheLastCarToLeave) {
    // What makes a finish line is the parent collection named finishline; both triggers are
    // otherwise given the same width.
    GameplayData data("collection gameplay finishline parent trigger\nTemplate 1\n" +
                      Trigger("finish", "Width 10\n", "finishline") + Trigger("plain", "Width 10\n"));
    data.Manager().BeginGameplay();
    GTrigger *finish = data.Get<GTrigger>("finish");
    GTrigger *plain = data.Get<GTrigger>("plain");
    ASSERT_NE(finish, nullptr);
    EXPECT_NE(finish->mFlags & GTrigger::kFlag_FinishLine, 0);
    EXPECT_EQ(plain->mFlags & GTrigger::kFlag_FinishLine, 0);
    finish->Enable(true);
    Fakes::Log log;
    Fakes::Car a(log), b(log);
    // The steps share state, so their order matters. The finish line holds 1, 2, 1 and then 0
    // cars, and its flares are released only at 0; the plain trigger does not hold anything off
    // even with a car inside.
    const struct {
        GTrigger *trigger;
        Fakes::Car *car;
        int stimulus;
        bool heldOff;
    } steps[] = {{finish, &a, GTrigger::kStimulus_Enter, true},
                 {finish, &b, GTrigger::kStimulus_Enter, true},
                 {finish, &a, GTrigger::kStimulus_Exit, true},
                 {finish, &b, GTrigger::kStimulus_Exit, false},
                 {plain, &a, GTrigger::kStimulus_Enter, false}};
    for (const auto &s : steps) {
        s.trigger->NotifySimableTrigger(&s.car->mSimable, s.stimulus);
        EXPECT_EQ((s.trigger->mFlags & GTrigger::kFlag_EffectsHeldOff) != 0, s.heldOff)
            << s.trigger->Name() << " " << s.stimulus;
    }
    // The notifications above were not flushed, so whatever they queued is dropped before gameplay
    // ends.
    EventSys::ClearQueues(-1);
    data.Manager().EndGameplay();
}

// An emitter system that makes every effect asked for.
class MakingEmitters : public EmitterSystem {
public:
    // Takes the place of the global emitter system and puts the earlier one back on destruction.
    // Tests declare it before their gameplay data, so it is destroyed after the triggers that use
    // it.
    MakingEmitters() : mSaved(gEmitterSystem) { gEmitterSystem = this; }
    ~MakingEmitters() override { gEmitterSystem = mSaved; }
    AcidEffect *CreateAcidEffect(const Attrib::Collection *group, unsigned int flags) override {
        // Counts effects made, not effects alive, so a pair that is removed and made again adds 2
        // more.
        ++mMade;
        return new AcidEffect(group, flags);
    }
    EmitterSystem *mSaved;
    int mMade = 0;
};

// Parent collections for the two kinds of trigger whose flares get special treatment. They stand
// ahead of the triggers in the text.
const char *kFlareKinds = "collection gameplay finishline parent trigger\nTemplate 1\n"
                          "collection gameplay time_bonus_checkpoint parent trigger\nTemplate 1\n";

TEST_F(GTriggers, FlaresStandAcrossTheWayAndOnTheGroundWhenAsked) {
    MakingEmitters emitters;
    // gate spaces two flares around its centre, post has no spacing, and bonus is a time bonus
    // checkpoint whose flares belong on the ground.
    GameplayData data(
        std::string(kFlareKinds) +
        Trigger("gate", "Width 10\nPosition 10 0 0\nParticleEffect flare\nFlareSpacing 3\n") +
        Trigger("post", "Width 10\nParticleEffect flare\n") +
        Trigger("bonus", "Width 10\nParticleEffect flare\nFlareSpacing 2\n", "time_bonus_checkpoint"));
    data.Manager().BeginGameplay();
    GTrigger *gate = data.Get<GTrigger>("gate");
    GTrigger *post = data.Get<GTrigger>("post");
    GTrigger *bonus = data.Get<GTrigger>("bonus");
    ASSERT_TRUE(gate && post && bonus);
    UMath::Vector3 a, b;
    // False says only that the ground was not used: the positions are filled in all the same and
    // are checked next.
    EXPECT_FALSE(gate->GetParticlePositions(a, b)) << "not placed on the ground";
    // Heading 0 runs along simulation z: the flares stand 3 m to either side in x.
    EXPECT_FLOAT_EQ(a.x, -3.0f);
    // Position 10 0 0 is (0, 0, 10) in simulation axes, so with a spacing of 3 the pair stands at
    // x = -3 and x = 3, both at z = 10.
    EXPECT_FLOAT_EQ(b.x, 3.0f);
    EXPECT_FLOAT_EQ(a.z, 10.0f);
    EXPECT_FLOAT_EQ(b.z, 10.0f);
    gate->Enable(true);
    post->Enable(true);
    ASSERT_TRUE(gate->mParticleEffect[0] && gate->mParticleEffect[1]);
    EXPECT_FLOAT_EQ(gate->mParticleEffect[1]->mLocalWorld.v3.x, 10.0f) << "world axes";
    // The second flare is at simulation (3, 0, 10). In world axes x is the simulation z, 10, and y
    // is the negated simulation x, -3.
    EXPECT_FLOAT_EQ(gate->mParticleEffect[1]->mLocalWorld.v3.y, -3.0f);
    EXPECT_NE(post->mParticleEffect[0], nullptr);
    EXPECT_EQ(post->mParticleEffect[1], nullptr) << "unspaced: one at the centre";
    EXPECT_FALSE(gate->mParticleEffect[0]->IsEnabled()) << "made disabled";
    // Refreshing makes the gate's pair anew, which the final count relies on, so pointers to the
    // old effects must be read again from the trigger.
    gate->RefreshParticleEffects();
    ASSERT_NE(gate->mParticleEffect[0], nullptr);
    EXPECT_TRUE(gate->mParticleEffect[0]->IsEnabled()) << "an enabled trigger's flares run";
    // The ground trigger waits: none at enabling, and none without ground under it.
    bonus->Enable(true);
    EXPECT_EQ(bonus->mParticleEffect[0], nullptr);
    EXPECT_FALSE(bonus->GetParticlePositions(a, b));
    bonus->RefreshParticleEffects();
    EXPECT_EQ(bonus->mParticleEffect[0], nullptr);
    {
        // The ground, at height 2, is loaded only within this block; before it, the same calls
        // failed for lack of it.
        LoadedWorld ground(PlaneWorld(100.0f, "asphalt", 0.0f, 0.0f, 2.0f));
        ASSERT_TRUE(bonus->GetParticlePositions(a, b));
        EXPECT_NEAR(a.y, 2.0f, 1e-3f);
        EXPECT_NEAR(b.y, 2.0f, 1e-3f);
        bonus->RefreshParticleEffects();
        ASSERT_TRUE(bonus->mParticleEffect[0] && bonus->mParticleEffect[1]);
        EXPECT_NEAR(bonus->mParticleEffect[0]->mLocalWorld.v3.z, 2.0f, 1e-3f) << "on the ground";
    }
    // Back to roaming: finish lines and checkpoints lose theirs, others keep them.
    GTrigger::RemoveAllRaceEffects();
    EXPECT_EQ(bonus->mParticleEffect[0], nullptr);
    // The gate has the plain trigger parent, so the removal passes it by although it has flares of
    // its own.
    EXPECT_NE(gate->mParticleEffect[0], nullptr);
    data.Manager().EndGameplay();
    // One effect for the post and a pair each for the other three makes 7. An extra rebuild
    // anywhere above would raise the count.
    EXPECT_EQ(emitters.mMade, 2 + 1 + 2 + 2) << "the gate, the post, the gate again, the ground pair";
}

// The checkpoint goes through a section loaded without ground, unloaded, another section loaded,
// its own loaded with ground, and a car passing. Each step starts from the state the one before
// left.
TEST_F(GTriggers, ACheckpointsIconAndFlaresFollowItsSectionAndGoWhenACarLeaves) {
    MakingEmitters emitters;
    GameplayData data(
        std::string(kFlareKinds) +
        Trigger("bonus", "Width 10\nParticleEffect flare\nFlareSpacing 2\n", "time_bonus_checkpoint") +
        Trigger("finish", "Width 10\nParticleEffect flare\n", "finishline"));
    data.Manager().BeginGameplay();
    GTrigger *bonus = data.Get<GTrigger>("bonus");
    ASSERT_TRUE(bonus && bonus->mIcon);
    // The section number is set by hand, so that a notification for 7 concerns this checkpoint and
    // one for 8 does not.
    bonus->mIcon->mSectionID = 7;
    bonus->Enable(true);
    // No collision under it: the section's load shows neither.
    GTrigger::NotifyCollisionPackLoaded(7, true);
    // The flares do exist after this load, but they stay disabled and the icon hidden because no
    // ground was found.
    ASSERT_TRUE(bonus->mParticleEffect[0] && bonus->mParticleEffect[1]);
    EXPECT_FALSE(bonus->mParticleEffect[0]->IsEnabled());
    EXPECT_FALSE(bonus->mIcon->IsFlagSet(GIcon::kFlag_Show));
    // The unload takes the disabled pair away, so the slots are empty before the load with ground.
    GTrigger::NotifyCollisionPackLoaded(7, false);
    EXPECT_EQ(bonus->mParticleEffect[0], nullptr);
    {
        LoadedWorld ground(PlaneWorld(100.0f, "asphalt", 0.0f, 0.0f, 1.0f));
        GTrigger::NotifyCollisionPackLoaded(8, true);
        EXPECT_EQ(bonus->mParticleEffect[0], nullptr) << "another section";
        GTrigger::NotifyCollisionPackLoaded(7, true);
        ASSERT_TRUE(bonus->mParticleEffect[0] && bonus->mParticleEffect[1]);
        // Here both the matching section and the ground are present, so the flares are running and
        // do not merely exist.
        EXPECT_TRUE(bonus->mParticleEffect[0]->IsEnabled());
        EXPECT_TRUE(bonus->mParticleEffect[1]->IsEnabled());
        EXPECT_NEAR(bonus->mParticleEffect[1]->mLocalWorld.v3.z, 1.0f, 1e-3f);
        EXPECT_TRUE(bonus->mIcon->IsFlagSet(GIcon::kFlag_Show));
        EXPECT_TRUE(bonus->mIcon->IsFlagSet(GIcon::kFlag_ShowOnMap));
    }
    // Collected: a car passing through takes icon and flares away.
    Fakes::Log log;
    Fakes::Car car(log);
    // Entry and exit are both sent before the check, since the flares and icon go when the car
    // leaves.
    bonus->NotifySimableTrigger(&car.mSimable, GTrigger::kStimulus_Enter);
    bonus->NotifySimableTrigger(&car.mSimable, GTrigger::kStimulus_Exit);
    EXPECT_EQ(bonus->mParticleEffect[0], nullptr);
    EXPECT_FALSE(bonus->mIcon->IsFlagSet(GIcon::kFlag_Show));
    EventSys::ClearQueues(-1);
    data.Manager().EndGameplay();
}

// A race status running a race: it answers through the override, or holds
// the race itself where it can.
struct RunningRace : GRaceStatus {
    const GRaceParameters *GetRaceParameters() const { return mRace; }
    // This has to be a template: a requires expression gives false for a missing member only when
    // it depends on a template parameter, and outside a template the missing call would not
    // compile. The caller passes the object itself as self.
    template <class S> void Set(S &self, const GRaceParameters *race) {
        // Stored in either case, so GetRaceParameters gives the same answer whether or not the
        // base takes the race as well.
        mRace = race;
        if constexpr (requires { self.SetRaceParameters(race); })
            self.SetRaceParameters(race);
    }
    // Null means that no race is running.
    const GRaceParameters *mRace = nullptr;
};

TEST_F(GTriggers, OnlyTheRunningRacesFinishLineFlares) {
    MakingEmitters emitters;
    // The race run uses the layout lay, and that layout names ours as its finish. Nothing links
    // theirs to the race, which is the only difference between the two finish lines.
    std::string core = "collection gameplay finishline parent trigger\nTemplate 1\n"
                       "collection gameplay run parent race\nTemplate 0\nTemplateBinding 1\nTrackLayout lay\n"
                       "collection gameplay lay parent track_layout\nTemplate 0\nTemplateBinding 7\n"
                       "racefinish ours\n";
    for (const char *t : {"ours", "theirs"})
        core += Trigger(t, "Width 8\nParticleEffect flare\n", "finishline");
    RaceTest::RaceData races(core);
    races.Manager().BeginGameplay();
    GTrigger *ours = FindObject<GTrigger>(Attrib::StringToKey("ours"));
    GTrigger *theirs = FindObject<GTrigger>(Attrib::StringToKey("theirs"));
    ASSERT_TRUE(ours && theirs);
    RunningRace status;
    // With no race both finish lines may flare. Once the race runs, ours keeps its flare and
    // theirs must lose the one it got in the first case, so the order of the rows matters.
    const struct {
        bool racing;
        bool oursFlares, theirsFlare;
    } cases[] = {{false, true, true}, {true, true, false}};
    for (const auto &c : cases) {
        const GRaceParameters *run = c.racing ? races.Race("run") : nullptr;
        // Guards the racing case: a failed lookup would give null, which looks the same as no
        // race.
        ASSERT_TRUE(!c.racing || run);
        status.Set(status, run);
        // The flares do not follow the change of race by themselves here; the refresh is what
        // makes each trigger decide again.
        ours->RefreshParticleEffects();
        theirs->RefreshParticleEffects();
        EXPECT_EQ(ours->mParticleEffect[0] != nullptr, c.oursFlares) << c.racing;
        EXPECT_EQ(theirs->mParticleEffect[0] != nullptr, c.theirsFlare) << c.racing;
    }
    races.Manager().EndGameplay();
}

} // namespace
