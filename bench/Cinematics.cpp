// The cinematic's figures: a playing tick of an intro made like the sample
// disc's (the activity, its scene, two cars on their body channels, one
// character; goal 150 us) against the scene's UpdateTime alone, and one
// draw among 20 qualifying scene collections (goal 20 us).

#include "Animation/AnimChooser.hpp"
#include "Animation/AnimCtrl.hpp"
#include "Animation/AnimDirectory.hpp"
#include "Animation/AnimPlayer.hpp"
#include "Animation/AnimScene.hpp"
#include "Animation/AnimSceneData.hpp"
#include "Animation/NISActivity.hpp"
#include "AttribSys/VaultFixture.hpp"
#include "EventSys/EventTestSupport.hpp"
#include "Generated/AttribSys/nis_data_hub.hpp"
#include "Interfaces/Simables/IInput.hpp"
#include "Misc/Timer.hpp"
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
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds a small intro in memory and measures the cost of stepping it, then measures picking a
// scene out of a directory. IntroRig joins the pieces: a skeleton and animation bank, two fake
// cars in the activity's vehicle table, and a scene that the activity is set to play. Both intro
// benchmarks make their own rig and refuse to run unless Ready holds; one then steps the activity,
// the other the scene directly. Start must come before a rig or a vault is made, because it sets
// up the process-wide systems. The constant below is the check sum shared by the skeleton, the
// channels and the compounds.
constexpr uint16_t kCheck = 0x7A3C;

// The static's initialiser runs once per process, so each benchmark can call this first without
// setting the systems up twice.
void Start() {
    static const bool started = [] {
        AnimTest::Start();
        InitAnimCtrls();
        InitSpaceNodes();
        InitWorldModels();
        EventTest::Start();
        return true;
    }();
    (void)started;
}

// A body that keeps what it is given without logging it.
struct QuietBody : Fakes::Body {
    using Fakes::Body::Body;
    // The playing tick benchmark reads mPosition back from the second car to measure its roll, so
    // this has to store the value.
    void SetPosition(const UMath::Vector3 &p) override { mPosition = p; }
    void SetLinearVelocity(const UMath::Vector3 &v) override { mVelocity = v; }
    void SetAngularVelocity(const UMath::Vector3 &) override {}
};

// Holds the last value set for each control. ClearInput leaves them as they are.
struct Input : IInput {
    explicit Input(UCOM::Object *o) : IInput(o) {}
    void ClearInput() override {}
    void SetControlSteering(float v) override { steering = v; }
    void SetControlGas(float v) override { gas = v; }
    void SetControlBrake(float v) override { brake = v; }
    void SetControlHandBrake(float v) override { handbrake = v; }
    void SetControlNOS(bool v) override { nos = v; }
    void SetControlClutch(float v) override { clutch = v; }
    float steering = 0, gas = 0, brake = 0, handbrake = 0, clutch = 0;
    bool nos = false;
};

// Remembers the animating flag, which starts false and which IntroRig::Ready reads. Activation and
// deactivation do nothing, so neither changes the flag.
struct Vehicle : Fakes::Vehicle {
    using Fakes::Vehicle::Vehicle;
    void SetAnimating(bool a) override { animating = a; }
    bool IsAnimating() const override { return animating; }
    void Deactivate() override {}
    void Activate() override {}
    bool animating = false;
};

// One object carrying the four interfaces of a car. The members are built in declaration order, so
// simable exists before vehicle is given its address.
struct Car : UCOM::Object {
    explicit Car(Fakes::Log &log)
        : simable(this, log), body(this, log), vehicle(this, log, &simable), input(this) {
        // The body is a separate member, so the simable has to be pointed at it by hand.
        simable.mBody = &body;
    }
    Fakes::Simable simable;
    QuietBody body;
    Vehicle vehicle;
    Input input;
};

