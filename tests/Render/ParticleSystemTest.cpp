// Particle effects, their emitters and the clouds they fill: when and how
// many particles are spawned, where, how they move and die, and how clouds
// are lent, shared and taken back.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AttribSys/AttribHash.hpp"
#include "AttribSys/AttribSys.hpp"
#include "AttribSys/VaultFixture.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Render/AcidEffect.hpp"
#include "Render/AcidEmitter.hpp"
#include "Render/AcidForceField.hpp"
#include "Render/AcidParticleCloud.hpp"
#include "Render/EmitterSystem.hpp"
#include "Render/Flares.hpp"

namespace {

// Checks the particle system from emitter data down to single particles. The vault below gives
// each emitter collection only the values one case needs, and most groups wrap one emitter under
// the same name. The fixture loads it and puts a fresh EmitterSystem behind the global pointer.
// Effects are then made by group name, stepped by hand with fixed frame times, and judged by their
// emitters and by the clouds the system has in use. The later tests go below effects: they ask the
// system for clouds directly, or drive a cloud or a force field of their own. Updating an effect
// spawns particles, while updating the system or a cloud ages and moves them, so the tests choose
// which to call.
const char *kParticles = R"(
vault particlestreams
type float 4
type bool 1 u8
type int 4 i32
type unsigned_int 4 u32
type Attrib::RefSpec 12
type UMath::Vector4 16 f32 f32 f32 f32
type UMath::Vector2 8 f32 f32
type ParticleAnimationInfo 8 i32 u8 u8
type ParticleTextureRecord 8 namehash u32
class emitterdata
field VolumeExtent UMath::Vector4
field VelocityStart UMath::Vector4
field AccelStart UMath::Vector4
field Size UMath::Vector4
field NumParticles float
field NumParticlesVariance float
field MinParticlesPerMeter float
field Life float
field OnCycle float
field OffCycle float
field IsOneShot bool
field EliminateUnnecessaryRandomness bool
field Gravity float
field Drag float
field TextureAnimation ParticleAnimationInfo
field Texture ParticleTextureRecord
collection emitterdata steady
NumParticles 8
Life 2
collection emitterdata dense
NumParticles 0.001
MinParticlesPerMeter 5
Life 2
collection emitterdata long
NumParticles 100
Life 100
collection emitterdata burst
NumParticles 20
Life 0.5
IsOneShot 1
collection emitterdata onlyon
NumParticles 10
Life 1
OnCycle 0.5
collection emitterdata pulse
NumParticles 60
Life 1
OnCycle 0.05
IsOneShot 1
collection emitterdata fast
NumParticles 6000
Life 5
collection emitterdata falling
Gravity 9.8
Drag 0.1
Life 5
collection emitterdata lifeless
NumParticles 60
collection emitterdata onebook
NumParticles 60
Life 1
TextureAnimation 1 10 1
collection emitterdata grit
Size 0.1 0.1 0.1 0.1
Life 2
collection emitterdata puff
Size 0.25 0.25 0.25 0.25
Life 2
class emittergroup
field Emitters Attrib::RefSpec array
field IntensityRanges UMath::Vector2 array
field FarClip float
collection emittergroup default
collection emittergroup steady
Emitters emitterdata steady
FarClip 100
collection emittergroup dense
Emitters emitterdata dense
FarClip 100
collection emittergroup long
Emitters emitterdata long
FarClip 100
collection emittergroup burst
Emitters emitterdata burst
FarClip 100
collection emittergroup onlyon
Emitters emitterdata onlyon
FarClip 100
collection emittergroup pulse
Emitters emitterdata pulse
FarClip 100
collection emittergroup fast
Emitters emitterdata fast
FarClip 100
collection emittergroup lifeless
Emitters emitterdata lifeless
FarClip 100
collection emittergroup onebook
Emitters emitterdata onebook
FarClip 100
collection emittergroup ranged
Emitters emitterdata steady emitterdata steady emitterdata steady
IntensityRanges 0.2 0.6 0.5 0.5 0.8 0.2
FarClip 100
collection emittergroup shortranges
Emitters emitterdata steady emitterdata steady
IntensityRanges 0.2 0.6
FarClip 100
)";

