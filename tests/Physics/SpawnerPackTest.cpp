// Prop spawners on the sample track: packs loaded in place with trigger
// boxes, a body driven into one, the memory of knocked-over props, pack
// moves, exclusions, animation handles, off-screen release, placing, parts
// and the packs that are refused.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Gameplay/GManager.hpp"
#include "Support/GameplaySupport.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Misc/ResourceFile.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bChunk.hpp"
#include "Physics/Explosion.hpp"
#include "Physics/behaviors/RigidBody.hpp"
#include "PhysicsObjectSupport.hpp"
#include "Sim/common/SimSubSystem.hpp"
#include "Support/WorldSupport.hpp"
#include "World/Props/PropModels.hpp"
#include "World/Props/SpawnerPack.hpp"
#include "World/Scenery.hpp"
#include "World/SmackableRenderConn.hpp"
#include "World/WorldProps.hpp"
#include "World/common/WCollisionAssets.hpp"
#include "World/common/WTrigger.hpp"
#include "World/common/WTriggerManager.hpp"
#include "eventsys/EventSys.hpp"
#include "AI/AIAvoidable.hpp"
#include "generated/Events/ESetAIAvoidable.hpp"
#include "generated/Events/EAnimUpdate.hpp"
#include "tools/lib/BoundsWriter.hpp"
#include "tools/lib/ChunkWriter.hpp"
#include "tools/lib/PropWriter.hpp"
#include "tools/lib/TaggedDataWriter.hpp"