// The places are float offsets into a pose with 12 floats to a bone. A DeltaLerp channel here has
// one value per place, a DeltaQuat channel four: the seven bones of the wave give 7 places and 28
// values a frame.
AnimChannel::Channel Channel(const std::string &name, uint16_t type, std::vector<uint16_t> places,
                             AnimChannel::Frames values) {
    AnimChannel::Channel c;
    c.name = name;
    c.type = type;
    c.checkSum = kCheck;
    c.bits = 16;
    c.places = std::move(places);
    c.values = std::move(values);
    return c;
}

// The sample intro's shape: a 60-frame wave of the 7-bone skeleton and
// each car's 46-frame roll up to its place with its half-turn heading.
std::vector<uint8_t> IntroBank() {
    ElfObject::Writer w;
    std::vector<std::pair<std::string, uint32_t>> anims;
    AnimChannel::Frames wave;
    std::vector<uint16_t> bones;
    // Each quaternion starts at the fifth float of its bone: 4, 16, 28 and so on up to 76.
    for (int b = 0; b < 7; ++b)
        bones.push_back(static_cast<uint16_t>(12 * b + 4));
    for (int f = 0; f < 60; ++f) {
        std::vector<float> frame;
        for (int b = 0; b < 7; ++b) {
            // Sine and cosine of one angle make a unit quaternion about z, turning by twice that
            // angle. Each bone runs one frame ahead of the one before: bone 6 in frame 59 has a =
            // 0.02 * 65 = 1.3.
            const float a = 0.02f * static_cast<float>(f + b);
            frame.insert(frame.end(), {0.0f, 0.0f, std::sin(a), std::cos(a)});
        }
        wave.push_back(frame);
    }
    const uint32_t waveChannel = AnimChannel::Write(w, Channel("wave", AnimChannel::DeltaQuat, bones, wave));
    anims.emplace_back("BenchWave", AnimTest::WriteCompound(w, kCheck, {waveChannel}, 60));
    for (int car = 1; car <= 2; ++car) {
        AnimChannel::Frames path, turn;
        for (int f = 0; f < 46; ++f) {
            // An ease-out that ends at frame 36 and holds to frame 45. At frame 18, u is 0.5 and s
            // is 0.75, so car 1 has 2.5 of its 10 units left. The second car starts at 14 and
            // stops at 4.
            const float u = std::min(static_cast<float>(f) / 36.0f, 1.0f), s = 1.0f - (1.0f - u) * (1.0f - u);
            path.push_back({0, 0, 0, 4.0f * static_cast<float>(car - 1) + 10.0f * (1.0f - s),
                            6.0f * static_cast<float>(car - 1), 0.82898f});
            // Two quaternions, one for each of the places 4 and 16: no turn for the first bone, a
            // half turn about z for the second.
            turn.push_back({0, 0, 0, 1, 0, 0, 1, 0});
        }
        const std::string n = std::to_string(car);
        const uint32_t t =
            AnimChannel::Write(w, Channel("path" + n, AnimChannel::DeltaLerp, {8, 9, 10, 20, 21, 22}, path));
        const uint32_t q = AnimChannel::Write(w, Channel("turn" + n, AnimChannel::DeltaQuat, {4, 16}, turn));
        anims.emplace_back("BenchIntroZPM_Car" + n + "_t", AnimTest::WriteCompound(w, kCheck, {t}, 46));
        anims.emplace_back("BenchIntroZPM_Car" + n + "_q", AnimTest::WriteCompound(w, kCheck, {q}, 46));
    }
    // The animations were added as wave, then t before q for each car. Sorting puts them in name
    // order for the bank: Car1_q, Car1_t, Car2_q, Car2_t, BenchWave.
    std::sort(anims.begin(), anims.end());
    AnimTest::WriteBank(w, "benchintro", anims);
    return w.Build();
}