uint32_t Key(const char *name) {
    return Attrib::StringToKey(name);
}

// The axes stay unrotated and the position sits in the fourth row, so a test that moves an effect
// changes its place and nothing else.
bMatrix4 At(float x, float y, float z) {
    return bMatrix4{bVector4(1, 0, 0, 0), bVector4(0, 1, 0, 0), bVector4(0, 0, 1, 0), bVector4(x, y, z, 1)};
}

// Each test gets its own vault and emitter system, so clouds, counts and wrappers start fresh. The
// global pointer is only borrowed: the one found in SetUp is put back in TearDown.
class Particles : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        mVault = Load(kParticles, mGC);
        ASSERT_TRUE(mVault.mOk);
        mSystem = std::make_unique<EmitterSystem>();
        mSaved = gEmitterSystem;
        gEmitterSystem = mSystem.get();
        // A non-zero value lifts the particle limit, so it is cleared before each test and again
        // afterwards, even if a test stops halfway through.
        IsInNIS = 0;
        // Make places effects at the origin too, so their distance to this point is zero, well
        // inside the groups' FarClip of 100.
        mSystem->mInterestPoints[0] = bVector4(0, 0, 0, 1);
    }
    void TearDown() override {
        IsInNIS = 0;
        // The first effect is asked for anew each round, because the one just deleted can't lead
        // to the next. The loop ends only because a deleted effect leaves the system's list.
        while (AcidEffect *e = mSystem->FirstEffect()) {
            e->UnSubscribe();
            delete e;
        }
        // The global goes back before the system is destroyed, so it never points at a dead one.
        // The vault is unloaded last, since the system's emitter wrappers were made from its
        // collections.
        gEmitterSystem = mSaved;
        mSystem.reset();
        Unload(mVault);
    }
    // Returns null if the system makes no effect, so callers assert before use. The effect is
    // placed with SetLocalWorld, which leaves no trail. A test may delete it itself or leave it to
    // TearDown.
    AcidEffect *Make(const char *group, unsigned int flags = 0) {
        AcidEffect *e = mSystem->CreateAcidEffect(Key(group), flags);
        if (e)
            e->SetLocalWorld(At(0, 0, 0));
        return e;
    }
    // Looks the collection up in the vault and lets the system wrap it, so tests can hand real
    // emitter data to clouds and fields without making an effect.
    EmitterDataAttribWrapper *Data(const char *name) {
        return mSystem->GetEmitterData(Attrib::FindCollection(Key("emitterdata"), Key(name)));
    }
    // Declared before mVault, so it is destroyed after the vault that was loaded with it.
    CountingGC mGC;
    LoadedVault mVault;
    std::unique_ptr<EmitterSystem> mSystem;
    EmitterSystem *mSaved = nullptr;
};

TEST_F(Particles, AFractionOfAParticleAFrameAccumulates) {
    // 8 a second in frames of 1/32 s: a quarter a frame.
    AcidEffect *e = Make("steady");
    ASSERT_NE(e, nullptr);
    AcidEmitter *emitter = e->GetEmitters();
    ASSERT_NE(emitter, nullptr);
    for (int frame = 1; frame <= 4; ++frame) {
        e->Update(1.0f / 32.0f);
        EXPECT_EQ(emitter->mNumParticles, 0) << "frame " << frame;
    }
    // 1/32 and 0.25 are exact in binary, so the sum is precisely 1.0 and shows that reaching one
    // is not enough to spawn. The fifth frame makes 1.25, spawns one particle and keeps 0.25.
    EXPECT_FLOAT_EQ(emitter->mParticleAccumulation, 1.0f) << "exactly 1.0 after the fourth frame";
    e->Update(1.0f / 32.0f);
    EXPECT_EQ(emitter->mNumParticles, 1) << "the fifth frame spawns";
    EXPECT_FLOAT_EQ(emitter->mParticleAccumulation, 0.25f);
    EXPECT_EQ(mSystem->GetNumParticles(), 1u);
}

