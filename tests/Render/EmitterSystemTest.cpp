// The emitter system: limits on effects and emitters and the make-room
// rule, the effects it destroys on its own, cinematics, libraries placed in
// the track and their proximity triggers.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AttribSys/AttribHash.hpp"
#include "AttribSys/VaultFixture.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Render/AcidEffect.hpp"
#include "Render/EmitterSystem.hpp"
#include "Render/Flares.hpp"
#include "Support/ArenaChunk.hpp"
#include "tools/lib/EmitterLibraryWriter.hpp"
#include "tools/lib/TrackGen.hpp"
#include "tools/lib/TrackWriter.hpp"

namespace {

// The number of references sets how many emitters an effect costs: none for "none", one for "one",
// five for "five". "broken" pairs a good reference with one to a collection that does not exist.
// "steam_vent" and "chimney_smoke" carry the names that the generated track's libraries look for;
// "ramp_dust", the third of those, has no collection here.
const char *kParticles = R"(
vault particles
type float 4
type Attrib::RefSpec 12
class emitterdata
collection emitterdata smoke
class emittergroup
field Emitters Attrib::RefSpec array
field FarClip float
collection emittergroup default
collection emittergroup none
FarClip 100
collection emittergroup one
Emitters emitterdata smoke
FarClip 100
collection emittergroup five
Emitters emitterdata smoke emitterdata smoke emitterdata smoke emitterdata smoke emitterdata smoke
FarClip 100
collection emittergroup steam_vent
Emitters emitterdata smoke
FarClip 150
collection emittergroup chimney_smoke
Emitters emitterdata smoke
FarClip 250
collection emittergroup broken
Emitters emitterdata smoke emitterdata missing
)";

// Groups and libraries are looked up by the hash of their name, so the tests can write plain
// names.
uint32_t Key(const char *name) {
    return Attrib::StringToKey(name);
}

// Puts a fresh EmitterSystem behind the global pointer for each test. The static Loader and
// Unloader and the cinematic handlers take no system as argument, and their effects show up in
// mSystem because of this swap.
class Emitters : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        mVault = Load(kParticles, mGC);
        ASSERT_TRUE(mVault.mOk);
        mSaved = gEmitterSystem;
        gEmitterSystem = &mSystem;
        IsInNIS = 0;
    }
    void TearDown() override {
        IsInNIS = 0;
        // The head is read again on every pass because deleting an effect unlinks it from the
        // list. The effects go before the vault is unloaded, while the collections they were made
        // from still exist.
        while (AcidEffect *e = mSystem.FirstEffect()) {
            e->UnSubscribe();
            delete e;
        }
        gEmitterSystem = mSaved;
        Unload(mVault);
    }
    // Returns null when the system refuses the effect, whether for its group or for lack of room.
    AcidEffect *Make(const char *group, unsigned int flags) {
        return mSystem.CreateAcidEffect(Key(group), flags);
    }
    int Count() const {
        int n = 0;
        for (AcidEffect *e = mSystem.FirstEffect(); e; e = e->mNext)
            ++n;
        return n;
    }
    CountingGC mGC;
    LoadedVault mVault;
    EmitterSystem mSystem;
    EmitterSystem *mSaved = nullptr;
};

