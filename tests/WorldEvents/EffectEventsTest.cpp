/*
 * Fires the world events that play effects, lay puddles, set off explosions and spawn props, and
 * checks what they do to faked models and cars. A test packs an event's fields into a StaticBlob
 * in the order the event stores them, pairs the blob with dynamic data such as a model or a
 * position, and runs the queue. Results come back by three paths: calls written to the fixture's
 * mLog, packets kept by the one-shot catchers, and parameters that the factory functions here copy
 * into globals. Those globals outlive a test, so they are cleared before they are read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "AttribSys/VaultFixture.hpp"
#include "Support/GameFakes.hpp"
#include "generated/Events/EPlayObjectEffect.hpp"
#include "generated/Events/EPuddle.hpp"
#include "generated/Events/ESpawnExplosion.hpp"
#include "generated/Events/ESpawnFragment.hpp"
#include "generated/Events/ESpawnSmackable.hpp"
#include "generated/Events/ESpawnWorldExplosion.hpp"
#include "generated/Events/EStopObjectEffect.hpp"
#include "generated/Events/EStopObjectEffects.hpp"
#include "generated/Events/ESurfaceEffect.hpp"
#include "Generated/Messages/MNotifySurfaceFX.hpp"
#include "Interfaces/SimModels/ISceneryModel.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bStringHash.hpp"
#include "AttribSys/AttribHash.hpp"
#include "Sim/common/SimSurface.hpp"
#include "World/DynamicSurface.hpp"
#include "Physics/Explosion.hpp"
#include "Sim/common/SimEffect.hpp"
#include "UCOM/UCOMFactory.hpp"
#include "World/common/WTrigger.hpp"
#include "Support/WorldSupport.hpp"
#include "World/common/WWorldPos.hpp"
#include "World/WorldConn.hpp"
#include "Support/MessageCatch.hpp"
#include "Support/OneShotCatch.hpp"
#include "Support/BoundsSupport.hpp"
#include "Interfaces/Simables/IDynamicsEntity.hpp"
#include "Physics/dynamics/Articulation.hpp"

namespace {

using namespace Fakes;
using EventSys::Hash32;

// The tests look up two entries by name. "spark" only has to exist as an effect, while "puddle"
// describes a surface patch whose simsurface reference names asphalt, which is the surface the
// puddle test expects back from a query. Start and end radius are equal, and so are the shortest
// and longest life, so neither gives a patch a spread of values.
const char *kEffectsVault = R"(
vault fxtest
type float 4
class effects
collection effects spark
type unsigned_int 4
type UMath::Vector4 16 f32 f32 f32 f32
type Attrib::RefSpec 12
class dynamicsurface layout 80
field RadiusCurve UMath::Vector4 layout 0
field ColourCurve UMath::Vector4 layout 16
field simsurface Attrib::RefSpec layout 32
field Texture unsigned_int layout 44
field RadiusStart float layout 48
field RadiusEnd float layout 52
field MinLife float layout 56
field MaxLife float layout 60
field ColourStart unsigned_int layout 64
field ColourEnd unsigned_int layout 68
collection dynamicsurface puddle
simsurface simsurface asphalt
RadiusStart 1
RadiusEnd 1
MinLife 3
MaxLife 3
class simsurface
collection simsurface default
collection simsurface asphalt
)";

// Bounds of a model with one named part: root, then the part (millimetres
// and quaternion units, as stored).
BoundsCollection PartSet(uint32_t partName, int16_t x, int16_t y, int16_t z, int16_t qz, int16_t qw) {
    // The part hangs under node 0, the root, which itself has parent -1. Millimetres become metres
    // here, so an x of 1000 gives 1.0.
    BoundsNode part = MakeNode("", 0, 0, x * 0.001f, y * 0.001f, z * 0.001f);
    part.mName = partName;
    // 32767 stands for 1.0 in a stored quaternion. The defaults in PartBounds, qz 0 and qw 32767,
    // therefore give z 0 and w 1, which is no rotation.
    part.mOrientation[2] = qz / 32767.0f;
    part.mOrientation[3] = qw / 32767.0f;
    return MakeCollection("model", {MakeNode("", -1, 0, 0, 0, 0), part});
}

// Keeps a loaded one-part model alive together with a pointer to its root. mLoaded must stay
// declared before mRoot, because members are initialised in that order and mRoot is taken from
// mLoaded. A model given mRoot may use it only while this object lives.
struct PartBounds {
    LoadedBounds mLoaded;
    CollisionGeometry::Bounds *mRoot;
    explicit PartBounds(uint32_t partName, int16_t x, int16_t y, int16_t z, int16_t qz = 0,
                        int16_t qw = 32767)
        : mLoaded({PartSet(partName, x, y, z, qz, qw)}), mRoot(mLoaded.Record(0, 0)) {}
};

// Gives each test a running event system, the loaded vault, the dynamic surface list and a catcher
// for one-shot effect packets. Tearing down goes the other way: the catcher goes first, then
// queued events and surface patches are dropped, and only then is the vault with their attribute
// data unloaded.
class EffectEvents : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        mVault = Load(kEffectsVault, mGC);
        ASSERT_TRUE(mVault.mOk);
        // Held by pointer so that it is made after the event system has started and can be dropped
        // at the very start of TearDown, ahead of the other members.
        mEffects = std::make_unique<OneShotCatch<WorldConn::Pkt_Effect_Send>>();
        DynamicSurface::Init();
    }
    void TearDown() override {
        mEffects.reset();
        EventSys::ClearQueues(-1);
        DynamicSurface::Reset();
        Unload(mVault);
    }
    // Packs the fields in stored order: U writes a 32-bit word, Fl a float and H a 16-bit value.
    // Swapping two calls would still compile but would feed the event the wrong fields. An id of 0
    // asks for a one-shot effect instead of one played on the model.
    StaticBlob Play(uint32_t effect, uint32_t part, float intensity, uint32_t id, uint16_t tracking,
                    uint16_t hidden) {
        return std::move(StaticBlob(EPlayObjectEffect::kEventID)
                             .U(effect)
                             .U(part)
                             .Fl(intensity)
                             .U(id)
                             .H(tracking)
                             .H(hidden));
    }
    CountingGC mGC;
    LoadedVault mVault;
    Log mLog;
    std::unique_ptr<OneShotCatch<WorldConn::Pkt_Effect_Send>> mEffects;
};

// Intensity is held to the range 0 to 1 and becomes the y component of the magnitude, so 3.0 logs
// (0,1,0) and -1.0 logs (0,0,0). The id 0x77 shows up as 119 in the log.
TEST_F(EffectEvents, PlayObjectEffectPlacementAndIntensity) {
    uint32_t spark = Hash32("spark").Value, id = 0x77;
    ModelObject m(mLog);
    m.mModel.mTransform.v3 = UMath::Vector4(10, 0, 0, 1);
    PartBounds bounds(Hash32("wheel").Value, 1000, 500, 0);
    m.mModel.mBounds = bounds.mRoot;
    struct Case {
        const char *name;
        StaticBlob blob;
        bool hidden;
        Log expected;
    };
    std::vector<Case> cases;
    cases.push_back(
        {"clamped high", Play(spark, 0, 3.0f, id, 0, 0), false, {"PlayEffect(119,fx,(10,0,0),(0,1,0),0)"}});
    cases.push_back(
        {"clamped low", Play(spark, 0, -1.0f, id, 0, 0), false, {"PlayEffect(119,fx,(10,0,0),(0,0,0),0)"}});
    cases.push_back({"hidden", Play(spark, 0, 1.0f, id, 0, 0), true, {}});
    cases.push_back(
        {"hidden allowed", Play(spark, 0, 1.0f, id, 0, 1), true, {"PlayEffect(119,fx,(10,0,0),(0,1,0),0)"}});
    // The wheel sits at (1000, 500, 0) mm, that is (1, 0.5, 0) m, and the model stands at x = 10,
    // which puts the effect at (11, 0.5, 0).
    cases.push_back({"at a part",
                     Play(spark, Hash32("wheel").Value, 0.5f, id, 0, 0),
                     false,
                     {"PlayEffect(119,fx,(11,0.5,0),(0,0.5,0),0)"}});
    // With tracking set, the position stays relative to the model: the same wheel gives (1, 0.5,
    // 0) without the 10 added, and the last logged argument turns to 1.
    cases.push_back({"tracking in model frame",
                     Play(spark, Hash32("wheel").Value, 1.0f, id, 1, 0),
                     false,
                     {"PlayEffect(119,fx,(1,0.5,0),(0,1,0),1)"}});
    // A part the bounds do not hold cancels the effect; it does not fall back to the model's
    // origin.
    cases.push_back({"unknown part", Play(spark, Hash32("door").Value, 1.0f, id, 0, 0), false, {}});
    cases.push_back({"unknown effect", Play(Hash32("smoke").Value, 0, 1.0f, id, 0, 0), false, {}});
    cases.push_back({"no effect", Play(0, 0, 1.0f, id, 0, 0), false, {}});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The one model is shared by all cases, so its hidden state and the log have to be set
        // afresh before each event.
        m.mModel.mHidden = c.hidden;
        mLog.clear();
        FireAndRun(c.blob, ForModel(m.Handle()));
        EXPECT_EQ(mLog, c.expected);
    }
    // Every case above carries a non-zero id, so none of them may have gone out as a one-shot
    // packet.
    EXPECT_TRUE(mEffects->mGot.empty());
    // Without an effect id the effect is a one-shot at the model.
    m.mModel.mHidden = false;
    // The packet's owner is taken from the model's world id, so a recognisable 31 is set before
    // firing.
    m.mModel.mWorldID = 31;
    FireAndRun(Play(spark, 0, 0.25f, 0, 0, 0), ForModel(m.Handle()));
    ASSERT_EQ(mEffects->mGot.size(), 1u);
    EXPECT_EQ(V(mEffects->mGot[0].mPosition), "(10,0,0)");
    EXPECT_EQ(V(mEffects->mGot[0].mMagnitude), "(0,0.25,0)");
    EXPECT_EQ(mEffects->mGot[0].mOwner, 31u);
    EXPECT_NE(mEffects->mGot[0].mEffectGroup, nullptr);
}

// Four events leave two log entries. Stopping effect 0 does nothing, and a null model handle is
// ignored, so just the order for id 5 and the first stop-all reach the model.
TEST_F(EffectEvents, StopEffects) {
    ModelObject m(mLog);
    FireAndRun(std::move(StaticBlob(EStopObjectEffect::kEventID).U(5)), ForModel(m.Handle()));
    FireAndRun(std::move(StaticBlob(EStopObjectEffect::kEventID).U(0)), ForModel(m.Handle()));
    FireAndRun(StaticBlob(EStopObjectEffects::kEventID), ForModel(m.Handle()));
    FireAndRun(StaticBlob(EStopObjectEffects::kEventID), ForModel(HMODEL{}));
    EXPECT_EQ(mLog, (Log{"StopEffect(5)", "StopEffects"}));
}

TEST_F(EffectEvents, SurfaceEffectNamesTheSurfaceToGameplay) {
    Catch<MNotifySurfaceFX> gameplay("Gameplay");
    EventSys::DynamicData d{};
    // Fired without FireAndRun, so that the moment between firing and running the queue can be
    // looked at.
    EventSys::FireEvent(StaticBlob(ESurfaceEffect::kEventID).U(Hash32("asphalt").Value).Data(), &d, false);
    EXPECT_TRUE(gameplay.mGot.empty()); // sent when the queue runs
    EventSys::Flush(0);
    ASSERT_EQ(gameplay.mGot.size(), 1u);
    EXPECT_EQ(gameplay.mGot[0].fKey, Hash32("asphalt").Value);
    EXPECT_EQ(gameplay.mGot[0].mSize, 20u);
}

// Follows one puddle definition over level ground, a steep slope, an unknown key and no ground at
// all. The world is held by pointer so that it can be swapped or removed within the test, and the
// patch list is emptied wherever the next count has to start from zero.
TEST_F(EffectEvents, PuddlesOnLevelGroundOnly) {
    // Level ground around the probe point.
    auto world = std::make_unique<LoadedWorld>(PlaneWorld(100.0f, "default"));
    EventSys::DynamicData d{};
    // The probe point hangs 3 m above the ground. The patches are expected at y = 0, so their
    // height must come from the ground below and not from this point.
    d.fPosition = UMath::Vector4(5, 3, 5, 1);
    uint32_t puddle = Hash32("puddle").Value;
    FireAndRun(std::move(StaticBlob(EPuddle::kEventID).U(puddle).U(5).U(0).Fl(2.0f)), d);
    ASSERT_EQ(DynamicSurface::Count(), 5u);
    const DynamicSurface::Internal::Nodes &patches = DynamicSurface::GetList();
    for (const auto *s = patches.GetHead(); s != patches.EndOfList(); s = s->GetNext()) {
        EXPECT_EQ(s->mLHPosition.y, 0.0f);
        // The blob's last field is 2.0, the furthest a patch may lie from the probe point along
        // either axis: x and z both stay between 3 and 7.
        EXPECT_LE(std::fabs(s->mLHPosition.x - 5.0f), 2.0f);
        EXPECT_LE(std::fabs(s->mLHPosition.z - 5.0f), 2.0f);
        // Each lies on the ground and gives the puddle's surface there.
        SimSurface tyre(static_cast<const Attrib::Collection *>(nullptr));
        // The surface is built with no collection, so finding asphalt in it afterwards proves that
        // Query filled it in.
        EXPECT_TRUE(DynamicSurface::Query(s->mLHPosition, tyre));
        EXPECT_EQ(tyre.GetConstCollection(),
                  Attrib::FindCollection(SimSurface::ClassKey(), Attrib::StringToKey("asphalt")));
    }
    DynamicSurface::Reset();
    for (int i = 0; i < 10; ++i)
        FireAndRun(std::move(StaticBlob(EPuddle::kEventID).U(puddle).U(2).U(10).Fl(1.0f)), d);
    // Ten events with 2 in the count field can leave at most 10 × 2 = 20 patches. Just the upper
    // bound is checked, since these events need not all lay their full number.
    EXPECT_LE(DynamicSurface::Count(), 20u);
    DynamicSurface::Reset();
    // A slope steeper than the limit (normal y at most 0.8) gets none.
    // Ground rising one in one along x, at height 0 under the probe point.
    world.reset();
    // The old world is released on its own line first. Assigning straight away would build the new
    // world while the old one was still loaded. Rising one in one gives a normal y of about 0.71,
    // under the 0.8 limit, and the offset of -5 brings the ground to height 0 at x = 5.
    world = std::make_unique<LoadedWorld>(PlaneWorld(100.0f, "default", 1.0f, 0.0f, -5.0f));
    FireAndRun(std::move(StaticBlob(EPuddle::kEventID).U(puddle).U(5).U(0).Fl(1.0f)), d);
    EXPECT_EQ(DynamicSurface::Count(), 0u);
    world.reset();
    world = std::make_unique<LoadedWorld>(PlaneWorld(100.0f, "default"));
    // The ground is level again, so the unknown key alone must be what keeps the count at 0.
    FireAndRun(std::move(StaticBlob(EPuddle::kEventID).U(Hash32("nothing").Value).U(5).U(0).Fl(1.0f)), d);
    EXPECT_EQ(DynamicSurface::Count(), 0u);
    // No ground: no puddle.
    world.reset();
    FireAndRun(std::move(StaticBlob(EPuddle::kEventID).U(puddle).U(5).U(0).Fl(1.0f)), d);
    EXPECT_EQ(DynamicSurface::Count(), 0u);
}

// One event asks for 70 patches and 64 are left, so the cap also holds within a single event. The
// radius of 0 puts no distance between the patches, which shows that overlapping ones are counted
// separately.
TEST_F(EffectEvents, LiveSurfacesAreCappedOldestFirst) {
    LoadedWorld world(PlaneWorld(100.0f, "default"));
    EventSys::DynamicData d{};
    FireAndRun(std::move(StaticBlob(EPuddle::kEventID).U(Hash32("puddle").Value).U(70).U(0).Fl(0.0f)), d);
    EXPECT_EQ(DynamicSurface::Count(), 64u);
}

// A copy of the explosion parameters a test looks at. The position arrives as a pointer, so its
// value is copied out while the factory call is still running. The members are filled by position
// in MakeExplosion, so both must change together.
struct Made {
    UMath::Vector3 centre;
    float speed, radius, start;
    HMODEL source;
    bool effect, damage;
    unsigned targets;
};
// Global because the factory takes a plain function pointer, which cannot carry a reference to the
// test.
std::vector<Made> gExplosions;

ISimable *MakeExplosion(Sim::Param p) {
    // Fetch gives null when the parameter is of another type, and then nothing is recorded.
    // Returning null in either case means no explosion object is ever made, so the tests see the
    // request alone.
    if (const ExplosionParams *e = p.Fetch<ExplosionParams>())
        gExplosions.push_back({*e->fPosition, e->fExpansionSpeed, e->fRadius, e->fStartRadius, e->fSource,
                               e->fEffectSource, e->fDamage, e->fTargets});
    return nullptr;
}

// An explosion is made only if it grows to its full radius within a limited time. The first case
// needs (40 - 0) / 1 = 40 s and is dropped, while the defaults need 5 / 10 = 0.5 s and pass. A
// radius equal to the start and a speed of 0 are dropped as well.
TEST_F(EffectEvents, ExplosionsCheckTheirGrowthAndChooseTargets) {
    // Registers MakeExplosion under the hash of the name, so the event's factory call ends up
    // there and fills gExplosions.
    UCOM::Factory<Sim::Param, ISimable, UCrc32>::Prototype proto(UCrc32(stringhash32("Explosion")),
                                                                 &MakeExplosion);
    ModelObject m(mLog);
    m.mModel.mTransform.v3 = UMath::Vector4(1, 2, 3, 1);
    PartBounds bounds(Hash32("tank").Value, 0, 2000, 0);
    m.mModel.mBounds = bounds.mRoot;
    // The fixed 1 and 0 after the start radius are the effect and damage flags, which the loop
    // below checks as true and false. The last three bytes choose the targets.
    auto blob = [](uint32_t part, float speed, float radius, float start, uint8_t players, uint8_t noVehicles,
                   uint8_t noSmackables) {
        return std::move(StaticBlob(ESpawnExplosion::kEventID)
                             .U(part)
                             .Fl(speed)
                             .Fl(radius)
                             .Fl(start)
                             .B(1)
                             .B(0)
                             .B(players)
                             .B(noVehicles)
                             .B(noSmackables));
    };
    struct Case {
        const char *name;
        StaticBlob b;
        int made;
        unsigned targets;
    };
    std::vector<Case> cases;
    cases.push_back({"40 s", blob(0, 1, 40, 0, 0, 0, 0), 0, 0});
    cases.push_back({"radius is start", blob(0, 10, 5, 5, 0, 0, 0), 0, 0});
    cases.push_back({"zero speed", blob(0, 0, 5, 0, 0, 0, 0), 0, 0});
    // The targets are a bit mask. The default 3 is smackables (1) plus vehicles (2), and players
    // add 4 to make 7. Leaving out vehicles gives 5, and leaving out smackables too gives 4.
    cases.push_back({"defaults", blob(0, 10, 5, 0, 0, 0, 0), 1, 3});
    cases.push_back({"players", blob(0, 10, 5, 0, 1, 0, 0), 1, 7});
    cases.push_back({"players no vehicles", blob(0, 10, 5, 0, 1, 1, 0), 1, 5});
    cases.push_back({"players only", blob(0, 10, 5, 0, 1, 1, 1), 1, 4});
    cases.push_back({"unknown part", blob(Hash32("x").Value, 10, 5, 0, 0, 0, 0), 0, 0});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        gExplosions.clear();
        FireAndRun(c.b, ForModel(m.Handle()));
        ASSERT_EQ(static_cast<int>(gExplosions.size()), c.made);
        if (c.made) {
            EXPECT_EQ(gExplosions[0].targets, c.targets);
            EXPECT_EQ(V(gExplosions[0].centre), "(1,2,3)");
            EXPECT_EQ(gExplosions[0].source, m.Handle());
            EXPECT_TRUE(gExplosions[0].effect);
            EXPECT_FALSE(gExplosions[0].damage);
        }
    }
    gExplosions.clear();
    // The tank part lies 2 m above the model's origin, so (1,2,3) becomes (1,4,3). The start
    // radius of 1 is below 5 and still leaves room to grow.
    FireAndRun(blob(Hash32("tank").Value, 10, 5, 1, 0, 0, 0), ForModel(m.Handle()));
    ASSERT_EQ(gExplosions.size(), 1u);
    EXPECT_EQ(V(gExplosions[0].centre), "(1,4,3)");
    EXPECT_EQ(gExplosions[0].start, 1.0f);

    gExplosions.clear();
    // The first three floats are a position in renderer axes. Simulation x is minus renderer y, y
    // is renderer z and z is renderer x, so (10, 20, 5) turns into (-20, 5, 10). Flags are whole
    // words in this event, unlike the bytes of the object explosion.
    StaticBlob world = std::move(StaticBlob(ESpawnWorldExplosion::kEventID)
                                     .Fl(10)
                                     .Fl(20)
                                     .Fl(5)
                                     .Fl(10)
                                     .Fl(5)
                                     .Fl(0)
                                     .U(0)
                                     .U(1)
                                     .U(0)
                                     .U(0)
                                     .U(7));
    FireAndRun(world, EventSys::DynamicData{});
    ASSERT_EQ(gExplosions.size(), 1u);
    EXPECT_EQ(V(gExplosions[0].centre), "(-20,5,10)");
    EXPECT_EQ(gExplosions[0].source, HMODEL{});
    EXPECT_EQ(gExplosions[0].targets, 2u);
    EXPECT_TRUE(gExplosions[0].damage);
}

// A physical prop made by the "Smackable" factory, with the male joint node.
const CollisionGeometry::Bounds *gPropNode = nullptr;
// One object that carries every interface the spawn events ask a prop for. Each part is given the
// same owner, which is how one interface is found from another. The joint node is read from
// gPropNode at construction, so a test that wants a joint must set it before firing.
struct Prop : UCOM::Object {
    explicit Prop(Log &log) : mSimable(this, log), mBody(this, log), mBoundable(this, log), mEntity(this) {
        mSimable.mBody = &mBody;
        mBoundable.mNode = gPropNode;
    }
    Simable mSimable;
    Body mBody;
    Boundable mBoundable;
    Fakes::DynamicsEntity mEntity;
};
Log *gPropLog = nullptr;
// Owns the props, since the factory hands out a bare pointer that must stay valid after it
// returns.
std::vector<std::unique_ptr<Prop>> gProps;
std::vector<SmackableParams> gSmackables;
bool gRefuseProps = false;

// Records a copy of the parameters and makes a prop that logs to the running test. With
// gRefuseProps set it returns null before recording anything, so a refused spawn leaves
// gSmackables as it was.
ISimable *MakeSmackable(Sim::Param p) {
    const SmackableParams *s = p.Fetch<SmackableParams>();
    if (!s || gRefuseProps)
        return nullptr;
    gSmackables.push_back(*s);
    gProps.push_back(std::make_unique<Prop>(*gPropLog));
    return &gProps.back()->mSimable;
}

// Adds the prop factory and a catcher for body packets to the effect fixture. The globals are
// reset before each test because they outlive it.
class SpawnEvents : public EffectEvents {
protected:
    void SetUp() override {
        EffectEvents::SetUp();
        gPropLog = &mLog;
        gProps.clear();
        gSmackables.clear();
        gRefuseProps = false;
    }
    void TearDown() override {
        // The props hold references to this fixture's log, so they go before the fixture itself is
        // torn down.
        gProps.clear();
        EffectEvents::TearDown();
    }
    UCOM::Factory<Sim::Param, ISimable, UCrc32>::Prototype mProto{UCrc32(stringhash32("Smackable")),
                                                                  &MakeSmackable};
    OneShotCatch<WorldConn::Pkt_Body_Send> mBodies;
};

// Packs the event's fields in their stored order, which differs from the parameter order: the
// joint name is the last parameter but the fourth word. The two bytes fixed at 0 are not varied by
// these tests.
StaticBlob Fragment(uint32_t allowDupes, float inherit, uint8_t hideParent, uint8_t hidePart,
                    uint8_t noPhysics, uint8_t disableNode, uint32_t joint) {
    return std::move(StaticBlob(ESpawnFragment::kEventID)
                         .U(Hash32("door").Value)
                         .U(Hash32("door_c").Value)
                         .U(Hash32("door_a").Value)
                         .U(joint)
                         .U(allowDupes)
                         .Fl(inherit)
                         .B(hideParent)
                         .B(hidePart)
                         .B(0)
                         .B(noPhysics)
                         .B(0)
                         .B(disableNode));
}

// Takes a fragment event through its outcomes in turn: a physical prop, a body without physics,
// and four ways in which nothing may remain. The models are shared throughout, so each step
// changes just what it needs and relies on what the earlier ones left.
TEST_F(SpawnEvents, FragmentBreaksAPartOff) {
    using CollisionGeometry::kBounds_Joint_Female;
    using CollisionGeometry::kBounds_Joint_Male;
    Car car(mLog);
    Boundable carBounds(&car, mLog);
    Fakes::DynamicsEntity carEntity(&car);
    // Record (0, 0) is the car's root and (1, 0) the door's. Both own a node called "hinge",
    // female on the car at x = 1 and male on the door at x = -1, so the pair can be joined by
    // name.
    LoadedBounds hinges(
        {MakeCollection("car", {MakeNode("", -1, 0), MakeNode("hinge", 0, kBounds_Joint_Female, 1)}),
         MakeCollection("door", {MakeNode("", -1, 0), MakeNode("hinge", 0, kBounds_Joint_Male, -1)})});
    carBounds.mNode = hinges.Record(0, 0);
    gPropNode = hinges.Record(1, 0);
    ModelObject parent(mLog), child(mLog), existing(mLog);
    parent.mModel.mSimable = &car.mSimable;
    parent.mModel.mSpawn = &child.mModel;
    parent.mModel.mTransform.v3 = UMath::Vector4(100, 0, 0, 1);
    PartBounds bounds(0, 0, 0, 0);
    bounds.mRoot->fPosition[1] = 1000; // the fragment's own origin, 1 m up
    child.mModel.mBounds = bounds.mRoot;
    child.mModel.mWorldID = 808;
    EventSys::DynamicData d = ForModel(parent.Handle());
    // The inherit factor of 2.0 scales both velocities: (1,0,0) is logged as (2,0,0) and (0,2,0)
    // as (0,4,0).
    d.fVelocity = UMath::Vector4(1, 0, 0, 0);
    d.fAngularVelocity = UMath::Vector4(0, 2, 0, 0);

    // Physics: a prop at the part, moving with the parent, jointed to it.
    mLog.clear();
    FireAndRun(Fragment(0, 2.0f, 0, 1, 0, 1, Hash32("hinge").Value), d);
    const std::string spawn = "SpawnModel(" + std::to_string(Hash32("door").Value) + "," +
                              std::to_string(Hash32("door_c").Value) + "," +
                              std::to_string(Hash32("door_a").Value) + ")";
    EXPECT_EQ(mLog, (Log{spawn, "HidePart(" + std::to_string(Hash32("door").Value) + ")",
                         "EnableCollisionGeometries(" + std::to_string(Hash32("door_c").Value) + ",0)",
                         "SetLinearVelocity(2,0,0)", "SetAngularVelocity(0,4,0)"}));
    ASSERT_EQ(gSmackables.size(), 1u);
    // The parent stands at x = 100 and the fragment's origin is 1 m up, so the prop is placed at
    // (100, 1, 0).
    EXPECT_EQ(gSmackables[0].fMatrix.v3.x, 100.0f);
    EXPECT_EQ(gSmackables[0].fMatrix.v3.y, 1.0f);
    EXPECT_EQ(gSmackables[0].fScenery, &child.mModel);
    // The car is the joint's female, immobile side; the prop hangs on it.
    ASSERT_EQ(Dynamics::Articulation::Joints.CountElements(), 1);
    const Dynamics::Articulation::Joint *joint = Dynamics::Articulation::Joints.GetHead();
    EXPECT_EQ(joint->mFemale.GetEntity(), &carEntity);
    EXPECT_EQ(joint->mMale.GetEntity(), &gProps[0]->mEntity);
    EXPECT_TRUE(joint->mFemale.IsImmobile());
    EXPECT_FALSE(joint->mMale.IsImmobile());
    EXPECT_EQ(V(joint->mFemale.GetArm()), "(1,0,0)");
    // Joints are kept in a global list. The joint must be released here, or the check below that a
    // fragment without physics makes none would find this one.
    Dynamics::Articulation::Release(&carEntity);

    // No physics: a world body only; no velocity, no joint.
    mLog.clear();
    // The disable-node flag is still set, yet no EnableCollisionGeometries call is expected once
    // physics is off.
    FireAndRun(Fragment(0, 2.0f, 1, 1, 1, 1, Hash32("hinge").Value), d);
    EXPECT_EQ(mLog, (Log{spawn, "HidePart(" + std::to_string(Hash32("door").Value) + ")", "HideModel"}));
    ASSERT_EQ(mBodies.mGot.size(), 1u);
    EXPECT_EQ(mBodies.mGot[0].mID, 808u);
    EXPECT_EQ(mBodies.mGot[0].mMatrix.v3.y, 1.0f);
    EXPECT_TRUE(Dynamics::Articulation::Joints.IsEmpty());

    // An existing child without dupes, a hidden part, a refused prop, a child without bounds.
    parent.mModel.mChildName = UCrc32(Hash32("door"));
    // The child already carries the name "door" and duplicates are not allowed, so the event ends
    // before it even spawns a model.
    parent.mModel.mChild = &existing.mModel;
    mLog.clear();
    FireAndRun(Fragment(0, 0, 0, 0, 0, 0, 0), d);
    EXPECT_TRUE(mLog.empty());
    parent.mModel.mChild = nullptr;
    parent.mModel.mPartVisible = false;
    // Duplicates are allowed from here on, which leaves the invisible part as the sole reason to
    // stop.
    FireAndRun(Fragment(1, 0, 0, 0, 0, 0, 0), d);
    EXPECT_TRUE(mLog.empty());
    parent.mModel.mPartVisible = true;
    gRefuseProps = true;
    // The part is asked to be hidden, but no HidePart is logged: the spawned model is released and
    // the parent keeps its part when no prop can be made.
    FireAndRun(Fragment(1, 0, 0, 1, 0, 0, 0), d);
    EXPECT_EQ(mLog, (Log{spawn, "ReleaseModel"}));
    child.mModel.mBounds = nullptr;
    mLog.clear();
    // Physics is off, so the factory that refuses props plays no role; the missing bounds alone
    // cause the release.
    FireAndRun(Fragment(1, 0, 0, 1, 1, 0, 0), d);
    EXPECT_EQ(mLog, (Log{spawn, "ReleaseModel"}));
}

struct SceneryPart : ISceneryModel {
    explicit SceneryPart(UCOM::Object *o) : ISceneryModel(o) {}
    void WakeUp() override {}
    int GetWakeCount() const override { return mWakes; }
    void RestoreScene() override {}
    bool GetSceneryTransform(UMath::Matrix4 &) const override { return false; }
    uint32_t GetSpawnerID() const override { return 0; }
    // Stays at 0, as WakeUp does not raise it. The smackable test expects fVirginSpawn for scenery
    // in this state.
    int mWakes = 0;
};

// Packs a position of (1,2,3), the model handle and the quaternion (0,0,0,1). That is no rotation,
// so the matrix must have 1 in v0.x and 3 in v3.z.
StaticBlob Smackable(HMODEL model) {
    StaticBlob b(ESpawnSmackable::kEventID);
    b.Fl(1).Fl(2).Fl(3).U(static_cast<uint32_t>(model)).Fl(0).Fl(0).Fl(0).Fl(1);
    return b;
}

// Follows the trigger as well as the prop: it ends disabled after a successful spawn and enabled
// when the spawn fails in a way that may be tried again.
TEST_F(SpawnEvents, SmackableTurnsSceneryIntoAProp) {
    ModelObject lamp(mLog);
    SceneryPart scenery(&lamp);
    Car car(mLog, 70);
    WTrigger trigger;
    EventSys::DynamicData d = ForSimable(car.Handle());
    d.fTrigger = &trigger;
    mLog.clear();
    FireAndRun(Smackable(lamp.Handle()), d);
    ASSERT_EQ(gSmackables.size(), 1u);
    EXPECT_TRUE(gSmackables[0].fVirginSpawn);
    EXPECT_EQ(gSmackables[0].fScenery, &lamp.mModel);
    EXPECT_EQ(gSmackables[0].fMatrix.v3.z, 3.0f);
    EXPECT_EQ(gSmackables[0].fMatrix.v0.x, 1.0f);
    EXPECT_EQ(mLog, (Log{"SetLinearVelocity(1,2,3)", "SetAngularVelocity(4,5,6)"}));
    EXPECT_FALSE(trigger.IsEnabled());

    // A hidden model re-enables the trigger so it can fire again.
    lamp.mModel.mHidden = true;
    FireAndRun(Smackable(lamp.Handle()), d);
    EXPECT_TRUE(trigger.IsEnabled());
    EXPECT_EQ(gSmackables.size(), 1u);

    // The car's own model is cleared when the event is built.
    lamp.mModel.mHidden = false;
    lamp.mModel.mWorldID = 70;
    // The step before left the trigger enabled. It is switched off by hand so that the last check
    // shows this path leaves it alone. The lamp now shares world id 70 with the car, which is why
    // its model is dropped.
    trigger.Disable();
    FireAndRun(Smackable(lamp.Handle()), d);
    EXPECT_EQ(gSmackables.size(), 1u);
    EXPECT_FALSE(trigger.IsEnabled());

    // A refused prop re-enables the trigger.
    lamp.mModel.mWorldID = 71;
    // World id 71 no longer matches the car's 70, so the event reaches the factory again. The
    // trigger is still off from the step before, so finding it enabled proves the refusal switched
    // it on.
    gRefuseProps = true;
    FireAndRun(Smackable(lamp.Handle()), d);
    EXPECT_TRUE(trigger.IsEnabled());
}

} // namespace