namespace PhysicsTest {
namespace {

using Props::Spawner;
using Props::SpawnerPack;

// The attribute data for every prop in these tests. The barrel's mass of 15 differs from the
// default 10 so that a test can tell which collection was read. The cone has an off-screen timer,
// the post is persistent, and bare has no trigger. The barrel sets none of these, so it serves as
// the plain prop for comparison.
const char *kSpawnerVault = R"(
vault spawnprops
type float 4 f32
type bool 1 u8
type int 4 i32
type Attrib::RefSpec 12
type Attrib::StringKey 8 stringkey
type UMath::Vector3 12 f32 f32 f32
class explosion
class rigidbodyspecs
field GRAVITY float
class smackable
field MASS float
field DETACH_FORCE float
field EventSequencer Attrib::StringKey
field SimplePhysics bool
field AUTO_SIMPLIFY float
field CAN_SIMPLIFY int
field DROPOUT float array
field ALLOW_OFF_WORLD bool
field MOMENT UMath::Vector3
field BEHAVIORS Attrib::StringKey array
field rigidbodyspecs Attrib::RefSpec
field ExplosionEffect float
field AI_AVOIDABLE bool
field CAMERA_AVOIDABLE bool
field KILL_OFF_SCREEN float
field start_sequencer bool
field no_trigger bool
field Persists int
collection explosion default
collection rigidbodyspecs default
GRAVITY -9.81
collection smackable default
MASS 10
collection smackable barrel
MASS 15
collection smackable cone
MASS 3
KILL_OFF_SCREEN 3
AI_AVOIDABLE 1
collection smackable post
MASS 10
Persists 1
collection smackable bare
MASS 10
no_trigger 1
)";

// Records every section whose pursuit-breaker icons come back.
struct Gameplay : GManager {
    // Only the icon restore is replaced; everything else stays the real manager. Tests clear
    // mRestored just before the step they watch, because an earlier load can add to it too.
    Gameplay() : GManager(GameplayKeys::kVaultPackName) {}
    void RestorePursuitBreakerIcons(int section) override { mRestored.push_back(section); }
    std::vector<int> mRestored;
};

// The gameplay manager, on the gameplay data of no objects but the templates.
struct GameplayRun {
    GameplayRun() : mData("", {}, Options()) {}
    static GameplayTest::GameplayOptions Options() {
        GameplayTest::GameplayOptions o;
        o.mManager = new Gameplay;
        return o;
    }
    // The cast holds because Options puts a Gameplay, and no other manager, into the data.
    Gameplay &operator*() { return static_cast<Gameplay &>(mData.Manager()); }
    GameplayTest::GameplayData mData;
};

// The props' render connection: the test serves it by hand.
struct Draw : Sim::Connection {
    // Every open connection is listed in sOpen in the order it was opened, so a test can find a
    // prop's connection by the order in which the props went live.
    explicit Draw(const Sim::ConnectionData &d) : Sim::Connection(d) { sOpen.push_back(this); }
    static Sim::Connection *Make(const Sim::ConnectionData &d) { return new Draw(d); }
    static std::vector<Draw *> sOpen;

protected:
    // Leaves the list before deleting itself, so sOpen holds open connections only. Objects must
    // come from Make's new, and nothing may touch one after it has closed.
    void OnClose() override {
        std::erase(sOpen, this);
        delete this;
    }
    int OnStatusCheck() override { return 1; }
};
std::vector<Draw *> Draw::sOpen;

// Builds one spawner record. The override number also gives the unique ID and the scenery
// instance, so override 1 becomes ID 101 and instance 1; two records with different numbers
// therefore never clash unless a test edits them.
SpawnerRecord At(const char *collision, const char *attributes, float x, float z, uint16_t override,
                 uint32_t exclude = 0) {
    SpawnerRecord s;
    s.CollisionName = stringhash32(collision);
    s.Attributes = Attrib::StringToKey(attributes);
    s.Position[0] = x;
    s.Position[1] = 0.5f;
    s.Position[2] = z;
    s.OverrideNumber = override;
    s.UniqueID = 100u + override;
    s.ExcludeFlags = exclude;
    s.ScenerySection = 101;
    s.SceneryInstance = static_cast<int16_t>(override);
    return s;
}

std::unique_ptr<ArenaImage> Image(const ChunkWriter &w) {
    return std::make_unique<ArenaImage>(w.Bytes());
}

// The chunk header sits at the very start of the image, so the image's data can be read as a chunk
// directly. The pointer is good only as long as the image lives.
bChunk *ChunkOf(const ArenaImage &image) {
    return reinterpret_cast<bChunk *>(image.Data());
}

// Fixture that supplies what a pack needs before it can load: attributes, the sample track,
// collision bounds and a scenery override table. Chunks are used in place, so each image is kept
// in a member until its unloader has run.
class SpawnerPacks : public ObjectFixture {
protected:
    void SetUp() override {
        ObjectFixture::SetUp();
        mProps = Load(kSpawnerVault, mGC);
        ASSERT_TRUE(mProps.mOk);
        // The sample track is looked up under TW_SOURCE_DIR, or under the working directory when
        // that is not set.
        const char *dir = std::getenv("TW_SOURCE_DIR");
        std::string error;
        mWorld = std::make_unique<LoadedWorld>(SampleTrackWorld(dir ? dir : ".", error));
        ASSERT_TRUE(error.empty()) << error;
        std::vector<BoundsCollection> bounds(4);
        const char *names[] = {"barrel", "cone", "post", "flat"};
        // Half extents, in the same order as the names above. The flat one has zero size, which
        // makes it a prop that cannot be built.
        const float halves[][3] = {{0.3f, 0.45f, 0.3f}, {0.2f, 0.35f, 0.2f}, {0.1f, 1.0f, 0.1f}, {0, 0, 0}};
        for (int i = 0; i < 4; ++i) {
            bounds[i].mName = stringhash32(names[i]);
            BoundsNode root;
            root.mFlags = 0x4E;
            for (int k = 0; k < 3; ++k)
                root.mHalf[k] = halves[i][k];
            bounds[i].mNodes.push_back(root);
        }
        // A rack whose lid is a part of its own.
        bounds.emplace_back();
        // The rack has two nodes and the lid names its parent by index, so rack must stay first in
        // mNodes for mParent = 0 to mean it.
        bounds.back().mName = stringhash32("rack");
        BoundsNode rack, lid;
        rack.mFlags = 0x40;
        rack.mHalf[0] = rack.mHalf[1] = rack.mHalf[2] = 1.0f;
        lid.mName = stringhash32("LID");
        lid.mParent = 0;
        lid.mFlags = 0x4E;
        lid.mHalf[0] = lid.mHalf[2] = 0.5f;
        lid.mHalf[1] = 0.1f;
        // The lid's own attributes, used when SpawnModel is given a null attribute key.
        lid.mAttributeName = Attrib::StringToKey("cone");
        bounds.back().mNodes = {rack, lid};
        ChunkWriter bw;
        ASSERT_TRUE(WriteBoundsChunk(bw, bounds, nullptr, error)) << error;
        mBounds = Image(bw);
        ASSERT_EQ(LoaderBounds(ChunkOf(*mBounds)), 1);
        // Eight records give the valid override numbers 0 to 7; the refusal tests use 8 as the
        // first number outside the table.
        Overrides(8);
        Props::ResetTimers();
        // The exclusions and the section memory are globals. They are cleared both here and in
        // TearDown so that no test sees what another one left behind.
        Props::ThePropExclusions = 0;
    }
    void TearDown() override {
        mPacks.clear();
        // Packs still loaded are taken out of the game's list before their images are freed;
        // clearing first would leave that list pointing into freed memory.
        for (auto &p : mLoaded)
            SpawnerPack::Unloader(ChunkOf(*p));
        mLoaded.clear();
        Props::ResetTimers();
        Props::ThePropExclusions = 0;
        // The base fixture is torn down while the overrides, bounds and world are still loaded.
        // The attributes go last of all, the reverse of the loading order.
        ObjectFixture::TearDown();
        UnloaderScenery(ChunkOf(*mOverrides));
        UnloaderBounds(ChunkOf(*mBounds));
        mWorld.reset();
        Unload(mProps);
    }
    // Loads a table of n overrides for section 101, replacing the current one. A test that needs
    // more numbers than the eight from SetUp calls this before it loads its pack.
    void Overrides(int n) {
        // The old table is unloaded before mOverrides is assigned, because that assignment frees
        // the image the table lives in.
        if (mOverrides)
            UnloaderScenery(ChunkOf(*mOverrides));
        std::vector<SceneryOverrideRecord> records;
        for (int i = 0; i < n; ++i)
            records.push_back({101, static_cast<int16_t>(i), 0});
        ChunkWriter w;
        WriteSceneryOverrideChunk(w, records);
        mOverrides = Image(w);
        ASSERT_EQ(LoaderScenery(ChunkOf(*mOverrides)), 1);
    }
    // Writes and loads a pack; the pack in place, or null when refused.
    // `staleLinks` is what the file holds in the pack's own list words.
    SpawnerPack *LoadPack(const std::vector<SpawnerRecord> &spawners, int count = -1, int cut = 0,
                          uint32_t staleLinks = 0) {
        // A count that differs from the number of records is written as it is given, which is how
        // a test makes a pack that lies about its size.
        ChunkWriter w;
        WriteSpawnerPackChunk(w, 101, spawners, count);
        std::vector<uint8_t> bytes = w.Bytes();
        if (cut > 0) {
            bytes.resize(bytes.size() - static_cast<size_t>(cut));
            // The size word at byte 4 is rewritten to the shortened length, less the 8 bytes of
            // the chunk header. The chunk itself stays consistent, so only the pack's own checks
            // can notice what is missing.
            const int32_t size = static_cast<int32_t>(bytes.size() - 8);
            std::memcpy(bytes.data() + 4, &size, 4);
        }
        // The image is kept even when the pack is refused, so that UnloadPack can run the unloader
        // on it as well.
        mLoaded.push_back(std::make_unique<ArenaImage>(bytes));
        if (staleLinks &&
            ChunkOf(*mLoaded.back())->GetAlignedSize(16) >= static_cast<int>(sizeof(SpawnerPack))) {
            // Written straight into the image before the loader sees it, and only if the chunk is
            // large enough to hold the pack's header.
            auto *record = reinterpret_cast<SpawnerPack *>(ChunkOf(*mLoaded.back())->GetAlignedData(16));
            record->mNext.Offset = record->mPrev.Offset = staleLinks;
        }
        // The loader answers 1 for a refused pack too, so the return value does not tell whether
        // the pack was taken.
        EXPECT_EQ(SpawnerPack::Loader(ChunkOf(*mLoaded.back())), 1);
        SpawnerPack *pack = reinterpret_cast<SpawnerPack *>(ChunkOf(*mLoaded.back())->GetAlignedData(16));
        // Being in the list of loaded packs is the sign of acceptance. The pointers are compared
        // without reading through the candidate, whose contents may be bad.
        for (SpawnerPack *p = Props::FirstSpawnerPack(); p; p = p->GetNext())
            if (p == pack)
                return pack;
        return nullptr;
    }
    void UnloadPack() {
        // Works on the pack loaded last, so loads and unloads pair up like a stack. The image is
        // dropped only after the unloader is done with it.
        ASSERT_EQ(SpawnerPack::Unloader(ChunkOf(*mLoaded.back())), 1);
        mLoaded.pop_back();
    }
    // A full body of a car, moving.
    IRigidBody *Car(const UMath::Vector3 &pos, const UMath::Vector3 &vel) {
        // The test that asks for a car kills the things in this list itself when it is finished.
        mThings.push_back(new Thing("unordered", SIMABLE_VEHICLE));
        const UMath::Vector3 zero(0, 0, 0), moment(1, 1, 1), half(0.9f, 0.6f, 2.2f);
        RBComplexParams p(pos, vel, zero, UMath::Matrix4::kIdentity, 1000.0f, moment, half, true, nullptr, 0);
        return static_cast<RigidBody *>(
            mThings.back()->LoadBehavior(UCrc32(0x8BA55001u), UCrc32("RigidBody"), p));
    }
    // Live props only; standing ones do not count. Tests compare it with a value taken beforehand
    // and do not expect a fixed total.
    static std::size_t NumProps() { return UTL::Listable<Smackable, 160>::Count(); }
    // Knocks a standing prop over: it goes live and is released.
    static void KnockOver(Spawner &s) {
        // A failed ASSERT in here leaves only this helper, not the test that called it.
        ASSERT_NE(s.GetModel(), nullptr);
        s.GetModel()->ReleaseModel();
        ASSERT_FALSE(s.IsInstanceVisible());
    }