TEST_F(Emitters, KnownKeysAndUnusableGroups) {
    EXPECT_EQ(Key("emittergroup"), 0xABA86E60u);
    EXPECT_EQ(Key("default"), 0xEEC2271Au);
    EXPECT_EQ(Make("default", 0), nullptr) << "never instantiated";
    EXPECT_EQ(Make("broken", 0), nullptr) << "a reference to no collection";
    EXPECT_EQ(Make("nosuchgroup", 0), nullptr);
    EnableParticleSystem = 0;
    EXPECT_EQ(Make("one", 0), nullptr) << "particle system off";
    // The switch is global and SetUp does not touch it, so it goes back on here; the creations
    // below and in later tests depend on it.
    EnableParticleSystem = 1;
    AcidEffect *e = Make("five", 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(mSystem.mNumEmitters, 5u);
    EXPECT_EQ(mSystem.mNumAcidEffects, 1u);
    EXPECT_TRUE(e->IsEnabled());
    delete e;
    EXPECT_EQ(mSystem.mNumEmitters, 0u) << "the destructor takes it off the counts";
    EXPECT_EQ(mSystem.mNumAcidEffects, 0u);
    EXPECT_EQ(mSystem.FirstEffect(), nullptr);
}

TEST_F(Emitters, EmitterLimitAcceptsFiveHundredAndRefusesOneMore) {
    // 99 effects of five are 495 emitters, and four singles make 499. That is only 103 effects,
    // far from the limit of 200, so the emitter limit alone decides what follows.
    for (int i = 0; i < 99; ++i)
        ASSERT_NE(Make("five", 0), nullptr);
    ASSERT_NE(Make("one", 0), nullptr);
    ASSERT_NE(Make("one", 0), nullptr);
    ASSERT_NE(Make("one", 0), nullptr);
    ASSERT_NE(Make("one", 0), nullptr);
    EXPECT_EQ(mSystem.mNumEmitters, 499u);
    EXPECT_NE(Make("one", 0), nullptr) << "exactly 500";
    EXPECT_FALSE(mSystem.mWarnedRefusal);
    EXPECT_EQ(Make("one", 0), nullptr) << "501";
    EXPECT_TRUE(mSystem.mWarnedRefusal);
    // It adds 0 to the 500 emitters, so the total does not pass the limit.
    EXPECT_NE(Make("none", 0), nullptr) << "an effect without emitters still fits";
    IsInNIS = 1;
    EXPECT_NE(Make("five", 0), nullptr) << "a cinematic checks no limits";
    // 500 from before, 0 from "none" and 5 made during the cinematic.
    EXPECT_EQ(mSystem.mNumEmitters, 505u);
}

TEST_F(Emitters, GameplayMakesRoomFromWorldEffectsOnly) {
    // 200 effects: the effect limit holds first.
    for (int i = 0; i < 100; ++i)
        ASSERT_NE(Make("one", WORLD_EFFECT | TRIGGERED_EFFECT), nullptr);
    // 100 triggered, 98 plain world, one gameplay and one car effect fill the 200 places with only
    // 200 emitters.
    for (int i = 0; i < 98; ++i)
        ASSERT_NE(Make("one", WORLD_EFFECT), nullptr);
    ASSERT_NE(Make("one", GAMEPLAY_EFFECT), nullptr);
    ASSERT_NE(Make("one", CAR_EFFECT), nullptr);
    EXPECT_EQ(mSystem.mNumAcidEffects, 200u);
    EXPECT_EQ(Make("one", CAR_EFFECT), nullptr) << "no room outside gameplay";
    // The 201st effect is let in because its gameplay flag allows the system to destroy a plain
    // world effect first, so 98 of those become 97 and the total stays at 200.
    AcidEffect *g = Make("one", GAMEPLAY_EFFECT);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(mSystem.mNumAcidEffects, 200u) << "one plain world effect went";
    int triggered = 0, world = 0;
    for (AcidEffect *e = mSystem.FirstEffect(); e; e = e->mNext) {
        triggered += (e->mContextFlags & TRIGGERED_EFFECT) != 0;
        // Compares the whole flag word, so world effects that also carry the triggered flag are
        // not counted.
        world += e->mContextFlags == WORLD_EFFECT;
    }
    EXPECT_EQ(triggered, 100) << "triggered effects are spared";
    EXPECT_EQ(world, 97);
}

TEST_F(Emitters, GameplayWalkDestroysWorldEffectsUntilTheEmittersFit) {
    for (int i = 0; i < 60; ++i)
        ASSERT_NE(Make("five", WORLD_EFFECT | TRIGGERED_EFFECT), nullptr);
    // 60 and 40 effects of five reach exactly 500 emitters with only 100 effects, so here the
    // emitter limit is the one that holds.
    for (int i = 0; i < 40; ++i)
        ASSERT_NE(Make("five", WORLD_EFFECT), nullptr);
    EXPECT_EQ(mSystem.mNumEmitters, 500u);
    // Five over: one plain world effect of five goes; then one over: another.
    ASSERT_NE(Make("five", GAMEPLAY_EFFECT), nullptr);
    EXPECT_EQ(mSystem.mNumEmitters, 500u);
    ASSERT_NE(Make("one", GAMEPLAY_EFFECT), nullptr);
    // 500 + 1 is one too many, but an effect is destroyed whole: 500 - 5 + 1 = 496.
    EXPECT_EQ(mSystem.mNumEmitters, 496u);
    // 496 + 5 = 501, and without the gameplay flag no room is made.
    EXPECT_EQ(Make("five", 0), nullptr);
    // Each of the two gameplay effects replaced one world effect, so the count is still 100 while
    // the plain world effects fell from 40 to 38.
    EXPECT_EQ(Count(), 100);
    int world = 0;
    for (AcidEffect *e = mSystem.FirstEffect(); e; e = e->mNext)
        world += e->mContextFlags == WORLD_EFFECT;
    EXPECT_EQ(world, 38);
}

TEST_F(Emitters, WalkWithoutEnoughWorldEffectsDestroysOneNonGameplayEffect) {
    for (int i = 0; i < 99; ++i)
        ASSERT_NE(Make("five", GAMEPLAY_EFFECT), nullptr);
    // Brings the total to 495 + 5 = 500 with no world effect in the list, which leaves this one as
    // the only candidate when room is needed. The pointer dangles once the next creation succeeds.
    AcidEffect *car = Make("five", CAR_EFFECT);
    ASSERT_NE(car, nullptr);
    ASSERT_NE(Make("one", GAMEPLAY_EFFECT), nullptr) << "the car effect made room";
    for (AcidEffect *e = mSystem.FirstEffect(); e; e = e->mNext)
        EXPECT_TRUE(e->mContextFlags & GAMEPLAY_EFFECT);
    // After the car effect went there are 500 - 5 + 1 = 496 emitters. Five more would make 501,
    // and only gameplay effects are left.
    EXPECT_EQ(Make("five", GAMEPLAY_EFFECT), nullptr) << "gameplay effects are never destroyed for room";
}

TEST_F(Emitters, UpdateDestroysDeadSurfaceAndEmptyEffects) {
    AcidEffect *dead = Make("one", DEAD_SURFACE_EFFECT);
    AcidEffect *empty = Make("none", 0);
    AcidEffect *kept = Make("none", 0);
    AcidEffect *live = Make("one", 0);
    ASSERT_TRUE(dead && empty && kept && live);
    // "kept" has no emitters, just like "empty"; this flag is the only difference between the one
    // that survives the update and the one that does not.
    kept->mFlags |= AcidEffect::kKeepAlive;
    live->mFlags |= AcidEffect::kAutoUpdate;
    // Destroys two effects for different reasons: "dead" for its flag, although it has an emitter,
    // and "empty" for having none. Both pointers dangle afterwards, so the checks below use only
    // the counts and "live".
    mSystem.Update(0.5f);
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(mSystem.mNumAcidEffects, 2u);
    EXPECT_EQ(mSystem.mNumEmitters, 1u);
    EXPECT_FLOAT_EQ(live->mAge, 0.5f) << "auto-updated";
}

TEST_F(Emitters, KeptEffectsSurviveKillEverythingAndCinematics) {
    AcidEffect *kept = Make("one", 0);
    ASSERT_NE(kept, nullptr);
    kept->mFlags |= AcidEffect::kKeepAlive;
    ASSERT_NE(Make("five", 0), nullptr);
    mSystem.KillEverything();
    EXPECT_EQ(Count(), 1);
    ASSERT_NE(Make("five", 0), nullptr);
    // Starting a cinematic clears the effects the way KillEverything does, and ending it clears
    // those made meanwhile. An effect that must outlast either needs kKeepAlive.
    EmitterSystem_OnStartNIS();
    EXPECT_EQ(IsInNIS, 1);
    EXPECT_EQ(Count(), 1);
    ASSERT_NE(Make("five", 0), nullptr);
    EmitterSystem_OnEndNis();
    EXPECT_EQ(IsInNIS, 0);
    EXPECT_EQ(mSystem.FirstEffect(), kept);
    EXPECT_EQ(mSystem.mNumEmitters, 1u);
    // The direct call, the cinematic's start and its end add one each.
    EXPECT_EQ(mSystem.mKills, 3);
}

TEST_F(Emitters, EffectsSortNearestFirstToPlayerOne) {
    // -3 separates sorting by distance from sorting by coordinate: it is 3 away and belongs
    // between 1 and 20, whereas a signed sort would put it first.
    const float xs[] = {50.0f, -3.0f, 20.0f, 1.0f};
    for (float x : xs) {
        AcidEffect *e = Make("one", 0);
        ASSERT_NE(e, nullptr);
        // The fourth row holds the translation, so only x differs between the effects.
        bMatrix4 m{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0), bVector4(x, 0, 0, 1)};
        e->SetLocalWorld(m);
    }
    // The list is put in order by the update, not at creation; a step of 0 sorts without ageing
    // anything.
    mSystem.Update(0.0f);
    std::vector<float> order;
    for (AcidEffect *e = mSystem.FirstEffect(); e; e = e->mNext)
        order.push_back(e->mLocalWorld.v3.x);
    EXPECT_EQ(order, (std::vector<float>{1.0f, -3.0f, 20.0f, 50.0f}));
}