// Owns all that the intro needs. The log is declared before the cars because their constructors
// take it, and it therefore also outlives them.
struct IntroRig {
    IntroRig()
        : skeleton(BCHUNK_QIVGL_SKELETONS, AnimTest::ChainSkeleton(kCheck, 7, "ROOT"), LoaderQivGLSkeletons,
                   UnloaderQivGLSkeletons),
          bank(BCHUNK_QIVGL_ANIMATIONS, IntroBank(), LoaderQivGLAnimations, UnloaderQivGLAnimations),
          one(log), two(log) {
        Sim::IActivity *a = Sim::IActivity::CreateInstance(UCrc32(stringhash32("NISActivity")), Sim::Param());
        INIS *i = a ? a->QueryInterface<INIS>() : nullptr;
        nis = i ? static_cast<NISActivity *>(i) : nullptr;
        if (!nis)
            return;
        // The race's two cars on the scene's channels.
        Car *cars[] = {&one, &two};
        for (int c = 0; c < 2; ++c) {
            NISCar *entry = new NISCar;
            entry->mIVehiclePtr = &cars[c]->vehicle;
            const std::string channel = "car" + std::to_string(c + 1);
            // The table is keyed by the stringhash32 of "car1" and "car2", while the scene,
            // skeleton and animation names below go through bStringHash. The two hashes must not
            // be mixed up.
            nis->mVehicleTable[stringhash32(channel.c_str())] = entry;
        }
        AnimSceneSource s;
        s.Name = "BenchIntro";
        s.Type = 0; // an intro: the cars stand on the ground under them
        s.VanishFrame = 90;
        s.HaveCarAnimation = true;
        AnimCharacterSource girl;
        girl.InstanceHash = bStringHash("flaggirl");
        girl.Skeleton = bStringHash("ROOT");
        girl.Rotation = bStringHash("BenchWave");
        girl.Translation = bStringHash("BenchWave");
        s.Entities.push_back(AnimCharacterRecord(girl));
        ChunkWriter w;
        WriteAnimSceneContainer(w, s);
        // Kept as a member because the destructor hands the same image to the unloader.
        container = std::make_unique<ArenaChunk>(w.Bytes());
        LoaderAnimSceneData(AnimTest::ImageChunk(*container));
        handle =
            TheAnimPlayer.CreateAnimScene(CAnimSceneData::FindAnimSceneData(bStringHash("BenchIntro")), 0);
        // A null scene makes Ready false, so the benchmarks stop before using it.
        scene = TheAnimPlayer.FindAnimScene(handle);
        if (!scene)
            return;
        // Three seconds over and over, as a hub scene plays.
        scene->mLooping = true;
        scene->Play();
        // Puts the activity straight into its playing state with the scene already running, so the
        // timed ticks contain no start-up work.
        nis->mAnimHandle = handle;
        nis->mAnimScene = scene;
        nis->mState = NISACTIVITY_STATE_PLAYING;
        // The same step of a sixtieth of a second that the benchmarks pass to each tick.
        RealTimeElapsed = 1.0f / 60.0f;
    }
    ~IntroRig() {
        if (nis) {
            // The activity goes first, while the scene it points to still exists; the scenes are
            // reset next, and their data is unloaded after that.
            nis->Release();
            Sim::Activity::GetGC().Collect();
        }
        TheAnimPlayer.ResetGlobalAnims();
        UnloaderAnimSceneData(AnimTest::ImageChunk(*container));
        EventSys::Flush(0);
        ServiceSpaceNodes();
    }
    bool Ready() const {
        // Both vehicle flags start false, so this also proves that the scene took hold of the two
        // cars. The one instanced entity is the character.
        return scene && scene->mHasCarAnimation && scene->GetNumInstancedEntities() == 1 &&
               one.vehicle.animating && two.vehicle.animating;
    }
    // The fakes log what they are asked; keep the log short outside the timing.
    void Trim(benchmark::State &state) {
        // Pausing the timer has a cost of its own, so it is done once the log reaches 4096 entries
        // and not on each tick.
        if (log.size() < 4096)
            return;
        state.PauseTiming();
        log.clear();
        state.ResumeTiming();
    }
    AnimTest::LoadedChunk skeleton, bank;
    Fakes::Log log;
    Car one, two;
    NISActivity *nis = nullptr;
    std::unique_ptr<ArenaChunk> container;
    int handle = 0;
    CAnimScene *scene = nullptr;
};

