// Race cars driven by a scene's channels: a test race of two cars whose
// bodies follow the channels' keys, fed the animated inputs, and handed
// back to their drivers when the scene lets go.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Animation/AnimCtrl.hpp"
#include "Animation/AnimLocator.hpp"
#include "Animation/AnimScene.hpp"
#include "Animation/AnimSceneData.hpp"
#include "Animation/AnimatedCars.hpp"
#include "Animation/NIS.hpp"
#include "AnimTestSupport.hpp"
#include "Interfaces/Simables/IInput.hpp"
#include "Nokra/bStringHash.hpp"
#include "Support/ArenaChunk.hpp"
#include "Support/GameFakes.hpp"
#include "World/SpaceNode.hpp"
#include "tools/lib/AnimChannelWriter.hpp"
#include "tools/lib/AnimSceneWriter.hpp"
#include "tools/lib/ChunkWriter.hpp"

namespace {

using Fakes::Log;

constexpr uint16_t kCheck = 0x5C5C;

struct Input : IInput {
    explicit Input(UCOM::Object *o) : IInput(o) {}
    void ClearInput() override {}
    void SetControlSteering(float v) override { steering = v; }
    void SetControlGas(float v) override { gas = v; }
    void SetControlBrake(float v) override { brake = v; }
    void SetControlHandBrake(float v) override { handbrake = v; }
    void SetControlNOS(bool v) override { nos = v; }
    void SetControlClutch(float v) override { clutch = v; }
    float steering = -9, gas = -9, brake = -9, handbrake = -9, clutch = -9;
    bool nos = false;
};

struct Box : Fakes::Transmission {
    explicit Box(UCOM::Object *o) : Fakes::Transmission(o) {}
    void SetTransmissionOverride(eTransmissionOverride o) override {
        override_ = o;
        ++sets;
    }
    eTransmissionOverride GetTransmissionOverride() const override { return override_; }
    eTransmissionOverride override_ = OVERRIDE_NONE;
    int sets = 0;
};

struct Vehicle : Fakes::Vehicle {
    using Fakes::Vehicle::Vehicle;
    void SetAnimating(bool a) override { animating = a; }
    bool IsAnimating() const override { return animating; }
    void Deactivate() override { ++deactivated; }
    bool animating = false;
    int deactivated = 0;
};

struct Car : UCOM::Object {
    explicit Car(Log &log)
        : simable(this, log), body(this, log), vehicle(this, log, &simable), input(this), box(this) {
        simable.mBody = &body;
    }
    Fakes::Simable simable;
    Fakes::Body body;
    Vehicle vehicle;
    Input input;
    Box box;
};

// Cars on channels car1, car2 and car3; the scene has paths for the first two.
struct Cinematic : INIS {
    Car *cars[3];
    Cinematic(Car *a, Car *b, Car *c) : cars{a, b, c} {}
    CAnimScene *GetAnimScene() const override { return nullptr; }
    ISimable *GetCar(UCrc32 name) const override {
        for (int i = 0; i < 3; ++i) {
            const std::string n = "car" + std::to_string(i + 1);
            if (name == UCrc32(stringhash32(n.c_str())))
                return &cars[i]->simable;
        }
        return nullptr;
    }
    int GetGameCarCount() const override { return 1; }
};

AnimChannel::Channel Lerp(const std::string &name, AnimChannel::Frames values) {
    AnimChannel::Channel c;
    c.name = name;
    c.type = AnimChannel::DeltaLerp;
    c.checkSum = kCheck;
    c.places = {20, 21, 22}; // bone 1's translation
    c.values = std::move(values);
    return c;
}

// Car 1's body runs 1 unit per frame along render x; car 2 stands. Car 1
// has both steering channels, car 2 none.
std::vector<uint8_t> CarBank() {
    ElfObject::Writer w;
    AnimChannel::Frames path, steering, b;
    for (int f = 0; f < 31; ++f) {
        path.push_back({static_cast<float>(f), 0.0f, 0.0f});
        steering.push_back({0.5f, 0.25f, 0.0f});
        b.push_back({0.0f, f < 10 ? 0.01f : 0.5f, f < 10 ? 0.0f : 1.0f});
    }
    // Each channel in a compound, as the game's banks hold them.
    auto clip = [&](const AnimChannel::Channel &c, uint16_t frames) {
        const uint32_t channel = AnimChannel::Write(w, c);
        return AnimTest::WriteCompound(w, kCheck, {channel}, frames);
    };
    std::vector<std::pair<std::string, uint32_t>> anims = {
        {"CarSceneZPM_Car1_t", clip(Lerp("a", path), 31)},
        {"CarSceneZPM_Car2_t", clip(Lerp("b", {{3, 4, 0}, {3, 4, 0}}), 2)},
        {"CarSceneZPM_CarSteering1_t", clip(Lerp("c", steering), 31)},
        {"CarSceneZPM_CarSteeringB1_t", clip(Lerp("d", b), 31)},
    };
    std::sort(anims.begin(), anims.end());
    AnimTest::WriteBank(w, "cars", anims);
    return w.Build();
}

struct Race : ::testing::Test {
    static bool Started() {
        AnimTest::Start();
        InitAnimCtrls();
        InitSpaceNodes();
        return true;
    }
    Race() : cinematic(&one, &two, &three) {
        // The scene stands unturned at the origin.
        CAnimLocator::SetAnimOriginPosition(bVector3(0, 0, 0), 0x4000);
        AnimSceneSource s;
        s.Name = "CarScene";
        s.Type = NIS_SCENE_LOCATION_SPECIFIC; // no ground probe
        s.VanishFrame = 60;
        s.HaveCarAnimation = true;
        ChunkWriter w;
        WriteAnimSceneContainer(w, s);
        container = std::make_unique<ArenaChunk>(w.Bytes());
        LoaderAnimSceneData(AnimTest::ImageChunk(*container));
        scene = std::make_unique<CAnimScene>(CAnimSceneData::FindAnimSceneData(bStringHash("CarScene")), 0);
        scene->Init();
    }
    ~Race() override {
        scene->Purge();
        scene.reset();
        UnloaderAnimSceneData(AnimTest::ImageChunk(*container));
        CAnimLocator::SetAnimOriginPosition(bVector3(0, 0, 0), 0);
    }
    bool started = Started();
    AnimTest::LoadedChunk root{BCHUNK_QIVGL_SKELETONS, AnimTest::ChainSkeleton(kCheck, 2, "ROOT"),
                               LoaderQivGLSkeletons, UnloaderQivGLSkeletons};
    AnimTest::LoadedChunk bank{BCHUNK_QIVGL_ANIMATIONS, CarBank(), LoaderQivGLAnimations,
                               UnloaderQivGLAnimations};
    Log log;
    Car one{log}, two{log}, three{log};
    Cinematic cinematic;
    std::unique_ptr<ArenaChunk> container;
    std::unique_ptr<CAnimScene> scene;
};

TEST_F(Race, BodiesFollowTheirChannelsKeys) {
    ASSERT_TRUE(scene->mHasCarAnimation);
    EXPECT_TRUE(scene->IsPropertyEnabled(eAnimProp_ControlRaceCars));
    EXPECT_TRUE(one.vehicle.animating);
    EXPECT_NE(gCarAnimationStates[0].steeringAnimCtrl, nullptr);
    EXPECT_EQ(gCarAnimationStates[1].steeringAnimCtrl, nullptr);
    scene->Play();
    // Cars count 30 frames a second at half speed: 15 keys a second.
    scene->UpdateTime(0.5f);
    // Render x becomes simulation z.
    EXPECT_NEAR(one.body.mPosition.z, 7.5f, 1e-3f);
    EXPECT_NEAR(two.body.mPosition.z, 3.0f, 1e-3f);
    EXPECT_NEAR(two.body.mPosition.x, -4.0f, 1e-3f);
    // The velocity follows the displacement of the step.
    log.clear();
    scene->UpdateTime(0.1f);
    EXPECT_NEAR(one.body.mPosition.z, 9.0f, 1e-3f);
    EXPECT_NE(std::find(log.begin(), log.end(), "SetLinearVelocity(0,0," + Fakes::F(1.5f * 30.003f) + ")"),
              log.end());
}

// Car 3's channel has no path in the scene: no other channel's path moves
// it or steers it, the scene only holds it on its brakes and never marks
// it animating.
TEST_F(Race, ACarOnAChannelWithoutAPathStaysWhereTheRacePutIt) {
    three.body.mPosition = UMath::Vector3(5.0f, 0.0f, -7.0f);
    EXPECT_EQ(gCarAnimationStates[2].carAnimCtrl, nullptr);
    EXPECT_FALSE(three.vehicle.animating);
    scene->Play();
    for (float step : {0.5f, 0.5f, 0.6f}) {
        scene->UpdateTime(step);
        EXPECT_FLOAT_EQ(three.body.mPosition.x, 5.0f);
        EXPECT_FLOAT_EQ(three.body.mPosition.z, -7.0f);
    }
    EXPECT_NEAR(one.body.mPosition.z, 24.0f, 1e-3f);
    EXPECT_FLOAT_EQ(three.input.steering, -9.0f);
    EXPECT_FLOAT_EQ(three.input.brake, 1.0f);
    EXPECT_FALSE(three.vehicle.animating);
    EXPECT_TRUE(three.vehicle.mGroundedAt.empty());
}

TEST_F(Race, InputsFromTheSteeringChannels) {
    scene->Play();
    scene->UpdateTime(0.2f); // frame 3: clutch 0.01 exactly
    EXPECT_FLOAT_EQ(one.input.steering, 0.5f);
    EXPECT_FLOAT_EQ(one.input.gas, 0.25f);
    EXPECT_FLOAT_EQ(one.input.brake, 0.0f);
    EXPECT_FLOAT_EQ(one.input.handbrake, 0.0f);
    EXPECT_FALSE(one.input.nos);
    EXPECT_EQ(one.box.override_, OVERRIDE_NONE);
    scene->UpdateTime(1.0f); // frame 18: clutch 0.5
    EXPECT_EQ(one.box.override_, OVERRIDE_MANUAL);
    EXPECT_TRUE(one.input.nos);
    // Without a steering channel: full brake; without steering B: full handbrake and clutch.
    EXPECT_FLOAT_EQ(two.input.brake, 1.0f);
    EXPECT_FLOAT_EQ(two.input.gas, 0.0f);
    EXPECT_FLOAT_EQ(two.input.handbrake, 1.0f);
    EXPECT_FLOAT_EQ(two.input.clutch, 1.0f);
}

TEST_F(Race, ABackwardTimeRewindsAndReplaysWithoutAVelocityJump) {
    scene->Play();
    scene->UpdateTime(1.0f);
    EXPECT_NEAR(one.body.mPosition.z, 15.0f, 1e-3f);
    log.clear();
    scene->SetTime(0.4f);
    EXPECT_NEAR(one.body.mPosition.z, 6.0f, 1e-3f);
    // The replay forgets the reset's placement: its own is the first.
    EXPECT_EQ(gCarAnimationStates[0].HaveLastCarPosition, 1);
    // The first placement after the reset sets the car down at rest.
    EXPECT_NE(std::find(log.begin(), log.end(), "SetLinearVelocity(0,0,0)"), log.end());
    EXPECT_FALSE(one.vehicle.mGroundedAt.empty());
}

// A looping scene starts over at its end, its cars back at their first keys.
TEST_F(Race, ALoopingSceneRewindsItsCars) {
    scene->mLooping = true;
    scene->Play();
    scene->UpdateTime(1.5f);
    EXPECT_NEAR(one.body.mPosition.z, 22.5f, 1e-3f);
    scene->UpdateTime(0.6f); // past the scene's two seconds
    EXPECT_EQ(scene->GetTimeElapsed(), 0.0f);
    EXPECT_NEAR(one.body.mPosition.z, 0.0f, 1e-3f);
    EXPECT_FALSE(scene->IsFinished());
    scene->UpdateTime(0.5f);
    EXPECT_NEAR(one.body.mPosition.z, 7.5f, 1e-3f);
}

TEST_F(Race, UnbindingGroundsTheCarsAndHandsThemBack) {
    scene->Play();
    scene->UpdateTime(0.5f);
    one.vehicle.mGroundedAt.clear();
    scene->Stop();
    EXPECT_FALSE(scene->IsPropertyEnabled(eAnimProp_ControlRaceCars));
    EXPECT_FALSE(one.vehicle.animating);
    EXPECT_FALSE(two.vehicle.animating);
    ASSERT_EQ(one.vehicle.mGroundedAt.size(), 1u);
    EXPECT_NEAR(one.vehicle.mGroundedAt[0].z, 7.5f, 1e-3f);
    // Car 2 was made for the cinematic: beyond the game's one car.
    EXPECT_GT(two.vehicle.deactivated, one.vehicle.deactivated);
    // A car taken out early loses its controllers.
    scene->SetPropertyEnabled(eAnimProp_ControlRaceCars, true);
    scene->EnableAICarControl(&one.vehicle);
    EXPECT_EQ(gCarAnimationStates[0].carAnimCtrl, nullptr);
    EXPECT_EQ(gCarAnimationStates[0].CarIndex, -1);
    EXPECT_NE(gCarAnimationStates[1].carAnimCtrl, nullptr);
}

} // namespace