TEST_F(Particles, MovingEffectsSpawnAlongTheirPath) {
    // At 0.001 particles a second time adds next to nothing, so whatever appears comes from the
    // five a metre.
    AcidEffect *e = Make("dense");
    ASSERT_NE(e, nullptr);
    e->SetLocalWorld(At(0, 0, 0));
    e->Update(1.0f / 60.0f);
    EXPECT_EQ(mSystem->GetNumParticles(), 0u) << "placed: no trail";
    // MoveTo, unlike SetLocalWorld, counts as travel: the 2 m from the old place are filled with
    // particles at the next update.
    e->MoveTo(At(2, 0, 0));
    e->Update(1.0f / 60.0f);
    AcidParticleCloud *cloud = mSystem->InUseClouds();
    ASSERT_NE(cloud, nullptr);
    ASSERT_GE(cloud->GetNumParticles(), 10u) << "five a metre over 2 m";
    const unsigned int n = cloud->GetNumParticles();
    for (unsigned int i = 0; i < n; ++i) {
        EmitterParticle p;
        cloud->GetParticle(i, p);
        // Particles run back from the new place to the old in even steps. With ten of them the
        // first is at 1.8, the next at 1.6 and the last at 0. The count is read from the cloud
        // because ten is only the lower bound.
        EXPECT_NEAR(p.mPosX, 2.0f - 2.0f * static_cast<float>(i + 1) / static_cast<float>(n), 1e-4f) << i;
    }
}

TEST_F(Particles, LifeCapsOneShotsCyclesAndIntensityRanges) {
    AcidEffect *e = Make("long");
    ASSERT_NE(e, nullptr);
    e->Update(0.1f);
    EmitterParticle p;
    ASSERT_NE(mSystem->InUseClouds(), nullptr);
    mSystem->InUseClouds()->GetParticle(0, p);
    // Life is counted in 1/1024 s. The data's 100 s would be 102400, more than sixteen bits hold;
    // the cap of 60 s gives 61440, which fits.
    EXPECT_EQ(p.mLife, 60 * 1024) << "60 s at most";
    delete e;

    // A one-shot without an on-cycle stays on and emits Life x rate a frame.
    e = Make("burst");
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->MakeOneShot(false)) << "its data asks for one-shot";
    e->Update(1.0f / 60.0f);
    // The amount does not depend on the frame time: 0.5 s x 20 a second is 10 particles on each
    // update, so the second update brings the count to 20.
    EXPECT_EQ(e->GetEmitters()->mNumParticles, 10);
    EXPECT_EQ(e->GetEmitters()->GetControlState(), ECS_ON);
    e->Update(1.0f / 60.0f);
    EXPECT_EQ(e->GetEmitters()->mNumParticles, 20);
    delete e;

    // An on-cycle without an off-cycle, not one-shot: on for good.
    e = Make("onlyon");
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->MakeOneShot(false));
    // Sixty frames make one second, twice the on-cycle of 0.5 s, so an emitter that switched off
    // at its end would be seen here.
    for (int i = 0; i < 60; ++i)
        e->Update(1.0f / 60.0f);
    EXPECT_EQ(e->GetEmitters()->GetControlState(), ECS_ON);
    delete e;

    // A one-shot with an on-cycle ends; the effect drops the emitter.
    e = Make("pulse");
    ASSERT_NE(e, nullptr);
    e->MakeOneShot(true);
    EXPECT_EQ(mSystem->mNumEmitters, 1u);
    // The on-cycle of 0.05 s lasts about three frames. The bound of ten keeps the loop from
    // running on if the emitter never ends.
    for (int i = 0; i < 10 && e->CurrentNumEmitters(); ++i)
        e->Update(1.0f / 60.0f);
    EXPECT_EQ(e->CurrentNumEmitters(), 0u);
    EXPECT_EQ(mSystem->mNumEmitters, 0u);
    // Losing the last emitter does not remove the effect at once; the system drops it in its own
    // update. That is why there is no delete here, unlike in the cases before.
    mSystem->Update(1.0f / 60.0f);
    EXPECT_EQ(mSystem->mNumAcidEffects, 0u) << "an effect without emitters goes";

    // Ranges: (0.2, 0.6), (0.5, 0.5) -> (0, 1), (0.8, 0.2) -> (0, 1).
    e = Make("ranged");
    ASSERT_NE(e, nullptr);
    // A range whose upper end is not above its lower end is replaced by (0, 1). That covers the
    // equal pair (0.5, 0.5) as well as the reversed (0.8, 0.2).
    const float expected[3][2] = {{0.2f, 0.6f}, {0, 1}, {0, 1}};
    int i = 0;
    for (AcidEmitter *m = e->GetEmitters(); m; m = m->mNext, ++i) {
        EXPECT_FLOAT_EQ(m->mMinIntensity, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(m->mMaxIntensity, expected[i][1]) << i;
    }
    EXPECT_EQ(i, 3);
    e->mIntensity = 0.7f;
    // Thirty frames are half a second, enough for 8 x 0.5 = 4 particles. The first emitter's zero
    // is thus due to its range and not to a fraction still accumulating.
    for (int f = 0; f < 30; ++f)
        e->Update(1.0f / 60.0f);
    EXPECT_EQ(e->GetEmitters()->mNumParticles, 0) << "0.7 is outside (0.2, 0.6)";
    EXPECT_GT(e->GetEmitters()->mNext->mNumParticles, 0);
    delete e;
    // This group has two emitters but a single pair of intensities, so the array can't be matched
    // to them. Even the first emitter, which has a pair, goes without it.
    e = Make("shortranges");
    ASSERT_NE(e, nullptr);
    for (AcidEmitter *m = e->GetEmitters(); m; m = m->mNext)
        EXPECT_FLOAT_EQ(m->mMaxIntensity, 999999.0f) << "ranges of the wrong length are not used";
}