// ---- libraries ----

std::vector<uint8_t> Pack(const std::vector<EmitterLibrarySource> &libs) {
    ChunkWriter w;
    WriteEmitterLibraryPack(w, 7, libs);
    return w.Bytes();
}

TEST_F(Emitters, LibrariesLoadTheirTriggersAndFrontEndEffects) {
    // Placed 900 away on purpose: its effect must exist right after loading and must pass the
    // distance test because of its section, not its position.
    EmitterLibrarySource frontEnd{Key("one"), EmitterSystem::kFrontEndSection, {900, 0, 0}, {}};
    EmitterLibrarySource chimney{Key("five"), 7, {5, 0, 0}, {}};
    EmitterLibrarySource vent{
        Key("one"), 7, {10, 0, 0}, {EmitterTriggerSource{{10, 0, 0}, 4.0f, 2.0f, 65535}}};
    EmitterLibrarySource bare{Key("none"), 0, {}, {}};
    ArenaChunk chunk(Pack({frontEnd, chimney, vent, bare}));
    ASSERT_EQ(EmitterSystem::Loader(chunk.Chunk()), 1);
    EXPECT_EQ(mSystem.Libs().size(), 4u);
    EXPECT_EQ(mSystem.NumTriggers(), 1u);
    // The other three libraries are known to the system but own no effect until an update or a
    // trigger gives them one.
    ASSERT_EQ(Count(), 1) << "the front-end library's effect is made at load";
    AcidEffect *fe = mSystem.FirstEffect();
    EXPECT_EQ(fe->mContextFlags, WORLD_EFFECT | FRONTEND_EFFECT);
    EXPECT_TRUE(mSystem.IsCloseEnough(fe, 1, 0.7f)) << "never distance-culled";
    EXPECT_NE(mSystem.FindLibrary(Key("five")), nullptr);
    EXPECT_EQ(mSystem.FindLibrary(Key("nosuchgroup")), nullptr);
    // The chimney is near the camera at the origin and gets its effect; the
    // triggered vent does not until fired.
    mSystem.Update(0.0f);
    // The front-end effect and the chimney's. The vent waits for its trigger, and the bare
    // library's group has no emitters to show.
    EXPECT_EQ(Count(), 2);
    EmitterLibrary *chimneyLib = mSystem.FindLibrary(Key("five"));
    ASSERT_TRUE(chimneyLib && chimneyLib->mGroup);
    EXPECT_FLOAT_EQ(chimneyLib->mGroup->mLocalWorld.v3.x, 5.0f);
    // Moved out of range, it goes.
    mSystem.mInterestPoints[0] = bVector4(5000, 0, 0, 1);
    mSystem.Update(0.0f);
    EXPECT_FALSE(chimneyLib->mGroup) << "the library learns of its effect's end";
    // Unloading also destroys the front-end effect, the only one still alive, which is why the
    // count ends at 0.
    ASSERT_EQ(EmitterSystem::Unloader(chunk.Chunk()), 1);
    EXPECT_EQ(mSystem.Libs().size(), 0u);
    EXPECT_EQ(mSystem.NumTriggers(), 0u);
    EXPECT_EQ(Count(), 0);
}