    LoadedVault mProps;
    std::unique_ptr<LoadedWorld> mWorld;
    std::unique_ptr<ArenaImage> mBounds, mOverrides;
    std::vector<std::unique_ptr<ArenaImage>> mLoaded;
    std::vector<SpawnerPack *> mPacks;
    std::vector<Thing *> mThings;
    // While this is registered, the render connection a live prop opens is a Draw, which is what
    // makes sOpen usable.
    Sim::ConnectionFactory::Prototype mDraw{RenderConn::Pkt_Smackable_Open::SConnectionClass(), &Draw::Make};
};

TEST_F(SpawnerPacks, SpawnersStandWithTriggerBoxesAndABodyDrivenIntoOneMakesItLive) {
    SpawnerPack *pack = LoadPack({At("barrel", "barrel", 5, 120, 0), At("cone", "cone", -5, 120, 1)});
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->EndianSwapped, 1);
    for (int i = 0; i < 2; ++i) {
        Props::Scenery *model = pack->GetSpawner(i).GetModel();
        ASSERT_NE(model, nullptr);
        ASSERT_NE(model->GetTrigger(), nullptr);
        EXPECT_TRUE(model->GetTrigger()->IsEnabled());
        EXPECT_TRUE(pack->GetSpawner(i).IsInstanceVisible());
        EXPECT_EQ(model->GetSpawnerID(), 100u + i);
        // The event ID is the hash of "ESpawnSmackable"; the key test near the end of the file
        // pins the same value.
        EXPECT_EQ(model->GetTrigger()->GetEventData().fEventID, 0xEB626F77u);
        // The event carries the prop's handle, which is how its receiver knows which of the
        // standing props was hit.
        EXPECT_EQ(model->GetTrigger()->GetEventData().fModel,
                  static_cast<uint32_t>(model->GetInstanceHandle()));
    }
    Props::Scenery *barrel = pack->GetSpawner(0).GetModel();
    UMath::Matrix4 m;
    barrel->GetTransform(m);
    EXPECT_EQ(m.v3.z, 120.0f);
    // A car's body from 10 m short of the barrel at 20 m/s.
    Car(UMath::Vector3(5, 0.6f, 110), UMath::Vector3(0, 0, 20));
    const std::size_t before = NumProps();
    // Stops as soon as a prop goes live. The limit of 60 rounds turns a trigger that never fires
    // into a failed assert below instead of an endless loop.
    for (int i = 0; i < 60 && NumProps() == before; ++i) {
        Ticks(1);
        // The order matters: the tick moves the body, the trigger manager then finds the overlap,
        // and the flush delivers the event that makes the prop live.
        WTriggerManager::fgTriggerManager->Update(Sim::kTickDuration);
        EventSys::Flush(0);
    }
    ASSERT_EQ(NumProps(), before + 1);
    Smackable *prop = UTL::Listable<Smackable, 160>::Last();
    EXPECT_EQ(prop->GetModel(), static_cast<IModel *>(barrel));
    // 15 is the barrel's own mass; the default collection would have given 10.
    EXPECT_EQ(prop->GetRigidBody()->GetMass(), 15.0f);
    // Live: the model draws it and the scenery instance is hidden; the cone stands.
    EXPECT_FALSE(pack->GetSpawner(0).IsInstanceVisible());
    EXPECT_FALSE(barrel->GetTrigger()->IsEnabled());
    EXPECT_EQ(barrel->GetWakeCount(), 1);
    EXPECT_TRUE(pack->GetSpawner(1).IsInstanceVisible());
    // Put back, the prop stands as scenery again and the next hit is a first one.
    barrel->RestoreScene();
    EXPECT_TRUE(pack->GetSpawner(0).IsInstanceVisible());
    EXPECT_TRUE(barrel->GetTrigger()->IsEnabled());
    EXPECT_EQ(barrel->GetWakeCount(), 0);
    // The bodies are killed by hand and given one tick, so they are gone before the fixture takes
    // the world away.
    for (Thing *t : mThings)
        t->Kill();
    Ticks(1);
}

// Woken by an event, a standing prop fires its own trigger once; a live
// or hidden one is left alone.
TEST_F(SpawnerPacks, WakingAStandingPropMakesItLiveOnce) {
    SpawnerPack *pack = LoadPack({At("barrel", "barrel", 5, 120, 0), At("cone", "cone", 0, 120, 1)});
    ASSERT_NE(pack, nullptr);
    Props::Scenery *barrel = pack->GetSpawner(0).GetModel();
    Props::Scenery *cone = pack->GetSpawner(1).GetModel();
    // A hidden prop must ignore its wake-up. The single count of before + 1 below then checks two
    // things at once: the barrel went live and the cone did not.
    cone->HideModel();
    EXPECT_TRUE(cone->IsHidden());
    const std::size_t before = NumProps();
    barrel->WakeUp();
    cone->WakeUp();
    EventSys::Flush(0);
    ASSERT_EQ(NumProps(), before + 1);
    EXPECT_EQ((UTL::Listable<Smackable, 160>::Last()->GetModel()), static_cast<IModel *>(barrel));
    EXPECT_FALSE(barrel->GetTrigger()->IsEnabled());
    // The barrel's trigger is disabled by now, so a second wake-up makes no second prop and leaves
    // the wake count at 1.
    barrel->WakeUp();
    EventSys::Flush(0);
    EXPECT_EQ(NumProps(), before + 1);
    EXPECT_EQ(barrel->GetWakeCount(), 1);
    Ticks(1);
}

// The collision objects standing for a resting prop: one box per enabled
// object-colliding box of its bounds, else one for the whole bounds.
TEST_F(SpawnerPacks, ACollisionSceneStandsForTheProp) {
    SpawnerPack *pack = LoadPack({At("barrel", "barrel", 5, 120, 0)});
    ASSERT_NE(pack, nullptr);
    Props::Scenery *barrel = pack->GetSpawner(0).GetModel();
    UMath::Matrix4 m = UMath::Matrix4::kIdentity;
    // The height of 0.45 is the barrel's half height, so a box lowered by that much ends up at
    // exactly 0.
    m.v3 = UMath::Vector4(6, 0.45f, 125, 1);
    barrel->SetEnvironment(Props::BaseModel::ENV_COLLISION, true, m);
    // Collision and trigger exclude each other: asking for the collision environment takes the
    // trigger away, and placing a trigger further down removes the scene.
    EXPECT_EQ(barrel->GetTrigger(), nullptr);
    Props::BaseModel::CollisionScene *scene = barrel->GetCollisionScene();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->NumNodes(), 1u);
    WCollisionObject *object = scene->GetNode(0).mObject;
    ASSERT_NE(object, nullptr);
    // The box's centre sits half its height below the context: its base is the model's place.
    EXPECT_NEAR(object->fMat.v3.y, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(object->fMat.v3.z, 125.0f);
    barrel->DisableEnvironment();
    // Bit 0x20 marks the collision object as disabled. Disabling the environment keeps the scene
    // and its object and only sets the bit; Enable(true) clears it again.
    EXPECT_NE(object->fFlags & 0x20, 0);
    scene->Enable(true);
    EXPECT_EQ(object->fFlags & 0x20, 0);
    // A disabled root adds nothing itself: the scene takes the whole bounds.
    CollisionGeometry::Bounds disabled = *barrel->GetCollisionGeometry();
    disabled.fFlags = 0x45;
    Props::BaseModel::CollisionScene whole(m, &disabled);
    EXPECT_EQ(whole.NumNodes(), 1u);
    // Back to a trigger: the scene goes.
    barrel->PlaceTrigger(m, true);
    EXPECT_EQ(barrel->GetCollisionScene(), nullptr);
    ASSERT_NE(barrel->GetTrigger(), nullptr);
    // The model reports its spawner's place, z = 120, not the matrix at z = 125 that the trigger
    // was just given.
    barrel->GetTransform(m);
    EXPECT_EQ(m.v3.z, 120.0f);
}