TEST_F(Particles, DeadSurfaceEffectsAndTheParticleLimit) {
    AcidEffect *dead = Make("steady", DEAD_SURFACE_EFFECT);
    ASSERT_NE(dead, nullptr);
    dead->Update(1.0f / 60.0f);
    EXPECT_EQ(dead->CurrentNumEmitters(), 0u) << "a dead surface's effect loses its emitters at once";
    delete dead;

    // 6000 a second: the clouds fill and emitters move to fresh ones, up to
    // 1024 particles in all; a cinematic lifts the limit.
    AcidEffect *e = Make("fast");
    ASSERT_NE(e, nullptr);
    // Each frame asks for 100 particles, so twenty would make 2000 without the limit. They live 5
    // s and the loop covers a third of a second, so no deaths lower the count.
    for (int i = 0; i < 20; ++i)
        e->Update(1.0f / 60.0f);
    EXPECT_EQ(mSystem->GetNumParticles(), 1024u);
    // The 1024 particles take 21 of the 25 clouds. The four left over give the next frame room to
    // go past the limit.
    EXPECT_EQ(mSystem->NumFreeClouds(), 25 - 21);
    IsInNIS = 1;
    e->Update(1.0f / 60.0f);
    EXPECT_GT(mSystem->GetNumParticles(), 1024u);
    IsInNIS = 0;
}

