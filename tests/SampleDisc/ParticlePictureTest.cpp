// Particles in a racing frame through the whole frame display: a smoke
// cloud's sprite packet, a shower of spark streaks, on the built disc's
// particle textures, and puffs of tyre smoke drawn as the disc's puff model. Compared with tests/SampleDisc/pictures/particles_*.png
// (written again with TW_UPDATE_SCENES=1) and checked where the particles
// lie on screen.
#include "Camera/Camera.hpp"
#include "Host/display/Display.hpp"
#include "Host/display/Readout.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/LumivexE.hpp"
#include "Lumivex/eMathE.hpp"
#include "Lumivex/eScreenBuffersE.hpp"
#include "Lumivex/eViewMatricesE.hpp"
#include "Misc/GameFlow.hpp"
#include "Nokra/bMemory.hpp"
#include "Render/AcidEmitter.hpp"
#include "Render/AcidParticleCloud.hpp"
#include "Render/EmitterSystem.hpp"
#include "Render/Sparks.hpp"
#include "Render/View.hpp"
#include "Nokra/bStringHash.hpp"
#include "World/SunAndSky.hpp"
#include "tools/lib/ModelPicture.hpp"
#include "Support/DisplayPicture.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// The world's z is up: the camera looks along y.
void Aim(Camera &camera, const bVector3 &eye, const bVector3 &at) {
    CameraParams &key = camera.GetCurrentKey();
    eCreateLookAtMatrix(&key.Matrix, eye, at, bVector3(0.0f, 0.0f, 1.0f));
    key.Position = eye;
    key.NearZ = 0.5f, key.FarZ = 1000.0f;
    key.FieldOfView = 0x4000;
}

uint32_t Ch(uint32_t c, int i) {
    return (c >> (8 * i)) & 0xFF;
}

class ParticlePicture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_NE(std::getenv("TW_BUILD_DIR"), nullptr);
        std::string skipped, error;
        ASSERT_TRUE(ModelPicture::LoadGlobalBundle(&skipped, &error)) << error;
        ModelPicture::Start();
        eMathInit(); // world quads refer to the arena's identity
        epInitViews();
        eInitViewOverlays();
        Host::Display::SetHeadless(true);
    }
    void SetUp() override {
        eAllocateFrameMallocBuffers(1024 * 1024, 0);
        saved_state = TheGameFlowManager.CurrentGameFlowState;
        TheGameFlowManager.CurrentGameFlowState = GAMEFLOW_STATE_RACING;
        ViewMode::TweakerViewMode = EVIEWMODE_ONE;
        Aim(Player1Camera, bVector3(0.0f, -10.0f, 0.0f), bVector3(0.0f, 0.0f, 0.0f));
        ambient = SunAndSky::Get()->mAmbientColour;
        SunAndSky::Get()->mAmbientColour = bVector4(1.0f, 1.0f, 1.0f, 1.0f);
        system = std::make_unique<EmitterSystem>();
        saved = gEmitterSystem;
        gEmitterSystem = system.get();
        ClearXenonEmitters();
        gParticleList.mNumParticles = 0;
    }
    void TearDown() override {
        ViewMode::TweakerViewMode = 0;
        TheGameFlowManager.CurrentGameFlowState = saved_state;
        eWaitUntilRenderingDone();
        eFreeFrameMallocBuffers();
        gParticleList.mNumParticles = 0;
        SunAndSky::Get()->mAmbientColour = ambient;
        gEmitterSystem = saved;
        system.reset();
    }
    Host::Display::Picture Frame(bool sparks) {
        return DisplayPicture::Shown([sparks] {
            if (sparks)
                gParticleList.GeneratePolys();
        });
    }
    static std::string Compare(const char *name, const Host::Display::Picture &p) {
        return DisplayPicture::Compare(name, p);
    }
    static uint32_t At(const Host::Display::Picture &p, uint32_t x, uint32_t y) {
        return p.Pixels[size_t(y) * p.Width + x] & 0xFFFFFF;
    }
    static int Lit(const Host::Display::Picture &p, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
        int n = 0;
        for (uint32_t y = y0; y < y1 && y < p.Height; ++y)
            for (uint32_t x = x0; x < x1 && x < p.Width; ++x)
                n += At(p, x, y) != 0;
        return n;
    }
    std::unique_ptr<EmitterSystem> system;
    EmitterSystem *saved = nullptr;
    GameFlowState saved_state{};
    bVector4 ambient{};
};