// Three props knocked over, the section unloaded and reloaded: by how long
// it was away and whether a race is actively raced.
TEST_F(SpawnerPacks, KnockedOverPropsStayDownForThreeMinutesUnlessARaceIsRaced) {
    struct Case {
        float away;
        bool racing;
        bool down;
    };
    // The limit is 180 seconds. 10 is inside it and 181 just past it; the third row is past it
    // too, but an active race keeps the props down regardless.
    const Case cases[] = {{10.0f, false, true}, {181.0f, false, false}, {181.0f, true, true}};
    std::vector<SpawnerRecord> records;
    for (uint16_t i = 0; i < 6; ++i)
        records.push_back(At("cone", "cone", 2.0f * i, 140, i));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.away);
        GameplayRun run;
        Gameplay &gameplay = *run;
        // Declared after run, so the race status is destroyed while the gameplay manager still
        // exists. It stays null in the cases without a race.
        std::unique_ptr<GRaceStatus> race;
        if (c.racing) {
            race = std::make_unique<GRaceStatus>();
            race->mActivelyRacing = true;
        }
        Props::ResetTimers();
        SpawnerPack *pack = LoadPack(records);
        ASSERT_NE(pack, nullptr);
        for (int i : {1, 3, 4})
            KnockOver(pack->GetSpawner(i));
        // Forgets what the first load recorded, so that the check at the end of the loop sees the
        // reload alone.
        gameplay.mRestored.clear();
        UnloadPack();
        Props::PropSection *record = Props::ThePropSections.Find(101);
        ASSERT_NE(record, nullptr);
        // One bit per spawner index: props 1, 3 and 4 give 2 + 8 + 16 = 0x1A.
        EXPECT_EQ(record->Rebuilds[0], 0x1Au);
        // Moves the remembered time back instead of running the simulation for three minutes.
        record->LastLoadTime = Sim::GetTime() - c.away;
        pack = LoadPack(records);
        ASSERT_NE(pack, nullptr);
        for (int i = 0; i < 6; ++i) {
            const bool gone = c.down && (i == 1 || i == 3 || i == 4);
            EXPECT_EQ(pack->GetSpawner(i).GetModel() == nullptr, gone) << i;
            EXPECT_EQ(pack->GetSpawner(i).IsInstanceVisible(), !gone) << i;
        }
        // The icons come back only when the section is restored in full; a section that keeps its
        // knocked-over props reports nothing.
        EXPECT_EQ(gameplay.mRestored, c.down ? std::vector<int>{} : std::vector<int>{101});
        UnloadPack();
    }
}

// Spawners 100 to 299 excluded (hidden) when the section goes: 100 to 255
// are remembered as down, 256 on come back.
TEST_F(SpawnerPacks, SpawnersFrom256OnAlwaysComeBack) {
    // The default table covers numbers 0 to 7 only; without 300 entries most of these spawners
    // would be rejected for their override number.
    Overrides(300);
    std::vector<SpawnerRecord> records;
    for (uint16_t i = 0; i < 300; ++i)
        records.push_back(At("cone", "cone", 0.5f * (i % 100), 150.0f + i / 100, i, i < 100 ? 0 : 0x2));
    // Set before the load, so the 200 spawners carrying the flag are never made and the count
    // below is 100.
    Props::AddExclusions(0x2);
    SpawnerPack *pack = LoadPack(records);
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(UTL::Countable<Props::Scenery>::Count(), 100u);
    UnloadPack();
    EXPECT_EQ(UTL::Countable<Props::Scenery>::Count(), 0u);
    // Lifted only after the unload. The section's memory has then already recorded the excluded
    // spawners as down, and on the next load that memory alone keeps them away.
    Props::RemoveExclusions(0x2);
    pack = LoadPack(records);
    ASSERT_NE(pack, nullptr);
    int standing = 0;
    for (int i = 0; i < 300; ++i) {
        // The section remembers 256 spawners at most. Numbers 0 to 99 stood all along and 256 to
        // 299 have no bit to be remembered by, so 100 + 44 = 144 stand.
        const bool expected = i < 100 || i >= 256;
        EXPECT_EQ(pack->GetSpawner(i).GetModel() != nullptr, expected) << i;
        standing += pack->GetSpawner(i).GetModel() != nullptr;
    }
    EXPECT_EQ(standing, 144);
}

TEST_F(SpawnerPacks, APersistentPropIsNeverRememberedAsDown) {
    SpawnerPack *pack = LoadPack({At("post", "post", 0, 130, 0), At("cone", "cone", 3, 130, 1)});
    ASSERT_NE(pack, nullptr);
    KnockOver(pack->GetSpawner(0));
    KnockOver(pack->GetSpawner(1));
    UnloadPack();
    // Both props were knocked over, but only bit 1, the cone, is set. The post has Persists in its
    // attributes and leaves no mark, so it would stand again on the next load.
    EXPECT_EQ(Props::ThePropSections.Find(101)->Rebuilds[0], 0x2u);
}

TEST_F(SpawnerPacks, AMoveKeepsEveryModelAndWritesNoSectionMemory) {
    SpawnerPack *pack = LoadPack({At("barrel", "barrel", 5, 120, 0), At("cone", "cone", -5, 120, 1)});
    ASSERT_NE(pack, nullptr);
    Props::Scenery *models[] = {pack->GetSpawner(0).GetModel(), pack->GetSpawner(1).GetModel()};
    const int sections = Props::ThePropSections.Size;
    const std::vector<uint8_t> bytes(mLoaded.back()->Data(), mLoaded.back()->Data() + mLoaded.back()->Size());
    auto moved = std::make_unique<ArenaImage>(bytes);
    // A non-zero offset tells the unloader and the loader that this is a move and not a real
    // unload, so the models are kept. It is the distance from the old image to the new one.
    ChunkMovementOffset = moved->Data() - mLoaded.back()->Data();
    EXPECT_EQ(SpawnerPack::Unloader(ChunkOf(*mLoaded.back())), 1);
    // Copied after the unloader has run, so the new image receives the pack in the state the
    // unloader left it in, including its links to the live models.
    std::memcpy(moved->Data(), mLoaded.back()->Data(), bytes.size());
    EXPECT_EQ(SpawnerPack::Loader(ChunkOf(*moved)), 1);
    // Back to zero at once; otherwise the unload in TearDown would be taken for a move as well.
    ChunkMovementOffset = 0;
    // This frees the old image. From here on, anything still pointing at the old spawners would
    // read freed memory, which is why the back pointers are checked next.
    mLoaded.back() = std::move(moved);
    SpawnerPack *now = reinterpret_cast<SpawnerPack *>(ChunkOf(*mLoaded.back())->GetAlignedData(16));
    EXPECT_EQ(Props::FirstSpawnerPack(), now);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(now->GetSpawner(i).GetModel(), models[i]);
        EXPECT_EQ(models[i]->GetSpawner(), &now->GetSpawner(i));
    }
    // A real unload would have added a section record for the pack.
    EXPECT_EQ(Props::ThePropSections.Size, sections);
    // The moved model still reads its spawner's place.
    UMath::Matrix4 m;
    models[0]->GetTransform(m);
    EXPECT_EQ(m.v3.x, 5.0f);
}

TEST_F(SpawnerPacks, ExclusionsRemoveAndBringBackTheirProps) {
    SpawnerPack *pack = LoadPack({At("cone", "cone", 0, 130, 0, 0x1), At("cone", "cone", 2, 130, 1, 0x5),
                                  At("cone", "cone", 4, 130, 2, 0x4), At("cone", "cone", 6, 130, 3)});
    ASSERT_NE(pack, nullptr);
    // 0x5 is the two bits 0x1 and 0x4. Sharing one bit is enough to be removed, so spawners 0, 1
    // and 2 go and spawner 3, with no flags, stays.
    Props::AddExclusions(0x5);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pack->GetSpawner(i).GetModel() != nullptr, i == 3) << i;
    EXPECT_FALSE(pack->GetSpawner(0).IsInstanceVisible());
    // Restores leave excluded spawners alone.
    Props::RestoreScenery();
    EXPECT_EQ(pack->GetSpawner(0).GetModel(), nullptr);
    // Bit 0x4 still keeps spawner 1 away; spawner 0 comes back.
    Props::RemoveExclusions(0x1);
    EXPECT_NE(pack->GetSpawner(0).GetModel(), nullptr);
    EXPECT_TRUE(pack->GetSpawner(0).IsInstanceVisible());
    EXPECT_EQ(pack->GetSpawner(1).GetModel(), nullptr);
    EXPECT_FALSE(pack->GetSpawner(1).IsInstanceVisible());
    // Clearing a clear bit does nothing; setting a set one neither.
    Props::Scenery *model = pack->GetSpawner(0).GetModel();
    Props::RemoveExclusions(0x1);
    EXPECT_EQ(pack->GetSpawner(0).GetModel(), model);
    // The flags are changed behind the pack's back. Bit 0x4 is already set, so adding it again
    // must not walk the spawners; if it did, spawner 3 would lose its model.
    pack->GetSpawner(2).mExcludeFlags = 0x4;
    pack->GetSpawner(3).mExcludeFlags = 0x4;
    Props::AddExclusions(0x4);
    EXPECT_NE(pack->GetSpawner(3).GetModel(), nullptr);
}