TEST_F(Particles, CloudsAreLentSharedAndTakenBack) {
    EmitterDataAttribWrapper *steady = Data("steady"), *falling = Data("falling");
    ASSERT_NE(steady, nullptr);
    EXPECT_EQ(Data("steady"), steady) << "one wrapper a collection";
    std::vector<AcidParticleCloud *> lent;
    for (int i = 0; i < EmitterSystem::kNumClouds; ++i) {
        // Plain and linked requests alternate to show that both draw on the same 25 clouds. Once
        // those are lent, the geometry request below gets null too.
        AcidParticleCloud *c = i % 2 ? mSystem->RequestUnusedParticleCloud(steady)
                                     : mSystem->RequestUnusedLinkedParticleCloud(steady);
        ASSERT_NE(c, nullptr) << i;
        lent.push_back(c);
    }
    EXPECT_EQ(mSystem->RequestUnusedParticleCloud(steady), nullptr) << "25 clouds";
    EXPECT_EQ(mSystem->RequestUnusedGeometryCloud(falling), nullptr);
    EmitterParticle p{};
    // 1024 is one second and a frame of 1/60 s takes 17 of it, so this particle outlives the
    // update below and holds its cloud back after the release.
    p.mLife = 1024;
    lent[1]->AddParticle(p);
    for (AcidParticleCloud *c : lent)
        mSystem->ReleaseParticleCloud(c);
    mSystem->Update(1.0f / 60.0f);
    EXPECT_EQ(mSystem->NumFreeClouds(), 24) << "the cloud with a live particle stays lent";
    EXPECT_EQ(mSystem->GetNumParticles(), 1u);

    // Geometry clouds of the same data are shared while not full.
    AcidParticleCloud *g = mSystem->RequestUnusedGeometryCloud(falling);
    ASSERT_NE(g, nullptr);
    // Asking again for the same data returns the same cloud and counts a second reference, so each
    // request needs a release of its own.
    EXPECT_EQ(mSystem->RequestUnusedGeometryCloud(falling), g);
    EXPECT_EQ(g->GetReferenceCount(), 2u);
    for (unsigned int i = 0; i < AcidParticleCloud::NUM_PARTICLES_PER_CLOUD; ++i)
        g->AddParticle(p);
    EXPECT_NE(mSystem->RequestUnusedGeometryCloud(falling), g) << "a full cloud is not shared";
    // Takes back every cloud whatever its state: at this point one is full and still referenced
    // twice, and another holds the live particle from above.
    mSystem->KillEverything();
    EXPECT_EQ(mSystem->NumFreeClouds(), EmitterSystem::kNumClouds);
}

TEST_F(Particles, ACloudMovesItsParticlesAndTheyDie) {
    EmitterDataAttribWrapper *falling = Data("falling"), *lifeless = Data("lifeless");
    AcidParticleCloud cloud;
    cloud.Reset(falling);
    const float dt = 1.0f / 60.0f;
    EmitterParticle p{};
    p.mVel = bVector3(1, 0, 5);
    p.mAcc = bVector3(0.5f, 0, 0);
    p.mLife = 5 * 1024;
    p.mForceFieldData = -1;
    p.SetVariance(false, 0, 1, 1, 1);
    cloud.AddParticle(p);
    EmitterParticle q = p;
    // 1024 / 60 is cut to 17, exactly what one update takes away. Life reaching zero is therefore
    // already death; it need not go below.
    q.mLife = static_cast<uint16_t>(dt * 1024.0f); // dies in this update
    cloud.AddParticle(q);
    // Drag so strong it would reverse the particle: it stops.
    EmitterParticle r = p;
    // Drag would take 1/60 x 0.1 x 1000 = 1.67 times the velocity and turn 1000 into about -667.
    // The factor is held at -1, which leaves zero.
    r.mVel = bVector3(0, 1000, 0);
    r.mAcc = bVector3(0, 0, 0);
    cloud.AddParticle(r);

    float x = 0, y = 0, z = 0, vx = 1, vy = 0, vz = 5;
    for (int tick = 0; tick < 60; ++tick) {
        cloud.Update(dt, nullptr, 0);
        // The trajectory: the move uses the velocity before drag and gravity.
        const float speed = std::sqrt(vx * vx + vy * vy + vz * vz);
        const float k = std::max(-dt * 0.1f * speed, -1.0f);
        // The acceleration of 0.5 x dt joins the velocity for this move only and is not kept in
        // vx. If it built up, x would be off by about 0.25 after a second, far beyond the
        // tolerance.
        x += (vx + 0.5f * dt) * dt, y += vy * dt, z += vz * dt;
        vx += vx * k, vy += vy * k, vz += vz * k;
        // Gravity comes after drag, so the speed it adds in this tick is first damped in the next
        // one. Swapping the two steps changes the path.
        vz -= 9.8f * dt;
        if (tick == 0) {
            ASSERT_EQ(cloud.GetNumParticles(), 2u) << "a particle whose life is the frame's dies";
            EmitterParticle s;
            // The second particle has died, so the third, the fast one, is now at index 1. Only y
            // is checked, because gravity has already given it some speed in z.
            cloud.GetParticle(1, s);
            EXPECT_EQ(s.mVel.y, 0.0f) << "stopped, not reversed";
        }
    }
    EmitterParticle s;
    cloud.GetParticle(0, s);
    EXPECT_NEAR(s.mPosX, x, 1e-3f);
    EXPECT_NEAR(s.mPosY, y, 1e-3f);
    EXPECT_NEAR(s.mPosZ, z, 1e-3f);
    EXPECT_LT(s.mPosZ, 5.0f) << "gravity bends the path";
    // Each tick takes the whole number 17, not 17.07, so sixty ticks cost 1020 instead of 1024:
    // 5120 - 1020 = 4100.
    EXPECT_EQ(s.mLife, 5 * 1024 - 60 * static_cast<int>(dt * 1024.0f));
    const bVector3 *box = cloud.GetBoundingBox();
    EXPECT_LE(box[0].x, s.mPosX);
    EXPECT_GE(box[1].x, s.mPosX);

    // Data without a life: its particles die on their first update.
    AcidParticleCloud none;
    none.Reset(lifeless);
    EmitterParticle t{};
    none.AddParticle(t);
    none.Update(dt, nullptr, 0);
    EXPECT_EQ(none.GetNumParticles(), 0u);
}