TEST_F(Emitters, CertainTriggerFiresOnceUntilItsEffectEndsAndItResets) {
    EmitterLibrarySource vent{
        Key("one"), 7, {10, 0, 0}, {EmitterTriggerSource{{10, 0, 0}, 4.0f, 2.0f, 65535}}};
    ArenaChunk chunk(Pack({vent}));
    ASSERT_EQ(EmitterSystem::Loader(chunk.Chunk()), 1);
    EmitterLibrary *lib = mSystem.FindLibrary(Key("one"));
    ASSERT_NE(lib, nullptr);
    mSystem.FireTriggersAt(bVector3(20, 0, 0));
    EXPECT_FALSE(lib->mGroup) << "outside";
    mSystem.FireTriggersAt(bVector3(11, 0, 0));
    ASSERT_TRUE(lib->mGroup);
    EXPECT_EQ(lib->mGroup->mContextFlags, WORLD_EFFECT | TRIGGERED_EFFECT);
    // Ends the effect behind the library's back. mGroup must turn null by itself, since the
    // library would otherwise hold a dangling pointer.
    delete lib->mGroup.get();
    EXPECT_FALSE(lib->mGroup);
    mSystem.FireTriggersAt(bVector3(11, 0, 0));
    EXPECT_FALSE(lib->mGroup) << "fired: not armed";
    // The argument is a clock reading, not a step. Counted from 100, the reset time of 2 ends at
    // 102, so 101 is too early and 103 is late enough.
    mSystem.AdvanceTriggers(100.0f);
    mSystem.FireTriggersAt(bVector3(20, 0, 0));
    mSystem.FireTriggersAt(bVector3(11, 0, 0));
    EXPECT_FALSE(lib->mGroup) << "resetting";
    mSystem.AdvanceTriggers(101.0f);
    mSystem.FireTriggersAt(bVector3(11, 0, 0));
    EXPECT_FALSE(lib->mGroup) << "still inside since re-arming: no roll";
    mSystem.AdvanceTriggers(103.0f);
    // The point has to leave before it can enter again: a trigger goes off on entry, not for as
    // long as the point stays inside.
    mSystem.FireTriggersAt(bVector3(20, 0, 0));
    mSystem.FireTriggersAt(bVector3(11, 0, 0));
    EXPECT_TRUE(lib->mGroup) << "re-armed after the reset time, entered again";
    EXPECT_EQ(EmitterSystem::Unloader(chunk.Chunk()), 1);
}