TEST_F(SpawnerPacks, RestoringTheWorldAfterARestartPutsPropsBackAndSetsTheRacingExclusion) {
    GameplayRun run;
    Gameplay &gameplay = *run;
    GRaceStatus race;
    race.mPlayMode = GRaceStatus::kPlayMode_Racing;
    SpawnerPack *pack = LoadPack({At("cone", "cone", 0, 130, 0), At("cone", "cone", 2, 130, 1, 0x4)});
    ASSERT_NE(pack, nullptr);
    KnockOver(pack->GetSpawner(0));
    gameplay.mRestored.clear();
    // An extra remembered section, so that the size of 0 checked below proves the memory was
    // emptied.
    Props::ThePropSections.FindOrAdd(7);
    World_RestoreProps();
    EXPECT_TRUE(pack->GetSpawner(0).IsInstanceVisible());
    EXPECT_EQ(pack->GetSpawner(1).GetModel(), nullptr);
    // Racing sets exclusion bit 0x4, which keeps spawner 1 away even though the whole scenery has
    // just been restored.
    EXPECT_EQ(Props::ThePropExclusions, 0x4u);
    // One call with -1 stands for all sections, in contrast to the single section number passed on
    // a pack load.
    EXPECT_EQ(gameplay.mRestored, std::vector<int>{-1});
    EXPECT_EQ(Props::ThePropSections.Size, 0);
    race.mPlayMode = GRaceStatus::kPlayMode_Roaming;
    World_RestoreProps();
    // Roaming clears the bit again, and clearing it brings the excluded spawner back in the same
    // call.
    EXPECT_EQ(Props::ThePropExclusions, 0u);
    EXPECT_NE(pack->GetSpawner(1).GetModel(), nullptr);
}

// Spawners that cannot be made: no attributes, no geometry, zero size.
TEST_F(SpawnerPacks, PropsThatCannotBeMadeAreHidden) {
    // Each of the first three spawners fails for one reason only, with everything else valid. The
    // pack itself is still accepted, so one bad spawner does not cost the others.
    SpawnerPack *pack = LoadPack({At("cone", "nothing", 0, 130, 0), At("nothing", "cone", 2, 130, 1),
                                  At("flat", "cone", 4, 130, 2), At("cone", "bare", 6, 130, 3)});
    ASSERT_NE(pack, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pack->GetSpawner(i).GetModel(), nullptr) << i;
        EXPECT_FALSE(pack->GetSpawner(i).IsInstanceVisible()) << i;
    }
    // no_trigger: it stands without a trigger.
    ASSERT_NE(pack->GetSpawner(3).GetModel(), nullptr);
    EXPECT_EQ(pack->GetSpawner(3).GetModel()->GetTrigger(), nullptr);
}

TEST_F(SpawnerPacks, BadPacksAreRefusedAndBadSpawnersNeverMade) {
    const std::vector<SpawnerRecord> two = {At("cone", "cone", 0, 130, 0), At("cone", "cone", 2, 130, 1)};
    struct Case {
        const char *what;
        int count;
        int cut;
    };
    // Two records are written each time, so a count of 3 claims more than the data holds. The last
    // row asks for no spawners at all, but cuts so much away that the header itself is incomplete.
    const Case cases[] = {{"more spawners than bytes", 3, 0},
                          {"a count past 2048", 2049, 0},
                          {"a negative count", -5, 0},
                          {"cut short", 2, 10},
                          {"shorter than its header", 0, 140}};
    for (const Case &c : cases) {
        EXPECT_EQ(LoadPack(two, c.count, c.cut), nullptr) << c.what;
        EXPECT_EQ(Props::FirstSpawnerPack(), nullptr) << c.what;
        EXPECT_EQ(UTL::Countable<Props::Scenery>::Count(), 0u) << c.what;
        // Unloading a refused pack must work too, since the game unloads a chunk without knowing
        // that the pack in it was turned down.
        UnloadPack();
    }
    // An override number outside the table: that spawner is never made,
    // the table is never written past; the others stand.
    std::vector<SpawnerRecord> records = two;
    // Override 8 is one past the end of the table of eight, the smallest number that is out of
    // range.
    records.push_back(At("cone", "cone", 4, 130, 8));
    SpawnerPack *pack = LoadPack(records);
    ASSERT_NE(pack, nullptr);
    EXPECT_NE(pack->GetSpawner(0).GetModel(), nullptr);
    EXPECT_NE(pack->GetSpawner(1).GetModel(), nullptr);
    EXPECT_EQ(pack->GetSpawner(2).GetModel(), nullptr);
    Props::RestoreScenery();
    // The restore and the lifting of exclusions are later chances to make the prop, so the bad
    // override number must hold there as well.
    Props::RemoveExclusions(0xFFFF);
    EXPECT_EQ(pack->GetSpawner(2).GetModel(), nullptr);
}

// A refused pack whose file holds list and run-time words naming a loaded
// pack and its model: its unload leaves that pack and its props as they were.
TEST_F(SpawnerPacks, ARefusedPackUnloadedTakesNothingOfTheLoadedOnes) {
    SpawnerPack *good = LoadPack({At("cone", "cone", 0, 130, 0), At("cone", "cone", 2, 130, 1)});
    ASSERT_NE(good, nullptr);
    Props::Scenery *model = good->GetSpawner(0).GetModel();
    ASSERT_NE(model, nullptr);
    // The good pack's own arena offset, planted in the bad pack's two list links. An unloader that
    // followed them would unlink the good pack.
    const uint32_t stale = bArenaOffset(good);
    std::vector<SpawnerRecord> records = {At("cone", "cone", 4, 130, 0)};
    // Names the model of a standing prop. If the refused pack's spawner were cleaned up like a
    // real one, this model would be lost.
    records[0].SimModel = good->GetSpawner(0).mSimModel.Offset;
    records[0].AnimHandle = stale;
    struct Case {
        const char *what;
        int count;
        int cut;
    };
    const Case cases[] = {
        {"more spawners than bytes", 3, 0}, {"a count past 2048", 2049, 0}, {"cut short", 1, 10}};
    for (const Case &c : cases) {
        EXPECT_EQ(LoadPack(records, c.count, c.cut, stale), nullptr) << c.what;
        UnloadPack();
        EXPECT_EQ(Props::FirstSpawnerPack(), good) << c.what;
        EXPECT_EQ(good->GetNext(), nullptr) << c.what;
        // Both links of the good pack are checked, because a wrong unlink could change either one
        // while the pack stays first in the list.
        EXPECT_EQ(good->mPrev.Offset, 0u) << c.what;
        EXPECT_EQ(good->GetSpawner(0).GetModel(), model) << c.what;
        EXPECT_EQ(UTL::Countable<Props::Scenery>::Count(), 2u) << c.what;
    }
}

