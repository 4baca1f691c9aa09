// The scene runtime's figures: one update of 64 world-animation groups of
// 4 nodes (goal 40 us), and a scene of 4 characters of 30 bones stepped
// once (goal 120 us) against posing the same controllers alone; the same
// scene with 2 cars on their body channels.

#include "Animation/AnimCtrl.hpp"
#include "Animation/AnimScene.hpp"
#include "Animation/AnimatedCars.hpp"
#include "Animation/NIS.hpp"
#include "Animation/AnimSceneData.hpp"
#include "Animation/WorldAnim.hpp"
#include "Lumivex/eRenderStageQueueE.hpp"
#include "Misc/ResourceLoader.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "Support/GameFakes.hpp"
#include "World/SpaceNode.hpp"
#include "World/WorldModel.hpp"
#include "tests/Animation/AnimTestSupport.hpp"
#include "tests/Support/ArenaChunk.hpp"
#include "tools/lib/AnimChannelWriter.hpp"
#include "tools/lib/AnimSceneWriter.hpp"
#include "tools/lib/ChunkWriter.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <memory>
#include <vector>

namespace {

// The skeletons, channels and clips are all written with this one check value.
constexpr uint16_t kCheck = 0x3131;

// Called first by each benchmark; the library may run a benchmark function several times, and the
// static keeps the initialisation to one pass.
void Start() {
    static const bool started = [] {
        AnimTest::Start();
        InitAnimCtrls();
        InitSpaceNodes();
        InitWorldModels();
        InitWorldAnims();
        return true;
    }();
    (void)started;
}

void BM_WorldAnims64Groups(benchmark::State &state) {
    Start();
    WorldAnimSectionSource s;
    s.Section = 301;
    // Each group has a keyed root and three children with Parent 0, the index of that root, which
    // adds up to 256 nodes.
    for (int g = 0; g < 64; ++g) {
        WorldAnimNodeSource keys;
        keys.AnimType = 1;
        for (int k = 0; k < 16; ++k)
            keys.Keys.push_back({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, static_cast<float>(k), 0, 0, 1});
        WorldAnimNodeSource rotate, swing, bounce;
        rotate.AnimType = 2;
        rotate.Parent = 0;
        rotate.RotateSpeed[2] = 90.0f;
        swing.AnimType = 3;
        swing.Parent = 0;
        swing.RotateSpeed[1] = 40.0f;
        swing.Range = 20.0f;
        bounce.AnimType = 4;
        bounce.Parent = 0;
        bounce.RotateSpeed[2] = 1.0f;
        bounce.Range = 1.0f;
        s.Trees.push_back({{keys, rotate, swing, bounce}});
    }
    ChunkWriter w;
    WriteWorldAnimSection(w, s);
    ArenaChunk chunk(w.Bytes());
    LoadChunks(chunk.Chunk(), static_cast<int>(chunk.size), "bench.bun");
    // The skip does not return: the timed loop then runs no iterations and the unloading below
    // still happens.
    if (g_WorldAnimTrees.NumAnimTrees != 64)
        state.SkipWithError("the groups were not made");
    for (auto _ : state)
        UpdateWorldAnims(1.0f / 60.0f);
    // Unloading outside the timed loop leaves no trees for the next run, whose check expects
    // exactly 64.
    UnloadChunks(chunk.Chunk(), static_cast<int>(chunk.size), "bench.bun");
    ServiceSpaceNodes();
}
BENCHMARK(BM_WorldAnims64Groups)->Unit(benchmark::kMicrosecond);

// A bank of one 30-bone rotation clip for "BenchSkel" and, with cars, each
// car's body path on "ROOT".
std::vector<uint8_t> CharacterBank(bool cars = false) {
    ElfObject::Writer w;
    AnimChannel::Channel c;
    c.name = "turns";
    c.type = AnimChannel::DeltaQuat;
    c.checkSum = kCheck;
    c.bits = 16;
    // Twelve slots belong to a bone and its rotation starts at the fifth: bone 0 is at 4, bone 29
    // at 352.
    for (int b = 0; b < 30; ++b)
        c.places.push_back(static_cast<uint16_t>(12 * b + 4));
    for (int f = 0; f < 60; ++f) {
        std::vector<float> frame;
        for (int b = 0; b < 30; ++b) {
            // {0, sin a, 0, cos a} is a unit quaternion about y. The angle a steps by 0.01 a
            // frame, so neighbouring frames differ little, and it runs from 0 to 0.88 over the
            // clip and bones.
            const float a = 0.01f * static_cast<float>(f + b);
            frame.insert(frame.end(), {0.0f, std::sin(a), 0.0f, std::cos(a)});
        }
        c.values.push_back(frame);
    }
    const uint32_t channel = AnimChannel::Write(w, c);
    const uint32_t clip = AnimTest::WriteCompound(w, kCheck, {channel}, 60);
    std::vector<std::pair<std::string, uint32_t>> anims = {{"BenchClip", clip}};
    for (int car = 1; cars && car <= 2; ++car) {
        AnimChannel::Channel path;
        path.name = "path" + std::to_string(car);
        path.type = AnimChannel::DeltaLerp;
        path.checkSum = kCheck;
        // By the same twelve-slot stride, 20 to 22 lie in bone 1 of the two-bone ROOT skeleton.
        path.places = {20, 21, 22};
        // The first value advances one unit a frame; the second keeps the cars apart at 4 and 8.
        for (int f = 0; f < 60; ++f)
            path.values.push_back({static_cast<float>(f), 4.0f * static_cast<float>(car), 0.82898f});
        const uint32_t t = AnimChannel::Write(w, path);
        anims.emplace_back("BenchSceneZPM_Car" + std::to_string(car) + "_t",
                           AnimTest::WriteCompound(w, kCheck, {t}, 60));
    }
    // Pairs compare by name first, so the bank is written in name order however the entries were
    // added.
    std::sort(anims.begin(), anims.end());
    AnimTest::WriteBank(w, "bench", anims);
    return w.Build();
}

// Two cars for the scene's channels: fakes whose body keeps its pose.
struct QuietBody : Fakes::Body {
    using Fakes::Body::Body;
    void SetPosition(const UMath::Vector3 &p) override { mPosition = p; }
    void SetLinearVelocity(const UMath::Vector3 &v) override { mVelocity = v; }
    void SetAngularVelocity(const UMath::Vector3 &) override {}
};
struct BenchVehicle : Fakes::Vehicle {
    using Fakes::Vehicle::Vehicle;
    void SetAnimating(bool a) override { animating = a; }
    bool IsAnimating() const override { return animating; }
    void Deactivate() override {}
    void Activate() override {}
    bool animating = false;
};
struct BenchCar : UCOM::Object {
    // simable is built before body, so its body pointer is filled in once all members exist.
    explicit BenchCar(Fakes::Log &log) : simable(this, log), body(this, log), vehicle(this, log, &simable) {
        simable.mBody = &body;
    }
    Fakes::Simable simable;
    QuietBody body;
    BenchVehicle vehicle;
};
// Borrows the two cars, which must outlive it, and answers to the names car1 and car2; another
// name gives null.
struct TwoCarCinematic : INIS {
    BenchCar *cars[2];
    TwoCarCinematic(BenchCar *a, BenchCar *b) : cars{a, b} {}
    CAnimScene *GetAnimScene() const override { return nullptr; }
    ISimable *GetCar(UCrc32 name) const override {
        for (int i = 0; i < 2; ++i)
            if (name == UCrc32(stringhash32(("car" + std::to_string(i + 1)).c_str())))
                return &cars[i]->simable;
        return nullptr;
    }
    int GetGameCarCount() const override { return 2; }
};

// Members are built in declaration order: the skeletons load ahead of the animation bank, and the
// log exists before the cars that write to it. Destruction runs the other way, so reordering the
// fields changes both.
struct SceneRig {
    explicit SceneRig(bool cars = false)
        : skeleton(BCHUNK_QIVGL_SKELETONS, AnimTest::ChainSkeleton(kCheck, 30, "BenchSkel"),
                   LoaderQivGLSkeletons, UnloaderQivGLSkeletons),
          root(BCHUNK_QIVGL_SKELETONS, AnimTest::ChainSkeleton(kCheck, 2, "ROOT"), LoaderQivGLSkeletons,
               UnloaderQivGLSkeletons),
          bank(BCHUNK_QIVGL_ANIMATIONS, CharacterBank(cars), LoaderQivGLAnimations, UnloaderQivGLAnimations),
          one(log), two(log) {
        // The scene gets no pointer to the cinematic, so it has to exist before the scene is made
        // and initialised.
        if (cars)
            cinematic = std::make_unique<TwoCarCinematic>(&one, &two);
        AnimSceneSource s;
        s.Name = "BenchScene";
        s.Type = NIS_SCENE_LOCATION_SPECIFIC;
        s.VanishFrame = 60000;
        s.HaveCarAnimation = cars;
        for (int i = 0; i < 4; ++i) {
            AnimCharacterSource c;
            c.InstanceHash = 100 + static_cast<uint32_t>(i);
            c.Skeleton = bStringHash("BenchSkel");
            c.Rotation = bStringHash("BenchClip");
            c.GroundGroup = 99;
            s.Entities.push_back(AnimCharacterRecord(c));
        }
        ChunkWriter w;
        WriteAnimSceneContainer(w, s);
        // The scene data is loaded from this block and unloaded from it in the destructor, so the
        // rig keeps it.
        container = std::make_unique<ArenaChunk>(w.Bytes());
        LoaderAnimSceneData(AnimTest::ImageChunk(*container));
        scene = std::make_unique<CAnimScene>(CAnimSceneData::FindAnimSceneData(bStringHash("BenchScene")), 0);
        scene->Init();
        scene->Play();
    }
    // The scene goes first because it was made from the container's data and, with cars, uses the
    // cinematic; the bank and skeletons are unloaded afterwards as members.
    ~SceneRig() {
        scene->Purge();
        scene.reset();
        cinematic.reset();
        UnloaderAnimSceneData(AnimTest::ImageChunk(*container));
        ServiceSpaceNodes();
    }
    AnimTest::LoadedChunk skeleton, root, bank;
    Fakes::Log log;
    BenchCar one, two;
    std::unique_ptr<TwoCarCinematic> cinematic;
    std::unique_ptr<ArenaChunk> container;
    std::unique_ptr<CAnimScene> scene;
};

void BM_SceneUpdateTime4Characters(benchmark::State &state) {
    Start();
    SceneRig rig;
    if (rig.scene->GetNumInstancedEntities() != 4)
        state.SkipWithError("the characters were not made");
    for (auto _ : state)
        rig.scene->UpdateTime(1.0f / 60.0f);
}
BENCHMARK(BM_SceneUpdateTime4Characters)->Unit(benchmark::kMicrosecond);

void BM_SceneUpdateTime4CharactersAnd2Cars(benchmark::State &state) {
    Start();
    SceneRig rig(true);
    if (rig.scene->GetNumInstancedEntities() != 4 || !rig.scene->mHasCarAnimation)
        state.SkipWithError("the characters or the cars were not made");
    for (auto _ : state) {
        rig.scene->UpdateTime(1.0f / 60.0f);
        // The fakes log their calls, so the log would grow with the iterations; it is cleared with
        // the timer stopped, which keeps that cost out of the figure.
        if (rig.log.size() > 4096) {
            state.PauseTiming();
            rig.log.clear();
            state.ResumeTiming();
        }
    }
    // The first car's travel along its path (the scene stands unturned).
    state.counters["car_m"] = std::fabs(rig.one.body.mPosition.x) + std::fabs(rig.one.body.mPosition.z);
}
BENCHMARK(BM_SceneUpdateTime4CharactersAnd2Cars)->Unit(benchmark::kMicrosecond);

// Uses the same rig and time step but skips the scene, so the difference from
// BM_SceneUpdateTime4Characters is the scene's own share.
void BM_PoseTheSameControllersAlone(benchmark::State &state) {
    Start();
    SceneRig rig;
    std::vector<CAnimCtrl *> ctrls;
    for (int i = 0; i < rig.scene->GetNumInstancedEntities(); ++i)
        ctrls.push_back(rig.scene->GetInstancedEntity(i)->GetAnimCtrl());
    for (auto _ : state)
        for (CAnimCtrl *c : ctrls) {
            // The time moves first, so the pose is that of the new time.
            c->AdvanceAnimTime(1.0f / 60.0f);
            c->UpdateAnimPose(true);
        }
}
BENCHMARK(BM_PoseTheSameControllersAlone)->Unit(benchmark::kMicrosecond);

} // namespace