TEST_F(Emitters, TriggerProbabilitiesAndTheFiringCap) {
    // Probability 0 never fires; a middling one fires on some entries.
    EmitterLibrarySource never{Key("none"), 7, {}, {EmitterTriggerSource{{0, 0, 0}, 4.0f, 0.0f, 0}}};
    EmitterLibrarySource half{Key("five"), 7, {}, {EmitterTriggerSource{{0, 0, 0}, 4.0f, 0.0f, 32768}}};
    std::vector<EmitterLibrarySource> libs{never, half};
    // 70 certain triggers on 70 libraries: 64 fire in the first update.
    EmitterLibrarySource many{Key("one"), 7, {}, {EmitterTriggerSource{{0, 0, 0}, 4.0f, 0.0f, 65535}}};
    for (int i = 0; i < 70; ++i)
        libs.push_back(many);
    ArenaChunk chunk(Pack(libs));
    ASSERT_EQ(EmitterSystem::Loader(chunk.Chunk()), 1);
    // During a cinematic no effect or emitter limit is checked, so the 64 seen below can only come
    // from the cap on firings.
    IsInNIS = 1;
    // Counts by group key, so an effect of the "five" library, which may or may not have fired,
    // does not disturb the total.
    auto certain = [this] {
        int n = 0;
        for (AcidEffect *e = mSystem.FirstEffect(); e; e = e->mNext)
            n += e->mGroup->GetKey() == Key("one");
        return n;
    };
    mSystem.FireTriggersAt(bVector3(0, 0, 0));
    EXPECT_EQ(certain(), 64);
    // The point has not moved, yet the remaining 70 - 64 = 6 fire. A trigger held back by the cap
    // does not lose its entry.
    mSystem.FireTriggersAt(bVector3(0, 0, 0));
    EXPECT_EQ(certain(), 70) << "the rest fire in a later update";
    EmitterLibrary *neverLib = mSystem.FindLibrary(Key("none"));
    ASSERT_NE(neverLib, nullptr);
    EXPECT_FALSE(neverLib->mGroup);
    int fired = 0;
    EmitterLibrary *halfLib = mSystem.FindLibrary(Key("five"));
    for (int i = 0; i < 200; ++i) {
        // Must go before the round starts: an effect left from the last round would be counted
        // again, and its trigger would not become ready.
        if (halfLib->mGroup)
            delete halfLib->mGroup.get();
        // With a reset time of 0, two readings half a unit apart are enough to arm the trigger
        // again. Moving to 100 and back to 0 then makes a new entry.
        mSystem.AdvanceTriggers(static_cast<float>(i));
        mSystem.AdvanceTriggers(static_cast<float>(i) + 0.5f);
        mSystem.FireTriggersAt(bVector3(100, 0, 0));
        mSystem.FireTriggersAt(bVector3(0, 0, 0));
        fired += halfLib->mGroup ? 1 : 0;
    }
    // About 100 of 200 rounds should fire. With independent rolls the standard deviation is about
    // 7, so bounds 50 away leave chance practically no say.
    EXPECT_GT(fired, 50);
    EXPECT_LT(fired, 150);
    EXPECT_FALSE(neverLib->mGroup);
    EXPECT_EQ(EmitterSystem::Unloader(chunk.Chunk()), 1);
}

