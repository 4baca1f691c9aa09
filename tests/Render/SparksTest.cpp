// Sparks: the frame's requests, the count of streaks each spawns, their
// closed-form paths, ageing and the sprites of the first view drawn.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "AttribSys/AttribHash.hpp"
#include "AttribSys/AttribSys.hpp"
#include "AttribSys/VaultFixture.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Render/AcidEffect.hpp"
#include "Render/EmitterSystem.hpp"
#include "Render/Flares.hpp"
#include "Render/Sparks.hpp"
#include "../Lumivex/RenderDataSupport.hpp"

namespace {

// Follows sparks from request to sprite through three global stores. AddXenonEffect queues a
// request, UpdateXenonEmitters ages the streaks already there, turns the queue into new ones and
// hands sprites to NGSpriteManager, and RenderAll uses those up. The stores outlive a test, so the
// fixture empties them before and after each one. The vault holds one small emitter for each case,
// and each effect points at the emitter of its own name.
const char *kSparks = R"(
vault sparks
type float 4
type bool 1 u8
type Attrib::RefSpec 12
type UMath::Vector4 16 f32 f32 f32 f32
class fuelcell_emitter
field VelocityStart UMath::Vector4
field Colour1 UMath::Vector4
field NumParticles float
field NumParticlesVariance float
field Life float
field LengthStart float
field HeightStart float
field GravityStart float
field LifeVariance UMath::Vector4
collection fuelcell_emitter ten
VelocityStart 0 0 2 0
Colour1 1 0.5 0.25 1.5
NumParticles 10
Life 0.5
LengthStart 64
HeightStart 20
GravityStart -4.9
collection fuelcell_emitter half
NumParticles 2.5
Life 1
collection fuelcell_emitter nothing
NumParticles 10
NumParticlesVariance 0.01
Life 1
collection fuelcell_emitter below
NumParticles 10
NumParticlesVariance 0.011
Life 1
collection fuelcell_emitter flat
NumParticles 1
Life 1
collection fuelcell_emitter odd
NumParticles 1
Life 1
LifeVariance 0.5 0 0 0
class fuelcell_effect
field NGEmitter Attrib::RefSpec array
collection fuelcell_effect shower
NGEmitter fuelcell_emitter ten
collection fuelcell_effect half
NGEmitter fuelcell_emitter half
collection fuelcell_effect nothing
NGEmitter fuelcell_emitter nothing
collection fuelcell_effect below
NGEmitter fuelcell_emitter below
collection fuelcell_effect flat
NGEmitter fuelcell_emitter flat
collection fuelcell_effect odd
NGEmitter fuelcell_emitter odd
)";

const Attrib::Collection *Effect(const char *name) {
    return Attrib::FindCollection(Attrib::StringToKey("fuelcell_effect"), Attrib::StringToKey(name));
}

class Sparks : public ::testing::Test {
protected:
    void SetUp() override {
        EventTest::Start();
        mVault = Load(kSparks, mGC);
        ASSERT_TRUE(mVault.mOk);
        ClearXenonEmitters();
        gParticleList.mNumParticles = 0;
        // Rendering is what empties the sprite list, so it serves here to throw away sprites left
        // by earlier tests.
        NGSpriteManager.RenderAll(nullptr);
    }
    void TearDown() override {
        ClearXenonEmitters();
        gParticleList.mNumParticles = 0;
        NGSpriteManager.RenderAll(nullptr);
        Unload(mVault);
    }
    // Queues one request and spawns nothing until the next update. The matrix is a quarter turn at
    // (5, 6, 7), so a test can tell whether the rotation or the place was kept. Without an effect
    // in by, the streaks become contrails.
    void Fire(const char *name, AcidEffect *by = nullptr) {
        const bMatrix4 m{bVector4(0, 1, 0, 0), bVector4(-1, 0, 0, 0), bVector4(0, 0, 1, 0),
                         bVector4(5, 6, 7, 1)};
        const bVector4 v(0, 0, 0, 0);
        AddXenonEffect(by, Effect(name), &m, &v, 1.0f);
    }
    CountingGC mGC;
    LoadedVault mVault;
};

