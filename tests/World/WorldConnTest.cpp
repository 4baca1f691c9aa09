// World connections: bodies followed on the presentation side (converted,
// serviced each frame, shared by reference counts), continuous and one-shot
// world effects turned into particles and sounds, the damage-zone tables
// and the surface effect trigger chunk.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "AttribSys/AttribHash.hpp"
#include "AttribSys/VaultFixture.hpp"
#include "Camera/Camera.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Nokra/bChunk.hpp"
#include "Nokra/bStringHash.hpp"
#include "QivXSound/AudioEvent.hpp"
#include "QivXSound/SndCamera.hpp"
#include "Render/AcidEffect.hpp"
#include "Render/EmitterSystem.hpp"
#include "Render/View.hpp"
#include "Sim/common/SimEffect.hpp"
#include "Sim/common/SimPacket.hpp"
#include "World/DamageZone.hpp"
#include "World/WorldBodyConn.hpp"
#include "World/WorldConn.hpp"
#include "World/WorldConnFrame.hpp"
#include "World/WorldEffectConn.hpp"
#include "eventsys/Zodeze.hpp"

namespace {

using WorldConn::Server;

// Text source of the test vault. The 200000 cull distances exceed the 100000 reported when there
// is no camera, so those effects play without one, while "near" with its 10 does not. "plain" and
// "flat" set no curves, "looped" sets both curves but names no sound, and "sided" names no
// AudioFX_SIDE.
const char *kWorldFx = R"(
vault worldfx
type float 4
type UMath::Vector4 16 f32 f32 f32 f32
type Attrib::RefSpec 12
class simsurface
collection simsurface default
collection simsurface gravel
class pvehicle
collection pvehicle car
class smackable
collection smackable cone
class emittergroup
collection emittergroup sparks
class audiofx
collection audiofx thud
collection audiofx front
collection audiofx rear
collection audiofx top
collection audiofx bottom
collection audiofx side
class effects
field emittergroup Attrib::RefSpec
field EmitterQuadratic UMath::Vector4
field AudioQuadratic UMath::Vector4
field InheritVelocity float
field VisualCullDist float
field AudioCullDist float
field AudioFX_DEFAULT Attrib::RefSpec
field AudioFX_FRONT Attrib::RefSpec
field AudioFX_REAR Attrib::RefSpec
field AudioFX_TOP Attrib::RefSpec
field AudioFX_BOTTOM Attrib::RefSpec
field AudioFX_SIDE Attrib::RefSpec
collection effects plain
emittergroup emittergroup sparks
VisualCullDist 200000
AudioCullDist 200000
AudioFX_DEFAULT audiofx thud
collection effects sided
VisualCullDist 200000
AudioCullDist 200000
AudioFX_DEFAULT audiofx thud
AudioFX_FRONT audiofx front
AudioFX_REAR audiofx rear
AudioFX_TOP audiofx top
AudioFX_BOTTOM audiofx bottom
collection effects near
emittergroup emittergroup sparks
VisualCullDist 10
AudioCullDist 10
AudioFX_DEFAULT audiofx thud
collection effects looped
emittergroup emittergroup sparks
EmitterQuadratic 0 0.5 0 0
AudioQuadratic 0.25 1 0 0
InheritVelocity 2
VisualCullDist 200000
AudioCullDist 200000
collection effects flat
emittergroup emittergroup sparks
VisualCullDist 200000
AudioCullDist 200000
)";

const Attrib::Collection *Find(const char *cls, const char *name) {
    return Attrib::FindCollection(Attrib::StringToKey(cls), Attrib::StringToKey(name));
}

// A simulated body or effect owner: fills what it is asked for, or declines.
class Client : public Sim::IServiceable {
public:
    // Counts the call before deciding, so mServices also grows when the client declines. A packet
    // of another type is accepted but left unfilled.
    bool OnService(HSIMSERVICE, Sim::Packet *packet) override {
        ++mServices;
        if (!mAnswer)
            return false;
        if (packet->Type() == WorldConn::Pkt_Body_Service::SType()) {
            auto *p = static_cast<WorldConn::Pkt_Body_Service *>(packet);
            p->mMatrix = mMatrix;
            p->mVelocity = mVelocity;
        }
        return true;
    }
    // Set to false to make the client decline; the packet is then left untouched, whatever mMatrix
    // and mVelocity hold.
    bool mAnswer = true;
    int mServices = 0;
    UMath::Matrix4 mMatrix = UMath::Matrix4::kIdentity;
    UMath::Vector3 mVelocity{0, 0, 0};
};

