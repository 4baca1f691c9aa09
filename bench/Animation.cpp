// The animation library's figures: linking a large bank image against
// applying its relocations from a prepared table, a 60-bone compound
// played forward a frame per call, incremental delta decoding against a
// float add loop, model transforms of 64 bones, and evaluator creation.

#include "QivGL4Anim/DeltaCompressedData.hpp"
#include "QivGL4Anim/FnAnim.hpp"
#include "QivGL4Anim/FnDeltaChan.hpp"
#include "QivGL4Anim/MemoryPoolManager.hpp"
#include "tests/Animation/AnimTestSupport.hpp"
#include "tools/lib/AnimChannelWriter.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace QivGL4Anim;

namespace {

// Times the animation code on data it builds itself with ElfObject::Writer and AnimChannel::Write.
// The link and relocation figures take their bytes from one image that LargeBank builds once and
// leaves unchanged. The compound, decoding, float add, pose transform and bound evaluator figures
// share the static Scene. Whichever of them runs first builds it, outside its timed loop. The
// Scene owns the image its record pointers lead into, so those records last as long as it does.
constexpr uint16_t kCheck = 0x6060;

// 256 KiB of data, 4,000 symbols, 20,000 pointer words relocated.
const std::vector<uint8_t> &LargeBank() {
    // A function-local static: the lambda runs on the first call, and later calls get the same
    // vector by reference. Callers copy the bytes before changing them.
    static const std::vector<uint8_t> image = [] {
        ElfObject::Writer w;
        constexpr uint32_t kBytes = 256 << 10;
        // Zero words are appended until the data reaches 262,144 bytes, so that the symbols and
        // pointers below have places to refer to.
        while (w.Size() < kBytes)
            w.Put32(0);
        // Symbols stand 64 bytes apart. The last starts at 3999 * 64 = 255,936 and ends at
        // 256,000, inside the data.
        for (int i = 0; i < 4000; ++i)
            w.Define("object_number_" + std::to_string(i), static_cast<uint32_t>(i) * 64, 64);
        // % binds tighter than &, so an offset is first wrapped to the data size and then rounded
        // down to a word. Places are 12 bytes apart and distinct: the last is 19,999 * 12 =
        // 239,988, below the wrap. Targets jump about: i = 1 gives 7919, rounded to 7916, and i =
        // 34 gives 269,246, wrapped to 7102 and rounded to 7100.
        for (uint32_t i = 0; i < 20000; ++i)
            w.Pointer(i * 12 % kBytes & ~3u, (i * 7919u) % kBytes & ~3u);
        return w.Build();
    }();
    return image;
}

void BM_LinkLargeBank(benchmark::State &state) {
    AnimTest::Start();
    const std::vector<uint8_t> &bytes = LargeBank();
    AnimTest::ArenaImage image(bytes);
    for (auto _ : state) {
        state.PauseTiming();
        // Linking changes the image in place, so each pass starts again from the unlinked bytes.
        // The copy is made with the clock stopped.
        std::memcpy(image.Data(), bytes.data(), bytes.size());
        state.ResumeTiming();
        // The constructor does the linking, so creating the loader is the work being timed. Its
        // deletion falls in the paused part below.
        QivGL4::DynamicLoader *loader = new QivGL4::DynamicLoader(image.Data(), image.Size(), nullptr);
        benchmark::DoNotOptimize(loader->IsResolved());
        state.PauseTiming();
        delete loader;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LinkLargeBank)->Unit(benchmark::kMillisecond);

// The same 20,000 words, each added its value from a prepared table.
void BM_PreparedRelocations(benchmark::State &state) {
    const std::vector<uint8_t> &bytes = LargeBank();
    AnimTest::ArenaImage image(bytes);
    struct Patch {
        uint32_t *place;
        uint32_t value;
    };
    std::vector<Patch> table;
    // The table's places are offsets from the start of the data, which lies kDataOffset bytes into
    // the image.
    uint8_t *data = image.Data() + ElfObject::Writer::kDataOffset;
    const uint32_t base = bArenaOffset(data);
    // The same place formula as in LargeBank, so both figures touch the same words in the same
    // order. Here one base is added throughout.
    for (uint32_t i = 0; i < 20000; ++i)
        table.push_back({reinterpret_cast<uint32_t *>(data + (i * 12 % (256 << 10) & ~3u)), base});
    for (auto _ : state) {
        // The words are not restored between passes and simply go on growing. Unsigned addition
        // wraps, and the cost does not depend on the values.
        for (const Patch &p : table)
            *p.place += p.value;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PreparedRelocations)->Unit(benchmark::kMillisecond);

// A 60-bone skeleton and a compound of 8-bit delta quaternions for every
// bone and the root's translation, 600 frames.
struct Scene {
    std::unique_ptr<AnimTest::LoadedChunk> skeleton;
    std::unique_ptr<AnimTest::Linked> bank;
    // Both pointers lead into bank's image and own nothing.
    AnimMemoryMap *clip = nullptr;
    AnimMemoryMap *rotations = nullptr;
    Scene() {
        AnimTest::Start();
        // The skeleton carries the same checksum as the channels below, and BM_PoseSQTToGlobal64
        // later finds it by that number.
        skeleton = std::make_unique<AnimTest::LoadedChunk>(BCHUNK_QIVGL_SKELETONS,
                                                           AnimTest::ChainSkeleton(kCheck, 64),
                                                           LoaderQivGLSkeletons, UnloaderQivGLSkeletons);
        AnimChannel::Channel rot, pos;
        rot.name = "rot";
        rot.type = AnimChannel::DeltaQuat;
        rot.checkSum = kCheck;
        rot.bits = 8;
        // Copies the name, checksum and settings before rot gets its places. Type, bits and places
        // are then replaced for the translation.
        pos = rot;
        pos.type = AnimChannel::DeltaLerp;
        pos.bits = 16;
        // A pose holds 12 floats per bone. The root's quaternion takes floats 4 to 7 and its
        // translation 8 to 10. Bone b's quaternion starts at 12 * b + 4, so bone 59's starts at
        // 712.
        pos.places = {8, 9, 10};
        for (int b = 0; b < 60; ++b)
            rot.places.push_back(static_cast<uint16_t>(12 * b + 4));
        for (int f = 0; f < 600; ++f) {
            std::vector<float> q;
            for (int b = 0; b < 60; ++b) {
                // h is half the turning angle about x, which keeps (sin h, 0, 0, cos h) at unit
                // length. Frame 100 of bone 8 has h = 0.01 * 100 * 2 = 2.0.
                const float h = 0.01f * static_cast<float>(f * (b % 7 + 1));
                q.insert(q.end(), {std::sin(h), 0.0f, 0.0f, std::cos(h)});
            }
            rot.values.push_back(q);
            pos.values.push_back({0.01f * f, 0.9f, 0.0f});
        }
        ElfObject::Writer w;
        // Write returns the record's offset in the data. The compound names its parts by these
        // offsets, so both channels are written before it.
        const uint32_t r = AnimChannel::Write(w, rot);
        const uint32_t p = AnimChannel::Write(w, pos);
        const uint32_t c = AnimTest::WriteCompound(w, kCheck, {r, p}, 600);
        bank = std::make_unique<AnimTest::Linked>(w.Build());
        // Offsets become addresses only now, in the image that bank holds, since the writer's own
        // storage is not the one being played.
        uint8_t *data = bank->image.Data() + ElfObject::Writer::kDataOffset;
        clip = reinterpret_cast<AnimMemoryMap *>(data + c);
        rotations = reinterpret_cast<AnimMemoryMap *>(data + r);
    }
};

Scene &TheScene() {
    static Scene s;
    return s;
}

void BM_Compound60BonesForwardAFrame(benchmark::State &state) {
    Scene &s = TheScene();
    FnAnim *fn = MemoryPoolManager::NewFnAnim(s.clip);
    // Room for the skeleton's 64 bones, although the clip moves 60 of them.
    std::vector<float> pose(64 * 12, 0.0f);
    int frame = 0;
    for (auto _ : state) {
        fn->EvalSQT(static_cast<float>(frame), pose.data(), nullptr);
        // Plays frames 0 to 599 and starts over, so one call in 600 jumps back instead of stepping
        // a frame forward.
        frame = frame == 599 ? 0 : frame + 1;
        benchmark::DoNotOptimize(pose.data());
    }
    MemoryPoolManager::DeleteFnAnim(fn);
}
BENCHMARK(BM_Compound60BonesForwardAFrame);

// dof-steps: one delta of one dof added.
void BM_IncrementalDecode(benchmark::State &state) {
    Scene &s = TheScene();
    const DeltaCompressedData *d = reinterpret_cast<const DeltaChan *>(s.rotations)->mData.get();
    std::vector<float> values(d->mNumDofs);
    for (auto _ : state) {
        // Decodes the whole clip up to frame 599 on every pass, starting from -1 rather than from
        // an earlier result.
        d->DecompressValues(0, d->mNumDofs, -1, 599, nullptr, values.data());
        benchmark::DoNotOptimize(values.data());
    }
    // There are 599 steps between 600 frames, each covering mNumDofs values. With 240 dofs a pass
    // would count 599 * 240 = 143,760 steps. kIsRate divides the total by the elapsed time.
    state.counters["dof-steps/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * 599.0 * d->mNumDofs, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_IncrementalDecode);

// The floor: the same number of float adds of values read from memory.
void BM_FloatAddLoop(benchmark::State &state) {
    Scene &s = TheScene();
    const DeltaCompressedData *d = reinterpret_cast<const DeltaChan *>(s.rotations)->mData.get();
    const int n = d->mNumDofs;
    // One row of n deltas per step. The loop reads them in memory order through f * n + i, and the
    // sums carry over from pass to pass.
    std::vector<float> deltas(static_cast<size_t>(599 * n), 0.001f), values(static_cast<size_t>(n));
    for (auto _ : state) {
        for (int f = 0; f < 599; ++f)
            for (int i = 0; i < n; ++i)
                values[static_cast<size_t>(i)] += deltas[static_cast<size_t>(f * n + i)];
        benchmark::DoNotOptimize(values.data());
    }
    state.counters["dof-steps/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 599.0 * n, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FloatAddLoop);

void BM_PoseSQTToGlobal64(benchmark::State &state) {
    // Called for its effect: the skeleton must be loaded before the lookup by checksum on the next
    // line. The reference itself is not needed.
    Scene &s = TheScene();
    Skeleton *skeleton = const_cast<Skeleton *>(GetSkeletonByCheckSum(kCheck));
    std::vector<float> pose(64 * 12);
    // The pose is filled once, so the loop times just its conversion to matrices from unchanging
    // input.
    skeleton->GetStillPose(pose.data(), nullptr);
    std::vector<QivGL4::Transform> transforms(64);
    for (auto _ : state) {
        skeleton->PoseSQTToGlobal(pose.data(), transforms.data(), nullptr);
        benchmark::DoNotOptimize(transforms.data());
    }
    (void)s;
}
BENCHMARK(BM_PoseSQTToGlobal64);

// By type: a block from the type's free list and the class built in it.
void BM_EvaluatorCreateDelete(benchmark::State &state) {
    AnimTest::Start();
    for (auto _ : state) {
        FnAnim *fn = MemoryPoolManager::NewFnAnim(AnimTypeId::ANIM_DELTAQUAT);
        benchmark::DoNotOptimize(fn);
        // Deleting inside the timed loop hands the evaluator back before the next one is made, so
        // the counter reports pairs.
        MemoryPoolManager::DeleteFnAnim(fn);
    }
    state.counters["pairs/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EvaluatorCreateDelete);

// Of a record: bound, so the record of 60 quaternions is checked and the
// cache taken each time.
void BM_EvaluatorOfARecordCreateDelete(benchmark::State &state) {
    Scene &s = TheScene();
    for (auto _ : state) {
        FnAnim *fn = MemoryPoolManager::NewFnAnim(s.rotations);
        benchmark::DoNotOptimize(fn);
        MemoryPoolManager::DeleteFnAnim(fn);
    }
    state.counters["pairs/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EvaluatorOfARecordCreateDelete);

} // namespace