// What the file holds in a spawner's run-time words means nothing.
TEST_F(SpawnerPacks, RunTimeWordsStartAtZeroOnALoad) {
    std::vector<SpawnerRecord> records = {At("cone", "cone", 0, 130, 0, 0x8)};
    records[0].SimModel = 0x100000u;
    records[0].AnimHandle = 0x100040u;
    // Excluded, the spawner is not made on load, so its run-time words can be seen before a real
    // model overwrites them.
    Props::AddExclusions(0x8);
    SpawnerPack *pack = LoadPack(records);
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->GetSpawner(0).mSimModel.Offset, 0u);
    EXPECT_EQ(pack->GetSpawner(0).mAnimHandle.Offset, 0u);
    Props::RemoveExclusions(0x8);
    EXPECT_NE(pack->GetSpawner(0).GetModel(), nullptr);
}

TEST_F(SpawnerPacks, ASectionFoundAgainBecomesTheNewestAndDropsNothing) {
    Props::PropSectionQ &q = Props::ThePropSections;
    // Each section sets the bit that equals its own ID, so a record that moves within the queue
    // can be recognised by its content and not only by its ID.
    for (int id : {1, 2, 3})
        q.FindOrAdd(id)->Set(id, true);
    Props::PropSection *again = q.FindOrAdd(2);
    // Finding a section moves it to the head, the place of the newest, with its bits intact. The
    // size stays 3, so it was moved and not added twice.
    EXPECT_EQ(again, &q.Slot(q.Head));
    EXPECT_TRUE(again->Test(2));
    EXPECT_EQ(q.Size, 3);
    for (int id : {1, 2, 3}) {
        ASSERT_NE(q.Find(id), nullptr) << id;
        EXPECT_TRUE(q.Find(id)->Test(id)) << id;
    }
    // A full queue drops its oldest for a new section.
    for (int id = 10; id < 10 + Props::PropSectionQ::kMaxSize; ++id)
        q.FindOrAdd(id);
    EXPECT_EQ(q.Size, Props::PropSectionQ::kMaxSize);
    EXPECT_EQ(q.Find(1), nullptr);
    EXPECT_NE(q.Find(10), nullptr);
}

// An animator driven by the test: mX sets where the prop is posed and mState records what the
// spawner asks for. With mPosing off it reports no pose and leaves the outputs untouched.
struct Animator : Props::IAnimator {
    bool GetPropPose(UMath::Matrix4 *transform, UMath::Vector3 *linear, UMath::Vector3 *angular) override {
        if (!mPosing)
            return false;
        *transform = UMath::Matrix4::kIdentity;
        transform->v3 = UMath::Vector4(mX, 0.5f, 125.0f, 1.0f);
        *linear = UMath::Vector3(1, 0, 0);
        *angular = UMath::Vector3(0, 2, 0);
        return true;
    }
    void SetPropState(State state, bool on) override { mState[state] = on; }
    bool GetPropState(State state) override { return mState[state]; }
    bool mState[2] = {true, false};
    bool mPosing = true;
    float mX = 1.0f;
};

TEST_F(SpawnerPacks, AnimatedPropsFollowTheirAnimatorAndHandlesJoinBothSides) {
    Animator animator;
    // ID 0 is refused: it cannot name a prop.
    EXPECT_EQ(Props::SetAnimator(0, &animator), nullptr);
    // The animator registers before the pack exists. At gives override 0 the ID 100, so the
    // spawner finds this waiting handle by that ID when it loads.
    Props::AnimHandle *handle = Props::SetAnimator(100, &animator);
    ASSERT_NE(handle, nullptr);
    SpawnerRecord s = At("cone", "cone", 0, 120, 0);
    s.SpawnFlags = Spawner::SF_ANIMATED;
    SpawnerPack *pack = LoadPack({s});
    ASSERT_NE(pack, nullptr);
    Spawner &spawner = pack->GetSpawner(0);
    EXPECT_EQ(spawner.GetAnimHandle(), handle);
    Props::Scenery *model = spawner.GetModel();
    ASSERT_NE(dynamic_cast<Props::Animation *>(model), nullptr);
    // Posed when made; each animation update moves the spawner and its trigger.
    EXPECT_EQ(spawner.mPosition[0], 1.0f);
    animator.mX = 3.0f;
    Props::Pose();
    EXPECT_EQ(spawner.mPosition[0], 3.0f);
    UMath::Matrix4 m;
    model->GetTrigger()->GetObjectMatrix(m);
    EXPECT_EQ(m.v3.x, 3.0f);
    UMath::Vector3 v;
    model->GetLinearVelocity(v);
    EXPECT_EQ(v.x, 1.0f);
    // The animation update event poses them.
    animator.mX = 5.0f;
    EAnimUpdate::Create(Sim::kTickDuration);
    EventSys::Flush(0);
    EXPECT_EQ(spawner.mPosition[0], 5.0f);
    // Shown and hidden through the animator.
    spawner.HideInstance();
    EXPECT_FALSE(animator.mState[Props::IAnimator::STATE_VISIBLE]);
    EXPECT_FALSE(spawner.IsInstanceVisible());
    spawner.ShowInstance();
    // The animator goes first: the handle lives on with the spawner.
    handle->ReleaseAnimator();
    EXPECT_EQ(Props::AnimHandle::Find(100), handle);
    UnloadPack();
    // A handle lasts until both sides have let go. The animator left above, so unloading the
    // spawner is what frees it.
    EXPECT_EQ(Props::AnimHandle::Find(100), nullptr);
    // 64 handles at most.
    std::vector<Props::AnimHandle *> handles;
    for (uint32_t id = 1; id <= 64; ++id)
        handles.push_back(Props::SetAnimator(id, &animator));
    EXPECT_EQ(Props::SetAnimator(65, &animator), nullptr);
    // Asking again with the same ID and the same animator returns the existing handle, even while
    // all 64 are in use.
    EXPECT_EQ(Props::SetAnimator(64, &animator), handles.back());
    // Another animator asking for a held prop gets nothing: the holder's
    // release would free the handle under it.
    Animator other;
    EXPECT_EQ(Props::SetAnimator(64, &other), nullptr);
    for (Props::AnimHandle *h : handles)
        h->ReleaseAnimator();
    EXPECT_EQ(Props::AnimHandle::Count(), 0u);
    // Two animated spawners of one ID: the handle joins the first only.
    SpawnerRecord twin = s;
    // Only the override number changes; the unique ID stays 100, so both spawners compete for the
    // same handle.
    twin.OverrideNumber = 1;
    pack = LoadPack({s, twin});
    ASSERT_NE(pack, nullptr);
    // No animator is registered at this point, so the spawner's side alone is enough to create the
    // handle.
    EXPECT_NE(pack->GetSpawner(0).GetAnimHandle(), nullptr);
    EXPECT_EQ(pack->GetSpawner(1).GetAnimHandle(), nullptr);
    UnloadPack();
    EXPECT_EQ(Props::AnimHandle::Count(), 0u);
}