TEST_F(Emitters, DamagedLibraryPacksAreRefusedWithAMessage) {
    EmitterLibrarySource vent{Key("one"), 7, {}, {EmitterTriggerSource{}, EmitterTriggerSource{}}};
    const std::vector<uint8_t> good = Pack({vent, vent});
    // Each case overwrites one 32-bit word of a good pack of two libraries with two triggers each.
    // The third offset skips the 16-byte header, the first library's 80 bytes and its two
    // triggers' 96, then goes 8 bytes into the second library. It writes 7 to both 16-bit halves,
    // so the trigger count reads 7 where only two follow.
    struct Case {
        const char *name;
        size_t offset; // from the payload's start
        uint32_t value;
        const char *message;
    } cases[] = {
        {"library count past the chunk", 8, 3, "library count runs past the chunk"},
        {"negative library count", 8, 0x80000000u, "library count is negative"},
        {"trigger count past the chunk", 16 + 80 + 96 + 8, 0x00070000u | 7u, "trigger count runs past"},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> bytes = good;
        // Loaded only to measure how far the aligned payload lies from the chunk's start. The same
        // distance then indexes the raw bytes, so padding does not shift the patch.
        ArenaChunk probe(bytes);
        const size_t payload =
            static_cast<size_t>(probe.Chunk()->GetAlignedData(16) - reinterpret_cast<char *>(probe.at));
        const uint32_t v = c.value;
        std::memcpy(&bytes[payload + c.offset], &v, 4);
        ArenaChunk chunk(bytes);
        // Has to exist before the Loader runs, or the message would not be caught.
        PrintCatch print;
        // 1 says that the chunk was recognised, not that it was accepted; only the null chunk at
        // the end gives 0.
        EXPECT_EQ(EmitterSystem::Loader(chunk.Chunk()), 1) << c.name;
        EXPECT_NE(print.Text().find(c.message), std::string::npos) << c.name << ": " << print.Text();
        // In the third case the first library is intact, yet it is not kept either: a pack is
        // taken whole or not at all.
        EXPECT_EQ(mSystem.Libs().size(), 0u) << c.name;
        EXPECT_EQ(mSystem.NumTriggers(), 0u) << c.name;
        EXPECT_EQ(EmitterSystem::Unloader(chunk.Chunk()), 1) << c.name;
    }
    // The effect pack is accepted and its records never touch the effect list.
    ASSERT_NE(Make("one", 0), nullptr);
    ChunkWriter w;
    w.BeginChunk(BCHUNK_EMITTER_PACK);
    for (int i = 0; i < 4 + 36; ++i)
        w.WriteU32(0);
    w.EndChunk();
    ArenaChunk pack(w.Bytes());
    EXPECT_EQ(EmitterSystem::Loader(pack.Chunk()), 1);
    EXPECT_EQ(EmitterSystem::Unloader(pack.Chunk()), 1);
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(EmitterSystem::Loader(nullptr), 0);
}