// Sounds as the audio factory makes them for the "audiofx" class.
class Heard : public ::Sound::AudioEvent {
public:
    // Keeps a copy of the parameters, so a test can still inspect them after a one-shot event has
    // deleted itself.
    explicit Heard(const ::Sound::AudioEventParams &p) : ::Sound::AudioEvent(p) { sMade.push_back(p); }
    // The event owns itself: Release ends its life, so a pointer to it must not be used
    // afterwards. The static counter survives it.
    void Release() override {
        ++sReleased;
        delete this;
    }
    void Pause(bool) override {}
    void Update(const bVector3 &position, const bVector3 &normal, const bVector3 &velocity,
                float magnitude) override {
        ::Sound::AudioEvent::Update(position, normal, velocity, magnitude);
        // Read after the base Update has run, so this is the magnitude the event stored, not just
        // the argument passed in.
        sLast = mParams.mMagnitude;
        ++sUpdates;
    }
    static ::Sound::AudioEvent *Make(const ::Sound::AudioEventParams &p) { return new Heard(p); }
    // Shared by all events of this class, so the fixture's SetUp empties the list and zeroes the
    // counters; otherwise counts would carry over from one test to the next.
    static inline std::vector<::Sound::AudioEventParams> sMade;
    static inline int sReleased = 0, sUpdates = 0;
    static inline float sLast = 0.0f;
};

// The particle system: lists what it made; the one-shot effects are its own
// to delete, the others their connection's.
class Particles : public EmitterSystem {
public:
    AcidEffect *CreateAcidEffect(const Attrib::Collection *group, unsigned int flags) override {
        AcidEffect *e = new AcidEffect(group, flags);
        mMade.push_back(e);
        // The flag decides ownership. Adding a looping effect to mOwned as well would delete it
        // twice, since its connection deletes it too.
        if (flags & FORCED_ALL_TO_ONESHOT)
            mOwned.push_back(e);
        return e;
    }
    ~Particles() override {
        for (AcidEffect *e : mOwned)
            delete e;
    }
    // Holds plain pointers without owning them: tests clear this list between cases, and the
    // one-shot effects stay alive through mOwned.
    std::vector<AcidEffect *> mMade;

private:
    std::vector<AcidEffect *> mOwned;
};

class WorldConns : public ::testing::Test {
protected:
    // The sound prototype and the particle system are in place before InitServices, so both are
    // there for whatever the services create. Loading the vault comes first because the tests look
    // up their collections in it.
    void SetUp() override {
        EventTest::Start();
        mVault = Load(kWorldFx, mGC);
        ASSERT_TRUE(mVault.mOk);
        Heard::sMade.clear();
        Heard::sReleased = Heard::sUpdates = 0;
        mSounds = std::make_unique<::Sound::AudioEventFactory::Prototype>(Attrib::StringToKey("audiofx"),
                                                                          &Heard::Make);
        mParticles = std::make_unique<Particles>();
        gEmitterSystem = mParticles.get();
        // Starts with no jump camera, since that state changes which sounds are culled.
        SndCamera::m_CurCamState[0] = 0;
        WorldConn::InitServices();
    }
    // Runs in the reverse order of SetUp: the services go while the particle system, the sound
    // factory and the attributes still exist. The global pointer is cleared before its object is
    // destroyed.
    void TearDown() override {
        WorldConn::RestoreServices();
        gEmitterSystem = nullptr;
        mParticles.reset();
        mSounds.reset();
        Unload(mVault);
    }
    // Opens a connection for the body with this ID; the caller has to close it with
    // Sim::CloseService. The open packet lives on the stack just for the call, while the client is
    // asked again on later updates and must outlive the connection.
    Sim::Connection *OpenBody(Client &client, const UMath::Matrix4 &m, WUID id) {
        WorldConn::Pkt_Body_Open open(m, id);
        return Sim::OpenService(UCrc32(WorldConn::kWorldServer), &client, &open);
    }
    // Fires a one-shot effect by name. The final 3 is the other object's ID, which the one-shot
    // test looks for in mOtherObject.
    static void Fire(const char *effect, const UMath::Vector3 &position, const UMath::Vector3 &magnitude,
                     WUID owner = 0, const Attrib::Collection *ownerAttributes = nullptr,
                     const Attrib::Collection *context = nullptr) {
        Sim::Effect::Fire(Find("effects", effect), position, magnitude, owner, ownerAttributes, context, 3);
    }
    // Declared before mVault, which is loaded with it, so it is destroyed after the vault.
    CountingGC mGC;
    LoadedVault mVault;
    std::unique_ptr<::Sound::AudioEventFactory::Prototype> mSounds;
    std::unique_ptr<Particles> mParticles;
};

// Compares exactly: the frame conversion just reorders and negates components, so no rounding is
// expected. A negative zero still equals zero here.
void ExpectRow(const bVector4 &r, float x, float y, float z, float w) {
    EXPECT_EQ(r.x, x);
    EXPECT_EQ(r.y, y);
    EXPECT_EQ(r.z, z);
    EXPECT_EQ(r.w, w);
}

