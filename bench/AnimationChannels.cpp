// The animation library's channel figures: fast and single-axis delta
// rotations of 60 bones played forward a key per call, stateless rotations
// of 60 bones blended between keys against 60 plain quaternion slerps, a
// raw pose of 60 bones interpolated between frames, and a run blender of
// three cycles on 30 bones.

#include "QivGL4Anim/FnAnim.hpp"
#include "QivGL4Anim/FnBlenders.hpp"
#include "QivGL4Anim/MemoryPoolManager.hpp"
#include "UMath/UMath.hpp"
#include "tests/Animation/AnimTestSupport.hpp"
#include "tools/lib/AnimChannelWriter.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace QivGL4Anim;

namespace {

// Times evaluators of several channel types, and a run blender, on records generated from sines
// and cosines. The static Records writes them all into one bank under short names, and the
// benchmarks fetch them by those names. Each evaluator is tried once before its timed loop,
// because the loop ignores what EvalSQT returns. The play positions wrap early enough to leave a
// later key to blend towards, except in the run blender, whose time just grows. BM_Slerp60 uses no
// record and gives a plain figure for comparison.
constexpr uint16_t kCheck = 0x6161;
constexpr int kBones = 60;
constexpr int kKeys = 600;

// Unit quaternions of each bone turning about its own axis at its own rate.
AnimChannel::Frames Turning(int keys, int bones) {
    // The outer vector has one entry per key, holding four floats per bone in bone order.
    AnimChannel::Frames out;
    for (int k = 0; k < keys; ++k) {
        std::vector<float> v;
        for (int b = 0; b < bones; ++b) {
            // Half the turning angle. The rate repeats after seven bones: bone 3 at key 10 has h =
            // 0.004 * 10 * 4 = 0.16.
            const float h = 0.004f * static_cast<float>(k * (b % 7 + 1));
            // Even bones turn about y and odd ones about (0.6, 0.8, 0). Both axes have length 1
            // (0.36 + 0.64), so the quaternions built from them do too.
            const float ax = 0.6f * static_cast<float>(b % 2), ay = b % 2 ? 0.8f : 1.0f;
            v.insert(v.end(), {ax * std::sin(h), ay * std::sin(h), 0.0f, std::cos(h)});
        }
        out.push_back(v);
    }
    return out;
}

// Fills in what the fast, single-axis and stateless records have in common. The caller adds or
// replaces what its own type needs before passing the channel to Write.
AnimChannel::Channel Rotations(uint16_t type, int keys, int bones) {
    AnimChannel::Channel c;
    c.name = "bench";
    c.type = type;
    c.checkSum = kCheck;
    c.binPower = 4;
    // Bone numbers are stored as bytes, which holds for the 60 bones used here.
    for (int b = 0; b < bones; ++b)
        c.bones.push_back(static_cast<uint8_t>(b));
    c.values = Turning(keys, bones);
    return c;
}

// A 64-bone skeleton and the records the figures play.
struct Records {
    std::unique_ptr<AnimTest::LoadedSkeleton> skeleton;
    std::unique_ptr<AnimTest::TestBank> bank;
    Records() {
        AnimTest::Start();
        // The skeleton has 64 bones while the channels drive 60 or 30, hence the poses of 64 * 12
        // floats throughout.
        skeleton = std::make_unique<AnimTest::LoadedSkeleton>(kCheck, 64);
        // The callback writes the records and returns a name and offset for each. These are the
        // names later passed to Anim, so a renamed entry must be changed in the benchmarks too.
        bank = std::make_unique<AnimTest::TestBank>([](ElfObject::Writer &w) {
            std::vector<std::pair<std::string, uint32_t>> out;
            out.push_back({"fast", AnimChannel::Write(w, Rotations(AnimChannel::DeltaQFast, kKeys, kBones))});
            AnimChannel::Channel single = Rotations(AnimChannel::DeltaSingleQ, kKeys, kBones);
            // A single-axis key holds one angle per bone instead of four floats. Without the
            // clear, the angles would be appended after 600 frames of quaternions.
            single.values.clear();
            for (int k = 0; k < kKeys; ++k) {
                std::vector<float> angles;
                // Angles swing within -0.6 and 0.6, at five different rates. Bone 4 at key 10 gets
                // 0.6 * sin(0.5), about 0.29.
                for (int b = 0; b < kBones; ++b)
                    angles.push_back(0.6f * std::sin(0.01f * static_cast<float>(k * (b % 5 + 1))));
                single.values.push_back(angles);
            }
            // One axis and one pair of constants per bone, with the axes going round 0, 1, 2.
            for (int b = 0; b < kBones; ++b) {
                single.axes.push_back(b % 3);
                single.const0.push_back(0.1f);
                single.const1.push_back(-0.05f);
            }
            out.push_back({"single", AnimChannel::Write(w, single)});
            // Stateless: a key every 4 frames.
            AnimChannel::Channel stateless = Rotations(AnimChannel::StatelessQ, kKeys / 4, kBones);
            // Times are listed from the second key on, so 150 keys have 149 times, from 4 to 596.
            // The first key has no entry.
            for (int k = 1; k < kKeys / 4; ++k)
                stateless.keyTimes.push_back(static_cast<uint16_t>(4 * k));
            out.push_back({"stateless", AnimChannel::Write(w, stateless)});
            // Raw pose: the root's rotation and translation, each other bone's rotation.
            AnimChannel::Channel raw;
            raw.name = "bench";
            raw.type = AnimChannel::RawPose;
            raw.checkSum = kCheck;
            // The signature has one entry per bone, and the frames below must supply their floats
            // in the same order.
            raw.signature.push_back({0, 2});
            for (int b = 1; b < kBones; ++b)
                raw.signature.push_back({0});
            const AnimChannel::Frames q = Turning(100, kBones);
            for (int f = 0; f < 100; ++f) {
                // A frame holds the root's quaternion, its translation, then the other 59
                // quaternions: 4 + 3 + 236 = 243 floats.
                std::vector<float> frame(q[static_cast<size_t>(f)].begin(),
                                         q[static_cast<size_t>(f)].begin() + 4);
                frame.insert(frame.end(), {0.01f * static_cast<float>(f), 0.9f, 0.0f});
                frame.insert(frame.end(), q[static_cast<size_t>(f)].begin() + 4,
                             q[static_cast<size_t>(f)].end());
                raw.values.push_back(frame);
            }
            out.push_back({"raw", AnimChannel::Write(w, raw)});
            // Three run cycles of 30 bones, 24 frames each, with their phases.
            for (int i = 0; i < 3; ++i) {
                AnimChannel::Channel cycle;
                cycle.name = "bench";
                cycle.type = AnimChannel::DeltaQuat;
                cycle.checkSum = kCheck;
                cycle.bits = 8;
                for (int b = 0; b < 30; ++b)
                    cycle.places.push_back(static_cast<uint16_t>(12 * b + 4));
                for (int f = 0; f < 24; ++f) {
                    std::vector<float> v;
                    for (int b = 0; b < 30; ++b) {
                        // 24 frames at 0.26 span 6.24, just under a full turn of 6.28, so the
                        // swing nearly closes on itself. Adding i shifts each cycle by 0.1, which
                        // makes the three differ.
                        const float h =
                            0.3f * std::sin(0.26f * static_cast<float>(f) + 0.1f * static_cast<float>(b + i));
                        v.insert(v.end(), {std::sin(h), 0.0f, 0.0f, std::cos(h)});
                    }
                    cycle.values.push_back(v);
                }
                const uint32_t channel = AnimChannel::Write(w, cycle);
                // The blender's inputs are compounds, so the single rotation channel is wrapped in
                // one of 24 frames.
                out.push_back(
                    {"cycle" + std::to_string(i), AnimTest::WriteCompound(w, kCheck, {channel}, 24)});
                // The phase record covers the same 24 frames as its cycle: 12 + 12 makes 24, and
                // the byte vector has 24 entries.
                out.push_back(
                    {"phase" + std::to_string(i),
                     AnimChannel::WritePhase(w, kCheck, 24, 0, 1, {12, 12}, std::vector<uint8_t>(24, 0))});
            }
            return out;
        });
    }
};

Records &TheRecords() {
    static Records r;
    return r;
}

// One key forward per call (half-way to the next), from the start again at the end.
void PlayForward(benchmark::State &state, const char *name, int keys) {
    Records &r = TheRecords();
    // The position moves by a whole key per call, so the evaluator steps forward from its last
    // place except at the wrap.
    FnAnim *fn = MemoryPoolManager::NewFnAnim(r.bank->Anim(name));
    if (!fn) {
        state.SkipWithError("no evaluator");
        return;
    }
    std::vector<float> pose(64 * 12, 0.0f);
    // Also brings the evaluator to the first position before timing starts. After SkipWithError
    // the timed loop runs no passes, and the evaluator is still deleted below.
    if (!fn->EvalSQT(0.5f, pose.data(), nullptr))
        state.SkipWithError("the evaluator answers no pose");
    int key = 0;
    for (auto _ : state) {
        fn->EvalSQT(static_cast<float>(key) + 0.5f, pose.data(), nullptr);
        // With 600 keys the last position is 598.5, between keys 598 and 599. Going on to 599.5
        // would leave no later key to blend with.
        key = key == keys - 2 ? 0 : key + 1;
        benchmark::DoNotOptimize(pose.data());
    }
    MemoryPoolManager::DeleteFnAnim(fn);
}

void BM_FastDelta60BonesForwardAKey(benchmark::State &state) {
    // The count must match the number of keys Records wrote under this name, since the wrap is
    // worked out from it.
    PlayForward(state, "fast", kKeys);
}
BENCHMARK(BM_FastDelta60BonesForwardAKey);

void BM_SingleAxis60BonesForwardAKey(benchmark::State &state) {
    PlayForward(state, "single", kKeys);
}
BENCHMARK(BM_SingleAxis60BonesForwardAKey);

// Between two keys (a frame forward per call), blended.
void BM_Stateless60BonesBlended(benchmark::State &state) {
    Records &r = TheRecords();
    FnAnim *fn = AnimBank::NewFnAnim(r.bank->Anim("stateless"));
    if (!fn) {
        state.SkipWithError("no evaluator");
        return;
    }
    std::vector<float> pose(64 * 12, 0.0f);
    if (!fn->EvalSQT(0.5f, pose.data(), nullptr))
        state.SkipWithError("the evaluator answers no pose");
    int frame = 0;
    for (auto _ : state) {
        fn->EvalSQT(static_cast<float>(frame) + 0.5f, pose.data(), nullptr);
        // Keys lie four frames apart and the last is at 596, so the largest time, 594.5, still
        // falls between the keys at 592 and 596.
        frame = frame == kKeys - 6 ? 0 : frame + 1;
        benchmark::DoNotOptimize(pose.data());
    }
}
BENCHMARK(BM_Stateless60BonesBlended);

// The reference: 60 shorter-arc normalised blends of quaternions.
void BM_Slerp60(benchmark::State &state) {
    // Key 0 is the identity for each bone, and key 1 has half angles of 0.004 to 0.028. The blends
    // are therefore between nearly equal quaternions.
    const AnimChannel::Frames q = Turning(2, kBones);
    std::vector<UMath::Vector4> a, b, out(kBones);
    for (int i = 0; i < kBones; ++i) {
        const float *x = q[0].data() + 4 * i, *y = q[1].data() + 4 * i;
        a.emplace_back(x[0], x[1], x[2], x[3]);
        b.emplace_back(y[0], y[1], y[2], y[3]);
    }
    float t = 0.25f;
    for (auto _ : state) {
        for (int i = 0; i < kBones; ++i)
            UMath::Slerp(a[static_cast<size_t>(i)], b[static_cast<size_t>(i)], t,
                         out[static_cast<size_t>(i)]);
        // The weight moves on each pass and stays between 0.1 and about 0.91, so neither end of
        // the blend is reached.
        t = t > 0.9f ? 0.1f : t + 0.01f;
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Slerp60);

void BM_RawPose60BonesInterpolated(benchmark::State &state) {
    Records &r = TheRecords();
    FnAnim *fn = MemoryPoolManager::NewFnAnim(r.bank->Anim("raw"));
    if (!fn) {
        state.SkipWithError("no evaluator");
        return;
    }
    std::vector<float> pose(64 * 12, 0.0f);
    if (!fn->EvalSQT(0.3f, pose.data(), nullptr))
        state.SkipWithError("the evaluator answers no pose");
    float t = 0.3f;
    for (auto _ : state) {
        fn->EvalSQT(t, pose.data(), nullptr);
        // The times run 0.3, 1.3 and so on to 97.3, then start over. The record has 100 frames, so
        // both neighbours exist, and the fraction stays near 0.3.
        t = t > 97.0f ? 0.3f : t + 1.0f;
        benchmark::DoNotOptimize(pose.data());
    }
    MemoryPoolManager::DeleteFnAnim(fn);
}
BENCHMARK(BM_RawPose60BonesInterpolated);

// Weight 0.5 between the first two cycles, a frame forward per call.
void BM_RunBlender3Cycles30Bones(benchmark::State &state) {
    Records &r = TheRecords();
    std::vector<AnimMemoryMap *> anims;
    std::vector<PhaseChan *> phases;
    for (int i = 0; i < 3; ++i) {
        // The two lists run in parallel: phases[i] describes anims[i].
        anims.push_back(r.bank->Anim("cycle" + std::to_string(i)));
        phases.push_back(reinterpret_cast<PhaseChan *>(r.bank->Anim("phase" + std::to_string(i))));
    }
    FnAnim *fn = MemoryPoolManager::NewFnAnim(AnimTypeId::ANIM_RUNBLENDER);
    // The cast leaves a null pointer null, so the test below covers a failed creation as well as
    // refused animations.
    FnRunBlender *run = static_cast<FnRunBlender *>(fn);
    if (!run || !run->SetAnims(r.skeleton->Get(), 3, anims.data(), phases.data(), nullptr)) {
        state.SkipWithError("no run blender");
        return;
    }
    run->SetWeight(0.5f);
    std::vector<float> pose(64 * 12, 0.0f);
    if (!fn->EvalSQT(0.0f, pose.data(), nullptr))
        state.SkipWithError("the blender answers no pose");
    // Time 0 was used by the trial call, so the timed calls go on from frame 1.
    float t = 1.0f;
    for (auto _ : state) {
        fn->EvalSQT(t, pose.data(), nullptr);
        t += 1.0f;
        benchmark::DoNotOptimize(pose.data());
    }
    MemoryPoolManager::DeleteFnAnim(fn);
}
BENCHMARK(BM_RunBlender3Cycles30Bones);

} // namespace