// With KILL_OFF_SCREEN 3 and frames of 1 s out of view.
TEST_F(SpawnerPacks, ALivePropOutOfViewIsReleasedOnTheFourthFrame) {
    SpawnerPack *pack = LoadPack({At("cone", "cone", 0, 130, 0), At("barrel", "barrel", 4, 130, 1)});
    ASSERT_NE(pack, nullptr);
    for (int i = 0; i < 2; ++i) {
        Props::Scenery *model = pack->GetSpawner(i).GetModel();
        // Fires the trigger directly, so no body has to be driven into the prop; the flush then
        // makes it live.
        model->GetTrigger()->Fire();
        EventSys::Flush(0);
        ASSERT_NE(model->GetSimable(), nullptr) << i;
    }
    Props::Scenery *cone = pack->GetSpawner(0).GetModel();
    Props::Scenery *barrel = pack->GetSpawner(1).GetModel();
    // Each live prop has opened one connection, in the order they were fired, so sOpen[0] belongs
    // to the cone.
    ASSERT_EQ(Draw::sOpen.size(), 2u);
    EXPECT_EQ(cone->GetOffScreenTimer(), 3.0f);
    // A frame in view puts the timer back.
    cone->OnProcessFrame(1.0f);
    RenderConn::Pkt_Smackable_Service seen;
    seen.mVisible = true;
    // The render side reports visibility through the service call; the prop acts on it in its next
    // frame, not straight away.
    ASSERT_TRUE(Draw::sOpen[0]->Service(&seen));
    cone->OnProcessFrame(1.0f);
    EXPECT_EQ(cone->GetOffScreenTimer(), 3.0f);
    RenderConn::Pkt_Smackable_Service unseen;
    Draw::sOpen[0]->Service(&unseen);
    // Three frames of one second use up the timer of 3 without releasing the prop; the fourth
    // finds nothing left and releases it.
    for (int frame = 1; frame <= 4; ++frame) {
        cone->OnProcessFrame(1.0f);
        barrel->OnProcessFrame(1.0f);
        EXPECT_EQ(cone->GetSimable() == nullptr, frame == 4) << frame;
    }
    // Released for being out of view, the prop does not return as scenery; its instance stays
    // hidden.
    EXPECT_FALSE(pack->GetSpawner(0).IsInstanceVisible());
    // A prop without KILL_OFF_SCREEN stays.
    EXPECT_NE(barrel->GetSimable(), nullptr);
    Ticks(1);
}

TEST_F(SpawnerPacks, PlacingOverNoGroundFailsAndLeavesNoTrigger) {
    const CollisionGeometry::Collection *barrel = CollisionGeometry::Lookup(UCrc32("barrel"));
    ASSERT_NE(barrel, nullptr);
    // Made without a spawner: the caller picks the mesh, bounds and attributes and has to end it
    // with Destroy.
    auto *placeable = new Props::Placeable(
        0x1234u, barrel->GetRoot(), Props::FindAttributes(UCrc32(Attrib::StringToKey("barrel"))), nullptr);
    ASSERT_NE(placeable, nullptr);
    UMath::Matrix4 m = UMath::Matrix4::kIdentity;
    // Far outside the sample track, where there is no ground to stand on. The failed call must
    // leave the model neither live nor with a trigger.
    m.v3 = UMath::Vector4(5000, 10, 5000, 1);
    EXPECT_FALSE(placeable->Place(m, true));
    EXPECT_EQ(placeable->GetTrigger(), nullptr);
    EXPECT_EQ(placeable->GetSimable(), nullptr);
    // Over the track: its base on the ground.
    m.v3 = UMath::Vector4(0, 10, 100, 1);
    const std::size_t before = NumProps();
    ASSERT_TRUE(placeable->Place(m, true));
    EXPECT_EQ(NumProps(), before + 1);
    ASSERT_NE(placeable->GetSimable(), nullptr);
    UMath::Matrix4 at;
    placeable->GetTransform(at);
    // The requested height of 10 is dropped. The centre ends up at the barrel's half height, 0.45,
    // which puts its base at 0.
    EXPECT_FLOAT_EQ(at.v3.y, 0.45f);
    // Picking up ends the live object only. The model is still there and needs its own Destroy.
    placeable->PickUp();
    EXPECT_EQ(placeable->GetSimable(), nullptr);
    placeable->Destroy();
    Ticks(2);
}

// A part of a prop's hierarchy made a model of its own, drawn at once.
TEST_F(SpawnerPacks, SpawnModelMakesAPartModelFromTheHierarchyAndTheBounds) {
    // The model is handed the header alone and reaches the nodes behind it, so the nodes have to
    // follow the header directly in the same block.
    struct Rack {
        ModelHeirarchy header;
        ModelHeirarchy::Node nodes[2];
    };
    void *block = bMalloc(sizeof(Rack), 0);
    ASSERT_NE(block, nullptr);
    auto *h = new (block) Rack();
    h->header.mNumNodes = 2;
    // The root's children are given as a first index and a count: here one child, node 1.
    h->nodes[0].mNumChildren = 1;
    h->nodes[0].mChildIndex = 1;
    h->nodes[1].mNodeName = UCrc32(0x11D0u);
    h->nodes[1].mModelHash = 0xABCu;
    const CollisionGeometry::Collection *rack = CollisionGeometry::Lookup(UCrc32("rack"));
    ASSERT_NE(rack, nullptr);
    auto *model = new Props::Placeable(
        0x1234u, rack->GetRoot(), Props::FindAttributes(UCrc32(Attrib::StringToKey("barrel"))), &h->header);
    ASSERT_NE(model, nullptr);
    const std::size_t open = Draw::sOpen.size();
    // No such node, no such bounds, no such attributes: nothing.
    EXPECT_EQ(model->SpawnModel(UCrc32(0x11D1u), UCrc32("LID"), UCrc32()), nullptr);
    EXPECT_EQ(model->SpawnModel(UCrc32(0x11D0u), UCrc32("LEG"), UCrc32()), nullptr);
    EXPECT_EQ(model->SpawnModel(UCrc32(0x11D0u), UCrc32("LID"), UCrc32(Attrib::StringToKey("nothing"))),
              nullptr);
    // The null attribute key takes the bounds' own: the cone's.
    IModel *part = model->SpawnModel(UCrc32(0x11D0u), UCrc32("LID"), UCrc32());
    ASSERT_NE(part, nullptr);
    auto *base = dynamic_cast<Props::BaseModel *>(part);
    ASSERT_NE(base, nullptr);
    // The part is put together from two sources: its mesh comes from the hierarchy node and its
    // attributes from the bounds node.
    EXPECT_EQ(base->GetRenderMesh(), 0xABCu);
    EXPECT_EQ(part->GetAttributes(), Props::FindAttributes(UCrc32(Attrib::StringToKey("cone"))));
    EXPECT_EQ(part->GetParentModel(), static_cast<IModel *>(model));
    EXPECT_EQ(Draw::sOpen.size(), open + 1);
    EXPECT_FALSE(part->IsHidden());
    model->Destroy();
    // The destroyed model can still be called until the next tick, but must not spawn anything any
    // more.
    EXPECT_EQ(model->SpawnModel(UCrc32(0x11D0u), UCrc32("LID"), UCrc32()), nullptr);
    Ticks(1);
    // The part was never destroyed by hand; its connection closing shows that it went together
    // with its parent.
    EXPECT_EQ(Draw::sOpen.size(), open);
    // Freed last, after the tick that disposed of the model, because the model keeps pointing into
    // this block.
    bFree(block);
}

// A hierarchy of 40 nodes whose root claims 11 children from node 30: the
// last one lies past the end.
struct Heirarchy {
    ModelHeirarchy header{};
    // One node more than mNumNodes will say. The record past the end is real memory with a valid
    // name, so a search that ran too far would find it instead of crashing.
    ModelHeirarchy::Node nodes[41]{};
};