// Allows a few units of rounding, as accelerations and scaled velocities come out of arithmetic.
void ExpectVector(const bVector3 &v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

// ---- body connections ----

TEST_F(WorldConns, TheMatrixReachesTheServerConverted) {
    UMath::Matrix4 m;
    // Twelve different values and three different w weights, so that a swapped row, a swapped axis
    // or a lost sign shows up.
    m.v0 = UMath::Vector4(1, 2, 3, 0.25f);
    m.v1 = UMath::Vector4(4, 5, 6, 0.5f);
    m.v2 = UMath::Vector4(7, 8, 9, 0.75f);
    m.v3 = UMath::Vector4(10, 11, 12, 1);
    Client client;
    Sim::Connection *c = OpenBody(client, m, 42);
    ASSERT_NE(c, nullptr);
    const Server::Body *body = WorldConn::_Server->Find(42);
    ASSERT_NE(body, nullptr);
    // Rows conv(R2), -conv(R0), conv(R1), conv(R3) with conv(x, y, z) = (z, -x, y).
    ExpectRow(body->matrix.v0, 9, -7, 8, 0.75f);
    // The w column travels with its row but is not negated: conv(1, 2, 3) is (3, -1, 2), negated
    // (-3, 1, -2), and w stays 0.25.
    ExpectRow(body->matrix.v1, -3, 1, -2, 0.25f);
    ExpectRow(body->matrix.v2, 6, -4, 5, 0.5f);
    ExpectRow(body->matrix.v3, 12, -10, 11, 1);
    // Track data comes in the other way.
    const UMath::Matrix4 back = WorldConn::ToSimulation(body->matrix);
    // Compares bit for bit, so the way back has to undo the conversion without any loss.
    EXPECT_EQ(std::memcmp(&back, &m, sizeof m), 0);
    EXPECT_EQ(body->time, 0.0f);
    Sim::CloseService(c);
    // The connection was the last holder, so closing it removes the body from the server; the
    // pointer taken above is dead from here on.
    EXPECT_EQ(WorldConn::_Server->Find(42), nullptr);
    EXPECT_TRUE(WorldBodyConn::mList.IsEmpty());
}

// Acceleration is the change in converted velocity divided by the frame time, and needs an earlier
// serviced velocity. Body time serves as the mark: while it is 0 there is nothing to compare with.
TEST_F(WorldConns, TheFirstServiceStartsTheClockAndTheSecondGivesAcceleration) {
    Client client;
    Sim::Connection *c = OpenBody(client, UMath::Matrix4::kIdentity, 7);
    const Server::Body *body = WorldConn::_Server->Find(7);
    client.mVelocity = UMath::Vector3(1, 2, 3);
    client.mMatrix.v3 = UMath::Vector4(5, 6, 7, 1);
    WorldConn::UpdateServices(0.5f);
    EXPECT_EQ(body->time, 0.5f);
    ExpectVector(body->velocity, 3, -1, 2);
    // The velocity has jumped from rest to (3, -1, 2), yet this first sample must not be read as a
    // burst of acceleration.
    ExpectVector(body->acceleration, 0, 0, 0);
    ExpectRow(body->matrix.v3, 7, -5, 6, 1);
    client.mVelocity = UMath::Vector3(2, 4, 9);
    WorldConn::UpdateServices(0.5f);
    EXPECT_EQ(body->time, 1.0f);
    // Velocity went from (3, -1, 2) to (9, -2, 4) in renderer axes; the difference (6, -1, 2) over
    // 0.5 gives (12, -2, 4).
    ExpectVector(body->acceleration, 12, -2, 4);
    // A frame of no time leaves no acceleration (and no division by it).
    client.mVelocity = UMath::Vector3(3, 4, 9);
    WorldConn::UpdateServices(0.0f);
    ExpectVector(body->acceleration, 0, 0, 0);
    EXPECT_EQ(body->time, 1.0f);
    Sim::CloseService(c);
}

TEST_F(WorldConns, AFailedServiceClearsAccelerationAndTimeOnly) {
    Client client;
    Sim::Connection *c = OpenBody(client, UMath::Matrix4::kIdentity, 7);
    const Server::Body *body = WorldConn::_Server->Find(7);
    client.mMatrix.v3 = UMath::Vector4(1, 2, 3, 1);
    client.mVelocity = UMath::Vector3(1, 0, 0);
    WorldConn::UpdateServices(0.25f);
    client.mVelocity = UMath::Vector3(2, 0, 0);
    WorldConn::UpdateServices(0.25f);
    // Makes sure there is an acceleration to lose, here (-2 - -1) / 0.25 = -4; otherwise the zero
    // expected after the failure would prove nothing.
    ASSERT_NE(body->acceleration.y, 0.0f);
    client.mAnswer = false;
    // Moves the client far away while it declines: this position must not reach the body.
    client.mMatrix.v3 = UMath::Vector4(50, 50, 50, 1);
    WorldConn::UpdateServices(0.25f);
    // Declining does not stop the requests; the client is still asked in every frame.
    EXPECT_EQ(client.mServices, 3);
    ExpectVector(body->acceleration, 0, 0, 0);
    EXPECT_EQ(body->time, 0.0f);
    // Velocity and matrix keep the last answered values: (2, 0, 0) is (0, -2, 0) in renderer axes,
    // and the position is still the first one, not 50.
    ExpectVector(body->velocity, 0, -2, 0);
    ExpectRow(body->matrix.v3, 3, -1, 2, 1);
    // Service back: the clock starts again without an acceleration.
    client.mAnswer = true;
    client.mVelocity = UMath::Vector3(9, 0, 0);
    WorldConn::UpdateServices(0.25f);
    // The zeroed time makes this a first service again, so the step from 2 to 9 across the gap
    // gives no acceleration.
    ExpectVector(body->acceleration, 0, 0, 0);
    EXPECT_EQ(body->time, 0.25f);
    Sim::CloseService(c);
}

// LockID makes the body on first use and counts holders after that; UnlockID removes it when the
// count reaches 0. WorldConn::Reference wraps the pair and gives its lock back when it goes out of
// scope.
TEST_F(WorldConns, BodiesLiveWhileSomebodyHoldsThem) {
    Server &server = *WorldConn::_Server;
    Server::Body *a = server.LockID(5);
    EXPECT_EQ(server.LockID(5), a);
    server.UnlockID(5);
    EXPECT_EQ(server.Find(5), a);
    server.UnlockID(5);
    EXPECT_EQ(server.Find(5), nullptr);

    // Taken as a baseline, so the checks below measure just what these references add.
    const int refs = WorldConn::world_refcount;
    {
        // ID 0 means no body: the reference locks nothing and its getters answer null.
        WorldConn::Reference none(0);
        EXPECT_FALSE(none.IsLocked());
        EXPECT_EQ(none.GetVelocity(), nullptr);
        WorldConn::Reference first(9);
        WorldConn::Reference second(9);
        // Three, not two: the global count covers references that exist, including the one with ID
        // 0 that holds no body.
        EXPECT_EQ(WorldConn::world_refcount, refs + 3);
        ASSERT_TRUE(first.IsLocked());
        EXPECT_EQ(first.GetMatrix(), second.GetMatrix());
        EXPECT_EQ(server.Find(9)->refcount, 2);
        first.Set(9); // the same ID: no unlock and relock
        EXPECT_EQ(server.Find(9)->refcount, 2);
        // Changing the ID gives up one hold on 9, which second keeps alive, and makes body 10.
        first.Set(10);
        EXPECT_EQ(server.Find(9)->refcount, 1);
        EXPECT_EQ(server.Find(10)->refcount, 1);
    }
    EXPECT_EQ(server.NumBodies(), 0u);
    EXPECT_EQ(WorldConn::world_refcount, refs);

    // With no server a reference has nothing to lock and stays unlocked.
    WorldConn::RestoreServices();
    {
        WorldConn::Reference orphan(9);
        EXPECT_FALSE(orphan.IsLocked());
        orphan.Lock();
        EXPECT_EQ(orphan.GetMatrix(), nullptr);
        Client client;
        // Opening still succeeds with no server running, but the client is not asked for anything
        // by the update that follows.
        Sim::Connection *c = OpenBody(client, UMath::Matrix4::kIdentity, 9);
        ASSERT_NE(c, nullptr);
        WorldConn::UpdateServices(0.1f);
        EXPECT_EQ(client.mServices, 0);
        Sim::CloseService(c);
    }
    // Brings the services back up so that TearDown has something to take down.
    WorldConn::InitServices();
}

// Taking the services down must make open connections drop their bodies, since those belong to the
// server that goes away. Closing the connections later, under a new server, must neither fail nor
// leave a body behind.
TEST_F(WorldConns, ConnectionsLeftOpenLetGoWhenTheServicesGo) {
    Client body;
    Sim::Connection *bodyConn = OpenBody(body, UMath::Matrix4::kIdentity, 40);
    Sim::Effect effect(40, nullptr);
    effect.Set(Find("effects", "looped"), UMath::Vector3(0, 0, 0), UMath::Vector3(0, 1, 0), nullptr, true, 0);
    // The effect's owner ID equals the body's ID, so the effect's connection holds the same body
    // as bodyConn.
    ASSERT_TRUE(WorldEffectConn::mList.GetHead()->GetOwner().IsLocked());
    WorldConn::RestoreServices();
    EXPECT_FALSE(WorldEffectConn::mList.GetHead()->GetOwner().IsLocked());
    // Remembers the count so far, to show that the next update does not ask this client.
    const int services = body.mServices;
    WorldConn::UpdateServices(0.1f);
    EXPECT_EQ(body.mServices, services);
    WorldConn::InitServices();
    Sim::CloseService(bodyConn);
    effect.Stop();
    // Both connections were opened under the previous server; after closing them the new one holds
    // no body on their account.
    EXPECT_EQ(WorldConn::_Server->NumBodies(), 0u);
}

TEST_F(WorldConns, TheServicesHearDamageWhileTheyAreUp) {
    // A baseline, because the count may include handlers other than the two the services add and
    // remove.
    const unsigned up = Zodeze::Handler::Count();
    WorldConn::RestoreServices();
    EXPECT_EQ(WorldConn::_Server, nullptr);
    EXPECT_EQ(Zodeze::Handler::Count(), up - 2);
    WorldConn::InitServices();
    EXPECT_EQ(Zodeze::Handler::Count(), up);
}

TEST_F(WorldConns, AnImmediateUpdatePlacesABodyAndStopsIt) {
    Server &server = *WorldConn::_Server;
    Server::Body *held = server.LockID(11);
    // Motion is written straight into the held body, so that the zeros expected after the send
    // cannot simply be initial values.
    held->velocity = bVector3(1, 2, 3);
    held->acceleration = bVector3(4, 5, 6);
    held->time = 2.0f;
    UMath::Matrix4 m = UMath::Matrix4::kIdentity;
    m.v3 = UMath::Vector4(1, 2, 3, 1);
    WorldConn::Pkt_Body_Send send(m, 11);
    EXPECT_EQ(Sim::SendService(UCrc32(WorldConn::kWorldServer), &send), 0);
    ExpectRow(held->matrix.v3, 3, -1, 2, 1);
    // Identity converts to identity: the first row is conv(0, 0, 1) = (1, 0, 0).
    ExpectRow(held->matrix.v0, 1, 0, 0, 0);
    ExpectVector(held->velocity, 0, 0, 0);
    ExpectVector(held->acceleration, 0, 0, 0);
    EXPECT_EQ(held->time, 0.0f);
    // The send leaves the count as it found it, so the holder's single lock still keeps the body
    // alive.
    EXPECT_EQ(held->refcount, 1);
    server.UnlockID(11);
    // A body nobody holds is made and let go again.
    WorldConn::Pkt_Body_Send other(m, 12);
    Sim::SendService(UCrc32(WorldConn::kWorldServer), &other);
    EXPECT_EQ(server.NumBodies(), 0u);
}

// ---- effects ----

TEST(WorldEffectCurves, IntensityIsKeptToTheUnitRange) {
    const struct {
        UMath::Vector4 curve;
        float m, expected;
    } cases[] = {
        {{0, 1, 0, 0}, 0.4f, 0.4f},      {{0, 1, 0, 0}, 3.0f, 1.0f},
        {{-0.5f, 1, 0, 0}, 0.25f, 0.0f}, {{0.25f, 0, 0, 0}, 0.0f, 0.25f},
        {{0, 0, 1, 0}, 0.5f, 0.25f},     {{0, 0, 0, 1}, 0.5f, 0.125f},
        {{2, 0, 0, 0}, 0.0f, 1.0f},      {{0.1f, 0.2f, 0.3f, 0.4f}, 1.0f, 1.0f},
        {{0, -1, 0, 0}, 2.0f, 0.0f},
    };
    for (const auto &c : cases)
        EXPECT_FLOAT_EQ(WorldConn::Intensity(c.curve, c.m), c.expected) << c.m;
}

// With no curves set, a one-shot takes the length of its magnitude vector as its strength, capped
// at 1, for sound and particles alike. A looping effect without curves behaves differently and
// stays off.
TEST_F(WorldConns, AOneShotWithoutCurvesPlaysItsMagnitude) {
    Fire("plain", UMath::Vector3(1, 2, 3), UMath::Vector3(0, 0.4f, 0));
    ASSERT_EQ(Heard::sMade.size(), 1u);
    EXPECT_FLOAT_EQ(Heard::sMade[0].mMagnitude, 0.4f);
    EXPECT_EQ(Heard::sMade[0].mAttributes.GetCollectionKey(), Attrib::StringToKey("thud"));
    // The position is converted to renderer axes: (1, 2, 3) becomes (3, -1, 2).
    ExpectVector(Heard::sMade[0].mPosition, 3, -1, 2);
    EXPECT_EQ(Heard::sMade[0].mOtherObject, 3u);
    // The event has already been released, and so deleted, when Fire returns; that is why the
    // checks read the recorded parameters.
    EXPECT_EQ(Heard::sReleased, 1); // plays out by itself
    ASSERT_EQ(mParticles->mMade.size(), 1u);
    const AcidEffect &e = *mParticles->mMade[0];
    EXPECT_FLOAT_EQ(e.mIntensity, 0.4f);
    EXPECT_EQ(e.mGroup, Find("emittergroup", "sparks"));
    // Without an owner or context the effect counts as an event sequence effect; the one-shot flag
    // is added for everything fired this way.
    EXPECT_EQ(e.mContextFlags, FORCED_ALL_TO_ONESHOT | EVENT_SEQUENCE_EFFECT);
    EXPECT_TRUE(e.mFlags & AcidEffect::kOneShot);
    EXPECT_TRUE(e.mEmittersOneShot);
    ExpectRow(e.mLocalWorld.v3, 3, -1, 2, 1);
    // Straight up in the simulation is the renderer's up: no tilt.
    ExpectRow(e.mLocalWorld.v2, 0, 0, 1, 0);

    Fire("plain", UMath::Vector3(0, 0, 0), UMath::Vector3(0, 3, 4));
    ASSERT_EQ(Heard::sMade.size(), 2u);
    // (0, 3, 4) has length 5, which is capped at 1.
    EXPECT_EQ(Heard::sMade[1].mMagnitude, 1.0f);
    // No magnitude, no effect; no group, nothing at all.
    Fire("plain", UMath::Vector3(0, 0, 0), UMath::Vector3(0, 0, 0));
    Sim::Effect::Fire(nullptr, UMath::Vector3(0, 0, 0), UMath::Vector3(0, 1, 0), 0, nullptr, nullptr, 0);
    EXPECT_EQ(Heard::sMade.size(), 2u);
    EXPECT_EQ(mParticles->mMade.size(), 2u);
}

// The owner's class picks the car or smackable flag, and a surface as context turns the event
// sequence flag into the collision flag. The last case swaps the roles: a surface as owner and a
// car as context change nothing.
TEST_F(WorldConns, TheOwnerAndContextNameTheEffectsKind) {
    const struct {
        const Attrib::Collection *owner, *context;
        unsigned int flags;
    } cases[] = {
        {nullptr, nullptr, EVENT_SEQUENCE_EFFECT},
        {Find("pvehicle", "car"), nullptr, CAR_EFFECT | EVENT_SEQUENCE_EFFECT},
        {Find("smackable", "cone"), Find("simsurface", "gravel"), SMACKABLE_EFFECT | COLLISION_EFFECT},
        {Find("simsurface", "gravel"), Find("pvehicle", "car"), EVENT_SEQUENCE_EFFECT},
    };
    for (const auto &c : cases) {
        // Forgets the previous case's effect so that index 0 is this case's; the effect itself is
        // freed with the particle system.
        mParticles->mMade.clear();
        Fire("plain", UMath::Vector3(0, 0, 0), UMath::Vector3(0, 1, 0), 0, c.owner, c.context);
        ASSERT_EQ(mParticles->mMade.size(), 1u);
        EXPECT_EQ(mParticles->mMade[0]->mContextFlags, c.flags | FORCED_ALL_TO_ONESHOT);
    }
}

TEST_F(WorldConns, FarEffectsAreCulledButTheJumpCameraHearsNearOnes) {
    // No camera: every view is 100000 away.
    EXPECT_EQ(::Sound::DistanceToView(&bVector3FLT_MAX), 100000.0f);
    // The jump camera extends hearing but not without limit: at 100000 the "near" effect stays
    // silent even with it.
    SndCamera::m_CurCamState[0] = SndCamera::kJumpCam;
    Fire("near", UMath::Vector3(0, 0, 0), UMath::Vector3(0, 1, 0));
    EXPECT_TRUE(Heard::sMade.empty());
    EXPECT_TRUE(mParticles->mMade.empty());

    Camera camera;
    camera.GetCurrentKey().Position = bVector3(100, 0, 0); // renderer frame
    CameraMover mover(EVIEW_NONE, CM_NONE_TYPE);
    mover.pCamera = &camera;
    View *view = View::GetView(EVIEW_PLAYER1);
    ASSERT_TRUE(view->AttachGameCameraMover(&mover));
    // The camera sits at renderer x = 100, so the positions are 100, 160 and 5 away. Against the
    // cull distance of 10, the jump camera lets the sound through at 100 but not at 160, and it
    // never brings the particles back.
    const struct {
        UMath::Vector3 at; // simulation frame: renderer (100 - d, 0, 0) is (0, 0, 100 - d)
        int camState;
        bool sound, particles;
    } cases[] = {
        {{0, 0, 0}, SndCamera::kJumpCam, true, false},    {{0, 0, 0}, 0, false, false},
        {{0, 0, -60}, SndCamera::kJumpCam, false, false}, {{0, 0, 95}, 0, true, true},
        {{0, 0, 95}, SndCamera::kJumpCam, true, true},
    };
    for (const auto &c : cases) {
        Heard::sMade.clear();
        mParticles->mMade.clear();
        SndCamera::m_CurCamState[0] = c.camState;
        Fire("near", c.at, UMath::Vector3(0, 1, 0));
        EXPECT_EQ(Heard::sMade.size(), c.sound ? 1u : 0u) << c.at.z << " " << c.camState;
        EXPECT_EQ(mParticles->mMade.size(), c.particles ? 1u : 0u) << c.at.z << " " << c.camState;
    }
    // The mover and camera are locals, so the view has to let go of them before they are
    // destroyed.
    view->UnattachGameCameraMover(&mover);
    SndCamera::m_CurCamState[0] = 0;
}

TEST_F(WorldConns, AnImpactsSideOfTheOwnerPicksItsSound) {
    // The owner stands at the origin unturned: forward is the simulation's +z.
    Server::Body *owner = WorldConn::_Server->LockID(21);
    owner->matrix = WorldConn::ToPresentation(UMath::Matrix4::kIdentity);
    // Cosines and sines of 40 and 50 degrees: the front sector ends somewhere between them, so 40
    // degrees off the axis is still "front" while 50 falls back to the default sound.
    const float c40 = std::cos(0.6981317f), s40 = std::sin(0.6981317f);
    const float c50 = std::cos(0.87266463f), s50 = std::sin(0.87266463f);
    const struct {
        UMath::Vector3 normal; // simulation frame
        WUID owner;
        const char *sound;
    } cases[] = {
        {{0, 0, -1}, 21, "front"}, {{s40, 0, -c40}, 21, "front"}, {{s50, 0, -c50}, 21, "thud"},
        {{0, 0, 2}, 21, "rear"},   {{0, -1, 0}, 21, "top"},       {{0, 1, 0}, 21, "bottom"},
        {{1, 0, 0}, 21, "thud"},   {{0, 0, -1}, 0, "thud"},
    };
    for (const auto &c : cases) {
        Heard::sMade.clear();
        Fire("sided", UMath::Vector3(0, 0, 0), c.normal, c.owner);
        ASSERT_EQ(Heard::sMade.size(), 1u) << c.sound;
        EXPECT_EQ(Heard::sMade[0].mAttributes.GetCollectionKey(), Attrib::StringToKey(c.sound))
            << c.normal.x << " " << c.normal.y << " " << c.normal.z;
        EXPECT_EQ(Heard::sMade[0].mObject, c.owner);
    }
    WorldConn::_Server->UnlockID(21);
}

TEST_F(WorldConns, ALoopingEffectFollowsItsOwnerAndPausesWithIt) {
    Client body;
    Sim::Connection *bodyConn = OpenBody(body, UMath::Matrix4::kIdentity, 30);
    // Moves the body away from the origin and gives it speed before the effect starts, so that
    // following the owner can be told apart from standing still.
    body.mMatrix.v3 = UMath::Vector4(10, 0, 0, 1);
    body.mVelocity = UMath::Vector3(0, 0, 1);
    WorldConn::UpdateServices(0.1f);
    {
        Sim::Effect effect(30, Find("pvehicle", "car"));
        // The position is an offset in the owner's frame because tracking is on (the true
        // argument), and the surface passed as context adds the collision flag.
        effect.Set(Find("effects", "looped"), UMath::Vector3(0, 1, 0), UMath::Vector3(0, 0.5f, 0),
                   Find("simsurface", "gravel"), true, 8);
        ASSERT_EQ(WorldEffectConn::mList.CountElements(), 1);
        const WorldEffectConn &conn = *WorldEffectConn::mList.GetHead();
        ASSERT_EQ(mParticles->mMade.size(), 1u);
        AcidEffect &particles = *mParticles->mMade[0];
        EXPECT_EQ(particles.mContextFlags, CAR_EFFECT | COLLISION_EFFECT | TRACKED_EFFECT);
        // Set creates the particles, but they stay off until the first service gives them a place
        // and a strength.
        EXPECT_FALSE(particles.IsEnabled());
        EXPECT_EQ(conn.GetSurface().GetCollectionKey(), Attrib::StringToKey("gravel"));

        WorldConn::UpdateServices(0.1f);
        EXPECT_TRUE(particles.IsEnabled());
        // EmitterQuadratic has a linear term of 0.5, so a magnitude of 0.5 gives 0.25.
        EXPECT_FLOAT_EQ(particles.mIntensity, 0.25f);
        // Tracked: the owner's frame, turned into the renderer's.
        ExpectRow(particles.mLocalWorld.v3, 0, -10, 1, 1);
        // The owner's velocity (0, 0, 1) is (1, 0, 0) in renderer axes, times the InheritVelocity
        // of 2.
        ExpectVector(particles.mInheritVelocity, 2, 0, 0);
        ASSERT_EQ(Heard::sMade.size(), 0u); // the surface class has no sound
        EXPECT_TRUE(conn.IsSilent());

        effect.Pause(true);
        WorldConn::UpdateServices(0.1f);
        EXPECT_TRUE(conn.IsPaused());
        EXPECT_FALSE(particles.IsEnabled());
        effect.Pause(false);
        body.mMatrix.v3 = UMath::Vector4(12, 0, 0, 1);
        // Two frames, so the owner's new position has reached the effect whichever of the two
        // connections is serviced first.
        WorldConn::UpdateServices(0.1f);
        WorldConn::UpdateServices(0.1f);
        EXPECT_FALSE(conn.IsPaused());
        EXPECT_TRUE(particles.IsEnabled());
        ExpectRow(particles.mLocalWorld.v3, 0, -12, 1, 1);
        EXPECT_EQ(Heard::sMade.size(), 0u);

        // The particle system may take its effect back early.
        delete mParticles->mMade[0];
        mParticles->mMade.clear();
        EXPECT_EQ(conn.GetEmitters(), nullptr);
        WorldConn::UpdateServices(0.1f);
    }
    EXPECT_TRUE(WorldEffectConn::mList.IsEmpty());
    // The effect ended with its scope and gave up its hold on the owner; the remaining one is the
    // body's own connection.
    EXPECT_EQ(WorldConn::_Server->Find(30)->refcount, 1);
    Sim::CloseService(bodyConn);
}

TEST_F(WorldConns, ALoopingSoundComesAndGoesWithItsStrength) {
    // A context that is no surface leaves the default surface, whose class
    // has no sound here: silent from the first try, and for good.
    Sim::Effect effect(0, nullptr);
    effect.Set(Find("effects", "looped"), UMath::Vector3(0, 0, 0), UMath::Vector3(0, 0.5f, 0),
               Find("audiofx", "thud"), false, 0);
    const WorldEffectConn &conn = *WorldEffectConn::mList.GetHead();
    EXPECT_EQ(conn.GetSurface().GetCollectionKey(), 0xEEC2271Au);
    WorldConn::UpdateServices(0.1f);
    WorldConn::UpdateServices(0.1f);
    EXPECT_TRUE(conn.IsSilent());
    EXPECT_TRUE(Heard::sMade.empty());

    // With the surface class answering, the sound follows the strength.
    ::Sound::AudioEventFactory::Prototype surfaceSounds(0xFB111FEFu, &Heard::Make);
    Sim::Effect loud(0, nullptr);
    loud.Set(Find("effects", "looped"), UMath::Vector3(0, 0, 0), UMath::Vector3(0, 0.5f, 0), nullptr, false,
             0);
    const WorldEffectConn &second = *WorldEffectConn::mList.GetTail();
    WorldConn::UpdateServices(0.1f);
    // One sound, although two effects are running: the first failed to get one earlier and does
    // not try again now that the class answers.
    ASSERT_EQ(Heard::sMade.size(), 1u);
    // AudioQuadratic is 0.25 + 1*m, so 0.5 gives 0.75; the weaker 0.25 set below gives 0.5.
    EXPECT_FLOAT_EQ(Heard::sMade[0].mMagnitude, 0.75f);
    ASSERT_NE(second.GetAudioEvent(), nullptr);
    loud.Set(Find("effects", "looped"), UMath::Vector3(0, 0, 0), UMath::Vector3(0, 0.25f, 0), nullptr, false,
             0);
    WorldConn::UpdateServices(0.1f);
    // The running event is updated with the new strength rather than replaced; the final count of
    // two sounds confirms it.
    EXPECT_FLOAT_EQ(Heard::sLast, 0.5f);
    loud.Pause(true);
    WorldConn::UpdateServices(0.1f);
    // Pausing releases the sound instead of holding it, so resuming has to make a new one.
    EXPECT_EQ(second.GetAudioEvent(), nullptr);
    EXPECT_EQ(Heard::sReleased, 1);
    loud.Pause(false);
    WorldConn::UpdateServices(0.1f);
    EXPECT_EQ(Heard::sMade.size(), 2u);
}

// Unlike a one-shot, a looping effect does not fall back to its raw magnitude: the particles are
// created, but with no curve their strength is never enough to switch them on.
TEST_F(WorldConns, ALoopingEffectWithoutCurvesStaysDark) {
    Sim::Effect effect(0, nullptr);
    effect.Set(Find("effects", "flat"), UMath::Vector3(0, 0, 0), UMath::Vector3(0, 1, 0), nullptr, false, 0);
    WorldConn::UpdateServices(0.1f);
    ASSERT_EQ(mParticles->mMade.size(), 1u);
    EXPECT_FALSE(mParticles->mMade[0]->IsEnabled());
}

// ---- tables and chunks ----

TEST(WorldTables, DamageZonesAnswerWithinTheirTablesOnly) {
    EXPECT_STREQ(DamageZone::GetSystemName(0).mName, "DZ_FRONT");
    EXPECT_EQ(DamageZone::GetSystemName(9).mHash, Attrib::StringToKey("DZ_BOTTOM"));
    EXPECT_EQ(DamageZone::GetSystemName(10).mName, nullptr);
    EXPECT_EQ(DamageZone::GetSystemName(10).mHash, 0u);
    EXPECT_EQ(DamageZone::GetSystemName(0xFFFFFFFFu).mName, nullptr);
    EXPECT_EQ(DamageZone::GetDamageStimulus(0), 0x5E6906CDu);
    EXPECT_EQ(DamageZone::GetDamageStimulus(6), 0x95D2A082u);
    EXPECT_EQ(DamageZone::GetImpactStimulus(6), 0x89B3FB50u);
    EXPECT_EQ(DamageZone::GetDamageStimulus(7), 0u);
    EXPECT_EQ(DamageZone::GetImpactStimulus(100), 0u);
}

TEST(WorldTables, SurfaceEffectTriggersTakeWhatTheChunkHolds) {
    // The chunk ID is the hash of its name with the top bit cleared.
    EXPECT_EQ(bStringHash("BCHUNK_SURFACE_EFFECT_TRIGGER") & 0x7FFFFFFFu, BCHUNK_SURFACE_EFFECT_TRIGGER);
    bChunkLoader *loader = bChunkLoader::FindLoader(BCHUNK_SURFACE_EFFECT_TRIGGER);
    ASSERT_NE(loader, nullptr);
    alignas(16) static unsigned char buffer[512];
    // The header 4 bytes past a boundary: its data starts 12 past, 4 short of the next.
    bChunk *chunk = reinterpret_cast<bChunk *>(buffer + 4);
    const struct {
        int size, records;
    } cases[] = {{204, 2}, {4 + 191, 1}, {4 + 192, 2}, {4, 0}, {3, 0}, {0, 0}, {-400, 0}};
    for (const auto &c : cases) {
        chunk->ID = BCHUNK_SURFACE_EFFECT_TRIGGER;
        chunk->Size = c.size;
        EXPECT_EQ(loader->GetLoaderFunction()(chunk), 1);
        EXPECT_EQ(gNumSETriggers, c.records) << c.size;
        if (c.records) {
            // The table points into the chunk itself, at the next 16-byte boundary, and is not a
            // copy; the chunk's memory has to stay in place until it is unloaded.
            EXPECT_EQ(reinterpret_cast<unsigned char *>(gSETriggerTable), buffer + 16);
        }
        EXPECT_EQ(loader->GetUnloaderFunction()(chunk), 1);
        // Unloading clears both the count and the pointer, so nothing refers to the chunk's memory
        // afterwards.
        EXPECT_EQ(gNumSETriggers, 0);
        EXPECT_EQ(gSETriggerTable, nullptr);
    }
    chunk->ID = 0x1234;
    // A chunk with another ID is answered with 0, meaning not handled, where its own chunk gives 1
    // even when it holds no records.
    EXPECT_EQ(LoaderSurfaceEffectTriggers(chunk), 0);
}

} // namespace