TEST_F(ParticlePicture, ASmokeCloudsSprites) {
    // Grey smoke of size 2 at full colour (alpha 1.0: drawn at 127).
    EmitterDataAttribWrapper data(nullptr);
    data.mStaticData.Life = 1.0f;
    data.mStaticData.Texture.mEnum = bStringHash("PARTICLE_SMOKE");
    data.mColourBasis.v3 = bVector4(0.8f, 0.8f, 0.8f, 1.0f);
    data.mSizeBasis = bVector4(0.0f, 0.0f, 0.0f, 2.0f);
    AcidParticleCloud *cloud = system->RequestUnusedParticleCloud(&data);
    ASSERT_NE(cloud, nullptr);
    const float xs[3] = {-3.0f, 0.0f, 3.0f};
    for (float x : xs) {
        EmitterParticle p{};
        p.mPosX = x;
        p.mLife = 1024;
        p.mUVEnd = 0xFFFFFFFFu;
        p.SetVariance(false, 0, 1.0f, 1.0f, 1.0f);
        cloud->AddParticle(p);
    }
    const Host::Display::Picture p = Frame(false);
    ASSERT_EQ(p.Width, 512u);
    EXPECT_EQ(Compare("particles_smoke", p), "");
    // Three puffs across the middle of the picture, soft at their edges,
    // nothing above or below them.
    const uint32_t cy = p.Height / 2;
    const uint32_t centre = At(p, 256, cy);
    EXPECT_GT(Ch(centre, 0), 40u);
    EXPECT_EQ(Ch(centre, 0), Ch(centre, 2)) << "grey";
    // 3 m to either side at 10 m: 76 pixels (a projection of 256).
    EXPECT_GT(Lit(p, 160, cy - 10, 200, cy + 10), 400) << "the left puff";
    EXPECT_GT(Lit(p, 312, cy - 10, 352, cy + 10), 400) << "the right puff";
    EXPECT_EQ(Lit(p, 208, cy - 4, 228, cy + 4), 0) << "51 pixels wide each: apart";
    EXPECT_EQ(Lit(p, 0, 0, 512, cy - 60), 0);
    EXPECT_EQ(Lit(p, 0, cy + 60, 512, p.Height), 0);
    EXPECT_LT(Ch(At(p, 256 + 20, cy), 0), Ch(centre, 0)) << "fading outwards";
}

TEST_F(ParticlePicture, ASparkShower) {
    // Streaks rising to the right from the centre of the view.
    for (int i = 0; i < 12; ++i) {
        NGParticle *s = gParticleList.GetNextParticle();
        ASSERT_NE(s, nullptr);
        s->initialPos = bVector3(-2.0f + 0.3f * static_cast<float>(i), 0.0f, -1.0f);
        s->vel = bVector3(4.0f, 0.0f, 6.0f);
        s->gravity = 0.0f;
        s->color = 0x80 << 24 | 0x40 << 16 | 0x70 << 8 | 0x80;
        s->life = 4000;
        s->length = 200;
        s->width = 255;
        s->age = 0.0f;
        s->isContrail = 0;
    }
    const Host::Display::Picture p = Frame(true);
    ASSERT_EQ(p.Width, 512u);
    EXPECT_EQ(Compare("particles_sparks", p), "");
    const uint32_t cy = p.Height / 2;
    EXPECT_GT(Lit(p, 160, cy - 40, 360, cy + 80), 200) << "the streaks";
    EXPECT_EQ(Lit(p, 0, 0, 100, p.Height), 0);
    int warm = 0;
    for (uint32_t y = 0; y < p.Height; ++y)
        for (uint32_t x = 0; x < p.Width; ++x) {
            const uint32_t c = At(p, x, y);
            warm += c && Ch(c, 0) >= Ch(c, 2);
        }
    EXPECT_GT(warm, 100) << "spark colours: more red than blue";
}

TEST_F(ParticlePicture, TyreSmokePuffsAreDrawnAsTheDiscsPuffModel) {
    // Three puffs of radius 0.6 m across the view, as a geometry cloud draws
    // them (unlit, in the model's own colours).
    EmitterDataAttribWrapper data(nullptr);
    data.mStaticData.Life = 1.0f;
    data.mStaticData.GeometryEmission.mEnum = bStringHash("XP_SMOKEBALL_PUFF");
    data.mSizeBasis = bVector4(0.0f, 0.0f, 0.0f, 0.6f);
    AcidParticleCloud *cloud = system->RequestUnusedGeometryCloud(&data);
    ASSERT_NE(cloud, nullptr);
    ASSERT_NE(system->GetGeometry(0, data.mStaticData.GeometryEmission.mEnum), nullptr);
    const float xs[3] = {-3.0f, 0.0f, 3.0f};
    for (float x : xs) {
        EmitterParticle p{};
        p.mPosX = x;
        p.mLife = 1024;
        p.SetVariance(false, 0, 1.0f, 1.0f, 1.0f);
        cloud->AddParticle(p);
    }
    const Host::Display::Picture p = Frame(false);
    ASSERT_EQ(p.Width, 512u);
    EXPECT_EQ(Compare("particles_smoke_puffs", p), "");
    // 1.2 m across at 10 m is about 30 pixels; 3 m apart is 76.
    const uint32_t cy = p.Height / 2;
    EXPECT_GT(Lit(p, 250, cy - 4, 262, cy + 4), 60) << "the middle puff";
    EXPECT_GT(Lit(p, 174, cy - 4, 186, cy + 4), 60) << "the left puff";
    EXPECT_GT(Lit(p, 326, cy - 4, 338, cy + 4), 60) << "the right puff";
    EXPECT_EQ(Lit(p, 200, cy - 20, 240, cy + 20), 0) << "apart";
    EXPECT_EQ(Lit(p, 0, 0, 512, cy - 30), 0);
    EXPECT_EQ(Lit(p, 0, cy + 30, 512, p.Height), 0);
    const uint32_t centre = At(p, 256, cy);
    EXPECT_NE(centre, 0u);
    EXPECT_LE(std::abs(static_cast<int>(Ch(centre, 0)) - static_cast<int>(Ch(centre, 2))), 8) << "grey";
    system->ReleaseParticleCloud(cloud);
}

} // namespace