TEST_F(SpawnerPacks, PartsAreFoundInsideTheHierarchyAndTheFirst32AreMasked) {
    void *block = bMalloc(sizeof(Heirarchy), 0);
    ASSERT_NE(block, nullptr);
    auto *h = new (block) Heirarchy();
    h->header.mNumNodes = 40;
    // Node 0's children: nodes 30 to 39 (and a 41st record past the end).
    h->nodes[0].mChildIndex = 30;
    h->nodes[0].mNumChildren = 11;
    for (int i = 30; i < 41; ++i) {
        h->nodes[i].mNodeName = UCrc32(static_cast<uint32_t>(0x500 + i));
        h->nodes[i].mModelHash = 0x900u + static_cast<uint32_t>(i);
    }
    const CollisionGeometry::Collection *cone = CollisionGeometry::Lookup(UCrc32("cone"));
    auto *model = new Props::Placeable(
        0x1234u, cone->GetRoot(), Props::FindAttributes(UCrc32(Attrib::StringToKey("cone"))), &h->header);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->FindHeirarchyChild(UCrc32(0x500u + 31)), 31);
    // Node 40 is among the claimed children, 30 to 40, but the hierarchy ends at node 39, so the
    // search must stop there and return -1.
    EXPECT_EQ(model->FindHeirarchyChild(UCrc32(0x500u + 40)), -1);
    EXPECT_EQ(model->FindHeirarchyChild(UCrc32(0x777u)), -1);
    model->HidePart(UCrc32(0x500u + 31));
    EXPECT_FALSE(model->IsPartVisible(UCrc32(0x500u + 31)));
    // The mask has one bit per node index and starts with all bits set. Hiding node 31 clears the
    // top bit and leaves 0x7FFFFFFF.
    EXPECT_EQ(model->GetChildVisibility(), ~(1u << 31));
    // Node 33 would alias bit 1: it is left alone.
    model->HidePart(UCrc32(0x500u + 33));
    EXPECT_EQ(model->GetChildVisibility(), ~(1u << 31));
    // A node of 32 or above has no bit, so it cannot be hidden and counts as visible. A name that
    // is not in the hierarchy counts as not visible.
    EXPECT_TRUE(model->IsPartVisible(UCrc32(0x500u + 33)));
    EXPECT_FALSE(model->IsPartVisible(UCrc32(0x777u)));
    model->ShowPart(UCrc32(0x500u + 31));
    EXPECT_EQ(model->GetChildVisibility(), 0xFFFFFFFFu);
    model->Destroy();
    Ticks(1);
    bFree(block);
}

// A square of the avoidance grid that neighbours what it overlaps.
class AvoidanceProbe : public AIAvoidable {
public:
    AvoidanceProbe(float x, float z) : AIAvoidable(nullptr), mX(x), mZ(z) {}
    // Reports a fixed place and a radius of 3 on every update, so the neighbours found depend only
    // on where the probe was created.
    bool OnUpdateAvoidable(UMath::Vector3 &position, float &radius) override {
        position = UMath::Vector3(mX, 0.0f, mZ);
        radius = 3.0f;
        return true;
    }
    float mX, mZ;
};

TEST_F(SpawnerPacks, APropMadeAvoidableByItsEventJoinsTheAvoidanceGrid) {
    SpawnerPack *pack = LoadPack({At("barrel", "barrel", 5, 120, 0)});
    ASSERT_NE(pack, nullptr);
    Props::Scenery *barrel = pack->GetSpawner(0).GetModel();
    ASSERT_FALSE(barrel->IsAIAvoidable()) << "barrels are not avoidable by their attributes";
    // The barrel at (5, 120) is about 1.4 from the first probe, well within its radius. The second
    // is 55 away, and the probes are too far apart to find each other.
    AvoidanceProbe probe(6.0f, 121.0f), far(60.0f, 121.0f);
    AIAvoidable::UpdateAllAvoidables(0.25f);
    EXPECT_TRUE(probe.GetAvoidableNeighbors().empty());
    const HMODEL handle = static_cast<IModel *>(barrel)->GetInstanceHandle();
    // The event finds the prop by its model handle. It only makes the prop avoidable; the probe's
    // neighbour list is filled by the update that follows.
    ESetAIAvoidable::Create(handle, 1);
    EventSys::Flush(0);
    EXPECT_TRUE(barrel->IsAIAvoidable());
    AIAvoidable::UpdateAllAvoidables(0.25f);
    ASSERT_EQ(probe.GetAvoidableNeighbors().size(), 1u);
    EXPECT_TRUE(probe.GetAvoidableNeighbors()[0]->IsInGrid());
    EXPECT_TRUE(far.GetAvoidableNeighbors().empty());
    ESetAIAvoidable::Create(handle, 0);
    EventSys::Flush(0);
    EXPECT_FALSE(barrel->IsAIAvoidable());
    // No update runs in between: the entry must vanish as soon as the avoidable goes, or the list
    // would keep a pointer to something that no longer exists.
    EXPECT_TRUE(probe.GetAvoidableNeighbors().empty()) << "its avoidable went, and with it every entry";
}

} // namespace
} // namespace PhysicsTest

namespace PhysicsTest {
namespace {

// The keys the props read, against their names.
TEST(PropKeys, AttributeAndNameKeysAreTheGames) {
    // Each row ties three things together: the readable name, the constant the code uses and the
    // expected number.
    struct Case {
        const char *name;
        uint32_t generated;
        uint32_t key;
    };
    using S = Attrib::Gen::smackable;
    const Case cases[] = {
        {"AI_AVOIDABLE", S::AI_AVOIDABLE_Key(), 0x6E4DE905u},
        {"CAMERA_AVOIDABLE", S::CAMERA_AVOIDABLE_Key(), 0xE9D83D0Cu},
        {"KILL_OFF_SCREEN", S::KILL_OFF_SCREEN_Key(), 0xC141F7F8u},
        {"start_sequencer", S::start_sequencer_Key(), 0x5739788Bu},
        {"no_trigger", S::no_trigger_Key(), 0x73C58CBFu},
        {"Persists", S::Persists_Key(), 0x92694AECu},
        {"smackable", S::ClassKey(), 0xCE70D7DBu},
        {"ROOT", Props::BaseModel::kRootNode, 0x9756DF79u},
        {"ESpawnSmackable", SmackableTrigger::kEventID, 0xEB626F77u},
    };
    for (const Case &c : cases) {
        // Both the hash and the constant are compared with the same literal, so a failure shows
        // which of the two has changed.
        EXPECT_EQ(stringhash32(c.name), c.key) << c.name;
        EXPECT_EQ(c.generated, c.key) << c.name;
    }
}

} // namespace
} // namespace PhysicsTest

namespace PhysicsTest {
namespace {

// The props' unit puts the pack loader and the "SceneryModel" subsystem,
// which forgets every remembered section, into service once.
TEST(PropUnit, RegistersThePackLoaderAndTheSceneryModelSubsystem) {
    // Called twice on purpose: a second call must leave the registrations working as they were.
    InitzWorld3();
    InitzWorld3();
    const bChunkLoader *loader = bChunkLoader::FindLoader(Props::BCHUNK_SMACKABLE_SPAWNER_PACK);
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->GetLoaderFunction(), &Props::SpawnerPack::Loader);
    EXPECT_EQ(loader->GetUnloaderFunction(), &Props::SpawnerPack::Unloader);
    const Sim::SubSystem *system = Sim::SubSystem::FindInit(UCrc32(stringhash32("SceneryModel")));
    ASSERT_NE(system, nullptr);
    // One subsystem object serves both lookups, the one for starting up and the one for restoring.
    EXPECT_EQ(Sim::SubSystem::FindRestore(UCrc32(stringhash32("SceneryModel"))), system);
    Props::ThePropSections.FindOrAdd(3);
    // Runs the start-up hook by hand. The section added just before must be gone afterwards, and
    // the queue empty.
    system->mInit();
    EXPECT_EQ(Props::ThePropSections.Find(3), nullptr);
    EXPECT_EQ(Props::ThePropSections.Size, 0);
}

} // namespace
} // namespace PhysicsTest