TEST_F(Emitters, TheStartCellOfAGeneratedTrackCarriesItsWorldEffects) {
    trackw::TrackDescription track;
    trackgen::Region region;
    std::string error;
    ASSERT_TRUE(
        trackw::ReadTrackDescription(
            {"marker SkipFEStartPosition 10 10 0 0", "generate 0 0 100 3 2 texture 16"}, 1, track, error) &&
        trackgen::GenerateRegion("TEST", track, region, error))
        << error;
    int packs = 0;
    // Each section is cut out of the stream by its offset and size and loaded by itself, so the
    // section that holds the libraries can be told from the rest.
    for (const trackw::Section &s : region.Sections) {
        std::vector<uint8_t> bytes(region.Stream.begin() + s.FileOffset,
                                   region.Stream.begin() + s.FileOffset + s.Size);
        ArenaChunk chunk(bytes);
        bChunkWalker walker(chunk.at, static_cast<int>(bytes.size()));
        while (bChunk *c = walker.Next()) {
            if (c->GetID() != BCHUNK_EMITTER_LIBRARY)
                continue;
            ++packs;
            EXPECT_EQ(s.Number, 101) << "the start's cell";
            ASSERT_EQ(EmitterSystem::Loader(c), 1);
            EXPECT_EQ(mSystem.Libs().size(), 3u);
            EXPECT_EQ(mSystem.NumTriggers(), 1u);
            for (const char *name : {"chimney_smoke", "steam_vent", "ramp_dust"}) {
                const EmitterLibrary *lib = mSystem.FindLibrary(Key(name));
                // Holds for "ramp_dust" too, although the vault has no such group: a library is
                // registered without regard to its collection.
                ASSERT_NE(lib, nullptr) << name;
                EXPECT_EQ(lib->SectionNumber, 101);
            }
            // The interest point decides which libraries get an effect in the update; the points
            // passed to FireTriggersAt below only matter to triggers.
            mSystem.mInterestPoints[0] = bVector4(45, 30, 0, 1);
            mSystem.Update(0.0f);
            EXPECT_TRUE(mSystem.FindLibrary(Key("chimney_smoke"))->mGroup) << "smokes once seen";
            EXPECT_FALSE(mSystem.FindLibrary(Key("steam_vent"))->mGroup) << "waits for its trigger";
            mSystem.FireTriggersAt(bVector3(10, 40, 0));
            EXPECT_FALSE(mSystem.FindLibrary(Key("steam_vent"))->mGroup) << "30 m beside the straight";
            mSystem.FireTriggersAt(bVector3(40, 12, 0));
            EXPECT_TRUE(mSystem.FindLibrary(Key("steam_vent"))->mGroup)
                << "a car passing on the straight, 30 m after the start, sets it off";
            // Done inside the loop, because the chunk's memory belongs to this pass and goes away
            // with it.
            EXPECT_EQ(EmitterSystem::Unloader(c), 1);
        }
    }
    EXPECT_EQ(packs, 1);
}

} // namespace