void BM_IntroPlayingTick(benchmark::State &state) {
    Start();
    IntroRig rig;
    if (!rig.nis || !rig.Ready()) {
        state.SkipWithError("the intro was not made");
        return;
    }
    // The bank moves the car along one axis and holds the other, so the spread of x + z gives the
    // length of the roll whichever of the two axes it lands on. The bounds start inverted so that
    // the first tick sets both.
    float nearest = 1e9f, farthest = -1e9f;
    for (auto _ : state) {
        rig.nis->OnTask(rig.nis->mUpdate, 1.0f / 60.0f);
        const UMath::Vector3 &at = rig.two.body.mPosition;
        nearest = std::min(nearest, at.x + at.z);
        farthest = std::max(farthest, at.x + at.z);
        rig.Trim(state);
    }
    // Ticks of an activity that has left the playing state would not measure what the name
    // promises, so such a run is reported as an error.
    if (rig.nis->mState != NISACTIVITY_STATE_PLAYING)
        state.SkipWithError("the intro stopped playing");
    // The second car's roll (the scene's turn decides the axis).
    state.counters["roll_m"] = farthest - nearest;
}
BENCHMARK(BM_IntroPlayingTick)->Unit(benchmark::kMicrosecond);

void BM_IntroSceneUpdateTimeAlone(benchmark::State &state) {
    Start();
    IntroRig rig;
    if (!rig.nis || !rig.Ready()) {
        state.SkipWithError("the intro was not made");
        return;
    }
    for (auto _ : state) {
        // The same rig and step as the playing tick, so the difference between the two figures is
        // what the activity adds.
        rig.scene->UpdateTime(1.0f / 60.0f);
        rig.Trim(state);
    }
}
BENCHMARK(BM_IntroSceneUpdateTimeAlone)->Unit(benchmark::kMicrosecond);

// 20 enabled scene collections, each naming a scene of the directory.
void BM_DrawAmong20QualifyingCollections(benchmark::State &state) {
    Start();
    // The schema puts the name at offset 0 and the enabled flag at 4 in an 8-byte layout. The
    // collections appended below are c0 to c19, naming Intro100 to Intro119.
    std::string text =
        "vault nis\ntype char* 4 text\ntype bool 1 u8\n"
        "class nis_data_hub layout 8\nfield scene_name char* layout 0\nfield enabled bool layout 4\n";
    std::vector<AnimDirectoryScene> scenes;
    for (int i = 0; i < 20; ++i) {
        const std::string name = "Intro" + std::to_string(100 + i);
        text += "collection nis_data_hub c" + std::to_string(i) + "\nscene_name " + name + "\nenabled 1\n";
        scenes.push_back({name, {"NIS\\" + name + ".BUN"}});
    }
    CountingGC gc;
    LoadedVault vault = Load(text, gc);
    ChunkWriter w;
    WriteAnimDirectory(w, scenes);
    // Declared outside the load call because the unloader below needs the same image.
    ArenaChunk directory(w.Bytes());
    LoaderAnimDirectoryData(AnimTest::ImageChunk(directory));
    CAnimChooser chooser;
    const unsigned int key = Attrib::Gen::nis_data_hub::ClassKey();
    // One untimed draw proves that a scene can be picked. There is no return after the error: the
    // timed loop then runs no iterations, and the unloading below still happens.
    if (!vault.mOk || !chooser.ChooseRandomScene(key, 20, &CAnimChooser::TestHub, 0.99f))
        state.SkipWithError("no collection qualifies");
    float random = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(chooser.ChooseRandomScene(key, 20, &CAnimChooser::TestHub, random));
        // Steps through the range by 0.05 and restarts at 0 after reaching 0.95, so the timing
        // does not rest on one repeated draw.
        random = random >= 0.95f ? 0.0f : random + 0.05f;
    }
    UnloaderAnimDirectoryData(AnimTest::ImageChunk(directory));
    Unload(vault);
}
BENCHMARK(BM_DrawAmong20QualifyingCollections)->Unit(benchmark::kMicrosecond);

} // namespace