TEST_F(Particles, ASingleFrameFlipBookShowsItsFrame) {
    AcidEffect *e = Make("onebook");
    ASSERT_NE(e, nullptr);
    e->Update(1.0f / 30.0f);
    ASSERT_NE(mSystem->InUseClouds(), nullptr);
    ASSERT_GT(mSystem->InUseClouds()->GetNumParticles(), 0u);
    EmitterParticle p;
    mSystem->InUseClouds()->GetParticle(0, p);
    EXPECT_EQ(p.mAnimFrame, 0);
    EXPECT_EQ(p.mUVStart, 0u);
    // The upper half of mUVEnd is one coordinate in sixteen bits. Nearly 65535 means that the only
    // cell reaches across the whole texture; one step is left for rounding.
    EXPECT_GE(p.mUVEnd >> 16, 65534u);
    mSystem->Update(1.0f / 30.0f);
    mSystem->InUseClouds()->GetParticle(0, p);
    EXPECT_EQ(p.mUVStart, 0u) << "one frame: the same cell";
}

TEST_F(Particles, AWheelArchFieldCarriesGritRoundAndFlingsItOff) {
    EmitterDataAttribWrapper *grit = Data("grit"), *puff = Data("puff");
    // A half-circle arch of radius 0.4 over a wheel at the origin (x ahead, z up).
    WheelWellForceField field(5, 0.13f);
    field.ResetBoundingBox();
    for (int i = 0; i < 5; ++i) {
        const float a = 3.14159265f * static_cast<float>(i) / 4.0f;
        // The points run from x = -0.4 at wheel height over the top at z = 0.4 to x = 0.4. Their
        // order matters: a caught grain starts at the first and leaves at the last.
        field.SetPoint(i, bVector3(-0.4f * std::cos(a), 0.0f, 0.4f * std::sin(a)));
    }
    // This box encloses the whole arch, so of the two checks that follow only the force can make
    // the difference.
    const bVector3 box[2] = {bVector3(-1, -1, -1), bVector3(1, 1, 1)};
    EXPECT_FALSE(field.IsWithInField(box)) << "no force: off";
    field.SetForce(3.0f);
    EXPECT_TRUE(field.IsWithInField(box));
    const float dt = 1.0f / 60.0f;
    const float frame = static_cast<float>(static_cast<int>(dt * 1024.0f));

    // A young grain under the top of the arch, about 0.18 from it, is caught
    // (below 2 x 0.13) and jumps onto the first point without ageing.
    bVector3 pos(0.0f, 0.0f, 0.2f), vel(0, 0, 0), acc(0, 0, 0);
    // Apply is called here as a cloud would call it, after the tick's 17 have been taken off. It
    // gives them back to a caught grain, hence the full 2048 below.
    float life = 2 * 1024 - frame;
    // -1 marks a particle no field has caught yet, zero or more one being carried, and -2 one that
    // has been released.
    int16_t data = -1;
    field.Apply(grit, pos, vel, acc, life, data, dt);
    EXPECT_EQ(data, 0);
    EXPECT_FLOAT_EQ(pos.x, -0.4f);
    EXPECT_FLOAT_EQ(pos.z, 0.0f);
    EXPECT_FLOAT_EQ(life, 2 * 1024.0f) << "a caught particle keeps its life";
    // Carried round: it climbs towards the top, then is thrown off the end.
    float highest = pos.z;
    int carried = 0;
    for (int tick = 0; tick < 120 && data != -2; ++tick) {
        life -= frame;
        const float before = life;
        field.Apply(grit, pos, vel, acc, life, data, dt);
        if (data >= 0) {
            ++carried;
            EXPECT_FLOAT_EQ(life, before + frame) << tick;
        }
        highest = std::max(highest, pos.z);
    }
    EXPECT_GT(carried, 10);
    // The second and fourth points are only 0.283 high, so passing 0.3 proves that the grain
    // followed the segments next to the top.
    EXPECT_GT(highest, 0.3f) << "over the top of the arch";
    ASSERT_EQ(data, -2) << "released at the end";
    EXPECT_GT(vel.x * vel.x + vel.z * vel.z, 0.0f) << "flung along the arch's first segment";
    // Released: never caught again, by this field or another.
    const bVector3 at = field.mPoint[0];
    // Right on the first point the distance is zero, so nothing but the -2 can keep the grain from
    // being caught again.
    pos = at;
    field.Apply(grit, pos, vel, acc, life, data, dt);
    EXPECT_EQ(data, -2);
    EXPECT_FLOAT_EQ(pos.x, at.x);

    // An old grain (t 0.5) at the same place is not within 0.13: untouched.
    pos = bVector3(0.0f, 0.0f, 0.2f), data = -1, life = 1024;
    // At half its life the reach has shrunk from nearly 0.26 to 0.13, and the arch is about 0.18
    // away.
    field.Apply(grit, pos, vel, acc, life, data, dt);
    EXPECT_EQ(data, -1);
    EXPECT_FLOAT_EQ(pos.z, 0.2f);
    // A particle of size 0.25 passes through untouched.
    pos = bVector3(-0.4f, 0.0f, -0.05f), life = 2 * 1024 - frame;
    field.Apply(puff, pos, vel, acc, life, data, dt);
    EXPECT_EQ(data, -1);
    EXPECT_FLOAT_EQ(pos.z, -0.05f);

    // In a cloud: the field acts only where its box meets the cloud's.
    AcidParticleCloud cloud;
    cloud.Reset(grit);
    EmitterParticle p{};
    p.mPosX = 0.0f, p.mPosZ = 0.2f, p.mLife = 2 * 1024, p.mForceFieldData = -1;
    p.SetVariance(false, 0, 1, 1, 1);
    cloud.AddParticle(p);
    IAcidForceField *fields[1] = {&field};
    // The cloud takes 17 from the life and the field returns it, so a single update leaves the
    // particle caught with its life still at 2048.
    cloud.Update(dt, fields, 1);
    cloud.GetParticle(0, p);
    EXPECT_EQ(p.mForceFieldData, 0);
    EXPECT_EQ(p.mLife, 2 * 1024);
    EXPECT_FLOAT_EQ(
        WheelWellForceField::DistToLineSeg(bVector3(0, 1, 0), bVector3(-1, 0, 0), bVector3(1, 0, 0)), 1.0f);
    // The point lies on the line through the segment but 2 beyond its end. The distance is taken
    // to the nearer end, not to the endless line, which would give 0.
    EXPECT_FLOAT_EQ(
        WheelWellForceField::DistToLineSeg(bVector3(3, 0, 0), bVector3(-1, 0, 0), bVector3(1, 0, 0)), 2.0f);
}

} // namespace