TEST_F(Sparks, RequestsOfAFrameBecomeStreaks) {
    for (int i = 0; i < 25; ++i)
        Fire("shower");
    EXPECT_EQ(gNGEffectList.mCount, 20) << "the 21st and later are dropped";
    EXPECT_FLOAT_EQ(gNGEffectList.mDefs[0].mat.v0.x, 1.0f) << "the rotation is dropped";
    EXPECT_FLOAT_EQ(gNGEffectList.mDefs[0].mat.v3.y, 6.0f);
    UpdateXenonEmitters(1.0f / 60.0f);
    EXPECT_EQ(gNGEffectList.mCount, 0);
    // Twenty requests were kept and each makes ten streaks, so the five that were dropped would
    // have shown as fifty more.
    EXPECT_EQ(gParticleList.mNumParticles, 200);
    EXPECT_EQ(NGSpriteManager.NumSprites(), 200);
    // Colour 1.0 = 128, packed A, B, G, R; no piggyback effect: contrails.
    const NGParticle &p = gParticleList.mParticles[0];
    // Colour1 is 1, 0.5, 0.25, 1.5, which times 128 gives 128, 64, 32 and 192. Values above 1 are
    // thus possible, up to just under 2 in a byte.
    EXPECT_EQ(p.color, 192u << 24 | 32u << 16 | 64u << 8 | 128u);
    EXPECT_EQ(p.isContrail, 1);
    // Life is stored as 8191 to the second and cut to a whole number: 0.5 s is 4095.5 and becomes
    // 4095.
    EXPECT_EQ(p.life, static_cast<uint16_t>(0.5f * 8191.0f));
    EXPECT_EQ(p.length, 64);
    EXPECT_EQ(p.width, 20);
    EXPECT_FLOAT_EQ(p.age, 0.0f) << "the first of a request at its start";
    // The streaks of a request are spread over 1/30 s whatever the frame time, here 1/60 s. Ten of
    // them start 1/300 s apart.
    EXPECT_FLOAT_EQ(gParticleList.mParticles[1].age, (1.0f / 30.0f) / 10.0f);
    // The sprite: the path's point at its age and a moment later.
    const SpriteDef &s = NGSpriteManager.Sprite(1);
    const NGParticle &q = gParticleList.mParticles[1];
    // Length is stored as time, 2048 to the second, so 64 puts the end of the streak 0.03125 s
    // further along its path.
    const float t = q.age, t2 = t + 64.0f / 2048.0f;
    // The position is worked out afresh from the start and the age, not added up by frame. Gravity
    // is multiplied by t squared without a half, so the data's -4.9 acts as a fall of 9.8.
    EXPECT_FLOAT_EQ(s.startPos.z, q.initialPos.z + q.vel.z * t + q.gravity * t * t);
    EXPECT_FLOAT_EQ(s.endPos.z, q.initialPos.z + q.vel.z * t2 + q.gravity * t2 * t2);
    EXPECT_FLOAT_EQ(q.initialPos.x, 5.0f);
    // Drawn by the first view only; the second finds none.
    NGSpriteManager.RenderAll(nullptr);
    EXPECT_EQ(NGSpriteManager.NumSprites(), 0);
    // Aged: half a second later they are gone; the list is full at 300.
    for (int i = 0; i < 3; ++i)
        Fire("shower");
    for (int i = 0; i < 10; ++i)
        Fire("shower");
    // The thirteen requests ask for 130 streaks, but with 200 still alive only 100 fit.
    UpdateXenonEmitters(0.2f);
    EXPECT_EQ(gParticleList.mNumParticles, 300) << "300 sparks at most";
    // The old streaks reach at least 0.51 s, past their life of 0.5 s. The newer ones were not
    // aged by the update that made them, so the first of them is now exactly 0.31 s old and has
    // moved up to index 0.
    UpdateXenonEmitters(0.31f);
    EXPECT_EQ(gParticleList.mNumParticles, 100) << "the first 200 died, the others aged";
    EXPECT_FLOAT_EQ(gParticleList.mParticles[0].age, 0.31f);
}

TEST_F(Sparks, CountsAreWholeNumbersAndDisabledEffectsFireNothing) {
    Fire("half");
    // A frame of no length still spawns but ages nothing, which leaves the count as the only thing
    // under test.
    UpdateXenonEmitters(0.0f);
    EXPECT_EQ(gParticleList.mNumParticles, 3) << "2.5 rounds to 3, the list is not used up";
    gParticleList.mNumParticles = 0;
    Fire("nothing");
    Fire("below");
    UpdateXenonEmitters(0.0f);
    EXPECT_EQ(gParticleList.mNumParticles, 0) << "variance 0.01 makes none; above it, never below none";
    // A streak of no length: start and end coincide.
    NGSpriteManager.RenderAll(nullptr);
    Fire("flat");
    UpdateXenonEmitters(0.0f);
    ASSERT_EQ(NGSpriteManager.NumSprites(), 1);
    EXPECT_FLOAT_EQ(NGSpriteManager.Sprite(0).startPos.x, NGSpriteManager.Sprite(0).endPos.x);
    EXPECT_FLOAT_EQ(NGSpriteManager.Sprite(0).startPos.z, NGSpriteManager.Sprite(0).endPos.z);
    gParticleList.mNumParticles = 0;
    // Fired by an effect: dropped once the effect is off, sparks otherwise.
    AcidEffect effect(nullptr, 0);
    effect.Disable();
    // The same request is sent twice through one effect, first switched off and then on, so its
    // state alone decides between no streaks and ten.
    Fire("shower", &effect);
    UpdateXenonEmitters(0.0f);
    EXPECT_EQ(gParticleList.mNumParticles, 0);
    effect.Enable();
    Fire("shower", &effect);
    UpdateXenonEmitters(0.0f);
    EXPECT_EQ(gParticleList.mNumParticles, 10);
    EXPECT_EQ(gParticleList.mParticles[0].isContrail, 0);
}

TEST_F(Sparks, AnAttributeOfAnotherSizeIsReportedAndNotUsed) {
    // LifeVariance is a float; this database makes it a vector.
    RenderData::Printed printed;
    Fire("odd");
    UpdateXenonEmitters(0.0f);
    ASSERT_EQ(gParticleList.mNumParticles, 1);
    // With the 16-byte value refused, the variance counts as none and the streak keeps its full
    // second, 8191. The 0.5 stored in the vector has no effect.
    EXPECT_EQ(gParticleList.mParticles[0].life, static_cast<uint16_t>(8191.0f)) << "the whole life";
    EXPECT_EQ(printed.Count("Particles: attribute LifeVariance of collection"), 1);
    EXPECT_EQ(printed.Count("has 16 bytes, not 4: not used"), 1);
}

} // namespace
